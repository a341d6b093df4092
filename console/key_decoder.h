// Terminal key bytes to the console's key codes: a character code, or 256 + the PC
// scan code for a key without one. Understands the xterm/VT sequences (CSI and SS3
// forms, with modifier parameters), the Linux console's and tmux's.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt {

constexpr int kScanKey = 256;

struct DecodedKey {
    enum class Status {
        key,         // `code` is a key; `length` bytes were used
        ignored,     // `length` bytes form a sequence without a key (dropped)
        incomplete,  // the bytes may be the start of a sequence; wait for more
        empty,       // no bytes
    };
    Status status = Status::empty;
    int code = 0;
    std::size_t length = 0;
};

class KeyDecoder {
public:
    // How long a lone Esc waits for the rest of a sequence before it counts as Esc.
    static constexpr double kEscapeWait = 0.05;
    // A control sequence longer than this is not one a keyboard sends: dropped.
    static constexpr std::size_t kMaxSequence = 32;

    // Decodes the first key of `bytes`. With `more_may_come` false (the wait for the
    // rest of a sequence is over, or input has ended) a partial sequence gives Esc.
    //
    // Enter is 13 whether the terminal sends CR or LF (a pipe's line end); CR LF is
    // one Enter. Backspace is 8 for both DEL (127) and ^H. NUL (Ctrl-@) is 256 + 3.
    DecodedKey decode(std::string_view bytes, bool more_may_come);

    // Forgets the CR of a CR LF pair (the bytes after it went elsewhere).
    void reset() { after_cr_ = false; }

private:
    bool after_cr_ = false;
};

}  // namespace rt

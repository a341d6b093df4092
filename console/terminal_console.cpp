// The console on a terminal, a pipe or a file.
//
// Every escape sequence the runtime sends to a terminal is emitted here, and only when
// standard output is a terminal:
//
//   CUP      ESC [ r ; c H      cursor to row r, column c (LOCATE; the 80 x 25 grid
//                               is the top-left of the terminal)
//   CUP, ED  ESC [ H ESC [ 2 J  cursor home, erase the screen in the current
//                               colours (CLS)
//   CHA      ESC [ n G          cursor to column n of its row: after a line feed
//                               that keeps the column (the terminal's own LF may
//                               return to column 1), and column 80 after a
//                               backspace from column 1
//   CUU      ESC [ A            cursor up one row (backspace from column 1)
//   SGR      ESC [ 0 m          default colours: attribute 7, and at restore
//   SGR      ESC [ 0 ; f ; b m  foreground f (30-37, 90-97), background b (40-47);
//   SGR      ESC [ 0 ; f ; b ; 5 m   ... with blink (attribute bit 7)
//   DECTCEM  ESC [ ? 25 l       hide the cursor (shape 0)
//   DECTCEM  ESC [ ? 25 h       show the cursor (shapes 1 and 2, and at restore)
//   DECSCUSR ESC [ 4 SP q       underline cursor (shape 1)
//   DECSCUSR ESC [ 2 SP q       block cursor (shape 2)
//   DECSCUSR ESC [ 0 SP q       the terminal's own cursor shape (at restore)
//   DSR      ESC [ 6 n          where is the cursor? (at start and after SHELL, only
//                               when input and output are the same terminal; the
//                               answer, CPR ESC [ r ; c R, is taken out of the input)
//
// With TERM=dumb none of them is sent.
//
// Colours are sent only when the attribute of the next character (or of a line feed,
// whose scroll fills the new row) differs from the last one sent. Attribute 7, the
// attribute at start, is the terminal's own colours, so a program that never sets a
// colour looks like any other; every other attribute is sent in full.
//
// Nothing clears the screen or switches screens at start: a program that only prints
// flows like any command-line program and leaves its output in the scrollback. Each
// printed byte is one cell, as on the PC: control characters without a console
// meaning and bytes that are not part of a UTF-8 character are shown as their PC
// glyphs, so no byte a program prints can act as a terminal control. Well-formed
// UTF-8 is passed on as it is (the model still counts one cell per byte).
#include "console/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/host_services.h"
#include "runtime/signals.h"

namespace rt {

namespace {

// PC glyphs of bytes 0x00-0x1F, in UTF-8.
constexpr const char* kLowGlyphs[32] = {
    "\x20", "\xe2\x98\xba", "\xe2\x98\xbb", "\xe2\x99\xa5", "\xe2\x99\xa6", "\xe2\x99\xa3", "\xe2\x99\xa0",
    "\xe2\x80\xa2", "\xe2\x97\x98", "\xe2\x97\x8b", "\xe2\x97\x99", "\xe2\x99\x82", "\xe2\x99\x80", "\xe2\x99\xaa",
    "\xe2\x99\xab", "\xe2\x98\xbc", "\xe2\x96\xba", "\xe2\x97\x84", "\xe2\x86\x95", "\xe2\x80\xbc", "\xc2\xb6",
    "\xc2\xa7", "\xe2\x96\xac", "\xe2\x86\xa8", "\xe2\x86\x91", "\xe2\x86\x93", "\xe2\x86\x92", "\xe2\x86\x90",
    "\xe2\x88\x9f", "\xe2\x86\x94", "\xe2\x96\xb2", "\xe2\x96\xbc",
};

// PC glyphs of bytes 0x7F-0xFF, in UTF-8.
constexpr const char* kHighGlyphs[129] = {
    "\xe2\x8c\x82",
    "\xc3\x87", "\xc3\xbc", "\xc3\xa9", "\xc3\xa2", "\xc3\xa4", "\xc3\xa0", "\xc3\xa5", "\xc3\xa7",
    "\xc3\xaa", "\xc3\xab", "\xc3\xa8", "\xc3\xaf", "\xc3\xae", "\xc3\xac", "\xc3\x84", "\xc3\x85",
    "\xc3\x89", "\xc3\xa6", "\xc3\x86", "\xc3\xb4", "\xc3\xb6", "\xc3\xb2", "\xc3\xbb", "\xc3\xb9",
    "\xc3\xbf", "\xc3\x96", "\xc3\x9c", "\xc2\xa2", "\xc2\xa3", "\xc2\xa5", "\xe2\x82\xa7", "\xc6\x92",
    "\xc3\xa1", "\xc3\xad", "\xc3\xb3", "\xc3\xba", "\xc3\xb1", "\xc3\x91", "\xc2\xaa", "\xc2\xba",
    "\xc2\xbf", "\xe2\x8c\x90", "\xc2\xac", "\xc2\xbd", "\xc2\xbc", "\xc2\xa1", "\xc2\xab", "\xc2\xbb",
    "\xe2\x96\x91", "\xe2\x96\x92", "\xe2\x96\x93", "\xe2\x94\x82", "\xe2\x94\xa4", "\xe2\x95\xa1", "\xe2\x95\xa2", "\xe2\x95\x96",
    "\xe2\x95\x95", "\xe2\x95\xa3", "\xe2\x95\x91", "\xe2\x95\x97", "\xe2\x95\x9d", "\xe2\x95\x9c", "\xe2\x95\x9b", "\xe2\x94\x90",
    "\xe2\x94\x94", "\xe2\x94\xb4", "\xe2\x94\xac", "\xe2\x94\x9c", "\xe2\x94\x80", "\xe2\x94\xbc", "\xe2\x95\x9e", "\xe2\x95\x9f",
    "\xe2\x95\x9a", "\xe2\x95\x94", "\xe2\x95\xa9", "\xe2\x95\xa6", "\xe2\x95\xa0", "\xe2\x95\x90", "\xe2\x95\xac", "\xe2\x95\xa7",
    "\xe2\x95\xa8", "\xe2\x95\xa4", "\xe2\x95\xa5", "\xe2\x95\x99", "\xe2\x95\x98", "\xe2\x95\x92", "\xe2\x95\x93", "\xe2\x95\xab",
    "\xe2\x95\xaa", "\xe2\x94\x98", "\xe2\x94\x8c", "\xe2\x96\x88", "\xe2\x96\x84", "\xe2\x96\x8c", "\xe2\x96\x90", "\xe2\x96\x80",
    "\xce\xb1", "\xc3\x9f", "\xce\x93", "\xcf\x80", "\xce\xa3", "\xcf\x83", "\xc2\xb5", "\xcf\x84",
    "\xce\xa6", "\xce\x98", "\xce\xa9", "\xce\xb4", "\xe2\x88\x9e", "\xcf\x86", "\xce\xb5", "\xe2\x88\xa9",
    "\xe2\x89\xa1", "\xc2\xb1", "\xe2\x89\xa5", "\xe2\x89\xa4", "\xe2\x8c\xa0", "\xe2\x8c\xa1", "\xc3\xb7", "\xe2\x89\x88",
    "\xc2\xb0", "\xe2\x88\x99", "\xc2\xb7", "\xe2\x88\x9a", "\xe2\x81\xbf", "\xc2\xb2", "\xe2\x96\xa0", "\xc2\xa0",
};

// PC colour numbers 0-7 (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Output is written when flush() is called or when this much is waiting.
constexpr std::size_t kOutputHighWater = 16384;

// Length of the well-formed UTF-8 character starting text[i] (2 to 4 bytes), or 0.
// C1 controls (U+0080-U+009F), overlong forms and surrogates are not accepted.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b = byte(i);
    std::size_t n;
    std::uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07;
    else return 0;
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        unsigned char c = byte(i + k);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < 0xA0) return 0;
    if (n == 3 && cp < 0x800) return 0;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return n;
}

// Consoles alive, given back at exit however the process ends normally.
constexpr int kMaxConsoles = 8;
TerminalConsole* g_consoles[kMaxConsoles] = {};

void restore_all_at_exit() {
    for (TerminalConsole* c : g_consoles)
        if (c) c->restore();
}

void register_console(TerminalConsole* c) {
    static bool registered = false;
    if (!registered) registered = std::atexit(restore_all_at_exit) == 0;
    for (TerminalConsole*& slot : g_consoles)
        if (!slot) {
            slot = c;
            return;
        }
}

void unregister_console(TerminalConsole* c) {
    for (TerminalConsole*& slot : g_consoles)
        if (slot == c) slot = nullptr;
}

}  // namespace

TerminalConsole::TerminalConsole(int in_fd, int out_fd, Options options)
    : in_fd_(in_fd), out_fd_(out_fd), options_(options) {
    // A closed standard input has no keys and no lines. (If it was closed when the
    // signal wake pipe was made, the pipe took its number.)
    in_eof_ = fcntl(in_fd, F_GETFD) == -1 || in_fd == signal_wake_fd();
    in_tty_ = isatty(in_fd) == 1;
    // A terminal that declares itself dumb understands no sequences: it gets the
    // printed bytes only, like a pipe.
    const char* term = std::getenv("TERM");
    out_tty_ = isatty(out_fd) == 1 && !(term && std::strcmp(term, "dumb") == 0);
    if (in_tty_) have_termios_ = tcgetattr(in_fd, &found_) == 0;
    if (in_tty_ && out_tty_) {
        struct stat a {}, b {};
        same_terminal_ = fstat(in_fd, &a) == 0 && fstat(out_fd, &b) == 0 && a.st_rdev == b.st_rdev;
    }
    register_console(this);
    out_.reserve(kOutputHighWater * 2);
    place_cursor_at_start();
}

TerminalConsole::~TerminalConsole() {
    restore();
    unregister_console(this);
}

// The cursor where the terminal has it when it can tell; otherwise column 1 of the
// bottom row of the grid for a terminal (a shell's prompt is usually at the bottom),
// and column 1, row 1 for a pipe or a file. A position beyond the grid is pulled
// onto it.
void TerminalConsole::place_cursor_at_start() {
    if (!out_tty_) {
        model_.move_cursor(1, 1);
        return;
    }
    // Not from the background: changing the terminal's modes there would stop us.
    pid_t foreground = tcgetpgrp(in_fd_);
    bool background = foreground != -1 && foreground != getpgrp();
    if (same_terminal_ && options_.ask_cursor_position && !background && ask_cursor_position()) return;
    winsize ws{};
    int rows = ConsoleModel::kRows;
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) rows = std::min<int>(ws.ws_row, ConsoleModel::kRows);
    model_.move_cursor(1, rows);
}

bool TerminalConsole::ask_cursor_position() {
    flush();
    Mode before = mode_;
    set_mode(Mode::keys);
    static constexpr char query[] = "\x1b[6n";
    write_out(query, sizeof query - 1);
    bool found = false;
    double deadline = monotonic_now() + options_.answer_wait;
    while (!found) {
        double left = deadline - monotonic_now();
        if (left <= 0 || pending_signal()) break;
        if (!wait_readable(left)) continue;
        if (!read_available()) break;
        // The answer ESC [ row ; column R, anywhere among keys typed ahead.
        std::string_view in = pending_input();
        for (std::size_t i = 0; i + 1 < in.size() && !found; ++i) {
            if (in[i] != '\x1b' || in[i + 1] != '[') continue;
            std::size_t j = i + 2;
            long v[2] = {0, 0};
            int k = 0;
            bool digits = false;
            while (j < in.size() && j < i + 16) {
                char c = in[j];
                if (c >= '0' && c <= '9') {
                    v[k] = v[k] * 10 + (c - '0');
                    digits = true;
                } else if (c == ';' && k == 0) {
                    k = 1;
                } else {
                    break;
                }
                ++j;
            }
            if (j < in.size() && in[j] == 'R' && k == 1 && digits) {
                int row = int(std::clamp<long>(v[0], 1, ConsoleModel::kRows));
                int column = int(std::clamp<long>(v[1], 1, ConsoleModel::kColumns));
                model_.move_cursor(column, row);
                in_.erase(in_pos_ + i, j + 1 - i);
                found = true;
            }
        }
    }
    set_mode(before);
    return found;
}

void TerminalConsole::set_mode(Mode mode) {
    if (mode == mode_ || !have_termios_) {
        mode_ = mode;
        return;
    }
    termios t = found_;
    if (mode == Mode::keys) {
        t.c_lflag &= tcflag_t(~(ICANON | ECHO | IEXTEN));
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
    } else if (mode == Mode::line) {
        t.c_lflag |= ICANON | ECHO;
    }
    tcsetattr(in_fd_, TCSANOW, &t);
    mode_ = mode;
}

void TerminalConsole::emit(std::string_view bytes) {
    out_.append(bytes);
    if (out_.size() >= kOutputHighWater) flush();
}

void TerminalConsole::emit_attribute(std::uint8_t attr) {
    if (attr == shown_attr_) return;
    shown_attr_ = attr;
    if (attr == ConsoleModel::kDefaultAttribute) {
        emit("\x1b[0m");
        return;
    }
    int fg = attr & 15, bg = (attr >> 4) & 7;
    char buf[32];
    int n = std::snprintf(buf, sizeof buf, "\x1b[0;%d;%d%sm", fg < 8 ? 30 + kAnsiColour[fg] : 90 + kAnsiColour[fg - 8],
                          40 + kAnsiColour[bg], (attr & 0x80) ? ";5" : "");
    emit(std::string_view(buf, std::size_t(n)));
}

void TerminalConsole::emit_cursor_shape(CursorShape shape) {
    if (shown_shape_ == shape) return;
    shown_shape_ = shape;
    switch (shape) {
        case CursorShape::hidden: emit("\x1b[?25l"); break;
        case CursorShape::underline: emit("\x1b[4 q\x1b[?25h"); break;
        case CursorShape::block: emit("\x1b[2 q\x1b[?25h"); break;
    }
}

void TerminalConsole::emit_cursor_position() {
    int row = std::clamp(model_.row(), 1, ConsoleModel::kRows);
    int column = std::clamp(model_.column(), 1, ConsoleModel::kColumns);
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
    emit(std::string_view(buf, std::size_t(n)));
}

void TerminalConsole::move_cursor(int column, int row) {
    model_.move_cursor(column, row);
    echo_wrapped_ = false;
    if (out_tty_) emit_cursor_position();
}

void TerminalConsole::set_cursor_shape(CursorShape shape) {
    model_.set_cursor_shape(shape);
    if (out_tty_) emit_cursor_shape(shape);
}

void TerminalConsole::clear() {
    model_.clear();
    echo_wrapped_ = false;
    if (!out_tty_) return;
    emit_attribute(model_.attribute());
    emit("\x1b[H\x1b[2J");
}

// One byte (or one UTF-8 character) of text at text[i]; advances i past it.
void TerminalConsole::put_byte(std::string_view text, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == 10) emit_attribute(model_.attribute());  // a scroll fills the new row in it
    WriteStep step = model_.write_byte(b);
    switch (step) {
        case WriteStep::bell: emit("\x07"); break;
        case WriteStep::back: emit("\x08"); break;
        case WriteStep::back_row: emit("\x1b[A\x1b[80G"); break;
        case WriteStep::back_none: break;
        case WriteStep::carriage_return: emit("\r"); break;
        case WriteStep::line_feed: {
            emit("\n");
            if (model_.column() != 1) {
                char buf[16];
                int n = std::snprintf(buf, sizeof buf, "\x1b[%dG", std::clamp(model_.column(), 1, 9999));
                emit(std::string_view(buf, std::size_t(n)));
            }
            break;
        }
        case WriteStep::stored:
        case WriteStep::stored_wrapped: {
            emit_attribute(model_.attribute());
            std::size_t n = b >= 0x80 ? utf8_length(text, i) : 0;
            if (n > 1) {
                // The rest of the character's bytes take their cells in the model.
                emit(text.substr(i, n));
                for (std::size_t k = 1; k < n; ++k)
                    if (model_.write_byte(static_cast<unsigned char>(text[i + k])) == WriteStep::stored_wrapped)
                        step = WriteStep::stored_wrapped;
                i += n - 1;
            } else if (b >= 0x20 && b < 0x7F) {
                out_.push_back(char(b));
            } else if (b < 0x20) {
                emit(kLowGlyphs[b]);
            } else {
                emit(kHighGlyphs[b - 0x7F]);
            }
            // The wrap is made explicit, so the terminal's width and its deferred
            // wrap at the last column do not matter.
            if (step == WriteStep::stored_wrapped) emit("\r\n");
            break;
        }
    }
    ++i;
}

void TerminalConsole::write_text(std::string_view text) {
    if (!out_tty_) {
        model_.write_text(text);
        emit(text);
        return;
    }
    echo_wrapped_ = false;
    for (std::size_t i = 0; i < text.size();) put_byte(text, i);
    if (out_.size() >= kOutputHighWater) flush();
}

void TerminalConsole::write_out(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(out_fd_, data + done, size - done);
        if (n > 0) {
            done += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{out_fd_, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0) return;
        } else {
            return;  // a closed pipe or a full disk: the output is dropped
        }
    }
}

void TerminalConsole::flush() {
    if (out_.empty()) return;
    write_out(out_.data(), out_.size());
    written_ += out_.size();
    out_.clear();
}

bool TerminalConsole::read_available() {
    if (in_eof_) return false;
    if (input_idle_at_ >= 0 && monotonic_now() - input_idle_at_ < kInputRecheck) return true;
    pollfd p{in_fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
        input_idle_at_ = monotonic_now();
        return true;
    }
    input_idle_at_ = -1;
    if (read_chunk(p.revents, false) != 0) return true;
    in_eof_ = true;
    return false;
}

int TerminalConsole::read_chunk(short revents, bool echoed) {
    if (revents & POLLNVAL) {
        in_eof_ = true;
        return 0;
    }
    char buf[4096];
    ssize_t n = ::read(in_fd_, buf, sizeof buf);
    if (n > 0) {
        append_input(buf, std::size_t(n), echoed);
        return int(n);
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return -1;
    if (n < 0) in_eof_ = true;
    return 0;
}

bool TerminalConsole::wait_readable(double seconds) {
    pollfd p[2] = {{in_eof_ ? -1 : in_fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    int timeout = seconds < 0 ? -1 : int(std::ceil(std::min(seconds, 86400.0) * 1000.0));
    int r = poll(p, 2, timeout);
    bool readable = r > 0 && p[0].revents != 0;
    input_idle_at_ = r == 0 && !in_eof_ ? monotonic_now() : -1;
    return readable;
}

void TerminalConsole::append_input(const char* data, std::size_t n, bool echoed) {
    if (in_pos_ > 0 && in_pos_ == in_.size()) {
        in_.clear();
        in_pos_ = 0;
    } else if (in_pos_ > 65536) {
        in_.erase(0, in_pos_);
        in_pos_ = 0;
    }
    in_.append(data, n);
    if (echoed) track_echo(data, n);
}

// The terminal echoed a line the user typed: the grid follows, so the cursor
// stands where the terminal shows it (after the line end, column 1 of the next row).
void TerminalConsole::track_echo(const char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (b == '\n') {
            if (!echo_wrapped_) model_.new_line();
            echo_wrapped_ = false;
            continue;
        }
        if (b >= 0x80 && b < 0xC0) continue;  // a UTF-8 character takes one cell
        if (b == '\t') {
            do echo_wrapped_ = model_.write_byte(' ') == WriteStep::stored_wrapped;
            while (model_.column() % 8 != 1 && !echo_wrapped_);
            continue;
        }
        if (b < 0x20 || b == 0x7F) {  // echoed as ^X
            model_.write_byte('^');
            b = b == 0x7F ? '?' : char(b + 64);
        }
        echo_wrapped_ = model_.write_byte(b) == WriteStep::stored_wrapped;
    }
}

void TerminalConsole::consume_input(std::size_t n) {
    in_pos_ = std::min(in_.size(), in_pos_ + n);
}

bool TerminalConsole::terminal_key_ready() {
    if (next_key_) return true;
    if (mode_ == Mode::keys && have_termios_) {
        // A shell that stopped and continued the program (Ctrl-Z, fg) may have put
        // the terminal back in its own modes; look now and then.
        double now = monotonic_now();
        if (now - modes_checked_ >= 0.1) {
            modes_checked_ = now;
            termios t{};
            if (tcgetattr(in_fd_, &t) == 0 && (t.c_lflag & (ICANON | ECHO))) mode_ = Mode::as_found;
        }
    }
    set_mode(Mode::keys);
    for (;;) {
        bool timed_out = partial_since_ >= 0 && monotonic_now() - partial_since_ >= KeyDecoder::kEscapeWait;
        DecodedKey d = decoder_.decode(pending_input(), !in_eof_ && !timed_out);
        switch (d.status) {
            case DecodedKey::Status::key:
                partial_since_ = -1;
                next_key_ = PendingKey{d.code, d.length};
                return true;
            case DecodedKey::Status::ignored:
                partial_since_ = -1;
                consume_input(d.length);
                continue;
            case DecodedKey::Status::incomplete:
            case DecodedKey::Status::empty: {
                std::size_t before = pending_input().size();
                bool was_ended = in_eof_;
                read_available();
                if (pending_input().size() != before || in_eof_ != was_ended) continue;
                if (d.status == DecodedKey::Status::incomplete && partial_since_ < 0) partial_since_ = monotonic_now();
                return false;
            }
        }
    }
}

bool TerminalConsole::key_waiting() {
    if (terminal_key_ready()) return true;
    return window_keys_ && window_keys_->key_waiting();
}

int TerminalConsole::read_key() {
    for (;;) {
        if (terminal_key_ready()) {
            PendingKey k = *next_key_;
            next_key_.reset();
            consume_input(k.length);
            return k.code;
        }
        if (window_keys_ && window_keys_->key_waiting()) return window_keys_->read_key();
        if (pending_signal() || input_ended()) return -1;
        wait_for_key(1.0);
    }
}

bool TerminalConsole::wait_for_key(double seconds) {
    flush();
    double deadline = monotonic_now() + (std::isnan(seconds) ? 0.0 : seconds);
    for (;;) {
        if (key_waiting()) return true;
        if (pending_signal() || (in_eof_ && !window_keys_)) return false;
        double left = deadline - monotonic_now();
        if (left <= 0) return false;
        double wait = left;
        if (partial_since_ >= 0) wait = std::min(wait, std::max(0.0, partial_since_ + KeyDecoder::kEscapeWait - monotonic_now()));
        if (window_keys_) wait = std::min(wait, 0.01);
        // A wait that ran out with nothing to read needs no second look at the input.
        if (!wait_readable(wait) && !window_keys_ && partial_since_ < 0 && monotonic_now() >= deadline) return false;
        // The wake fd stays readable once a signal came: the check above ends the wait.
    }
}

int TerminalConsole::read_input_char() {
    if (next_key_) next_key_.reset();  // its bytes are still in the input
    partial_since_ = -1;
    decoder_.reset();
    for (;;) {
        if (pending_signal()) return -1;
        while (in_pos_ < in_.size()) {
            unsigned char c = static_cast<unsigned char>(in_[in_pos_++]);
            if (c != '\r') return c;
        }
        if (in_eof_) return -1;
        set_mode(Mode::line);
        // The echo shows in the current colours.
        if (same_terminal_) emit_attribute(model_.attribute());
        flush();
        pollfd p[2] = {{in_fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
        int r = poll(p, 2, -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            in_eof_ = true;
            return -1;
        }
        if (p[1].revents) return -1;
        if (read_chunk(p[0].revents, same_terminal_ && mode_ == Mode::line) != 0) continue;
        // Ctrl-D on a terminal ends this input only; a pipe or file has ended for good.
        if (!in_tty_) in_eof_ = true;
        return -1;
    }
}

bool TerminalConsole::input_ended() {
    return in_eof_ && in_pos_ >= in_.size() && !next_key_ && !window_keys_;
}

void TerminalConsole::suspend() {
    shape_before_suspend_ = shown_shape_.has_value();
    restore();
}

void TerminalConsole::resume() {
    // The command's output moved the cursor; ask the terminal again.
    if (out_tty_) place_cursor_at_start();
    if (out_tty_ && shape_before_suspend_) emit_cursor_shape(model_.cursor_shape());
    shape_before_suspend_ = false;
    flush();
}

void TerminalConsole::restore() {
    flush();
    if (out_tty_) {
        char buf[32];
        std::size_t n = 0;
        auto add = [&](const char* s) {
            std::size_t len = std::strlen(s);
            std::memcpy(buf + n, s, len);
            n += len;
        };
        if (shown_attr_ != ConsoleModel::kDefaultAttribute) add("\x1b[0m");
        if (shown_shape_) add("\x1b[?25h\x1b[0 q");
        if (n) write_out(buf, n);
        shown_attr_ = ConsoleModel::kDefaultAttribute;
        shown_shape_.reset();
    }
    set_mode(Mode::as_found);
}

std::unique_ptr<Console> make_terminal_console(int in_fd, int out_fd) {
    return std::make_unique<TerminalConsole>(in_fd, out_fd);
}

}  // namespace rt

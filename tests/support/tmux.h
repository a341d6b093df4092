// Programs in a real terminal: a pane of a private tmux server, typed at and captured.
#pragma once

#include <functional>
#include <string>

namespace testkit {

// `s` as one word for sh.
std::string shell_quote(const std::string& s);
// What `command` (run by sh) writes to standard output.
std::string command_output(const std::string& command);
bool have_tmux();

// Polls `probe` until it returns true; false after `seconds`.
bool eventually(const std::function<bool()>& probe, double seconds = 10);
// The file's text once it has some; empty after `seconds`.
std::string wait_for_content(const std::string& path, double seconds = 10);
// How many times `needle` occurs in `haystack`, overlapping ones included.
int count(const std::string& haystack, const std::string& needle);

// A tmux server of its own (its socket in the test's scratch directory) with one
// session whose pane, columns x rows, runs `command` under sh. The server ends with
// the object.
class TmuxPane {
public:
    TmuxPane(const std::string& command, int columns, int rows);
    ~TmuxPane();
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // One tmux command on this server; its output.
    std::string tmux(const std::string& args);
    // The pane's text; with escapes, tmux's SGR sequences for the cells' colours.
    std::string screen(bool escapes = false);
    // A tmux format (#{cursor_x} and the like) expanded for the pane.
    std::string display(const std::string& format);
    void type(const std::string& text);    // the characters as they are
    void keys(const std::string& names);   // tmux key names: "Enter", "C-z", "a b"
    void line(const std::string& text);    // the characters, then Enter

    // Waits until the screen shows `text` `times` times in all.
    bool wait_for(const std::string& text, int times = 1, double seconds = 10);
    // Waits until the screen, without trailing blanks and newlines, ends with `block`
    // (compared without its own trailing ones).
    bool wait_for_tail(const std::string& block, double seconds = 10);

private:
    std::string socket_;
};

}  // namespace testkit

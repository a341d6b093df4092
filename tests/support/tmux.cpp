#include "tests/support/tmux.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/harness.h"

namespace testkit {

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool have_tmux() { return std::system("tmux -V > /dev/null 2>&1") == 0; }

bool eventually(const std::function<bool()>& probe, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        if (probe()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

std::string wait_for_content(const std::string& path, double seconds) {
    std::string text;
    eventually([&] { return !(text = read_text(path)).empty(); }, seconds);
    return text;
}

int count(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) ++n;
    return n;
}

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

TmuxPane::TmuxPane(const std::string& command, int columns, int rows) {
    static int servers = 0;
    socket_ = temp_dir() + "/tmux" + std::to_string(getpid()) + "_" + std::to_string(++servers);
    tmux("-f /dev/null new-session -d -s pane -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shell_quote(command));
}

TmuxPane::~TmuxPane() { tmux("kill-server"); }

std::string TmuxPane::tmux(const std::string& args) {
    return command_output("env -u TMUX tmux -S " + shell_quote(socket_) + " " + args + " 2>/dev/null");
}

std::string TmuxPane::screen(bool escapes) { return tmux(std::string("capture-pane -p -t pane") + (escapes ? " -e" : "")); }
std::string TmuxPane::display(const std::string& format) { return tmux("display -p -t pane " + shell_quote(format)); }
void TmuxPane::type(const std::string& text) { tmux("send-keys -t pane -l " + shell_quote(text)); }
void TmuxPane::keys(const std::string& names) { tmux("send-keys -t pane " + names); }

void TmuxPane::line(const std::string& text) {
    if (!text.empty()) type(text);
    keys("Enter");
}

bool TmuxPane::wait_for(const std::string& text, int times, double seconds) {
    return eventually([&] { return count(screen(), text) >= times; }, seconds);
}

bool TmuxPane::wait_for_tail(const std::string& block, double seconds) {
    const std::string want = trimmed(block);
    return eventually(
        [&] {
            const std::string now = trimmed(screen());
            return now.size() >= want.size() && now.compare(now.size() - want.size(), want.size(), want) == 0;
        },
        seconds);
}

}  // namespace testkit

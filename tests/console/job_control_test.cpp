// Ctrl-Z and fg in an interactive shell in a private tmux server: while the program is
// stopped the shell has its terminal back as it was; after fg the program has its
// modes, colours and cursor again, and a wait that was going on sees keys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

std::string run_capture(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using clock = std::chrono::steady_clock;

// Polls `probe` until it returns true; false after `seconds`.
template <typename Probe>
bool eventually(Probe probe, double seconds = 20) {
    for (auto end = clock::now() + std::chrono::duration<double>(seconds); clock::now() < end;) {
        if (probe()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// An interactive bash (job control on) in an 80 x 25 pane of a private tmux server.
class Shell {
public:
    Shell() : socket_("rtjob" + std::to_string(getpid())) {
        tmux("new-session -d -x 80 -y 25 -s j 'env PS1=\"$ \" bash --norc --noprofile -i'");
    }
    ~Shell() { tmux("kill-server"); }
    std::string tmux(const std::string& args) {
        return run_capture("env -u TMUX tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    std::string plain() { return tmux("capture-pane -p -t j"); }
    std::string coloured() { return tmux("capture-pane -p -e -t j"); }
    bool cursor_visible() { return tmux("display -p -t j '#{cursor_flag}'") == "1\n"; }
    void type(const std::string& line) { tmux("send-keys -t j -l '" + line + "'"), tmux("send-keys -t j Enter"); }
    void keys(const std::string& k) { tmux("send-keys -t j " + k); }
    bool shows(const std::string& text) {
        return eventually([&] { return plain().find(text) != std::string::npos; });
    }

private:
    std::string socket_;
};

bool have_tools() { return std::system("tmux -V > /dev/null 2>&1 && bash --version > /dev/null 2>&1") == 0; }

// The last line of `screen` that contains `word`, with tmux's resets to the default
// colours taken out.
std::string plain_line_with(const std::string& screen, const std::string& word) {
    std::size_t at = screen.rfind(word);
    if (at == std::string::npos) return {};
    std::size_t start = screen.rfind('\n', at), end = screen.find('\n', at);
    std::string line = screen.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
    for (const char* reset : {"\x1b[0m", "\x1b[39m", "\x1b[49m"})
        for (std::size_t p; (p = line.find(reset)) != std::string::npos;) line.erase(p, std::strlen(reset));
    return line;
}

TEST(JobControl, StopGivesTheTerminalBackAndContinueTakesItAgain) {
    if (!have_tools()) GTEST_SKIP() << "tmux or bash is not installed";
    std::string dir = testkit::temp_dir() + "/job";
    std::system(("mkdir -p " + dir).c_str());
    // Coloured text and a hidden cursor, then a SLEEP that a key ends.
    Program p;
    p.color(14, 1).locate(Num::i32(0), Num::i32(0), Num::i32(0)).print(Str::lit("ready")).line_end();
    p.sleep(Num::i32(120)).print(Str::lit("woke")).line_end().end();
    std::string image = dir + "/prog";
    testkit::bind_to_file(p.finish(), {}, image);

    Shell sh;
    ASSERT_TRUE(sh.shows("$"));
    // The program alone on its command line: bash goes on with the rest of a line
    // when its job stops.
    sh.type("stty -g > " + dir + "/before");
    sh.type(image);
    ASSERT_TRUE(sh.shows("ready"));
    ASSERT_TRUE(eventually([&] { return !sh.cursor_visible(); }));

    sh.keys("C-z");
    ASSERT_TRUE(sh.shows("Stopped"));
    EXPECT_TRUE(sh.cursor_visible());
    sh.type("stty -g > " + dir + "/stopped; echo PLAIN");
    ASSERT_TRUE(sh.shows("PLAIN"));
    ASSERT_TRUE(eventually([&] { return !read_file(dir + "/stopped").empty(); }));
    EXPECT_EQ(read_file(dir + "/stopped"), read_file(dir + "/before"));
    std::string screen = sh.coloured();
    EXPECT_EQ(plain_line_with(screen, "PLAIN"), "PLAIN") << screen;

    sh.type("fg");
    EXPECT_TRUE(eventually([&] { return !sh.cursor_visible(); })) << "the cursor is hidden again";
    // Keys reach the SLEEP one at a time, without Enter.
    sh.keys("x");
    ASSERT_TRUE(sh.shows("woke")) << sh.plain();
    sh.type("echo status $? > " + dir + "/status; stty -g > " + dir + "/after");
    ASSERT_TRUE(eventually([&] { return !read_file(dir + "/status").empty(); }));
    EXPECT_EQ(read_file(dir + "/status"), "status 0\n");
    ASSERT_TRUE(eventually([&] { return !read_file(dir + "/after").empty(); }));
    EXPECT_EQ(read_file(dir + "/after"), read_file(dir + "/before"));
}

}  // namespace

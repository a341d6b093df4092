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
#include "tests/support/tmux.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

using testkit::eventually;

// An interactive bash (job control on) in an 80 x 25 pane of a private tmux server.
class Shell {
public:
    Shell() : pane_("env PS1=\"$ \" bash --norc --noprofile -i", 80, 25) {}
    std::string plain() { return pane_.screen(); }
    std::string coloured() { return pane_.screen(true); }
    bool cursor_visible() { return pane_.display("#{cursor_flag}") == "1\n"; }
    void type(const std::string& line) { pane_.line(line); }
    void keys(const std::string& k) { pane_.keys(k); }
    bool shows(const std::string& text) { return pane_.wait_for(text, 1, 20); }

private:
    testkit::TmuxPane pane_;
};

bool have_tools() { return testkit::have_tmux() && std::system("bash --version > /dev/null 2>&1") == 0; }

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
    ASSERT_TRUE(eventually([&] { return !sh.cursor_visible(); }, 20));

    sh.keys("C-z");
    ASSERT_TRUE(sh.shows("Stopped"));
    EXPECT_TRUE(sh.cursor_visible());
    sh.type("stty -g > " + dir + "/stopped; echo PLAIN");
    ASSERT_TRUE(sh.shows("PLAIN"));
    ASSERT_TRUE(eventually([&] { return !testkit::read_text(dir + "/stopped").empty(); }, 20));
    EXPECT_EQ(testkit::read_text(dir + "/stopped"), testkit::read_text(dir + "/before"));
    std::string screen = sh.coloured();
    EXPECT_EQ(plain_line_with(screen, "PLAIN"), "PLAIN") << screen;

    sh.type("fg");
    EXPECT_TRUE(eventually([&] { return !sh.cursor_visible(); }, 20)) << "the cursor is hidden again";
    // Keys reach the SLEEP one at a time, without Enter.
    sh.keys("x");
    ASSERT_TRUE(sh.shows("woke")) << sh.plain();
    sh.type("echo status $? > " + dir + "/status; stty -g > " + dir + "/after");
    ASSERT_TRUE(eventually([&] { return !testkit::read_text(dir + "/status").empty(); }, 20));
    EXPECT_EQ(testkit::read_text(dir + "/status"), "status 0\n");
    ASSERT_TRUE(eventually([&] { return !testkit::read_text(dir + "/after").empty(); }, 20));
    EXPECT_EQ(testkit::read_text(dir + "/after"), testkit::read_text(dir + "/before"));
}

}  // namespace

// Bound programs run in a real terminal: a private tmux server with an 80 x 25 pane.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/tmux.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

using testkit::have_tmux;
using testkit::read_text;
using testkit::shell_quote;

// One tmux server on a private socket, one session running a script in its pane.
class Tmux {
public:
    Tmux() : dir_(testkit::temp_dir()) {}

    // Runs `image` in the pane between two `stty -g` snapshots, then keeps the pane
    // open so it can be captured.
    void start(const std::string& image, const std::string& name) {
        std::string base = dir_ + "/" + name;
        before_ = base + ".before", after_ = base + ".after", status_ = base + ".status";
        std::string script = "trap : INT; stty -g > " + before_ + "; " + image + "; echo $? > " + status_ + ".tmp; stty -g > " +
                             after_ + "; mv " + status_ + ".tmp " + status_ + "; echo; echo DONE; sleep 60";
        pane_.emplace("sh -c " + shell_quote(script), 80, 25);
    }
    std::string display(const std::string& format) { return pane_->display(format); }
    std::string capture() { return pane_->screen(true); }
    std::string plain() { return pane_->screen(); }
    void keys(const std::string& k) { pane_->keys(k); }
    // Waits until the pane shows `text`.
    bool wait_for(const std::string& text, double seconds = 10) { return pane_->wait_for(text, 1, seconds); }
    // The exit status of the image, once it has ended; -1 on a timeout.
    int wait_status(double seconds = 10) {
        const std::string s = testkit::wait_for_content(status_, seconds);
        return s.empty() ? -1 : std::stoi(s);
    }
    std::string modes_before() { return read_text(before_); }
    std::string modes_after() { return read_text(after_); }

private:
    std::optional<testkit::TmuxPane> pane_;
    std::string dir_, before_, after_, status_;
};

std::string bind_program(const std::string& name, const Program& p) {
    std::string path = testkit::temp_dir() + "/" + name;
    testkit::bind_to_file(p.finish(), {}, path);
    return path;
}

// WAITKEYS(1): one key, waited for.
Str wait_key() { return Str::call(1, 4, {Num::i32(1).encode()}); }

class TerminalEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    out.push_back(text.substr(start));
    return out;
}

// The line of a capture that contains `word`.
std::string line_with(const std::string& capture, const std::string& word) {
    for (const std::string& l : lines(capture))
        if (l.find(word) != std::string::npos) return l;
    return {};
}

std::string without(std::string s, const std::string& part) {
    for (std::size_t at; (at = s.find(part)) != std::string::npos;) s.erase(at, part.size());
    return s;
}

TEST_F(TerminalEndToEnd, ColouredWordsShowInTheirColoursAndTheShellGetsItsOwnBack) {
    Program p;
    p.color(14, 0).print(Str::lit("Yellow")).color(12, 1).print(Str::lit("Red"));
    p.color(7, 0).print(Str::lit("Grey")).line_end();
    p.color(0x8B, 6).print(Str::lit("Blink")).line_end();
    p.color(10, 0).locate(Num::i32(0), Num::i32(0), Num::i32(0)).end();  // ends green, cursor hidden
    Tmux t;
    t.start(bind_program("colours", p), "colours");
    ASSERT_EQ(t.wait_status(), 0);
    ASSERT_TRUE(t.wait_for("DONE"));
    std::string screen = t.capture();
    // tmux reports each cell's colours as SGR codes: bright yellow on black, bright
    // red on blue, the default colours, blinking bright cyan on brown.
    EXPECT_NE(screen.find("\x1b[93m\x1b[40mYellow\x1b[91m\x1b[44mRed\x1b[39m\x1b[49mGrey"), std::string::npos) << screen;
    EXPECT_NE(screen.find("\x1b[5m\x1b[96m\x1b[43mBlink"), std::string::npos) << screen;
    // What the shell prints afterwards has the terminal's own colours.
    std::string done = line_with(screen, "DONE");
    EXPECT_EQ(without(without(without(done, "\x1b[0m"), "\x1b[39m"), "\x1b[49m"), "DONE") << done;
    EXPECT_EQ(t.display("#{cursor_flag}"), "1\n");
    EXPECT_EQ(t.modes_after(), t.modes_before());
}

TEST_F(TerminalEndToEnd, LocatePlacesTextAndCursorOnTheGrid) {
    Program p;
    p.print(Str::lit("old text")).cls();
    p.locate(Num::i32(10), Num::i32(20), Num::i32(1)).print(Str::lit("X"));
    p.locate(Num::i32(0), Num::i32(30), Num::i32(-1)).print(Str::lit("Y"));
    // A number with a line feed: the next text one row down, after the number.
    p.locate(Num::i32(12), Num::i32(5), Num::i32(-1)).print_number_line(Num::i32(42)).print(Str::lit("Z"));
    // 80 characters end at column 1 of the next row; a line end then moves once more.
    p.locate(Num::i32(15), Num::i32(1), Num::i32(-1)).print(Str::lit(std::string(80, '-'))).line_end();
    p.print(Str::lit("W"));
    p.locate(Num::i32(10), Num::i32(31), Num::i32(-1)).print(wait_key()).end();
    Tmux t;
    t.start(bind_program("locate", p), "locate");
    ASSERT_TRUE(t.wait_for("W"));
    std::vector<std::string> rows = lines(t.plain());
    ASSERT_GE(rows.size(), 17u);
    EXPECT_EQ(rows[9], std::string(19, ' ') + "X" + std::string(9, ' ') + "Y");
    EXPECT_EQ(rows[11], "    42");
    EXPECT_EQ(rows[12], "      Z");
    EXPECT_EQ(rows[14], std::string(80, '-'));
    EXPECT_EQ(rows[15], "");
    EXPECT_EQ(rows[16], "W");
    EXPECT_EQ(t.plain().find("old text"), std::string::npos);
    EXPECT_EQ(t.display("#{cursor_x},#{cursor_y}"), "30,9\n");
    t.keys("z");
    EXPECT_EQ(t.wait_status(), 0);
}

TEST_F(TerminalEndToEnd, KeyFunctionsGiveScanCodesForTerminalKeys) {
    const char* keys = "Up Down Home End F1 F12 NPage IC DC Enter BSpace a Escape";
    const char* expected = "72 80 71 79 59 -122 81 82 83 13 8 97 27\n";  // ASC is signed
    Program p;
    p.print(Str::lit("ready")).line_end();
    for (int i = 0; i < 13; ++i) p.print_number(Num::call(0, 20, {wait_key().encode()})).print(Str::lit(" "));
    p.line_end().end();
    Tmux t;
    t.start(bind_program("keys", p), "keys");
    ASSERT_TRUE(t.wait_for("ready"));
    t.keys(keys);
    ASSERT_EQ(t.wait_status(), 0) << t.plain();
    EXPECT_NE(t.plain().find(expected), std::string::npos) << t.plain();
    EXPECT_EQ(t.modes_after(), t.modes_before());
}

TEST_F(TerminalEndToEnd, LineInputEchoesWithEditingAndTheGridFollows) {
    Program p;
    p.locate(Num::i32(5), Num::i32(1), Num::i32(-1)).print(Str::lit("name: "));
    p.input(bc::Ref::string(0));
    p.locate(Num::i32(0), Num::i32(10), Num::i32(-1)).print(Str::lit("[") + Str::var(0) + Str::lit("]")).end();
    Tmux t;
    t.start(bind_program("input", p), "input");
    ASSERT_TRUE(t.wait_for("name:"));
    t.keys("hellx BSpace o Enter");
    ASSERT_EQ(t.wait_status(), 0);
    std::vector<std::string> rows = lines(t.plain());
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[4], "name: hello");
    EXPECT_EQ(rows[5].substr(0, 16), std::string(9, ' ') + "[hello]");
    EXPECT_EQ(t.modes_after(), t.modes_before());
}

TEST_F(TerminalEndToEnd, CtrlCAndFatalErrorsGiveTheTerminalBack) {
    enum Wait { keys, line, key_then_fatal };
    struct Case {
        Wait wait;
        const char* send;
        int status;
    } cases[] = {
        {keys, "C-c", 130},            // the terminal in key mode
        {line, "C-c", 130},            // reading a line
        {key_then_fatal, "x", 1},      // SEEK on a file that is not open
    };
    for (const Case& c : cases) {
        Program p;
        p.color(14, 1).print(Str::lit("waiting")).locate(Num::i32(0), Num::i32(0), Num::i32(2));
        p.label("top");
        if (c.wait == line)
            p.input(bc::Ref::string(0));
        else
            p.print(wait_key());
        if (c.wait == key_then_fatal) p.seek(Num::i32(1), Num::i32(1));
        p.go_to("top");
        Tmux t;
        std::string name = "ending" + std::to_string(int(c.wait));
        t.start(bind_program(name, p), name);
        ASSERT_TRUE(t.wait_for("waiting"));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t.keys(c.send);
        EXPECT_EQ(t.wait_status(), c.status) << c.wait;
        ASSERT_TRUE(t.wait_for("DONE"));
        EXPECT_EQ(t.modes_after(), t.modes_before()) << c.wait;
        std::string done = line_with(t.capture(), "DONE");
        EXPECT_EQ(without(without(without(done, "\x1b[0m"), "\x1b[39m"), "\x1b[49m"), "DONE") << done;
        EXPECT_EQ(t.display("#{cursor_flag}"), "1\n");
        if (c.wait == key_then_fatal) {
            EXPECT_NE(t.plain().find("Calling SEEK without OPENing file!"), std::string::npos);
        }
    }
}

TEST_F(TerminalEndToEnd, ShellCommandsRunWithTheTerminalAsFound) {
    std::string modes = testkit::temp_dir() + "/shell.modes";
    Program p;
    p.color(12, 0).print(Str::lit("keys")).print(wait_key());
    p.shell(Str::lit("stty -g > " + modes + "; echo SHELLED"));
    p.print(Str::lit("again")).print(wait_key()).end();
    Tmux t;
    t.start(bind_program("shell", p), "shell");
    ASSERT_TRUE(t.wait_for("keys"));
    t.keys("a");
    ASSERT_TRUE(t.wait_for("again"));
    t.keys("b");
    EXPECT_EQ(t.wait_status(), 0);
    EXPECT_EQ(read_text(modes), t.modes_before());
    EXPECT_EQ(t.modes_after(), t.modes_before());
    // The command prints in the terminal's own colours where the program stopped;
    // the program's colours come back after it, on the row the command left.
    std::string screen = t.capture();
    EXPECT_NE(screen.find("\x1b[91m\x1b[40mkeysa\x1b[39m\x1b[49mSHELLED\n\x1b[91m\x1b[40magainb"), std::string::npos)
        << screen;
}

TEST_F(TerminalEndToEnd, APrintingProgramRunsInTheBackground) {
    // Started with & under job control: the program never touches the terminal's
    // modes, which would stop it, and its output flows onto the screen.
    Program p;
    p.color(10, 0).print(Str::lit("from the background")).line_end().end();
    Tmux t;
    t.start("set -m; " + bind_program("background", p) + " & wait $!", "background");
    EXPECT_EQ(t.wait_status(5), 0);
    EXPECT_TRUE(t.wait_for("from the background"));
    EXPECT_EQ(t.modes_after(), t.modes_before());
}

// Standard input a pipe: the key functions decode its bytes like a terminal's, line
// input takes the rest, and the end of the input never makes the program wait.
TEST(PipedInput, DrivesKeysAndLinesAndEndsWithoutWaiting) {
    Program p;
    p.color(14, 1).locate(Num::i32(3), Num::i32(3), Num::i32(0));
    p.print_number(Num::call(0, 20, {wait_key().encode()})).print(Str::lit("|"));
    p.input(bc::Ref::string(0)).print(Str::var(0)).print(Str::lit("|"));
    p.print(wait_key()).print(Str::call(1, 3)).print(Str::lit("end")).end();
    std::string image = bind_program("piped", p);
    struct Case {
        std::string input, output;
    } cases[] = {
        {"\x1b[Ahello\r\nmore", "72|hello|moreend"},  // WAITKEYS takes m, INKEY the rest
        {"\x1b", "27||end"},
        {"", "0||end"},
    };
    for (const Case& c : cases) {
        auto t0 = std::chrono::steady_clock::now();
        testkit::ProcessResult r = testkit::run_image(image, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.output) << testing::PrintToString(c.input);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
    }
    // No standard input at all.
    std::string cmd = image + " <&- > " + testkit::temp_dir() + "/closed.out";
    EXPECT_EQ(std::system(("sh -c '" + cmd + "'").c_str()), 0);
    EXPECT_EQ(read_text(testkit::temp_dir() + "/closed.out"), "0||end");
}

}  // namespace

// player.bas beside the stored player (tlmp3): each session is typed into both, each
// in its own tmux server (100 x 30) with sound going to an ALSA file sink, and after
// every step the two screens, colours included, must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/harness.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;

using testkit::shell_quote;

// One program in a private tmux server; the pane's shell notes its exit status.
class Session {
public:
    // The directory is set up first because wrapper() writes the sound configuration into it. The
    // pane starts in the body, once dir_ is ready.
    Session(const std::string& image, const std::string& tag) : dir_(prepared_dir(tag)) {
        pane_.emplace(wrapper(image), 100, 30);
    }
    // The pane goes first, so that its program is not left using files in a directory being
    // removed. The error_code overload keeps a failed removal from throwing out of the destructor.
    ~Session() {
        pane_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string capture_path() const { return dir_ + "/capture.raw"; }
    void type(const std::string& text) { pane_->type(text); }
    void line(const std::string& text) { pane_->line(text); }
    std::string screen(bool escapes = false) { return pane_->screen(escapes); }
    bool wait_for_tail(const std::string& tail) { return pane_->wait_for_tail(tail, 15); }
    // Waits for the status file that the pane's shell writes after the program ends. Gives -1 if
    // it does not come in time, a value no shell status can have.
    int exit_status() {
        const std::string s = testkit::wait_for_content(dir_ + "/status", 15);
        return s.empty() ? -1 : std::atoi(s.c_str());
    }
    std::string stderr_text() { return testkit::read_text(dir_ + "/stderr"); }

private:
    // Static, as it runs while the members are still being initialised. Old contents are removed
    // so that a status or capture from an earlier run cannot be taken for this one's.
    static std::string prepared_dir(const std::string& tag) {
        const std::string dir = testkit::temp_dir() + "/" + tag;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir;
    }
    std::string wrapper(const std::string& image) const {
        // The temporary stream closes at the end of this statement, so the configuration is
        // complete before the command can start. The "raw" format writes samples without a header,
        // which lets PlaysSound decode from the first byte.
        std::ofstream(dir_ + "/asound.conf")
            << "pcm.!default { type plug slave { pcm \"cap\" format S16_LE } }\n"
            << "pcm.cap { type file slave.pcm { type null } file \"" << capture_path() << "\" format \"raw\" }\n"
            << "ctl.!default { type hw card 0 }\n";
        // The status is written under another name and then moved, so a reader never finds the
        // file half written. The final sleep keeps the pane open, as the last screen is still
        // compared after the program has ended.
        return "env ALSA_CONFIG_PATH=" + shell_quote(dir_ + "/asound.conf") + " " + shell_quote(image) + " 2> " +
               shell_quote(dir_ + "/stderr") + "; echo $? > " + shell_quote(dir_ + "/status.tmp") + "; mv " +
               shell_quote(dir_ + "/status.tmp") + " " + shell_quote(dir_ + "/status") + "; exec sleep 600";
    }

    std::string dir_;
    // Optional so that it can start after the configuration is written and be ended before the
    // directory is removed.
    std::optional<testkit::TmuxPane> pane_;
};

struct Step {
    enum Kind { line, key } kind;
    std::string text;  // the line typed, or the key
    std::string tail;  // what the screen ends with once the step is done
};

// A failed compilation is recorded but the path is still returned, so the session then fails at
// its first wait.
std::string compiled_player() {
    const std::string image = testkit::temp_dir() + "/player.img";
    const auto r = testkit::run_command(TLC_PATH, {std::string(EXAMPLES_DIR) + "/player.bas", "-o", image, "--runtime",
                                                   testkit::runtime_path()});
    EXPECT_EQ(r.status, 0) << r.err;
    return image;
}

// Runs the same steps in both players and compares their screens after each.
void same_session(const std::vector<Step>& steps, int expected_status) {
    // The two tags give each session its own directory; with a shared one, their status, stderr
    // and capture files would overwrite each other.
    Session ours(compiled_player(), "ours"), stored(TLMP3_PATH, "stored");
    Session* both[] = {&ours, &stored};
    for (Session* s : both) ASSERT_TRUE(s->wait_for_tail("<filename>:")) << s->screen();
    EXPECT_EQ(ours.screen(true), stored.screen(true)) << "banner";
    for (const Step& step : steps) {
        // Both players get the input before either is waited for. The screens are compared only
        // once both show the expected tail, since a half-drawn one would differ by timing alone.
        for (Session* s : both) {
            if (step.kind == Step::line) s->line(step.text);
            else s->type(step.text);
        }
        for (Session* s : both) ASSERT_TRUE(s->wait_for_tail(step.tail)) << "after " << step.text << "\n" << s->screen();
        EXPECT_EQ(ours.screen(true), stored.screen(true)) << "after " << step.text;
    }
    // Waiting for both statuses first makes sure that stderr and the last screen are final when
    // they are compared.
    EXPECT_EQ(ours.exit_status(), expected_status);
    EXPECT_EQ(stored.exit_status(), expected_status);
    EXPECT_EQ(ours.stderr_text(), stored.stderr_text());
    EXPECT_EQ(ours.screen(true), stored.screen(true)) << "at the end";
}

std::string fixture(const char* name) { return std::string(MP3_FIXTURES) + "/" + name; }

const std::string kPlaying = "Playing (Press H for help)...";

// Commands ignore case, as "QuIt" shows, but not leading blanks: " help" is taken for a file name
// and refused.
TEST(ExamplePlayer, HelpInvalidFilesAndQuitAsTheStoredPlayer) {
    const std::string bye = "Thank you for using Tolvaner MP3 Player 1.12 DOS.";
    same_session(
        {
            {Step::line, "help", "NOTE: Type TLMP3 /? at the DOS prompt for command line parameters.\n<filename>:"},
            {Step::line, fixture("does-not-exist.mp3"), "Invalid MP3 file.\n<filename>:"},
            {Step::line, fixture("notmp3.mp3"), "Invalid MP3 file.\n<filename>:"},
            {Step::line, " help", "Invalid MP3 file.\n<filename>:"},
            {Step::line, "QuIt", "<filename>: QuIt\n\n" + bye},
        },
        0);
}

TEST(ExamplePlayer, PlayingWithTheKeysAsTheStoredPlayer) {
    const std::string stereo = fixture("stereo44.mp3"), mono = fixture("mono22.mp3");
    // The song name is shown as the whole path in capitals. The cast matters because toupper is
    // undefined for negative char values.
    std::string upper_mono = mono;
    for (char& c : upper_mono) c = char(std::toupper(static_cast<unsigned char>(c)));
    same_session(
        {
            {Step::line, stereo, kPlaying},
            {Step::key, "s", "Mode        - STEREO\n" + kPlaying},
            {Step::key, "h", "NOTE: Type TLMP3 /? at the DOS prompt for command line parameters.\n" + kPlaying},
            {Step::key, "R", "Rewound.\n" + kPlaying},
            {Step::key, "e", "Ejected.\n\n<filename>:"},
            {Step::line, mono, kPlaying},
            {Step::key, "S", "Song name   - " + upper_mono + "\nSample Rate - 22050\nBit Rate    - 64\nMode        - MONO\n" + kPlaying},
            {Step::key, "q", "\n\nThank you for using Tolvaner MP3 Player 1.12 DOS."},
        },
        0);
}

TEST(ExamplePlayer, PlaysSound) {
    Session s(compiled_player(), "sound");
    ASSERT_TRUE(s.wait_for_tail("<filename>:"));
    s.line(fixture("stereo44.mp3"));
    ASSERT_TRUE(s.wait_for_tail(kPlaying)) << s.screen();
    // The capture grows while the program polls; wait for a quarter second of audio.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // 44100 stereo frames a second at 4 bytes each make 176400 bytes, a quarter of which is 44100.
    // Existence is tested first because file_size throws for a missing file.
    while (std::filesystem::exists(s.capture_path()) == false || std::filesystem::file_size(s.capture_path()) < 44100u) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no audio reached the sound device";
        std::this_thread::sleep_for(30ms);
    }
    s.type("Q");
    // Once the status is there the program has ended, so the capture read next no longer grows.
    EXPECT_EQ(s.exit_status(), 0);
    const std::string pcm = testkit::read_text(s.capture_path());
    int peak = 0;
    // Joins two bytes into a little-endian signed sample: 00 F0 becomes 0xF000, which is -4096 and
    // counts as 4096. Widening to int before abs keeps -32768 in range, and an odd last byte is
    // ignored.
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2)
        peak = std::max(peak, std::abs(int(std::int16_t(std::uint16_t(std::uint8_t(pcm[i]) | std::uint8_t(pcm[i + 1]) << 8)))));
    EXPECT_GT(peak, 2000) << "the fixture plays at about half of full scale";
}

}  // namespace

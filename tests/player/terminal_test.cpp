// The tlmp3 image as a user meets it: started in a terminal (a private tmux server,
// 100 x 30), typed at, with the real console and the real audio path into an ALSA file
// sink. Each session checks the exit status and that the terminal modes are given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "player/player_program.h"
#include "tests/support/harness.h"
#include "tests/support/tmux.h"

namespace {

using namespace std::chrono_literals;

using testkit::count;
using testkit::shell_quote;

// Drives the real tlmp3 image through a tmux pane: a test types a line or a key and as a rule
// waits for the expected text on the screen before it sends the next one. A shell wrapper around
// the player leaves its exit status, error text and terminal modes as files in a directory of the
// session. The ALSA configuration chosen at the start either records the sound into that directory
// or points to a card that is not expected to exist. Tests wait for the exit status before they
// read those files. Colours come from a capture with escapes, decoded into one colour per
// character.
enum class Sound { file_sink, no_device };

// One run of tlmp3 in its own tmux server. The pane runs a shell wrapper that notes
// the terminal modes before and after the player and its exit status.
class TerminalSession {
public:
    // Prepares the directory and the ALSA configuration first and creates the pane last, because
    // the player started in it reads that configuration.
    explicit TerminalSession(Sound sound, const std::string& image = TLMP3_PATH) {
        // Counts the sessions of this process, so each gets a directory of its own: term1, term2
        // and so on.
        static int sessions = 0;
        dir_ = testkit::temp_dir() + "/term" + std::to_string(++sessions);
        std::filesystem::create_directories(dir_);
        std::ofstream conf(dir_ + "/asound.conf");
        if (sound == Sound::file_sink) {
            // The plug layer converts whatever format the player opens to signed 16-bit
            // little-endian, the layout peak() reads. The file layer writes it out raw and passes
            // it to a null device, so no sound hardware is needed.
            conf << "pcm.!default { type plug slave { pcm \"cap\" format S16_LE } }\n"
                 << "pcm.cap { type file slave.pcm { type null } file \"" << capture_path()
                 << "\" format \"raw\" }\n"
                 << "ctl.!default { type hw card 0 }\n";
        } else {
            // Relies on the machine having no card 7, so that opening the default device fails.
            conf << "pcm.!default { type hw card 7 }\nctl.!default { type hw card 7 }\n";
        }
        // Closing flushes the text to disk before the player can look for it.
        conf.close();
        // ALSA reads this file in place of the system's configuration, so the result does not
        // depend on the sound setup of the machine.
        std::string env = "ALSA_CONFIG_PATH=" + shell_quote(dir_ + "/asound.conf");
        if (const char* display = std::getenv("DISPLAY")) env += " DISPLAY=" + shell_quote(display);
        // The order matters. `echo $?` must come straight after the player, or it would report
        // another command. The status goes to a temporary name and is renamed last, so once
        // `status` exists it is complete and stty.after has been written. The final sleep keeps
        // the pane open, so the last screen can still be read after the player has ended.
        std::string wrapper = "stty -g > " + shell_quote(dir_ + "/stty.before") + "; env " + env + " " + shell_quote(image) +
                              " 2> " + shell_quote(dir_ + "/stderr") + "; echo $? > " + shell_quote(dir_ + "/status.tmp") +
                              "; stty -g > " + shell_quote(dir_ + "/stty.after") + "; mv " + shell_quote(dir_ + "/status.tmp") +
                              " " + shell_quote(dir_ + "/status") + "; exec sleep 600";
        pane_.emplace(wrapper, 100, 30);
    }
    ~TerminalSession() {
        // The pane goes first, so that the wrapper is not left writing into a directory that is
        // being removed.
        pane_.reset();
        // Taking an error code keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string capture_path() const { return dir_ + "/capture.raw"; }

    void type(const std::string& text) { pane_->type(text); }
    // Takes tmux key names such as DC or NPage, whereas type() and line() take text.
    void key(const std::string& name) { pane_->keys(name); }
    void line(const std::string& text) { pane_->line(text); }

    // The pane's text (the console draws its 25 rows in place, so there is no history);
    // with escapes, tmux's SGR sequences for the cells' colours.
    std::string screen(bool escapes = false) { return pane_->screen(escapes); }

    bool wait_for_tail(const std::string& block) { return pane_->wait_for_tail(block); }
    bool wait_for(const std::string& text, int times = 1) { return pane_->wait_for(text, times); }

    // The player's exit status once it has ended; -1 if it did not end in time.
    int exit_status() {
        // The wait is on the renamed file, so its text is complete when it appears. A shell status
        // lies between 0 and 255, which leaves -1 free for a player that did not end.
        const std::string s = testkit::wait_for_content(dir_ + "/status");
        return s.empty() ? -1 : std::atoi(s.c_str());
    }

    // Meaningful only after exit_status() has returned a status, because stty.after is written
    // once the player has ended. The test for an empty `before` matters since two unreadable files
    // would otherwise compare as equal.
    bool terminal_restored() {
        std::string before = testkit::read_text(dir_ + "/stty.before"), after = testkit::read_text(dir_ + "/stty.after");
        return !before.empty() && before == after;
    }
    std::string stderr_text() { return testkit::read_text(dir_ + "/stderr"); }

private:
    std::string dir_;
    // Optional so that the constructor can write the configuration before the pane exists and the
    // destructor can end it before the directory goes.
    std::optional<testkit::TmuxPane> pane_;
};

// Foreground colour (SGR code, 39 = default) of the cell `at` characters into each
// occurrence of `text` in a capture with escapes.
std::vector<int> colours_of(const std::string& capture, const std::string& text, std::size_t at = 0) {
    // One entry for each occurrence, so comparing with a one-element vector also demands that the
    // text stands on the screen exactly once. Only the cell at `at` is looked at, not the whole
    // text.
    std::vector<int> found;
    int fg = 39;
    std::string plain;
    // Runs parallel to `plain`: both grow by one for each visible character and by nothing for an
    // escape sequence, so an index found in one is valid in the other.
    std::vector<int> colour_at;
    for (std::size_t i = 0; i < capture.size(); ++i) {
        if (capture[i] == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            // Looks for the letter that ends the sequence. In ESC [ 93 m it is the m, and the text
            // between bracket and m is the parameter list.
            std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
            if (end == std::string::npos) break;
            if (capture[end] == 'm') {
                std::vector<int> params;
                std::stringstream ps(capture.substr(i + 2, end - i - 2));
                // An empty parameter counts as 0, so "1;;33" gives 1, 0, 33. A bare ESC [ m yields
                // no parameter at all, and the next line makes it a reset.
                for (std::string p; std::getline(ps, p, ';');) params.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
                if (params.empty()) params.push_back(0);
                for (std::size_t k = 0; k < params.size(); ++k) {
                    int p = params[k];
                    if (p == 0 || p == 39) fg = 39;
                    else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) fg = p;
                    else if (p == 38 && k + 2 < params.size() && params[k + 1] == 5) {
                        int n = params[k + 2];
                        // Palette numbers 0 to 7 map to 30 to 37 and 8 to 15 to 90 to 97, so 3
                        // gives 33 and 12 gives 94. Higher numbers are moved above 1000, where
                        // they cannot equal a plain SGR code.
                        fg = n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : 1000 + n;
                        // Steps over the 5 and the palette number; in 38;5;31 the 31 would
                        // otherwise be read as a colour code of its own.
                        k += 2;
                    }
                }
            }
            // The loop's own increment then moves past the final letter. Sequences that end in
            // another letter than m are dropped the same way, without touching the colour.
            i = end;
            continue;
        }
        plain += capture[i];
        colour_at.push_back(fg);
    }
    // Starting again at p + 1 finds overlapping occurrences too.
    for (std::size_t p = plain.find(text); p != std::string::npos; p = plain.find(text, p + 1))
        found.push_back(colour_at[p + at]);
    return found;
}

// Console colour numbers as tmux reports them: the bright colours are SGR 90 to 97
// (in the VGA order blue, green, cyan, red, magenta, brown, white of the console).
constexpr int kYellow = 93, kLightRed = 91, kLightCyan = 96, kLightGreen = 92, kWhite = 97, kLightMagenta = 95,
              kDarkGrey = 90;

std::string fixture(const char* name) { return std::string(FIXTURES_DIR) + "/" + name; }

TEST(PlayerTerminal, BannerHelpAndQuitWithTheirColours) {
    TerminalSession t(Sound::file_sink);
    ASSERT_TRUE(t.wait_for("<filename>:")) << t.screen();
    std::string banner = t.screen(true);
    EXPECT_EQ(colours_of(banner, "Welcome to "), std::vector<int>{kYellow});
    // The name is looked up in two pieces because the colour changes inside the word.
    EXPECT_EQ(colours_of(banner, "Tolva"), std::vector<int>{kLightRed});
    EXPECT_EQ(colours_of(banner, "ner MP3"), std::vector<int>{kLightCyan});
    EXPECT_EQ(colours_of(banner, " MP3 Player 1.12 DOS"), std::vector<int>{kLightGreen});
    EXPECT_EQ(colours_of(banner, "DOS.", 3), std::vector<int>{kWhite});
    EXPECT_EQ(colours_of(banner, "Type HELP <ENTER> at any prompt"), std::vector<int>{kLightMagenta});
    EXPECT_EQ(colours_of(banner, "prompt.", 6), std::vector<int>{kWhite});
    EXPECT_EQ(colours_of(banner, "Visit us at " + std::string(player::kWebAddress)), std::vector<int>{kLightMagenta});
    EXPECT_EQ(colours_of(banner, "<filename>:"), std::vector<int>{kWhite});
    const std::string visit = "Visit us at " + std::string(player::kWebAddress) + ".";
    EXPECT_EQ(colours_of(banner, visit, visit.size() - 1), std::vector<int>{kWhite});
    std::string plain = t.screen();
    // Position 0 means that the banner starts in the top row with nothing above it.
    EXPECT_EQ(plain.find("Welcome to Tolvaner MP3 Player 1.12 DOS.\nType HELP <ENTER> at any prompt.\n" + visit +
                         "\n\n<filename>:"),
              0u)
        << plain;

    t.line("Help");
    // The second prompt is drawn after the help text, so the capture below holds all of it.
    ASSERT_TRUE(t.wait_for("<filename>:", 2)) << t.screen();
    std::string help = t.screen(true);
    EXPECT_EQ(colours_of(help, "Type the path and name of the MP3 you wish to play or HELP/QUIT."),
              std::vector<int>{kLightMagenta});
    EXPECT_EQ(colours_of(help, "NOTE: Type TLMP3 /? at the DOS prompt for command line parameters."),
              std::vector<int>{kLightMagenta});
    // The search is case-sensitive and the player's own texts write HELP in capitals, so the one
    // match is what was typed.
    EXPECT_EQ(colours_of(help, "Help"), std::vector<int>{39}) << "typed after the prompt in colour 7";

    t.line("quit");
    // Waiting for the end here means the screen below already shows the goodbye text.
    EXPECT_EQ(t.exit_status(), 0);
    std::string bye = t.screen();
    EXPECT_NE(bye.find("<filename>: quit\n\nThank you for using Tolvaner MP3 Player 1.12 DOS.\n"), std::string::npos)
        << bye;
    std::string bye_colours = t.screen(true);
    EXPECT_EQ(colours_of(bye_colours, "Thank you for using "), std::vector<int>{kYellow});
    // Two entries: the opening banner is still on the screen above the goodbye line.
    EXPECT_EQ(colours_of(bye_colours, "Tolva"), (std::vector<int>{kLightRed, kLightRed}));
    EXPECT_TRUE(t.terminal_restored());
    EXPECT_EQ(t.stderr_text(), "");
}

TEST(PlayerTerminal, UnplayableLinesGiveInvalidFileAndANewPrompt) {
    TerminalSession t(Sound::file_sink);
    ASSERT_TRUE(t.wait_for("<filename>:"));
    // " help" with its leading space is not the command, so it is tried as a file name like the
    // others.
    const std::string lines[] = {"", " help", fixture("does-not-exist.mp3"), fixture("notmp3.mp3")};
    // The first prompt has no complaint before it, and each line adds one complaint and one
    // prompt. After four lines there are 5 prompts and 4 complaints, the number of dark grey
    // entries expected below.
    int prompts = 1;
    for (const std::string& l : lines) {
        t.line(l);
        ++prompts;
        ASSERT_TRUE(t.wait_for("<filename>:", prompts)) << "after '" << l << "'\n" << t.screen();
        EXPECT_EQ(count(t.screen(), "Invalid MP3 file."), prompts - 1) << l;
    }
    EXPECT_EQ(colours_of(t.screen(true), "Invalid MP3 file."), std::vector<int>(4, kDarkGrey));
    EXPECT_EQ(count(t.screen(), "Playing"), 0);
    t.line("QUIT");
    EXPECT_EQ(t.exit_status(), 0);
    EXPECT_TRUE(t.terminal_restored());
}

std::string upper(std::string s) {
    // The cast is needed because toupper is undefined for negative values, which a plain char
    // above 127 can have.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Largest sample magnitude of a 16-bit capture.
int peak(const std::string& pcm) {
    int m = 0;
    // An odd last byte is left out, since a sample needs two. An empty capture gives 0 and so
    // fails the loudness tests.
    for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
        // The low byte comes first: 00 80 makes 0x8000, which is -32768 as a signed sample.
        // Holding it in an int lets abs return 32768 without overflow.
        int v = std::int16_t(std::uint16_t(std::uint8_t(pcm[i]) | std::uint8_t(pcm[i + 1]) << 8));
        m = std::max(m, std::abs(v));
    }
    return m;
}

// Has no line end, because it is often the last thing on the screen; tests add one where more text
// must follow.
const std::string kPlaying = "Playing (Press H for help)...";

TEST(PlayerTerminal, KeysWhilePlayingThenEjectAndAnotherFile) {
    TerminalSession t(Sound::file_sink);
    const std::string stereo = fixture("stereo44.mp3"), mono = fixture("mono22.mp3");
    const std::string help = "H          - display help\nE          - eject current MP3 and load another\n"
                             "Q          - exit program\nR          - rewind MP3\nS          - display status\n\n"
                             "NOTE: Type TLMP3 /? at the DOS prompt for command line parameters.\n" +
                             kPlaying;
    const std::string rewound = "Rewound.\n" + kPlaying;
    ASSERT_TRUE(t.wait_for("<filename>:"));
    t.line(stereo);
    // Keys are sent only after this line has appeared, so the first one reaches the playing loop
    // and not the prompt.
    ASSERT_TRUE(t.wait_for_tail("<filename>: " + stereo + "\n\n" + kPlaying)) << t.screen();

    t.type("s");
    // The expected block starts with the previous playing line, which shows that nothing was
    // printed between it and the status.
    ASSERT_TRUE(t.wait_for_tail(kPlaying + "\nSong name   - " + upper(stereo) + "\nSample Rate - 44100\n" +
                                "Bit Rate    - 128\nMode        - STEREO\n" + kPlaying))
        << t.screen();
    std::string colours = t.screen(true);
    for (const char* grey : {"Song name", "Sample Rate - 44100", "Bit Rate", "Mode        - STEREO"})
        EXPECT_EQ(colours_of(colours, grey), std::vector<int>{kDarkGrey}) << grey;
    // Two entries, one playing line from the start and one printed again after the status.
    EXPECT_EQ(colours_of(colours, kPlaying), (std::vector<int>{kWhite, kWhite}));

    t.type("H");
    ASSERT_TRUE(t.wait_for_tail("Mode        - STEREO\n" + kPlaying + "\n" + help)) << t.screen();
    EXPECT_EQ(colours_of(t.screen(true), "H          - display help"), std::vector<int>{kLightMagenta});

    t.type("r");
    ASSERT_TRUE(t.wait_for_tail(help + "\n" + rewound)) << t.screen();
    EXPECT_EQ(colours_of(t.screen(true), "Rewound."), std::vector<int>{kDarkGrey});

    // Two keys that arrive together make one key text that is no command: the E that
    // follows them (after a pause, so that it comes in a later poll) ejects right after
    // the rewind, with nothing from h or s between.
    t.type("hs");
    std::this_thread::sleep_for(700ms);
    t.type("E");
    ASSERT_TRUE(t.wait_for_tail(rewound + "\nEjected.\n\n<filename>:")) << t.screen();

    // Keys without a character act by their scan codes: Delete is S, Insert is R,
    // cursor-up is H and Page Down is Q.
    t.line(mono);
    ASSERT_TRUE(t.wait_for_tail("<filename>: " + mono + "\n\n" + kPlaying)) << t.screen();
    // DC, IC and NPage are tmux's names for Delete, Insert and Page Down. Their scan codes 83, 82
    // and 81 are the character codes of S, R and Q, and cursor-up's 72 is that of H.
    t.key("DC");
    ASSERT_TRUE(t.wait_for_tail(kPlaying + "\nSong name   - " + upper(mono) + "\nSample Rate - 22050\n" +
                                "Bit Rate    - 64\nMode        - MONO\n" + kPlaying))
        << t.screen();
    t.key("IC");
    ASSERT_TRUE(t.wait_for_tail("Mode        - MONO\n" + kPlaying + "\n" + rewound)) << t.screen();
    t.key("Up");
    ASSERT_TRUE(t.wait_for_tail(rewound + "\n" + help)) << t.screen();
    t.key("NPage");
    EXPECT_EQ(t.exit_status(), 0);
    EXPECT_TRUE(t.wait_for_tail(help + "\n\nThank you for using Tolvaner MP3 Player 1.12 DOS.")) << t.screen();
    EXPECT_TRUE(t.terminal_restored());
    EXPECT_EQ(t.stderr_text(), "");

    // Read after the exit, when the player no longer adds to the capture.
    std::string pcm = testkit::read_text(t.capture_path());
    // One second is 44100 frames of 4 bytes, or 176400 bytes, and a quarter of that is 44100.
    EXPECT_GT(pcm.size(), 44100u) << "a quarter of a second of 44.1 kHz stereo at least";
    EXPECT_GT(peak(pcm), 2000) << "the fixtures play at about half of full scale";
}

TEST(PlayerTerminal, StatusOfEachFileAfterEject) {
    struct File {
        const char* name;
        const char* rate;
        const char* kbits;
        const char* mode;
    };
    // The ID3v2 tag, the CRC words, the junk before the first frame and Layer II change
    // nothing of what S shows: the values of the first frame header.
    const File files[] = {
        {"id3v2.mp3", "44100", "128", "STEREO"}, {"crc.mp3", "44100", "128", "STEREO"},
        {"junk.mp3", "44100", "128", "STEREO"},  {"layer2.mp2", "44100", "192", "STEREO"},
        {"mono22.mp3", "22050", "64", "MONO"},
    };
    TerminalSession t(Sound::file_sink);
    ASSERT_TRUE(t.wait_for("<filename>:"));
    // All files share one session, so each starts from the prompt that the eject of the one before
    // it left behind.
    for (const File& f : files) {
        const std::string path = fixture(f.name);
        t.line(path);
        ASSERT_TRUE(t.wait_for_tail("<filename>: " + path + "\n\n" + kPlaying)) << f.name << "\n" << t.screen();
        t.type("s");
        // A wrong status is recorded and the loop goes on. The waits for playing and for the
        // prompt use ASSERT, since later input would reach the player in the wrong state.
        EXPECT_TRUE(t.wait_for_tail("Song name   - " + upper(path) + "\nSample Rate - " + f.rate +
                                    "\nBit Rate    - " + f.kbits + "\nMode        - " + f.mode + "\n" + kPlaying))
            << f.name << "\n" << t.screen();
        t.type("e");
        ASSERT_TRUE(t.wait_for_tail("Ejected.\n\n<filename>:")) << f.name << "\n" << t.screen();
    }
    t.line("quit");
    EXPECT_EQ(t.exit_status(), 0);
    EXPECT_TRUE(t.terminal_restored());
    EXPECT_EQ(t.stderr_text(), "");
}

TEST(PlayerTerminal, DemoFilePlaysUntilQ) {
    TerminalSession t(Sound::file_sink);
    ASSERT_TRUE(t.wait_for("<filename>:"));
    t.line(DEMO_MP3);
    ASSERT_TRUE(t.wait_for(kPlaying)) << t.screen();
    t.type("S");
    ASSERT_TRUE(t.wait_for("Mode        - STEREO")) << t.screen();
    EXPECT_NE(t.screen().find("Sample Rate - 44100\nBit Rate    - 96\n"), std::string::npos) << t.screen();
    // Gives the player time to send sound to the capture before q ends it, as the peak is measured
    // below.
    std::this_thread::sleep_for(500ms);
    t.type("q");
    EXPECT_EQ(t.exit_status(), 0);
    EXPECT_NE(t.screen().find("\n\nThank you for using Tolvaner MP3 Player 1.12 DOS.\n"), std::string::npos);
    EXPECT_TRUE(t.terminal_restored());
    EXPECT_GT(peak(testkit::read_text(t.capture_path())), 2000);
}

TEST(PlayerTerminal, WithoutASoundDeviceAPlayableFileEndsTheProgram) {
    TerminalSession t(Sound::no_device);
    ASSERT_TRUE(t.wait_for("<filename>:"));
    // A missing file is refused with a new prompt even here: the lack of a device shows only once
    // a file can be played.
    t.line(fixture("does-not-exist.mp3"));
    ASSERT_TRUE(t.wait_for("<filename>:", 2)) << t.screen();
    EXPECT_EQ(count(t.screen(), "Invalid MP3 file."), 1);
    t.line(fixture("stereo44.mp3"));
    EXPECT_EQ(t.exit_status(), 255);
    EXPECT_EQ(t.stderr_text(), "Unable to open audio device\n");
    // The playing line must not appear, so the failure has to come before it is printed.
    EXPECT_EQ(count(t.screen(), kPlaying), 0) << t.screen();
    // The error exit must give the terminal modes back just as a normal quit does.
    EXPECT_TRUE(t.terminal_restored());
}

}  // namespace

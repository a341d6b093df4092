// The runtime executable loads its screen and sound device from a plugin, on the
// first statement that needs one: a program without graphics or sound never loads
// Allegro, and a missing or broken plugin is reported at that statement.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/graphics/graphics_program.h"
#include "tests/support/harness.h"

namespace {

using gx::Num;
using gx::Program;
using gx::Str;

constexpr const char* kUnavailable = "graphics and sound are not available: ";

std::string bind_image(Program& p, const std::string& path) {
    testkit::bind_to_file(p.end().finish(), {}, path);
    return path;
}

// A graphics mode and back, a line, then a playable file.
Program screen_then_sound() {
    Program p;
    gx::set_mode(p, 13);
    gx::set_mode(p, 0);
    p.print(Str::lit("after the screen"));
    p.statement(4, 0).raw(Str::lit(std::string(MP3_FIXTURE_DIR) + "/short.mp3").encode()).raw(Num::i32(0).encode());
    p.print(Str::lit("not reached"));
    return p;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Without the plugin (none in the folder, or a file that is no shared object), SCREEN
// sets no screen and MP3PLAY of a playable file finds no sound device; the reason
// is printed once, at the first of them.
TEST(DevicePlugin, MissingOrBrokenPluginIsReportedOnceAndActsAsNoDevice) {
    const std::string missing = testkit::temp_dir() + "/missing";
    const std::string broken = testkit::temp_dir() + "/broken";
    ASSERT_EQ(mkdir(missing.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(broken.c_str(), 0755), 0);
    ASSERT_TRUE(testkit::write_file(broken + "/tlrun-devices.so", {'n', 'o', 't', ' ', 'E', 'L', 'F'}));
    Program p = screen_then_sound();
    const std::string image = bind_image(p, testkit::temp_dir() + "/devices");
    struct Case {
        std::string dir, reason;
    } cases[] = {
        {missing, missing + "/"},
        {broken, broken + "/tlrun-devices.so"},
    };
    for (const Case& c : cases) {
        testkit::ProcessResult r = testkit::run_image(image, "", {"TLRUN_DEVICE_DIR=" + c.dir, "DISPLAY"});
        EXPECT_EQ(r.status, 255) << c.dir;
        EXPECT_NE(r.out.find("after the screen"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
        EXPECT_EQ(count(r.err, kUnavailable), 1u) << r.err;
        EXPECT_NE(r.err.find(kUnavailable), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason, r.err.find(kUnavailable)), std::string::npos) << r.err;
        // The message comes at the statement, before the sound device's failure.
        EXPECT_LT(r.err.find(kUnavailable), r.err.find("Unable to open audio device")) << r.err;
    }
}

// The loader's log (LD_DEBUG) names every library loaded: Allegro, X11 and the
// plugin only for a program that sets a graphics mode.
TEST(DevicePlugin, AllegroIsLoadedOnlyByAStatementThatNeedsADevice) {
    Program text;
    text.print(Str::lit("text only")).line_end();
    Program graphics;
    gx::set_mode(graphics, 12);
    struct Case {
        Program* program;
        bool loads;
    } cases[] = {{&text, false}, {&graphics, true}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string image = bind_image(*c.program, testkit::temp_dir() + "/libs" + std::to_string(++n));
        testkit::ProcessResult r = testkit::run_image(image, "", {"LD_DEBUG=libs", "DISPLAY"});
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_NE(r.err.find("calling init: "), std::string::npos) << "no loader log: " << r.err;
        for (const char* library : {"liballeg.so", "libX11.so", "tlrun-devices.so", "libjpeg.so"})
            EXPECT_EQ(r.err.find(library) != std::string::npos, c.loads) << library << "\n" << r.err.substr(0, 2000);
        EXPECT_EQ(r.err.find(kUnavailable), std::string::npos) << r.err;
    }
}

// An image in PREFIX/bin looks in PREFIX/LIBDIR/tolrun/ before the installed and the
// build tree's plugins.
TEST(DevicePlugin, AnImageLooksBesideItselfFirst) {
    const std::string prefix = testkit::temp_dir() + "/prefix";
    const std::string plugin_dir = prefix + "/" PLUGIN_LIBDIR "/tolrun";
    ASSERT_EQ(std::system(("mkdir -p " + prefix + "/bin " + plugin_dir).c_str()), 0);
    ASSERT_TRUE(testkit::write_file(plugin_dir + "/tlrun-devices.so", {'b', 'a', 'd'}));
    Program p;
    gx::set_mode(p, 13);
    const std::string image = bind_image(p, prefix + "/bin/image");
    testkit::ProcessResult r = testkit::run_image(image, "", {"DISPLAY"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(kUnavailable), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(prefix + "/bin/../" PLUGIN_LIBDIR "/tolrun/tlrun-devices.so"), std::string::npos) << r.err;
}

}  // namespace

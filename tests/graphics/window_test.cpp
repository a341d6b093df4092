// The real screen: Allegro windows on the X display named by DISPLAY (the test run
// starts an Xvfb), in-process and through the runtime executable.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/allegro_screen.h"
#include "graphics/bitmap_screen.h"
#include "tests/graphics/graphics_program.h"
#include "tests/support/harness.h"

namespace {

using namespace gx;

std::string fixture(const char* name) { return std::string(FIXTURE_DIR) + "/" + name; }

bool have_display() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (have_display() && rt::start_allegro()) device = rt::make_allegro_screen().release();
    }
    static void TearDownTestSuite() {
        delete device;
        device = nullptr;
    }
    void SetUp() override {
        if (!device) GTEST_SKIP() << "no X display (set DISPLAY, e.g. to an Xvfb)";
        h.screen = device;
    }
    void TearDown() override {
        if (device) device->set_text_mode();
    }
    double var(std::uint16_t i) { return h.runtime().vars.numeric(i); }

    static rt::Screen* device;
    testkit::Harness h;
};

rt::Screen* Window::device = nullptr;

TEST_F(Window, ModesOpenAWindowOfTheirSizeAndTextModeClosesIt) {
    ASSERT_TRUE(device->set_graphics_mode(8, 320, 200));
    ASSERT_TRUE(device->has_screen());
    EXPECT_EQ(SCREEN_W, 320);
    EXPECT_EQ(SCREEN_H, 200);
    EXPECT_EQ(bitmap_color_depth(screen), 8);
    ASSERT_TRUE(device->set_graphics_mode(24, 640, 480));
    EXPECT_EQ(SCREEN_W, 640);
    EXPECT_EQ(bitmap_color_depth(screen), 24);
    device->set_text_mode();
    EXPECT_FALSE(device->has_screen());
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(device->getpixel(0, 0), -1);
    EXPECT_EQ(device->keys(), nullptr);
}

TEST_F(Window, StatementsOnTheWindow) {
    Program p;
    set_mode(p, 13);
    pset(p, 10, 20, 15);
    read_point(p, 0, 10, 20);
    read_point(p, 1, -1, 0);
    read_point(p, 2, 320, 0);
    draw_circle(p, 100, 100, Num::f64(9.5), 4);
    read_point(p, 3, 109, 100);
    read_point(p, 4, 110, 100);
    set_mode(p, 11);
    pset(p, 5, 5, 16711680);
    read_point(p, 5, 5, 5);
    picture(p, fixture("photo640.jpg"), 0, 0, 2);
    read_point(p, 6, 319, 239);
    read_point(p, 7, 320, 240);
    set_mode(p, Num::f64(12.7));
    read_point(p, 8, 639, 479);
    read_point(p, 9, 640, 0);
    h.run(p.end());
    EXPECT_EQ(var(0), 15);
    EXPECT_EQ(var(1), -1);
    EXPECT_EQ(var(2), -1);
    EXPECT_EQ(var(3), 4);
    EXPECT_EQ(var(4), 0);
    EXPECT_EQ(var(5), 16711680);
    EXPECT_GT(var(6), 0);
    EXPECT_EQ(var(7), 0);
    EXPECT_EQ(h.runtime().screen_mode, 12);
    EXPECT_EQ(var(8), 0);
    EXPECT_EQ(var(9), -1);
}

TEST_F(Window, KeysTypedIntoTheWindow) {
    ASSERT_TRUE(device->set_graphics_mode(8, 320, 200));
    rt::KeySource* keys = device->keys();
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->key_waiting());
    simulate_keypress(KEY_F1 << 8);
    simulate_keypress((KEY_A << 8) | 'a');
    simulate_keypress(KEY_LSHIFT << 8);  // no character, no scan code the console knows
    simulate_keypress((KEY_DEL << 8) | 127);
    // Characters beyond ASCII arrive as their UTF-8 bytes.
    simulate_ukeypress(0xE9, KEY_E);
    simulate_ukeypress(0x20AC, 0);
    simulate_ukeypress(0x1F600, 0);
    const int expected[] = {256 + 59, 'a', 256 + 83, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};
    for (int code : expected) {
        ASSERT_TRUE(keys->key_waiting());
        EXPECT_EQ(keys->read_key(), code);
    }
    EXPECT_FALSE(keys->key_waiting());
    // Keys typed before a mode change are not carried into the next screen.
    simulate_keypress((KEY_B << 8) | 'b');
    device->set_text_mode();
    EXPECT_EQ(device->keys(), nullptr);
    ASSERT_TRUE(device->set_graphics_mode(8, 320, 200));
    EXPECT_FALSE(device->keys()->key_waiting());
}

// Draws shapes, text and pictures and saves the window in the test's build folder,
// for a person to look at: screenshot_mode11.bmp (24 bits: shapes, pictures, and text
// in colour 15, which at 24 bits is a dark blue) and screenshot_mode12.bmp (8 bits:
// shapes and text in the standard palette), screenshot_mode13.bmp (8 bits: a colour
// photo quantised, with its palette installed).
TEST_F(Window, Screenshot) {
    auto save = [](const char* name) {
        const std::string path = std::string(SCREENSHOT_DIR) + "/" + name;
        PALETTE pal;
        get_palette(pal);
        return save_bitmap(path.c_str(), screen, pal);
    };
    auto shapes = [](Program& p, int background, int frame, int box, int ring, int disc, int a, int b) {
        fill_rect(p, 0, 0, 639, 479, background);
        draw_rect(p, 10, 10, 629, 469, frame);
        fill_rect(p, 30, 30, 200, 120, box);
        draw_circle(p, 320, 240, Num::f64(100.4), ring);
        paint(p, 320, 240, disc, Num::i32(0));
        draw_line(p, 30, 450, 610, 300, a);
        draw_line(p, 610, 450, 30, 300, b);
        p.locate(Num::i32(20), Num::i32(5), Num::i32(1));
        p.print(Str::lit("Shapes, text and pictures"));
        p.line_end();
        p.print(Str::lit("Number: "));
        p.print_number(Num::f64(1.0 / 3.0));
    };
    Program p;
    set_mode(p, 11);
    p.color(15, 0);
    shapes(p, 0x203050, 0xFFFFFF, 0xC00000, 0xFFFF00, 0x008000, 0x00FFFF, 0xFF00FF);
    picture(p, fixture("photo640.jpg"), 400, 30, 4);
    picture(p, fixture("colour.jpg"), 400, 170, 1);
    picture(p, fixture("grey.jpg"), 480, 170, 1);
    h.run(p.end());
    ASSERT_TRUE(device->has_screen());
    EXPECT_EQ(device->getpixel(320, 240), 0x008000);  // filled circle
    EXPECT_EQ(device->getpixel(420, 300), 0x203050);  // background outside it
    EXPECT_EQ(save("screenshot_mode11.bmp"), 0);

    Program q;
    set_mode(q, 12);
    q.color(14, 0);
    shapes(q, 1, 15, 4, 14, 2, 11, 13);
    h.run(q.end());
    EXPECT_EQ(device->getpixel(320, 240), 2);
    EXPECT_EQ(save("screenshot_mode12.bmp"), 0);

    // 8 bits with a colour photo: quantised, its palette installed.
    Program r;
    set_mode(r, 13);
    picture(r, fixture("photo640.jpg"), 0, 0, 2);
    h.run(r.end());
    EXPECT_EQ(save("screenshot_mode13.bmp"), 0);
}

// The runtime executable, without a display or on the test's display.
class RuntimeWithoutDisplay : public ::testing::Test {
protected:
    testkit::ProcessResult run(Program& p, const std::vector<std::string>& env = {}) {
        static int count = 0;
        std::string image = testkit::temp_dir() + "/graphics" + std::to_string(++count);
        testkit::bind_to_file(p.end().finish(), {}, image);
        return testkit::run_image(image, "", env);
    }
};

class RuntimeOnDisplay : public RuntimeWithoutDisplay {
protected:
    void SetUp() override {
        if (!have_display()) GTEST_SKIP() << "no X display (set DISPLAY, e.g. to an Xvfb)";
    }
};

// Numbers printed after SCREEN 0, one per line.
Program& print_vars(Program& p, int count) {
    for (int i = 0; i < count; ++i) p.print_number(Num::var(std::uint16_t(i))).line_end();
    return p;
}

TEST_F(RuntimeOnDisplay, DrawsReadsBackAndPrintsAfterScreen0) {
    Program p;
    set_mode(p, 13);
    pset(p, 10, 20, 15);
    read_point(p, 0, 10, 20);
    read_point(p, 1, -1, 0);
    draw_rect(p, 50, 40, 10, 20, 3);
    read_point(p, 2, 10, 20);
    read_point(p, 3, 50, 30);
    set_mode(p, 5);
    read_point(p, 4, 10, 20);
    set_mode(p, 0);
    read_point(p, 5, 10, 20);
    print_vars(p, 6);
    testkit::ProcessResult r = run(p);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("15\r\n-1\r\n3\r\n3\r\n3\r\n-1\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(RuntimeOnDisplay, PictureThatCannotBeLoadedEndsWithStatus1) {
    for (const char* name : {"missing.jpg", "not_a_jpeg.jpg", "empty.jpg"}) {
        Program p;
        set_mode(p, 12);
        picture(p, fixture(name), 0, 0, 1);
        p.print(Str::lit("not reached"));
        testkit::ProcessResult r = run(p);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.out.find("Cannot open " + fixture(name) + ", file missing or data corrupted"), std::string::npos)
            << r.out;
        EXPECT_EQ(r.out.find("not reached"), std::string::npos);
        EXPECT_EQ(r.err, "") << name;
    }
}

TEST_F(RuntimeOnDisplay, TruncatedPictureWarnsOnceOnStandardError) {
    Program p;
    set_mode(p, 11);
    picture(p, fixture("truncated.jpg"), 0, 0, 1);
    picture(p, fixture("colour.jpg"), 100, 0, 1);
    read_point(p, 0, 8, 4);
    set_mode(p, 0);
    p.print_number(Num::var(0) / Num::i32(65536) - Num::i32(200));  // red over 200: positive
    testkit::ProcessResult r = run(p);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Premature end of JPEG file\n");
    EXPECT_EQ(r.out.find('-'), std::string::npos) << r.out;
}

TEST_F(RuntimeWithoutDisplay, GraphicsModesFailQuietly) {
    Program p;
    set_mode(p, 13);
    pset(p, 10, 20, 15);
    read_point(p, 0, 10, 20);
    picture(p, fixture("missing.jpg"), 0, 0, 1);
    set_mode(p, 0);
    print_vars(p, 1);
    testkit::ProcessResult r = run(p, {"DISPLAY="});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("-1\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// Allegro started by the sound driver first: SCREEN uses the same system, a window
// when there is a display and a failed mode (no bitmap) when there is none.
TEST_F(RuntimeOnDisplay, ScreenAfterTheSoundDriverStartedAllegro) {
    for (bool display : {true, false}) {
        Program p;
        p.statement(4, 0).raw(Str::lit(std::string(MP3_FIXTURE_DIR) + "/crc.mp3").encode()).raw(Num::i32(0).encode());
        set_mode(p, 13);
        pset(p, 10, 20, 15);
        read_point(p, 0, 10, 20);
        p.statement(4, 2);  // MP3STOP
        set_mode(p, 0);
        print_vars(p, 1);
        // A sound device that plays into nothing.
        const std::string config = testkit::temp_dir() + "/alsa-null.conf";
        std::FILE* f = std::fopen(config.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("pcm.!default { type plug slave { pcm \"cap\" format S16_LE } }\n"
                   "pcm.cap { type file slave.pcm { type null } file \"/dev/null\" format \"raw\" }\n"
                   "ctl.!default { type hw card 0 }\n",
                   f);
        std::fclose(f);
        // alsa-lib keeps a few bytes until exit, which the leak checker would report.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> env = {"ALSA_CONFIG_PATH=" + config,
                                        std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0"};
        if (!display) env.push_back("DISPLAY=");
        testkit::ProcessResult r = run(p, env);
        EXPECT_EQ(r.status, 0) << display << r.err;
        EXPECT_NE(r.out.find(display ? "15\r\n" : "-1\r\n"), std::string::npos) << display << r.out;
    }
}

}  // namespace

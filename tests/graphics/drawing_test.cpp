// The graphics statements in-process, on a memory screen (the same drawing code as
// the window, without a display).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "graphics/allegro_screen.h"
#include "graphics/bitmap_screen.h"
#include "graphics/null_screen.h"
#include "graphics/picture_loader.h"
#include "tests/graphics/graphics_program.h"
#include "tests/graphics/photo_writer.h"
#include "tests/support/harness.h"

namespace {

using namespace gx;

// The name is joined to the folder without checking for a file, so the load-failure tests can ask
// for one that does not exist.
std::string fixture(const char* name) { return std::string(FIXTURE_DIR) + "/" + name; }

// googletest builds a new fixture for each test, so no test sees another's screen. Loops inside a
// test do share one device and one harness, so whatever a run leaves behind (mode, cursor, output)
// is there for the next.
class Drawing : public ::testing::Test {
protected:
    // The harness gets a plain pointer while the fixture keeps ownership. A test that replaces the
    // device must therefore set h.screen again before its next run.
    Drawing() { h.screen = device.get(); }
    // Runs the program; the screen stays in the mode it left.
    rt::ProgramEnd run(Program& p) { return h.run(p.end()); }
    double var(std::uint16_t i) { return h.runtime().vars.numeric(i); }
    // Reads the device directly instead of through a program, so a check does not depend on the
    // POINT statement. The result is a pixel value, not a flag: a palette index in 8-bit modes, a
    // packed colour in 24-bit ones.
    int lit(int x, int y) { return device->getpixel(x, y); }

    // Declared ahead of the harness so that it is built first, ready for the constructor, and
    // destroyed last.
    std::unique_ptr<rt::Screen> device = rt::make_memory_screen();
    testkit::Harness h;
};

TEST_F(Drawing, PsetAndPointInMode13) {
    Program p;
    set_mode(p, 13);
    pset(p, 10, 20, 15);
    read_point(p, 0, 10, 20);
    read_point(p, 1, 11, 20);
    // Mode 13 is 320 by 200, so x = 320 and y = 200 are the first coordinates outside and (319,
    // 199) is the last pixel inside. Outside gives -1, which differs from the 0 of an unlit pixel.
    read_point(p, 2, -1, 0);
    read_point(p, 3, 320, 0);
    read_point(p, 4, 319, 199);
    read_point(p, 5, 0, 200);
    run(p);
    EXPECT_EQ(h.runtime().screen_mode, 13);
    EXPECT_EQ(var(0), 15);
    EXPECT_EQ(var(1), 0);
    EXPECT_EQ(var(2), -1);
    EXPECT_EQ(var(3), -1);
    EXPECT_EQ(var(4), 0);
    EXPECT_EQ(var(5), -1);
}

TEST_F(Drawing, ModeTableSizesDepthsAndNumbers) {
    // The last row shows that a fractional mode is truncated: 12.7 selects mode 12, where rounding
    // would have given 13.
    const struct {
        double mode;
        int kept, width, height, depth;
    } cases[] = {{7, 7, 320, 200, 8},   {11, 11, 640, 480, 24}, {12, 12, 640, 480, 8},
                 {13, 13, 320, 200, 8}, {14, 14, 320, 200, 24}, {12.7, 12, 640, 480, 8}};
    for (auto c : cases) {
        Program p;
        set_mode(p, Num::f64(c.mode));
        // The colour has three different bytes, so the value read back reveals the depth: 8 bits
        // keep only the low byte, 0x56, and 24 bits keep all of 0x123456.
        pset(p, 0, 0, 0x123456);
        read_point(p, 0, 0, 0);
        // The far corner must be inside and one step right or down from it outside, which together
        // pin the exact width and height.
        read_point(p, 1, c.width - 1, c.height - 1);
        read_point(p, 2, c.width, c.height - 1);
        read_point(p, 3, c.width - 1, c.height);
        run(p);
        EXPECT_EQ(h.runtime().screen_mode, c.kept) << c.mode;
        EXPECT_EQ(var(0), c.depth == 8 ? 0x56 : 0x123456) << c.mode;
        EXPECT_EQ(var(1), 0) << c.mode;
        EXPECT_EQ(var(2), -1) << c.mode;
        EXPECT_EQ(var(3), -1) << c.mode;
    }
}

TEST_F(Drawing, PureRedReadsBackInMode11) {
    Program p;
    set_mode(p, 11);
    // 16711680 is 0xFF0000. With red and blue exchanged on the way in or out, it would read back
    // as 255.
    pset(p, 100, 200, 16711680);
    read_point(p, 0, 100, 200);
    run(p);
    EXPECT_EQ(var(0), 16711680);
}

TEST_F(Drawing, NumbersOutsideTheTableChangeNothing) {
    for (int mode : {5, 1, -13, 255}) {
        Program p;
        set_mode(p, 13);
        // A marker for the second mode change: a newly made bitmap would read 0 here, so the 9
        // proves that the old one was kept.
        pset(p, 1, 1, 9);
        set_mode(p, mode);
        read_point(p, 0, 1, 1);
        run(p);
        EXPECT_EQ(h.runtime().screen_mode, 13) << mode;
        EXPECT_EQ(var(0), 9) << mode;  // the same screen, not a new one
    }
    // Assigning the new device destroys the old one, so the harness needs the new pointer at once.
    // This device has had no graphics mode yet, so the refused number must leave the run in text
    // mode.
    device = rt::make_memory_screen();
    h.screen = device.get();
    Program p;
    set_mode(p, 5);
    read_point(p, 0, 0, 0);
    run(p);
    EXPECT_EQ(h.runtime().screen_mode, 0);
    EXPECT_EQ(var(0), -1);
}

TEST_F(Drawing, TextModeHasNoBitmap) {
    // Before any SCREEN, after SCREEN 0, and with no screen device at all: the
    // statements read their operands, draw nothing, and the program goes on.
    for (int variant = 0; variant < 3; ++variant) {
        if (variant == 2) h.screen = nullptr;
        Program p;
        // set_mode returns the program, so the calls nest: the inner one adds SCREEN 13, the outer
        // one SCREEN 0 after it.
        if (variant == 1) set_mode(set_mode(p, 13), 0);
        pset(p, 1, 1, 5);
        draw_line(p, 0, 0, 10, 10, 5);
        draw_rect(p, 0, 0, 10, 10, 5);
        fill_rect(p, 0, 0, 10, 10, 5);
        draw_circle(p, 5, 5, Num::i32(3), 5);
        paint(p, 5, 5, 5, Num::i32(0));
        // The file does not exist, yet the run must end with status 0. The same statement in a
        // working graphics mode ends the run with status 1.
        picture(p, fixture("missing.jpg"), 0, 0, 1);
        read_point(p, 0, 1, 1);
        // Variable 1 marks how far the program got: 77 means that every statement before this one
        // read its operands to the end, and nothing was left to be taken for the next statement.
        p.let(bc::kDouble, 1, Num::i32(77));
        EXPECT_EQ(run(p).status, 0) << variant;
        EXPECT_EQ(var(0), -1) << variant;
        EXPECT_EQ(var(1), 77) << variant;
        EXPECT_EQ(h.runtime().screen_mode, 0);
        EXPECT_FALSE(device->has_screen());
    }
}

TEST_F(Drawing, FailedGraphicsModeKeepsTheNumberAndDrawsNothing) {
    // This device gives no bitmap for a graphics mode. The runtime still records 12 as the mode,
    // so the drawing statements have to cope with a mode number that has no bitmap behind it.
    auto null = rt::make_null_screen();
    h.screen = null.get();
    Program p;
    set_mode(p, 12);
    pset(p, 1, 1, 5);
    read_point(p, 0, 1, 1);
    picture(p, fixture("not_a_jpeg.jpg"), 0, 0, 1);
    p.let(bc::kDouble, 1, Num::i32(77));
    EXPECT_EQ(run(p).status, 0);
    EXPECT_EQ(h.runtime().screen_mode, 12);
    EXPECT_EQ(var(0), -1);
    EXPECT_EQ(var(1), 77);
    EXPECT_EQ(h.output(), "");
}

TEST_F(Drawing, CircleRadiusGoesThroughSinglePrecision) {
    // The radius is rounded to float and then truncated. Floats just below 10 are about 0.000001
    // apart, so 9.9999999999 becomes exactly 10, while 9.99 stays below it and gives 9.
    const struct {
        double radius;
        int drawn;
    } cases[] = {{9.5, 9}, {9.9999999999, 10}, {9.99, 9}, {0, 0}};
    for (auto c : cases) {
        Program p;
        // Setting the mode again has to give a clear bitmap: the circle of radius 10 lights (110,
        // 100), which the next case, 9.99, expects to be 0.
        set_mode(p, 13);
        draw_circle(p, 100, 100, Num::f64(c.radius), 4);
        run(p);
        EXPECT_EQ(lit(100 + c.drawn, 100), 4) << c.radius;
        EXPECT_EQ(lit(100, 100 - c.drawn), 4) << c.radius;
        EXPECT_EQ(lit(100 + c.drawn + 1, 100), 0) << c.radius;
        // A radius of 0 lights the centre itself, so the unlit centre is checked only for larger
        // circles.
        if (c.drawn > 0) {
            EXPECT_EQ(lit(100, 100), 0) << c.radius;
        }
    }
}

TEST_F(Drawing, NegativeRadiusPlotsFourPointsInsideTheScreenOnly) {
    // Allegro's own clipping lets the points of a negative radius fall outside the
    // bitmap; only the two that lie on the screen may appear.
    for (int mode : {13, 14}) {
        // Modes 13 and 14 have the same size at 8 and 24 bits, so the same coordinates test both
        // depths.
        Program p;
        set_mode(p, mode);
        // The points lie 150 away from (160, 100): x = 10 and x = 310 are on the screen, y = -50
        // and y = 250 are not. The second circle, at distance 5, fits completely.
        draw_circle(p, 160, 100, Num::i32(-150), 9);
        draw_circle(p, 100, 100, Num::i32(-5), 9);
        run(p);
        EXPECT_EQ(lit(10, 100), 9) << mode;
        EXPECT_EQ(lit(310, 100), 9) << mode;
        EXPECT_EQ(lit(95, 100), 9) << mode;
        EXPECT_EQ(lit(100, 105), 9) << mode;
        EXPECT_EQ(lit(100, 100), 0) << mode;
        EXPECT_EQ(lit(99, 104), 0) << mode;
    }
}

TEST_F(Drawing, RectanglesTakeTheirCornersInEitherOrder) {
    // Draws one rectangle on a new screen and returns the top-left 60 by 60 pixels row by row, so
    // pixel (x, y) is at y * 60 + x. Comparing whole snapshots also catches stray pixels that
    // single checks would miss.
    auto draw = [&](bool fill, int x1, int y1, int x2, int y2) {
        Program p;
        set_mode(p, 13);
        (fill ? fill_rect : draw_rect)(p, x1, y1, x2, y2, 6);
        run(p);
        std::vector<int> pixels;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) pixels.push_back(lit(x, y));
        return pixels;
    };
    for (bool fill : {false, true}) {
        std::vector<int> forward = draw(fill, 10, 20, 50, 40);
        EXPECT_EQ(forward[20 * 60 + 10], 6);
        // Both corners belong to the rectangle: (50, 40) is lit and (51, 40) is not.
        EXPECT_EQ(forward[40 * 60 + 50], 6);
        EXPECT_EQ(forward[30 * 60 + 30], fill ? 6 : 0);
        EXPECT_EQ(forward[19 * 60 + 10], 0);
        EXPECT_EQ(forward[40 * 60 + 51], 0);
        EXPECT_EQ(draw(fill, 50, 40, 10, 20), forward);
        // Only the x values are exchanged here, which names the rectangle by its other diagonal;
        // the line before exchanged both pairs.
        EXPECT_EQ(draw(fill, 50, 20, 10, 40), forward);
    }
}

TEST_F(Drawing, LineAndPaint) {
    Program p;
    set_mode(p, 13);
    draw_line(p, 0, 0, 30, 15, 2);
    draw_rect(p, 100, 100, 120, 110, 3);
    // The fourth operand is read and has no effect; the next statement still runs.
    paint(p, 110, 105, 4, Num::var(1) + Num::i32(999));
    pset(p, 0, 199, 5);
    run(p);
    EXPECT_EQ(lit(0, 0), 2);
    EXPECT_EQ(lit(30, 15), 2);
    EXPECT_EQ(lit(31, 15), 0);
    EXPECT_EQ(lit(101, 101), 4);
    EXPECT_EQ(lit(119, 109), 4);
    EXPECT_EQ(lit(100, 100), 3);
    // One pixel left of the outline, still 0, so the fill stopped at the border.
    EXPECT_EQ(lit(99, 105), 0);
    EXPECT_EQ(lit(0, 199), 5);
}

TEST_F(Drawing, CoordinatesFarOutsideDrawWhatIsVisibleQuickly) {
    auto started = std::chrono::steady_clock::now();
    Program p;
    set_mode(p, 13);
    draw_circle(p, 160, 100, Num::f64(2e9), 1);                    // entirely outside
    // 1e9 is exact in single precision, so the rightmost point is -999999840 + 1000000000 = 160,
    // with no rounding to move it.
    draw_circle(p, -999999840, 100, Num::f64(1e9), 2);  // grazes the screen at x = 160
    // Subtracting this radius from x, or adding it to y, leaves the 32-bit range, so wrapped
    // arithmetic could put points on the screen.
    draw_circle(p, 2147483647, -2147483647 - 1, Num::f64(-2e9), 3);
    // The line spans 4000000000 in each direction, more than an int holds. Its visible part must
    // still be the pixels where x equals y.
    draw_line(p, -2000000000, -2000000000, 2000000000, 2000000000, 4);  // the diagonal
    draw_rect(p, -2147483647 - 1, 50, 2147483647, 60, 5);
    // The corners come bottom first: 190 is the top edge, and the fill runs down to the last row,
    // 199.
    fill_rect(p, 300, 2147483647, 310, 190, 6);
    paint(p, 2147483647, 5, 7, Num::i32(0));
    run(p);
    // The limit is generous for clipped drawing but out of reach for code that walks billions of
    // steps outside the screen one by one.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(lit(160, 100), 2);
    EXPECT_EQ(lit(159, 100), 0);
    EXPECT_EQ(lit(40, 40), 4);
    EXPECT_EQ(lit(150, 150), 4);
    EXPECT_EQ(lit(0, 50), 5);     // top edge across the screen
    EXPECT_EQ(lit(319, 60), 5);   // bottom edge
    EXPECT_EQ(lit(100, 55), 0);   // the side edges are far away
    EXPECT_EQ(lit(305, 195), 6);  // clipped at the bottom
    EXPECT_EQ(lit(305, 189), 0);
}

TEST_F(Drawing, GraphicsModeStartsTextAtTheTopAndGivesTheCursorBack) {
    h.console.column = 5;
    h.console.row = 7;
    Program p;
    set_mode(p, 13);
    p.color(14, 0).print(Str::lit("A"));
    run(p);
    int yellow = 0;
    // Counts the pixels of colour 14 in the first 8 by 8 cell. The check asks only for more than
    // five, so it does not depend on the exact shape of the glyph.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) yellow += lit(x, y) == 14;
    EXPECT_GT(yellow, 5);  // the glyph, drawn at the top-left cell

    // Text written after SCREEN 0 continues where the console stood before.
    Program q;
    set_mode(q, 13);
    // These two characters go to the bitmap, so they must appear neither in the console output nor
    // in its cursor. Only the later x moves the column, from 5 to 6.
    q.print(Str::lit("AB"));
    set_mode(q, 0);
    q.print(Str::lit("x"));
    run(q);
    EXPECT_EQ(h.console.cursor_column(), 6);
    EXPECT_EQ(h.console.cursor_row(), 7);
    EXPECT_EQ(h.runtime().screen_mode, 0);
    EXPECT_EQ(h.output(), "x");
}

TEST_F(Drawing, EndOfRunInGraphicsModeGivesTheCursorBack) {
    h.console.column = 9;
    h.console.row = 3;
    Program p;
    set_mode(p, 11);
    p.print(Str::lit("drawn"));
    // The program ends without SCREEN 0, so the end of the run itself must restore the cursor,
    // although the mode number stays 11.
    run(p);
    EXPECT_EQ(h.console.cursor_column(), 9);
    EXPECT_EQ(h.console.cursor_row(), 3);
    EXPECT_EQ(h.runtime().screen_mode, 11);
}

TEST_F(Drawing, PictureAtScale2CoversAQuarter) {
    Program p;
    set_mode(p, 11);
    // At scale 2 the 640 by 480 photo covers 320 by 240, so (319, 239) is its last pixel.
    picture(p, fixture("photo640.jpg"), 0, 0, 2);
    run(p);
    EXPECT_NE(lit(0, 0), 0);
    EXPECT_NE(lit(319, 239), 0);
    EXPECT_EQ(lit(320, 239), 0);
    EXPECT_EQ(lit(319, 240), 0);
    // The gradient: red grows to the right, green downwards, blue stays.
    int left = lit(10, 120), right = lit(310, 120), bottom = lit(10, 230);
    EXPECT_GT((right >> 16) & 0xFF, ((left >> 16) & 0xFF) + 100);
    EXPECT_GT((bottom >> 8) & 0xFF, ((left >> 8) & 0xFF) + 50);
    EXPECT_NEAR(left & 0xFF, 160, 12);
}

TEST_F(Drawing, PicturePlacementIsClipped) {
    // In the second case 640 - 600 = 40 columns and 480 - 450 = 30 rows remain visible, so (39,
    // 29) is the last picture pixel and (40, 30) is already outside.
    const struct {
        int x, y, inside_x, inside_y, outside_x, outside_y;
    } cases[] = {{100, 50, 100, 50, 99, 49}, {-600, -450, 39, 29, 40, 30}, {600, 440, 639, 479, 599, 439}};
    for (auto c : cases) {
        Program p;
        set_mode(p, 11);
        picture(p, fixture("photo640.jpg"), c.x, c.y, 1);
        // Completely off the screen, at a position where adding the picture's width to x would
        // overflow an int. It must leave the first picture and the background as they were.
        picture(p, fixture("photo640.jpg"), 2147483647, -2147483647 - 1, 1);
        run(p);
        EXPECT_NE(lit(c.inside_x, c.inside_y), 0) << c.x << "," << c.y;
        EXPECT_EQ(lit(c.outside_x, c.outside_y), 0) << c.x << "," << c.y;
    }
}

TEST_F(Drawing, PictureInstallsItsPaletteAt8Bits) {
    Program p;
    set_mode(p, 13);
    picture(p, fixture("grey.jpg"), 0, 0, 1);
    run(p);
    PALETTE pal;
    get_palette(pal);
    EXPECT_EQ(pal[255].r, 63);
    // Allegro palette components run from 0 to 63, so grey 128 becomes 63 * 128 / 255 = 31 in
    // integer division.
    EXPECT_EQ(pal[128].g, 63 * 128 / 255);
    EXPECT_NEAR(lit(40, 10), 160, 4);  // pixel value = grey value
}

TEST_F(Drawing, PictureThatCannotBeLoadedEndsTheRunInTextMode) {
    for (const char* name : {"missing.jpg", "empty.jpg", "not_a_jpeg.jpg"}) {
        // The harness is shared by the three names and its output accumulates, so it is emptied
        // for the exact comparison below.
        h.console.output.clear();
        h.console.column = 3;
        h.console.row = 4;
        Program p;
        set_mode(p, 12);
        picture(p, fixture(name), 0, 0, 1);
        p.let(bc::kDouble, 1, Num::i32(77));
        rt::ProgramEnd end = run(p);
        EXPECT_EQ(end.status, 1) << name;
        EXPECT_EQ(h.output(), "Cannot open " + fixture(name) + ", file missing or data corrupted\n");
        EXPECT_EQ(h.runtime().screen_mode, 0);
        EXPECT_FALSE(device->has_screen());
        // The assignment after PICTURE was not reached, so the variable still has its initial 0.
        EXPECT_EQ(var(1), 0) << "the program went on";
    }
}

TEST_F(Drawing, TruncatedPictureDrawsAndWarnsOnce) {
    testing::internal::CaptureStderr();
    Program p;
    set_mode(p, 14);
    picture(p, fixture("truncated.jpg"), 0, 0, 1);
    read_point(p, 0, 8, 4);
    EXPECT_EQ(run(p).status, 0);
    // Comparing the complete text, not searching in it, is what proves that the warning came only
    // once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Premature end of JPEG file\n");
    EXPECT_GT((int(var(0)) >> 16) & 0xFF, 200);
}

// PICTURE decodes only what can show of a picture larger than the screen; the screen
// gets the pixels that the whole decoded picture, blitted there, gives it.
TEST_F(Drawing, PicturePartlyOffTheScreenDrawsWhatTheWholePictureDraws) {
    // Both sizes are odd and exceed the screen. They are not multiples of the 8-pixel JPEG block,
    // so the last blocks are partial, and halving them leaves a remainder.
    const std::string colour = gx::write_photo("offscreen.jpg", {1003, 757, 3, 2, 2, false});
    const std::string grey = gx::write_photo("offscreen_grey.jpg", {1003, 757, 1, 1, 1, false});
    const struct {
        // At scale 1 the first place cuts the picture on all four sides (1003 - 333 = 670 columns
        // and 757 - 211 = 546 rows remain), the second at the right and bottom, the third at the
        // left, right and bottom.
        int x, y;
    } places[] = {{-333, -211}, {300, 250}, {-100, 400}};
    for (int mode : {11, 12})
        for (int scale : {1, 2})
            for (const std::string& path : {colour, grey})
                for (auto place : places) {
                    const std::string what = path + " mode " + std::to_string(mode) + " scale " +
                                             std::to_string(scale) + " at " + std::to_string(place.x) + "," +
                                             std::to_string(place.y);
                    Program p;
                    set_mode(p, mode);
                    picture(p, path, place.x, place.y, scale);
                    ASSERT_EQ(run(p).status, 0) << what;
                    rt::PictureOptions options;
                    options.scale = scale;
                    // The reference must be decoded the same way as the statement decodes, since
                    // another decoding method can give slightly different pixels and the
                    // comparison allows no tolerance.
                    options.fast = 1;
                    PALETTE palette;
                    BITMAP* whole = rt::load_picture(path.c_str(), palette, options);
                    ASSERT_NE(whole, nullptr) << what;
                    // create_bitmap uses Allegro's current colour depth and does not clear the
                    // memory, so the bitmap is first set to 0, the value of untouched screen
                    // pixels.
                    BITMAP* expected = create_bitmap(640, 480);
                    clear_to_color(expected, 0);
                    blit(whole, expected, 0, 0, place.x, place.y, whole->w, whole->h);
                    // Differences are counted so that a mismatch gives one message instead of up
                    // to 307200.
                    int differing = 0;
                    for (int y = 0; y < 480; ++y)
                        for (int x = 0; x < 640; ++x) differing += lit(x, y) != getpixel(expected, x, y);
                    EXPECT_EQ(differing, 0) << what;
                    destroy_bitmap(expected);
                    destroy_bitmap(whole);
                }
}

TEST(WindowKeys, KeyCodesMatchTheTerminal) {
    // A typed character is its own code; other keys give 256 plus a key number, so F1 is 315. Del
    // gives 339 even though it arrives with character 127. On the keypad the character decides: 7
    // with a character is the digit, without one it is Home. Shift alone gives -1.
    const struct {
        int scancode, character, code;
    } cases[] = {
        {KEY_A, 'a', 'a'},        {KEY_A, 1, 1},              {KEY_ENTER, 13, 13},      {KEY_ESC, 27, 27},
        {KEY_F1, 0, 256 + 59},    {KEY_F10, 0, 256 + 68},     {KEY_F11, 0, 256 + 133},  {KEY_F12, 0, 256 + 134},
        {KEY_HOME, 0, 256 + 71},  {KEY_UP, 0, 256 + 72},      {KEY_PGUP, 0, 256 + 73},  {KEY_LEFT, 0, 256 + 75},
        {KEY_RIGHT, 0, 256 + 77}, {KEY_END, 0, 256 + 79},     {KEY_DOWN, 0, 256 + 80},  {KEY_PGDN, 0, 256 + 81},
        {KEY_INSERT, 0, 256 + 82}, {KEY_DEL, 127, 256 + 83},  {KEY_7_PAD, '7', '7'},    {KEY_7_PAD, 0, 256 + 71},
        {KEY_DEL_PAD, 0, 256 + 83}, {KEY_LSHIFT, 0, -1},
    };
    for (auto c : cases) EXPECT_EQ(rt::window_key_code(c.scancode, c.character), c.code) << c.scancode;
}

}  // namespace

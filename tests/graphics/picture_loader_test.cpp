// load_picture on memory bitmaps (Allegro without a display).
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graphics/bitmap_screen.h"
#include "graphics/picture_loader.h"
#include "tests/graphics/photo_writer.h"
#include "tests/support/harness.h"

namespace {

// Runs rt::load_picture and rt::load_picture_part on JPEG files and checks the size, pixels,
// palette and standard error that result. Tests on the fixture files mostly go through
// PictureLoader::load, which keeps the bitmap in bmp for the next load or TearDown to destroy.
// Tests that write their own files call the loader directly and destroy what they get. Colour
// depth is global Allegro state, so it is set before loading. The tests of parts draw the whole
// picture and the part on equal screens with drawn and compare them with same_pixels.
std::string fixture(const char* name) { return std::string(FIXTURE_DIR) + "/" + name; }

using testkit::read_file;
using testkit::write_file;

// The offset of the first start-of-frame marker's height field.
std::size_t frame_size_field(const std::vector<unsigned char>& jpeg) {
    // A frame header is two marker bytes, a two-byte length and one byte of precision, so the
    // height starts 5 bytes after the marker and the width follows it. The bound i + 8 keeps all
    // four size bytes, i + 5 to i + 8, inside the file.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    // Zero means no marker was found; it cannot be a real result, as the smallest offset returned
    // above is 5.
    return 0;
}

class PictureLoader : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite: even memory bitmaps need Allegro to be
    // initialised.
    static void SetUpTestSuite() { ASSERT_TRUE(rt::start_allegro_headless()); }
    void TearDown() override {
        if (bmp) destroy_bitmap(bmp);
    }
    // The fixture owns the returned bitmap. A further call destroys it, so a test must not keep a
    // pointer from one load to the next.
    BITMAP* load(const char* name, int depth, rt::PictureOptions options = {}) {
        set_color_depth(depth);
        if (bmp) destroy_bitmap(bmp);
        // Fills the palette with a recognisable colour, so that tests can tell entries the loader
        // wrote from those it left alone.
        for (RGB& e : palette) e = RGB{1, 2, 3, 0};
        bmp = rt::load_picture(fixture(name).c_str(), palette, options);
        return bmp;
    }
    // These three take a 24-bit pixel value apart with red in the high byte: 0xFF0000 gives 255, 0
    // and 0.
    static int red(int c) { return (c >> 16) & 0xFF; }
    static int green(int c) { return (c >> 8) & 0xFF; }
    static int blue(int c) { return c & 0xFF; }

    // Null before the first load and after a failed one, which is why each destroy_bitmap is
    // guarded.
    BITMAP* bmp = nullptr;
    PALETTE palette;
};

// Scales 1, 2, 4 and 8 divide both sides, so 640 x 480 at scale 8 is 80 x 60. Other values, zero
// and negative ones included, give the full size.
TEST_F(PictureLoader, ScalesByTheDenominatorsItKnows) {
    const struct {
        int scale, width, height;
    } cases[] = {{1, 640, 480}, {2, 320, 240}, {4, 160, 120}, {8, 80, 60}, {3, 640, 480}, {0, 640, 480}, {-2, 640, 480}};
    for (auto c : cases) {
        for (int depth : {8, 24}) {
            rt::PictureOptions options;
            options.scale = c.scale;
            options.fast = 1;
            ASSERT_NE(load("photo640.jpg", depth, options), nullptr) << c.scale;
            EXPECT_EQ(bmp->w, c.width) << "scale " << c.scale << " depth " << depth;
            EXPECT_EQ(bmp->h, c.height) << "scale " << c.scale << " depth " << depth;
            EXPECT_EQ(bitmap_color_depth(bmp), depth);
        }
    }
}

TEST_F(PictureLoader, ColourAtDepth24IsPackedRedGreenBlue) {
    ASSERT_NE(load("colour.jpg", 24), nullptr);
    // The centre of each quadrant: red, green / blue, white.
    const struct {
        int x, y, r, g, b;
    } cases[] = {{16, 12, 255, 0, 0}, {48, 12, 0, 255, 0}, {16, 36, 0, 0, 255}, {48, 36, 255, 255, 255}};
    for (auto c : cases) {
        int p = getpixel(bmp, c.x, c.y);
        // JPEG is lossy, so channels are compared within 8 steps and away from the quadrant edges,
        // where colours may bleed into each other.
        EXPECT_NEAR(red(p), c.r, 8) << c.x << "," << c.y;
        EXPECT_NEAR(green(p), c.g, 8) << c.x << "," << c.y;
        EXPECT_NEAR(blue(p), c.b, 8) << c.x << "," << c.y;
    }
    // Allegro's 24-bit layout in memory: blue, green, red by increasing address.
    const unsigned char* red_pixel = bmp->line[12] + 3 * 16;
    // Reads the bytes of pixel (16, 12) directly, three per pixel, because getpixel would hide the
    // order in memory.
    EXPECT_LT(red_pixel[0], 8);
    EXPECT_GT(red_pixel[2], 247);
}

TEST_F(PictureLoader, GreyPicturesHaveEqualChannelsAtDepth24) {
    for (const char* name : {"grey.jpg", "colour.jpg"}) {
        rt::PictureOptions options;
        // The grey file has one component already and needs no option; the colour file gets equal
        // channels only by being decoded as grey.
        options.grey = std::string(name) == "colour.jpg" ? 1 : 0;  // colour decoded as grey
        ASSERT_NE(load(name, 24, options), nullptr);
        for (int y = 0; y < bmp->h; ++y)
            for (int x = 0; x < bmp->w; ++x) {
                int p = getpixel(bmp, x, y);
                ASSERT_TRUE(red(p) == green(p) && green(p) == blue(p)) << name << " at " << x << "," << y;
            }
    }
    ASSERT_NE(load("grey.jpg", 24), nullptr);
    EXPECT_NEAR(blue(getpixel(bmp, 40, 10)), 160, 4);  // the ramp: 4 * x
}

TEST_F(PictureLoader, GreyAtDepth8IndexesAGreyRamp) {
    ASSERT_NE(load("grey.jpg", 8), nullptr);
    for (int i = 0; i < 256; ++i) {
        // Scales 0..255 to the palette's 0..63 in integer arithmetic, rounding down: entry 160 is
        // 10080 / 255 = 39, and entry 255 is exactly 63.
        EXPECT_EQ(palette[i].r, 63 * i / 255) << i;
        EXPECT_EQ(palette[i].g, palette[i].r);
        EXPECT_EQ(palette[i].b, palette[i].r);
    }
    // With this ramp the index is the grey level itself, so x = 40 gives about 4 * 40 = 160.
    EXPECT_NEAR(getpixel(bmp, 40, 10), 160, 4);
    EXPECT_NEAR(getpixel(bmp, 10, 30), 40, 4);
}

TEST_F(PictureLoader, ColourAtDepth8IsQuantisedIntoThePalette) {
    ASSERT_NE(load("colour.jpg", 8), nullptr);
    // Collects the distinct indices first, so each is checked once and not once for every pixel
    // that uses it.
    std::set<int> used;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) used.insert(getpixel(bmp, x, y));
    for (int index : used) {
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 255);
        const RGB& e = palette[index];
        // An entry still holding 1, 2, 3 was never written by the loader, so a pixel that refers
        // to it would show a meaningless colour.
        EXPECT_FALSE(e.r == 1 && e.g == 2 && e.b == 3) << "pixel uses unfilled entry " << index;
    }
    // A quadrant's centre shows its colour through the palette (0..63 per channel).
    const RGB& r = palette[getpixel(bmp, 16, 12)];
    EXPECT_GT(r.r, 55);
    EXPECT_LT(r.g, 8);
    EXPECT_LT(r.b, 8);
    const RGB& w = palette[getpixel(bmp, 48, 36)];
    // White needs all three channels high: the sum must pass 165 of a possible 189.
    EXPECT_GT(w.r + w.g + w.b, 3 * 55);
}

TEST_F(PictureLoader, PaletteOffsetRaisesEveryIndex) {
    rt::PictureOptions options;
    options.palette_offset = 100;
    options.colours = 16;
    ASSERT_NE(load("colour.jpg", 8, options), nullptr);
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) {
            int p = getpixel(bmp, x, y);
            // Sixteen colours from offset 100 occupy entries 100 to 115. The assertion stops at
            // the first wrong pixel instead of reporting thousands.
            ASSERT_TRUE(p >= 100 && p < 116) << p << " at " << x << "," << y;
        }
    // Red is still 1 from the fill in load wherever the loader did not write, which shows that the
    // rest of the palette is preserved.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(palette[i].r, 1) << "entry below the offset was written";
    for (int i = 116; i < 256; ++i) EXPECT_EQ(palette[i].r, 1) << "entry above the colours was written";
}

TEST_F(PictureLoader, RefusesQuantisationOptionsOutOfRange) {
    // Each side of the range is tried: a negative value, more than 256 colours, and pairs whose
    // sum passes 256, such as 200 + 100 = 300, although each number alone would fit.
    const struct {
        int colours, offset;
    } cases[] = {{257, 0}, {256, 1}, {10, 256}, {-1, 0}, {16, -1}, {200, 100}};
    for (auto c : cases) {
        rt::PictureOptions options;
        options.colours = c.colours;
        options.palette_offset = c.offset;
        EXPECT_EQ(load("colour.jpg", 8, options), nullptr) << c.colours << " " << c.offset;
    }
    // Grey pictures are not quantised, so the options do not matter.
    rt::PictureOptions options;
    options.colours = 1000;
    EXPECT_NE(load("grey.jpg", 8, options), nullptr);
}

TEST_F(PictureLoader, FilesThatAreNotPicturesGiveNothingAndWriteNothing) {
    for (const char* name : {"empty.jpg", "not_a_jpeg.jpg", "missing.jpg", ""}) {
        for (int depth : {8, 24}) {
            // The capture starts inside the loop so that any output is reported against the name
            // that caused it.
            testing::internal::CaptureStderr();
            EXPECT_EQ(load(name, depth), nullptr) << name;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << name;
        }
    }
}

// A name is the file's bytes, '#' and bytes that are no valid UTF-8 included.
TEST_F(PictureLoader, ANameOpensTheFileOfExactlyThoseBytes) {
    const std::vector<unsigned char> jpeg = read_file(fixture("colour.jpg"));
    set_color_depth(24);
    for (const std::string name : {"a#b.jpg", "#", "\xff", "\xfe\xff\xff\xff.jpg", "caf\xe9.jpg"}) {
        const std::string path = testkit::temp_dir() + "/" + name;
        write_file(path, jpeg);
        BITMAP* b = rt::load_picture(path.c_str(), palette, {});
        EXPECT_NE(b, nullptr) << name;
        if (b) destroy_bitmap(b);
        // One more byte names a file this test does not write, so a loader that cut the name short
        // would wrongly succeed here.
        b = rt::load_picture((path + "x").c_str(), palette, {});
        EXPECT_EQ(b, nullptr) << name;
        if (b) destroy_bitmap(b);
    }
    // The name is read to its end and not beyond: here a page no one may read
    // follows it.
    const std::string odd = testkit::temp_dir() + "/\xff";
    write_file(odd, jpeg);
    const long page = sysconf(_SC_PAGESIZE);
    auto* pages = static_cast<char*>(
        mmap(nullptr, std::size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(mprotect(pages + page, std::size_t(page), PROT_NONE), 0);
    // Places the name so that its terminating zero is the last readable byte. With a 4096-byte
    // page and a name of 20 bytes it starts at 4075 and the zero is at 4095; reading one byte
    // further faults.
    char* at_edge = pages + page - odd.size() - 1;
    std::memcpy(at_edge, odd.c_str(), odd.size() + 1);
    if (BITMAP* b = rt::load_picture(at_edge, palette, {})) {
        destroy_bitmap(b);
    } else {
        ADD_FAILURE() << "the picture did not load";
    }
    munmap(pages, std::size_t(2 * page));
    // A long name opens its file too.
    std::string path = testkit::temp_dir();
    for (int i = 0; i < 5; ++i) {
        // Five directories of 221 bytes each, slash included, add 1105 bytes, while each single
        // name stays below the usual limit of 255.
        path += "/" + std::string(220, char('a' + i));
        mkdir(path.c_str(), 0700);
    }
    path += "/colour.jpg";
    ASSERT_GT(path.size(), 1024u);
    write_file(path, jpeg);
    BITMAP* b = rt::load_picture(path.c_str(), palette, {});
    EXPECT_NE(b, nullptr);
    if (b) destroy_bitmap(b);
}

TEST_F(PictureLoader, TruncatedFileDrawsWithOneWarning) {
    testing::internal::CaptureStderr();
    ASSERT_NE(load("truncated.jpg", 24), nullptr);
    // Comparing the whole text also proves that the warning comes once and that nothing else is
    // printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Premature end of JPEG file\n");
    EXPECT_EQ(bmp->w, 64);
    EXPECT_EQ(bmp->h, 48);
    // The part before the cut is there: the red quadrant's top rows.
    int p = getpixel(bmp, 8, 4);
    EXPECT_GT(red(p), 200);
    EXPECT_LT(green(p), 50);
}

TEST_F(PictureLoader, RefusesPicturesClaimingAnEnormousSize) {
    std::vector<unsigned char> jpeg = read_file(fixture("colour.jpg"));
    std::size_t field = frame_size_field(jpeg);
    ASSERT_NE(field, 0u);
    // 9000 x 8000: more than the limit, though small enough to be decoded otherwise.
    const unsigned char size[4] = {0x1F, 0x40, 0x23, 0x28};
    for (int i = 0; i < 4; ++i) jpeg[field + std::size_t(i)] = size[i];
    const std::string path = testkit::temp_dir() + "/enormous.jpg";
    write_file(path, jpeg);
    set_color_depth(24);
    testing::internal::CaptureStderr();
    BITMAP* b = rt::load_picture(path.c_str(), palette, {});
    // Ends the capture and drops the text, since only the refusal is tested here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(b, nullptr);
    if (b) destroy_bitmap(b);
}

// Damaged files either decode to a bitmap of their header's size or give nothing;
// they never crash, leak or hang (this matters most under the sanitizers).
TEST_F(PictureLoader, DamagedFilesAreHandled) {
    const std::string path = testkit::temp_dir() + "/damaged.jpg";
    // The fixed seed makes every run produce the same damage, so a failure can be repeated.
    std::mt19937 random(12345);
    for (const char* name : {"colour.jpg", "grey.jpg"}) {
        const std::vector<unsigned char> original = read_file(fixture(name));
        for (int round = 0; round < 150; ++round) {
            std::vector<unsigned char> jpeg = original;
            if (round % 3 == 0) {
                // The remainder is below the old size, so this always shortens the file, possibly
                // to nothing.
                jpeg.resize(random() % jpeg.size());
            } else {
                // Overwrites one to five bytes, depending on the round. A position may be drawn
                // twice and a byte may get its old value back, so some rounds damage less than the
                // count suggests.
                for (int k = 0; k < 1 + round % 5; ++k) jpeg[random() % jpeg.size()] = (unsigned char)random();
            }
            write_file(path, jpeg);
            rt::PictureOptions options;
            // Cycles through the scales 1, 2, 4 and 8 while fast alternates, so the damage meets
            // different decoding settings.
            options.scale = 1 << (round % 4);
            options.fast = round % 2;
            testing::internal::CaptureStderr();
            for (int depth : {8, 24}) {
                set_color_depth(depth);
                if (BITMAP* b = rt::load_picture(path.c_str(), palette, options)) {
                    EXPECT_GT(b->w, 0);
                    // The product is formed in 64 bits so that a huge bitmap could not overflow
                    // int and slip under the limit.
                    EXPECT_LE(std::int64_t(b->w) * b->h, rt::kMaxPicturePixels);
                    destroy_bitmap(b);
                }
            }
            // The number and wording of warnings depend on the damage, so they are kept out of the
            // test log and not compared.
            testing::internal::GetCapturedStderr();
        }
    }
}

// Draws the picture, or a part of it with its corner at the part's place in the
// picture, at (x, y) on a new 640 x 480 bitmap of the current depth cleared to 7,
// clipped as PICTURE clips it.
BITMAP* drawn(BITMAP* picture, std::int64_t x, std::int64_t y) {
    // The caller destroys this bitmap. A null picture is allowed and leaves just the background,
    // which is how a part with nothing to show is drawn.
    BITMAP* screen = create_bitmap(640, 480);
    clear_to_color(screen, 7);
    // The position is tested in 64 bits before it is narrowed: once the picture is known to
    // overlap the screen, x and y fit an int.
    if (picture && x < 640 && y < 480 && x + picture->w > 0 && y + picture->h > 0)
        blit(picture, screen, 0, 0, int(x), int(y), picture->w, picture->h);
    return screen;
}

// Both bitmaps must have the same size and depth, because only the first one's are read.
bool same_pixels(BITMAP* a, BITMAP* b) {
    // Rounds bits up to bytes, so a 640-pixel row takes 640 bytes at depth 8 and 1920 at depth 24.
    // Rows are compared one by one, as each is reached through its own line pointer.
    const std::size_t bytes = std::size_t(a->w) * std::size_t((bitmap_color_depth(a) + 7) / 8);
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(a->line[y], b->line[y], bytes) != 0) return false;
    return true;
}

// A picture larger than the screen, placed partly off it: decoding only what can show
// draws exactly the pixels the whole picture draws, and the rows and columns outside
// are left out (but for a quantised colour picture, whose palette needs every row).
TEST_F(PictureLoader, APartDrawsWhatTheWholePictureDraws) {
    // 1003 x 757 is no multiple of 8 or 16, so the last block in each direction is only partly
    // filled. The layouts vary subsampling, progressive coding and component count.
    const struct {
        const char* name;
        gx::PhotoLayout layout;
    } pictures[] = {
        {"part420.jpg", {1003, 757, 3, 2, 2, false}},
        {"part422p.jpg", {1003, 757, 3, 2, 1, true}},
        {"part444.jpg", {1003, 757, 3, 1, 1, false}},
        {"partgrey.jpg", {1003, 757, 1, 1, 1, false}},
    };
    // The places cover an exact corner, parts cut on different sides, a single pixel (-1002, -756
    // at scale 1), a single row (y = 479) and positions wholly outside. The last pair, at the ends
    // of int, would overflow 32-bit sums.
    const struct {
        int x, y;
    } places[] = {{0, 0}, {-333, -211}, {300, 250}, {17, -3}, {-1002, -756}, {-470, 479}, {-5000, 0}, {0, 480},
                  {2147483647, -2147483647 - 1}};
    for (const auto& picture : pictures) {
        const std::string path = gx::write_photo(picture.name, picture.layout);
        for (int depth : {8, 24})
            for (int scale : {1, 2})
                for (int fast : {0, 1}) {
                    const std::string what = std::string(picture.name) + " depth " + std::to_string(depth) + " scale " +
                                             std::to_string(scale) + " fast " + std::to_string(fast);
                    rt::PictureOptions options;
                    options.scale = scale;
                    options.fast = fast;
                    set_color_depth(depth);
                    PALETTE whole_palette = {}, part_palette;
                    BITMAP* whole = rt::load_picture(path.c_str(), whole_palette, options);
                    ASSERT_NE(whole, nullptr) << what;
                    // Quantising picks colours from the complete picture, so in this case the part
                    // must come back as large as the whole.
                    const bool decoded_whole = depth == 8 && picture.layout.components == 3;
                    for (auto place : places) {
                        const std::string at = what + " at " + std::to_string(place.x) + "," + std::to_string(place.y);
                        // Starts from zeros like whole_palette, so the comparison below also
                        // covers entries that neither load writes.
                        std::memset(part_palette, 0, sizeof(PALETTE));
                        rt::PicturePart part;
                        // Success does not imply a bitmap: when nothing shows, the call still
                        // returns true and part.bitmap is null.
                        ASSERT_TRUE(rt::load_picture_part(path.c_str(), part_palette, options,
                                                          {640, 480, place.x, place.y}, part))
                            << at;
                        BITMAP* expected = drawn(whole, place.x, place.y);
                        // left and top say where the part sits inside the picture. They are added
                        // in 64 bits because a place at the largest int would overflow.
                        BITMAP* got = drawn(part.bitmap, std::int64_t(place.x) + part.left,
                                            std::int64_t(place.y) + part.top);
                        EXPECT_TRUE(same_pixels(expected, got)) << at;
                        if (depth == 8) {
                            EXPECT_EQ(std::memcmp(whole_palette, part_palette, sizeof(PALETTE)), 0) << at;
                        }
                        const std::int64_t x = place.x, y = place.y;
                        // Visible rows are the picture row where the screen ends minus the one
                        // where it begins, both clamped to the picture. For y = -211 and height
                        // 757 that is 691 - 211 = 480; for y = 480 it is 0 - 0.
                        const std::int64_t rows = std::clamp<std::int64_t>(480 - y, 0, whole->h) -
                                                  std::clamp<std::int64_t>(-y, 0, whole->h);
                        const std::int64_t columns = std::clamp<std::int64_t>(640 - x, 0, whole->w) -
                                                     std::clamp<std::int64_t>(-x, 0, whole->w);
                        if (decoded_whole) {
                            ASSERT_NE(part.bitmap, nullptr) << at;
                            EXPECT_EQ(part.bitmap->w, whole->w) << at;
                            EXPECT_EQ(part.bitmap->h, whole->h) << at;
                        } else if (rows <= 0 || columns <= 0) {
                            EXPECT_EQ(part.bitmap, nullptr) << at;
                        } else if (part.bitmap) {
                            // Rows must match exactly, whereas the width below may exceed what is
                            // visible.
                            EXPECT_EQ(part.bitmap->h, rows) << at;
                            // Columns go by whole blocks, with a block's margin for smooth upsampling.
                            EXPECT_LE(part.bitmap->w, columns + 48) << at;
                        } else {
                            ADD_FAILURE() << at << ": nothing decoded";
                        }
                        destroy_bitmap(expected);
                        destroy_bitmap(got);
                        if (part.bitmap) destroy_bitmap(part.bitmap);
                    }
                    destroy_bitmap(whole);
                }
    }
}

// The data below the screen is still read: a cut there warns as the whole picture
// does, also when nothing shows.
TEST_F(PictureLoader, APartOfATruncatedPictureWarnsOnce) {
    const std::string path = gx::write_photo("cut.jpg", {1003, 757, 3, 2, 2, false});
    std::vector<unsigned char> jpeg = read_file(path);
    // Cuts off the last quarter, so the headers and much of the image data remain and the file
    // still decodes.
    jpeg.resize(jpeg.size() * 3 / 4);
    write_file(path, jpeg);
    set_color_depth(24);
    rt::PictureOptions options;
    options.fast = 1;
    testing::internal::CaptureStderr();
    BITMAP* whole = rt::load_picture(path.c_str(), palette, options);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Premature end of JPEG file\n");
    ASSERT_NE(whole, nullptr);
    // The first place shows the picture's top left corner; the second puts it wholly to the left
    // of the screen, where both drawings are plain background but the warning is still due.
    for (int x : {0, -5000}) {
        rt::PicturePart part;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(rt::load_picture_part(path.c_str(), palette, options, {640, 480, x, 0}, part));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Premature end of JPEG file\n") << x;
        BITMAP* expected = drawn(whole, x, 0);
        // At x = -5000 the part has no bitmap; drawn accepts that, and the guard before
        // destroy_bitmap below covers the same case.
        BITMAP* got = drawn(part.bitmap, std::int64_t(x) + part.left, part.top);
        EXPECT_TRUE(same_pixels(expected, got)) << x;
        destroy_bitmap(expected);
        destroy_bitmap(got);
        if (part.bitmap) destroy_bitmap(part.bitmap);
    }
    destroy_bitmap(whole);
}

}  // namespace

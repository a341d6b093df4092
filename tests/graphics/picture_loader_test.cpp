// load_picture on memory bitmaps (Allegro without a display).
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "graphics/bitmap_screen.h"
#include "graphics/picture_loader.h"
#include "tests/support/harness.h"

namespace {

std::string fixture(const char* name) { return std::string(FIXTURE_DIR) + "/" + name; }

using testkit::read_file;
using testkit::write_file;

// The offset of the first start-of-frame marker's height field.
std::size_t frame_size_field(const std::vector<unsigned char>& jpeg) {
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i + 5;
    return 0;
}

class PictureLoader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(rt::start_allegro_headless()); }
    void TearDown() override {
        if (bmp) destroy_bitmap(bmp);
    }
    BITMAP* load(const char* name, int depth, rt::PictureOptions options = {}) {
        set_color_depth(depth);
        if (bmp) destroy_bitmap(bmp);
        for (RGB& e : palette) e = RGB{1, 2, 3, 0};
        bmp = rt::load_picture(fixture(name).c_str(), palette, options);
        return bmp;
    }
    static int red(int c) { return (c >> 16) & 0xFF; }
    static int green(int c) { return (c >> 8) & 0xFF; }
    static int blue(int c) { return c & 0xFF; }

    BITMAP* bmp = nullptr;
    PALETTE palette;
};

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
        EXPECT_NEAR(red(p), c.r, 8) << c.x << "," << c.y;
        EXPECT_NEAR(green(p), c.g, 8) << c.x << "," << c.y;
        EXPECT_NEAR(blue(p), c.b, 8) << c.x << "," << c.y;
    }
    // Allegro's 24-bit layout in memory: blue, green, red by increasing address.
    const unsigned char* red_pixel = bmp->line[12] + 3 * 16;
    EXPECT_LT(red_pixel[0], 8);
    EXPECT_GT(red_pixel[2], 247);
}

TEST_F(PictureLoader, GreyPicturesHaveEqualChannelsAtDepth24) {
    for (const char* name : {"grey.jpg", "colour.jpg"}) {
        rt::PictureOptions options;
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
        EXPECT_EQ(palette[i].r, 63 * i / 255) << i;
        EXPECT_EQ(palette[i].g, palette[i].r);
        EXPECT_EQ(palette[i].b, palette[i].r);
    }
    EXPECT_NEAR(getpixel(bmp, 40, 10), 160, 4);
    EXPECT_NEAR(getpixel(bmp, 10, 30), 40, 4);
}

TEST_F(PictureLoader, ColourAtDepth8IsQuantisedIntoThePalette) {
    ASSERT_NE(load("colour.jpg", 8), nullptr);
    std::set<int> used;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) used.insert(getpixel(bmp, x, y));
    for (int index : used) {
        EXPECT_GE(index, 0);
        EXPECT_LE(index, 255);
        const RGB& e = palette[index];
        EXPECT_FALSE(e.r == 1 && e.g == 2 && e.b == 3) << "pixel uses unfilled entry " << index;
    }
    // A quadrant's centre shows its colour through the palette (0..63 per channel).
    const RGB& r = palette[getpixel(bmp, 16, 12)];
    EXPECT_GT(r.r, 55);
    EXPECT_LT(r.g, 8);
    EXPECT_LT(r.b, 8);
    const RGB& w = palette[getpixel(bmp, 48, 36)];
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
            ASSERT_TRUE(p >= 100 && p < 116) << p << " at " << x << "," << y;
        }
    for (int i = 0; i < 100; ++i) EXPECT_EQ(palette[i].r, 1) << "entry below the offset was written";
    for (int i = 116; i < 256; ++i) EXPECT_EQ(palette[i].r, 1) << "entry above the colours was written";
}

TEST_F(PictureLoader, RefusesQuantisationOptionsOutOfRange) {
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
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(b, nullptr);
    if (b) destroy_bitmap(b);
}

// Damaged files either decode to a bitmap of their header's size or give nothing;
// they never crash, leak or hang (this matters most under the sanitizers).
TEST_F(PictureLoader, DamagedFilesAreHandled) {
    const std::string path = testkit::temp_dir() + "/damaged.jpg";
    std::mt19937 random(12345);
    for (const char* name : {"colour.jpg", "grey.jpg"}) {
        const std::vector<unsigned char> original = read_file(fixture(name));
        for (int round = 0; round < 150; ++round) {
            std::vector<unsigned char> jpeg = original;
            if (round % 3 == 0) {
                jpeg.resize(random() % jpeg.size());
            } else {
                for (int k = 0; k < 1 + round % 5; ++k) jpeg[random() % jpeg.size()] = (unsigned char)random();
            }
            write_file(path, jpeg);
            rt::PictureOptions options;
            options.scale = 1 << (round % 4);
            options.fast = round % 2;
            testing::internal::CaptureStderr();
            for (int depth : {8, 24}) {
                set_color_depth(depth);
                if (BITMAP* b = rt::load_picture(path.c_str(), palette, options)) {
                    EXPECT_GT(b->w, 0);
                    EXPECT_LE(std::int64_t(b->w) * b->h, rt::kMaxPicturePixels);
                    destroy_bitmap(b);
                }
            }
            testing::internal::GetCapturedStderr();
        }
    }
}

}  // namespace

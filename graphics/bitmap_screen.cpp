#include "graphics/bitmap_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/picture_loader.h"

namespace rt {

namespace {

// Allegro's line and circle code multiplies coordinate differences in int; within this
// range nothing overflows and the work is bounded by the clipping.
constexpr int kSafeCoordinate = 16383;

bool safe(int v) { return v >= -kSafeCoordinate && v <= kSafeCoordinate; }

int clamp_to(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Clips the segment to the rectangle (Liang-Barsky); false when nothing is left.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, double left, double top, double right,
                  double bottom) {
    double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - left, right - x1, y1 - top, bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    double ox = x1, oy = y1;
    x1 = ox + t0 * dx, y1 = oy + t0 * dy;
    x2 = ox + t1 * dx, y2 = oy + t1 * dy;
    return true;
}

}  // namespace

void BitmapScreen::line(int x1, int y1, int x2, int y2, int colour) {
    BITMAP* bmp = target();
    if (!bmp) return;
    if (safe(x1) && safe(y1) && safe(x2) && safe(y2)) {
        ::line(bmp, x1, y1, x2, y2, colour);
        return;
    }
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!clip_segment(ax, ay, bx, by, -2, -2, bmp->w + 1, bmp->h + 1)) return;
    ::line(bmp, int(std::lround(ax)), int(std::lround(ay)), int(std::lround(bx)), int(std::lround(by)), colour);
}

// Corners beyond one pixel outside the screen draw the same as corners just outside it.
void BitmapScreen::rect(int x1, int y1, int x2, int y2, int colour) {
    BITMAP* bmp = target();
    if (!bmp) return;
    ::rect(bmp, clamp_to(x1, -1, bmp->w), clamp_to(y1, -1, bmp->h), clamp_to(x2, -1, bmp->w),
           clamp_to(y2, -1, bmp->h), colour);
}

void BitmapScreen::rectfill(int x1, int y1, int x2, int y2, int colour) {
    BITMAP* bmp = target();
    if (!bmp) return;
    ::rectfill(bmp, clamp_to(x1, -1, bmp->w), clamp_to(y1, -1, bmp->h), clamp_to(x2, -1, bmp->w),
               clamp_to(y2, -1, bmp->h), colour);
}

void BitmapScreen::circle(int x, int y, int radius, int colour) {
    BITMAP* bmp = target();
    if (!bmp) return;
    if (radius < 0) {
        // Allegro plots only the four points at the radius's distance for a negative
        // radius, and its clipping test gets them wrong (it writes outside the bitmap),
        // so they are plotted here.
        const std::int64_t cx = x, cy = y, r = radius;
        const std::int64_t pts[4][2] = {{cx + r, cy}, {cx - r, cy}, {cx, cy + r}, {cx, cy - r}};
        for (auto& p : pts)
            if (p[0] >= 0 && p[0] < bmp->w && p[1] >= 0 && p[1] < bmp->h) ::putpixel(bmp, int(p[0]), int(p[1]), colour);
        return;
    }
    if (safe(x) && safe(y) && safe(radius)) {
        ::circle(bmp, x, y, radius, colour);
        return;
    }
    // Far outside the usual sizes: the same outline, found per column and per row of
    // the screen instead of along the whole circumference.
    const double cx = x, cy = y, r = radius;
    for (int px = 0; px < bmp->w; ++px) {
        double d = r * r - (px - cx) * (px - cx);
        if (d < 0) continue;
        double h = std::sqrt(d);
        for (double py : {cy - h, cy + h})
            if (py > -1 && py < bmp->h) ::putpixel(bmp, px, int(std::lround(py)), colour);
    }
    for (int py = 0; py < bmp->h; ++py) {
        double d = r * r - (py - cy) * (py - cy);
        if (d < 0) continue;
        double w = std::sqrt(d);
        for (double px : {cx - w, cx + w})
            if (px > -1 && px < bmp->w) ::putpixel(bmp, int(std::lround(px)), py, colour);
    }
}

void BitmapScreen::floodfill(int x, int y, int colour) {
    if (BITMAP* bmp = target()) ::floodfill(bmp, x, y, colour);
}

void BitmapScreen::putpixel(int x, int y, int colour) {
    if (BITMAP* bmp = target()) ::putpixel(bmp, x, y, colour);
}

int BitmapScreen::getpixel(int x, int y) {
    BITMAP* bmp = target();
    return bmp ? ::getpixel(bmp, x, y) : -1;
}

void BitmapScreen::textout(std::string_view text, int x, int y, int colour) {
    BITMAP* bmp = target();
    if (!bmp || text.empty()) return;
    if (y <= -8 || y >= bmp->h) return;
    // Only the characters that reach the screen are drawn.
    std::int64_t first = x < 0 ? (-std::int64_t(x)) / 8 : 0;
    if (first >= std::int64_t(text.size())) return;
    std::int64_t left = std::int64_t(x) + 8 * first;
    if (left >= bmp->w) return;
    std::int64_t count = std::min<std::int64_t>(std::int64_t(text.size()) - first, (bmp->w - left) / 8 + 1);
    // Allegro reads UTF-8; each byte of the text is one character (Latin-1). Bytes
    // without a glyph draw as the font's substitute.
    std::string utf8;
    utf8.reserve(std::size_t(count) * 2);
    for (char ch : text.substr(std::size_t(first), std::size_t(count))) {
        auto c = static_cast<unsigned char>(ch);
        if (c == 0) c = ' ';
        if (c < 0x80) {
            utf8 += char(c);
        } else {
            utf8 += char(0xC0 | (c >> 6));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    textout_ex(bmp, font, utf8.c_str(), int(left), y, colour, 0);
}

bool BitmapScreen::draw_picture(const std::string& path, int x, int y, int scale) {
    BITMAP* bmp = target();
    if (!bmp) return true;
    PALETTE palette;
    get_palette(palette);
    PictureOptions options;
    options.scale = scale;
    options.fast = 1;
    if (!draw_picture_on(bmp, x, y, path.c_str(), palette, options)) return false;
    // An 8-bit picture's indices mean the colours of its own palette.
    if (bitmap_color_depth(bmp) == 8) set_palette(palette);
    return true;
}

namespace {

class MemoryScreen final : public BitmapScreen {
public:
    ~MemoryScreen() override { release(); }

    void set_text_mode() override { release(); }

    bool set_graphics_mode(int depth, int width, int height) override {
        release();
        if (!start_allegro_headless()) return false;
        set_color_depth(depth);
        // The layout a window's 24-bit screen has: red in bits 16 to 23, blue in 0 to 7.
        _rgb_r_shift_24 = 16;
        _rgb_g_shift_24 = 8;
        _rgb_b_shift_24 = 0;
        bitmap_ = create_bitmap(width, height);
        if (bitmap_) clear_to_color(bitmap_, 0);
        return bitmap_ != nullptr;
    }

    KeySource* keys() override { return nullptr; }

protected:
    BITMAP* target() const override { return bitmap_; }

private:
    void release() {
        if (bitmap_) destroy_bitmap(bitmap_);
        bitmap_ = nullptr;
    }

    BITMAP* bitmap_ = nullptr;
};

}  // namespace

std::unique_ptr<Screen> make_memory_screen() { return std::make_unique<MemoryScreen>(); }

}  // namespace rt

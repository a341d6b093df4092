// JPEG pictures decoded into Allegro bitmaps of the current colour depth.
#pragma once

#include <cstdint>

#include <allegro.h>

namespace rt {

struct PictureOptions {
    // 1: decode to grey-scale even when the picture is in colour.
    std::int32_t grey = 0;
    // Scaling denominator 1, 2, 4 or 8; any other value counts as 1.
    std::int32_t scale = 1;
    // 1: the fast integer inverse DCT, no fancy upsampling, no block smoothing.
    std::int32_t fast = 0;
    // First palette entry of a quantised colour picture; every pixel is raised by it.
    std::int32_t palette_offset = 0;
    // Number of colours of a quantised colour picture.
    std::int32_t colours = 256;
};

// Pictures whose decoded size exceeds this many pixels are refused, so a small file
// claiming an enormous size cannot take the machine's memory.
constexpr std::int64_t kMaxPicturePixels = std::int64_t(64) << 20;

// Decodes the JPEG file into a new bitmap of the current colour depth, or nullptr when
// it cannot be opened or decoded. At depth 8 the palette receives the picture's
// colours (a quantised colour map from palette_offset on, or a grey ramp); entries the
// picture does not use are left as they were. Writes nothing itself; libjpeg's first
// warning of a picture goes to standard error. The caller destroys the bitmap.
BITMAP* load_picture(const char* filename, RGB* palette, const PictureOptions& options);

// Where a picture is drawn: the destination's size and the position of the picture's
// top-left corner on it.
struct PictureView {
    int width = 0, height = 0;
    int x = 0, y = 0;
};

// The part of a picture that was decoded: bitmap holds the picture's pixels from
// column left and row top on, and covers at least every pixel that falls inside the
// view. bitmap is nullptr when no pixel of the picture falls inside it.
struct PicturePart {
    BITMAP* bitmap = nullptr;
    int left = 0, top = 0;
};

// load_picture for drawing into the view: where the output allows it (every depth but
// a quantised colour picture at depth 8, whose colours depend on every row) the rows
// and columns outside the view are not decoded into pixels. The pixels it returns are
// the ones load_picture gives at the same places; the file is still read to its end,
// so errors and libjpeg's warning are the same. False when load_picture would give
// nothing; then part is left empty.
bool load_picture_part(const char* filename, RGB* palette, const PictureOptions& options, const PictureView& view,
                       PicturePart& part);

// Decodes the picture as load_picture_part does and draws it on dest with its top-left
// corner at (x, y), clipped to dest, in strips of rows as they are decoded. The palette
// is filled as by load_picture (dest's own palette is not changed). False when
// load_picture would give nothing; a picture that fails part-way may have drawn some
// of its rows.
bool draw_picture_on(BITMAP* dest, int x, int y, const char* filename, RGB* palette, const PictureOptions& options);

}  // namespace rt

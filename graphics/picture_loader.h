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

}  // namespace rt

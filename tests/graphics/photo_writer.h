// Photo-like JPEG pictures written by the tests themselves, in the layouts whose
// decoding differs: chroma subsampling, progressive scans, one grey component.
#pragma once

#include <string>
#include <vector>

#include "tests/graphics/jpeg_compress.h"
#include "tests/support/harness.h"

namespace gx {

struct PhotoLayout {
    int width, height;
    int components;    // 1 (grey) or 3
    int h_samp, v_samp;  // of the first component; the others have 1 and 1
    bool progressive;
};

// Gradients, stripes and grain, so that every block has detail; returns the file's path.
inline std::string write_photo(const std::string& name, const PhotoLayout& layout) {
    unsigned seed = 7;
    const auto pixel = [&](int x, int y, unsigned char* out) {
        seed = seed * 1103515245u + 12345u;
        const int grain = int((seed >> 16) % 32) - 16;
        const int stripe = ((x / 7 + y / 5) & 1) * 40;
        const int values[3] = {40 + x * 160 / layout.width + stripe + grain, 30 + y * 180 / layout.height + grain,
                               200 - stripe - grain};
        for (int c = 0; c < layout.components; ++c) {
            const int v = values[c];
            out[c] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    };
    const std::vector<unsigned char> bytes = jpegfile::compress(
        {layout.width, layout.height, layout.components, 80, layout.h_samp, layout.v_samp, layout.progressive}, pixel);
    const std::string path = testkit::temp_dir() + "/" + name;
    testkit::write_file(path, bc::Bytes(bytes.begin(), bytes.end()));
    return path;
}

}  // namespace gx

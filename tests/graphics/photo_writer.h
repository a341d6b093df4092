// Photo-like JPEG pictures written by the tests themselves, in the layouts whose
// decoding differs: chroma subsampling, progressive scans, one grey component.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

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
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(layout.width);
    cinfo.image_height = JDIMENSION(layout.height);
    cinfo.input_components = layout.components;
    cinfo.in_color_space = layout.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    cinfo.comp_info[0].h_samp_factor = layout.h_samp;
    cinfo.comp_info[0].v_samp_factor = layout.v_samp;
    if (layout.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(std::size_t(layout.width) * std::size_t(layout.components));
    unsigned seed = 7;
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < layout.width; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int grain = int((seed >> 16) % 32) - 16;
            const int stripe = ((x / 7 + y / 5) & 1) * 40;
            const int values[3] = {40 + x * 160 / layout.width + stripe + grain, 30 + y * 180 / layout.height + grain,
                                   200 - stripe - grain};
            for (int c = 0; c < layout.components; ++c) {
                const int v = values[c];
                row[std::size_t(x * layout.components + c)] = (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const std::string path = testkit::temp_dir() + "/" + name;
    testkit::write_file(path, bc::Bytes(buffer, buffer + size));
    std::free(buffer);
    return path;
}

}  // namespace gx

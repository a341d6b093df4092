// A JPEG file in memory from a pixel function, for the pictures the tests draw.
#pragma once

#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace jpegfile {

struct Layout {
    int width, height;
    int components;  // 1 (grey) or 3 (RGB)
    int quality;
    int h_samp = 1, v_samp = 1;  // of the first component; the others have 1 and 1
    bool progressive = false;
};

// pixel(x, y, out) writes the components of one pixel; it is called in scan order.
template <typename Pixel>
std::vector<unsigned char> compress(const Layout& layout, Pixel&& pixel) {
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
    jpeg_set_quality(&cinfo, layout.quality, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i)
        cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    cinfo.comp_info[0].h_samp_factor = layout.h_samp;
    cinfo.comp_info[0].v_samp_factor = layout.v_samp;
    if (layout.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(std::size_t(layout.width) * std::size_t(layout.components));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < layout.width; ++x) pixel(x, y, &row[std::size_t(x) * std::size_t(layout.components)]);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

}  // namespace jpegfile

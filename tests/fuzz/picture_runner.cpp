// The picture loader on a file of the input's bytes, into memory bitmaps.
#include <allegro.h>

#include "graphics/bitmap_screen.h"
#include "graphics/picture_loader.h"
#include "tests/fuzz/fuzz_runner.h"

namespace fuzzrun {

bool run_picture(const std::uint8_t* bytes, std::size_t size) {
    static const bool allegro = rt::start_allegro_headless();
    if (!allegro) return false;
    // libjpeg reads through Allegro's packed files, so the input becomes a file.
    std::string path = write_scratch_file("input.jpg", bytes, size);
    // The options come from the input's size, so every option is fuzzed; depth 8 and
    // depth 24 each get a different set.
    rt::PictureOptions eight, twenty_four;
    eight.scale = 1 << (size % 4);
    eight.grey = int(size >> 2) & 1;
    eight.fast = int(size >> 3) & 1;
    eight.palette_offset = int(size >> 4) & 0x3F;
    eight.colours = 256 - eight.palette_offset;
    twenty_four.scale = 1 << ((size >> 1) % 4);
    twenty_four.grey = int(size >> 3) & 1;
    twenty_four.fast = int(size >> 2) & 1;
    bool loaded = false;
    for (int depth : {8, 24}) {
        set_color_depth(depth);
        PALETTE palette;
        BITMAP* bmp = rt::load_picture(path.c_str(), palette, depth == 8 ? eight : twenty_four);
        if (bmp) {
            loaded = true;
            destroy_bitmap(bmp);
        }
    }
    remove_scratch_files();
    return loaded;
}

}  // namespace fuzzrun

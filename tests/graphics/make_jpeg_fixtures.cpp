// Writes the JPEG pictures the graphics tests draw: make_jpeg_fixtures OUTPUT_DIR.
//   colour.jpg     64 x 48, quadrants red, green / blue, white (4:4:4, quality 95)
//   grey.jpg       64 x 48, one component, grey = 4 * x
//   photo640.jpg   640 x 480 colour gradient, no dark pixels anywhere
//   truncated.jpg  colour.jpg cut halfway through its compressed data
//   not_a_jpeg.jpg a line of text
//   empty.jpg      no bytes
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "jpeg_compress.h"

namespace {

void write(const std::string& path, const std::vector<unsigned char>& bytes, std::size_t count) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, count, f) != count || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void write(const std::string& path, const std::vector<unsigned char>& bytes) { write(path, bytes, bytes.size()); }

void quadrants(int x, int y, unsigned char* out) {
    static const unsigned char colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    const unsigned char* c = colours[(y >= 24 ? 2 : 0) + (x >= 32 ? 1 : 0)];
    out[0] = c[0], out[1] = c[1], out[2] = c[2];
}

void ramp(int x, int, unsigned char* out) { out[0] = (unsigned char)(4 * x); }

void gradient(int x, int y, unsigned char* out) {
    out[0] = (unsigned char)(64 + x * 191 / 639);
    out[1] = (unsigned char)(64 + y * 191 / 479);
    out[2] = 160;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    std::vector<unsigned char> colour = jpegfile::compress({64, 48, 3, 95}, quadrants);
    write(dir + "/colour.jpg", colour);
    std::size_t scan = 0;  // the start-of-scan marker
    while (scan + 1 < colour.size() && !(colour[scan] == 0xFF && colour[scan + 1] == 0xDA)) ++scan;
    write(dir + "/truncated.jpg", colour, scan + (colour.size() - scan) / 2);
    write(dir + "/grey.jpg", jpegfile::compress({64, 48, 1, 95}, ramp));
    write(dir + "/photo640.jpg", jpegfile::compress({640, 480, 3, 60}, gradient));
    const std::string text = "This is not a picture.\n";
    write(dir + "/not_a_jpeg.jpg", std::vector<unsigned char>(text.begin(), text.end()));
    write(dir + "/empty.jpg", {});
    return 0;
}

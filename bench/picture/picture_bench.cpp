// PICTURE's decode-and-draw against djpeg on the same files, one process per decode.
//   picture_bench make FILE WIDTH HEIGHT   writes a photo-like JPEG (4:2:0, quality 85)
//   picture_bench draw FILE [COUNT]        draws FILE COUNT times (default 1) at (0, 0) on a
//                                          640 x 480 memory screen at depth 24
//   picture_bench inprocess ROUNDS COUNT FILE
//                                          in one process: COUNT draws of FILE against
//                                          COUNT bare libjpeg decodes with djpeg's settings
//                                          into a line buffer, ROUNDS interleaved rounds;
//                                          medians per picture and their ratio
//   picture_bench compare ROUNDS RUNS DJPEG TINY FILE...
//                                          ROUNDS rounds; each runs djpeg and this program's
//                                          draw on every file RUNS times, in alternating
//                                          order. Prints medians of the per-process times,
//                                          less each tool's time on the TINY picture (its
//                                          start-up), and their ratios. With PICTURE_BEFORE
//                                          naming another build of this program, its draw
//                                          runs in the same rounds.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "graphics/bitmap_screen.h"

extern char** environ;

namespace {

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Smooth shapes, edges and grain: about the bits per pixel of a camera picture.
int make(const char* path, int width, int height) {
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> grain(-12, 12);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        return 1;
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const double v = double(cinfo.next_scanline) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const bool stripe = (int(u * 37 + v * 23) & 1) != 0;
            const int r = int(128 + 100 * u - 60 * v) + (stripe ? 30 : 0) + grain(random);
            const int g = int(90 + 120 * v) + grain(random);
            const int b = int(200 - 150 * u * v) + (stripe ? 0 : 25) + grain(random);
            row[3 * std::size_t(x)] = (unsigned char)std::clamp(r, 0, 255);
            row[3 * std::size_t(x) + 1] = (unsigned char)std::clamp(g, 0, 255);
            row[3 * std::size_t(x) + 2] = (unsigned char)std::clamp(b, 0, 255);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0 ? 0 : 1;
}

int draw(const char* path, int count) {
    auto screen = rt::make_memory_screen();
    if (!screen->set_graphics_mode(24, 640, 480)) {
        std::fprintf(stderr, "no memory screen\n");
        return 1;
    }
    for (int i = 0; i < count; ++i)
        if (!screen->draw_picture(path, 0, 0, 1)) {
            std::fprintf(stderr, "cannot draw %s\n", path);
            return 1;
        }
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What djpeg -dct fast -nosmooth does before writing its output: RGB lines into a buffer.
void bare_decode(const char* path, std::vector<unsigned char>& line) {
    std::FILE* in = std::fopen(path, "rb");
    if (!in) {
        std::perror(path);
        std::exit(1);
    }
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    line.resize(std::size_t(cinfo.output_width) * std::size_t(cinfo.output_components));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
}

int inprocess(int rounds, int count, const char* path) {
    auto screen = rt::make_memory_screen();
    if (!screen->set_graphics_mode(24, 640, 480)) return 1;
    std::vector<unsigned char> line;
    std::vector<double> bare, picture;
    for (int round = 0; round < rounds; ++round) {
        double start = now();
        for (int i = 0; i < count; ++i) bare_decode(path, line);
        bare.push_back((now() - start) / count);
        start = now();
        for (int i = 0; i < count; ++i)
            if (!screen->draw_picture(path, 0, 0, 1)) return 1;
        picture.push_back((now() - start) / count);
    }
    const double b = median(bare), p = median(picture);
    std::printf("%-28s %9.3f ms libjpeg  %9.3f ms PICTURE  ratio %.3f\n", std::strrchr(path, '/') ? std::strrchr(path, '/') + 1 : path,
                1e3 * b, 1e3 * p, p / b);
    return 0;
}

// Wall time of one run of the command, its output thrown away.
double run(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    const double start = now();
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double elapsed = now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return elapsed;
}

// Tools: djpeg, this program's draw, and the draw of another build of it when given
// (`before`), to show a change side by side.
int compare(int rounds, int runs, const std::string& djpeg, const std::string& self, const char* before,
            std::vector<std::string> files) {
    std::vector<std::string> names = {"djpeg", "PICTURE"};
    if (before) names.push_back("before");
    const std::size_t tools = names.size(), n = files.size();
    // times[tool][file]: one median per round.
    std::vector<std::vector<std::vector<double>>> times(tools, std::vector<std::vector<double>>(n));
    auto command = [&](std::size_t tool, const std::string& file) -> std::vector<std::string> {
        if (tool == 0) return {djpeg, "-dct", "fast", "-nosmooth", "-outfile", "/dev/null", file};
        return {tool == 1 ? self : std::string(before), "draw", file};
    };
    for (int round = 0; round < rounds; ++round)
        for (std::size_t f = 0; f < n; ++f)
            for (std::size_t k = 0; k < tools; ++k) {
                const std::size_t tool = (std::size_t(round) + k) % tools;
                std::vector<double> t;
                for (int i = 0; i < runs; ++i) t.push_back(run(command(tool, files[f])));
                times[tool][f].push_back(median(t));
            }
    auto base = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    std::printf("%-24s", "ms per picture");
    for (const std::string& name : names) std::printf(" %10s", name.c_str());
    for (std::size_t tool = 1; tool < tools; ++tool) std::printf(" %10s", (names[tool] + "/djpeg").c_str());
    std::printf("\n");
    std::vector<double> start(tools);
    for (std::size_t tool = 0; tool < tools; ++tool) start[tool] = median(times[tool][0]);
    std::printf("%-24s", ("start-up, " + base(files[0])).c_str());
    for (double t : start) std::printf(" %10.3f", 1e3 * t);
    std::printf("\n");
    for (std::size_t f = 1; f < n; ++f) {
        std::vector<double> net(tools);
        for (std::size_t tool = 0; tool < tools; ++tool) net[tool] = median(times[tool][f]) - start[tool];
        std::printf("%-24s", base(files[f]).c_str());
        for (double t : net) std::printf(" %10.3f", 1e3 * t);
        for (std::size_t tool = 1; tool < tools; ++tool) std::printf(" %10.3f", net[tool] / net[0]);
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 5) return make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "draw" && (argc == 3 || argc == 4)) return draw(argv[2], argc == 4 ? std::atoi(argv[3]) : 1);
    if (mode == "inprocess" && argc == 5) return inprocess(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (mode == "compare" && argc >= 7) {
        char self[4096];
        const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
        if (len <= 0) return 1;
        self[len] = 0;
        return compare(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], self, std::getenv("PICTURE_BEFORE"),
                       std::vector<std::string>(argv + 5, argv + argc));
    }
    std::fprintf(stderr,
                 "usage: %s make FILE WIDTH HEIGHT | draw FILE [COUNT] | inprocess ROUNDS COUNT FILE |\n"
                 "       compare ROUNDS RUNS DJPEG TINY FILE...\n",
                 argv[0]);
    return 2;
}

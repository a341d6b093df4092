// bind RUNTIME CODE [DATA] -o IMAGE
// Writes a program image: the runtime's bytes, the code, the DATA area and the
// 8-byte trailer (data_len, code_len, little-endian), with the executable bit set.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/bytecode/encoder.h"

static bool read_file(const char* path, bc::Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int main(int argc, char** argv) {
    std::vector<const char*> inputs;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            output = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: bind RUNTIME CODE [DATA] -o IMAGE\n"
                        "Appends CODE, the optional DATA area and the trailer to a copy of RUNTIME.\n");
            return 0;
        } else {
            inputs.push_back(argv[i]);
        }
    }
    if (!output || inputs.size() < 2 || inputs.size() > 3) {
        std::fprintf(stderr, "usage: bind RUNTIME CODE [DATA] -o IMAGE\n");
        return 1;
    }
    bc::Bytes parts[3];
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!read_file(inputs[i], parts[i])) {
            std::fprintf(stderr, "bind: cannot read %s: %s\n", inputs[i], std::strerror(errno));
            return 1;
        }
    }
    bc::Bytes image = bc::bind_image(parts[0], parts[1], parts[2]);
    std::string tmp = std::string(output) + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        if (!out) {
            std::fprintf(stderr, "bind: cannot write %s\n", output);
            std::remove(tmp.c_str());
            return 1;
        }
    }
    chmod(tmp.c_str(), 0755);
    if (std::rename(tmp.c_str(), output) != 0) {
        std::fprintf(stderr, "bind: cannot write %s: %s\n", output, std::strerror(errno));
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}

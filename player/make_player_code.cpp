// make_player_code OUT: writes the stored player program's code bytes to OUT.
#include <cstdio>
#include <fstream>

#include "player/player_program.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_player_code OUT\n");
        return 1;
    }
    bc::Bytes code = player::player_code();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    // A failed open or write leaves the stream in a failed state, and closing flushes what is
    // still buffered, so the one test below covers all three and decides the exit status.
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_player_code: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

// make_loops RUNTIME OUTDIR [SCALE]
// Encodes the benchmark loops as a compiler would and binds each onto a copy of the
// runtime: OUTDIR/numeric, string, gosub, len, end, and the jump programs jump-SIZE and
// far-SIZE. SCALE (default 1) divides every iteration count, for quick runs.
//
// The loops, as their source would read:
//   numeric  S = 0: FOR I = 1 TO 5000000: S = S + I * 2: NEXT: PRINT S
//   string   A$ = "abcdefghij": FOR I = 1 TO 1000000
//              A$ = A$ + "x": B$ = LEFT$(A$, 10): A$ = MID$(B$, 2, 9)
//            NEXT: PRINT A$
//   gosub    S = 0: FOR I = 1 TO 1000000: GOSUB 100: NEXT: PRINT S: END
//            100 S = S + 1: RETURN
//   len      A$ = 200 characters: S = 0: FOR I = 1 TO 1000000: S = S + LEN(A$): NEXT: PRINT S
//            (a function call in a numeric expression; counted by instructions only)
// FOR compiles to: the loop variable's start value, a FOR record with the step, and at
// the loop's head an IF on the loop test that leaves the loop when false;
// NEXT is the increment and a GOTO back to the head.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/bytecode/encoder.h"

using bc::binary;
using bc::Num;
using bc::Program;
using bc::Str;

namespace {

constexpr std::uint8_t kLoopTest = rt::numeric_item::loop_test;
constexpr std::uint8_t kEnd = rt::marker::end;
constexpr std::uint16_t kS = 0, kI = 1, kJ = 2;
constexpr std::uint16_t kA = 0, kB = 1;

// FOR var = 1 TO limit ... NEXT around the body the caller adds between the two.
void for_head(Program& p, std::uint16_t var, std::int32_t limit, const std::string& name) {
    p.let(bc::kDouble, var, Num::i32(1)).for_literal(1);
    p.label(name + "_head").if_not(binary(Num::var(var), Num::i32(limit), kLoopTest), name + "_done");
}
void for_next(Program& p, std::uint16_t var, const std::string& name) {
    p.let(bc::kDouble, var, Num::var(var) + Num::i32(1)).go_to(name + "_head");
    p.label(name + "_done");
}

Program numeric_loop(std::int32_t n) {
    Program p;
    p.let(bc::kDouble, kS, Num::i32(0));
    for_head(p, kI, n, "loop");
    p.let(bc::kDouble, kS, Num::var(kS) + Num::var(kI) * Num::i32(2));
    for_next(p, kI, "loop");
    p.print_number_line(Num::var(kS)).end();
    return p;
}

Program string_loop(std::int32_t n) {
    Program p;
    p.let(kA, Str::lit("abcdefghij"));
    for_head(p, kI, n, "loop");
    p.let(kA, Str::var(kA) + Str::lit("x"));
    p.let(kB, Str::call(rt::code::fn_LEFT, {Str::var(kA).encode(), Num::i32(10).encode()}));
    p.let(kA, Str::call(rt::code::fn_MID, {Str::var(kB).encode(), Num::i32(2).encode(), Num::i32(9).encode()}));
    for_next(p, kI, "loop");
    p.print(Str::var(kA)).line_end().end();
    return p;
}

Program gosub_loop(std::int32_t n) {
    Program p;
    p.let(bc::kDouble, kS, Num::i32(0));
    for_head(p, kI, n, "loop");
    p.gosub("sub");
    for_next(p, kI, "loop");
    p.print_number_line(Num::var(kS)).end();
    p.label("sub").let(bc::kDouble, kS, Num::var(kS) + Num::i32(1)).return_();
    return p;
}

Program len_loop(std::int32_t n) {
    Program p;
    p.let(kA, Str::lit(std::string(200, 'x'))).let(bc::kDouble, kS, Num::i32(0));
    for_head(p, kI, n, "loop");
    p.let(bc::kDouble, kS, Num::var(kS) + Num::call(rt::code::fn_LEN, {Str::var(kA).encode()}));
    for_next(p, kI, "loop");
    p.print_number_line(Num::var(kS)).end();
    return p;
}

// A loop of `jumps` GOTOs spread evenly over `size` bytes of code: each block is a
// GOTO to the next block and padding that is never executed (END bytes, so a wrong
// jump would show). The last block counts the lap and goes back to the head.
constexpr std::size_t kStride = 64;

// The label of block b, built by appending: GCC 12 reports a false -Wrestrict inside
// libstdc++ for a literal + std::string at -O2 and above.
std::string block_label(std::size_t b) {
    std::string label = "b";
    label += std::to_string(b);
    return label;
}

Program jump_chain(std::size_t size, std::int64_t total_jumps, std::int64_t& jumps) {
    std::size_t blocks = size / kStride;
    std::int32_t laps = std::int32_t(std::max<std::int64_t>(1, total_jumps / std::int64_t(blocks)));
    jumps = std::int64_t(laps) * std::int64_t(blocks);
    Program p;
    for_head(p, kJ, laps, "lap");
    for (std::size_t b = 0; b < blocks; ++b) {
        std::size_t start = p.size();
        p.go_to(block_label(b));
        while (p.size() < start + kStride) p.byte(kEnd);
        p.label(block_label(b));
    }
    for_next(p, kJ, "lap");
    p.print_number_line(Num::var(kJ)).end();
    return p;
}

// Jumps back and forth between the two ends of `size` bytes of code: every jump
// crosses the whole program, the pattern of a main loop calling a distant routine.
Program far_jumps(std::size_t size, std::int32_t trips) {
    Program p;
    for_head(p, kJ, trips, "trip");
    p.go_to("far");
    p.byte(kEnd);  // never executed
    p.label("back");
    for_next(p, kJ, "trip");
    p.print_number_line(Num::var(kJ)).end();
    while (p.size() < size) p.byte(kEnd);
    p.label("far").go_to("back");
    return p;
}

bool write_image(const bc::Bytes& runtime, const Program& program, const std::string& path) {
    bc::Bytes image = bc::bind_image(runtime, program.finish());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_loops: cannot write %s\n", path.c_str());
        return false;
    }
    chmod(path.c_str(), 0755);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_loops RUNTIME OUTDIR [SCALE]\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    bc::Bytes runtime((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (runtime.empty()) {
        std::fprintf(stderr, "make_loops: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string dir = argv[2];
    int scale = argc > 3 ? std::atoi(argv[3]) : 1;
    if (scale < 1) scale = 1;

    bool ok = write_image(runtime, numeric_loop(5000000 / scale), dir + "/numeric") &&
              write_image(runtime, string_loop(1000000 / scale), dir + "/string") &&
              write_image(runtime, gosub_loop(1000000 / scale), dir + "/gosub") &&
              write_image(runtime, len_loop(1000000 / scale), dir + "/len") &&
              write_image(runtime, Program().end(), dir + "/end");
    // The jump programs' work, for the script: name and the GOTOs (or round trips) run.
    for (std::size_t kib : {16, 64, 256, 1024, 4096, 16384}) {
        std::string name = std::to_string(kib) + "k";
        std::int64_t jumps = 0;
        std::int32_t trips = 100000 / scale;
        ok = ok && write_image(runtime, jump_chain(kib * 1024, 10000000 / scale, jumps), dir + "/jump-" + name) &&
             write_image(runtime, far_jumps(kib * 1024, trips), dir + "/far-" + name);
        std::printf("jump-%s %lld\nfar-%s %d\n", name.c_str(), static_cast<long long>(jumps), name.c_str(), trips);
    }
    return ok ? 0 : 1;
}

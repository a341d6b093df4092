// Encoding of the graphics statements and POINT for the tests.
#pragma once

#include <initializer_list>
#include <string>

#include "tools/bytecode/encoder.h"

namespace gx {

using bc::Num;
using bc::Program;
using bc::Str;

// Appends graphics statements to a bc::Program in the order the helpers are called. Each statement
// starts with group number 2 and a code, followed by the encoding of each operand in list order,
// so a helper's list must match its statement's operand order. Helpers return the program they
// were given, so calls can be chained. The exception is point, which builds an expression and
// emits nothing until read_point assigns it to a variable.
inline Program& graphics(Program& p, int code, std::initializer_list<Num> operands) {
    p.statement(2, std::uint8_t(code));
    for (const Num& n : operands) p.raw(n.encode());
    return p;
}
inline Program& set_mode(Program& p, const Num& mode) { return graphics(p, 0, {mode}); }
inline Program& set_mode(Program& p, int mode) { return set_mode(p, Num::i32(mode)); }
inline Program& draw_line(Program& p, int x1, int y1, int x2, int y2, int c) {
    return graphics(p, 2, {Num::i32(x1), Num::i32(y1), Num::i32(x2), Num::i32(y2), Num::i32(c)});
}
inline Program& draw_rect(Program& p, int x1, int y1, int x2, int y2, int c) {
    return graphics(p, 3, {Num::i32(x1), Num::i32(y1), Num::i32(x2), Num::i32(y2), Num::i32(c)});
}
inline Program& fill_rect(Program& p, int x1, int y1, int x2, int y2, int c) {
    return graphics(p, 4, {Num::i32(x1), Num::i32(y1), Num::i32(x2), Num::i32(y2), Num::i32(c)});
}
// The radius stays a Num so that a test can pass a fraction such as 9.5, which an int parameter
// would cut to 9.
inline Program& draw_circle(Program& p, int x, int y, const Num& radius, int c) {
    return graphics(p, 5, {Num::i32(x), Num::i32(y), radius, Num::i32(c)});
}
inline Program& paint(Program& p, int x, int y, int c, const Num& ignored) {
    return graphics(p, 6, {Num::i32(x), Num::i32(y), Num::i32(c), ignored});
}
inline Program& pset(Program& p, int x, int y, int c) { return graphics(p, 8, {Num::i32(x), Num::i32(y), Num::i32(c)}); }
// The path is a Str, which graphics cannot take in its list of Num, so the statement is built by
// hand: path first, then x, y and scale.
inline Program& picture(Program& p, const std::string& path, int x, int y, int scale) {
    p.statement(2, 1).raw(Str::lit(path).encode());
    for (int v : {x, y, scale}) p.raw(Num::i32(v).encode());
    return p;
}
inline Num point(int x, int y) { return Num::call(2, 7, {Num::i32(x).encode(), Num::i32(y).encode()}); }
// Numeric variable `index` = POINT(x, y).
inline Program& read_point(Program& p, std::uint16_t index, int x, int y) {
    return p.let(bc::kDouble, index, point(x, y));
}

}  // namespace gx

// The items of a numeric expression: literals, operators and the loop test, shared by
// the numeric evaluator and the statement loop's own evaluation of plain expressions.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "expr/string_parts.h"
#include "core/arithmetic.h"
#include "core/bytecodes.h"
#include "core/context.h"
#include "core/convert.h"
#include "core/extended_float.h"

namespace rt::numeric {

// Whether the loop goes on (A <= B counting up, A >= B counting down); when it ends,
// the FOR record is popped. The step is the top FOR record's, or 1 when no record is
// waiting (the record below the first).
inline bool loop_goes_on(Runtime& rt, double a, double b) {
    const ForRecord& top = rt.for_stack[unsigned(rt.for_depth)];
    // Branches rather than a selected comparison: the loop's direction and its going
    // on are both predictable, and this is a few instructions shorter. Counting up by
    // a literal step, the commonest, is tested first.
    if (top.direction == ForRecord::up) [[likely]] {
        if (a <= b) return true;
    } else if (top.direction == ForRecord::by_variable && rt.vars.numeric(top.variable) > 0) {
        if (a <= b) return true;
    } else if (a >= b) {
        return true;
    }
    if (rt.for_depth > 0) --rt.for_depth;
    return false;
}

// The loop test as an item's value: -1 while the loop goes on, else 0.
inline double loop_test(Runtime& rt, double a, double b) { return loop_goes_on(rt, a, b) ? -1.0 : 0.0; }

using arith::binary;
using arith::complement;
using arith::modulo;
using arith::power;

// =: -1 or 0; with fewer than two operands 0, without comparing.
inline double equal(int operands, double a, double b) {
    if (operands < 2) return 0.0;
    return arith::equal(a, b);
}

// One case per plain binary operator, by its name in numeric_item, for the
// evaluators' switches and labels; APPLY(name, ...) is given the other arguments.
#define RT_BINARY_CASES(APPLY, ...) \
    APPLY(op_and, __VA_ARGS__) APPLY(op_or, __VA_ARGS__) APPLY(op_xor, __VA_ARGS__) APPLY(add, __VA_ARGS__) \
    APPLY(subtract, __VA_ARGS__) APPLY(multiply, __VA_ARGS__) APPLY(divide, __VA_ARGS__) \
    APPLY(modulo, __VA_ARGS__) APPLY(not_equal, __VA_ARGS__) APPLY(greater, __VA_ARGS__) \
    APPLY(less, __VA_ARGS__) APPLY(greater_equal, __VA_ARGS__) APPLY(less_equal, __VA_ARGS__)

// Operand fields, read either straight from the stream's buffer (when the whole item
// is known to be there) or through the stream's own reads (near the buffer's end,
// where a field may cross into the next window or meet the end of the file).
struct BufferReader {
    const std::uint8_t*& p;
    int u8() { return *p++; }
    std::uint16_t u16() {
        std::uint16_t v = load_u16(p);
        p += 2;
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        p += 4;
        return v;
    }
    std::uint64_t u64() {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        p += 8;
        return v;
    }
    void block10(std::uint8_t out[10]) {
        std::memcpy(out, p, 10);
        p += 10;
    }
};

// The longest item whose bytes a BufferReader may take: lit_f80 and its 10 bytes.
constexpr std::ptrdiff_t kLongestItem = 11;

// One literal operand (lit_u8 to lit_f80) after its code byte.
template <int C, typename Reader>
[[gnu::always_inline]] inline double literal(Reader r) {
    if constexpr (C == numeric_item::lit_u8) {
        int x = r.u8();
        return x < 0 ? 0.0 : double(x);
    }
    if constexpr (C == numeric_item::lit_i16) return double(std::int16_t(r.u16()));
    if constexpr (C == numeric_item::lit_u16) return double(r.u16());
    if constexpr (C == numeric_item::lit_i32) return double(std::int32_t(r.u32()));
    if constexpr (C == numeric_item::lit_u32) return double(r.u32());
    if constexpr (C == numeric_item::lit_f32) {
        std::uint32_t bits = r.u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    if constexpr (C == numeric_item::lit_f64) {
        std::uint64_t bits = r.u64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    if constexpr (C == numeric_item::lit_f80) {
        std::uint8_t bytes[kExtendedSize] = {};
        r.block10(bytes);
        return extended_to_double(bytes);
    }
}

// The literals of plain expressions, by name: all but lit_f80.
#define RT_LITERAL_CASES(APPLY, ...) \
    APPLY(lit_u8, __VA_ARGS__) APPLY(lit_i16, __VA_ARGS__) APPLY(lit_u16, __VA_ARGS__) \
    APPLY(lit_i32, __VA_ARGS__) APPLY(lit_u32, __VA_ARGS__) APPLY(lit_f32, __VA_ARGS__) APPLY(lit_f64, __VA_ARGS__)

// Plain expressions (expr/numeric_plain.inc): literals (lit_u8 to lit_f64), numeric
// scalars, elements of numeric arrays with a short subscript, LEN and ASC of string
// scalars, FIX and ABS of numeric scalars (scalar_text_call), the calls of
// text_function_call, and operators other than ^, short enough that the stack cannot overflow and lying wholly inside the buffer.
// Such an expression reads nothing but its own bytes and the scalars it names, and
// calls nothing but the loop test, so it is tried without bookkeeping and abandoned
// at the first item outside that set, with the FOR stack put back as it was; the
// full evaluator then starts over.
constexpr int kPlainStack = 16;
// The longest item taken here: lit_f64 and its 8 bytes.
constexpr std::ptrdiff_t kLongestPlainItem = 9;
// Items are taken only this far into the expression. Every push takes two bytes or
// more, except a NOT on the empty stack (one byte, and the stack is never empty
// again), so the stack always has room for the push.
constexpr std::ptrdiff_t kPlainReach = 2 * kPlainStack - 4;

// The operands of the commonest shapes (lit_i16, lit_i32 and variable) at p: the
// operand's length, or 0 for any other code.
[[gnu::always_inline]] inline int short_operand(const Runtime& rt, const std::uint8_t* p, double& v) {
    switch (p[0]) {
        case numeric_item::lit_i16: v = double(std::int16_t(load_u16(p + 1))); return 3;
        case numeric_item::lit_i32: v = double(load_i32(p + 1)); return 5;
        case numeric_item::variable: v = rt.vars.numeric(load_u16(p + 1)); return 3;
        default: return 0;
    }
}

// A op B for the operators that only combine two operands (RT_BINARY_CASES and =):
// false for any other code.
[[gnu::always_inline]] inline bool short_binary(int op, double a, double b, double& r) {
    // + and * first: tested alone they are shorter than the jump through the table.
    if (op == numeric_item::add) {
        r = binary<numeric_item::add>(a, b);
        return true;
    }
    if (op == numeric_item::multiply) {
        r = binary<numeric_item::multiply>(a, b);
        return true;
    }
    switch (op) {
#define RT_APPLY(name, ...) \
    case numeric_item::name: r = binary<numeric_item::name>(a, b); return true;
        RT_BINARY_CASES(RT_APPLY)
#undef RT_APPLY
        case numeric_item::equal: r = equal(2, a, b); return true;
        default: return false;
    }
}

// The commonest shapes of all, taken straight from p (with at least kShortReach
// bytes buffered): one operand; two and an operator (a counter step, a comparison,
// a FOR loop's test); three and two operators, either after the first two
// (A + B * C) or one after each of the last two (A * B + C). Returns 0 with v[0]
// the value and p past the terminator. Any other shape that starts with such
// operands has what they left pushed: returns how many values (1 or 2) are on v,
// with p past the items they came from; -1 when the first item is no such operand
// (nothing read).
constexpr std::ptrdiff_t kShortReach = 18;  // three 5-byte operands, two operators and the terminator

//
// Operand reads one operand (short_operand, or element_operand below); without
// kLoopTest a loop test is not one of the shapes, so a shape that is not taken has
// changed nothing.
template <auto Operand = short_operand, bool kLoopTest = true>
[[gnu::always_inline]] inline int short_expression(Runtime& rt, const std::uint8_t*& p, double* v) {
    const int la = Operand(rt, p, v[0]);
    if (la == 0) return -1;
    if (p[la] == marker::terminator) {
        p += la + 1;
        return 0;
    }
    const int lb = Operand(rt, p + la, v[1]);
    if (lb == 0) {
        p += la;
        return 1;
    }
    const std::uint8_t* op = p + la + lb;
    if (op[1] != marker::terminator) {
        double c;
        if (const int lc = Operand(rt, op, c)) {
            // A B C op op: B op C first.
            const std::uint8_t* inner = op + lc;
            if (inner[2] != marker::terminator || !short_binary(inner[0], v[1], c, v[1])) {
                p = op;
                return 2;
            }
            if (!short_binary(inner[1], v[0], v[1], v[0])) {
                p = inner + 1;
                return 2;
            }
            p = inner + 3;
            return 0;
        }
        // A B op C op: A op B first.
        if (!short_binary(op[0], v[0], v[1], v[0])) {
            p = op;
            return 2;
        }
        const int lc2 = Operand(rt, op + 1, v[1]);
        const std::uint8_t* outer = op + 1 + lc2;
        if (lc2 == 0 || outer[1] != marker::terminator || !short_binary(outer[0], v[0], v[1], v[0])) {
            p = op + 1;
            return 1;
        }
        p = outer + 2;
        return 0;
    }
    // A FOR loop's step and test come first: every loop runs them.
    if (op[0] == numeric_item::add) {
        v[0] = binary<numeric_item::add>(v[0], v[1]);
    } else if (kLoopTest && op[0] == numeric_item::loop_test) {
        v[0] = loop_test(rt, v[0], v[1]);
    } else if (!short_binary(op[0], v[0], v[1], v[0])) {
        p = op;
        return 2;
    }
    p = op + 2;
    return 0;
}

// The same operands and an element of a numeric array whose subscript is one of the
// short shapes without a loop test, so that an element not taken has changed nothing
// (the subscript is read one level deeper: the caller sees that this level is
// allowed). The buffer ends at the stream's limit; an element is taken only where
// its subscript's shape and the 13 bytes a short shape may read after an operand
// lie in it, so short_expression<element_operand> needs kShortReach bytes at its
// start, as with short operands alone.
constexpr std::ptrdiff_t kAfterOperand = 13;  // an operand, two operators, an operand and the terminator
[[gnu::always_inline]] inline int element_operand(Runtime& rt, const std::uint8_t* p, double& v) {
    if (p[0] != numeric_item::element) return short_operand(rt, p, v);
    const std::uint8_t* const lim = rt.prog.limit();
    if (p[1] != kind_byte::numeric_element || lim - p < 4 + kShortReach) return 0;
    const std::uint8_t* subscript = p + 4;
    double index[2];
    if (short_expression<short_operand, false>(rt, subscript, index) != 0 || lim - subscript < kAfterOperand) return 0;
    v = rt.vars.element(load_u16(p + 2), subscript_to_int32(index[0]));
    return int(subscript - p);
}

// A call of LEN or ASC of a string scalar, or of FIX or ABS of a numeric scalar, at p,
// the byte after the call's code: the group, the code, the scalar's item and index and
// the terminator (6 bytes, within kLongestPlainItem of the call's code). Gives the
// function's value and the bytes it takes, or 0 for any other call and where the
// function would not read the scalar where it lies (a text long enough to be measured
// against the limits, or nested too deep: the function's argument is read one level
// deeper than the expression).
[[gnu::noinline]] inline int scalar_text_call(const Runtime& rt, const std::uint8_t* p, double& v) {
    static_assert(code::fn_LEN.group == 0 && code::fn_ASC.group == 0 && code::fn_FIX.group == 0 &&
                  code::fn_ABS.group == 0);
    if (p[0] != code::fn_LEN.group || p[5] != marker::terminator || rt.eval_depth + 1 >= kMaxEvalDepth) return 0;
    if (p[2] == string_item::variable) [[likely]] {
        if (p[1] != code::fn_LEN.code && p[1] != code::fn_ASC.code) return 0;
        const std::string_view s = rt.vars.string(load_u16(p + 3));
        if (s.size() > kLargeText) return 0;
        v = p[1] == code::fn_LEN.code ? length_of(s) : code_of_first(s);
        return 6;
    }
    if (p[2] != numeric_item::variable || (p[1] != code::fn_FIX.code && p[1] != code::fn_ABS.code)) return 0;
    const double x = rt.vars.numeric(load_u16(p + 3));
    v = p[1] == code::fn_FIX.code ? arith::fix(x) : std::fabs(x);
    return 6;
}

// Calls that read texts where they lie, beyond scalar_text_call's: VAL of a string
// scalar or a literal, and LEN, ASC and VAL of LEFT, RIGHT or MID of a string scalar
// with plain numbers, and INSTR of a plain start and two such texts, lying before
// lim, at p as for scalar_text_call: the function's value and the bytes it takes, or
// 0 (nothing read) for anything else. They make no texts and change nothing.
int text_function_call(const Runtime& rt, const std::uint8_t* p, const std::uint8_t* lim, double& v);

// The last place an item of a plain expression starting at p may start, with the
// buffered bytes ending at limit (at least kLongestPlainItem bytes after p).
inline const std::uint8_t* plain_last(const std::uint8_t* p, const std::uint8_t* limit) {
    return std::min(limit - kLongestPlainItem, p + kPlainReach);
}

}  // namespace rt::numeric

// The items of a numeric expression: literals, operators and the loop test, shared by
// the numeric evaluator and the statement loop's own evaluation of plain expressions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/context.h"
#include "runtime/convert.h"

namespace rt::numeric {

// An 80-bit x87 extended value, rounded to double.
inline double extended_to_double(const std::uint8_t bytes[10]) {
    static_assert(sizeof(long double) >= 10, "x87 extended precision expected");
    long double v = 0;
    std::memcpy(&v, bytes, 10);
    return double(v);
}

// Whether the loop test's step counts upward (is greater than 0): the step is the
// top FOR record's, or 1 when no record is waiting. A literal step is compared as the
// integer it is.
inline bool loop_counts_up(const Runtime& rt) {
    if (rt.for_depth == 0) return true;  // no FOR record waiting: count upward
    const ForRecord& top = rt.for_stack[std::size_t(rt.for_depth - 1)];
    return top.kind == 22 ? rt.vars.numeric(top.value) > 0 : std::int16_t(top.value) > 0;
}

// The loop test: -1 while the loop goes on; 0, with the FOR record popped, when it ends.
inline double loop_test(Runtime& rt, double a, double b) {
    bool result = loop_counts_up(rt) ? a <= b : a >= b;
    if (!result && rt.for_depth > 0) --rt.for_depth;
    return result ? -1.0 : 0.0;
}

inline double modulo(double a, double b) {
    if (b == 0.0) return 0.0;
    std::int32_t ia = to_int32(a), ib = to_int32(b);
    if (ib == 0 || ib == -1) return 0.0;  // x MOD -1 is 0 (and INT32_MIN / -1 must not trap)
    return double(ia % ib);
}

// The operators that only combine A and B: 40 to 42, 44 to 47, 49 and 51 to 55.
template <int C>
[[gnu::always_inline]] inline double binary(double a, double b) {
    if constexpr (C == 40) return double(to_int32(a) & to_int32(b));
    if constexpr (C == 41) return double(to_int32(a) | to_int32(b));
    if constexpr (C == 42) return double(to_int32(a) ^ to_int32(b));
    if constexpr (C == 44) return a + b;
    if constexpr (C == 45) return a - b;
    if constexpr (C == 46) return a * b;
    if constexpr (C == 47) return b == 0.0 ? 0.0 : a / b;
    if constexpr (C == 49) return modulo(a, b);
    if constexpr (C == 51) return a != b ? -1.0 : 0.0;
    if constexpr (C == 52) return a > b ? -1.0 : 0.0;
    if constexpr (C == 53) return a < b ? -1.0 : 0.0;
    if constexpr (C == 54) return a >= b ? -1.0 : 0.0;
    if constexpr (C == 55) return a <= b ? -1.0 : 0.0;
}

// One case per plain binary operator, for the evaluators' switches.
#define RT_BINARY_CASES(APPLY) \
    APPLY(40) APPLY(41) APPLY(42) APPLY(44) APPLY(45) APPLY(46) APPLY(47) APPLY(49) \
    APPLY(51) APPLY(52) APPLY(53) APPLY(54) APPLY(55)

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

// The longest item whose bytes a BufferReader may take: code 18 and its 10 bytes.
constexpr std::ptrdiff_t kLongestItem = 11;

// One literal operand (codes 11 to 18) after its code byte.
template <int C, typename Reader>
[[gnu::always_inline]] inline double literal(Reader r) {
    if constexpr (C == 11) {
        int x = r.u8();
        return x < 0 ? 0.0 : double(x);
    }
    if constexpr (C == 12) return double(std::int16_t(r.u16()));
    if constexpr (C == 13) return double(r.u16());
    if constexpr (C == 14) return double(std::int32_t(r.u32()));
    if constexpr (C == 15) return double(r.u32());
    if constexpr (C == 16) {
        std::uint32_t bits = r.u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return double(f);
    }
    if constexpr (C == 17) {
        std::uint64_t bits = r.u64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    if constexpr (C == 18) {
        std::uint8_t bytes[10] = {};
        r.block10(bytes);
        return extended_to_double(bytes);
    }
}

#define RT_LITERAL_CASES(APPLY) APPLY(11) APPLY(12) APPLY(13) APPLY(14) APPLY(15) APPLY(16) APPLY(17)

// Plain expressions (expr/numeric_plain.inc): literals (codes 11 to 17), numeric
// scalars and operators other than ^, short enough that the stack cannot overflow
// and lying wholly inside the buffer. Such an expression reads nothing but its own
// bytes and calls nothing but the loop test, so it is tried without bookkeeping and
// abandoned at the first item outside that set, with the FOR stack put back as it
// was; the full evaluator then starts over.
constexpr int kPlainStack = 16;
// The longest item taken here: code 17 and its 8 bytes.
constexpr std::ptrdiff_t kLongestPlainItem = 9;
// Items are taken only this far into the expression. Every push takes two bytes or
// more, except a NOT on the empty stack (one byte, and the stack is never empty
// again), so the stack always has room for the push.
constexpr std::ptrdiff_t kPlainReach = 2 * kPlainStack - 4;

// The operands of the commonest shapes (codes 12, 14 and 22) at p: the operand's
// length, or 0 for any other code.
[[gnu::always_inline]] inline int short_operand(const Runtime& rt, const std::uint8_t* p, double& v) {
    switch (p[0]) {
        case 12: v = double(std::int16_t(load_u16(p + 1))); return 3;
        case 14: v = double(load_i32(p + 1)); return 5;
        case 22: v = rt.vars.numeric(load_u16(p + 1)); return 3;
        default: return 0;
    }
}

// The commonest shapes of all, taken straight from p (with at least kShortReach
// bytes buffered): one operand, or two and an operator (a counter step, a comparison,
// a FOR loop's test). Returns 0 with v[0] the value and p past the terminator. Any
// other shape that starts with such operands has them pushed: returns how many (1 or
// 2) are on v, with p past them; -1 when the first item is no such operand (nothing
// read).
constexpr std::ptrdiff_t kShortReach = 12;  // two 5-byte operands, the operator and 29

[[gnu::always_inline]] inline int short_expression(Runtime& rt, const std::uint8_t*& p, double* v) {
    const int la = short_operand(rt, p, v[0]);
    if (la == 0) return -1;
    if (p[la] == 29) {
        p += la + 1;
        return 0;
    }
    const int lb = short_operand(rt, p + la, v[1]);
    if (lb == 0) {
        p += la;
        return 1;
    }
    const std::uint8_t* op = p + la + lb;
    if (op[1] != 29) {
        p = op;
        return 2;
    }
    // A FOR loop's test and step come first: every loop runs them.
    if (op[0] == 56) {
        v[0] = loop_test(rt, v[0], v[1]);
    } else if (op[0] == 44) {
        v[0] = v[0] + v[1];
    } else {
        switch (op[0]) {
#define RT_APPLY(code) \
    case code: v[0] = binary<code>(v[0], v[1]); break;
            RT_BINARY_CASES(RT_APPLY)
#undef RT_APPLY
            case 50: v[0] = v[0] == v[1] ? -1.0 : 0.0; break;
            default:
                p = op;
                return 2;
        }
    }
    p = op + 2;
    return 0;
}

// The last place an item of a plain expression starting at p may start, with the
// buffered bytes ending at limit (at least kLongestPlainItem bytes after p).
inline const std::uint8_t* plain_last(const std::uint8_t* p, const std::uint8_t* limit) {
    return std::min(limit - kLongestPlainItem, p + kPlainReach);
}

}  // namespace rt::numeric

// The numeric evaluator. One activation per expression (and per nested subscript or
// function argument), each with its own stack of 100 doubles.
//
// Three ways in, tried in order: the commonest shapes taken straight (one operand,
// or two and an operator), a bookkeeping-free loop for plain expressions, and the
// full evaluator. The first two read only the buffered bytes and give up, having
// changed nothing, at anything they do not take; all three give the same results.
//
// Beyond the limits: a push onto a full stack is dropped; an operator on an empty
// stack takes 0 for its operands; activations nested deeper than kMaxEvalDepth are
// not started (the bytes are then read by the enclosing expression); the end of the
// file ends the expression.
#include "expr/numeric_eval.h"

#include <cmath>
#include <cstring>

#include "runtime/context.h"
#include "runtime/convert.h"
#include "runtime/handlers.h"

namespace rt {

namespace {

constexpr int kStackSize = 100;

// An 80-bit x87 extended value, rounded to double.
double extended_to_double(const std::uint8_t bytes[10]) {
    static_assert(sizeof(long double) >= 10, "x87 extended precision expected");
    long double v = 0;
    std::memcpy(&v, bytes, 10);
    return double(v);
}

struct Stack {
    double v[kStackSize];
    int n = 0;

    void push(double x) {
        if (n < kStackSize) v[n++] = x;
    }
    double pop() { return n > 0 ? v[--n] : 0.0; }
    // The two operands of a binary operator: B is the top; A is below it, or 0.
    void pop2(double& a, double& b) {
        b = pop();
        a = pop();
    }
};

// The loop test's step: from the top FOR record, or 1 when no record is waiting.
double loop_step(const Runtime& rt) {
    if (rt.for_depth == 0) return 1.0;  // no FOR record waiting: count upward
    const ForRecord& top = rt.for_stack[std::size_t(rt.for_depth - 1)];
    return top.kind == 22 ? rt.vars.numeric(top.value) : double(std::int16_t(top.value));
}

bool loop_holds(double step, double a, double b) { return step > 0 ? a <= b : a >= b; }

double loop_test(Runtime& rt, double a, double b) {
    bool result = loop_holds(loop_step(rt), a, b);
    if (!result && rt.for_depth > 0) --rt.for_depth;
    return result ? -1.0 : 0.0;
}

double modulo(double a, double b) {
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

// A function call: the group byte and, for groups 0, 2 and 4, the code byte.
// False when nothing is pushed.
bool call_function(Runtime& rt, double& result) {
    ProgramStream& ps = rt.prog;
    int group = ps.read_byte();
    if (group != 0 && group != 2 && group != 4) return false;
    int code = ps.read_byte();
    if (code < 0) return false;
    NumericFunction f = kNumericFunctions[std::size_t(group)][std::size_t(code)];
    if (!f) return false;
    result = f(rt);
    return true;
}

// Operand fields, read either straight from the stream's buffer (when the whole item
// is known to be there) or through the stream's own reads (near the buffer's end,
// where a field may cross into the next window or meet the end of the file).
struct BufferReader {
    const std::uint8_t*& p;
    int u8() { return *p++; }
    std::uint16_t u16() {
        std::uint16_t v = std::uint16_t(p[0] | (p[1] << 8));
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

struct StreamReader {
    ProgramStream& ps;
    int u8() { return ps.read_byte(); }
    std::uint16_t u16() { return ps.read_u16(); }
    std::uint32_t u32() { return ps.read_u32(); }
    std::uint64_t u64() { return ps.read_u64(); }
    void block10(std::uint8_t out[10]) { ps.read_block(out, 10); }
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

// The items that call out (array subscripts, functions), read through the stream.
// False when nothing is pushed.
bool array_element(Runtime& rt, double& value) {
    ProgramStream& ps = rt.prog;
    if (ps.read_byte() != 12) return false;
    std::uint16_t array = ps.read_u16();
    std::int32_t index = to_int32(eval_numeric(rt));
    value = rt.vars.element(array, index);
    return true;
}

// An operand item (codes 11 to 18 and 22) read through the stream, after its code
// byte. False for any other code.
bool stream_operand(Runtime& rt, int c, double& value) {
    ProgramStream& ps = rt.prog;
    switch (c) {
#define RT_READ(code) \
    case code: value = literal<code>(StreamReader{ps}); return true;
        RT_LITERAL_CASES(RT_READ)
        RT_READ(18)
#undef RT_READ
        case 22: value = rt.vars.numeric(ps.read_u16()); return true;
        default: return false;
    }
}

// The common case first: an expression of literals (codes 11 to 17), numeric scalars
// and operators other than ^, with at most 16 entries and one loop test, lying wholly
// inside the buffer. Such an expression reads nothing but its own bytes and calls
// nothing, so it is tried without any bookkeeping and abandoned, with nothing
// changed, at the first item outside that set; the full evaluator then starts over.
// The loop test's pop of the FOR record is made only once the expression is done.
constexpr int kSimpleStack = 16;

[[gnu::always_inline]] inline bool eval_simple(Runtime& rt, double& result) {
    ProgramStream& ps = rt.prog;
    const std::uint8_t* p = ps.cursor();
    // An item starts at most here, so that its longest form (code 17 and 8 bytes) fits.
    std::uintptr_t last_start = std::uintptr_t(ps.limit()) - 9;
    if (ps.limit() - p < 9) return false;
    double v[kSimpleStack];
    int n = 0;
    bool tested = false, pop_record = false;
    for (;;) {
        if (std::uintptr_t(p) > last_start) return false;
        std::uint8_t c = *p++;
        switch (c) {
            case 29:
                result = n > 0 ? v[0] : 0.0;
                ps.set_cursor(p);
                if (pop_record && rt.for_depth > 0) --rt.for_depth;
                return true;
#define RT_PUSH(code) \
    case code: \
        if (n == kSimpleStack) return false; \
        v[n++] = literal<code>(BufferReader{p}); \
        break;
            RT_LITERAL_CASES(RT_PUSH)
#undef RT_PUSH
            case 22:
                if (n == kSimpleStack) return false;
                v[n++] = rt.vars.numeric(BufferReader{p}.u16());
                break;
            case 18: case 30: case 33: case 48:
                return false;
            case 43:
                if (n == 0)
                    v[n++] = -1.0;  // NOT 0
                else
                    v[n - 1] = double(~to_int32(v[n - 1]));
                break;
            case 50:
                if (n <= 1) {
                    v[0] = 0.0;  // with a single operand, = gives 0 without comparing
                    n = 1;
                } else {
                    --n;
                    v[n - 1] = v[n - 1] == v[n] ? -1.0 : 0.0;
                }
                break;
#define RT_APPLY(code) \
    case code: \
        if (n >= 2) { \
            --n; \
            v[n - 1] = binary<code>(v[n - 1], v[n]); \
        } else { \
            v[0] = binary<code>(0.0, n > 0 ? v[0] : 0.0); \
            n = 1; \
        } \
        break;
            RT_BINARY_CASES(RT_APPLY)
#undef RT_APPLY
            case 56: {
                if (tested) return false;  // a second test would see the first one's pop
                tested = true;
                double b = n > 0 ? v[--n] : 0.0;
                double a = n > 0 ? v[--n] : 0.0;
                bool holds = loop_holds(loop_step(rt), a, b);
                pop_record = !holds;
                v[n++] = holds ? -1.0 : 0.0;
                break;
            }
            // No meaning: skipped. Every byte value has its case, so the switch needs
            // no range test.
            case 0 ... 10: case 19 ... 21: case 23 ... 28: case 31: case 32: case 34 ... 39:
            case 57 ... 255:
                break;
        }
    }
}

// The operands of the commonest shapes (codes 12, 14 and 22) read at p: the
// operand's length, or 0 for any other code.
[[gnu::always_inline]] inline int plain_operand(const Runtime& rt, const std::uint8_t* p, double& v) {
    switch (p[0]) {
        case 12: v = double(std::int16_t(std::uint16_t(p[1] | (p[2] << 8)))); return 3;
        case 14: {
            std::int32_t x;
            std::memcpy(&x, p + 1, 4);
            v = double(x);
            return 5;
        }
        case 22: v = rt.vars.numeric(std::uint16_t(p[1] | (p[2] << 8))); return 3;
        default: return 0;
    }
}

// The commonest shapes of all, taken straight: one plain operand, or two and an
// operator (a counter step, a comparison, a FOR loop's test).
[[gnu::always_inline]] inline bool eval_short(Runtime& rt, double& result) {
    ProgramStream& ps = rt.prog;
    const std::uint8_t* p = ps.cursor();
    if (ps.limit() - p < 12) return false;  // two 5-byte operands, the operator and 29
    double a, b;
    int la = plain_operand(rt, p, a);
    if (la == 0) return false;
    if (p[la] == 29) {
        result = a;
        ps.set_cursor(p + la + 1);
        return true;
    }
    int lb = plain_operand(rt, p + la, b);
    if (lb == 0) return false;
    const std::uint8_t* op = p + la + lb;
    if (op[1] != 29) return false;
    switch (op[0]) {
#define RT_APPLY(code) \
    case code: result = binary<code>(a, b); break;
        RT_BINARY_CASES(RT_APPLY)
#undef RT_APPLY
        case 50: result = a == b ? -1.0 : 0.0; break;
        case 56: result = loop_test(rt, a, b); break;
        default: return false;
    }
    ps.set_cursor(op + 2);
    return true;
}

double eval_full(Runtime& rt);

}  // namespace

double eval_numeric(Runtime& rt) {
    if (rt.eval_depth >= kMaxEvalDepth) return 0.0;
    double result;
    if (eval_short(rt, result) || eval_simple(rt, result)) return result;
    return eval_full(rt);
}

namespace {

__attribute__((noinline)) double eval_full(Runtime& rt) {
    ++rt.eval_depth;
    struct DepthGuard {
        Runtime& rt;
        ~DepthGuard() { --rt.eval_depth; }
    } guard{rt};

    ProgramStream& ps = rt.prog;
    Stack st;
    st.v[0] = 0.0;
    // Items are read from a local copy of the stream's read pointer while a whole item
    // fits in the buffer; the pointer goes back to the stream before anything else
    // reads from it.
    const std::uint8_t* p = ps.cursor();
    const std::uint8_t* end = ps.limit();
    double a, b;
    for (;;) {
        int c;
        double x;
        if (end - p >= kLongestItem) {
            c = *p++;
        } else {
            // Near the buffer's end: the item's code and fields through the stream.
            ps.set_cursor(p);
            c = ps.read_byte();
            if (c < 0) return st.v[0];
            bool operand = stream_operand(rt, c, x);
            p = ps.cursor();
            end = ps.limit();
            if (operand) {
                st.push(x);
                continue;
            }
        }
        switch (c) {
            case 29:
                ps.set_cursor(p);
                return st.v[0];
#define RT_PUSH(code) \
    case code: st.push(literal<code>(BufferReader{p})); break;
            RT_LITERAL_CASES(RT_PUSH)
            RT_PUSH(18)
#undef RT_PUSH
            case 22:
                st.push(rt.vars.numeric(BufferReader{p}.u16()));
                break;
            case 30:
            case 33: {
                ps.set_cursor(p);
                bool pushed = c == 30 ? array_element(rt, x) : call_function(rt, x);
                if (pushed) st.push(x);
                p = ps.cursor();
                end = ps.limit();
                break;
            }
#define RT_APPLY(code) \
    case code: st.pop2(a, b); st.push(binary<code>(a, b)); break;
            RT_BINARY_CASES(RT_APPLY)
#undef RT_APPLY
            case 43: st.push(double(~to_int32(st.pop()))); break;
            case 48: st.pop2(a, b); st.push(std::pow(a, b)); break;
            case 50:
                // With a single operand, = gives 0 without comparing.
                if (st.n <= 1) {
                    st.pop();
                    st.push(0.0);
                } else {
                    st.pop2(a, b);
                    st.push(a == b ? -1.0 : 0.0);
                }
                break;
            case 56: st.pop2(a, b); st.push(loop_test(rt, a, b)); break;
            default:
                break;  // no meaning: skipped
        }
    }
}

}  // namespace
}  // namespace rt

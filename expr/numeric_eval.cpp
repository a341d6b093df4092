// The numeric evaluator. One activation per expression (and per nested subscript or
// function argument), each with its own stack of 100 doubles.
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

double loop_test(Runtime& rt, double a, double b) {
    double step = 1.0;  // no FOR record waiting: count upward
    if (rt.for_depth > 0) {
        const ForRecord& top = rt.for_stack[std::size_t(rt.for_depth - 1)];
        step = top.kind == 22 ? rt.vars.numeric(top.value) : double(std::int16_t(top.value));
    }
    bool result = step > 0 ? a <= b : a >= b;
    if (!result && rt.for_depth > 0) --rt.for_depth;
    return result ? -1.0 : 0.0;
}

double modulo(double a, double b) {
    if (b == 0.0) return 0.0;
    std::int32_t ia = to_int32(a), ib = to_int32(b);
    if (ib == 0 || ib == -1) return 0.0;  // x MOD -1 is 0 (and INT32_MIN / -1 must not trap)
    return double(ia % ib);
}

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

}  // namespace

double eval_numeric(Runtime& rt) {
    if (rt.eval_depth >= kMaxEvalDepth) return 0.0;
    ++rt.eval_depth;
    struct DepthGuard {
        Runtime& rt;
        ~DepthGuard() { --rt.eval_depth; }
    } guard{rt};

    ProgramStream& ps = rt.prog;
    Stack st;
    st.v[0] = 0.0;
    double a, b;
    for (;;) {
        int c = ps.read_byte();
        switch (c) {
            case -1:
            case 29:
                return st.v[0];
            case 11: {
                int x = ps.read_byte();
                st.push(x < 0 ? 0.0 : double(x));
                break;
            }
            case 12: st.push(double(std::int16_t(ps.read_u16()))); break;
            case 13: st.push(double(ps.read_u16())); break;
            case 14: st.push(double(std::int32_t(ps.read_u32()))); break;
            case 15: st.push(double(ps.read_u32())); break;
            case 16: {
                std::uint32_t bits = ps.read_u32();
                float f;
                std::memcpy(&f, &bits, 4);
                st.push(double(f));
                break;
            }
            case 17: {
                std::uint64_t bits = ps.read_u64();
                double d;
                std::memcpy(&d, &bits, 8);
                st.push(d);
                break;
            }
            case 18: {
                std::uint8_t bytes[10] = {};
                ps.read_block(bytes, 10);
                st.push(extended_to_double(bytes));
                break;
            }
            case 22: st.push(rt.vars.numeric(ps.read_u16())); break;
            case 30: {
                if (ps.read_byte() != 12) break;
                std::uint16_t array = ps.read_u16();
                std::int32_t index = to_int32(eval_numeric(rt));
                st.push(rt.vars.element(array, index));
                break;
            }
            case 33: {
                double r;
                if (call_function(rt, r)) st.push(r);
                break;
            }
            case 40: st.pop2(a, b); st.push(double(to_int32(a) & to_int32(b))); break;
            case 41: st.pop2(a, b); st.push(double(to_int32(a) | to_int32(b))); break;
            case 42: st.pop2(a, b); st.push(double(to_int32(a) ^ to_int32(b))); break;
            case 43: st.push(double(~to_int32(st.pop()))); break;
            case 44: st.pop2(a, b); st.push(a + b); break;
            case 45: st.pop2(a, b); st.push(a - b); break;
            case 46: st.pop2(a, b); st.push(a * b); break;
            case 47: st.pop2(a, b); st.push(b == 0.0 ? 0.0 : a / b); break;
            case 48: st.pop2(a, b); st.push(std::pow(a, b)); break;
            case 49: st.pop2(a, b); st.push(modulo(a, b)); break;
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
            case 51: st.pop2(a, b); st.push(a != b ? -1.0 : 0.0); break;
            case 52: st.pop2(a, b); st.push(a > b ? -1.0 : 0.0); break;
            case 53: st.pop2(a, b); st.push(a < b ? -1.0 : 0.0); break;
            case 54: st.pop2(a, b); st.push(a >= b ? -1.0 : 0.0); break;
            case 55: st.pop2(a, b); st.push(a <= b ? -1.0 : 0.0); break;
            case 56: st.pop2(a, b); st.push(loop_test(rt, a, b)); break;
            default:
                break;  // no meaning: skipped
        }
    }
}

}  // namespace rt

// The numeric functions of group 0, each evaluated as a whole program.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/files/file_test_support.h"

namespace {

using namespace filetest;

// Arguments are passed to fn in encoded form, so these two wrap a string or number literal; a
// nested call is encoded the same way.
Bytes s(std::string_view text) { return Str::lit(text).encode(); }
Bytes n(double v) { return Num::f64(v).encode(); }

struct Case {
    const char* name;
    Num expr;
    double expected;
};

TEST(NumericFunctions, Table) {
    const double nan = NAN;
    // VAL skips leading blanks and tabs and takes the longest decimal number, so "1e+" is 1. ASC
    // is signed: 0xC8 is 200 - 256 = -56. INSTR reduces its start modulo 65536, so 65538 means 2.
    // INT rounds down, then wraps to 16 bits: 70000 - 65536 = 4464. CINT adds a half and cuts
    // toward zero, so -2.7 becomes -2.2 and then -2, and it wraps as well. FIX keeps large values,
    // while CLNG gives the lowest 32-bit number when the value does not fit.
    const Case cases[] = {
        {"VAL signed exponent", fn(13, {s("  -12.5e1xyz")}), -125},
        {"VAL point first", fn(13, {s(".5")}), 0.5},
        {"VAL tab", fn(13, {s("\t7")}), 7},
        {"VAL letter first", fn(13, {s("abc")}), 0},
        {"VAL plus", fn(13, {s("+3")}), 3},
        {"VAL second point", fn(13, {s("1.5.2")}), 1.5},
        {"VAL exponent without digits", fn(13, {s("1e+")}), 1},
        {"VAL hexadecimal", fn(13, {s("0x1A")}), 0},
        {"VAL inf", fn(13, {s("inf")}), 0},
        {"VAL nan", fn(13, {s("nan")}), 0},
        {"VAL newline first", fn(13, {s("\n5")}), 0},
        {"VAL sign alone", fn(13, {s("-")}), 0},
        {"VAL overflow", fn(13, {s("1e400")}), INFINITY},
        {"ASC high byte", fn(20, {s("\xC8xyz")}), -56},
        {"ASC", fn(20, {s("A")}), 65},
        {"ASC empty", fn(20, {s("")}), 0},
        {"INSTR start 0", fn(33, {n(0), s("ABCABC"), s("ABC")}), 1},
        {"INSTR start 3", fn(33, {n(3), s("ABCABC"), s("ABC")}), 4},
        {"INSTR start 4", fn(33, {n(4), s("ABCABC"), s("ABC")}), 4},
        {"INSTR start 7", fn(33, {n(7), s("ABCABC"), s("ABC")}), 0},
        {"INSTR empty in empty", fn(33, {n(1), s(""), s("")}), 0},
        {"INSTR empty pattern", fn(33, {n(2), s("ABC"), s("")}), 2},
        {"INSTR start modulo 65536", fn(33, {n(65538), s("ABCABC"), s("C")}), 3},
        {"INSTR case", fn(33, {n(1), s("abc"), s("B")}), 0},
        {"INSTR pattern longer", fn(33, {n(1), s("AB"), s("ABC")}), 0},
        {"LEN", fn(39, {s("hello")}), 5},
        {"LEN empty", fn(39, {s("")}), 0},
        {"LEN long", fn(39, {s(std::string(40000, 'x'))}), 40000},
        {"INT -0.5", fn(45, {n(-0.5)}), -1},
        {"INT -1.5", fn(45, {n(-1.5)}), -2},
        {"INT 32767.9", fn(45, {n(32767.9)}), 32767},
        {"INT 32768", fn(45, {n(32768)}), -32768},
        {"INT 70000", fn(45, {n(70000)}), 4464},
        {"INT NaN", fn(45, {n(nan)}), 0},
        {"CINT 2.5", fn(47, {n(2.5)}), 3},
        {"CINT 2.4", fn(47, {n(2.4)}), 2},
        {"CINT -2.5", fn(47, {n(-2.5)}), -2},
        {"CINT -2.7", fn(47, {n(-2.7)}), -2},
        {"CINT -0.5", fn(47, {n(-0.5)}), 0},
        {"CINT 40000", fn(47, {n(40000)}), -25536},
        {"FIX -2.7", fn(46, {n(-2.7)}), -2},
        {"FIX 1e20", fn(46, {n(1e20)}), 1e20},
        {"CLNG 3e9", fn(50, {n(3e9)}), -2147483648.0},
        {"CLNG -3.9", fn(50, {n(-3.9)}), -3},
        {"CSNG", fn(49, {n(0.1)}), double(0.1f)},
        {"CDBL", fn(48, {n(0.1)}), 0.1},
        {"ABS", fn(29, {n(-3)}), 3},
        {"SQR", fn(28, {n(16)}), 4},
        {"SQR negative", fn(28, {n(-1)}), nan},
        {"LOG 0", fn(40, {n(0)}), -INFINITY},
        {"LOG e", fn(40, {n(std::exp(1.0))}), 1},
        {"LOG10", fn(41, {n(1000)}), 3},
        {"EXP", fn(42, {n(0)}), 1},
        {"COS", fn(25, {n(0)}), 1},
        {"SIN", fn(26, {n(M_PI / 2)}), 1},
        {"TAN", fn(27, {n(0)}), 0},
        {"nested", fn(29, {fn(45, {n(-7.5)}).encode()}), 8},
    };
    for (const Case& c : cases) {
        testkit::Harness h;
        double v = h.numeric(c.expr);
        // A NaN is unequal to itself, so an expected NaN needs its own test.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(v)) << c.name;
        else
            EXPECT_EQ(v, c.expected) << c.name;
    }
}

TEST(NumericFunctions, FixKeepsTheSignOfZero) {
    testkit::Harness h;
    double v = h.numeric(fn(46, {n(-0.5)}));
    EXPECT_EQ(v, 0.0);
    // -0.0 equals 0.0, so the comparison above cannot see the sign.
    EXPECT_TRUE(std::signbit(v));
}

// RND against the generator: remainders for nonzero arguments, five digits for 0.
TEST(NumericFunctions, RndFollowsTheGenerator) {
    // The order matters, because every call draws from one sequence. The sign of the argument is
    // ignored and its fraction dropped, so 6, -6 and 6.9 all give a remainder by 6. The huge
    // values and NaN give the drawn number unreduced.
    const double args[] = {6, -6, 6.9, 1e10, -1e10, NAN, 0, 1, 0.5, -0.25};
    bc::Program p;
    for (int i = 0; i < 10; ++i) p.let(bc::kDouble, std::uint16_t(i), fn(44, {n(args[i])}));
    p.end();
    testkit::Harness h;
    h.run(p);

    // A second generator in its starting state replays the run's sequence, so next has to be
    // called here as often, and in the same order, as RND draws.
    rt::RandomGenerator g;
    auto& vars = h.runtime().vars;
    EXPECT_EQ(vars.numeric(0), g.next() % 6);
    EXPECT_EQ(vars.numeric(1), g.next() % 6);
    EXPECT_EQ(vars.numeric(2), g.next() % 6);
    EXPECT_EQ(vars.numeric(3), g.next());
    EXPECT_EQ(vars.numeric(4), g.next());
    EXPECT_EQ(vars.numeric(5), g.next());
    int digits = 0;
    // An argument of 0 uses up five numbers, the first giving the highest digit: 1, 2, 3, 4, 5
    // would make 0.12345.
    for (int i = 0; i < 5; ++i) digits = digits * 10 + g.next() % 10;
    EXPECT_EQ(vars.numeric(6), digits / 100000.0);
    EXPECT_EQ(vars.numeric(7), 0);  // remainder by 1
    g.next();
    // Nonzero below 1 in magnitude: 0, and one number is still taken.
    EXPECT_EQ(vars.numeric(8), 0);
    EXPECT_EQ(vars.numeric(9), 0);
}

TEST(NumericFunctions, RndRangesAndRepeatability) {
    bc::Program p;
    for (int i = 0; i < 300; ++i) p.let(bc::kDouble, std::uint16_t(i), fn(44, {n(i % 3 == 0 ? 6 : i % 3 == 1 ? -6 : 0)}));
    p.end();
    // Two separate runs must agree value for value, since each starts the generator afresh.
    testkit::Harness a, b;
    a.run(p);
    b.run(p);
    bool seen[6] = {};
    for (int i = 0; i < 300; ++i) {
        double v = a.runtime().vars.numeric(std::uint32_t(i));
        EXPECT_EQ(v, b.runtime().vars.numeric(std::uint32_t(i)));
        if (i % 3 == 2) {
            EXPECT_GE(v, 0);
            EXPECT_LE(v, 0.99999);
            // The result is a whole number of hundred-thousandths; the tolerance covers the binary
            // rounding of the fraction.
            EXPECT_NEAR(v * 100000, std::round(v * 100000), 1e-6);
        } else {
            // These are assertions because v becomes an index into seen, which has six elements.
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 5);
            ASSERT_EQ(v, std::floor(v));
            seen[int(v)] = true;
        }
    }
    // The 200 draws by 6 and -6 must between them hit each remainder from 0 to 5.
    for (bool s : seen) EXPECT_TRUE(s);
}

TEST(NumericFunctions, TimerCountsFromTheStartIn91stSteps) {
    bc::Program p;
    p.let(bc::kDouble, 0, fn(54)).sleep(Num::i32(2)).let(bc::kDouble, 1, fn(54)).end();
    testkit::Harness h;
    h.run(p);
    double start = h.runtime().vars.numeric(0), later = h.runtime().vars.numeric(1);
    EXPECT_EQ(start, 0);
    EXPECT_NEAR(later, 2.0, 0.06);
    // The timer moves five units of 1/91 second at a time, about 0.055 seconds, which is why the
    // check above allows 0.06. Two seconds are 182 units, so a reading is more likely 180 or 185,
    // or 1.978 or 2.033 seconds.
    double units = later * 91.0;
    EXPECT_NEAR(units, std::round(units), 1e-9);
    EXPECT_EQ(std::llround(units) % 5, 0);
}

}  // namespace

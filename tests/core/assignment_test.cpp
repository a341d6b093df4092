/*
 * Small bytecode programs are built, run on a harness and judged by the variables they leave
 * behind, read through h.runtime() once run() has returned. The cases cover values outside a
 * numeric type's range, strings with and without a declared length, and the moment a store picks
 * its target.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Str;

TEST(Assignment, ConversionsByTypeCode) {
    // Fractions are cut toward zero, then narrow types keep the low bits: 70000 as type 13 is
    // 70000 - 65536 = 4464. For type 12, 3e9 gives 0, the low half of the -2147483648 that type 14
    // stores for 1e10.
    struct {
        std::uint8_t type;
        double value, stored;
    } cases[] = {
        {11, 255.9, 255}, {11, 256, 0}, {11, -1, 255}, {11, 1e30, 0},
        {12, 32767, 32767}, {12, 32768, -32768}, {12, 65535, -1}, {12, -32769, 32767}, {12, 3e9, 0},
        {13, 70000, 4464}, {13, -1, 65535},
        {14, -2.9, -2}, {14, 2147483648.0, -2147483648.0}, {14, 1e10, -2147483648.0},
        {15, -1, 4294967295.0}, {15, 4294967296.0, 0},
        {16, 0.1, double(0.1f)}, {17, 0.1, 0.1}, {18, 1e300, 1e300},
    };
    for (const auto& c : cases) {
        testkit::Harness h;
        bc::Program p;
        p.let(c.type, 3, Num::f64(c.value)).end();
        h.run(p);
        EXPECT_EQ(h.runtime().vars.numeric(3), c.stored) << int(c.type) << " " << c.value;
    }
    EXPECT_NEAR(double(0.1f), 0.100000001490116, 1e-15);
}

TEST(Assignment, StringsArraysAndQuietEnds) {
    testkit::Harness h;
    bc::Program p;
    p.dim(bc::Dim::string(1, Num::i32(3))).let(1, Str::lit("HELLO"));
    p.let(2, Str::lit("longer value")).let(2, Str::lit("HELLO"));
    p.let(7, Str::lit("never declared"));
    // Index 2.7 is cut to 2, not rounded to 3.
    p.dim(bc::Dim::numeric_array(0, Num::i32(0), Num::i32(3))).let_element(0, Num::f64(2.7), Num::f64(1.25));
    p.raw({3, 1}).raw({3, 0, 19}).raw({3, 0, 30, 11});  // code 1; type 19; element kind 11
    p.print(Str::lit("ok")).end();
    EXPECT_EQ(h.run(p).status, 0);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.string(1), "HEL");
    EXPECT_EQ(v.string(2), "HELLO");
    EXPECT_EQ(v.string(7), "never declared");
    EXPECT_EQ(v.string_entry(7)->declared_length, 0u);
    EXPECT_EQ(v.element(0, 2), 1.25);
    EXPECT_EQ(h.output(), "ok");
}

TEST(Assignment, TheTargetIsLookedUpAfterTheValue) {
    // The value's in-line declaration makes string 5 fixed-length before the store.
    testkit::Harness h;
    bc::Program p;
    Str value = Str::raw({0x21, 0x00, 0x02, 10}).then(Str::raw(Num::i32(2).encode())).then(Str::raw({5, 0})).then(Str::lit("XYZ"));
    p.let(5, value).end();
    h.run(p);
    // A target looked up before the value would miss the length of 2.
    EXPECT_EQ(h.runtime().vars.string(5), "XY");
}

}  // namespace

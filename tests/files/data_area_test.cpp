// READ and RESTORE over the DATA area.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/files/file_test_support.h"

namespace {

using namespace filetest;
using bc::Dim;
using bc::Program;

TEST(DataArea, ReadTakesItemsInOrderAndRestoreStartsOver) {
    Program p;
    // Four items but only three reads before restore(), so the fourth read shows a return to the
    // first item and not a wrap at the end.
    p.read(Ref::string(0)).read(Ref::string(1)).read(Ref::string(2)).restore().read(Ref::string(3)).end();
    testkit::Harness h;
    EXPECT_EQ(h.run(p, bc::data_area({"one", "two", "three", "four"})).status, 0);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.string(0), "one");
    EXPECT_EQ(v.string(1), "two");
    EXPECT_EQ(v.string(2), "three");
    EXPECT_EQ(v.string(3), "one");
}

TEST(DataArea, ConversionsByTargetType) {
    struct Case {
        const char* text;
        std::uint8_t type;
        double expected;
    };
    // Integer targets take the leading number, clamp it to the signed 32-bit range and keep the
    // low bits that fit the type: 70000 becomes 4464 in 16 bits, 99999 becomes 159 in 8. Text
    // without a leading decimal number gives 0, which includes "inf" and "nan", while "1e400" does
    // overflow to infinity.
    const Case cases[] = {
        {" 42abc", bc::kI16, 42},
        {"abc", bc::kI16, 0},
        {"", bc::kI32, 0},
        {"", bc::kDouble, 0},
        {"300", bc::kU8, 44},
        {"70000", bc::kI16, 4464},
        {"-1", bc::kU16, 65535},
        {"-1", bc::kU32, 4294967295.0},
        {"3.7", bc::kI32, 3},
        {"3.7", bc::kDouble, 3.7},
        {"3.7", bc::kExtended, 3.7},
        {"0.1", bc::kSingle, double(0.1f)},
        {"\t\n -12", bc::kI32, -12},
        {"+8", bc::kI32, 8},
        {"2147483647", bc::kI32, 2147483647},
        {"2147483648", bc::kI32, 2147483647},
        {"-2147483648", bc::kI32, -2147483648.0},
        {"-99999999999999999999", bc::kI32, -2147483648.0},
        {"4294967296", bc::kU32, 2147483647},
        {"99999999999", bc::kU8, 255},  // clamped to 2147483647 first, low 8 bits
        {"99999", bc::kU8, 159},
        {"0x1A", bc::kI32, 0},
        {"0x1A", bc::kDouble, 0},
        {"inf", bc::kDouble, 0},
        {"nan", bc::kDouble, 0},
        {" +2.5e-1x", bc::kDouble, 0.25},
        {"1e400", bc::kDouble, INFINITY},
        {"-.5", bc::kDouble, -0.5},
    };
    for (const Case& c : cases) {
        Program p;
        p.read(Ref::scalar(c.type, 0)).end();
        testkit::Harness h;
        h.run(p, bc::data_area({c.text}));
        // The comparison is exact, which is why the single-precision case expects 0.1f widened to
        // double and not 0.1.
        EXPECT_EQ(h.runtime().vars.numeric(0), c.expected) << "'" << c.text << "' type " << int(c.type);
    }
}

TEST(DataArea, ElementIndexKeepsItsLow16Bits) {
    Program p;
    // The array really reaches 70000, so finding that element empty and the text at 70000 - 65536
    // = 4464 proves the index was cut, not rejected. In the same way 65538.9 becomes 65538 and
    // then 2.
    p.dim(Dim::string_array(0, Num::i32(0), Num::i32(70000)))
        .dim(Dim::numeric_array(1, Num::i32(1), Num::i32(10)))
        .read(Ref::string_element(0, Num::i32(70000)))
        .read(Ref::numeric_element(1, Num::f64(65538.9)))
        .read(Ref::numeric_element(1, Num::i32(-1)))  // 65535: outside, dropped
        .read(Ref::string(0))
        .end();
    testkit::Harness h;
    EXPECT_EQ(h.run(p, bc::data_area({"elem", "2.5", "9", "last"})).status, 0);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.string_element(0, 4464), "elem");
    EXPECT_EQ(v.string_element(0, 70000), "");
    EXPECT_EQ(v.element(1, 2), 2.5);
    // The dropped store to index 65535 still used up its item "9", otherwise this would be "9".
    EXPECT_EQ(v.string(0), "last");
}

TEST(DataArea, InlineDeclarationBeforeTheTarget) {
    Program p;
    // The declaration takes effect before the item is stored, so "HELLO" is cut to 3 characters.
    // The second target carries two declarations, one of them for another variable, and must still
    // receive its number.
    p.read(Ref::string(0).declared(Dim::string(0, Num::i32(3))))
        .read(Ref::scalar(bc::kI16, 4).declared(Dim::numeric(4)).declared(Dim::string(1, Num())))
        .end();
    testkit::Harness h;
    EXPECT_EQ(h.run(p, bc::data_area({"HELLO", "17"})).status, 0);
    EXPECT_EQ(h.runtime().vars.string(0), "HEL");
    EXPECT_EQ(h.runtime().vars.numeric(4), 17);
}

TEST(DataArea, TargetsWithoutMeaningTakeNoItem) {
    Program p;
    // Neither statement names a target that can be filled. Both must leave the DATA position alone
    // and let the program go on, so the proper read gets "first".
    p.statement(0, 51).byte(19);
    p.statement(0, 51).byte(30).byte(11);
    p.read(Ref::string(0)).end();
    testkit::Harness h;
    EXPECT_EQ(h.run(p, bc::data_area({"first", "second"})).status, 0);
    EXPECT_EQ(h.runtime().vars.string(0), "first");
}

TEST(DataArea, ItemTextsEndAtAZeroByteAndLongItemsComeWhole) {
    std::string long_item(5000, 'x');
    Program p;
    p.read(Ref::string(0)).read(Ref::string(1)).end();
    testkit::Harness h;
    // The explicit length of 5 carries the zero byte into the item; made from the literal alone,
    // the view would already end at "AB".
    h.run(p, bc::data_area({std::string_view("AB\0CD", 5), long_item}));
    EXPECT_EQ(h.runtime().vars.string(0), "AB");
    EXPECT_EQ(h.runtime().vars.string(1), long_item);
}

// Past the last item nothing beyond the DATA area is read: the trailer is no item.
TEST(DataArea, ReadingPastTheEndGivesEmptyValues) {
    // Both targets hold a value beforehand, so the empty results show that a read past the end
    // overwrites them and does not skip them. After restore() the first item is available again.
    Program p;
    p.let(0, Str::lit("x"))
        .let(bc::kDouble, 0, Num::i32(9))
        .read(Ref::string(1))
        .read(Ref::string(0))
        .read(Ref::scalar(bc::kI32, 0))
        .restore()
        .read(Ref::string(2))
        .end();
    testkit::Harness h;
    EXPECT_EQ(h.run(p, bc::data_area({"A"})).status, 0);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.string(1), "A");
    EXPECT_EQ(v.string(0), "");
    EXPECT_EQ(v.numeric(0), 0);
    EXPECT_EQ(v.string(2), "A");

    // No DATA area at all, and an item whose length runs past the end of the area.
    testkit::Harness none;
    none.run(Program().read(Ref::string(0)).read(Ref::scalar(bc::kDouble, 1)).end());
    EXPECT_EQ(none.runtime().vars.string(0), "");
    EXPECT_EQ(none.runtime().vars.numeric(1), 0);
    testkit::Harness cut;
    // The first two bytes are a little-endian length of 16, but only two bytes follow. The item is
    // cut to "ab", and the next read is already past the end.
    cut.run(Program().read(Ref::string(0)).read(Ref::string(1)).end(), Bytes{0x10, 0x00, 'a', 'b'});
    EXPECT_EQ(cut.runtime().vars.string(0), "ab");
    EXPECT_EQ(cut.runtime().vars.string(1), "");
}

}  // namespace

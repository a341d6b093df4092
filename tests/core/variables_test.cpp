/*
 * Builds small bytecode programs with bc::Program, runs them in a testkit::Harness and then looks
 * into the runtime's variable store to check what declarations, stores and limits left behind. A
 * program has to be finished with end() before h.run(p), and the store is read only after the run,
 * through h.runtime().vars. The harness owns that state, so a new harness means an empty store.
 * The last test leaves the bytecode out and calls rt::VariableStore directly, because its byte
 * counts depend on the exact order of stores.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

using bc::Dim;
using bc::Num;
using bc::Str;

// Dereferences the lookup unchecked, so the index must be one the store has an entry for. The
// reference points into the harness's runtime and must not outlive it.
const rt::StringScalar& entry(testkit::Harness& h, int i) { return *h.runtime().vars.string_entry(std::uint32_t(i)); }

TEST(Dim, StringLengths) {
    struct {
        const char* name;
        Num length;
        std::uint32_t declared;
    } cases[] = {
        {"empty expression", Num(), 0},   {"zero", Num::i32(0), 0},          {"65536", Num::i32(65536), 0},
        {"70000", Num::i32(70000), 4464}, {"-1", Num::i32(-1), 65535},       {"5.9", Num::f64(5.9), 5},
    };
    // Each case needs its own harness, since a string keeps its first declaration. The length
    // loses its fraction and then keeps its low 16 bits: 70000 - 65536 = 4464, 65536 gives 0 and
    // -1 gives 65535.
    for (const auto& c : cases) {
        testkit::Harness h;
        bc::Program p;
        p.dim(Dim::string(4, c.length)).end();
        h.run(p);
        // A declared length of 0 still counts as a declaration, so existence is checked apart from
        // the length.
        EXPECT_TRUE(entry(h, 4).exists) << c.name;
        EXPECT_EQ(entry(h, 4).declared_length, c.declared) << c.name;
    }
}

TEST(Dim, StringsKeepTheirFirstDeclaration) {
    testkit::Harness h;
    bc::Program p;
    p.dim(Dim::string(1, Num::i32(5))).let(1, Str::lit("ABCDEFG")).let(2, Str::lit("AB"));
    // Variable 1 already has length 5, so this declaration must not widen it. Variable 3 first
    // comes into being through the store, without a length.
    p.dim(Dim::string(1, Num::i32(10))).let(3, Str::lit("grown"));
    // Too late to limit variable 3: the 14 characters stored next must all survive a declared
    // length of 2. Variable 2 gets the same check below with length 1.
    p.dim(Dim::string(3, Num::i32(2))).let(3, Str::lit("still growable"));
    p.let(4, Str::var(1)).dim(Dim::string(2, Num::i32(1))).let(2, Str::lit("AB"));
    p.end();
    h.run(p);
    EXPECT_EQ(h.runtime().vars.string(1), "ABCDE");
    EXPECT_EQ(entry(h, 1).declared_length, 5u);
    EXPECT_EQ(h.runtime().vars.string(3), "still growable");
    EXPECT_EQ(h.runtime().vars.string(2), "AB");
}

TEST(Dim, NumericScalarsAndArrays) {
    testkit::Harness h;
    bc::Program p;
    p.let(bc::kDouble, 1, Num::i32(5)).dim(Dim::numeric(1, false));  // type 12 keeps 5
    p.let(bc::kDouble, 2, Num::i32(5)).dim(Dim::numeric(2, true));   // type 11 resets
    p.dim(Dim::numeric_array(0, Num::i32(10), Num::i32(1)));
    // Both bounds belong to the array, so -3 to 3 gives seven elements and the stores to -3 and 3
    // must land.
    p.dim(Dim::numeric_array(1, Num::i32(-3), Num::i32(3)));
    p.let_element(1, Num::i32(-3), Num::i32(9)).let_element(1, Num::i32(3), Num::i32(8));
    p.let_element(1, Num::i32(4), Num::i32(7)).let_element(1, Num::i32(-4), Num::i32(7));  // outside: dropped
    // 300 characters are more than an element holds; the text is cut to kStringElementCapacity,
    // not refused.
    p.dim(Dim::string_array(2, Num::i32(0), Num::i32(2))).let_element(2, Num::i32(1), Str::lit(std::string(300, 'x')));
    p.end();
    h.run(p);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.numeric(1), 5.0);
    EXPECT_EQ(v.numeric(2), 0.0);
    EXPECT_NE(v.element_cell(0, 1), nullptr);
    EXPECT_NE(v.element_cell(0, 10), nullptr);
    EXPECT_EQ(v.element_cell(0, 11), nullptr);
    EXPECT_EQ(v.element(1, -3), 9.0);
    EXPECT_EQ(v.element(1, 3), 8.0);
    EXPECT_EQ(v.element_cell(1, 4), nullptr);
    EXPECT_EQ(v.string_element(2, 1).size(), rt::kStringElementCapacity);
}

TEST(Dim, RedeclaringAnArrayClearsIt) {
    testkit::Harness h;
    bc::Program p;
    p.dim(Dim::numeric_array(5, Num::i32(0), Num::i32(3))).let_element(5, Num::i32(2), Num::i32(42));
    // The bounds are the same as before, so only the repeated declaration can turn the 42 at index
    // 2 back into 0.
    p.dim(Dim::numeric_array(5, Num::i32(0), Num::i32(3))).end();
    h.run(p);
    EXPECT_EQ(h.runtime().vars.element(5, 2), 0.0);
}

TEST(Dim, HugeArraysAreRefusedWithoutTakingMemory) {
    testkit::Harness h;
    bc::Program p;
    // This range has 2^32 elements, a count that wraps to 0 in 32 bits; the size must be worked
    // out in a wider type to be refused. The string array below has 2^32 - 1.
    p.dim(Dim::numeric_array(0, Num::i32(INT32_MIN), Num::i32(INT32_MAX)));
    p.dim(Dim::string_array(1, Num::i32(-2147483647), Num::i32(2147483647)));
    // A small array must still be created after the two refusals.
    p.dim(Dim::numeric_array(2, Num::i32(1), Num::i32(100)));
    // 97 arrays of 4000001 elements each: one alone is acceptable, but together they pass the
    // total budget.
    for (int i = 3; i < 100; ++i) p.dim(Dim::numeric_array(std::uint16_t(i), Num::i32(0), Num::i32(4000000)));
    p.let_element(0, Num::i32(0), Num::i32(1)).end();
    h.run(p);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.element_cell(0, 0), nullptr);
    EXPECT_EQ(v.string_element_cell(1, 0), nullptr);
    EXPECT_NE(v.element_cell(2, 100), nullptr);
    EXPECT_NE(v.element_cell(3, 4000000), nullptr);  // the first few fit the total budget
    EXPECT_EQ(v.element_cell(99, 0), nullptr);       // the rest do not
}

TEST(Dim, IndicesBeyondTheTablesAreSafe) {
    testkit::Harness h;
    bc::Program p;
    p.dim(Dim::string(2000, Num::i32(3))).dim(Dim::numeric(65535)).dim(Dim::numeric_array(100, Num::i32(0), Num::i32(1)));
    p.let(65535, Str::lit("x")).let(bc::kDouble, 2000, Num::i32(1)).let_element(100, Num::i32(0), Num::i32(1));
    p.raw({0, 2, 99}).raw({0, 2, 30, 29, 29, 7});  // unknown type; unknown element kind
    // The output is just "0": both strings print as nothing, and numeric variable 2000 reads as 0
    // although 1 was stored in it.
    p.print(Str::var(2000) + Str::elem(100, Num::i32(0))).print_number(Num::var(2000)).end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(h.output(), "0");
}

TEST(Dim, StringVariablesTogetherStayWithinTheTextBudget) {
    // 100 scalars of 16 MiB each ask for 1.6 GiB; what is held stays within the budget.
    testkit::Harness h;
    bc::Program p;
    p.let(0, Str::call(0, 31, {Num::f64(1e9).encode()}));
    for (int i = 1; i < 100; ++i) p.let(std::uint16_t(i), Str::var(0));
    p.end();
    h.run(p);
    std::size_t held = 0;
    for (int i = 0; i < 100; ++i) held += h.runtime().vars.string(std::uint32_t(i)).size();
    EXPECT_LE(held, rt::kMaxStringBytes);
    // The lower bound keeps the test from passing when stores are refused too early: less than one
    // longest text may stay unused.
    EXPECT_GE(held, rt::kMaxStringBytes - rt::kMaxTextLength);
    EXPECT_EQ(h.runtime().vars.string(0).size(), rt::kMaxTextLength);
}

TEST(Dim, TheTextBudgetComesBackWhenTextsShrinkAndArraysGo) {
    // Sixteen texts of the longest length fill the budget exactly; every later store
    // keeps what the budget has left, counting the target's own old text as free.
    static_assert(16 * rt::kMaxTextLength == rt::kMaxStringBytes);
    rt::VariableStore v;
    const std::string longest(rt::kMaxTextLength, 'a');
    for (std::uint32_t i = 0; i < 16; ++i) v.store_string(i, longest);
    v.store_string(16, "xyz");
    EXPECT_EQ(v.string(16), "");
    v.create_string_array(0, 0, 1);
    v.set_string_element(0, 0, "abc");
    EXPECT_EQ(v.string_element(0, 0), "");

    v.store_string(0, "ab");  // gives back all but two bytes
    v.set_string_element(0, 0, "abc");
    EXPECT_EQ(v.string_element(0, 0), "abc");
    // Of the room for one longest text, "ab" and "abc" hold 2 + 3 bytes, so 5 characters are cut
    // off.
    v.store_string(16, longest);
    EXPECT_EQ(v.string(16).size(), rt::kMaxTextLength - 5);
    // The budget is full here, so the old length has to be given back before the new one is
    // charged, or the text would come out empty.
    v.store_string(16, v.string(16));  // a text stored into itself keeps its length
    EXPECT_EQ(v.string(16).size(), rt::kMaxTextLength - 5);
    const std::string tail = "tail";
    v.store_string(16, v.string(16), tail);  // and has no room for more
    EXPECT_EQ(v.string(16).size(), rt::kMaxTextLength - 5);

    v.create_string_array(0, 0, 1);  // the old elements' bytes come back
    // Only the 3 bytes of "abc" are free again, so the fourth character is lost.
    v.store_string(17, "wxyz");
    EXPECT_EQ(v.string(17), "wxy");
}

}  // namespace

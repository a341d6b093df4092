/*
 * Evaluates string expressions and checks two results: the text, and the truth value left by
 * comparisons. The table goes through the harness's text helper, while tests that need variables,
 * arrays or loops run a whole program and read the runtime's variables afterwards. Truth values
 * outlive a nested evaluation, so the order of evaluation shows in the result.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Str;

struct Case {
    const char* name;
    Str expr;
    std::string text;
    std::int32_t truth;
};

// A comparison leaves the left text as the expression's text and puts its outcome in the truth
// value, so a table row has to state both.
Str cmp(const char* a, const char* b, std::uint8_t op) { return compare(Str::lit(a), Str::lit(b), op); }

TEST(StringEval, TextsComparisonsAndTruthValues) {
    // Bytes compare as unsigned: 200 must rank above 100, though as a signed char it would be -56.
    const std::string b200(1, char(200)), b100(1, char(100));
    const Case cases[] = {
        {"empty", Str(), "", 0},
        {"join", Str::raw({0x0A, 3, 0, 'A', 'B', 'C', 0x0A, 2, 0, 'D', 'E', 0x2C}), "ABCDE", 0},
        {"A = A", cmp("A", "A", 50), "A", -1},
        {"ABC < ABD", cmp("ABC", "ABD", 53), "ABC", -1},
        {"abc = ABC", cmp("abc", "ABC", 50), "abc", 0},
        {"AB < ABC", cmp("AB", "ABC", 53), "AB", -1},
        {"ABC >= AB", cmp("ABC", "AB", 54), "ABC", -1},
        {"ABC <= AB", cmp("ABC", "AB", 55), "ABC", 0},
        {"A <> B", cmp("A", "B", 51), "A", -1},
        {"byte 200 > byte 100", compare(Str::lit(b200), Str::lit(b100), 52), b200, -1},
        {"single text and a comparison", Str::lit("X").op(50), "X", -1},
        {"false OR true", cmp("A", "B", 50).then(cmp("C", "C", 50)).op(41), "A", -1},
        {"false AND true", cmp("A", "B", 50).then(cmp("C", "C", 50)).op(40), "A", 0},
        {"terminator inside a literal", Str::lit("a\x1D" "b") + Str::lit("!"), "a\x1D" "b!", 0},
        {"line feed inside a literal is read whole", Str::lit("x\ny") + Str::lit("z"), "x\nyz", 0},
        {"zero byte cuts the text, all bytes consumed", Str::lit(std::string("ab\0cd", 5)) + Str::lit("!"), "ab!", 0},
        {"in-line declaration pushes nothing",
         Str::raw({0x21, 0x00, 0x02, 10, 29, 5, 0}).then(Str::lit("lit")), "lit", 0},
        {"code 45 and other bytes are skipped", Str::lit("q").op(45).op(0).op(99), "q", 0},
        {"unknown function group consumes group and code", Str::raw({0x21, 0x05, 0x1D}).then(Str::lit("k")), "k", 0},
        {"unknown group-0 code", Str::raw({0x21, 0x00, 0x63}).then(Str::lit("k")), "k", 0},
    };
    for (const Case& c : cases) {
        testkit::Harness h;
        // The starting 7 is neither truth value, so an evaluator that failed to write its result
        // would be noticed even where 0 is expected.
        std::int32_t truth = 7;
        EXPECT_EQ(h.text(c.expr, &truth), c.text) << c.name;
        EXPECT_EQ(truth, c.truth) << c.name;
    }
}

TEST(StringEval, TruthValuesAreSharedBetweenActivations) {
    // An expression without a comparison returns what the last activation left in
    // entry 0: here the nested argument of UCASE compares and leaves -1.
    Str nested = Str::call(0, 23, {cmp("a", "a", 50).encode()});
    testkit::Harness h;
    std::int32_t truth = 0;
    EXPECT_EQ(h.text(nested, &truth), "A");
    EXPECT_EQ(truth, -1);
    // The outer comparison, made after the nested one, overwrites entry 0.
    testkit::Harness h2;
    EXPECT_EQ(h2.text(compare(nested, Str::lit("B"), 50), &truth), "A");
    EXPECT_EQ(truth, 0);
}

TEST(StringEval, VariablesAndStringArrayElements) {
    testkit::Harness h;
    bc::Program p;
    p.let(3, Str::lit("three"));
    p.dim(bc::Dim::string_array(2, Num::i32(-1), Num::i32(70000)));
    p.let_element(2, Num::i32(-1), Str::lit("minus one"));
    // 70000 - 65536 = 4464, so a text stored under 4464 is the one a read of 70000 must find.
    p.let_element(2, Num::i32(4464), Str::lit("reduced"));
    p.let(10, Str::var(3) + Str::elem(2, Num::i32(-1)));
    p.let(11, Str::elem(2, Num::i32(70000)));  // the subscript is reduced to 16 bits: 4464
    p.let(12, Str::elem(2, Num::i32(65535)) + Str::var(1999) + Str::raw({0x1E, 0x0A, 0xFF, 0xFF, 0x0E, 0, 0, 0, 0, 0x1D}));
    p.end();
    h.run(p);
    EXPECT_EQ(h.runtime().vars.string(10), "threeminus one");
    EXPECT_EQ(h.runtime().vars.string(11), "reduced");
    EXPECT_EQ(h.runtime().vars.string(12), "minus one");  // 65535 is -1; array -1 names none
}

TEST(StringEval, LimitsAreSafe) {
    // Overfills both stacks, with 150 texts and then 60 comparisons, before two joins. The result
    // is still the first text, so the surplus must not overwrite or extend it.
    Str many;
    for (int i = 0; i < 150; ++i) many.then(Str::lit("t"));
    for (int i = 0; i < 60; ++i) many.then(cmp("a", "a", 50));
    many.op(44).op(44);
    testkit::Harness h;
    // The three operators at the front meet empty stacks and must leave them usable for what
    // follows.
    EXPECT_EQ(h.text(Str().op(44).op(40).op(41).then(many)), "t");
    // A text that doubles itself stops growing at the text limit.
    bc::Program p;
    p.let(0, Str::lit("0123456789abcdef"));
    // Variable 1 starts at 0 and counts the doublings; the loop leaves when it reaches 22.
    // Unlimited, 16 characters would grow to 16 * 2^22 = 67108864.
    p.label("loop").let(0, Str::var(0) + Str::var(0)).let(bc::kDouble, 1, Num::var(1) + Num::i32(1));
    p.if_not(binary(Num::var(1), Num::i32(22), 53), "done");
    p.go_to("loop").label("done").end();
    testkit::Harness h2;
    h2.run(p);
    EXPECT_EQ(h2.runtime().vars.string(0).size(), rt::kMaxTextLength);
    // Many large texts alive at once stay within the budget of all live texts.
    Str spaces;
    // Each call asks for a billion spaces and none is joined until all 40 have been pushed, so
    // they are alive together. Joining 40 texts takes 39 operators.
    for (int i = 0; i < 40; ++i) spaces.then(Str::call(0, 31, {Num::f64(1e9).encode()}));
    for (int i = 0; i < 39; ++i) spaces.op(44);
    testkit::Harness h3;
    // An upper bound is checked rather than an exact size, because the shared budget decides how
    // much of each text survives.
    EXPECT_LE(h3.text(spaces).size(), rt::kMaxTextLength);
}

}  // namespace

/*
 * Builds small programs statement by statement, runs them on a test harness, and checks both the
 * text they print and the state they leave in the runtime, such as stack depths, variables and
 * code position. Jumps name their targets by label, so a jump may come before its label. Statement
 * budgets and timed keys are set before run(); results are read from the same harness afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

// if_not falls through on true and jumps on false, so T comes from the fall-through and F from the
// jump. NaN is not equal to zero and so counts as true, while -0.0 equals zero and is false.
TEST(ControlFlow, IfTakesTheJumpWhenFalse) {
    struct {
        const char* name;
        Num cond;
        const char* out;
    } cases[] = {
        {"true", Num::i32(1), "T"},
        {"false", Num::i32(0), "F"},
        {"NaN is true", Num::f64(std::numeric_limits<double>::quiet_NaN()), "T"},
        {"-0 is false", Num::f64(-0.0), "F"},
    };
    for (const auto& c : cases) {
        Program p;
        p.if_not(c.cond, "else").print(Str::lit("T")).end().label("else").print(Str::lit("F")).end();
        testkit::Harness h;
        h.run(p);
        EXPECT_EQ(h.output(), c.out) << c.name;
    }
    Program s;
    s.if_not(compare(Str::lit("a"), Str::lit("b"), 50), "else").print(Str::lit("T")).end();
    s.label("else").print(Str::lit("F")).end();
    testkit::Harness h;
    h.run(s);
    EXPECT_EQ(h.output(), "F");
}

TEST(ControlFlow, GotoGosubAndReturn) {
    Program p;
    p.go_to("next").label("next");  // offset 0
    // Traced: outer prints 1 and calls inner, which prints i; its RETURN resumes outer at 2, and
    // outer's RETURN resumes here at 3.
    p.gosub("outer").print(Str::lit("3")).end();
    p.label("outer").print(Str::lit("1")).gosub("inner").print(Str::lit("2")).return_();
    p.label("inner").print(Str::lit("i")).return_();
    testkit::Harness h;
    h.run(p);
    EXPECT_EQ(h.output(), "1i23");
    EXPECT_EQ(h.runtime().return_depth, 0);
}

// The last four bytes are a little-endian signed offset, 0xFFFFFFFA = -6, counted from the end of
// the six-byte statement, so 6 - 6 leads back to 0. The program never ends by itself and needs the
// budget set first.
TEST(ControlFlow, GotoMinusSixLoopsOnItself) {
    testkit::Harness h;
    h.statement_budget = 1000;
    h.run(bc::Bytes{0, 4, 0xFA, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(h.runtime().prog.tell(), 0);  // still looping when the budget ran out
}

TEST(ControlFlow, StackLimitsAreSafe) {
    // 150 nested GOSUBs (100 are recorded), then 150 RETURNs; FOR past its limit.
    Program p;
    p.let(bc::kDouble, 0, Num::i32(0));
    p.label("down").let(bc::kDouble, 0, Num::var(0) + Num::i32(1));
    p.if_not(binary(Num::var(0), Num::i32(150), 53), "bottom").gosub("down");
    // No END follows: once the recorded returns are used up, RETURN has nowhere to go back to,
    // runs on to the end of the code, and the status is 0.
    p.label("bottom").print(Str::lit("r")).return_();
    Program q;
    // The last 20 records meet a full stack and must neither raise the depth nor stop the program.
    // The RETURN after them has no GOSUB behind it and falls through to PRINT.
    for (int i = 0; i < 120; ++i) q.for_literal(1);
    q.return_().print(Str::lit("ok")).end();
    testkit::Harness h;
    h.statement_budget = 100000;
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(h.runtime().return_depth, 0);
    testkit::Harness h2;
    h2.run(q);
    EXPECT_EQ(h2.output(), "ok");
    EXPECT_EQ(h2.runtime().for_depth, 100);
}

TEST(ControlFlow, ForLoopCountsWithLiteralAndVariableSteps) {
    // FOR I = 1 TO 3: the loop test heads the loop and pops its record at the end.
    Program p;
    p.let(bc::kDouble, 0, Num::i32(1)).for_literal(1);
    p.label("head").if_not(binary(Num::var(0), Num::i32(3), 56), "done");
    p.print_number(Num::var(0)).let(bc::kDouble, 0, Num::var(0) + Num::i32(1)).go_to("head");
    // This loop takes its step from variable 1, so that is set first. Operator 56 gets its
    // direction from the FOR record's step: with -2 it lets 6, 4 and 2 pass and stops at 0, below
    // the limit 1.
    p.label("done").let(bc::kDouble, 1, Num::i32(-2)).let(bc::kDouble, 0, Num::i32(6)).for_variable(1);
    p.label("head2").if_not(binary(Num::var(0), Num::i32(1), 56), "done2");
    p.print_number(Num::var(0)).let(bc::kDouble, 0, Num::var(0) + Num::var(1)).go_to("head2");
    p.label("done2").end();
    testkit::Harness h;
    h.run(p);
    EXPECT_EQ(h.output(), "123642");
    EXPECT_EQ(h.runtime().for_depth, 0);
}

TEST(ControlFlow, SwapExchangesValuesWithoutConversion) {
    Program p;
    p.let(bc::kDouble, 1, Num::f64(1.5)).let(bc::kDouble, 2, Num::i32(2));
    p.statement(0, 38).byte(31).raw({12, 1, 0}).raw({12, 2, 0});
    p.let(1, Str::lit("AB")).let(2, Str::lit("WXYZ"));
    p.statement(0, 38).byte(32).raw({10, 1, 0}).raw({10, 2, 0});
    p.dim(bc::Dim::numeric_array(0, Num::i32(0), Num::i32(1))).let_element(0, Num::i32(1), Num::i32(9));
    p.statement(0, 38).byte(30).byte(12).raw({30, 0, 0}).raw(Num::i32(0).encode()).raw({30, 0, 0}).raw(Num::i32(1).encode());
    p.dim(bc::Dim::string_array(1, Num::i32(0), Num::i32(1))).let_element(1, Num::i32(0), Str::lit("e0"));
    // Variable 3 was never assigned, so the array element receives an empty text in exchange for
    // e0.
    p.statement(0, 38).byte(30).byte(10).raw({30, 1, 0}).raw(Num::i32(0).encode()).raw({10, 3, 0});
    // An in-line declaration before an operand, and a form without meaning.
    p.statement(0, 38).byte(32).raw({33, 0, 2}).raw(bc::Dim::string(4, Num::i32(1)).bytes()).raw({10, 4, 0}).raw({10, 2, 0});
    p.statement(0, 38).byte(7).print(Str::lit("end")).end();
    testkit::Harness h;
    h.run(p);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.numeric(1), 2.0);
    EXPECT_EQ(v.numeric(2), 1.5);
    EXPECT_EQ(v.string(1), "WXYZ");
    EXPECT_EQ(v.element(0, 0), 9.0);
    EXPECT_EQ(v.element(0, 1), 0.0);
    EXPECT_EQ(v.string(3), "e0");
    EXPECT_EQ(v.string_element(1, 0), "");
    EXPECT_EQ(v.string(4), "A");  // fixed length 1 receives "AB" cut
    EXPECT_EQ(v.string(2), "");
    EXPECT_EQ(h.output(), "end");
}

TEST(ControlFlow, SleepEndsAtItsDeadlineOrAtAKey) {
    struct {
        const char* name;
        Num seconds;
        std::vector<std::pair<double, int>> keys;
        double min_waited, max_waited;
        bool key_left;
    } cases[] = {
        {"deadline", Num::i32(2), {}, 1.9, 2.2, false},
        {"key ends it and is consumed", Num::i32(10), {{1003.0, 'k'}}, 2.9, 3.1, false},
        {"0 means 1000 seconds", Num::i32(0), {}, 999, 1001, false},
        {"past deadline consumes no key", Num::i32(-1), {{1000.0, 'k'}}, 0, 0, true},
    };
    for (const auto& c : cases) {
        // A new harness for each case starts the clock at 1000 again, so a key at 1003 comes three
        // seconds into the sleep, and no key is left over from the case before.
        testkit::Harness h;
        h.console.timed_keys = c.keys;
        Program p;
        p.sleep(c.seconds).end();
        h.run(p);
        double waited = h.clock.now - 1000.0;
        EXPECT_GE(waited, c.min_waited) << c.name;
        EXPECT_LE(waited, c.max_waited) << c.name;
        EXPECT_EQ(h.console.key_waiting(), c.key_left) << c.name;
    }
}

TEST(ControlFlow, ShellRandomizeAndRnd) {
    Program p;
    p.shell(Str::lit("echo hi > f")).randomize().end();
    testkit::Harness h;
    h.run(p);
    ASSERT_EQ(h.shell.commands.size(), 1u);
    EXPECT_EQ(h.shell.commands[0], "echo hi > f");
    EXPECT_EQ(h.console.suspends, 1);
    EXPECT_EQ(h.console.resumes, 1);
    // The generator repeats its sequence on every run until RANDOMIZE.
    rt::RandomGenerator a, b, c;
    EXPECT_EQ(a.next(), b.next());
    c.seed(12345);
    EXPECT_NE(b.next(), c.next());
}

}  // namespace

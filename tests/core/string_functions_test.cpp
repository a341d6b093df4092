/*
 * Calls the built-in string functions through bytecode and compares the text they return. Pure
 * functions are covered by one table, while the key and line input functions read from the
 * harness's fake console, with a fake clock deciding when timed keys arrive. Input is consumed as
 * it is read, so successive calls depend on their order.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Str;

Str fn(std::uint8_t code, std::initializer_list<bc::Bytes> args) { return Str::call(0, code, args); }
// Arguments are encoded with their terminator, since each one is a complete expression inside the
// call.
bc::Bytes s(const char* t) { return Str::lit(t).encode(); }
bc::Bytes n(double v) { return Num::f64(v).encode(); }

TEST(StringFunctions, Table) {
    // MID counts from 1, and a start of 0 uses up one place of the count: 0 for 2 covers places 0
    // and 1 and gives H. A negative count takes the rest, and 1e10 acts the same way. CHR keeps
    // the low byte, 321 - 256 = 65, which is A. The single byte in STRING's arguments, 31 or 32,
    // says whether a number or a text follows.
    struct {
        const char* name;
        Str expr;
        std::string expected;
    } cases[] = {
        {"LEFT 5", fn(10, {s("ABC"), n(5)}), "ABC"},
        {"LEFT 2", fn(10, {s("ABC"), n(2)}), "AB"},
        {"LEFT -1", fn(10, {s("ABC"), n(-1)}), ""},
        {"RIGHT 2", fn(11, {s("ABC"), n(2)}), "BC"},
        {"RIGHT 5", fn(11, {s("ABC"), n(5)}), "ABC"},
        {"RIGHT 0", fn(11, {s("ABC"), n(0)}), ""},
        {"MID 2 3", fn(12, {s("HELLO"), n(2), n(3)}), "ELL"},
        {"MID 4 10", fn(12, {s("HELLO"), n(4), n(10)}), "LO"},
        {"MID 0 2", fn(12, {s("HELLO"), n(0), n(2)}), "H"},
        {"MID 2 0", fn(12, {s("HELLO"), n(2), n(0)}), ""},
        {"MID 2 -5", fn(12, {s("HELLO"), n(2), n(-5)}), "ELLO"},
        {"MID 5 1 of ABC", fn(12, {s("ABC"), n(5), n(1)}), ""},
        {"MID huge k", fn(12, {s("HELLO"), n(2), n(1e10)}), "ELLO"},
        {"MID huge p", fn(12, {s("HELLO"), n(1e10), n(1e10)}), "HELLO"},
        {"CHR 321", fn(19, {n(321)}), "A"},
        {"CHR 0", fn(19, {n(0)}), ""},
        {"STRING x", fn(21, {n(3), {32}, s("xyz")}), "xxx"},
        {"STRING 42", fn(21, {n(3), {31}, n(42)}), "***"},
        {"STRING of empty", fn(21, {n(3), {32}, s("")}), ""},
        {"STRING 0", fn(21, {n(0), {31}, n(42)}), ""},
        {"UCASE", fn(23, {Str::lit("abZ\xE9!").encode()}), "ABZ\xE9!"},
        {"LCASE", fn(24, {Str::lit("ABz\xC9!").encode()}), "abz\xC9!"},
        {"STR -0.5", fn(30, {n(-0.5)}), "-0.5"},
        {"STR 1e20", fn(30, {n(1e20)}), "1e+20"},
        {"STR 1/3", fn(30, {n(1.0 / 3.0)}), "0.333333"},
        {"STR 123456.7", fn(30, {n(123456.7)}), "123457"},
        {"STR 1000000", fn(30, {n(1000000)}), "1e+06"},
        {"STR 0.00001", fn(30, {n(0.00001)}), "1e-05"},
        {"SPACE 3", fn(31, {n(3)}), "   "},
        {"SPACE -2", fn(31, {n(-2)}), ""},
        {"RTRIM spaces", fn(34, {s("   ")}), ""},
        {"RTRIM", fn(34, {s(" a b  ")}), " a b"},
        {"LTRIM spaces", fn(35, {s("   ")}), ""},
        {"LTRIM", fn(35, {s("  A  B")}), "A  B"},
        {"ENVIRON set", fn(65, {s("HOME_X")}), "/home/x"},
        {"ENVIRON unset", fn(65, {s("NOPE")}), ""},
    };
    for (const auto& c : cases) {
        // A new harness for each row keeps state from one call out of the next.
        testkit::Harness h;
        h.environment.vars["HOME_X"] = "/home/x";
        EXPECT_EQ(h.text(c.expr), c.expected) << c.name;
    }
}

TEST(StringFunctions, KeysGiveCharactersOrScanCodes) {
    testkit::Harness h;
    // Keys without a character are queued as 256 plus their scan code, and the result keeps just
    // the low byte. One call empties the queue.
    h.console.keys = {'a', 256 + 59, 256 + 72};
    EXPECT_EQ(h.text(Str::call(1, 3)), "a;H");  // F1 is 59 (';'), cursor-up 72 ('H')
    testkit::Harness empty;
    EXPECT_EQ(empty.text(Str::call(1, 3)), "");
}

TEST(StringFunctions, WaitkeysWaitsForItsKeysAndStopsWhenInputEnds) {
    testkit::Harness h;
    // The second key arrives at 1009, so a call for two keys cannot return before the clock gets
    // there.
    h.console.timed_keys = {{1005.0, 'x'}, {1009.0, 'y'}, {1010.0, 'z'}};
    bc::Program p;
    p.let(0, Str::call(1, 4, {n(2)})).end();
    h.run(p);
    EXPECT_EQ(h.runtime().vars.string(0), "xy");
    EXPECT_GE(h.clock.now, 1009.0);
    // The third key may have become due or still be pending, depending on how far the clock moved;
    // either way it must not have been taken.
    EXPECT_TRUE(h.console.key_waiting() || !h.console.timed_keys.empty());  // z was left alone
    testkit::Harness closed;
    closed.console.keys = {'q'};
    // Five keys are wanted but one exists, so the end of input has to end the wait and return what
    // was read.
    EXPECT_EQ(closed.text(Str::call(1, 4, {n(5)})), "q");
}

TEST(StringFunctions, InputcharsStopsAtTheLineEnd) {
    testkit::Harness h;
    h.console.input = "abcdef\nrest\n";
    bc::Program p;
    // The first call stops at its count and leaves def for the second, which stops at the line
    // feed and consumes it; otherwise the third call would return an empty text instead of rest.
    p.let(0, Str::call(0, 17, {n(3)})).let(1, Str::call(0, 17, {n(65536 + 10)})).let(2, Str::call(0, 17, {n(10)}));
    p.end();
    h.run(p);
    EXPECT_EQ(h.runtime().vars.string(0), "abc");
    EXPECT_EQ(h.runtime().vars.string(1), "def");
    EXPECT_EQ(h.runtime().vars.string(2), "rest");
}

}  // namespace

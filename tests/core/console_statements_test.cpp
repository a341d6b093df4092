/*
 * Console statements run against the harness's console, which the tests prepare before run() with
 * a cursor position, an attribute or input text, and examine afterwards along with the collected
 * output. INPUT is also checked through the variables it fills. The last two tests share one
 * endless program and differ in whether the input is closed, which decides if the run is ended
 * with an error or goes on until its budget is spent.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

TEST(Print, NumbersTextsAndLineEnds) {
    struct {
        double v;
        const char* text;
    } numbers[] = {{1.0 / 3.0, "0.333333"}, {1234567, "1.23457e+06"}, {1000000, "1e+06"}, {-2.5, "-2.5"}, {3, "3"}};
    for (const auto& c : numbers) {
        testkit::Harness h;
        Program p;
        p.print_number(Num::f64(c.v)).end();
        h.run(p);
        EXPECT_EQ(h.output(), c.text);
    }
    testkit::Harness h;
    Program p;
    // The number's line feed is a bare \n, while line_end() writes \r\n. The literal is in two
    // pieces because \x07b would be read as a single hex escape.
    p.print_number_line(Num::i32(42)).print(Str::lit("a\x07" "b")).line_end().print_number(Num::i32(1));
    p.raw({0, 1, 7}).raw({0, 0, 0}).end();  // other kind bytes print nothing
    h.run(p);
    EXPECT_EQ(h.output(), "42\na\x07" "b\r\n1");
}

TEST(Print, NumberWithLineFeedKeepsTheColumn) {
    testkit::Harness h;
    Program p;
    p.print_number_line(Num::i32(123)).end();
    h.run(p);
    EXPECT_EQ(h.console.cursor_row(), 2);
    // Three digits starting at column 1 leave the cursor at column 4, and the bare line feed then
    // changes the row alone.
    EXPECT_EQ(h.console.cursor_column(), 4);
}

TEST(Locate, ClampsAndKeepsZeroes) {
    // The sign is dropped before the upper limit applies, so -10 gives column 10 and 100 gives 80.
    // Zero keeps the row 7 or column 9 set below. INT32_MIN has no positive int counterpart, yet
    // must still end at row 25.
    struct {
        int row, column;
        int want_row, want_column;
    } cases[] = {{-3, -10, 3, 10}, {30, 100, 25, 80}, {0, 0, 7, 9}, {0, 5, 7, 5}, {INT32_MIN, 2, 25, 2}};
    for (const auto& c : cases) {
        testkit::Harness h;
        h.console.row = 7;
        h.console.column = 9;
        Program p;
        p.locate(Num::i32(c.row), Num::i32(c.column), Num::i32(2)).end();
        h.run(p);
        EXPECT_EQ(h.console.cursor_row(), c.want_row) << c.row << "," << c.column;
        EXPECT_EQ(h.console.cursor_column(), c.want_column) << c.row << "," << c.column;
        EXPECT_EQ(h.console.shape, rt::CursorShape::block);
    }
    testkit::Harness h;
    Program p;
    // Shape 7 selects nothing, so the hidden cursor from the first LOCATE stays.
    p.locate(Num::i32(1), Num::i32(1), Num::i32(0)).locate(Num::i32(1), Num::i32(1), Num::i32(7)).end();
    h.run(p);
    EXPECT_EQ(h.console.shape, rt::CursorShape::hidden);
}

TEST(Color, SetsForegroundAndBackgroundBits) {
    // -1 leaves its part of the attribute as it was: 14 over 0x17 keeps 0x10 and gives 0x1E.
    // Foreground 130 is 0x82, with blink in the top bit.
    struct {
        int fg, bg;
        std::uint8_t start, attr;
    } cases[] = {
        {14, -1, 0x17, 0x1E},   // yellow on the old background
        {130, -1, 0x07, 0x82},  // blinking green
        {-1, 9, 0x07, 0x17},    // background 9 counts as 1
        {16, 0, 0x07, 0x00},    // 16 is black
    };
    for (const auto& c : cases) {
        testkit::Harness h;
        h.console.model.set_attribute(c.start);
        Program p;
        p.color(c.fg, c.bg).end();
        h.run(p);
        EXPECT_EQ(int(h.console.attribute()), int(c.attr)) << c.fg << "," << c.bg;
    }
}

TEST(Cls, ClearsInTextMode) {
    testkit::Harness h;
    Program p;
    p.locate(Num::i32(5), Num::i32(5), Num::i32(1)).cls().end();
    h.run(p);
    EXPECT_EQ(h.console.clears, 1);
    // The cursor had been moved to row 5, so row 1 shows that CLS also homes it.
    EXPECT_EQ(h.console.cursor_row(), 1);
}

}  // namespace

namespace {

TEST(Input, ConvertsTheLineByType) {
    // A leading number is used and the text after it ignored; with no number the result is 0.
    // Small types wrap, as in 300 - 256 = 44, but 4294967295 as type 15 stops at 2147483647,
    // although -1 wraps to 4294967295.
    struct {
        const char* line;
        std::uint8_t type;
        double stored;
    } cases[] = {
        {"300", 11, 44},           {"-1", 11, 255},         {"-1", 15, 4294967295.0}, {"4294967295", 15, 2147483647},
        {"40000", 12, -25536},     {"12abc", 14, 12},       {"12abc", 13, 12},        {"  -7.9", 14, -7},
        {"0.1", 16, double(0.1f)}, {"2.5e2x", 17, 250},     {"abc", 18, 0},           {"", 14, 0},
    };
    for (const auto& c : cases) {
        testkit::Harness h;
        h.console.input = std::string(c.line) + "\n";
        Program p;
        p.input(bc::Ref::scalar(c.type, 4)).end();
        h.run(p);
        EXPECT_EQ(h.runtime().vars.numeric(4), c.stored) << c.line << " as " << int(c.type);
    }
}

TEST(Input, StringsAreCutAtTheirLengthAndTheRestOfTheLineIsDropped) {
    testkit::Harness h;
    // Each INPUT uses up a whole line: the "fgh" cut from the first must not show up in string 1,
    // nor the z's past 1,024 in string 3.
    h.console.input = "abcdefgh\nnext line\r\n" + std::string(1500, 'z') + "\n";
    Program p;
    p.input(bc::Ref::string(0).declared(bc::Dim::string(0, Num::i32(5))));
    p.input(bc::Ref::string(1).declared(bc::Dim::string(1)));
    p.input(bc::Ref::string(2));
    p.input(bc::Ref::string(3));  // end of input: empty
    p.raw({0, 37, 30}).print(Str::lit("|")).end();  // an array element is not accepted: only its type byte is read
    h.run(p);
    auto& v = h.runtime().vars;
    EXPECT_EQ(v.string(0), "abcde");
    EXPECT_EQ(v.string(1), "next line\r");  // the fake console passes bytes through
    EXPECT_EQ(v.string(2).size(), 1024u);
    EXPECT_EQ(v.string(3), "");
    EXPECT_EQ(h.output(), "|");
}

TEST(Input, ThePlayersPromptDeclarationForm) {
    // 00 25 21 00 02 0A 1D 00 00 0A 00 00: INPUT, declaration of string 0, string 0.
    testkit::Harness h;
    h.console.input = "song.mp3\n";
    h.run(bc::Bytes{0x00, 0x25, 0x21, 0x00, 0x02, 0x0A, 0x1D, 0x00, 0x00, 0x0A, 0x00, 0x00, 0xFF});
    EXPECT_EQ(h.runtime().vars.string(0), "song.mp3");
    // Length 0 sets no limit, so all eight characters are kept.
    EXPECT_EQ(h.runtime().vars.string_entry(0)->declared_length, 0u);
}

}  // namespace

namespace {

// INPUT into string 0, then "." printed, forever.
Program input_forever() {
    Program p;
    // The jump closes the loop, so the program needs no end().
    p.label("again").input(bc::Ref::string(0)).print(Str::lit(".")).go_to("again");
    return p;
}

TEST(Input, AskingOverAndOverAtTheEndOfAPipeEndsTheRun) {
    testkit::Harness h;
    h.console.input = "first\nlast";  // the last line has no line end
    rt::ProgramEnd end = h.run(input_forever());
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.signal, 0);
    // This has to stop the test on null, since the next line builds a std::string from the
    // pointer.
    ASSERT_NE(end.message, nullptr);
    EXPECT_NE(std::string(end.message).find("standard input"), std::string::npos);
    // The two lines, then 999 INPUTs at the end that store the empty text and go on;
    // the 1,000th ends the run before it stores or prints.
    EXPECT_EQ(h.output(), std::string(2 + 999, '.'));
    EXPECT_EQ(h.runtime().vars.string(0), "");
}

TEST(Input, WithoutAClosedInputTheProgramKeepsRunning) {
    // Input that may still bring keys (a terminal): no end is forced; the statement
    // budget stops the run.
    testkit::Harness h;
    h.console.input_closed = false;
    h.statement_budget = 30000;
    rt::ProgramEnd end = h.run(input_forever());
    EXPECT_EQ(end.message, nullptr);
    // A pass is an INPUT, a print and a jump, so 30,000 statements give about 10,000 dots. The
    // bound of 5,000 leaves room and is still far above the 1,000 INPUTs that end a run on closed
    // input.
    EXPECT_GT(h.output().size(), 5000u);
}

}  // namespace

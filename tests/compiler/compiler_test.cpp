// What a program cannot show: the bytes some statements compile to, the listing, the
// diagnostics' exact form and the limits of the machine. The language's behaviour is
// tested by the programs of tests/lang.
#include <gtest/gtest.h>

#include "core/bytecodes.h"
#include "tools/compiler/compiler.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

// FOR compiles to exactly the shape of the hand-encoded benchmark loop, so that the
// statement loop's fast path recognises it (its variables DOUBLE, as the benchmark's).
TEST(Compiler, ForLoopHasTheBenchmarkShape) {
    tlc::Result r = tlc::compile("DEFDBL A-Z: S = 0: FOR I = 1 TO 5000000: S = S + I * 2: NEXT: PRINT", "t.bas");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    Program p;
    p.dim(bc::Dim::numeric(0)).dim(bc::Dim::numeric(1)).dim(bc::Dim::numeric(2));
    p.let(bc::kDouble, 0, Num::i32(0));
    p.let(bc::kDouble, 1, Num::i32(1)).for_literal(1);
    p.label("head").if_not(bc::binary(Num::var(1), Num::i32(5000000), rt::numeric_item::loop_test), "done");
    p.let(bc::kDouble, 0, Num::var(0) + Num::var(1) * Num::i32(2));
    p.let(bc::kDouble, 1, Num::var(1) + Num::i32(1)).go_to("head");
    p.label("done").line_end();
    p.let(bc::kDouble, 2, Num::i32(0)).end();  // PRINT's column
    EXPECT_EQ(r.code, p.finish());
}

// A call of a procedure that cannot reach itself costs the argument's store, the GOSUB
// and the copy back: its parameter is its transfer variable, and nothing is saved. Its
// body comes after the program's END.
TEST(Compiler, ACallIsItsStoresAGosubAndTheCopyBack) {
    tlc::Result r = tlc::compile("x# = 5: inc x#\nSUB inc (n#)\n    n# = n# + 1\nEND SUB\n", "t.bas");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    Program p;
    p.dim(bc::Dim::numeric(0)).dim(bc::Dim::numeric(1));
    p.let(bc::kDouble, 0, Num::i32(5));
    p.let(bc::kDouble, 1, Num::var(0)).gosub("inc").let(bc::kDouble, 0, Num::var(1)).end();
    p.label("inc").let(bc::kDouble, 1, Num::var(1) + Num::i32(1)).return_();
    p.end();
    EXPECT_EQ(r.code, p.finish());
}

// An array of two dimensions whose bounds are constants is one runtime array, its
// element's index folded when the subscripts are constants, else each subscript rounded
// (half to even: adding and taking away 1.5 * 2^52, a single's value, so a 4-byte
// literal) and scaled by a literal count.
TEST(Compiler, AnArrayOfTwoDimensionsIsOneRuntimeArray) {
    tlc::Result r = tlc::compile("DIM a(1 TO 2, 3): a(2, 1) = 7: a(i, 3) = 8", "t.bas");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    Program p;
    p.dim(bc::Dim::numeric(0));
    p.dim(bc::Dim::numeric_array(0, Num::i32(4), Num::i32(11)));
    p.let_element(0, Num::i32(9), Num::i32(7));
    const Num k = Num::f32(6755399441055744.0f);
    p.let_element(0, (Num::var(0) + k - k) * Num::i32(4) + Num::i32(3), Num::i32(8));
    p.end();
    EXPECT_EQ(r.code, p.finish());
}

TEST(Compiler, StatementBytes) {
    auto n = [](std::int32_t v) { return Num::i32(v).encode(); };
    auto stmt = [](rt::Opcode c, std::initializer_list<bc::Bytes> ops) {
        Program p;
        p.statement(c.group, c.code);
        for (const bc::Bytes& b : ops) p.raw(b);
        return p.end().finish();
    };
    using namespace rt::code;
    struct {
        const char* source;
        bc::Bytes code;
    } cases[] = {
        {"PSET (1, 2), 3", stmt(stmt_PSET, {n(1), n(2), n(3)})},
        {"LINE (1, 2)-(3, 4), 5", stmt(stmt_LINE, {n(1), n(2), n(3), n(4), n(5)})},
        {"LINE (1, 2)-(3, 4), 5, B", stmt(stmt_RECT, {n(1), n(2), n(3), n(4), n(5)})},
        {"LINE (1, 2)-(3, 4), 5, BF", stmt(stmt_RECTFILL, {n(1), n(2), n(3), n(4), n(5)})},
        {"CIRCLE (1, 2), 3, 4", stmt(stmt_CIRCLE, {n(1), n(2), n(3), n(4)})},
        {"PAINT (1, 2), 3", stmt(stmt_PAINT, {n(1), n(2), n(3), n(0)})},
        {"PICTURE \"p.jpg\", 1, 2", stmt(stmt_PICTURE, {Str::lit("p.jpg").encode(), n(1), n(2), n(1)})},
        {"MP3PLAY \"m.mp3\"", stmt(stmt_MP3PLAY, {Str::lit("m.mp3").encode(), n(0)})},
        // The mode is kept for PRINT, which writes line by line on a graphics screen.
        {"SCREEN 13",
         [] {
             Program p;
             p.dim(bc::Dim::numeric(0)).let(bc::kDouble, 0, Num::i32(13));
             p.statement(stmt_SCREEN.group, stmt_SCREEN.code).raw(Num::var(0).encode());
             return p.end().finish();
         }()},
        {"LOCATE , , 1", stmt(stmt_LOCATE, {n(0), n(0), n(1)})},
        {"COLOR 14", stmt(stmt_COLOR, {n(14), n(-1)})},
        {"COLOR , 1", stmt(stmt_COLOR, {n(-1), n(1)})},
        {"SLEEP", stmt(stmt_SLEEP, {n(0)})},
        {"MP3POLL: MP3STOP: MP3REWIND: MP3STEP",
         [] {
             Program p;
             for (rt::Opcode c : {stmt_MP3POLL, stmt_MP3STOP, stmt_MP3REWIND, stmt_MP3STEP}) p.statement(c.group, c.code);
             return p.end().finish();
         }()},
        // The generator's state from the clock: the runtime's RND(2^24) after its RANDOMIZE.
        {"RANDOMIZE TIMER",
         [] {
             Program p;
             p.dim(bc::Dim::numeric(0)).let(bc::kDouble, 0, Num::i32(327680));
             p.statement(stmt_RANDOMIZE.group, stmt_RANDOMIZE.code);
             p.let(bc::kDouble, 0, Num::call(fn_RND.group, fn_RND.code, {Num::i32(16777216).encode()}));
             return p.end().finish();
         }()},
        {"x# = MP3POLL + MP3STEREO + POINT(1, 2)",
         [&] {
             Program p;
             p.dim(bc::Dim::numeric(0));
             Num v = Num::call(fn_MP3POLL.group, fn_MP3POLL.code) + Num::call(fn_MP3STEREO.group, fn_MP3STEREO.code);
             p.let(bc::kDouble, 0, v + Num::call(fn_POINT.group, fn_POINT.code, {n(1), n(2)}));
             return p.end().finish();
         }()},
    };
    for (const auto& c : cases) {
        tlc::Result r = tlc::compile(c.source, "t.bas");
        ASSERT_TRUE(r.ok) << c.source << "\n" << r.diagnostics;
        EXPECT_EQ(r.code, c.code) << c.source;
    }
}

TEST(Compiler, ListingMapsStatementsToLines) {
    std::string src = "x = 1\n\nPSET (x, 1), 2: PSET (2, 2), 3\n";
    tlc::Result r = tlc::compile(src, "t.bas");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.listing.size(), 3u);
    EXPECT_EQ(r.listing[0].line, 1);
    EXPECT_EQ(r.listing[2].line, 3);
    // Each offset is where that statement's bytes start: after the prologue's DIM.
    Program dim;
    dim.dim(bc::Dim::numeric(0));
    EXPECT_EQ(r.listing[0].offset, dim.size());
    EXPECT_EQ(r.code[r.listing[1].offset], rt::code::stmt_PSET.group);
    EXPECT_EQ(r.code[r.listing[1].offset + 1], rt::code::stmt_PSET.code);
    EXPECT_NE(tlc::format_listing(r, src).find("3: PSET (x, 1), 2: PSET (2, 2), 3"), std::string::npos);
}

TEST(Compiler, EveryErrorInOneRunWithLineAndCaret) {
    tlc::Result r = tlc::compile("PRINT 1 +\nx$ = 1: y = \"a\"\nGOTO 99\n", "p.bas");
    EXPECT_EQ(r.error_count, 4);
    EXPECT_EQ(r.diagnostics,
              "p.bas:1:10: error: expected an expression\nPRINT 1 +\n         ^\n"
              "p.bas:2:6: error: type mismatch: a string variable takes a string\nx$ = 1: y = \"a\"\n     ^\n"
              "p.bas:2:13: error: type mismatch: a numeric variable takes a number\nx$ = 1: y = \"a\"\n            ^\n"
              "p.bas:3:6: error: unknown label 99\nGOTO 99\n     ^\n");
}

TEST(Compiler, TableLimitsAreErrors) {
    std::string many;
    for (int i = 0; i <= 2000; ++i) many += "v" + std::to_string(i) + " = 1\n";
    tlc::Result r = tlc::compile(many, "t.bas");
    EXPECT_NE(r.diagnostics.find("t.bas:2001:1: error: too many numeric variables"), std::string::npos) << r.diagnostics;
    std::string arrays;
    for (int i = 0; i <= 100; ++i) arrays += "DIM a" + std::to_string(i) + "$(1)\n";
    r = tlc::compile(arrays, "t.bas");
    EXPECT_NE(r.diagnostics.find("t.bas:101:5: error: too many string arrays"), std::string::npos) << r.diagnostics;
    std::string deep = "x = " + std::string(300, '(') + "1" + std::string(300, ')');
    r = tlc::compile(deep, "t.bas");
    EXPECT_NE(r.diagnostics.find("nested too deeply"), std::string::npos) << r.diagnostics;
    // Every comparison of texts leaves a text on the runtime's string stack of 100.
    std::string texts = "a$ = \"x\"";
    for (int i = 0; i < 60; ++i) texts += " AND a$ = \"x\"";
    r = tlc::compile("IF " + texts + " THEN PRINT", "t.bas");
    EXPECT_NE(r.diagnostics.find("t.bas:1:"), std::string::npos);
    EXPECT_NE(r.diagnostics.find("condition too complex"), std::string::npos) << r.diagnostics;
    std::string chain = "x = a";
    for (int i = 0; i < 2000; ++i) chain += " + a";
    EXPECT_NE(tlc::compile(chain, "t.bas").diagnostics.find("expression too long"), std::string::npos);
}

// What starts at the caret's column in a quoted line: each UTF-8 character is one column.
std::string at_caret(const std::string& quoted, const std::string& caret) {
    std::size_t i = 0;
    for (std::size_t col = 0; col + 1 < caret.size() && i < quoted.size(); ++col)
        for (++i; i < quoted.size() && (static_cast<unsigned char>(quoted[i]) & 0xC0) == 0x80;) ++i;
    return quoted.substr(i);
}

// A hostile source cannot drive the terminal through a diagnostic, nor flood it: the
// line is quoted escaped and around the column, and the caret still points at the error.
TEST(Compiler, QuotedLinesAreEscapedAndBounded) {
    const std::string statements = [] {
        std::string s;
        while (s.size() < 10000) s += "x = 1: ";
        return s;
    }();
    struct {
        std::string source;
        const char* at_caret;  // what the quoted line shows from the caret on
        const char* shown;     // a part of the quoted line
    } cases[] = {
        {"PRINT \"\x1b[2J\x1b]0;title\x07\" + 1", "+ 1", "\"\\x1b[2J\\x1b]0;title\\x07\" + 1"},
        // UTF-8 text is kept (one column a character); a C1 control is escaped.
        {"PRINT \"\xc3\xa9\xc2\x9b\" + 1", "+ 1", "\"\xc3\xa9\\xc2\\x9b\""},
        {"x = 1 \xff", "\\xff", "x = 1 \\xff"},
        {statements + "PRINT \"a\" + 1", "+ 1", "x = 1: PRINT \"a\" + 1"},
        {"PRINT \"a\" + 1 ' " + statements, "+ 1 ' x = 1", "PRINT \"a\" + 1 ' x = 1: "},
        {statements + "PRINT \"\x1b\" + 1: " + statements, "+ 1: x = 1", "x = 1: PRINT \"\\x1b\" + 1: x = 1"},
    };
    for (const auto& c : cases) {
        tlc::Result r = tlc::compile(c.source, "t.bas");
        ASSERT_FALSE(r.ok) << c.source;
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = r.diagnostics.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(r.diagnostics.substr(at, end - at));
        ASSERT_EQ(lines.size(), 3u) << r.diagnostics;
        for (char ch : r.diagnostics) {
            const unsigned char b = static_cast<unsigned char>(ch);
            EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "raw byte " << int(b) << " in " << r.diagnostics;
        }
        EXPECT_EQ(r.diagnostics.find("\xc2\x9b"), std::string::npos);
        EXPECT_LE(lines[1].size(), 220u) << lines[1];
        EXPECT_EQ(lines[1].size() > 200, c.source.size() > 200);
        EXPECT_NE(lines[1].find(c.shown), std::string::npos) << lines[1];
        EXPECT_EQ(at_caret(lines[1], lines[2]).rfind(c.at_caret, 0), 0u) << lines[1] << "\n" << lines[2];
    }
}

// A UTF-8 byte-order mark before the first line is no part of the program.
TEST(Compiler, AByteOrderMarkIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF", text = "READ a$: PRINT a$\nDATA hi\n", bad = "PRINT \"a\" + 1\n";
    tlc::Result plain = tlc::compile(text, "t.bas"), marked = tlc::compile(bom + text, "t.bas");
    ASSERT_TRUE(marked.ok) << marked.diagnostics;
    EXPECT_EQ(marked.code, plain.code);
    EXPECT_EQ(marked.data, plain.data);
    EXPECT_EQ(tlc::format_listing(marked, bom + text), tlc::format_listing(plain, text));
    // Columns of line 1 count from after it, and the quoted line does not show it.
    EXPECT_EQ(tlc::compile(bom + bad, "t.bas").diagnostics, tlc::compile(bad, "t.bas").diagnostics);
}

}  // namespace

namespace {

// A support routine is added once, after the program's END, and only when asked for:
// two CLOSEs call the one loop over the file numbers; a program without one has none.
TEST(Compiler, SupportRoutinesComeOnceAfterTheEnd) {
    tlc::Result none = tlc::compile("CLOSE 1", "t.bas");
    ASSERT_TRUE(none.ok);
    Program expect;
    expect.close(Num::i32(1)).end();
    EXPECT_EQ(none.code, expect.finish());

    tlc::Result r = tlc::compile("CLOSE: SLEEP 1: CLOSE", "t.bas");
    ASSERT_TRUE(r.ok) << r.diagnostics;
    Program p;
    p.dim(bc::Dim::numeric(0));
    p.gosub("all").statement(rt::code::stmt_SLEEP.group, rt::code::stmt_SLEEP.code).raw(Num::i32(1).encode());
    p.gosub("all").end();
    p.label("all").let(bc::kDouble, 0, Num::i32(1)).for_literal(1);
    p.label("head").if_not(bc::binary(Num::var(0), Num::i32(100), rt::numeric_item::loop_test), "done");
    p.close(Num::var(0)).let(bc::kDouble, 0, Num::var(0) + Num::i32(1)).go_to("head");
    p.label("done").return_();
    EXPECT_EQ(r.code, p.finish());
}

// The quoted line: at most about 200 bytes around the column, control bytes escaped so
// that an error cannot drive the terminal, the caret under the column.
TEST(Compiler, DiagnosticsQuoteAShortPartOfALineAndEscapeControlBytes) {
    std::string long_line = "x = 1 + " + std::string(300, '1') + " $";
    tlc::Result r = tlc::compile(long_line, "t.bas");
    const std::string head = "t.bas:1:310: error: unexpected character '$'\n";
    ASSERT_EQ(r.diagnostics.rfind(head, 0), 0u) << r.diagnostics;
    std::string quoted = r.diagnostics.substr(head.size(), r.diagnostics.find('\n', head.size()) - head.size());
    EXPECT_LE(quoted.size(), 210u);
    EXPECT_EQ(quoted.substr(0, 3), "...");
    EXPECT_EQ(quoted.substr(quoted.size() - 2), " $");
    std::string caret = r.diagnostics.substr(head.size() + quoted.size() + 1);
    EXPECT_EQ(caret.size(), quoted.size() + 1) << "the caret is under the $";
    EXPECT_EQ(caret.back(), '\n');

    r = tlc::compile("PRINT \"a\x1b[2J\" + 1", "t.bas");
    EXPECT_EQ(r.diagnostics, "t.bas:1:15: error: type mismatch\nPRINT \"a\\x1b[2J\" + 1\n                 ^\n");
}

// A mismatch that a line-numbered program holds compiles, with a warning in the
// diagnostics' form; the same statement in a structured program is an error.
TEST(Compiler, ClassicMismatchIsAWarning) {
    tlc::Result r = tlc::compile("10 PRINT 1\n20 PRINT \"a\" - 1\n", "t.bas");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(r.warnings.rfind("t.bas:2:14: warning: type mismatch", 0), 0u) << r.warnings;
    EXPECT_NE(r.warnings.find("20 PRINT \"a\" - 1\n             ^\n"), std::string::npos) << r.warnings;
    r = tlc::compile("PRINT 1\nPRINT \"a\" - 1\n", "t.bas");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.warnings, "");
}

}  // namespace

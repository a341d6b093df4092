// Checks that the string assignment's in-place paths agree with the general ones.
// A store of a literal, a variable, a variable joined with a literal, or LEFT, RIGHT
// or MID of a variable with plain numbers is taken where its text lies; LEFT, RIGHT
// and MID read such arguments in place inside any expression, and a variable or a
// literal alone is copied straight wherever it is evaluated. Joins of literals,
// variables, their parts and STR and CHR of numbers are built without the evaluator's
// stack, and VAL, LEN, ASC and INSTR of texts where they lie are read in numeric
// stores (numeric variables 4 to 7 are compared too). Each expression
// is also written with no-op calls inside it (33, 7, 99 in a text, 33, 9, 99 in a
// number: both bytes consumed, nothing pushed), which keeps its value but sends it
// down the general evaluator; all variables must come out the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/signals.h"
#include "interpreter/interpreter.h"
#include "tests/support/harness.h"
#include "tools/bytecode/encoder.h"

namespace {

using bc::Bytes;
using bc::Num;
using bc::Str;

constexpr int kStrings = 8;

const Bytes kTextNoOp = {33, 7, 99};
const Bytes kNumberNoOp = {33, 9, 99};

// How much of an expression is written in its plain form.
enum class Form { plain, general_outside, general_numbers, general };

Bytes text_arg(std::uint16_t var, Form form) {
    Bytes b = Str::var(var).items();
    if (form == Form::general) bc::append(b, kTextNoOp);
    b.push_back(29);
    return b;
}

Bytes number_arg(const Num& n, Form form) {
    Bytes b = n.items();
    if (form == Form::general || form == Form::general_numbers) bc::append(b, kNumberNoOp);
    b.push_back(29);
    return b;
}

// A number in one of the forms read in place: codes 11, 12, 14 and numeric scalars
// 0 to 3 (which hold awkward values).
Num plain_number(std::mt19937& r) {
    static const std::int32_t kValues[] = {0, 1, 2, 3, 5, 9, 10, 11, 40, -1, -3, 70000, 2147483647, -2147483647 - 1};
    switch (r() % 4) {
        case 0: return Num::u8(std::uint8_t(r() % 4 == 0 ? r() : r() % 12));
        case 1: return Num::i16(std::int16_t(r() % 3 == 0 ? r() : r() % 14 - 2));
        case 2: return Num::i32(kValues[r() % std::size(kValues)]);
        default: return Num::var(std::uint16_t(r() % 4));
    }
}

std::string random_text(std::mt19937& r) {
    std::size_t n = r() % 5 == 0 ? 17 + r() % 40 : r() % 14;
    std::string t(n, 'a');
    for (char& c : t) c = char(r() % 9 == 0 ? 0 : 'a' + r() % 26);
    return t;
}

// A number that is not of the plainest forms but is a short shape or a plain
// expression: a sum or a difference of plain numbers, LEN of a variable less one.
Num computed_number(std::mt19937& r) {
    switch (r() % 3) {
        case 0: return plain_number(r) + Num::u8(std::uint8_t(r() % 3));
        case 1: return Num::call(0, 39, {Str::var(std::uint16_t(r() % kStrings)).encode()}) - plain_number(r);
        default: return plain_number(r);
    }
}

Bytes literal_arg(std::mt19937& r, Form form) {
    Bytes b = Str::lit(random_text(r)).items();
    if (form == Form::general) bc::append(b, kTextNoOp);
    b.push_back(29);
    return b;
}

// One piece of a join: a literal, a variable, LEFT, RIGHT or MID of either or of STR
// of a number with computed numbers, STR or CHR of a number.
Bytes piece(std::mt19937& r, Form form) {
    static const double kNumbers[] = {0, 7, -3, 123456, 2.5, -0.001, 1e10, 1234567, 1.0 / 3};
    std::uint16_t var = std::uint16_t(r() % kStrings);
    switch (r() % 6) {
        case 0: return Str::lit(random_text(r)).items();
        case 1: return Str::var(var).items();
        case 2:
        case 3: {
            std::uint8_t code = std::uint8_t(10 + r() % 3);
            Bytes b = {33, 0, code};
            switch (r() % 3) {
                case 0: bc::append(b, text_arg(var, form)); break;
                case 1: bc::append(b, literal_arg(r, form)); break;
                default:
                    // STR of a number.
                    bc::append(b, {33, 0, 30});
                    bc::append(b, number_arg(computed_number(r), form));
                    if (form == Form::general) bc::append(b, kTextNoOp);
                    b.push_back(29);
                    break;
            }
            bc::append(b, number_arg(computed_number(r), form));
            if (code == 12) bc::append(b, number_arg(computed_number(r), form));
            return b;
        }
        case 4: {
            Bytes b = {33, 0, 30};
            Num n = r() % 2 ? Num::f64(kNumbers[r() % std::size(kNumbers)]) : computed_number(r);
            bc::append(b, number_arg(n, form));
            return b;
        }
        default: {
            Bytes b = {33, 0, 19};
            bc::append(b, number_arg(r() % 3 ? Num::u8(std::uint8_t(r() % 3 == 0 ? 0 : 'A' + r() % 26)) : plain_number(r), form));
            return b;
        }
    }
}

// One random string expression of the shapes taken in place, in the given form.
Bytes expression(std::mt19937& r, Form form) {
    Bytes b;
    std::uint16_t var = std::uint16_t(r() % kStrings);
    Form inner = form == Form::general_outside ? Form::plain : form;
    switch (r() % 9) {
        case 7:
        case 8: {
            // A join of one to four pieces.
            b = piece(r, inner);
            for (int n = int(r() % 4); n > 0; --n) {
                bc::append(b, piece(r, inner));
                b.push_back(rt::string_item::join);
            }
            break;
        }
        case 0: b = Str::lit(random_text(r)).items(); break;
        case 1: b = Str::var(var).items(); break;
        case 2: b = (Str::var(var) + Str::lit(random_text(r))).items(); break;
        case 3: {
            // LCASE of a variable or a literal alone.
            b = {33, 0, 24};
            if (r() % 2) {
                bc::append(b, text_arg(var, inner));
            } else {
                bc::append(b, Str::lit(random_text(r)).items());
                if (inner == Form::general) bc::append(b, kTextNoOp);
                b.push_back(29);
            }
            break;
        }
        default: {
            std::uint8_t code = std::uint8_t(10 + r() % 3);
            b = {33, 0, code};
            bc::append(b, text_arg(var, inner));
            bc::append(b, number_arg(plain_number(r), inner));
            if (code == 12) bc::append(b, number_arg(plain_number(r), inner));
            break;
        }
    }
    if (form != Form::plain) bc::append(b, kTextNoOp);
    return b;
}

// A text argument of VAL, LEN, ASC or INSTR: a variable, a literal, or LEFT, RIGHT or
// MID of a variable with plain numbers.
Bytes text_function_arg(std::mt19937& r, Form form) {
    switch (r() % 3) {
        case 0: return text_arg(std::uint16_t(r() % kStrings), form);
        case 1: return literal_arg(r, form);
        default: {
            std::uint8_t code = std::uint8_t(10 + r() % 3);
            Bytes b = {33, 0, code};
            bc::append(b, text_arg(std::uint16_t(r() % kStrings), form));
            bc::append(b, number_arg(plain_number(r), form));
            if (code == 12) bc::append(b, number_arg(plain_number(r), form));
            if (form == Form::general) bc::append(b, kTextNoOp);
            b.push_back(29);
            return b;
        }
    }
}

// A numeric expression with a call of VAL, LEN, ASC or INSTR, alone or added to a
// number.
Bytes numeric_expression(std::mt19937& r, Form form) {
    Bytes b;
    switch (r() % 4) {
        case 0: b = {rt::numeric_item::call, 0, 13}; break;
        case 1: b = {rt::numeric_item::call, 0, 39}; break;
        case 2: b = {rt::numeric_item::call, 0, 20}; break;
        default: {
            // INSTR, half of the time of a variable and its own last characters.
            b = {rt::numeric_item::call, 0, 33};
            bc::append(b, number_arg(r() % 2 ? Num::u8(std::uint8_t(r() % 4)) : plain_number(r), form));
            if (r() % 2) {
                std::uint16_t var = std::uint16_t(r() % kStrings);
                bc::append(b, text_arg(var, form));
                bc::append(b, {33, 0, 11});
                bc::append(b, text_arg(var, form));
                bc::append(b, number_arg(Num::u8(std::uint8_t(r() % 4)), form));
                if (form == Form::general) bc::append(b, kTextNoOp);
                b.push_back(29);
            } else {
                bc::append(b, text_function_arg(r, form));
                bc::append(b, text_function_arg(r, form));
            }
            break;
        }
    }
    if (b[2] != 33) bc::append(b, text_function_arg(r, form));
    if (r() % 2) {
        Bytes sum = Num::var(std::uint16_t(r() % 4)).items();
        bc::append(sum, b);
        sum.push_back(rt::numeric_item::add);
        b = sum;
    }
    if (form != Form::plain) bc::append(b, kNumberNoOp);
    b.push_back(29);
    return b;
}

// Variables 0 to 3 of both kinds, then random stores among the string variables
// (among them stores of a variable into itself). String 5 is fixed at 4 characters,
// string 6 holds a text too long to be taken in place.
std::vector<std::string> run_stores(std::uint32_t seed, bool mixed) {
    std::mt19937 r(seed);
    bc::Program p;
    p.let(bc::kDouble, 0, Num::f64(-0.0)).let(bc::kDouble, 1, Num::f64(3.99));
    p.let(bc::kDouble, 2, Num::f64(1e10)).let(bc::kDouble, 3, Num::f64(-2.5));
    p.dim(bc::Dim::string(5, Num::i32(4)));
    p.let(6, Str::call(0, 31, {Num::i32(70000).encode()}) + Str::lit("end"));
    for (int i = 0; i < 5; ++i) p.let(std::uint16_t(i), Str::lit(random_text(r)));
    std::mt19937 forms(seed ^ 0x5bd1e995u);
    for (int i = 0; i < 12; ++i) {
        Form form = mixed ? Form(forms() % 4) : Form::general;
        if (r() % 4 == 0) {
            // Into numeric variables 4 to 7, as texts.
            p.raw({3, 0, bc::kDouble, std::uint8_t(4 + r() % 4), 0}).raw(numeric_expression(r, form));
            continue;
        }
        std::uint16_t target = std::uint16_t(r() % kStrings);
        Bytes e = expression(r, form);
        e.push_back(29);
        p.raw({3, 0, 10, std::uint8_t(target), 0}).raw(e);
    }
    p.end();
    testkit::Harness h;
    h.run(p);
    std::vector<std::string> out;
    for (int i = 0; i < kStrings; ++i) out.emplace_back(h.runtime().vars.string(std::uint32_t(i)));
    for (int i = 4; i < 8; ++i) out.push_back(std::to_string(h.runtime().vars.numeric(std::uint32_t(i))));
    return out;
}

TEST(StringStoreInPlace, AgreesWithTheGeneralEvaluator) {
    std::mt19937 rng(23);
    for (int i = 0; i < 3000; ++i) {
        std::uint32_t seed = std::uint32_t(rng());
        std::vector<std::string> in_place = run_stores(seed, true), general = run_stores(seed, false);
        ASSERT_EQ(in_place.size(), general.size());
        for (std::size_t v = 0; v < in_place.size(); ++v) ASSERT_EQ(in_place[v], general[v]) << "case " << i << " value " << v;
    }
}

// One assignment of each shape, with the statements that set up its variables.
bc::Program shapes_program(std::size_t padding) {
    bc::Program p;
    p.let(0, Str::lit("abcdefghij")).let(bc::kDouble, 0, Num::i32(3));
    // Bytes 5 to 254 in place of a group byte are skipped one at a time.
    for (std::size_t i = 0; i < padding; ++i) p.byte(200);
    p.let(1, Str::lit("a literal longer than the trailer"));
    p.let(2, Str::var(0));
    p.let(3, Str::var(0) + Str::lit(" and a literal longer than the trailer"));
    p.let(4, Str::call(0, 10, {Str::var(0).encode(), Num::i32(4).encode()}));
    p.let(5, Str::call(0, 11, {Str::var(0).encode(), Num::var(0).encode()}));
    p.let(6, Str::call(0, 12, {Str::var(0).encode(), Num::u8(2).encode(), Num::i16(5).encode()}));
    p.let(7, Str::call(0, 23, {Str::call(0, 12, {Str::var(0).encode(), Num::i32(3).encode(), Num::i32(2).encode()}).encode()}));
    // A literal or a variable alone as a function's argument is copied straight.
    p.let(8, Str::call(0, 24, {Str::lit("AbC").encode()}));
    p.let(9, Str::call(0, 23, {Str::var(0).encode()}));
    // A join of a literal's part with a computed number, STR of a number and a literal.
    p.let(10, Str::call(0, 10, {Str::lit("xyz").encode(), (Num::var(0) - Num::u8(1)).encode()}) +
                  Str::call(0, 30, {Num::var(0).encode()}) + Str::lit(";"));
    // INSTR and VAL of texts where they lie.
    p.let(bc::kDouble, 1, Num::call(0, 33, {Num::u8(1).encode(), Str::var(10).encode(), Str::lit("3").encode()}));
    p.let(11, Str::call(0, 30, {(Num::var(1) + Num::call(0, 13, {Str::call(0, 11, {Str::var(10).encode(), Num::u8(2).encode()}).encode()})).encode()}));
    p.end();
    return p;
}

TEST(StringStoreInPlace, StatementsAcrossTheStreamBufferEndAgreeWithAWholeBuffer) {
    // Read from a file, the stream holds 64 KiB windows: the statements are placed so
    // that each in turn crosses the end of the first window and is read by the
    // fallbacks, which must give what the same program gives read from memory.
    const std::vector<std::string> expected = {"abcdefghij",
                                               "a literal longer than the trailer",
                                               "abcdefghij",
                                               "abcdefghij and a literal longer than the trailer",
                                               "abcd",
                                               "hij",
                                               "bcdef",
                                               "CD",
                                               "abc",
                                               "ABCDEFGHIJ",
                                               "xy3;",
                                               "6"};
    std::size_t body = shapes_program(0).finish().size();
    std::string path = testkit::temp_dir() + "/edge.image";
    testkit::Harness memory;
    memory.run(shapes_program(0));
    for (std::size_t v = 0; v < expected.size(); ++v) ASSERT_EQ(memory.runtime().vars.string(std::uint32_t(v)), expected[v]);
    for (std::size_t end = 0; end < body; ++end) {
        std::size_t padding = rt::ProgramStream::kWindowSize + end - body;
        bc::Program p = shapes_program(padding);
        ASSERT_TRUE(testkit::write_file(path, bc::bind_image({}, p.finish())));
        testkit::Harness h;
        h.statement_budget = -1;  // the uncounted statement loop, as a bound program runs
        h.run_file(path);
        for (std::size_t v = 0; v < expected.size(); ++v)
            ASSERT_EQ(h.runtime().vars.string(std::uint32_t(v)), expected[v]) << "end " << end << " string " << v;
    }
}

TEST(StringStoreInPlace, StatementsCutShortByTheEndOfTheImageStayInsideIt) {
    // Each assignment cut after every one of its bytes, at the end of an image held in
    // a buffer of exactly its size: the expression runs into the trailer and the end
    // of the file, and nothing may be read beyond them (the sanitizer build checks
    // every read). Padding makes the code 456 bytes long, so that what is left of the
    // trailer runs as statements that change nothing here (00 00 00 00 C8 01 00 00:
    // PRINT of nothing, a code without statement, a skipped byte, CLS).
    bc::Bytes setup = bc::Program().let(0, Str::lit("abcdefghij")).let(bc::kDouble, 0, Num::i32(3)).finish();
    bc::Bytes code = shapes_program(0).finish();
    constexpr std::size_t kCodeLength = 0x1C8;
    ASSERT_LT(code.size(), kCodeLength);
    for (std::size_t cut = setup.size() + 1; cut < code.size(); ++cut) {
        bc::Bytes cut_code(code.begin(), code.begin() + std::ptrdiff_t(setup.size()));
        cut_code.insert(cut_code.end(), kCodeLength - cut, 200);
        cut_code.insert(cut_code.end(), code.begin() + std::ptrdiff_t(setup.size()), code.begin() + std::ptrdiff_t(cut));
        bc::Bytes image = bc::bind_image({}, cut_code);
        std::vector<std::uint8_t> exact(image.begin(), image.end());
        ASSERT_EQ(exact.capacity(), exact.size());
        testkit::Harness h;
        rt::Runtime run(h.platform());
        ASSERT_EQ(rt::load_memory_image(run, std::move(exact)), rt::LoadResult::ok);
        EXPECT_EQ(rt::run_program(run).status, 0) << "cut " << cut;
        EXPECT_EQ(h.output(), "") << "cut " << cut;
    }
}

// An environment that raises a signal when it is read, as if one arrived meanwhile.
class SignallingEnvironment : public testkit::FakeEnvironment {
public:
    std::optional<std::string> get(const std::string&) override {
        rt::g_pending_signal = SIGTERM;
        return std::nullopt;
    }
};

TEST(StringStoreInPlace, ASignalDuringAnEvaluatedStoreEndsTheRunBeforeTheNextStatement) {
    // The statement loop does not look at signals after a string store: the store does
    // once the evaluator has taken it (here through ENVIRON, which raises the signal).
    bc::Program program;
    program.let(0, Str::call(0, 65, {Str::lit("X").encode()})).print(Str::lit("after")).end();
    for (bool fast : {true, false}) {
        testkit::Harness h;
        SignallingEnvironment environment;
        rt::Platform platform = h.platform();
        platform.environment = &environment;
        rt::Runtime run(platform);
        ASSERT_EQ(rt::load_memory_image(run, bc::bind_image({}, program.finish())), rt::LoadResult::ok);
        rt::RunOptions options;
        options.fast_statements = fast;
        const rt::ProgramEnd end = rt::run_program(run, options);
        rt::g_pending_signal = 0;
        EXPECT_EQ(end.status, 128 + SIGTERM) << (fast ? "fast" : "by handlers");
        EXPECT_EQ(h.output(), "") << (fast ? "fast" : "by handlers");
    }
}

}  // namespace

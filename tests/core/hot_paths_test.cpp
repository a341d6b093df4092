// Checks that the interpreter's fast paths agree with its general ones:
// - the program stream's windows against a plain model of the file, under random
//   seeks and reads that cross windows, jump between far places and meet the end;
// - the numeric evaluator's first try against the full evaluator, on random byte
//   sequences. A call of a group without functions (33, 9, 99: consumed, nothing
//   pushed; 99 means nothing either) at the end leaves an expression's value alone
//   but sends it down the full evaluator, so the results must match bit for bit, as
//   must the FOR stack;
// - the string evaluator's joins made in place against pushing and joining: such a
//   call (33, 7, 99) put before every join keeps text and truth but stops the
//   in-place join.
// Numeric expressions include LEN and ASC calls of string scalars (taken by the first
// try) and of literals (left to the functions), over texts that are empty, never
// stored, or begin with a byte above 127, and elements of numeric arrays (created,
// never created, beyond the table) with short and other subscripts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "core/program_stream.h"
#include "tests/support/harness.h"
#include "tools/bytecode/encoder.h"

namespace {

using bc::Bytes;

TEST(ProgramStreamWindows, RandomSeeksAndReadsMatchTheFile) {
    constexpr std::size_t kSize = rt::ProgramStream::kBufferSize * 5 + 777;
    Bytes data(kSize);
    std::mt19937 rng(7);
    for (auto& b : data) b = std::uint8_t(rng());
    std::string path = testkit::temp_dir() + "/windows.bin";
    testkit::write_file(path, data);

    rt::ProgramStream ps;
    ASSERT_TRUE(ps.open_file(path));
    std::int64_t pos = 0;
    // A few hot places far apart, as a program's loops and subroutines are.
    const std::int64_t hot[] = {100, std::int64_t(kSize / 2), std::int64_t(kSize) - 40, 3 * 65536 - 3};
    auto byte_at = [&](std::int64_t p) { return p < std::int64_t(kSize) ? int(data[std::size_t(p)]) : -1; };
    for (int step = 0; step < 200000; ++step) {
        switch (rng() % 6) {
            case 0: {
                std::int64_t target = (rng() % 4 == 0) ? std::int64_t(rng() % (kSize + 100))
                                                       : hot[rng() % 4] + std::int64_t(rng() % 64);
                ASSERT_TRUE(ps.seek_absolute(target));
                pos = target;
                break;
            }
            case 1:
                EXPECT_FALSE(ps.seek_absolute(-1 - std::int64_t(rng() % 5)));
                break;
            case 2: {
                int b = ps.read_byte();
                ASSERT_EQ(b, byte_at(pos)) << pos;
                if (b >= 0) ++pos;
                break;
            }
            case 3: {
                int width = 2 << (rng() % 3);  // 2, 4 or 8
                std::uint64_t v = width == 2 ? ps.read_u16() : width == 4 ? ps.read_u32() : ps.read_u64();
                std::uint64_t want = 0;
                for (int i = 0; i < width && byte_at(pos) >= 0; ++i, ++pos) want |= std::uint64_t(byte_at(pos)) << (8 * i);
                ASSERT_EQ(v, want) << pos;
                break;
            }
            case 4: {
                std::uint8_t block[300];
                std::size_t n = rng() % sizeof block;
                std::size_t got = ps.read_block(block, n);
                std::size_t avail = pos < std::int64_t(kSize) ? std::min<std::size_t>(n, kSize - std::size_t(pos)) : 0;
                ASSERT_EQ(got, avail);
                ASSERT_EQ(0, std::memcmp(block, data.data() + std::min<std::size_t>(std::size_t(pos), kSize), got));
                pos += std::int64_t(got);
                break;
            }
            default:
                ASSERT_EQ(ps.tell(), pos);
                break;
        }
    }
}

// A random numeric expression body: operands, operators and bytes without meaning.
// One operand of the shortest forms: a 16- or 32-bit literal or a scalar.
Bytes short_operand(std::mt19937& rng) {
    switch (rng() % 3) {
        case 0: return bc::Num::i16(std::int16_t(rng())).items();
        case 1: return bc::Num::i32(std::int32_t(rng() % 5 == 0 ? rng() : rng() % 7)).items();
        default: return bc::Num::var(std::uint16_t(rng() % 4)).items();
    }
}

// An element of array 0 (created with the bounds -2 to 40), 1 (never created) or 120
// (beyond the table), its subscript a short operand, a short shape or a double
// (NaN, negative zero, limits).
Bytes random_element(std::mt19937& rng) {
    static const double kSubscripts[] = {NAN, -0.0, -3.0, 40.0, 41.0, 2.9, -2.5, 2147483648.0, -2147483649.0};
    static const std::uint16_t kArrays[] = {0, 0, 0, 1, 120};
    const std::uint16_t array = kArrays[rng() % std::size(kArrays)];
    bc::Num subscript;
    switch (rng() % 3) {
        case 0: subscript = bc::Num::raw(short_operand(rng)); break;
        case 1: subscript = bc::binary(bc::Num::raw(short_operand(rng)), bc::Num::raw(short_operand(rng)), std::uint8_t(44 + rng() % 3)); break;
        default: subscript = bc::Num::f64(kSubscripts[rng() % std::size(kSubscripts)]); break;
    }
    return bc::Num::elem(array, subscript).items();
}

// general: a call's text argument carries a string no-op call (33, 7, 99), which keeps
// its text but sends it to the string evaluator; the same draws either way.
Bytes random_items(std::mt19937& rng, bool general = false) {
    static const double kValues[] = {0.0, -0.0, 1.0, -1.0, 2.5, -7.0, 3.9, 1e300, -1e300, INFINITY, NAN, 2147483648.0};
    Bytes out;
    if (rng() % 3 == 0) {
        // The shapes taken straight, with any operator (some are not taken there): one
        // operand; two and an operator; three and two operators, as A B op C op or
        // A B C op op.
        auto op = [&rng] { return std::uint8_t(40 + rng() % 17); };
        // An element in place of a short operand now and then.
        auto short_operand = [&rng] { return rng() % 4 == 0 ? random_element(rng) : ::short_operand(rng); };
        out = short_operand();
        switch (rng() % 4) {
            case 0: break;
            case 1:
                bc::append(out, short_operand());
                out.push_back(op());
                break;
            case 2:
                bc::append(out, short_operand());
                out.push_back(op());
                bc::append(out, short_operand());
                out.push_back(op());
                break;
            default:
                bc::append(out, short_operand());
                bc::append(out, short_operand());
                out.push_back(op());
                out.push_back(op());
                break;
        }
        return out;
    }
    int items = 1 + int(rng() % 12);
    for (int i = 0; i < items; ++i) {
        Bytes item;
        switch (rng() % 7) {
            case 0: item = bc::Num::var(std::uint16_t(rng() % 4)).items(); break;
            case 6: item = random_element(rng); break;
            case 5: {
                // LEN (39) or ASC (20) of a string scalar or a literal, or VAL (13) of a scalar.
                static const std::uint8_t kCodes[] = {39, 20, 13};
                item = {33, 0, kCodes[rng() % std::size(kCodes)]};
                bc::append(item, rng() % 4 ? bc::Str::var(std::uint16_t(rng() % 4)).items() : bc::Str::lit("xy").items());
                if (general) bc::append(item, {33, 7, 99});
                item.push_back(29);
                break;
            }
            case 1: item = bc::Num::f64(kValues[rng() % std::size(kValues)]).items(); break;
            case 2: {
                std::uint8_t code = std::uint8_t(11 + rng() % 7);  // 11 to 17
                item.push_back(code);
                int width = code == 11 ? 1 : code <= 13 ? 2 : code <= 16 ? 4 : 8;
                for (int k = 0; k < width; ++k) item.push_back(std::uint8_t(rng() % 3 == 0 ? 0xFF : rng()));
                if (code == 17) item[8] = std::uint8_t(rng() % 2 ? 0x3F : 0xC0);  // a moderate double
                break;
            }
            case 3: {
                static const std::uint8_t kOps[] = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};
                item.push_back(kOps[rng() % std::size(kOps)]);
                break;
            }
            default: {
                static const std::uint8_t kSkipped[] = {0, 5, 10, 19, 21, 23, 28, 31, 32, 34, 39, 57, 200, 255};
                item.push_back(kSkipped[rng() % std::size(kSkipped)]);
                break;
            }
        }
        bc::append(out, item);
    }
    return out;
}

struct Outcome {
    double value;
    int for_depth;
};

// Array 0 for random_element, its elements -2 to 40 holding k * 1.5 - 7, with NaN
// and negative zero among them.
void dim_test_array(bc::Program& p) {
    p.dim(bc::Dim::numeric_array(0, bc::Num::i32(-2), bc::Num::i32(40)));
    for (int k = -2; k <= 40; ++k) p.let_element(0, bc::Num::i32(k), bc::Num::f64(k * 1.5 - 7));
    p.let_element(0, bc::Num::i32(3), bc::Num::f64(NAN)).let_element(0, bc::Num::i32(1), bc::Num::f64(-0.0));
}

Outcome run(const Bytes& items, std::int16_t step, bool full_path) {
    bc::Program p;
    dim_test_array(p);
    p.let(bc::kDouble, 0, bc::Num::f64(1.5)).let(bc::kDouble, 1, bc::Num::i32(-3));
    p.let(bc::kDouble, 2, bc::Num::f64(NAN)).let(bc::kDouble, 3, bc::Num::i32(0));
    p.let(1, bc::Str::lit("abc")).let(2, bc::Str::lit("\xE9t")).let(3, bc::Str::lit("12"));
    p.for_literal(step).for_literal(std::int16_t(-step));
    Bytes expr = items;
    if (full_path) bc::append(expr, {33, 9, 99});
    p.let(bc::kDouble, 10, bc::Num::raw(expr)).end();
    testkit::Harness h;
    h.run(p);
    return {h.runtime().vars.numeric(10), h.runtime().for_depth};
}

TEST(NumericFirstTry, AgreesWithTheFullEvaluator) {
    std::mt19937 rng(11);
    for (int i = 0; i < 20000; ++i) {
        std::mt19937 same_draws = rng;
        Bytes items = random_items(rng), general = random_items(same_draws, true);
        std::int16_t step = std::int16_t(rng() % 2 ? 1 : -1);
        Outcome fast = run(items, step, false), full = run(general, step, true);
        bool same = std::memcmp(&fast.value, &full.value, sizeof(double)) == 0 ||
                    (std::isnan(fast.value) && std::isnan(full.value));
        ASSERT_TRUE(same) << "case " << i << ": " << fast.value << " vs " << full.value;
        ASSERT_EQ(fast.for_depth, full.for_depth) << "case " << i;
    }
}

// A random program of the statements the statement loop takes itself (numeric IF,
// GOTO, GOSUB, RETURN, numeric assignment of every type) among FOR records, a string
// IF and a PRINT, in blocks separated by padding that a GOTO jumps over, so that the
// program spans several of the stream's windows and statements straddle their edges.
// The loops are cut by the statement budget, the same in both runs.
bc::Program random_statements(std::mt19937& rng) {
    bc::Program p;
    const int blocks = 3 + int(rng() % 6);
    // Built by appending: GCC 12 reports a false -Wrestrict inside libstdc++ for a
    // literal + std::string at -O2 and above.
    auto label = [](int b) {
        std::string name = "b";
        name += std::to_string(b);
        return name;
    };
    for (int v = 0; v < 4; ++v) p.let(bc::kDouble, std::uint16_t(v), bc::Num::i32(std::int32_t(rng() % 7) - 3));
    p.let(1, bc::Str::lit(" 12.5 and 3")).let(2, bc::Str::lit("3"));
    dim_test_array(p);
    for (int b = 0; b < blocks; ++b) {
        p.label(label(b));
        const int statements = 1 + int(rng() % 8);
        for (int i = 0; i < statements; ++i) {
            const std::string target = label(int(rng() % std::uint32_t(blocks + 1)));
            switch (rng() % 14) {
                case 13: {
                    // A value or a condition with a call that reads texts where they
                    // lie (VAL, LEN, INSTR), added to a scalar or alone.
                    const bc::Str text = bc::Str::var(1);
                    bc::Num call = rng() % 3 == 0   ? bc::Num::call(0, 13, {text.encode()})
                                   : rng() % 2 == 0 ? bc::Num::call(0, 39, {text.encode()})
                                                    : bc::Num::call(0, 33, {bc::Num::u8(std::uint8_t(rng() % 12)).encode(),
                                                                            text.encode(), bc::Str::var(2).encode()});
                    if (rng() % 2) call = bc::Num::var(std::uint16_t(rng() % 6)) + call;
                    if (rng() % 2)
                        p.let(bc::kDouble, std::uint16_t(rng() % 6), call);
                    else
                        p.if_not(bc::binary(call, bc::Num::i32(std::int32_t(rng() % 12)), 53), target);
                    break;
                }
                case 12: {
                    // A FOR loop as the compiler writes it: the start, the record, the
                    // head's loop test against a literal or a scalar limit, a body, the
                    // step and the GOTO back. Now and then the step stores another
                    // scalar, the GOTO goes elsewhere, or the head tests another
                    // variable, so the step's path meets heads it does not take.
                    const std::uint16_t var = std::uint16_t(rng() % 6), limit_var = std::uint16_t(rng() % 6);
                    const std::string head = "h" + std::to_string(b) + "_" + std::to_string(i), done = head + "d";
                    p.let(bc::kDouble, var, bc::Num::raw(short_operand(rng)));
                    const std::int16_t step = std::int16_t(rng() % 3 == 0 ? -1 : 1 + rng() % 2);
                    if (rng() % 3)
                        p.for_literal(step);
                    else
                        p.for_variable(std::uint16_t(rng() % 4));
                    const bc::Num limit = rng() % 2 ? bc::Num::var(limit_var) : bc::Num::i32(std::int32_t(rng() % 9) - 4);
                    p.label(head).if_not(bc::binary(bc::Num::var(rng() % 8 ? var : limit_var), limit, 56), done);
                    if (rng() % 2)
                        p.let_element(0, bc::Num::raw(short_operand(rng)), bc::Num::raw(rng() % 2 ? short_operand(rng) : random_items(rng)));
                    else
                        p.if_not(bc::Num::raw(random_element(rng)), done);
                    const std::uint16_t stepped = rng() % 8 ? var : std::uint16_t(rng() % 6);
                    p.let(rng() % 8 ? bc::kDouble : 14, stepped, bc::Num::var(stepped) + bc::Num::raw(short_operand(rng)));
                    p.go_to(rng() % 8 ? head : target).label(done);
                    break;
                }
                case 10: {
                    // An element store: its subscript and value random items.
                    const std::uint16_t array = rng() % 4 ? 0 : 1;
                    p.let_element(array, bc::Num::raw(rng() % 2 ? short_operand(rng) : random_items(rng)),
                                  bc::Num::raw(random_items(rng)));
                    break;
                }
                case 11: p.if_not(bc::Num::raw(random_element(rng)), target); break;
                case 0:
                case 1: {
                    static const std::uint8_t kTypes[] = {11, 12, 13, 14, 15, 16, 17, 18};
                    p.let(kTypes[rng() % std::size(kTypes)], std::uint16_t(rng() % 6), bc::Num::raw(random_items(rng)));
                    break;
                }
                case 2: p.if_not(bc::Num::raw(random_items(rng)), target); break;
                case 3: p.go_to(target); break;
                case 4: p.gosub(target); break;
                case 5: p.return_(); break;
                case 6:
                    if (rng() % 2)
                        p.for_literal(std::int16_t(rng() % 2 ? 1 : -1));
                    else
                        p.for_variable(std::uint16_t(rng() % 4));
                    break;
                case 7: p.if_not(bc::Str::var(0), target); break;
                case 8: {
                    // A FOR loop's head: the loop test of a scalar and a literal limit.
                    const std::uint16_t var = std::uint16_t(rng() % 6);
                    const std::int32_t limit = std::int32_t(rng() % 9) - 4;
                    const bc::Num bound = rng() % 2 ? bc::Num::i32(limit) : bc::Num::i16(std::int16_t(limit));
                    p.if_not(bc::binary(bc::Num::var(var), bound, 56), target);
                    break;
                }
                default: p.print_number_line(bc::Num::var(std::uint16_t(rng() % 6))); break;
            }
        }
        // Padding of END bytes (a wrong jump would show), a few bytes to 90 KiB.
        std::string over = "pad" + std::to_string(b);
        p.go_to(over);
        const std::size_t pad = rng() % 3 == 0 ? 60000 + rng() % 30000 : rng() % 40;
        for (std::size_t k = 0; k < pad; ++k) p.byte(255);
        p.label(over);
    }
    p.label(label(blocks)).end();
    return p;
}

struct MachineState {
    std::vector<double> numbers;  // scalars 0 to 5, then the elements of array 0
    std::vector<std::uint64_t> elements;  // those of arrays 2 and 3
    int for_depth, return_depth;
    std::vector<std::int64_t> returns;
    std::string output;
    int status;
};

// Runs a program as an in-memory image (one window holds it all) or, from_file, from
// an image file read through the stream's 64 KiB windows.
MachineState run_statements(const bc::Program& program, bool fast, bool from_file, std::int64_t budget = 20000) {
    testkit::Harness h;
    h.statement_budget = budget;
    h.fast_statements = fast;
    rt::ProgramEnd end{0};
    if (from_file) {
        const std::string path = testkit::temp_dir() + "/statements.img";
        testkit::write_file(path, bc::bind_image({}, program.finish()));
        end = h.run_file(path);
    } else {
        end = h.run(program);
    }
    const rt::Runtime& rt = h.runtime();
    MachineState m;
    for (std::uint16_t i = 0; i < 6; ++i) m.numbers.push_back(rt.vars.numeric(i));
    for (int k = -2; k <= 40; ++k) m.numbers.push_back(rt.vars.element(0, k));
    // The other arrays' elements by their bits, NaN included.
    for (std::int64_t k = 32760; k <= 32775; ++k) m.elements.push_back(std::bit_cast<std::uint64_t>(rt.vars.element(2, k)));
    for (std::int64_t k = 2147483640; k <= 2147483647; ++k)
        m.elements.push_back(std::bit_cast<std::uint64_t>(rt.vars.element(3, k)));
    m.for_depth = rt.for_depth;
    m.return_depth = rt.return_depth;
    m.returns.assign(rt.return_stack.begin(), rt.return_stack.begin() + rt.return_depth);
    m.output = h.output();
    m.status = end.status;
    return m;
}

TEST(StatementFastPaths, AgreeWithTheHandlers) {
    std::mt19937 rng(23);
    for (int i = 0; i < 1500; ++i) {
        bc::Program program = random_statements(rng);
        // Every fifth program from a file, where its statements meet the windows' edges.
        MachineState fast = run_statements(program, true, i % 5 == 0), slow = run_statements(program, false, false);
        for (std::size_t k = 0; k < fast.numbers.size(); ++k) {
            bool same = std::memcmp(&fast.numbers[k], &slow.numbers[k], sizeof(double)) == 0 ||
                        (std::isnan(fast.numbers[k]) && std::isnan(slow.numbers[k]));
            ASSERT_TRUE(same) << "case " << i << " variable " << k << ": " << fast.numbers[k] << " vs " << slow.numbers[k];
        }
        ASSERT_EQ(fast.for_depth, slow.for_depth) << "case " << i;
        ASSERT_EQ(fast.returns, slow.returns) << "case " << i;
        ASSERT_EQ(fast.output, slow.output) << "case " << i;
        ASSERT_EQ(fast.status, slow.status) << "case " << i;
    }
}

// One statement of each fast path, after set-up and `padding` bytes that are skipped
// one at a time; a subroutine after the END.
bc::Program fast_statements_program(std::size_t padding, std::size_t& body_start) {
    using bc::Num;
    bc::Program p;
    p.let(bc::kDouble, 0, Num::i32(3)).let(bc::kDouble, 2, Num::i32(9)).for_literal(1);
    p.dim(bc::Dim::numeric_array(0, Num::i32(0), Num::i32(9)));
    for (std::size_t i = 0; i < padding; ++i) p.byte(200);
    body_start = p.size();
    p.let_element(0, Num::var(0), Num::elem(0, Num::var(0)) + Num::i32(5));            // element store
    p.if_not(bc::binary(Num::elem(0, Num::var(0)), Num::var(2), 53), "element_less");  // element condition
    p.let(bc::kDouble, 3, Num::i32(1));
    p.label("element_less").let(bc::kDouble, 4, Num::var(2) + Num::elem(0, Num::var(0) + Num::i32(0)) * Num::i32(2));
    p.let(12, 1, Num::var(0) + Num::var(0) * Num::i32(2));                  // threaded
    p.let(bc::kDouble, 2, Num::var(2) + Num::i32(1));                       // short
    p.if_not(bc::binary(Num::var(2), Num::i32(10), 56), "head_done");       // a FOR loop's head
    p.let(bc::kDouble, 4, Num::i32(1));
    p.label("head_done").if_not(bc::binary(Num::var(0), Num::i16(2), 52), "compared");
    p.let(bc::kDouble, 5, Num::i32(1));
    p.label("compared").gosub("sub").go_to("over").end();
    p.label("over").let(0, bc::Str::lit("text")).print_number_line(Num::var(1)).end();
    p.label("sub").let(bc::kDouble, 3, Num::var(3) + Num::i32(1)).return_();
    return p;
}

TEST(StatementFastPaths, StatementsAcrossAWindowsEndAgreeWithAWholeBuffer) {
    // Read from a file, the stream holds 64 KiB windows: each statement in turn crosses
    // the end of the first one and must give what it gives read from memory (where the
    // sanitizer build also sees any read past the window).
    std::size_t setup = 0, body_start = 0;
    const bc::Program whole = fast_statements_program(0, setup);
    const std::size_t body = whole.size() - setup;
    constexpr std::int64_t kBudget = 1000000;  // the padding counts a statement a byte
    const MachineState expected = run_statements(whole, false, false, kBudget);
    ASSERT_EQ(expected.output, "9\n");
    for (std::size_t k = 1; k <= body; ++k) {
        // The window's end k bytes into the body.
        const bc::Program p = fast_statements_program(rt::ProgramStream::kWindowSize - setup - k, body_start);
        ASSERT_EQ(body_start + k, rt::ProgramStream::kWindowSize);
        const MachineState got = run_statements(p, true, true, kBudget);
        ASSERT_EQ(got.numbers, expected.numbers) << "window end " << k << " bytes into the statements";
        ASSERT_EQ(got.output, expected.output) << k;
        ASSERT_EQ(got.for_depth, expected.for_depth) << k;
        ASSERT_EQ(got.return_depth, expected.return_depth) << k;
    }
}

// Each shape of an element's store and read, over subscripts and values at the edges:
// the fast paths and the handlers leave the same variables, elements and FOR stack, and
// the stream at the same place (the PRINT after the statement shows where it went on).
TEST(StatementFastPaths, ElementShapesAgreeWithTheHandlers) {
    using bc::Num;
    const double kEdges[] = {0.0, -0.0, 1.0, -2.0, 40.0, 41.0, -3.0, NAN, INFINITY, -INFINITY, 2.9, -2.9, 32767.0,
                             32768.0, 65535.0, 65536.0, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 1e300};
    // Arrays: 0 with bounds -2 to 40, 2 about the 16-bit limits, 3 at the top of the
    // 32-bit range; 1 never created, 120 beyond the table.
    const Num i = Num::var(0), x = Num::var(1), j = Num::var(2);
    const auto loop_test = [](const Num& a, const Num& b) { return bc::binary(a, b, 56); };
    struct Shape {
        const char* name;
        std::function<void(bc::Program&)> statement;
    };
    const std::vector<Shape> shapes = {
        {"a(i) = a(i) + 1", [&](bc::Program& p) { p.let_element(0, i, Num::elem(0, i) + Num::i32(1)); }},
        {"a(i) = a(i) - x", [&](bc::Program& p) { p.let_element(0, i, Num::elem(0, i) - x); }},
        {"a(i) = a(j) + 1", [&](bc::Program& p) { p.let_element(0, i, Num::elem(0, j) + Num::i32(1)); }},
        {"a(-2) = a(-2) * x", [&](bc::Program& p) { p.let_element(0, Num::i32(-2), Num::elem(0, Num::i32(-2)) * x); }},
        // Subscripts whose bytes differ only in the literal's top byte.
        {"a(-2) = a(16777214) + 1", [&](bc::Program& p) { p.let_element(0, Num::i32(-2), Num::elem(0, Num::i32(16777214)) + Num::i32(1)); }},
        {"a(i) = a(i) = x", [&](bc::Program& p) { p.let_element(0, i, bc::binary(Num::elem(0, i), x, 50)); }},
        {"a(i) = a(i + 1)", [&](bc::Program& p) { p.let_element(0, i, Num::elem(0, i + Num::i32(1))); }},
        {"a(i) = a(a(j)) - 1", [&](bc::Program& p) { p.let_element(0, i, Num::elem(0, Num::elem(0, j)) - Num::i32(1)); }},
        {"a(i) = a(i) ^ 2", [&](bc::Program& p) { p.let_element(0, i, bc::binary(Num::elem(0, i), Num::i32(2), 48)); }},
        {"a(i) = a(i) + x * 2", [&](bc::Program& p) { p.let_element(0, i, Num::elem(0, i) + x * Num::i32(2)); }},
        {"a(i) = x", [&](bc::Program& p) { p.let_element(0, i, x); }},
        // A string array's element whose value has the bytes of a numeric step.
        {"a$(i) = bytes of a(i) + x", [&](bc::Program& p) { p.let_element(0, i, bc::Str::raw((Num::elem(0, i) + x).items())); }},
        {"a(x) = 7", [&](bc::Program& p) { p.let_element(0, x, Num::i32(7)); }},
        {"c(2147483647) = i", [&](bc::Program& p) { p.let_element(3, Num::i32(2147483647), i); }},
        {"a(-2) = -3", [&](bc::Program& p) { p.let_element(0, Num::i16(-2), Num::i16(-3)); }},
        {"a(i * 3 + j) = x + a(j) * c(i)", [&](bc::Program& p) {
             p.let_element(0, i * Num::i32(3) + j, x + Num::elem(0, j) * Num::elem(3, i));
         }},
        {"a(i - 1) = a(i MOD 5) / a(j)", [&](bc::Program& p) {
             p.let_element(0, i - Num::i32(1), bc::binary(Num::elem(0, bc::binary(i, Num::i32(5), 49)), Num::elem(0, j), 47));
         }},
        {"a(i + 1) = a(i) * x", [&](bc::Program& p) { p.let_element(0, i + Num::i32(1), Num::elem(0, i) * x); }},
        {"a(j) = a(i) + a(j) * 3", [&](bc::Program& p) { p.let_element(0, j, Num::elem(0, i) + Num::elem(0, j) * Num::i32(3)); }},
        {"a(i) = a(i * 2 + 1) / x", [&](bc::Program& p) { p.let_element(0, i, Num::elem(0, i * Num::i32(2) + Num::i32(1)) / x); }},
        {"b(i) = b(i) + 1", [&](bc::Program& p) { p.let_element(2, i, Num::elem(2, i) + Num::i32(1)); }},
        {"c(i) = x", [&](bc::Program& p) { p.let_element(3, i, x); }},
        {"c(i) = c(i) + a(i)", [&](bc::Program& p) { p.let_element(3, i, Num::elem(3, i) + Num::elem(0, i)); }},
        {"never created", [&](bc::Program& p) { p.let_element(1, i, Num::elem(1, i) + Num::i32(1)); }},
        {"beyond the table", [&](bc::Program& p) { p.let_element(120, i, Num::elem(120, i) + x); }},
        {"subscript with a loop test", [&](bc::Program& p) { p.let_element(0, loop_test(i, j), Num::elem(0, loop_test(x, j)) + Num::i32(1)); }},
        {"a(i loop test j) = 2 ^ x", [&](bc::Program& p) { p.let_element(0, loop_test(i, j), bc::binary(Num::i32(2), x, 48)); }},
        {"a(i) = 2 ^ a(i)", [&](bc::Program& p) { p.let_element(0, i, bc::binary(Num::i32(2), Num::elem(0, i), 48)); }},
        {"a(a(i)) = 1", [&](bc::Program& p) { p.let_element(0, Num::elem(0, i), Num::i32(1)); }},
        {"x = a(i)", [&](bc::Program& p) { p.let(bc::kDouble, 1, Num::elem(0, i)); }},
        {"x = a(i) * a(j + 1)", [&](bc::Program& p) { p.let(bc::kDouble, 1, Num::elem(0, i) * Num::elem(0, j + Num::i32(1))); }},
        {"x = 2 - a(i)", [&](bc::Program& p) { p.let(bc::kDouble, 1, Num::i32(2) - Num::elem(0, i)); }},
        {"x = a(i) + a(j)", [&](bc::Program& p) { p.let(bc::kDouble, 1, Num::elem(0, i) + Num::elem(0, j)); }},
        {"x% = a(i) * 3", [&](bc::Program& p) { p.let(12, 1, Num::elem(0, i) * Num::i32(3)); }},
        {"x = x + a(i * 7 + j) * c(j * 7 + i)", [&](bc::Program& p) {
             p.let(bc::kDouble, 1, x + Num::elem(0, i * Num::i32(7) + j) * Num::elem(3, j * Num::i32(7) + i));
         }},
        {"IF a(i) > x", [&](bc::Program& p) { p.if_not(bc::binary(Num::elem(0, i), x, 52), "skip"); }},
        {"IF a(i)", [&](bc::Program& p) { p.if_not(Num::elem(0, i), "skip"); }},
        {"IF x <> a(i)", [&](bc::Program& p) { p.if_not(bc::binary(x, Num::elem(0, i), 51), "skip"); }},
        {"IF a(-2) <= 3", [&](bc::Program& p) { p.if_not(bc::binary(Num::elem(0, Num::i32(-2)), Num::i32(3), 55), "skip"); }},
        {"IF a(i) ^ x", [&](bc::Program& p) { p.if_not(bc::binary(Num::elem(0, i), x, 48), "skip"); }},
        {"IF b(j) - a(i)", [&](bc::Program& p) { p.if_not(Num::elem(2, j) - Num::elem(0, i), "skip"); }},
        {"IF x < a(i + 1)", [&](bc::Program& p) { p.if_not(bc::binary(x, Num::elem(0, i + Num::i32(1)), 53), "skip"); }},
        {"IF a(i) = b(j)", [&](bc::Program& p) { p.if_not(bc::binary(Num::elem(0, i), Num::elem(2, j), 50), "skip"); }},
        {"IF a(j) > a(j + 1)", [&](bc::Program& p) { p.if_not(bc::binary(Num::elem(0, j), Num::elem(0, j + Num::i32(1)), 52), "skip"); }},
        {"IF a(i * 2 - j) <> x AND 1", [&](bc::Program& p) {
             p.if_not(bc::binary(bc::binary(Num::elem(0, i * Num::i32(2) - j), x, 51), Num::i32(1), 40), "skip");
         }},
        {"IF c(i) loop test", [&](bc::Program& p) { p.if_not(loop_test(Num::elem(3, i), x), "skip"); }},
        {"IF b(i) AND LEN", [&](bc::Program& p) { p.if_not(bc::binary(Num::elem(2, i), Num::call(0, 39, {bc::Str::var(0).encode()}), 40), "skip"); }},
    };
    for (const Shape& shape : shapes) {
        for (double edge : kEdges) {
            for (double value : {edge, 7.0}) {
                bc::Program p;
                p.dim(bc::Dim::numeric_array(0, Num::i32(-2), Num::i32(40)));
                p.dim(bc::Dim::numeric_array(2, Num::i32(32760), Num::i32(32775)));
                p.dim(bc::Dim::numeric_array(3, Num::i32(2147483640), Num::i32(2147483647)));
                p.let_element(0, Num::i32(1), Num::f64(-0.0)).let_element(0, Num::i32(2), Num::f64(NAN));
                p.let_element(0, Num::i32(-2), Num::f64(value)).let_element(2, Num::i32(32767), Num::f64(value));
                p.let_element(3, Num::i32(2147483647), Num::f64(value)).let(0, bc::Str::lit("ab"));
                p.let(bc::kDouble, 0, Num::f64(edge)).let(bc::kDouble, 1, Num::f64(value)).let(bc::kDouble, 2, Num::i32(-2));
                p.for_literal(1).for_literal(-1);
                shape.statement(p);
                p.print_number_line(Num::i32(1)).label("skip").print_number_line(Num::i32(2)).end();
                MachineState fast = run_statements(p, true, false), slow = run_statements(p, false, false);
                ASSERT_EQ(fast.output, slow.output) << shape.name << " at " << edge << ", " << value;
                ASSERT_EQ(fast.for_depth, slow.for_depth) << shape.name << " at " << edge << ", " << value;
                ASSERT_EQ(0, std::memcmp(fast.numbers.data(), slow.numbers.data(), fast.numbers.size() * sizeof(double)))
                    << shape.name << " at " << edge << ", " << value;
                ASSERT_EQ(fast.elements, slow.elements) << shape.name << " at " << edge << ", " << value;
            }
        }
    }
}

// A random string expression: texts (some with a zero byte), variables, joins,
// comparisons and AND/OR; `plain` puts the no-op call before every join.
Bytes random_text_items(bool plain, std::uint32_t seed) {
    std::mt19937 r(seed);
    Bytes out;
    int items = 1 + int(r() % 10);
    for (int i = 0; i < items; ++i) {
        switch (r() % 4) {
            case 0: {
                std::string t(r() % 6, 'a');
                for (char& ch : t) ch = char(r() % 5 == 0 ? 0 : 'a' + r() % 3);
                bc::append(out, bc::Str::lit(t).items());
                break;
            }
            case 1: bc::append(out, bc::Str::var(std::uint16_t(r() % 3)).items()); break;
            case 2:
                if (plain) bc::append(out, {33, 7, 99});
                out.push_back(44);
                break;
            default: {
                static const std::uint8_t kOps[] = {40, 41, 50, 51, 52, 53, 54, 55, 44, 44};
                std::uint8_t op = kOps[r() % std::size(kOps)];
                if (op == 44 && plain) bc::append(out, {33, 7, 99});
                out.push_back(op);
                break;
            }
        }
    }
    return out;
}

TEST(StringJoinInPlace, AgreesWithPushAndJoin) {
    std::mt19937 rng(5);
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t seed = std::uint32_t(rng());
        std::string text[2];
        double truth[2];
        for (int plain = 0; plain < 2; ++plain) {
            bc::Program p;
            p.let(0, bc::Str::lit("xy")).let(1, bc::Str::lit("")).let(2, bc::Str::lit("abc"));
            bc::Str e = bc::Str::raw(random_text_items(plain == 1, seed));
            p.let(10, e).if_not(e, "false").let(bc::kDouble, 5, bc::Num::i32(1)).label("false").end();
            testkit::Harness h;
            h.run(p);
            text[plain] = std::string(h.runtime().vars.string(10));
            truth[plain] = h.runtime().vars.numeric(5);
        }
        ASSERT_EQ(text[0], text[1]) << "case " << i;
        ASSERT_EQ(truth[0], truth[1]) << "case " << i;
    }
}

}  // namespace

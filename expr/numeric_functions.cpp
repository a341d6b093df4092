// The numeric built-in functions of group 0. Each reads its own arguments, complete
// expressions with their terminators, in stream order.
//
// Choices where the language leaves the result open:
// - RND of a nonzero argument below 1 in magnitude (a remainder by 0) gives 0; it
//   still takes one number from the generator, like every other nonzero argument.
// - LOF, EOF and LOC of a number without an open stream (free, outside 0 to 100,
//   or in use after a failed OPEN) give 0, 64 and 0: such a file is always at its end,
//   so a loop reading until EOF ends.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "expr/numeric_eval.h"
#include "expr/numeric_items.h"
#include "expr/string_eval.h"
#include "expr/string_parts.h"
#include "core/arithmetic.h"
#include "core/context.h"
#include "core/convert.h"
#include "core/handlers.h"

namespace rt {

namespace {

double to_signed16(double v) { return double(std::int16_t(std::uint16_t(std::uint32_t(to_int32(v))))); }

// The stream of the file number given by the next expression, or nullptr.
std::FILE* file_argument(Runtime& rt) {
    FileSlot* s = rt.files.slot(to_int32(eval_numeric(rt)));
    return s && s->in_use ? s->stream : nullptr;
}

// A decimal number at the start of the text after spaces and tabs, 0 if none.
double number_at_start(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i == t.size()) return 0.0;
    char c = t[i];
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') return 0.0;  // only spaces and tabs lead
    // Up to nine digits that neither a point nor an exponent follows: a whole number,
    // exact as a double, without the general conversion.
    std::uint32_t whole = 0;
    std::size_t j = i;
    while (j < t.size() && j - i < 9 && t[j] >= '0' && t[j] <= '9') whole = whole * 10 + std::uint32_t(t[j++] - '0');
    if (j > i && (j == t.size() || (t[j] != '.' && t[j] != 'e' && t[j] != 'E' && (t[j] < '0' || t[j] > '9'))))
        return double(whole);
    return text_to_double(t.substr(i));
}

// The position of pattern in text from start (1-based, 0 taken as 1), or 0.
double position_of(std::string_view text, std::string_view pattern, std::uint16_t start) {
    if (start == 0) start = 1;
    if (start > text.size()) return 0.0;
    if (pattern.size() == 1) {  // one character: a plain search for it
        const char* from = text.data() + (start - 1u);
        const void* hit = std::memchr(from, pattern[0], text.size() - (start - 1u));
        return hit ? double(static_cast<const char*>(hit) - text.data() + 1) : 0.0;
    }
    std::size_t at = text.find(pattern, start - 1u);
    return at == std::string_view::npos ? 0.0 : double(at + 1);
}

// The text of the string expression at p, lying before lim, evaluated at `depth`,
// when it is a scalar or a literal alone or one of substring_of_scalar's calls: viewed
// where it lies, and the expression's length; 0 for anything else.
std::ptrdiff_t text_at(const Runtime& rt, const std::uint8_t* p, const std::uint8_t* lim, int depth,
                       std::string_view& text) {
    const std::ptrdiff_t avail = lim - p;
    if (avail < 4 || depth >= kMaxEvalDepth) return 0;
    if (const std::ptrdiff_t length = text_alone(rt.vars, p, avail, text)) return length;
    // The call's arguments are read one level deeper.
    if (p[0] != string_item::call || depth + 1 >= kMaxEvalDepth) return 0;
    return substring_of_scalar(rt.vars, p, avail, text);
}

}  // namespace

namespace numeric {

int text_function_call(const Runtime& rt, const std::uint8_t* p, const std::uint8_t* lim, double& v) {
    using code::fn_LEN, code::fn_ASC, code::fn_VAL, code::fn_INSTR;
    static_assert(fn_LEN.group == 0 && fn_ASC.group == 0 && fn_VAL.group == 0 && fn_INSTR.group == 0);
    // The function reads its arguments one level deeper than the expression.
    const int depth = rt.eval_depth + 1;
    if (lim - p < 3 || p[0] != fn_LEN.group || depth >= kMaxEvalDepth) return 0;
    const int code = p[1];
    std::string_view text;
    if (code == fn_LEN.code || code == fn_ASC.code || code == fn_VAL.code) {
        const std::ptrdiff_t length = text_at(rt, p + 2, lim, depth, text);
        if (length == 0) return 0;
        v = code == fn_LEN.code ? length_of(text) : code == fn_ASC.code ? code_of_first(text) : number_at_start(text);
        return int(2 + length);
    }
    if (code != fn_INSTR.code) return 0;
    double start;
    const int first = plain_number_at(rt.vars, p + 2, lim - (p + 2), start);
    if (first == 0) return 0;
    const std::uint8_t* q = p + 2 + first;
    const std::ptrdiff_t text_length = text_at(rt, q, lim, depth, text);
    if (text_length == 0) return 0;
    std::string_view pattern;
    const std::ptrdiff_t pattern_length = text_at(rt, q + text_length, lim, depth, pattern);
    if (pattern_length == 0) return 0;
    v = position_of(text, pattern, std::uint16_t(std::uint32_t(to_int32(start))));
    return int(q + text_length + pattern_length - p);
}

}  // namespace numeric

// VAL, LEN and ASC of a scalar, a literal or a part of a scalar read it where it
// lies, without a copy.
double fn_VAL(Runtime& rt) {
    std::string_view in_place;
    if (text_view(rt, in_place)) return number_at_start(in_place);
    TextBuffer text(rt);
    eval_string(rt, text);
    return number_at_start(text.str());
}

double fn_ASC(Runtime& rt) {
    std::string_view in_place;
    if (text_view(rt, in_place)) return code_of_first(in_place);
    TextBuffer text(rt);
    eval_string(rt, text);
    return code_of_first(text.str());
}

double fn_COS(Runtime& rt) { return std::cos(eval_numeric(rt)); }
double fn_SIN(Runtime& rt) { return std::sin(eval_numeric(rt)); }
double fn_TAN(Runtime& rt) { return std::tan(eval_numeric(rt)); }
double fn_SQR(Runtime& rt) { return std::sqrt(eval_numeric(rt)); }
double fn_ABS(Runtime& rt) { return std::fabs(eval_numeric(rt)); }
double fn_LOG(Runtime& rt) { return std::log(eval_numeric(rt)); }
double fn_LOG10(Runtime& rt) { return std::log10(eval_numeric(rt)); }
double fn_EXP(Runtime& rt) { return std::exp(eval_numeric(rt)); }

// Both texts are read where they lie when they can be; the text is copied before the
// pattern is evaluated otherwise, as the evaluation may move the stream's buffer.
double fn_INSTR(Runtime& rt) {
    std::uint16_t start = std::uint16_t(std::uint32_t(to_int32(eval_numeric(rt))));
    std::string_view text, pattern;
    if (text_view(rt, text)) {
        if (text_view(rt, pattern)) return position_of(text, pattern, start);
        TextBuffer copy(rt), evaluated(rt);
        copy.str().assign(text);
        eval_string(rt, evaluated);
        return position_of(copy.str(), evaluated.str(), start);
    }
    TextBuffer evaluated_text(rt), evaluated_pattern(rt);
    eval_string(rt, evaluated_text);
    eval_string(rt, evaluated_pattern);
    return position_of(evaluated_text.str(), evaluated_pattern.str(), start);
}

double fn_LEN(Runtime& rt) {
    std::string_view in_place;
    if (text_view(rt, in_place)) return length_of(in_place);
    TextBuffer text(rt);
    eval_string(rt, text);
    return length_of(text.str());
}

double fn_RND(Runtime& rt) {
    double x = eval_numeric(rt);
    if (x == 0.0) {
        std::int32_t digits = 0;
        for (int i = 0; i < 5; ++i) digits = digits * 10 + rt.random.next() % 10;
        return digits / 100000.0;
    }
    std::int32_t r = rt.random.next();
    std::int32_t k = to_int32(x);
    if (k == 0) return 0.0;
    return double(r % k);  // r >= 0, so the result has r's sign: 0 to |k| - 1
}

double fn_INT(Runtime& rt) { return to_signed16(std::floor(eval_numeric(rt))); }
double fn_FIX(Runtime& rt) { return arith::fix(eval_numeric(rt)); }

// Only a positive fraction of at least one half rounds up: -2.5 gives -2.
double fn_CINT(Runtime& rt) {
    double x = eval_numeric(rt);
    double i = std::trunc(x);
    return to_signed16(x - i >= 0.5 ? i + 1 : i);
}

double fn_CDBL(Runtime& rt) { return eval_numeric(rt); }
double fn_CSNG(Runtime& rt) { return round_to_single(eval_numeric(rt)); }
double fn_CLNG(Runtime& rt) { return double(to_int32(eval_numeric(rt))); }

double fn_TIMER(Runtime& rt) { return double(rt.elapsed_units()) / 91.0; }

double fn_FREEFILE(Runtime& rt) { return rt.files.next_free; }

// Moving to the end and back also clears the end-of-file indicator.
double fn_LOF(Runtime& rt) {
    std::FILE* f = file_argument(rt);
    if (!f) return 0.0;
    off_t here = ftello(f);
    fseeko(f, 0, SEEK_END);
    off_t length = ftello(f);
    if (here >= 0) fseeko(f, here, SEEK_SET);
    return length < 0 ? 0.0 : double(length);
}

double fn_EOF(Runtime& rt) {
    std::FILE* f = file_argument(rt);
    return !f || std::feof(f) ? 64.0 : 0.0;
}

double fn_LOC(Runtime& rt) {
    std::FILE* f = file_argument(rt);
    if (!f) return 0.0;
    off_t here = ftello(f);
    return here < 0 ? 0.0 : double(here);
}

}  // namespace rt

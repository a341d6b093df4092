// Pieces shared by the string evaluator and the string functions: the results of
// LEFT, RIGHT and MID, a literal's text, and the plainest numeric argument read in
// place, with the commonest whole expressions that need no evaluation at all.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "expr/string_eval.h"
#include "core/bytecodes.h"
#include "core/context.h"
#include "core/convert.h"

namespace rt {

// A count taken from a number: 0 for none or fewer, at most kMaxTextLength.
inline std::size_t count_of(std::int32_t n) {
    if (n <= 0) return 0;
    return std::min<std::size_t>(std::size_t(n), kMaxTextLength);
}

// The results of LEFT, RIGHT and MID: parts of their text, for numbers and for the
// integers they convert to.
inline std::string_view left_of(std::string_view s, std::int32_t n) {
    return std::string_view(s.data(), std::min(count_of(n), s.size()));
}

inline std::string_view right_of(std::string_view s, std::int32_t n) {
    std::size_t keep = std::min(count_of(n), s.size());
    return std::string_view(s.data() + (s.size() - keep), keep);
}

inline std::string_view left_of(std::string_view s, double n) { return left_of(s, to_int32(n)); }
inline std::string_view right_of(std::string_view s, double n) { return right_of(s, to_int32(n)); }

// MID from its first position a and its end position (both 1-based, end exclusive).
inline std::string_view mid_range(std::string_view s, std::int64_t a, std::int64_t end) {
    std::int64_t length = std::int64_t(s.size());
    std::int64_t first = std::max<std::int64_t>(a - 1, 0);
    std::int64_t last = end - 1;
    if (last < 0 || last > length) last = length;  // a negative end reaches the end of the text
    if (first >= last) return {};
    return std::string_view(s.data() + first, std::size_t(last - first));
}

inline std::string_view mid_of(std::string_view s, double p, double k) {
    std::int64_t a = to_int32(p);
    return mid_range(s, a, to_int32(k + double(a)));
}

// The same for integer arguments: the sum taken in double precision is exact, and
// its conversion gives -2147483648 out of range.
inline std::string_view mid_of(std::string_view s, std::int32_t p, std::int32_t k) {
    std::int64_t end = std::int64_t(p) + k;
    if (end != std::int32_t(end)) end = INT32_MIN;  // out of range
    return mid_range(s, p, end);
}

// A literal's text: its bytes up to the first zero byte. Short ones are measured in
// line, without a call.
constexpr std::size_t kShortLiteral = 16;

inline std::string_view short_literal_text(const std::uint8_t* p, std::size_t length) {
    const char* text = reinterpret_cast<const char*>(p);
    std::size_t n = 0;
    while (n < length && text[n] != 0) ++n;
    return std::string_view(text, n);
}

inline std::string_view literal_text(const std::uint8_t* p, std::size_t length) {
    if (length <= kShortLiteral) return short_literal_text(p, length);
    const char* text = reinterpret_cast<const char*>(p);
    const void* zero = std::memchr(text, 0, length);
    return std::string_view(text, zero ? std::size_t(static_cast<const char*>(zero) - text) : length);
}

// A string scalar forming the whole expression (up to its terminator) at p, with at
// least 4 bytes in the buffer: its text, short enough that no limit cuts it, and the
// expression's length; 0 for anything else.
inline std::ptrdiff_t variable_alone(const VariableStore& vars, const std::uint8_t* p, std::string_view& text) {
    if (p[0] != string_item::variable || p[3] != marker::terminator) return 0;
    text = vars.string(load_u16(p + 1));
    return text.size() <= kLargeText ? 4 : 0;
}

// The same for a literal, with `avail` bytes (at least 4) in the buffer.
inline std::ptrdiff_t literal_alone(const std::uint8_t* p, std::ptrdiff_t avail, std::string_view& text) {
    if (p[0] != string_item::literal) return 0;
    std::size_t length = std::size_t(load_u16(p + 1));
    if (avail < std::ptrdiff_t(length) + 4 || p[3 + length] != marker::terminator) return 0;
    text = literal_text(p + 3, length);
    return std::ptrdiff_t(length) + 4;
}

// Either of them.
inline std::ptrdiff_t text_alone(const VariableStore& vars, const std::uint8_t* p, std::ptrdiff_t avail,
                                 std::string_view& text) {
    if (p[0] == string_item::variable) return variable_alone(vars, p, text);
    return literal_alone(p, avail, text);
}

// The text of the string expression at the stream's position when it is a string
// scalar or a literal alone, lying in the buffer and short enough that no limit cuts
// it: viewed where it lies, with the stream moved past the expression, as eval_string
// would copy it. False, with nothing read, for anything else and where eval_string
// would not start (nested too deep); the caller then evaluates it.
inline bool text_in_place(Runtime& rt, std::string_view& text) {
    ProgramStream& ps = rt.prog;
    const std::uint8_t* p = ps.cursor();
    const std::ptrdiff_t avail = ps.limit() - p;
    if (avail < 4 || rt.eval_depth >= kMaxEvalDepth) return false;
    const std::ptrdiff_t length = text_alone(rt.vars, p, avail, text);
    if (length == 0) return false;
    ps.set_cursor(p + length);
    return true;
}

// The results of LEN and ASC of a text.
inline double length_of(std::string_view s) { return double(s.size()); }
inline double code_of_first(std::string_view s) { return s.empty() ? 0.0 : double(std::int8_t(s[0])); }

// A numeric argument in its plainest forms (an integer literal lit_u8, lit_i16 or
// lit_i32, or a numeric scalar, then the terminator) at p, with `avail` bytes in the buffer
// from p: its value, as the numeric evaluator would give it, and its length with the
// terminator; 0 for any other form or when it does not lie in the buffer.
inline int plain_number_at(const VariableStore& vars, const std::uint8_t* p, std::ptrdiff_t avail, double& v) {
    if (avail < 6) return 0;  // the longest form; a shorter one this near the end is left alone
    switch (p[0]) {
        case numeric_item::lit_u8:
            if (p[2] != marker::terminator) return 0;
            v = double(p[1]);
            return 3;
        case numeric_item::lit_i16:
            if (p[3] != marker::terminator) return 0;
            v = double(std::int16_t(load_u16(p + 1)));
            return 4;
        case numeric_item::lit_i32:
            if (p[5] != marker::terminator) return 0;
            v = double(load_i32(p + 1));
            return 6;
        case numeric_item::variable:
            if (p[3] != marker::terminator) return 0;
            v = vars.numeric(load_u16(p + 1));
            return 4;
        default:
            return 0;
    }
}

// The longest call substring_of_scalar takes: MID with two arguments of the widest
// plain form, lit_i32, each with its terminator, and the expression's terminator.
constexpr std::ptrdiff_t kLongestSubstring = 20;

// LEFT, RIGHT or MID of a string scalar with plain numeric arguments, forming the
// whole expression (up to its terminator) at p, with `avail` bytes in the buffer:
// its text, part of the scalar's text, and the expression's length; 0 for any other
// shape, and where fewer than kLongestSubstring bytes are in the buffer (so no field
// of any shape taken lies beyond it). The call's arguments are read one level deeper
// than the expression, so the caller makes sure that level is allowed.
[[gnu::always_inline]] inline std::ptrdiff_t substring_of_scalar(const VariableStore& vars, const std::uint8_t* p, std::ptrdiff_t avail,
                                                           std::string_view& text) {
    using code::fn_LEFT, code::fn_RIGHT, code::fn_MID;
    static_assert(fn_LEFT.group == 0 && fn_RIGHT.group == 0 && fn_MID.group == 0);
    if (avail < kLongestSubstring || p[0] != string_item::call || p[1] != fn_LEFT.group || p[3] != string_item::variable ||
        p[6] != marker::terminator)
        return 0;
    const int code = p[2];
    if (code != fn_LEFT.code && code != fn_RIGHT.code && code != fn_MID.code) return 0;
    std::string_view s = vars.string(load_u16(p + 4));
    if (s.size() > kLargeText) return 0;  // its copy would be measured against the limits
    // The compiler's integer constants (lit_i32) taken as integers.
    if (p[7] == numeric_item::lit_i32 && p[12] == marker::terminator) {
        const std::int32_t a = load_i32(p + 8);
        if (code != fn_MID.code) {
            if (p[13] != marker::terminator) return 0;
            text = code == fn_LEFT.code ? left_of(s, a) : right_of(s, a);
            return 14;
        }
        if (p[13] == numeric_item::lit_i32 && p[18] == marker::terminator && p[19] == marker::terminator) {
            text = mid_of(s, a, load_i32(p + 14));
            return 20;
        }
    }
    std::ptrdiff_t at = 7;
    double a, b = 0;
    int length = plain_number_at(vars, p + at, avail - at, a);
    if (length == 0) return 0;
    at += length;
    if (code == fn_MID.code) {
        length = plain_number_at(vars, p + at, avail - at, b);
        if (length == 0) return 0;
        at += length;
    }
    if (p[at] != marker::terminator) return 0;
    text = code == fn_LEFT.code ? left_of(s, a) : code == fn_RIGHT.code ? right_of(s, a) : mid_of(s, a, b);
    return at + 1;
}

// The text of the string expression at the stream's position when text_in_place
// takes it or it is one of substring_of_scalar's calls: viewed where it lies (a
// literal in the buffer, a scalar's text or part of it), with the stream moved past
// the expression, as eval_string would make it. False, with nothing read, for
// anything else; the caller then evaluates it. The view holds only until the stream
// or the scalar is next used.
inline bool text_view(Runtime& rt, std::string_view& text) {
    if (text_in_place(rt, text)) return true;
    ProgramStream& ps = rt.prog;
    const std::uint8_t* p = ps.cursor();
    // The call's arguments are read one level deeper than the expression.
    if (p == ps.limit() || p[0] != string_item::call || rt.eval_depth + 1 >= kMaxEvalDepth) return false;
    const std::ptrdiff_t length = substring_of_scalar(rt.vars, p, ps.limit() - p, text);
    if (length == 0) return false;
    ps.set_cursor(p + length);
    return true;
}

}  // namespace rt

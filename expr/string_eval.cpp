// The string evaluator. Each activation keeps its texts in the runtime's text pool
// (reused, so evaluation allocates nothing in steady state) and shares the single
// truth-value stack with every other activation, each writing from entry 0 upward.
//
// Beyond the limits: pushes past 100 texts or 50 truth values are dropped (their
// bytes still consumed); joining or comparing with fewer than two texts leaves the
// stack as it is (a comparison then gives -1); texts are cut at kMaxTextLength, and a
// large text is cut so that all texts alive together stay within kMaxLiveText;
// activations nested deeper than kMaxEvalDepth are not started; the end of the file
// ends the expression. A subtraction has no meaning here and is skipped.
#include "expr/string_eval.h"

#include <algorithm>
#include <cstring>

#include "expr/eval_depth.h"
#include "expr/numeric_eval.h"
#include "expr/string_parts.h"
#include "expr/string_store.h"
#include "core/arithmetic.h"
#include "core/bytecodes.h"
#include "core/context.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/signals.h"

namespace rt {

namespace {

constexpr int kStringStackSize = 100;

// The texts of one activation. Entry 0, the result, is the caller's buffer itself:
// once pushed it is never removed (joins and comparisons remove the top entry only,
// and only when there are two), so the result needs no final copy. Entries 1 and up
// are buffers of the runtime's text pool.
struct Activation {
    Runtime& rt;
    std::string& out;
    std::size_t base;
    int n = 0;   // texts on this activation's stack
    int tc = 0;  // truth values written by this activation
    // One more than the stack holds: a function result is given a slot before it is
    // known whether the full stack can keep it.
    std::string* entries[kStringStackSize + 1];

    Activation(Runtime& r, std::string& result) : rt(r), out(result), base(r.texts.used()) {}
    ~Activation() { rt.texts.set_used(base); }

    std::string& entry(int k) { return *entries[k]; }
    bool full() const { return n >= kStringStackSize; }
    // A fresh slot above the stack; kept by commit(), else given back by drop().
    [[gnu::always_inline]] std::string& open_slot() {
        if (n == 0) {
            out.clear();
            entries[0] = &out;
            return out;
        }
        std::string& s = rt.texts.take();
        entries[n] = &s;
        return s;
    }
    [[gnu::always_inline]] void commit() {
        std::string& s = entry(n);
        if (s.size() > kMaxTextLength) s.resize(kMaxTextLength);
        if (s.size() > kLargeText) rt.texts.keep_within_budget(s);
        ++n;
    }
    // Gives back pool buffers above the n texts.
    void drop() { rt.texts.set_used(base + std::size_t(n > 0 ? n - 1 : 0)); }
    // Pushing a text and joining it at once is the same as appending it to the top
    // entry, when no budget check would have come into play (small texts only).
    bool can_join_in_place(std::string_view b) const {
        return n >= 1 && entries[n - 1]->size() + b.size() <= kLargeText;
    }
    void join_onto_top(std::string_view b) { entries[n - 1]->append(b); }
    void pop() {
        --n;
        drop();
    }

    void push_truth(std::int32_t v) {
        if (tc < kTruthStackDepth) rt.truth_stack[std::size_t(tc++)] = v;
    }
    std::int32_t pop_truth() {
        if (tc == 0) return 0;
        return rt.truth_stack[std::size_t(--tc)];
    }
};

bool compare(std::string_view a, std::string_view b, int op) { return arith::compare_texts(a, b, op); }

void cut_at_zero(std::string& s) {
    std::size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
}

// A numeric argument at p, with the buffer ending at limit, when it is a short shape
// or a plain expression: its value and the byte after it; nullptr with nothing changed
// otherwise. The plainest forms (a number's text of a scalar) are read straight.
const std::uint8_t* buffered_number(Runtime& rt, const std::uint8_t* p, const std::uint8_t* limit, double& v) {
    if (const int length = plain_number_at(rt.vars, p, limit - p, v)) return p + length;
    return eval_buffered(rt, p, limit, v);
}

constexpr std::size_t kScratch = 64;

// A number's text as STR makes it, into scratch.
std::string_view number_text(double v, char (&scratch)[kScratch]) {
    const int length = format_number(v, scratch, kScratch);
    return std::string_view(scratch, std::size_t(std::clamp(length, 0, int(kScratch) - 1)));
}

// The text argument of LEFT, RIGHT or MID at p, evaluated at the current depth, when
// it is a string scalar or a literal alone, or STR of a number that the buffered
// evaluator takes (made in scratch): its text and its length; 0, with nothing
// changed, for anything else.
std::ptrdiff_t substring_text(Runtime& rt, const std::uint8_t* p, const std::uint8_t* limit,
                              char (&scratch)[kScratch], std::string_view& text) {
    if (const std::ptrdiff_t length = text_alone(rt.vars, p, limit - p, text)) return length;
    if (p[0] != string_item::call || p[1] != code::fn_STR.group || p[2] != code::fn_STR.code ||
        rt.eval_depth + 1 >= kMaxEvalDepth)
        return 0;
    // STR's number is read in the text's own activation, one level deeper.
    const int for_depth = rt.for_depth;
    double v;
    const std::uint8_t* end;
    {
        EvalDepthGuard guard(rt);
        end = buffered_number(rt, p + 3, limit, v);
    }
    if (!end || end == limit || *end != marker::terminator) {
        rt.for_depth = for_depth;
        return 0;
    }
    text = number_text(v, scratch);
    return end + 1 - p;
}

// The arguments of LEFT, RIGHT or MID (`code`) at p, after the call's code byte, with
// the buffer ending at limit, when the text is one that substring_text takes and the
// numbers are short shapes or plain expressions (eval_buffered), read at the current
// depth as the function reads them: the function's result, part of the scalar's text,
// of the literal in the buffer or of scratch, and the byte after the arguments;
// nullptr, with nothing changed, for anything else. The numbers make no texts and
// change no string, and read nothing beyond the buffer, so the text is read where it
// is; the view holds until the stream, the scalar or scratch is next used.
const std::uint8_t* substring_arguments(Runtime& rt, int code, const std::uint8_t* p, const std::uint8_t* limit,
                                        char (&scratch)[kScratch], std::string_view& text) {
    if (limit - p < 4 || rt.eval_depth >= kMaxEvalDepth) return nullptr;
    const int for_depth = rt.for_depth;  // a loop test among the numbers is undone on a give-up
    std::string_view s;
    const std::ptrdiff_t length = substring_text(rt, p, limit, scratch, s);
    if (length == 0) return nullptr;
    double a, b = 0;
    const std::uint8_t* end = eval_buffered(rt, p + length, limit, a);
    if (end && code == code::fn_MID.code) end = eval_buffered(rt, end, limit, b);
    if (!end) {
        rt.for_depth = for_depth;
        return nullptr;
    }
    text = code == code::fn_LEFT.code ? left_of(s, a) : code == code::fn_RIGHT.code ? right_of(s, a) : mid_of(s, a, b);
    return end;
}

bool is_substring_function(int group, int code) {
    using code::fn_LEFT, code::fn_RIGHT, code::fn_MID;
    static_assert(fn_LEFT.group == fn_RIGHT.group && fn_LEFT.group == fn_MID.group);
    return group == fn_LEFT.group && (code == fn_LEFT.code || code == fn_RIGHT.code || code == fn_MID.code);
}

// The calls taken without their functions: LEFT, RIGHT or MID as substring_arguments
// takes them, and STR and CHR of a number that eval_buffered takes, their arguments
// at p: the result (in `scratch` for STR and CHR) and the byte after the arguments;
// nullptr, with nothing changed, for anything else.
const std::uint8_t* buffered_call(Runtime& rt, int group, int code, const std::uint8_t* p, const std::uint8_t* limit,
                                  char (&scratch)[kScratch], std::string_view& text) {
    static_assert(code::fn_STR.group == code::fn_CHR.group);
    if (is_substring_function(group, code)) return substring_arguments(rt, code, p, limit, scratch, text);
    if (group != code::fn_STR.group || (code != code::fn_STR.code && code != code::fn_CHR.code)) return nullptr;
    double v;
    const std::uint8_t* end = rt.eval_depth < kMaxEvalDepth ? buffered_number(rt, p, limit, v) : nullptr;
    if (!end) return nullptr;
    if (code == code::fn_STR.code) {
        text = number_text(v, scratch);
    } else {
        scratch[0] = char(std::uint8_t(std::uint32_t(to_int32(v))));
        text = std::string_view(scratch, scratch[0] != 0 ? 1 : 0);
    }
    return end;
}

// A function's result known without a slot of its own (`text`, its arguments read up
// to `end`): pushed, or joined straight onto the text below when a join follows.
void push_result(Activation& act, const std::uint8_t* end, std::string_view text) {
    ProgramStream& ps = act.rt.prog;
    if (act.full()) {
        ps.set_cursor(end);
        return;
    }
    if (end != ps.limit() && *end == string_item::join && act.can_join_in_place(text)) {
        act.join_onto_top(text);
        ps.set_cursor(end + 1);
        return;
    }
    ps.set_cursor(end);
    act.open_slot().assign(text);
    act.commit();
}

// A function call: a group byte and a code byte, then the function's arguments.
// Group 0 holds the string functions and the in-line declaration, group 1 the keys;
// any other group or code pushes nothing, with both bytes consumed.
void call_function(Activation& act) {
    Runtime& rt = act.rt;
    ProgramStream& ps = rt.prog;
    int group = ps.read_byte();
    if (group < 0) return;
    int code = ps.read_byte();
    if (code < 0 || !code::has_string_functions(group)) return;
    if (group == code::declaration.group && code == code::declaration.code) {
        if (StatementHandler dim = rt.dispatch->statements[std::size_t(group)][std::size_t(code)]) dim(rt);
        return;
    }
    char scratch[kScratch];
    std::string_view text;
    if (const std::uint8_t* end = buffered_call(rt, group, code, ps.cursor(), ps.limit(), scratch, text))
        return push_result(act, end, text);
    StringFunction f = rt.dispatch->string_functions[std::size_t(group)][std::size_t(code)];
    if (!f) return;
    std::string& slot = act.open_slot();
    f(rt, slot);
    if (act.full())
        act.drop();
    else
        act.commit();
}

// The text of a join of pieces (literals, string scalars and the calls buffered_call
// takes) forming the whole expression at p, the buffer ending at limit, when it is at
// most kJoinRoom bytes long: built in `joined`, or viewed where it lies for a piece
// alone, with `end` past the terminator; false for anything else. Read as the
// evaluator's activation reads it.
constexpr std::size_t kJoinRoom = 256;

// n bytes copied from `from` to `to`: up to 16 in line by overlapping loads from
// inside the n bytes (a call costs more than such a copy), longer ones by memcpy.
inline void copy_text(char* to, const char* from, std::size_t n) {
    if (n >= 4 && n <= 16) {
        if (n >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + n - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + n - 8, &tail, 8);
        } else {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + n - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + n - 4, &tail, 4);
        }
    } else if (n > 0 && n < 4) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    } else if (n > 16) {
        std::memcpy(to, from, n);
    }
}

bool join_pieces(Runtime& rt, const std::uint8_t* p, const std::uint8_t* limit, char (&joined)[kJoinRoom],
                 char (&scratch)[kScratch], std::string_view& result, const std::uint8_t*& end) {
    std::size_t used = 0;
    for (bool first = true;; first = false) {
        if (limit - p < 4) return false;
        std::string_view text;
        switch (p[0]) {
            case string_item::literal: {
                const std::size_t length = load_u16(p + 1);
                if (std::size_t(limit - p) <= 3 + length) return false;
                text = literal_text(p + 3, length);
                p += 3 + length;
                break;
            }
            case string_item::variable:
                text = rt.vars.string(load_u16(p + 1));
                p += 3;
                break;
            case string_item::call:
                p = buffered_call(rt, p[1], p[2], p + 3, limit, scratch, text);
                if (!p) return false;
                break;
            default:
                return false;
        }
        if (p == limit) return false;
        if (first && *p == marker::terminator) {
            if (text.size() > kLargeText) return false;  // the evaluator's copy would be measured
            result = text;
            end = p + 1;
            return true;
        }
        // Copied before the next piece, which may use scratch again.
        if (text.size() > kJoinRoom - used) return false;
        copy_text(joined + used, text.data(), text.size());
        used += text.size();
        if (!first) {
            if (*p != string_item::join) return false;
            ++p;
            if (p == limit) return false;
            if (*p == marker::terminator) {
                result = std::string_view(joined, used);
                end = p + 1;
                return true;
            }
        }
    }
}

// Such a join stored: true, or false with nothing changed (a loop test among the
// calls' numbers undone).
[[gnu::noinline]] bool store_joined_pieces(Runtime& rt, std::uint16_t index, const std::uint8_t* p) {
    if (rt.eval_depth + 1 >= kMaxEvalDepth) return false;
    const int for_depth = rt.for_depth;
    EvalDepthGuard guard(rt);
    char joined[kJoinRoom];
    char scratch[kScratch];
    std::string_view result;
    const std::uint8_t* end;
    if (!join_pieces(rt, p, rt.prog.limit(), joined, scratch, result, end)) {
        rt.for_depth = for_depth;
        return false;
    }
    rt.prog.set_cursor(end);
    rt.vars.store_string(index, result);
    return true;
}

// The evaluator's way, for any expression at p: its text built in a buffer, then
// stored. The evaluator reads through the stream and may run a declaration's handler,
// so a pending signal is looked at here: the statement loop need not look after a
// string store.
[[gnu::noinline]] void store_evaluated(Runtime& rt, std::uint16_t index, const std::uint8_t* p) {
    if (store_joined_pieces(rt, index, p)) return;
    rt.prog.set_cursor(p);
    TextBuffer value(rt);
    eval_string(rt, value);
    rt.vars.store_string(index, value.str());
    if (pending_signal()) [[unlikely]] check_signal(rt);
}

// A literal alone, its item at p with `avail` bytes (at least 4) in the buffer from
// there. Kept apart from the commoner shapes: a long literal is measured by a call,
// and the shapes without one need no registers saved.
[[gnu::noinline]] void store_literal(Runtime& rt, std::uint16_t index, const std::uint8_t* p, std::ptrdiff_t avail) {
    std::string_view text;
    const std::ptrdiff_t length = literal_alone(p, avail, text);
    if (length == 0) return store_evaluated(rt, index, p);
    rt.prog.set_cursor(p + length);
    rt.vars.store_string(index, text);
}

// A variable joined with a literal of `length` bytes whose text is `tail`, the
// variable's item at p.
[[gnu::always_inline]] inline void store_joined(Runtime& rt, std::uint16_t index, const std::uint8_t* p,
                                                std::size_t length, std::string_view tail) {
    std::string_view head = rt.vars.string(load_u16(p + 1));
    if (head.size() + tail.size() > kLargeText) return store_evaluated(rt, index, p);
    rt.prog.set_cursor(p + length + 8);
    rt.vars.store_string(index, head, tail);
}

// The same with a long literal, measured by a call: in a function of its own, so that
// the short one needs no registers saved.
[[gnu::noinline]] void store_joined_long(Runtime& rt, std::uint16_t index, const std::uint8_t* p, std::size_t length) {
    store_joined(rt, index, p, length, literal_text(p + 6, length));
}

// A variable joined with a literal, the variable's item at p with `avail` bytes (at
// least 4) in the buffer from there.
[[gnu::noinline]] void store_variable_and_literal(Runtime& rt, std::uint16_t index, const std::uint8_t* p,
                                                 std::ptrdiff_t avail) {
    if (avail >= 8 && p[3] == string_item::literal) {
        const std::size_t length = std::size_t(load_u16(p + 4));
        if (avail >= std::ptrdiff_t(length) + 8 && p[6 + length] == string_item::join &&
            p[7 + length] == marker::terminator) {
            if (length > kShortLiteral) return store_joined_long(rt, index, p, length);
            return store_joined(rt, index, p, length, short_literal_text(p + 6, length));
        }
    }
    store_evaluated(rt, index, p);
}

}  // namespace

void store_string_expression(Runtime& rt, std::uint16_t index, const std::uint8_t* p, const std::uint8_t* limit) {
    const std::ptrdiff_t avail = limit - p;
    std::string_view text;
    std::ptrdiff_t length = 0;
    // A call's arguments are read one activation deeper than the expression, so the
    // shapes are taken only where that level is allowed; at the last level the
    // evaluator takes them all, with the same text.
    if (avail >= 4 && rt.eval_depth + 1 < kMaxEvalDepth) {
        switch (p[0]) {
            case string_item::literal:
                return store_literal(rt, index, p, avail);
            case string_item::variable:
                if (p[3] != marker::terminator) return store_variable_and_literal(rt, index, p, avail);
                length = variable_alone(rt.vars, p, text);
                break;
            case string_item::call:
                length = substring_of_scalar(rt.vars, p, avail, text);
                break;
            default:
                break;
        }
    }
    if (length == 0) return store_evaluated(rt, index, p);
    rt.prog.set_cursor(p + length);
    rt.vars.store_string(index, text);
}

void eval_string_into_scalar(Runtime& rt, std::uint16_t index) {
    store_string_expression(rt, index, rt.prog.cursor(), rt.prog.limit());
}

// The commonest expressions of all, a variable or a literal alone, lying whole in the
// buffer: copied straight into `out`, as the loop below would copy them (short enough
// that no limit cuts them). False, with nothing read, for anything else.
[[gnu::always_inline]] inline bool copy_alone(Runtime& rt, std::string& out) {
    std::string_view text;
    if (!text_in_place(rt, text)) return false;
    out.assign(text);
    return true;
}

std::int32_t eval_string(Runtime& rt, std::string& out) {
    if (rt.eval_depth >= kMaxEvalDepth) {
        out.clear();
        return rt.truth_stack[0];
    }
    if (copy_alone(rt, out)) return rt.truth_stack[0];
    EvalDepthGuard guard(rt);

    ProgramStream& ps = rt.prog;
    Activation act(rt, out);
    for (;;) {
        int c = ps.read_byte();
        switch (c) {
            case -1:
            case marker::terminator:
                if (act.n == 0) out.clear();  // otherwise out holds entry 0 already
                return rt.truth_stack[0];
            case string_item::literal: {
                std::uint16_t length = ps.read_u16();
                if (act.full()) {
                    ps.skip(length);
                    break;
                }
                const std::uint8_t* p = ps.cursor();
                if (ps.limit() - p > std::ptrdiff_t(length)) {
                    // The text and the byte after it are in the buffer: taken from
                    // there, and joined straight onto the text below when a join follows.
                    std::string_view text = literal_text(p, length);
                    if (p[length] == string_item::join && act.can_join_in_place(text)) {
                        act.join_onto_top(text);
                        ps.set_cursor(p + length + 1);
                        break;
                    }
                    act.open_slot().assign(text);
                    ps.set_cursor(p + length);
                    act.commit();
                    break;
                }
                std::string& s = act.open_slot();
                s.resize(length);
                s.resize(ps.read_block(s.data(), length));
                cut_at_zero(s);
                act.commit();
                break;
            }
            case string_item::variable: {
                std::uint16_t index = ps.read_u16();
                if (act.full()) break;
                if (ps.cursor() != ps.limit() && *ps.cursor() == string_item::join && act.can_join_in_place(rt.vars.string(index))) {
                    // A join follows: the variable's text goes straight onto the one below.
                    act.join_onto_top(rt.vars.string(index));
                    ps.set_cursor(ps.cursor() + 1);
                    break;
                }
                act.open_slot().assign(rt.vars.string(index));
                act.commit();
                break;
            }
            case string_item::element: {
                if (ps.read_byte() != kind_byte::string_element) break;
                std::int16_t array = std::int16_t(ps.read_u16());
                std::int16_t element = std::int16_t(std::uint16_t(std::uint32_t(to_int32(eval_numeric(rt)))));
                if (act.full()) break;
                // A negative array index names no array: the element reads empty.
                act.open_slot().assign(rt.vars.string_element(std::uint32_t(std::int32_t(array)), element));
                act.commit();
                break;
            }
            case string_item::call:
                call_function(act);
                break;
            case string_item::op_and:
            case string_item::op_or: {
                std::int32_t q = act.pop_truth();
                std::int32_t p = act.pop_truth();
                act.push_truth(c == string_item::op_and ? (p & q) : (p | q));
                break;
            }
            case string_item::join:
                if (act.n >= 2) {
                    std::string& a = act.entry(act.n - 2);
                    const std::string& b = act.entry(act.n - 1);
                    std::size_t room = a.size() < kMaxTextLength ? kMaxTextLength - a.size() : 0;
                    a.append(b, 0, room);
                    if (a.size() > kLargeText) rt.texts.keep_within_budget(a);
                    act.pop();
                }
                break;
            case string_item::equal:
            case string_item::not_equal:
            case string_item::greater:
            case string_item::less:
            case string_item::greater_equal:
            case string_item::less_equal:
                if (act.n >= 2) {
                    bool r = compare(act.entry(act.n - 2), act.entry(act.n - 1), c);
                    act.pop();
                    act.push_truth(r ? -1 : 0);
                } else {
                    act.push_truth(-1);
                }
                break;
            default:
                break;  // no meaning: skipped
        }
    }
}

}  // namespace rt

// The statement loop: one statement after another from the program stream until END,
// the end of the file, or a handler ends the run.
//
// The commonest statements run right here on the buffered bytes, without a call: IF
// on a numeric condition, GOTO, GOSUB, RETURN and the assignment of a numeric scalar,
// their plain expressions evaluated in place (expr/numeric_plain.inc); the assignment
// of a string scalar goes straight to its store, and that of a numeric array's
// element, like a condition or a value with elements among its operands, to the
// element shapes below and then the evaluator's buffered paths (expr/numeric_eval.h).
// A numeric LET followed by a GOTO (a FOR loop's step) takes the GOTO without the
// dispatch. Each does exactly what its
// handler does. Any other statement, and any of these whose bytes are not all in the
// buffered window or whose expression is not plain, goes to its handler through the
// dispatch table, from its first byte: nothing is changed before a fast path knows it
// can finish. The rules that a handler and its fast path share are written once
// (interpreter/control_flow.h, expr/numeric_items.h).
//
// Statements and items go to their labels through tables made from constexpr slot
// arrays (expr/threaded_dispatch.h); the TLRUN_SWITCH_DISPATCH build option makes
// the same slots drive plain switches, for debugging.
#include "interpreter/statement_loop.h"

#include "expr/numeric_eval.h"
#include "expr/numeric_items.h"
#include "expr/threaded_dispatch.h"
#include "interpreter/assignment.h"
#include "core/bytecodes.h"
#include "core/context.h"
#include "interpreter/control_flow.h"
#include "interpreter/dispatch.h"
#include "core/signals.h"

#include <cstring>

namespace rt {

using namespace numeric;

namespace {

// One statement with its group and code read through the stream (near the end of the
// buffer or of the file). False at END or at the end of the file.
bool statement_by_stream(Runtime& rt) {
    ProgramStream& ps = rt.prog;
    int group = ps.read_byte();
    if (group < 0 || group == marker::end) return false;
    if (group > code::last_group) return true;
    int code = ps.read_byte();
    if (code < 0) return true;  // the next group read meets the end
    if (StatementHandler h = kDispatch.statements[group][code]) h(rt);
    return true;
}

// Every statement through its handler, its group and code read through the stream:
// the plain loop that the fast one is checked against.
void loop_by_handlers(Runtime& rt, RunOptions& options) {
    for (;;) {
        if (pending_signal()) check_signal(rt);
        if (options.statement_budget >= 0 && options.statement_budget-- == 0) return;
        if (!statement_by_stream(rt)) return;
    }
}

// The two bytes that end a FOR loop's head: the loop test and the terminator, as one
// little-endian field.
constexpr std::uint16_t kLoopTestEnd = std::uint16_t(numeric_item::loop_test | marker::terminator << 8);

// The bytes a statement's fast path may read: an IF's kind, its short expression
// and jump offset (a FOR loop's head, a GOTO, a GOSUB and a LET take fewer).
constexpr std::ptrdiff_t kRoomyStatement = 3 + kShortReach + 4;
static_assert(kRoomyStatement >= 17 && kRoomyStatement >= 5 + kShortReach);
// The bytes of a GOTO or a GOSUB (group, code, offset): a statement nearer the end
// than that goes to its handler.
constexpr std::ptrdiff_t kNearStatement = 6;

// The group-0 statements taken here, by code byte: their slot, or the handler's.
enum Group0Slot : std::uint8_t { group0_handler, group0_if, group0_goto, group0_gosub, group0_return };
static_assert(code::stmt_IF.group == 0 && code::stmt_GOTO.group == 0 && code::stmt_GOSUB.group == 0 &&
              code::stmt_RETURN.group == 0);
constexpr std::array<std::uint8_t, 256> kGroup0Slots = [] {
    std::array<std::uint8_t, 256> slot{};
    slot[code::stmt_IF.code] = group0_if;
    slot[code::stmt_GOTO.code] = group0_goto;
    slot[code::stmt_GOSUB.code] = group0_gosub;
    slot[code::stmt_RETURN.code] = group0_return;
    return slot;
}();

// A FOR loop's head as the compiler writes it, at an IF's condition c that starts with
// a numeric scalar (its index at c + 1): the loop test of the scalar and an integer
// literal or another scalar (the limit the compiler keeps in a variable of its own).
// Gives the limit and the address of the IF's jump offset; nullptr for any other
// condition.
[[gnu::always_inline]] inline const std::uint8_t* for_loop_head(const Runtime& rt, const std::uint8_t* c,
                                                                double& limit) {
    // The compiler writes an integer literal as lit_i32; marked likely, this keeps the
    // loop's paths as short as written out in place (measured).
    if (c[3] == numeric_item::lit_i32 && load_u16(c + 8) == kLoopTestEnd) [[likely]] {
        limit = double(load_i32(c + 4));
        return c + 10;
    }
    if (load_u16(c + 6) == kLoopTestEnd) {
        if (c[3] == numeric_item::variable) {
            limit = rt.vars.numeric(load_u16(c + 4));
            return c + 8;
        }
        if (c[3] == numeric_item::lit_i16) {
            limit = double(std::int16_t(load_u16(c + 4)));
            return c + 8;
        }
    }
    return nullptr;
}

// The elements of the commonest statements: an element of a numeric array whose
// subscript is a short operand, or two and an operator other than the loop test
// (a(i), a(i + 1), a(i * n)), read at p; otherwise as short_operand. Gives the bytes
// it takes, or 0 with nothing read.
// The subscript of such an element at p (or A B op C op): its value and the bytes it takes with its
// terminator, or 0.
[[gnu::always_inline]] inline int element_shape_subscript(const Runtime& rt, const std::uint8_t* p, double& a) {
    double b;
    const int la = short_operand(rt, p, a);
    if (la == 0) return 0;
    if (p[la] == marker::terminator) return la + 1;
    const int lb = short_operand(rt, p + la, b);
    if (lb == 0 || !short_binary(p[la + lb], a, b, a)) return 0;
    const std::uint8_t* q = p + la + lb + 1;
    if (q[0] == marker::terminator) return int(q + 1 - p);
    // A B op C op, as in i * n + j.
    const int lc = short_operand(rt, q, b);
    if (lc == 0 || q[lc + 1] != marker::terminator || !short_binary(q[lc], a, b, a)) return 0;
    return int(q + lc + 2 - p);
}

[[gnu::always_inline]] inline int element_shape_operand(const Runtime& rt, const std::uint8_t* p, double& v) {
    if (p[0] != numeric_item::element) return short_operand(rt, p, v);
    if (p[1] != kind_byte::numeric_element) return 0;
    double a;
    const int ls = element_shape_subscript(rt, p + 4, a);
    if (ls == 0) return 0;
    v = rt.vars.element(load_u16(p + 2), subscript_to_int32(a));
    return 4 + ls;
}

// The longest of those operands (an element, a subscript of two 5-byte operands and
// an operator, its terminator), and of the shapes of element_shape.
constexpr std::ptrdiff_t kLongestElementOperand = 4 + 3 * 5 + 2 + 1;
// The bytes an operand and what follows it may take: the operand and two operators and
// a terminator after it.
constexpr std::ptrdiff_t kElementShapeStep = kLongestElementOperand + 3;

// A value of one, two or three such operands and operators other than the loop test
// (A, A B op, A B C op op) at p, with the buffer ending at lim: the value and the byte after its terminator, or
// nullptr with nothing changed. Out of line, and in this file so that the loop's calls
// keep what the function does not use in registers.
[[gnu::noinline]] const std::uint8_t* element_shape(const Runtime& rt, const std::uint8_t* p, const std::uint8_t* lim,
                                                    double& out) {
    // A subscript is read one level deeper than the expression.
    if (lim - p < kElementShapeStep || rt.eval_depth + 1 >= kMaxEvalDepth) return nullptr;
    double a, b;
    const int la = element_shape_operand(rt, p, a);
    if (la == 0) return nullptr;
    p += la;
    if (p[0] == marker::terminator) {
        out = a;
        return p + 1;
    }
    if (lim - p < kElementShapeStep) return nullptr;
    const int lb = element_shape_operand(rt, p, b);
    if (lb == 0) return nullptr;
    p += lb;
    if (p[1] == marker::terminator) {
        if (!short_binary(p[0], a, b, a)) return nullptr;
        out = a;
        return p + 2;
    }
    double c;
    if (lim - p < kElementShapeStep) return nullptr;
    const int lc = element_shape_operand(rt, p, c);
    if (lc == 0) return nullptr;
    p += lc;
    if (p[2] != marker::terminator || !short_binary(p[0], b, c, b) || !short_binary(p[1], a, b, a)) return nullptr;
    out = a;
    return p + 3;
}

// An element whose subscript is one short operand, at p (the element's item): the
// bytes it takes, or 0 with nothing read. Reads 10 bytes at most.
[[gnu::always_inline]] inline int one_operand_element(const Runtime& rt, const std::uint8_t* p, double& v) {
    if (p[0] != numeric_item::element || p[1] != kind_byte::numeric_element) return 0;
    double index;
    const int ls = short_operand(rt, p + 4, index);
    if (ls == 0 || p[4 + ls] != marker::terminator) return 0;
    v = rt.vars.element(load_u16(p + 2), subscript_to_int32(index));
    return 5 + ls;
}

// The rest of element_pair's E op F, F an element of element_shape_operand's
// (a(j) > a(j + 1)), at q, with E's value a; otherwise element_shape from p.
[[gnu::noinline]] const std::uint8_t* element_pair_then_element(const Runtime& rt, const std::uint8_t* p,
                                                                const std::uint8_t* q, const std::uint8_t* lim,
                                                                double a, double& out) {
    double b;
    if (lim - q < kLongestElementOperand + 2 || rt.eval_depth + 1 >= kMaxEvalDepth)
        return element_shape(rt, p, lim, out);
    const int lb = element_shape_operand(rt, q, b);
    if (lb == 0) return element_shape(rt, p, lim, out);
    q += lb;
    if (q[1] != marker::terminator || !short_binary(q[0], a, b, out)) return element_shape(rt, p, lim, out);
    return q + 2;
}

// The commonest values with an element, at p: E op X, E op F and E alone, E an element
// whose subscript is one short operand, F one of element_shape_operand's and X a short
// operand, and with kOperandFirst X op E (IF a(i) > x, IF a(j) > a(j + 1), y = a(i),
// IF x = a(3)). The value and the byte after its terminator; any other value goes on
// to element_shape (a jump: this function has no frame of its own), whose general
// shapes cost these about a third more. A scalar's value takes no X op E: in
// s = s + a(i * n + k) * b(k * n + j) the failed try would cost more than it saves.
constexpr std::ptrdiff_t kElementPair = 10 + 5 + 2;
template <bool kOperandFirst>
[[gnu::noinline]] const std::uint8_t* element_pair(const Runtime& rt, const std::uint8_t* p, const std::uint8_t* lim,
                                                   double& out) {
    if (lim - p < kElementPair) return element_shape(rt, p, lim, out);
    double a, b;
    const std::uint8_t* q;
    if (const int le = one_operand_element(rt, p, a)) {
        q = p + le;
        if (q[0] == marker::terminator) {
            out = a;
            return q + 1;
        }
        const int lx = short_operand(rt, q, b);
        if (lx == 0) return element_pair_then_element(rt, p, q, lim, a, out);
        q += lx;
    } else {
        if (!kOperandFirst) return element_shape(rt, p, lim, out);
        const int lx = short_operand(rt, p, a);
        if (lx == 0) return element_shape(rt, p, lim, out);
        const int le2 = one_operand_element(rt, p + lx, b);
        if (le2 == 0) return element_shape(rt, p, lim, out);
        q = p + lx + le2;
    }
    if (q[1] != marker::terminator || !short_binary(q[0], a, b, out)) return element_shape(rt, p, lim, out);
    return q + 2;
}

// The assignment of an element at p (the element kind, the array, the subscript, the
// value) when its subscript and value are shapes of element_shape: stored, and the byte
// after the value's terminator returned; nullptr with nothing changed otherwise.
[[gnu::noinline]] const std::uint8_t* store_element_shape(Runtime& rt, const std::uint8_t* p, const std::uint8_t* lim) {
    if (p[0] != kind_byte::numeric_element || lim - p < 3 + kElementShapeStep || rt.eval_depth + 1 >= kMaxEvalDepth)
        return nullptr;
    double index, value;
    const int ls = element_shape_subscript(rt, p + 3, index);
    if (ls == 0) return nullptr;
    const std::uint8_t* end = element_shape(rt, p + 3 + ls, lim, value);
    if (!end) return nullptr;
    rt.vars.set_element(load_u16(p + 1), subscript_to_int32(index), value);
    return end;
}

// The store of an element whose subscript, one short operand, the loop has read (its
// value index) and whose value at q is a shape of element_shape (a(j) = a(j + 1)):
// stored, and the byte after the value's terminator returned; nullptr with nothing
// changed otherwise.
[[gnu::noinline]] const std::uint8_t* store_element_value(Runtime& rt, const std::uint8_t* p, const std::uint8_t* q,
                                                          const std::uint8_t* lim, double index) {
    double value;
    const std::uint8_t* end = element_shape(rt, q, lim, value);
    if (!end) return nullptr;
    rt.vars.set_element(load_u16(p + 1), subscript_to_int32(index), value);
    return end;
}

// An element's step, A(s) = A(s) op X at p as for store_element_shape, its subscript s
// one short operand (read by the loop, like its own element store, without the depth
// test: its value is index) and X a short operand, the value at q: the value's element
// has the target's array and subscript bytes, so it is the same element, located once
// (an element out of bounds reads 0 and its store is dropped, so nothing is done). The
// byte after the value's terminator; any other value goes on to store_element_value
// (a jump: this function has no frame of its own).
constexpr std::ptrdiff_t kElementStep = 3 + 6 + 4 + 6 + 5 + 2;
[[gnu::noinline]] const std::uint8_t* store_element_step(Runtime& rt, const std::uint8_t* p, const std::uint8_t* q,
                                                         const std::uint8_t* lim, double index) {
    if (lim - p < kElementStep || q[0] != numeric_item::element || q[1] != kind_byte::numeric_element ||
        load_u16(q + 2) != load_u16(p + 1))
        return store_element_value(rt, p, q, lim, index);
    // The subscript's operand and terminator: 4 bytes, or 6 for a 5-byte operand.
    const std::ptrdiff_t ls = q - p - 4;
    std::uint32_t target_head, value_head;
    std::memcpy(&target_head, p + 3, 4);
    std::memcpy(&value_head, q + 4, 4);
    if (target_head != value_head || (ls != 3 && load_u16(p + 7) != load_u16(q + 8)))
        return store_element_value(rt, p, q, lim, index);
    double x;
    const std::uint8_t* r = q + 5 + ls;
    const int lx = short_operand(rt, r, x);
    if (lx == 0 || r[lx + 1] != marker::terminator) return store_element_value(rt, p, q, lim, index);
    double* cell = rt.vars.element_cell(load_u16(p + 1), subscript_to_int32(index));
    double value;
    if (!short_binary(r[lx], cell ? *cell : 0.0, x, value)) return store_element_value(rt, p, q, lim, index);
    if (cell) *cell = value;
    return r + lx + 2;
}

// kCounted: the run stops after options.statement_budget statements (fuzzing).
template <bool kCounted>
void loop_with_fast_paths(Runtime& rt, RunOptions& options) {
    // Calls give up here: taking them in this function's threaded code costs every
    // statement of the loop a few instructions (measured). stmt_LET and the IF
    // handler take LEN and ASC of a scalar in eval_numeric's plain try instead.
#define RT_PLAIN_CALLS_GIVE_UP
#include "expr/numeric_plain_table.inc"
#ifndef RT_SWITCH_DISPATCH
    // The group-0 statements taken here, by their slots: two tables, one for a
    // statement with at least kRoomyStatement bytes buffered, whose paths need not
    // measure the room, and one for a statement nearer the end but with a GOTO's or a
    // GOSUB's bytes buffered, where an IF's path (fast_if_near) measures it.
#define RT_GROUP0_LABEL(c, if_label) \
    (kGroup0Slots[c] == group0_if       ? &&if_label \
     : kGroup0Slots[c] == group0_goto   ? &&fast_goto \
     : kGroup0Slots[c] == group0_gosub  ? &&fast_gosub \
     : kGroup0Slots[c] == group0_return ? &&fast_return \
                                        : &&handler)
#define RT_GROUP0_ENTRY(c) RT_GROUP0_LABEL(c, fast_if)
#define RT_GROUP0_NEAR_ENTRY(c) RT_GROUP0_LABEL(c, fast_if_near)
    static const void* const kGroup0[256] = {RT_TABLE_256(RT_GROUP0_ENTRY)};
    static const void* const kGroup0Near[256] = {RT_TABLE_256(RT_GROUP0_NEAR_ENTRY)};
#undef RT_GROUP0_NEAR_ENTRY
#undef RT_GROUP0_ENTRY
#undef RT_GROUP0_LABEL
#define RT_GROUP0_DISPATCH(table, code, if_label) goto* table[code]
#else
#define RT_GROUP0_DISPATCH(table, code, if_label) \
    switch (kGroup0Slots[code]) { \
        case group0_if: goto if_label; \
        case group0_goto: goto fast_goto; \
        case group0_gosub: goto fast_gosub; \
        case group0_return: goto fast_return; \
        default: goto handler; \
    }
#endif
    ProgramStream& ps = rt.prog;
    // The stream's position, limit and window start, held here so that a statement
    // does not load them from the stream again: cur is stored back to the stream as
    // each statement starts and before a call (so a handler finds it there), and all
    // three are loaded again after anything that may read or seek the stream.
    const std::uint8_t* cur = ps.cursor();
    const std::uint8_t* lim = ps.limit();
    const std::uint8_t* base = ps.window_start();
    // The last address at which a statement has kRoomyStatement bytes buffered, so
    // that the room is one comparison. An address, not a pointer: for a window shorter
    // than that it lies before the window (every statement is then near its end).
    std::uintptr_t roomy_end = std::uintptr_t(lim) - kRoomyStatement;
    // Few values live across an expression's items, so that they stay in registers:
    // the statement's first byte (where the stream still stands), the read pointer,
    // the reach and the stack. The statement's own fields are read again from its
    // bytes once the expression is done.
    const std::uint8_t* stmt = nullptr;
    const std::uint8_t* p = nullptr;
    const std::uint8_t* last = nullptr;
    double slots[kPlainStack + 1];
    double* const v = slots + 1;
    double* sp = v;
    double t = 0.0;
    int for_depth = 0;  // the FOR stack's depth before the expression, for a give-up
    double a = 0, b = 0;

// Evaluates the expression `head` bytes into a roomy statement and goes on at
// `short_done` after a short shape (whose bytes the room covers, and the IF's jump
// offset after them) or at plain_end, or gives up. The operands a short shape starts
// with stay pushed for the threaded items that follow. The FOR stack's depth is kept
// for a give-up only then: a short shape that stops short has run no loop test.
#define RT_EVALUATE(head, short_done) \
    do { \
        static_assert((head) + kShortReach <= kRoomyStatement); \
        p = stmt + (head); \
        sp = v; \
        double pushed_values[2]; \
        const int pushed = short_expression(rt, p, pushed_values); \
        if (pushed == 0) { \
            t = pushed_values[0]; \
            sp = v + 1; \
            goto short_done; \
        } \
        for_depth = rt.for_depth; \
        if (pushed == 1) { \
            t = pushed_values[0]; \
            sp = v + 1; \
        } else if (pushed == 2) { \
            v[0] = pushed_values[0]; \
            t = pushed_values[1]; \
            sp = v + 2; \
        } else if (*p == numeric_item::element) { \
            goto element_value; \
        } \
        last = plain_last(stmt + (head), lim); \
        RT_PLAIN_NEXT(); \
    } while (0)
// The same by the threaded items alone, for a statement near the end of the buffer
// (with kLongestPlainItem bytes after `head`).
#define RT_EVALUATE_THREADED(head) \
    do { \
        p = stmt + (head); \
        for_depth = rt.for_depth; \
        sp = v; \
        last = plain_last(stmt + (head), lim); \
        RT_PLAIN_NEXT(); \
    } while (0)
// Goes on at `target`, a position counted from the window's first byte: inside the
// window without a call, else by a seek (from `from`, where the stream then stands
// if the seek fails). One unsigned comparison tells 0 <= at <= lim - base.
#define RT_GO(target, from) \
    do { \
        const std::int64_t at = (target); \
        if (std::uint64_t(at) <= std::uint64_t(lim - base)) { \
            cur = base + at; \
            ps.move_in_window(cur); \
        } else { \
            ps.set_cursor(from); \
            ps.seek_absolute(ps.window_position() + at); \
            RT_RELOAD(); \
        } \
    } while (0)
// A jump by `offset` from p, the byte after the offset field: the target address
// computed as an integer (it may lie outside the window) and compared with the
// window's ends. RT_GO's offset form costs a jump two instructions more, and this
// form costs RETURN two more (measured), so each keeps its own.
#define RT_JUMP(offset) \
    do { \
        const std::uintptr_t to = std::uintptr_t(p) + std::uintptr_t(std::int64_t(offset)); \
        if (to >= std::uintptr_t(base) && to <= std::uintptr_t(lim)) { \
            cur = base + (to - std::uintptr_t(base)); \
            ps.move_in_window(cur); \
        } else { \
            ps.set_cursor(p); \
            ps.seek_absolute(ps.window_position() + std::int64_t(to - std::uintptr_t(base))); \
            RT_RELOAD(); \
        } \
    } while (0)
// After a call that may have read or moved the stream. The next statement starts
// with no value: t set here is not spilled around the call.
#define RT_RELOAD() \
    do { \
        t = 0.0; \
        cur = ps.cursor(); \
        lim = ps.limit(); \
        base = ps.window_start(); \
        roomy_end = std::uintptr_t(lim) - kRoomyStatement; \
    } while (0)

    // Signals are looked at before a statement that follows a jump or a handler: a run
    // cannot go on for long without either. An IF that goes on to its next statement
    // does not jump; a string store looks at them itself where it needs to.
checked_next:
    if (pending_signal()) [[unlikely]] {
        ps.set_cursor(cur);
        check_signal(rt);
        RT_RELOAD();
    }
next:
    ps.set_cursor(cur);
    if constexpr (kCounted) {
        if (options.statement_budget-- == 0) return;
    }
    stmt = cur;
    if (std::uintptr_t(stmt) > roomy_end) goto near_end;
    if (stmt[0] == 0) RT_GROUP0_DISPATCH(kGroup0, stmt[1], fast_if);
    if (load_u16(stmt) == code::stmt_LET.word()) goto fast_let;
    goto handler;
near_end:
    if (lim - stmt < kNearStatement) goto very_near_end;
    if (stmt[0] == 0) RT_GROUP0_DISPATCH(kGroup0Near, stmt[1], fast_if_near);
    if (load_u16(stmt) == code::stmt_LET.word()) goto fast_let_near;
    goto handler;
very_near_end:
    if (lim - stmt < 2) goto by_stream;
    goto handler;

fast_if_near:
    if (lim - stmt < 3 + kLongestPlainItem || stmt[2] == kind_byte::string) goto handler;
    RT_EVALUATE_THREADED(3);
fast_if:
    if (stmt[2] == kind_byte::string) goto handler;
    if (stmt[3] == numeric_item::variable) {
        double limit_value = 0;
        if (const std::uint8_t* offset_at = for_loop_head(rt, stmt + 3, limit_value)) {
            const double a = rt.vars.numeric(load_u16(stmt + 4));
            p = offset_at + 4;
            if (loop_goes_on(rt, a, limit_value)) {
                cur = p;
                goto next;
            }
            RT_JUMP(load_i32(offset_at));
            goto checked_next;
        }
    }
    RT_EVALUATE(3, if_decided);
if_evaluated:
    if (lim - p < 4) goto plain_give_up;
if_decided:
    p += 4;
    if (numeric_condition(t)) {
        cur = p;
        goto next;
    }
    RT_JUMP(load_i32(p - 4));
    goto checked_next;

fast_goto:
    p = stmt + 6;
    RT_JUMP(load_i32(stmt + 2));
    goto checked_next;

fast_gosub:
    p = stmt + 6;
    push_return(rt, ps.window_position() + (p - base));
    RT_JUMP(load_i32(stmt + 2));
    goto checked_next;

fast_return:
    if (!return_waiting(rt)) {
        cur = stmt + 2;
        goto checked_next;
    }
    RT_GO(pop_return(rt) - ps.window_position(), stmt + 2);
    goto checked_next;


fast_let_near:
    if (lim - stmt < 5 + kLongestPlainItem || !is_numeric_type(stmt[2])) goto other_let_near;
    RT_EVALUATE_THREADED(5);
fast_let:
    // A double, the commonest type, has the short shapes and a store without a
    // conversion; a string goes to its store, the other numeric types by the threaded
    // items. The type's range written out (is_numeric_type) keeps the loop's code as
    // tight.
    if (stmt[2] != type_code::f64) [[unlikely]] {
        if (stmt[2] == type_code::string) goto string_let;
        if (stmt[2] == type_code::element) goto element_let;
        if (stmt[2] < type_code::u8 || stmt[2] > type_code::f80) goto handler;
        RT_EVALUATE_THREADED(5);
    }
    RT_EVALUATE(5, let_double_evaluated);
let_double_evaluated:
    assign_numeric_scalar(rt, type_code::f64, load_u16(stmt + 3), t);
    cur = p;
    // A FOR loop's step is followed by the GOTO back to its head: taken from here,
    // without the dispatch (a short shape leaves the next two bytes in the room).
    if (load_u16(p) == code::stmt_GOTO.word()) goto goto_after_let;
    goto next;
goto_after_let:
    if (lim - p < kNearStatement) goto next;
    if constexpr (kCounted) {
        ps.set_cursor(cur);
        if (options.statement_budget-- == 0) return;
    }
    stmt = p;
    goto fast_goto;
let_evaluated:
    assign_numeric_scalar(rt, stmt[2], load_u16(stmt + 3), t);
    cur = p;
    goto next;

#include "expr/numeric_plain.inc"
#undef RT_PLAIN_CALLS_GIVE_UP
plain_end:
    t = RT_PLAIN_VALUE();  // where the statement finds the value, as after a short one
    // Back to the statement whose expression it was.
    if (stmt[0] == code::stmt_IF.group) goto if_evaluated;
    goto let_evaluated;
plain_give_up:
    // An IF's condition or a numeric scalar's value whose items stopped at an element
    // goes to the evaluator's own buffered paths before the handler; nothing is
    // changed when they give up too.
    rt.for_depth = for_depth;
    if (p[-1] != numeric_item::element) goto handler;  // where the items stopped
element_value:
    if (stmt[0] == code::stmt_IF.group) {
        p = element_pair<true>(rt, stmt + 3, lim, t);
        if (p && lim - p >= 4) goto if_decided;
        p = eval_buffered(rt, stmt + 3, lim, t);
        if (p && lim - p >= 4) goto if_decided;
    } else if (stmt[2] != type_code::element) {
        p = stmt[5] == numeric_item::element ? element_pair<false>(rt, stmt + 5, lim, t)
                                              : element_shape(rt, stmt + 5, lim, t);
        if (p) goto let_evaluated;
        p = eval_buffered(rt, stmt + 5, lim, t);
        if (p) goto let_evaluated;
    }
    rt.for_depth = for_depth;
    goto handler;

element_let:
    // An element of a numeric array: a subscript and a value of one operand each here,
    // the other common shapes by the evaluator's own path; both read only buffered
    // bytes and do not jump.
    if (stmt[3] == kind_byte::numeric_element) {
        const std::uint8_t* q = stmt + 6;
        double index, value;
        if (const int ls = short_operand(rt, q, index); ls != 0 && q[ls] == marker::terminator) {
            q += ls + 1;
            if (const int lv = short_operand(rt, q, value); lv != 0 && q[lv] == marker::terminator) {
                rt.vars.set_element(load_u16(stmt + 4), subscript_to_int32(index), value);
                cur = q + lv + 1;
                goto next;
            }
            if (q[0] == numeric_item::element) {
                if (const std::uint8_t* end = store_element_step(rt, stmt + 3, q, lim, index)) {
                    cur = end;
                    goto next;
                }
                goto other_element_store;
            }
        }
    }
    if (const std::uint8_t* end = store_element_shape(rt, stmt + 3, lim)) {
        cur = end;
        goto next;
    }
other_element_store:
    if (const std::uint8_t* end = store_numeric_element(rt, stmt + 3, lim)) {
        cur = end;
        goto next;
    }
    goto handler;

other_let_near:
    if (lim - stmt < 5 || stmt[2] != type_code::string) goto handler;
string_let:
    // A string scalar: its store, without the handler's reads of the fields. The
    // store looks at signals itself after anything but its common shapes, which read
    // only buffered bytes and do not jump.
    assign_string_scalar(rt, load_u16(stmt + 3), stmt + 5, lim);
    RT_RELOAD();
    goto next;

handler:
    if (stmt[0] <= code::last_group) {
        ps.set_cursor(stmt + 2);
        if (StatementHandler h = kDispatch.statements[stmt[0]][stmt[1]]) h(rt);
    } else if (stmt[0] == marker::end) {
        return;  // END
    } else {
        ps.set_cursor(stmt + 1);  // a byte without a statement: skipped
    }
    RT_RELOAD();
    goto checked_next;

by_stream:
    if (!statement_by_stream(rt)) return;
    RT_RELOAD();
    goto checked_next;
#undef RT_EVALUATE
#undef RT_EVALUATE_THREADED
#undef RT_GO
#undef RT_JUMP
#undef RT_RELOAD
#undef RT_PLAIN_NEXT
#undef RT_GROUP0_DISPATCH
}

}  // namespace

void statement_loop(Runtime& rt, RunOptions& options) {
    if (!options.fast_statements)
        loop_by_handlers(rt, options);
    else if (options.statement_budget >= 0)
        loop_with_fast_paths<true>(rt, options);
    else
        loop_with_fast_paths<false>(rt, options);
}

}  // namespace rt

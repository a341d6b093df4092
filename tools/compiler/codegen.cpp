// Expression trees to the runtime's postfix items, and the statements the compiler
// writes. An operand is made in two passes: hoist() writes the pre-statements it
// needs, in evaluation order, before the statement that uses it; then its items go to
// the operand buffer, from where the statement copies them behind its own bytes.
//
// A comparison of texts inside a numeric expression cannot be computed there
// (numeric items do not compare texts), so it is a pre-statement: a hidden number set
// to -1 or 0, which the expression then reads.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/compiler/internal.h"

namespace tlc {

namespace ni = rt::numeric_item;
namespace si = rt::string_item;

// The item of an operator that the runtime computes in one item (\ is lowered before).
std::uint8_t numeric_code(Op op) {
    switch (op) {
        case Op::add: return ni::add;
        case Op::subtract: return ni::subtract;
        case Op::multiply: return ni::multiply;
        case Op::divide: return ni::divide;
        case Op::power: return ni::power;
        case Op::modulo: return ni::modulo;
        case Op::equal: return ni::equal;
        case Op::not_equal: return ni::not_equal;
        case Op::less: return ni::less;
        case Op::greater: return ni::greater;
        case Op::less_equal: return ni::less_equal;
        case Op::greater_equal: return ni::greater_equal;
        case Op::op_and: return ni::op_and;
        case Op::op_or: return ni::op_or;
        case Op::op_xor: return ni::op_xor;
        case Op::int_divide:
        case Op::join: break;
    }
    return ni::add;
}

// The string item of a comparison or a join.
std::uint8_t string_code(Op op) {
    switch (op) {
        case Op::equal: return si::equal;
        case Op::not_equal: return si::not_equal;
        case Op::less: return si::less;
        case Op::greater: return si::greater;
        case Op::less_equal: return si::less_equal;
        case Op::greater_equal: return si::greater_equal;
        case Op::op_and: return si::op_and;
        case Op::op_or: return si::op_or;
        default: return si::join;
    }
}

namespace {
using namespace rt::code;

// An evaluation stack holds 100 entries and the string truth values 50; deeper
// expressions are refused with room to spare.
constexpr int kMaxDepth = 90;
constexpr int kMaxConditionDepth = 45;

}  // namespace

bool CodeBuffer::finish() {
    for (const Fixup& f : fixups_) {
        if (labels_[f.target] == kUnplaced) return false;
        std::int64_t rel = std::int64_t(labels_[f.target]) - std::int64_t(f.at + 4);
        std::uint32_t v = std::uint32_t(std::int32_t(rel));
        for (int i = 0; i < 4; ++i) bytes_[f.at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
    return true;
}

void CodeBuffer::move_to_front(const Mark& m, std::size_t split) {
    const std::size_t end = bytes_.size(), first = split - m.at, second = end - split;
    std::rotate(bytes_.begin() + std::ptrdiff_t(m.at), bytes_.begin() + std::ptrdiff_t(split), bytes_.end());
    auto moved = [&](std::uint32_t at) {
        if (at < m.at || at > end) return at;
        return std::uint32_t(at < split ? at + second : at - first);
    };
    for (std::size_t l = m.labels; l < labels_.size(); ++l)
        if (labels_[l] != kUnplaced) labels_[l] = moved(labels_[l]);
    for (std::size_t f = m.fixups; f < fixups_.size(); ++f) fixups_[f].at = moved(fixups_[f].at);
}

void Compiler::literal_items(double v) {
    if (v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0 && !(v == 0 && std::signbit(v))) {
        std::uint32_t x = std::uint32_t(std::int32_t(v));
        ops_.push_back(ni::lit_i32);
        for (int i = 0; i < 4; ++i) ops_.push_back(std::uint8_t(x >> (8 * i)));
        return;
    }
    // A value that a single holds exactly (2.5, the rounding constant 1.5 * 2^52) in
    // four bytes: shorter expressions stay within the plain evaluator's reach.
    if (float f = float(v); double(f) == v) {
        std::uint8_t bytes[4];
        std::memcpy(bytes, &f, 4);
        ops_.push_back(ni::lit_f32);
        ops_.insert(ops_.end(), bytes, bytes + 4);
        return;
    }
    std::uint8_t bytes[8];
    std::memcpy(bytes, &v, 8);
    ops_.push_back(ni::lit_f64);
    ops_.insert(ops_.end(), bytes, bytes + 8);
}

Operand Compiler::literal(double v) {
    Operand o = begin_operand();
    literal_items(v);
    return end_operand(o);
}

// Support text keeps temporaries of its own (numbers here, strings in temp_string):
// a routine runs in the middle of the statement that called it, whose temporaries
// still hold their values.
std::uint16_t Compiler::temp_number() {
    std::vector<std::uint16_t>& pool = raw_ ? support_temps_ : temps_;
    std::size_t n = std::size_t(temps_used_++);
    while (pool.size() <= n) pool.push_back(fresh_number());
    return pool[n];
}


// Entries one activation needs: the right operand of an operator sits on the left's.
int Compiler::depth(const Expr& e) const {
    switch (e.kind) {
        case Ex::negate: return 1 + depth(*e.args[0]);
        case Ex::op_not: return depth(*e.args[0]);
        case Ex::let_in: return depth(*e.args[1]);
        case Ex::binary:
            if (e.op == Op::int_divide || (!e.is_string() && e.args[0]->is_string())) return 1;
            return std::max(depth(*e.args[0]), 1 + depth(*e.args[1]));
        default: return 1;
    }
}

void Compiler::check_depth(const Expr& e) {
    if (depth(e) > kMaxDepth) fail_at(e.line, e.col, "expression too complex: split it");
}

// Each comparison leaves its left text on the string stack, so a condition's peak is
// the texts its earlier comparisons left plus what the next one needs.
int Compiler::condition_depth(const Expr& e, int& left) const {
    if (e.op == Op::op_and || e.op == Op::op_or) {
        int left_a = 0, left_b = 0;
        int peak_a = condition_depth(*e.args[0], left_a);
        int peak_b = condition_depth(*e.args[1], left_b);
        left = left_a + left_b;
        return std::max(peak_a, left_a + peak_b);
    }
    left = 1;
    return std::max(depth(*e.args[0]), 1 + depth(*e.args[1]));
}

// --- pre-statements

void Compiler::hoist(Expr& e) {
    if (e.hoisted != Expr::kNotHoisted || e.is_error()) return;
    if (e.kind == Ex::user_call || e.kind == Ex::let_in) return hoist_special(e);
    if (e.kind == Ex::file_read) return hoist_file_read(e);
    if (e.kind == Ex::binary && is_string_condition(e) && !e.is_string()) {
        std::uint16_t t = temp_number();
        Label skip = code_.new_label();
        Operand cond = condition_str(e);
        emit_let(rt::type_code::f64, t, literal(0));
        emit_if_not(true, cond, skip);
        emit_let(rt::type_code::f64, t, literal(-1));
        code_.place(skip);
        e.hoisted = t;
        return;
    }
    if (e.kind == Ex::routine) return hoist_routine(e);
    for (int i = 0; i < e.nargs; ++i) hoist(*e.args[i]);
    if (e.kind == Ex::temp) {
        std::uint16_t t = temp_number();
        Operand v = num(*e.args[0]);
        emit_let(rt::type_code::f64, t, v);
        e.hoisted = t;
    }
}

void Compiler::hoist_condition(Expr& e) {
    if (e.op == Op::op_and || e.op == Op::op_or) {
        hoist_condition(*e.args[0]);
        hoist_condition(*e.args[1]);
    } else {
        hoist(*e.args[0]);
        hoist(*e.args[1]);
    }
}

// --- operands

Operand Compiler::num(Expr& e) {
    check_depth(e);
    hoist(e);
    Operand o = begin_operand();
    num_items(e);
    return end_operand(o);
}

Operand Compiler::str(Expr& e) {
    check_depth(e);
    hoist(e);
    Operand o = begin_operand();
    str_items(e);
    return end_operand(o);
}

// A condition on texts as one string expression: its truth value is the result.
Operand Compiler::condition_str(Expr& e) {
    int left = 0;
    if (condition_depth(e, left) > kMaxConditionDepth) fail_at(e.line, e.col, "condition too complex: split it");
    hoist_condition(e);
    Operand o = begin_operand();
    condition_items(e);
    return end_operand(o);
}

Operand Compiler::argument(Expr& e, char shape) {
    Operand o = begin_operand();
    if (shape == 'K') ops_.push_back(e.is_string() ? rt::kind_byte::string : rt::kind_byte::numeric);
    Operand inner = e.is_string() ? str(e) : num(e);
    (void)inner;
    o.end = std::uint32_t(ops_.size());
    return o;
}

void Compiler::num_items(const Expr& e) {
    if (e.hoisted != Expr::kNotHoisted) {
        ops_.push_back(ni::variable);
        ops_.push_back(std::uint8_t(e.hoisted));
        ops_.push_back(std::uint8_t(e.hoisted >> 8));
        return;
    }
    switch (e.kind) {
        case Ex::number: literal_items(e.number); return;
        case Ex::num_var:
            ops_.push_back(ni::variable);
            ops_.push_back(std::uint8_t(e.index));
            ops_.push_back(std::uint8_t(e.index >> 8));
            return;
        case Ex::num_elem:
            ops_.push_back(ni::element);
            ops_.push_back(rt::kind_byte::numeric_element);
            ops_.push_back(std::uint8_t(e.index));
            ops_.push_back(std::uint8_t(e.index >> 8));
            num(*e.args[0]);
            return;
        case Ex::call:
            ops_.push_back(rt::marker::call);
            ops_.push_back(e.fn->code.group);
            ops_.push_back(e.fn->code.code);
            for (int i = 0; i < e.nargs; ++i) argument(*e.args[i], e.fn->shape[std::size_t(i)]);
            return;
        // A lone operand before a subtraction is negated against 0, but only when it is
        // the only entry on the stack; an explicit 0 makes it right anywhere.
        case Ex::negate:
            literal_items(0);
            num_items(*e.args[0]);
            ops_.push_back(ni::subtract);
            return;
        case Ex::op_not:
            num_items(*e.args[0]);
            ops_.push_back(ni::op_not);
            return;
        case Ex::let_in: num_items(*e.args[1]); return;
        case Ex::binary: break;
        default: literal_items(0); return;  // a text where a number is wanted: already an error
    }
    if (e.op == Op::int_divide) {
        // a \ b is FIX(a / b): the quotient toward zero, 0 when b is zero.
        ops_.push_back(rt::marker::call);
        ops_.push_back(fn_FIX.group);
        ops_.push_back(fn_FIX.code);
        num_items(*e.args[0]);
        num_items(*e.args[1]);
        ops_.push_back(ni::divide);
        ops_.push_back(rt::marker::terminator);
        return;
    }
    if (e.args[0]->is_string()) {  // a comparison of texts not hoisted: an error was reported
        literal_items(0);
        return;
    }
    num_items(*e.args[0]);
    num_items(*e.args[1]);
    ops_.push_back(numeric_code(e.op));
}

void Compiler::str_items(const Expr& e) {
    if (e.hoisted != Expr::kNotHoisted) {
        ops_.push_back(si::variable);
        ops_.push_back(std::uint8_t(e.hoisted));
        ops_.push_back(std::uint8_t(e.hoisted >> 8));
        return;
    }
    switch (e.kind) {
        case Ex::let_in: str_items(*e.args[1]); return;
        case Ex::text:
            ops_.push_back(si::literal);
            ops_.push_back(std::uint8_t(e.text.size()));
            ops_.push_back(std::uint8_t(e.text.size() >> 8));
            ops_.insert(ops_.end(), e.text.begin(), e.text.end());
            return;
        case Ex::str_var:
            ops_.push_back(si::variable);
            ops_.push_back(std::uint8_t(e.index));
            ops_.push_back(std::uint8_t(e.index >> 8));
            return;
        case Ex::str_elem:
            ops_.push_back(si::element);
            ops_.push_back(rt::kind_byte::string_element);
            ops_.push_back(std::uint8_t(e.index));
            ops_.push_back(std::uint8_t(e.index >> 8));
            num(*e.args[0]);
            return;
        case Ex::call:
            ops_.push_back(rt::marker::call);
            ops_.push_back(e.fn->code.group);
            ops_.push_back(e.fn->code.code);
            for (int i = 0; i < e.nargs; ++i) argument(*e.args[i], e.fn->shape[std::size_t(i)]);
            return;
        case Ex::binary:
            if (e.is_string()) {
                str_items(*e.args[0]);
                str_items(*e.args[1]);
                ops_.push_back(si::join);
            }
            return;
        default: return;  // a number where a text is wanted: already an error
    }
}

void Compiler::condition_items(const Expr& e) {
    if (e.op == Op::op_and || e.op == Op::op_or) {
        condition_items(*e.args[0]);
        condition_items(*e.args[1]);
    } else {
        str_items(*e.args[0]);
        str_items(*e.args[1]);
    }
    ops_.push_back(string_code(e.op));
}

void Compiler::jump_unless(Expr& cond, Label target) {
    if (is_string_condition(cond)) {
        Operand c = condition_str(cond);
        emit_if_not(true, c, target);
        return;
    }
    Operand c = num(cond);
    emit_if_not(false, c, target);
}

void Compiler::jump_if(Expr& cond, Label target) {
    if (is_string_condition(cond)) {
        Label skip = code_.new_label();
        Operand c = condition_str(cond);
        emit_if_not(true, c, skip);
        emit_goto(target);
        code_.place(skip);
        return;
    }
    // c = 0 is false exactly when c counts as true (a NaN too).
    check_depth(cond);
    hoist(cond);
    Operand c = begin_operand();
    num_items(cond);
    literal_items(0);
    ops_.push_back(ni::equal);
    c = end_operand(c);
    emit_if_not(false, c, target);
}

// --- statements

void Compiler::emit_let(std::uint8_t type, std::uint16_t index, Operand value) {
    code_.statement(stmt_LET);
    code_.u8(type);
    code_.u16(index);
    put(value);
}

void Compiler::emit_let_string(std::uint16_t index, Operand value) { emit_let(rt::type_code::string, index, value); }

void Compiler::emit_let_element(bool string, std::uint16_t array, Operand subscript, Operand value) {
    code_.statement(stmt_LET);
    code_.u8(rt::type_code::element);
    code_.u8(string ? rt::kind_byte::string_element : rt::kind_byte::numeric_element);
    code_.u16(array);
    put(subscript);
    put(value);
}

void Compiler::emit_if_not(bool string, Operand cond, Label target) {
    note_jump(target, false);
    code_.statement(stmt_IF);
    code_.u8(string ? rt::kind_byte::string : rt::kind_byte::numeric);
    put(cond);
    code_.jump(target);
}

void Compiler::emit_goto(Label target) {
    note_jump(target, false);
    code_.statement(stmt_GOTO);
    code_.jump(target);
}

void Compiler::emit_gosub(Label target) {
    note_jump(target, true);
    code_.statement(stmt_GOSUB);
    code_.jump(target);
}

void Compiler::emit_print(bool string, Operand value) {
    code_.statement(stmt_PRINT);
    code_.u8(string ? rt::kind_byte::string : rt::kind_byte::numeric);
    put(value);
}

void Compiler::emit_line_end() {
    code_.statement(stmt_PRINT_LINE);
    code_.u8(rt::kind_byte::line_end);
}

void Compiler::emit_dim_numeric(std::uint16_t index) {
    code_.statement(stmt_DIM);
    code_.u8(rt::kind_byte::numeric_keep);
    code_.u16(index);
}

void Compiler::emit_for_literal(std::int16_t step) {
    code_.statement(stmt_FOR);
    code_.u8(rt::kind_byte::literal_step);
    code_.u16(std::uint16_t(step));
}

}  // namespace tlc

// Expression trees to the runtime's postfix items. A comparison of texts inside a
// numeric expression cannot be computed there (numeric items do not compare texts), so
// it is computed first, by statements that set a hidden number to -1 or 0.
#include <cmath>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

namespace ni = rt::numeric_item;
namespace si = rt::string_item;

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

// The start of a function call's items: the call marker, group and code.
bc::Bytes call_head(rt::Opcode code) { return {rt::marker::call, code.group, code.code}; }

// An evaluation stack holds 100 entries and the string truth values 50; deeper
// expressions are refused with room to spare.
constexpr int kMaxDepth = 90;
constexpr int kMaxConditionDepth = 45;

}  // namespace

bc::Num Compiler::literal(double v) const {
    if (v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0 && !(v == 0 && std::signbit(v)))
        return bc::Num::i32(std::int32_t(v));
    return bc::Num::f64(v);
}

std::uint16_t Compiler::temp_number() { return hidden_number("#T" + std::to_string(temps_used_++)).index; }

// Entries one activation needs: the right operand of an operator sits on the left's.
int Compiler::depth(const Expr& e) const {
    switch (e.kind) {
        case Ex::negate: return 1 + depth(*e.args[0]);
        case Ex::op_not: return depth(*e.args[0]);
        case Ex::binary:
            if (e.op == Op::int_divide || (!e.is_string && e.args[0]->is_string)) return 1;
            return std::max(depth(*e.args[0]), 1 + depth(*e.args[1]));
        default: return 1;
    }
}

void Compiler::check_depth(const Expr& e) {
    if (depth(e) > kMaxDepth) fail({Tok::End, "", 0, false, e.line, e.col}, "expression too complex: split it");
}

bc::Num Compiler::num(const Expr& e) {
    check_depth(e);
    bc::Num out;
    num_items(e, out);
    return out;
}

bc::Str Compiler::str(const Expr& e) {
    check_depth(e);
    bc::Str out;
    str_items(e, out);
    return out;
}

bc::Bytes Compiler::argument(const Expr& e, char shape) {
    if (shape == 'X') {
        bc::Bytes b{e.is_string ? rt::kind_byte::string : rt::kind_byte::numeric};
        bc::append(b, e.is_string ? str(e).encode() : num(e).encode());
        return b;
    }
    return e.is_string ? str(e).encode() : num(e).encode();
}

void Compiler::num_items(const Expr& e, bc::Num& out) {
    switch (e.kind) {
        case Ex::number: out.then(literal(e.number)); return;
        case Ex::num_var: out.then(bc::Num::var(e.index)); return;
        case Ex::num_elem: out.then(bc::Num::elem(e.index, num(*e.args[0]))); return;
        case Ex::call: {
            bc::Bytes items = call_head(e.fn->code);
            for (std::size_t i = 0; i < e.args.size(); ++i) bc::append(items, argument(*e.args[i], e.fn->args[i]));
            out.then(bc::Num::raw(std::move(items)));
            return;
        }
        // A lone operand before a subtraction is negated against 0, but only when it is
        // the only entry on the stack; an explicit 0 makes it right anywhere.
        case Ex::negate:
            out.then(literal(0));
            num_items(*e.args[0], out);
            out.op(ni::subtract);
            return;
        case Ex::op_not:
            num_items(*e.args[0], out);
            out.op(ni::op_not);
            return;
        case Ex::binary: break;
        default: return;  // texts never reach here: the parser checked the types
    }
    if (is_string_condition(e)) {
        std::uint16_t t = temp_number();
        std::string skip = new_label();
        bc::Str cond = condition_str(e);
        body_.let(rt::type_code::f64, t, literal(0));
        body_.if_not(cond, skip);
        body_.let(rt::type_code::f64, t, literal(-1));
        body_.label(skip);
        out.then(bc::Num::var(t));
        return;
    }
    if (e.op == Op::int_divide) {
        // a \ b is FIX(a / b): the quotient toward zero, 0 when b is zero.
        bc::Num quotient;
        num_items(*e.args[0], quotient);
        num_items(*e.args[1], quotient);
        quotient.op(ni::divide);
        check_depth(e);
        bc::Bytes items = call_head(rt::code::fn_FIX);
        bc::append(items, quotient.encode());
        out.then(bc::Num::raw(std::move(items)));
        return;
    }
    num_items(*e.args[0], out);
    num_items(*e.args[1], out);
    out.op(numeric_code(e.op));
}

void Compiler::str_items(const Expr& e, bc::Str& out) {
    switch (e.kind) {
        case Ex::text: out.then(bc::Str::lit(e.text)); return;
        case Ex::str_var: out.then(bc::Str::var(e.index)); return;
        case Ex::str_elem: out.then(bc::Str::elem(e.index, num(*e.args[0]))); return;
        case Ex::call: {
            bc::Bytes items = call_head(e.fn->code);
            for (std::size_t i = 0; i < e.args.size(); ++i) bc::append(items, argument(*e.args[i], e.fn->args[i]));
            out.then(bc::Str::raw(std::move(items)));
            return;
        }
        case Ex::binary:
            str_items(*e.args[0], out);
            str_items(*e.args[1], out);
            out.op(si::join);
            return;
        default: return;
    }
}

// A condition on texts as one string expression: its truth value is the result.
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

bc::Str Compiler::condition_str(const Expr& e) {
    int left = 0;
    if (condition_depth(e, left) > kMaxConditionDepth) fail({Tok::End, "", 0, false, e.line, e.col}, "condition too complex: split it");
    bc::Str out;
    condition_items(e, out);
    return out;
}

void Compiler::condition_items(const Expr& e, bc::Str& out) {
    if (e.op == Op::op_and || e.op == Op::op_or) {
        condition_items(*e.args[0], out);
        condition_items(*e.args[1], out);
    } else {
        str_items(*e.args[0], out);
        str_items(*e.args[1], out);
    }
    out.op(string_code(e.op));
}

void Compiler::jump_unless(const Expr& cond, const std::string& target) {
    if (is_string_condition(cond)) {
        bc::Str c = condition_str(cond);
        body_.if_not(c, target);
        return;
    }
    bc::Num c = num(cond);
    body_.if_not(c, target);
}

void Compiler::jump_if(const Expr& cond, const std::string& target) {
    if (is_string_condition(cond)) {
        std::string skip = new_label();
        bc::Str c = condition_str(cond);
        body_.if_not(c, skip);
        body_.go_to(target);
        body_.label(skip);
        return;
    }
    // c = 0 is false exactly when c counts as true (a NaN too).
    bc::Num c = num(cond);
    c.then(literal(0)).op(ni::equal);
    body_.if_not(c, target);
}

}  // namespace tlc

// Expressions to trees: one precedence-driven routine for every binary operator, type
// checks that report a mismatch and go on, and constant operands folded with the
// runtime's own arithmetic.
#include <algorithm>
#include <cmath>

#include "core/arithmetic.h"
#include "tools/compiler/internal.h"

namespace tlc {

namespace {

namespace ni = rt::numeric_item;
namespace si = rt::string_item;

// Raises the parser's nesting count for one level of recursion.
struct Nesting {
    Nesting(int& n, int limit) : n_(n) { over = ++n_ > limit; }
    ~Nesting() { --n_; }
    int& n_;
    bool over;
};

bool is_comparison(Op op) { return op >= Op::equal && op <= Op::greater_equal; }

// Left and right priorities of the binary operators (higher binds tighter); all are
// left-associative. Unary NOT takes operands above kNotPriority, unary minus above
// kNegatePriority; NOT may begin an operand only at or below its own level.
struct Priority {
    int left, right;
};
constexpr int kNotPriority = 6;
constexpr int kNegatePriority = 12;

// EQV and IMP are made of the runtime's operators: NOT (a XOR b), (NOT a) OR b.
enum class Composite : std::uint8_t { none, eqv, imp };

struct BinaryOperator {
    Op op;
    Priority priority;
    Composite composite = Composite::none;
};

// The binary operator the token is, if any.
std::optional<BinaryOperator> binary_operator(const Token& t) {
    if (t.kind == Tok::Op) {
        if (t.text.size() == 2) {
            if (t.text == "<>") return BinaryOperator{Op::not_equal, {7, 7}};
            if (t.text == "<=") return BinaryOperator{Op::less_equal, {7, 7}};
            if (t.text == ">=") return BinaryOperator{Op::greater_equal, {7, 7}};
            return std::nullopt;
        }
        switch (t.text[0]) {
            case '=': return BinaryOperator{Op::equal, {7, 7}};
            case '<': return BinaryOperator{Op::less, {7, 7}};
            case '>': return BinaryOperator{Op::greater, {7, 7}};
            case '+': return BinaryOperator{Op::add, {8, 8}};
            case '-': return BinaryOperator{Op::subtract, {8, 8}};
            case '\\': return BinaryOperator{Op::int_divide, {10, 10}};
            case '*': return BinaryOperator{Op::multiply, {11, 11}};
            case '/': return BinaryOperator{Op::divide, {11, 11}};
            case '^': return BinaryOperator{Op::power, {13, 13}};
            default: return std::nullopt;
        }
    }
    if (t.kind == Tok::Name && t.text.size() <= 3) {
        if (t.text == "XOR") return BinaryOperator{Op::op_xor, {3, 3}};
        if (t.text == "OR") return BinaryOperator{Op::op_or, {4, 4}};
        if (t.text == "AND") return BinaryOperator{Op::op_and, {5, 5}};
        if (t.text == "MOD") return BinaryOperator{Op::modulo, {9, 9}};
        // Below XOR, IMP lowest of all (QBasic's order).
        if (t.text == "EQV") return BinaryOperator{Op::op_xor, {2, 2}, Composite::eqv};
        if (t.text == "IMP") return BinaryOperator{Op::op_or, {1, 1}, Composite::imp};
    }
    return std::nullopt;
}

int rank(VType t) { return t == VType::integer ? 0 : t == VType::long_ ? 1 : t == VType::single ? 2 : 3; }
VType wider(VType a, VType b) { return rank(a) >= rank(b) ? a : b; }
VType integral(VType a, VType b) { return a == VType::integer && b == VType::integer ? VType::integer : VType::long_; }

// The static type of `a op b` for numbers.
VType result_type(Op op, VType a, VType b) {
    switch (op) {
        case Op::divide: return a == VType::double_ || b == VType::double_ ? VType::double_ : VType::single;
        case Op::power: return a == VType::double_ || b == VType::double_ ? VType::double_ : VType::single;
        case Op::int_divide:
        case Op::modulo:
        case Op::op_and:
        case Op::op_or:
        case Op::op_xor: return integral(a, b);
        case Op::equal:
        case Op::not_equal:
        case Op::less:
        case Op::greater:
        case Op::less_equal:
        case Op::greater_equal: return VType::integer;
        default: return wider(a, b);
    }
}

// A numeric literal's static type: its suffix, else an integer that fits 16 or 32
// bits, else a single for at most 7 digits written without a D exponent. Microsoft
// BASIC has no LONG: there a whole number beyond 16 bits is a single or a double by
// its digits, as any other (100000 * 100 is the single 1E+07), and only its
// significant digits count.
VType literal_type(const Token& t, bool classic) {
    switch (t.suffix) {
        case '%': return VType::integer;
        case '&': return VType::long_;
        case '!': return VType::single;
        case '#': return VType::double_;
        default: break;
    }
    double v = t.number;
    bool whole = t.integer || t.text == "&";
    if (whole && v >= -32768 && v <= 32767) return VType::integer;
    if (!(classic && t.integer)) {
        if (whole && v >= -2147483648.0 && v <= 2147483647.0) return VType::long_;
        if (whole) return VType::double_;
    }
    int digits = 0;
    std::size_t mantissa = t.text.size();
    for (std::size_t i = 0; i < t.text.size(); ++i) {
        char c = t.text[i];
        if (c == 'E' || c == 'e') {
            mantissa = i;
            break;
        }
        if (c == 'D' || c == 'd') return VType::double_;
        digits += c >= '0' && c <= '9';
    }
    if (classic) {
        // Microsoft BASIC counts the significant digits: zeros before the first other
        // digit and at the end of the fraction do not count (.12345670 is a single).
        std::string_view m = t.text.substr(0, mantissa);
        std::size_t first = m.find_first_not_of("0.");
        if (m.find('.') != std::string_view::npos) {
            while (!m.empty() && m.back() == '0') m.remove_suffix(1);
        }
        digits = 0;
        for (std::size_t i = first; i < m.size(); ++i) digits += m[i] >= '0' && m[i] <= '9';
    }
    // Beyond a single's range the literal is a DOUBLE, as QBasic makes it.
    float f = float(v);
    if (std::isinf(f) || (v != 0 && f == 0)) return VType::double_;
    return digits <= 7 ? VType::single : VType::double_;
}

}  // namespace

Expr* ExprArena::make() {
    std::size_t block = used_ / kBlock, slot = used_ % kBlock;
    if (block == blocks_.size()) blocks_.push_back(std::make_unique<Expr[]>(kBlock));
    ++used_;
    Expr* e = &blocks_[block][slot];
    *e = Expr{};
    return e;
}

std::string_view ExprArena::keep(std::string text) {
    texts_.push_back(std::move(text));
    return texts_.back();
}

Expr* Compiler::node(Ex kind, VType type, const Token& at) {
    Expr* e = arena_.make();
    e->kind = kind;
    e->type = type;
    e->line = at.line;
    e->col = at.col;
    return e;
}

Expr* Compiler::number_node(double v, const Token& at, VType type) {
    Expr* e = node(Ex::number, type, at);
    e->number = v;
    return e;
}

Expr* Compiler::text_node(std::string_view text, const Token& at) {
    Expr* e = node(Ex::text, VType::string, at);
    e->text = text;
    return e;
}

// Every walk over a tree (code, depth) recurses once per level; long chains of
// operators are refused before they could exhaust the machine stack.
void Compiler::set_height(Expr& e, int line, int col) {
    int h = 0;
    for (int i = 0; i < e.nargs; ++i) h = std::max(h, e.args[i]->height);
    e.height = h + 1;
    if (e.height > kMaxHeight) fail_at(line, col, "expression too long: split it");
}

// expr -> subexpr(0)
Expr* Compiler::expression() {
    Nesting guard(expr_nesting_, kMaxNesting);
    if (guard.over) fail_here("expression nested too deeply");
    return subexpression(0);
}

Expr* Compiler::numeric_expression() {
    Token at = peek();
    Expr* e = expression();
    if (!e->numeric_ok()) {
        error(at, "type mismatch: a number is needed here");
        e->type = VType::error;
    }
    return e;
}

Expr* Compiler::string_expression() {
    Token at = peek();
    Expr* e = expression();
    if (!e->string_ok()) {
        error(at, "type mismatch: a string is needed here");
        e->type = VType::error;
    }
    return e;
}

// subexpr -> (NOT subexpr | - subexpr | + subexpr | primary) {binop subexpr}
// where each binary operator takes the operators that bind tighter as its right operand.
Expr* Compiler::subexpression(int limit) {
    Expr* left;
    if ((at_word("NOT") && limit <= kNotPriority) || at_op("-") || at_op("+"))
        left = unary();
    else
        left = primary();
    for (;;) {
        std::optional<BinaryOperator> b = binary_operator(peek());
        if (!b || b->priority.left <= limit) return left;
        Token at = next();
        Expr* right;
        // The exponent may carry its own sign: 2 ^ -1.
        if (b->op == Op::power && !at_op("-") && !at_op("+"))
            right = primary();
        else
            right = subexpression(b->priority.right);
        if (b->composite == Composite::eqv) left = logical_not(binary(Op::op_xor, left, right, at), at);
        else if (b->composite == Composite::imp) left = binary(Op::op_or, logical_not(left, at), right, at);
        else left = binary(b->op, left, right, at);
    }
}

// unary -> NOT subexpr(NOT) | (- | +) subexpr(negation): NOT applies to a comparison
// (NOT a = b is NOT (a = b)); a sign binds less tightly than ^ (-2 ^ 2 is -4).
Expr* Compiler::unary() {
    Token at = next();
    Nesting guard(expr_nesting_, kMaxNesting);
    if (guard.over) fail(at, "expression nested too deeply");
    bool is_not = at.kind == Tok::Name;
    Expr* operand = subexpression(is_not ? kNotPriority : kNegatePriority);
    if (!operand->numeric_ok()) {
        error(at, is_not ? "type mismatch: NOT needs a number" : "type mismatch: " + std::string(at.text) + " needs a number");
        operand->type = VType::error;
        return operand;
    }
    if (!is_not && at.text == "+") return operand;
    if (is_not) return logical_not(operand, at);
    if (operand->kind == Ex::number) return number_node(rt::arith::negate(operand->number), at, operand->type);
    Expr* e = node(Ex::negate, operand->type, at);
    e->args[0] = operand;
    e->nargs = 1;
    set_height(*e, at.line, at.col);
    return e;
}

// NOT of a number: the bitwise complement of its 32-bit integer.
Expr* Compiler::logical_not(Expr* operand, const Token& at) {
    if (operand->is_error()) return operand;
    if (operand->kind == Ex::number) return number_node(rt::arith::complement(operand->number), at, integral(operand->type, operand->type));
    Expr* e = node(Ex::op_not, integral(operand->type, operand->type), at);
    e->args[0] = operand;
    e->nargs = 1;
    set_height(*e, at.line, at.col);
    return e;
}

Expr* Compiler::binary(Op op, Expr* a, Expr* b, const Token& at) {
    if (a->is_error() || b->is_error()) {
        a->type = VType::error;
        return a;
    }
    if (a->is_string() != b->is_string()) {
        if (classic() && !raw_) return run_time_mismatch(a, at);
        error(at, "type mismatch");
        a->type = VType::error;
        return a;
    }
    VType type;
    if (a->is_string()) {
        if (op == Op::add) {
            op = Op::join;
        } else if (!is_comparison(op)) {
            if (classic() && !raw_) return run_time_mismatch(a, at);
            error(at, "type mismatch: " + std::string(at.text) + " needs numbers");
            a->type = VType::error;
            return a;
        }
        type = op == Op::join ? VType::string : VType::integer;
    } else {
        type = result_type(op, a->type, b->type);
        // \ and MOD round their operands to integers first.
        if ((op == Op::int_divide || op == Op::modulo) && !raw_) {
            a = round_whole(a);
            b = round_whole(b);
        }
    }
    // Constant operands are computed here, with the runtime's own operators.
    if (a->kind == Ex::number && b->kind == Ex::number) {
        double v = op == Op::int_divide ? rt::arith::fix(rt::arith::binary<ni::divide>(a->number, b->number))
                                        : rt::arith::apply(numeric_code(op), a->number, b->number);
        if (single_arithmetic(op, type)) v = double(float(v));
        return number_node(v, at, type);
    }
    if (a->kind == Ex::text && b->kind == Ex::text) {
        if (op == Op::join) {
            if (a->text.size() + b->text.size() > 9999) fail(at, "string constant longer than 9999 characters");
            std::string joined(a->text);
            joined += b->text;
            return text_node(arena_.keep(std::move(joined)), at);
        }
        return number_node(rt::arith::compare_texts(a->text, b->text, string_code(op)) ? -1 : 0, at, type);
    }
    Expr* e = node(Ex::binary, type, at);
    e->op = op;
    e->string_condition = (is_comparison(op) && a->is_string()) ||
                          ((op == Op::op_and || op == Op::op_or) && a->string_condition && b->string_condition);
    e->args[0] = a;
    e->args[1] = b;
    e->nargs = 2;
    set_height(*e, at.line, at.col);
    if (!single_arithmetic(op, type)) return e;
    Expr* rounded = raw_call("CSNG", e);
    rounded->type = VType::single;
    return rounded;
}

// Microsoft BASIC computes SINGLE values in single precision, each operation rounded;
// the runtime computes in doubles. In the classic dialect an arithmetic operation whose
// value is a SINGLE is therefore rounded to single as it is made.
bool Compiler::single_arithmetic(Op op, VType type) const {
    return classic() && !raw_ && type == VType::single &&
           (op == Op::add || op == Op::subtract || op == Op::multiply || op == Op::divide || op == Op::power);
}

// primary -> number | string | ( expr ) | name
Expr* Compiler::primary() {
    const Token& t = peek();
    switch (t.kind) {
        case Tok::Number: {
            // A SINGLE literal is the single nearest to it, as in QBasic (.1 is
            // 0.100000001490116): equal to a SINGLE variable that was given it.
            Token n = next();
            VType type = raw_ ? VType::double_ : literal_type(n, classic());  // support text computes in doubles
            return number_node(type == VType::single ? double(float(n.number)) : n.number, n, type);
        }
        case Tok::String: {
            if (t.text.size() > 9999) fail(t, "string literal longer than 9999 characters");
            Token s = next();
            return text_node(s.text, s);
        }
        case Tok::Op:
            if (t.text == "(") {
                next();
                Expr* e = expression();
                expect_op(")");
                return e;
            }
            break;
        case Tok::Name:
            if (t.word && t.word->unavailable) unavailable(t);
            if (t.word && t.text == "SEEK") return seek_function(next());
            // QBasic's SCREEN(row, column) reads a character back from the screen.
            if (t.word && t.text == "SCREEN" && peek(1).kind == Tok::Op && peek(1).text == "(")
                fail(t, "the function SCREEN is not available in this language");
            if (!t.word || !t.word->keyword) return name_expression(next());
            if (Expr* e = keyword_expression(t)) return e;
            break;
        case Tok::Bad: throw StatementError{};  // already reported by the lexer
        default: break;
    }
    fail(t, "expected an expression");
}

// name -> constant | function [( args )] | array ( expr ) | variable
Expr* Compiler::name_expression(const Token& name) {
    if (!constants_.empty()) {
        auto c = constants_.find(name.text);
        if (c != constants_.end()) {
            if (c->second.is_string) return text_node(c->second.text, name);
            return number_node(c->second.number, name, c->second.type);
        }
    }
    if (name.word && name.word->function) {
        if (name.text == "LEN" && (!records_.empty() || !record_arrays_.empty()))
            if (Expr* e = record_length(name)) return e;
        if (Expr* e = file_function(name)) return e;
        return call(*name.word->function, name);
    }
    if (name.text.size() > 2 && name.text[0] == 'F' && name.text[1] == 'N' && overlay_.count(name.text) == 0)
        return def_fn_call(name);
    if (!procedure_names_.empty())
        if (Procedure* p = find_procedure(name.text)) return function_call(*p, name);
    if (at_op("(")) return element_expression(name);
    if (!records_.empty() || activation_) {
        RecordRef r;
        if (scalar_record(name.text, r, name) && r.type) return record_expression(name, r);
    }
    const Scalar& s = scalar(name.text, name);
    Expr* e = node(s.is_string ? Ex::str_var : Ex::num_var, value_type(s.type), name);
    e->index = s.index;
    e->var_type = s.type;
    return e;
}

// call -> function [( expr {, expr} )]
Expr* Compiler::call(const FunctionForm& fn, const Token& name) {
    constexpr std::size_t kMaxArguments = 8;
    Expr* given[kMaxArguments];
    std::size_t count = 0;
    if (accept_op("(")) {
        if (!at_op(")")) {
            do {
                Expr* a = expression();
                if (count == kMaxArguments) fail(name, "too many arguments for " + std::string(fn.spelling));
                given[count++] = a;
            } while (accept_op(","));
        }
        expect_op(")");
    }
    const std::string_view shape = fn.shape;
    Expr* e = node(Ex::call, VType(fn.result == '$' ? VType::string : fn.result == '%' ? VType::integer
                                   : fn.result == '&'                 ? VType::long_
                                   : fn.result == '!'                 ? VType::single
                                                                      : VType::double_),
                   name);
    e->fn = &fn;
    std::size_t optional = std::size_t(fn.optional());
    if (count > shape.size() || count + optional < shape.size()) {
        std::string want = std::to_string(shape.size() - optional);
        // A leading optional argument gives a choice of counts (INSTR: 2 or 3).
        if (optional) want += (fn.is_optional(0) && shape.size() > 1 ? " or " : " to ") + std::to_string(shape.size());
        error(name, std::string(fn.spelling) + " takes " + want + " argument" + (want == "1" ? "" : "s") + ", not " +
                        std::to_string(count));
        e->type = VType::error;
        return e;
    }
    // Arguments left out take their values from the source form, the last optional
    // one first: MID$ without a count takes the rest, INSTR without a start begins at 1.
    std::size_t missing = shape.size() - count;
    std::size_t k = 0;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // An optional argument is left out while more are missing than optional ones
        // follow it.
        bool leave_out = false;
        if (missing > 0 && fn.is_optional(i)) {
            std::size_t later = 0;
            for (std::size_t j = i + 1; j < shape.size(); ++j) later += fn.is_optional(j);
            leave_out = later < missing;
        }
        Expr* a;
        if (leave_out) {
            a = number_node(fn.default_value(i), name);
            --missing;
        } else {
            a = given[k++];
            if (shape[i] == 'N' && !a->numeric_ok())
                error(name, "type mismatch: argument " + std::to_string(i + 1) + " of " + std::string(fn.spelling) + " is a number");
            if (shape[i] == 'S' && !a->string_ok())
                error(name, "type mismatch: argument " + std::to_string(i + 1) + " of " + std::string(fn.spelling) + " is a string");
        }
        e->args[i] = a;
    }
    e->nargs = std::uint8_t(shape.size());
    set_height(*e, name.line, name.col);
    return lower_call(e);
}

}  // namespace tlc

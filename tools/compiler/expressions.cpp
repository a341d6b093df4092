// Expressions to trees, with BASIC's usual precedence, type checks and folding of
// constant operands. The built-in functions' table is here too.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

const Function kFunctions[] = {
    {"VAL", false, fn_VAL, "S", 0},
    {"ASC", false, fn_ASC, "S", 0},
    {"COS", false, fn_COS, "N", 0},
    {"SIN", false, fn_SIN, "N", 0},
    {"TAN", false, fn_TAN, "N", 0},
    {"SQR", false, fn_SQR, "N", 0},
    {"ABS", false, fn_ABS, "N", 0},
    {"INSTR", false, fn_INSTR, "NSS", 0},  // the start may be left out: see call()
    {"LEN", false, fn_LEN, "S", 0},
    {"LOG", false, fn_LOG, "N", 0},
    {"LOG10", false, fn_LOG10, "N", 0},
    {"EXP", false, fn_EXP, "N", 0},
    {"RND", false, fn_RND, "N", 1},
    {"INT", false, fn_INT, "N", 0},
    {"FIX", false, fn_FIX, "N", 0},
    {"CINT", false, fn_CINT, "N", 0},
    {"CDBL", false, fn_CDBL, "N", 0},
    {"CSNG", false, fn_CSNG, "N", 0},
    {"CLNG", false, fn_CLNG, "N", 0},
    {"TIMER", false, fn_TIMER, "", 0},
    {"FREEFILE", false, fn_FREEFILE, "", 0},
    {"LOF", false, fn_LOF, "N", 0},
    {"EOF", false, fn_EOF, "N", 0},
    {"LOC", false, fn_LOC, "N", 0},
    {"POINT", false, fn_POINT, "NN", 0},
    {"MP3POLL", false, fn_MP3POLL, "", 0},
    {"MP3BITRATE", false, fn_MP3BITRATE, "", 0},
    {"MP3SAMPLERATE", false, fn_MP3SAMPLERATE, "", 0},
    {"MP3FRAMESIZE", false, fn_MP3FRAMESIZE, "", 0},
    {"MP3STEREO", false, fn_MP3STEREO, "", 0},
    {"LEFT$", true, fn_LEFT, "SN", 0},
    {"RIGHT$", true, fn_RIGHT, "SN", 0},
    {"MID$", true, fn_MID, "SNN", 1},
    {"INPUT$", true, fn_INPUTCHARS, "N", 0},
    {"CHR$", true, fn_CHR, "N", 0},
    {"STRING$", true, fn_STRING, "NX", 0},
    {"UCASE$", true, fn_UCASE, "S", 0},
    {"LCASE$", true, fn_LCASE, "S", 0},
    {"STR$", true, fn_STR, "N", 0},
    {"SPACE$", true, fn_SPACE, "N", 0},
    {"RTRIM$", true, fn_RTRIM, "S", 0},
    {"LTRIM$", true, fn_LTRIM, "S", 0},
    {"ENVIRON$", true, fn_ENVIRON, "S", 0},
    {"INKEY$", true, fn_INKEY, "", 0},
    {"WAITKEY$", true, fn_WAITKEYS, "N", 0},
};

// The runtime's integer conversion: toward zero to 32 bits; outside the range or NaN
// gives the most negative value.
std::int32_t to_i32(double v) {
    if (!(v >= -2147483648.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(v);
}

// Raises the parser's nesting count for one level of recursion.
struct Nesting {
    Nesting(int& n, int limit) : n_(n) { over = ++n_ > limit; }
    ~Nesting() { --n_; }
    int& n_;
    bool over;
};

ExprPtr number_node(double v, const Token& at) {
    auto e = std::make_unique<Expr>();
    e->kind = Ex::number;
    e->number = v;
    e->line = at.line;
    e->col = at.col;
    return e;
}

ExprPtr text_node(std::string text, const Token& at) {
    auto e = std::make_unique<Expr>();
    e->kind = Ex::text;
    e->is_string = true;
    e->text = std::move(text);
    e->line = at.line;
    e->col = at.col;
    return e;
}

bool is_comparison(Op op) { return op >= Op::equal && op <= Op::greater_equal; }

bool compare(Op op, int c) {
    switch (op) {
        case Op::equal: return c == 0;
        case Op::not_equal: return c != 0;
        case Op::less: return c < 0;
        case Op::greater: return c > 0;
        case Op::less_equal: return c <= 0;
        default: return c >= 0;
    }
}

// The value of op on two numbers, as the runtime computes it.
double fold_numbers(Op op, double a, double b) {
    switch (op) {
        case Op::add: return a + b;
        case Op::subtract: return a - b;
        case Op::multiply: return a * b;
        case Op::divide: return b == 0 ? 0 : a / b;
        case Op::int_divide: return b == 0 ? 0 : std::trunc(a / b);
        case Op::power: return std::pow(a, b);
        case Op::modulo: {
            std::int32_t x = to_i32(a), y = to_i32(b);
            if (b == 0 || y == 0 || (x == std::numeric_limits<std::int32_t>::min() && y == -1)) return 0;
            return x % y;
        }
        case Op::op_and: return to_i32(a) & to_i32(b);
        case Op::op_or: return to_i32(a) | to_i32(b);
        case Op::op_xor: return to_i32(a) ^ to_i32(b);
        case Op::equal: return a == b ? -1 : 0;
        case Op::not_equal: return a != b ? -1 : 0;
        case Op::less: return a < b ? -1 : 0;
        case Op::greater: return a > b ? -1 : 0;
        case Op::less_equal: return a <= b ? -1 : 0;
        case Op::greater_equal: return a >= b ? -1 : 0;
        case Op::join: break;
    }
    return 0;
}

}  // namespace

const Function* find_function(const std::string& name) {
    for (const Function& f : kFunctions)
        if (name == f.name) return &f;
    return nullptr;
}

bool is_string_condition(const Expr& e) { return e.string_condition; }

// Every walk over a tree (code, depth, its release) recurses once per level; long
// chains of operators are refused before they could exhaust the machine stack.
void Compiler::set_height(Expr& e, const Token& at) {
    int h = 0;
    for (const ExprPtr& a : e.args) h = std::max(h, a->height);
    e.height = h + 1;
    if (e.height > kMaxHeight) fail(at, "expression too long: split it");
}

ExprPtr Compiler::expression() {
    Nesting guard(expr_nesting_, kMaxNesting);
    if (guard.over) fail_here("expression nested too deeply");
    return parse_xor();
}

ExprPtr Compiler::numeric_expression() {
    const Token& at = peek();
    ExprPtr e = expression();
    if (e->is_string) fail(at, "type mismatch: a number is needed here");
    return e;
}

ExprPtr Compiler::string_expression() {
    const Token& at = peek();
    ExprPtr e = expression();
    if (!e->is_string) fail(at, "type mismatch: a string is needed here");
    return e;
}

ExprPtr Compiler::binary(Op op, ExprPtr a, ExprPtr b, const Token& at) {
    if (a->is_string != b->is_string) fail(at, "type mismatch");
    if (a->is_string) {
        if (op == Op::add) op = Op::join;
        else if (!is_comparison(op)) fail(at, "type mismatch: " + at.text + " needs numbers");
    }
    // Constant operands are computed here, as the runtime would.
    if (a->kind == Ex::number && b->kind == Ex::number) return number_node(fold_numbers(op, a->number, b->number), at);
    if (a->kind == Ex::text && b->kind == Ex::text) {
        if (op == Op::join) {
            if (a->text.size() + b->text.size() > 9999) fail(at, "string constant longer than 9999 characters");
            return text_node(a->text + b->text, at);
        }
        int c = std::strcmp(a->text.c_str(), b->text.c_str());
        return number_node(compare(op, c) ? -1 : 0, at);
    }
    auto e = std::make_unique<Expr>();
    e->kind = Ex::binary;
    e->op = op;
    e->is_string = op == Op::join;
    e->line = at.line;
    e->col = at.col;
    e->string_condition = (is_comparison(op) && a->is_string) ||
                          ((op == Op::op_and || op == Op::op_or) && a->string_condition && b->string_condition);
    e->args.push_back(std::move(a));
    e->args.push_back(std::move(b));
    set_height(*e, at);
    return e;
}

ExprPtr Compiler::parse_xor() {
    ExprPtr l = parse_or();
    while (at_word("XOR")) {
        Token at = next();
        l = binary(Op::op_xor, std::move(l), parse_or(), at);
    }
    return l;
}

ExprPtr Compiler::parse_or() {
    ExprPtr l = parse_and();
    while (at_word("OR")) {
        Token at = next();
        l = binary(Op::op_or, std::move(l), parse_and(), at);
    }
    return l;
}

ExprPtr Compiler::parse_and() {
    ExprPtr l = parse_not();
    while (at_word("AND")) {
        Token at = next();
        l = binary(Op::op_and, std::move(l), parse_not(), at);
    }
    return l;
}

ExprPtr Compiler::parse_not() {
    if (!at_word("NOT")) return parse_comparison();
    Token at = next();
    Nesting guard(expr_nesting_, kMaxNesting);
    if (guard.over) fail(at, "expression nested too deeply");
    ExprPtr operand = parse_not();
    if (operand->is_string) fail(at, "type mismatch: NOT needs a number");
    if (operand->kind == Ex::number) return number_node(~to_i32(operand->number), at);
    auto e = std::make_unique<Expr>();
    e->kind = Ex::op_not;
    e->line = at.line;
    e->col = at.col;
    e->args.push_back(std::move(operand));
    set_height(*e, at);
    return e;
}

ExprPtr Compiler::parse_comparison() {
    ExprPtr l = parse_additive();
    for (;;) {
        std::optional<Op> found = at_comparison();
        if (!found) return l;
        Token at = next();
        l = binary(*found, std::move(l), parse_additive(), at);
    }
}

ExprPtr Compiler::parse_additive() {
    ExprPtr l = parse_mod();
    while (at_op("+") || at_op("-")) {
        Token at = next();
        l = binary(at.text == "+" ? Op::add : Op::subtract, std::move(l), parse_mod(), at);
    }
    return l;
}

ExprPtr Compiler::parse_mod() {
    ExprPtr l = parse_int_divide();
    while (at_word("MOD")) {
        Token at = next();
        l = binary(Op::modulo, std::move(l), parse_int_divide(), at);
    }
    return l;
}

ExprPtr Compiler::parse_int_divide() {
    ExprPtr l = parse_multiplicative();
    while (at_op("\\")) {
        Token at = next();
        l = binary(Op::int_divide, std::move(l), parse_multiplicative(), at);
    }
    return l;
}

ExprPtr Compiler::parse_multiplicative() {
    ExprPtr l = parse_unary();
    while (at_op("*") || at_op("/")) {
        Token at = next();
        l = binary(at.text == "*" ? Op::multiply : Op::divide, std::move(l), parse_unary(), at);
    }
    return l;
}

// Unary minus binds less tightly than ^ (-2^2 is -4) and more than * and /.
ExprPtr Compiler::parse_unary() {
    if (!at_op("-") && !at_op("+")) return parse_power();
    Token at = next();
    Nesting guard(expr_nesting_, kMaxNesting);
    if (guard.over) fail(at, "expression nested too deeply");
    ExprPtr operand = parse_unary();
    if (operand->is_string) fail(at, "type mismatch: " + at.text + " needs a number");
    if (at.text == "+") return operand;
    if (operand->kind == Ex::number) return number_node(-operand->number, at);
    auto e = std::make_unique<Expr>();
    e->kind = Ex::negate;
    e->line = at.line;
    e->col = at.col;
    e->args.push_back(std::move(operand));
    set_height(*e, at);
    return e;
}

ExprPtr Compiler::parse_power() {
    ExprPtr l = parse_primary();
    while (at_op("^")) {
        Token at = next();
        // The exponent may carry its own sign: 2 ^ -1.
        ExprPtr r = (at_op("-") || at_op("+")) ? parse_unary() : parse_primary();
        l = binary(Op::power, std::move(l), std::move(r), at);
    }
    return l;
}

ExprPtr Compiler::parse_primary() {
    const Token& t = peek();
    switch (t.kind) {
        case Tok::Number: return number_node(next().number, t);
        case Tok::String:
            if (t.text.size() > 9999) fail(t, "string literal longer than 9999 characters");
            return text_node(next().text, t);
        case Tok::Op:
            if (t.text == "(") {
                next();
                ExprPtr e = expression();
                expect_op(")");
                return e;
            }
            break;
        case Tok::Name:
            if (!is_keyword(t.text)) return parse_name(next());
            break;
        default: break;
    }
    fail(t, "expected an expression");
}

ExprPtr Compiler::parse_name(const Token& name) {
    auto c = constants_.find(name.text);
    if (c != constants_.end())
        return c->second.is_string ? text_node(c->second.text, name) : number_node(c->second.number, name);
    if (const Function* fn = find_function(name.text)) return call(*fn, name);
    if (at_op("(")) {
        const Array* a = find_array(name.text);
        if (!a) fail(name, "array " + name.text + " not declared (DIM it first)");
        next();
        auto e = std::make_unique<Expr>();
        e->kind = a->is_string ? Ex::str_elem : Ex::num_elem;
        e->is_string = a->is_string;
        e->index = a->index;
        e->line = name.line;
        e->col = name.col;
        e->args.push_back(numeric_expression());
        if (at_op(",")) fail_here("arrays have one dimension");
        expect_op(")");
        set_height(*e, name);
        return e;
    }
    const Scalar& s = scalar(name.text, name);
    auto e = std::make_unique<Expr>();
    e->kind = s.is_string ? Ex::str_var : Ex::num_var;
    e->is_string = s.is_string;
    e->index = s.index;
    e->type = s.type;
    e->line = name.line;
    e->col = name.col;
    return e;
}

ExprPtr Compiler::call(const Function& fn, const Token& name) {
    auto e = std::make_unique<Expr>();
    e->kind = Ex::call;
    e->fn = &fn;
    e->is_string = fn.returns_string;
    e->line = name.line;
    e->col = name.col;
    if (accept_op("(")) {
        if (!at_op(")")) {
            do {
                e->args.push_back(expression());
                if (e->args.size() > 8) fail(name, "too many arguments for " + std::string(fn.name));
            } while (accept_op(","));
        }
        expect_op(")");
    }
    std::string shapes = fn.args;
    std::size_t given = e->args.size();
    // INSTR's start is its first argument and the one that may be left out.
    if (&fn == find_function("INSTR") && given == 2) {
        e->args.insert(e->args.begin(), number_node(1, name));
        given = 3;
    }
    if (given > shapes.size() || given + std::size_t(fn.optional) < shapes.size()) {
        std::string want = std::to_string(shapes.size() - std::size_t(fn.optional));
        if (fn.optional) want += " to " + std::to_string(shapes.size());
        if (&fn == find_function("INSTR")) want = "2 or 3";
        fail(name, std::string(fn.name) + " takes " + want + " argument" + (want == "1" ? "" : "s") + ", not " +
                       std::to_string(e->args.size()));
    }
    for (std::size_t i = 0; i < given; ++i) {
        const Expr& a = *e->args[i];
        if (shapes[i] == 'N' && a.is_string)
            fail(name, "type mismatch: argument " + std::to_string(i + 1) + " of " + fn.name + " is a number");
        if (shapes[i] == 'S' && !a.is_string)
            fail(name, "type mismatch: argument " + std::to_string(i + 1) + " of " + fn.name + " is a string");
    }
    // Arguments left out: RND is RND(0), a fraction; MID$ without a count takes the rest.
    if (given < shapes.size()) e->args.push_back(number_node(fn.code.code == fn_MID.code && fn.returns_string ? 65535 : 0, name));
    set_height(*e, name);
    return e;
}

}  // namespace tlc

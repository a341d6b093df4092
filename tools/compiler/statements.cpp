// Assignment, console, declarations, DATA and SWAP. Operand expressions are turned
// into code before the statement's own bytes are written, because turning them into
// code may first write statements of their own (a comparison of texts inside a number).
#include <cmath>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

std::uint8_t type_of_name(const std::string& type);

namespace {

using namespace rt::code;

}  // namespace

// --- targets and assignment

bc::Ref Compiler::Target::ref(Compiler& c) const {
    if (!element) return bc::Ref::scalar(type, index);
    bc::Num sub = c.num(*subscript);
    return is_string ? bc::Ref::string_element(index, sub) : bc::Ref::numeric_element(index, sub);
}

Compiler::Target Compiler::target() {
    Token name = peek();
    if (name.kind != Tok::Name || is_keyword(name.text)) fail_here("expected a variable");
    next();
    if (constants_.count(name.text)) fail(name, "cannot assign to the constant " + name.text);
    if (find_function(name.text)) fail(name, name.text + " is a function, not a variable");
    Target t;
    t.line = name.line;
    t.col = name.col;
    if (accept_op("(")) {
        const Array* a = find_array(name.text);
        if (!a) fail(name, "array " + name.text + " not declared (DIM it first)");
        t.element = true;
        t.is_string = a->is_string;
        t.index = a->index;
        t.type = rt::type_code::element;
        t.subscript = numeric_expression();
        if (at_op(",")) fail_here("arrays have one dimension");
        expect_op(")");
        return t;
    }
    const Scalar& s = scalar(name.text, name);
    t.is_string = s.is_string;
    t.type = s.type;
    t.index = s.index;
    return t;
}

void Compiler::store(Target& t, const Expr& value) {
    if (t.is_string != value.is_string)
        fail({Tok::End, "", 0, false, value.line, value.col},
             t.is_string ? "type mismatch: a string variable takes a string" : "type mismatch: a numeric variable takes a number");
    if (t.element) {
        bc::Num sub = num(*t.subscript);
        if (t.is_string) {
            bc::Str v = str(value);
            body_.let_element(t.index, sub, v);
        } else {
            bc::Num v = num(value);
            body_.let_element(t.index, sub, v);
        }
    } else if (t.is_string) {
        bc::Str v = str(value);
        body_.let(t.index, v);
    } else {
        bc::Num v = num(value);
        body_.let(t.type, t.index, v);
    }
}

void Compiler::assignment() {
    Target t = target();
    expect_op("=");
    ExprPtr value = expression();
    store(t, *value);
}

// --- console

void Compiler::print_statement() {
    if (at_op("#")) fail_here("PRINT to a file is not supported (use PUT)");
    for (;;) {
        if (at_statement_end()) {
            body_.line_end();
            return;
        }
        ExprPtr e = expression();
        if (e->is_string) {
            bc::Str s = str(*e);
            body_.print(s);
        } else {
            bc::Num n = num(*e);
            body_.print_number(n);
        }
        if (accept_op(";")) {
            if (at_statement_end()) return;
        } else if (accept_op(",")) {
            // The runtime has no print zones: a comma prints one space.
            body_.print(bc::Str::lit(" "));
            if (at_statement_end()) return;
        } else if (!at_statement_end()) {
            fail_here("expected ; or , between PRINT items");
        }
    }
}

void Compiler::input_statement() {
    if (peek().kind == Tok::String && peek(1).kind == Tok::Op && (peek(1).text == ";" || peek(1).text == ",")) {
        std::string prompt = next().text;
        if (next().text == ";") prompt += "? ";
        if (!prompt.empty()) body_.print(bc::Str::lit(prompt));
    } else {
        body_.print(bc::Str::lit("? "));
    }
    Target t = target();
    if (at_op(",")) fail_here("INPUT reads one variable: write one INPUT per variable");
    if (!t.element) {
        body_.input(t.ref(*this));
        return;
    }
    // The runtime reads lines into scalars only: an element is filled through a hidden one.
    const Scalar& h = t.is_string ? hidden_string("#IN$") : hidden_number("#IN");
    body_.input(bc::Ref::scalar(h.type, h.index));
    Expr value;
    value.kind = t.is_string ? Ex::str_var : Ex::num_var;
    value.is_string = t.is_string;
    value.index = h.index;
    value.type = h.type;
    store(t, value);
}

std::vector<ExprPtr> Compiler::optional_operands(std::size_t count) {
    std::vector<ExprPtr> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (at_statement_end()) break;
        if (!at_op(",")) out[i] = numeric_expression();
        if (i + 1 < count && !accept_op(",")) break;
    }
    return out;
}

void Compiler::locate_statement() {
    std::vector<ExprPtr> ops = optional_operands(3);
    // Missing operands keep the row, the column (0) and the cursor shape (-1).
    bc::Num row = ops[0] ? num(*ops[0]) : literal(0);
    bc::Num col = ops[1] ? num(*ops[1]) : literal(0);
    bc::Num shape = ops[2] ? num(*ops[2]) : literal(-1);
    body_.locate(row, col, shape);
}

void Compiler::color_statement() {
    std::vector<ExprPtr> ops = optional_operands(2);
    bc::Num fg = ops[0] ? num(*ops[0]) : literal(-1);
    bc::Num bg = ops[1] ? num(*ops[1]) : literal(-1);
    body_.color(fg, bg);
}

// --- declarations

void Compiler::dim_statement() {
    accept_word("SHARED");
    do {
        Token name = peek();
        std::string var_name = expect_name();
        if (find_function(var_name)) fail(name, var_name + " is a function, not a variable");
        if (constants_.count(var_name)) fail(name, var_name + " is a constant");
        ExprPtr low, high;
        bool array = accept_op("(");
        if (array) {
            high = numeric_expression();
            if (accept_word("TO")) {
                low = std::move(high);
                high = numeric_expression();
            }
            if (at_op(",")) fail_here("arrays have one dimension");
            expect_op(")");
        }
        std::string type;
        std::uint32_t length = 0;
        Token type_at = peek();
        if (accept_word("AS")) {
            type_at = peek();
            if (peek().kind != Tok::Name || !type_of_name(peek().text))
                fail_here("expected a type: INTEGER, LONG, SINGLE, DOUBLE, BYTE, WORD, DWORD, EXTENDED or STRING");
            type = next().text;
            if (type == "STRING" && accept_op("*")) {
                Token len_at = peek();
                ExprPtr n = numeric_expression();
                if (n->kind != Ex::number || n->number != std::trunc(n->number) || n->number < 1 || n->number > 65535)
                    fail(len_at, "STRING * needs a constant length from 1 to 65535");
                length = std::uint32_t(n->number);
            }
        }
        if (array) {
            bool is_string = type == "STRING" || (type.empty() && var_name.back() == '$');
            if (!type.empty() && var_name.back() == '$' && type != "STRING")
                fail(type_at, "the suffix of " + var_name + " disagrees with AS " + type);
            if (type == "STRING" && var_name.back() != '$' && std::string("%&!#").find(var_name.back()) != std::string::npos)
                fail(type_at, "the suffix of " + var_name + " disagrees with AS STRING");
            const Array& a = declare_array(var_name, is_string, name);
            bc::Num lo = low ? num(*low) : literal(0);
            bc::Num hi = num(*high);
            body_.dim(is_string ? bc::Dim::string_array(a.index, lo, hi) : bc::Dim::numeric_array(a.index, lo, hi));
        } else if (!type.empty()) {
            declare_scalar(var_name, type, length, name);
        } else {
            scalar(var_name, name);
        }
    } while (accept_op(","));
}

void Compiler::const_statement() {
    do {
        Token name = peek();
        std::string const_name = expect_name();
        expect_op("=");
        Token value_at = peek();
        ExprPtr value = expression();
        if (value->kind != Ex::number && value->kind != Ex::text)
            fail(value_at, "CONST needs a constant value (numbers, strings and operators)");
        bool is_string = value->kind == Ex::text;
        char suffix = const_name.back();
        if ((suffix == '$') != is_string && (suffix == '$' || std::string("%&!#").find(suffix) != std::string::npos))
            fail(value_at, "type mismatch: " + const_name + " and its value");
        if (constants_.count(const_name) || scalars_.count(const_name) || declared_.count(const_name) ||
            find_function(const_name))
            fail(name, const_name + " is already defined");
        constants_[const_name] = Constant{is_string, value->number, value->text};
    } while (accept_op(","));
}

// DATA items, in source order: quoted texts as written, bare ones without the blanks
// around them.
void Compiler::data_statement(const Token& data) {
    const std::string& raw = data.text;
    std::size_t i = 0;
    for (;;) {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
        std::size_t item_col = i;
        std::string item;
        if (i < raw.size() && raw[i] == '"') {
            std::size_t close = raw.find('"', i + 1);
            if (close == std::string::npos) fail({Tok::End, "", 0, false, data.line, data.col + int(i)}, "string not closed in DATA");
            item = raw.substr(i + 1, close - i - 1);
            i = close + 1;
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
            if (i < raw.size() && raw[i] != ',')
                fail({Tok::End, "", 0, false, data.line, data.col + int(i)}, "expected , after a quoted DATA item");
        } else {
            std::size_t comma = raw.find(',', i);
            if (comma == std::string::npos) comma = raw.size();
            item = raw.substr(i, comma - i);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.pop_back();
            i = comma;
        }
        if (item.size() > 4095)
            fail({Tok::End, "", 0, false, data.line, data.col + int(item_col)}, "DATA item longer than 4095 characters");
        bc::append(data_, bc::data_item(item));
        if (i >= raw.size()) break;
        ++i;  // the comma
    }
    while (peek().kind == Tok::Data) next();
}

void Compiler::read_statement() {
    do {
        Target t = target();
        bc::Ref r = t.ref(*this);
        body_.read(r);
    } while (accept_op(","));
}

// SWAP of two scalars or two elements is the runtime's SWAP; a scalar with an element
// goes through a hidden variable.
void Compiler::swap_statement() {
    Target a = target();
    expect_op(",");
    Token b_at = peek();
    Target b = target();
    if (a.is_string != b.is_string) fail(b_at, "type mismatch: SWAP needs two numbers or two strings");
    bc::Bytes ops;
    if (!a.element && !b.element) {
        ops.push_back(a.is_string ? rt::kind_byte::string : rt::kind_byte::numeric);
        // A scalar operand: the string type code, or the numeric scalars' 12.
        for (const Target* t : {&a, &b}) {
            ops.push_back(a.is_string ? rt::type_code::string : rt::type_code::i16);
            bc::put_u16(ops, t->index);
        }
    } else if (a.element && b.element) {
        ops.push_back(rt::kind_byte::elements);
        ops.push_back(a.is_string ? rt::kind_byte::string_element : rt::kind_byte::numeric_element);
        for (const Target* t : {&a, &b}) {
            ops.push_back(rt::type_code::element);
            bc::put_u16(ops, t->index);
            bc::append(ops, num(*t->subscript).encode());
        }
    } else {
        const Scalar& h = a.is_string ? hidden_string("#SW$") : hidden_number("#SW");
        const Target& sc = a.element ? b : a;
        const Target& el = a.element ? a : b;
        bc::Num sub = num(*el.subscript);
        if (a.is_string) {
            body_.let(h.index, bc::Str::var(sc.index));
            body_.let(sc.index, bc::Str::elem(el.index, sub));
            body_.let_element(el.index, sub, bc::Str::var(h.index));
        } else {
            body_.let(rt::type_code::f64, h.index, bc::Num::var(sc.index));
            body_.let(sc.type, sc.index, bc::Num::elem(el.index, sub));
            body_.let_element(el.index, sub, bc::Num::var(h.index));
        }
        return;
    }
    body_.statement(stmt_SWAP.group, stmt_SWAP.code).raw(ops);
}

}  // namespace tlc

// Assignment, declarations, DATA and READ, SWAP. Operand expressions
// are turned into code before the statement's own bytes are written, because turning
// them into code may first write statements of their own (a comparison of texts
// inside a number).
#include <algorithm>
#include <cmath>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

}  // namespace

std::span<const StatementRule> Compiler::declaration_rules() {
    static const StatementRule rules[] = {
        {"LET", &Compiler::let_statement},
        {"CONST", &Compiler::const_statement},
        {"DATA", &Compiler::data_statement},
        {"READ", &Compiler::read_statement},
        {"RESTORE", &Compiler::restore_statement},
        {"SWAP", &Compiler::swap_statement},
    };
    return rules;
}

// --- targets and assignment

// target -> name | array ( expr )
Compiler::Target Compiler::target() {
    Token name = peek();
    if (name.kind == Tok::Name && name.word && name.word->unavailable) unavailable(name);
    if (name.kind != Tok::Name || (name.word && name.word->keyword)) fail_here("expected a variable");
    next();
    if (!constants_.empty() && constants_.count(name.text))
        fail(name, "cannot assign to the constant " + std::string(name.text));
    if (name.word && name.word->function) fail(name, std::string(name.text) + " is a function, not a variable");
    if (!procedure_names_.empty() || (name.text.size() > 2 && name.text[0] == 'F' && name.text[1] == 'N'))
        if (Procedure* p = find_procedure(name.text); p || (name.text[0] == 'F' && name.text[1] == 'N' && !overlay_.count(name.text)))
            return result_target(p, name);
    if (at_op("(")) return element_target(name);
    if (!records_.empty() || activation_) {
        RecordRef r;
        if (scalar_record(name.text, r, name) && r.type) {
            record_refs_.push_back(r);
            side_tables_used_ = true;
            Target t;
            t.record = &record_refs_.back();
            t.line = name.line;
            t.col = name.col;
            return t;
        }
    }
    const Scalar& s = scalar(name.text, name);
    return scalar_target(s, name.line, name.col);
}

Operand Compiler::subscript_of(Target& t) { return t.element ? num(*t.subscript) : Operand{}; }

void Compiler::put_ref(const Target& t, Operand subscript) {
    if (!t.element) {
        code_.u8(t.type);
        code_.u16(t.index);
        return;
    }
    code_.u8(rt::type_code::element);
    code_.u8(t.is_string ? rt::kind_byte::string_element : rt::kind_byte::numeric_element);
    code_.u16(t.index);
    put(subscript);
}

void Compiler::store(Target& t, Expr& value_given) {
    if (t.record) return store_record(t, value_given);
    if (value_given.is_error()) return;
    if (t.is_string != value_given.is_string()) {
        error(value_given.line, value_given.col,
              t.is_string ? "type mismatch: a string variable takes a string" : "type mismatch: a numeric variable takes a number");
        return;
    }
    if (t.element && t.is_string && value_given.kind == Ex::text && value_given.text.size() > 254 && !t.fixed_length)
        error(value_given.line, value_given.col,
              "a text of " + std::to_string(value_given.text.size()) + " characters: a string array's element holds 254");
    Expr& value = t.fixed_length ? *padded(t, value_given) : value_given;
    Expr* converted = t.is_string ? &value : stored_value(t.type, t.element, &value);
    if (t.element) {
        Operand sub = num(*t.subscript);
        Operand v = t.is_string ? str(value) : num(*converted);
        code_.statement(stmt_LET);
        put_ref(t, sub);
        put(v);
    } else if (t.is_string) {
        Operand v = str(value);
        emit_let_string(t.index, v);
    } else {
        Operand v = num(*converted);
        emit_let(t.type, t.index, v);
    }
}

// let -> [LET] target = expr
void Compiler::let_statement(const Token&) { assignment(); }

void Compiler::assignment() {
    Target t = target();
    expect_op("=");
    if (t.record) {
        // A whole record's value: another record of its TYPE.
        bool by_value = false;
        Expr* value = argument_expression(by_value);
        store(t, *value);
        return;
    }
    Expr* value = expression();
    store(t, *value);
}

// --- declarations

// const -> CONST name = expr {, name = expr}
void Compiler::const_statement(const Token&) {
    do {
        Token name = peek();
        std::string_view const_name = expect_name();
        expect_op("=");
        Token value_at = peek();
        Expr* value = expression();
        if (value->is_error()) throw StatementError{};
        if (value->kind != Ex::number && value->kind != Ex::text)
            fail(value_at, "CONST needs a constant value (numbers, strings and operators)");
        bool is_string = value->kind == Ex::text;
        char suffix = const_name.back();
        if ((suffix == '$') != is_string && (suffix == '$' || suffix == '%' || suffix == '&' || suffix == '!' || suffix == '#'))
            fail(value_at, "type mismatch: " + std::string(const_name) + " and its value");
        if (constants_.count(const_name) || scalars_.count(const_name) || declared_.count(const_name) ||
            (name.word && name.word->function))
            fail(name, std::string(const_name) + " is already defined");
        constants_[const_name] = Constant{is_string, value->type, value->number, std::string(value->text)};
    } while (accept_op(","));
}

// data -> DATA item {, item}: the items, in source order, go to the DATA area: quoted
// texts as written, bare ones without the blanks around them.
void Compiler::data_statement(const Token&) {
    Token data = next();
    // A procedure's DATA went to the DATA area where the program's code passed over it.
    if (activation_) return;
    data_items(data);
}

void Compiler::data_items(const Token& data) {
    if (data.kind != Tok::Data) fail(data, "expected DATA items");
    std::string_view raw = data.text;
    data_lines_.emplace_back(data.line, data_items_);
    std::size_t i = 0;
    for (;;) {
        while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
        std::size_t item_col = i;
        std::string_view item;
        if (i < raw.size() && raw[i] == '"') {
            std::size_t close = raw.find('"', i + 1);
            if (close == std::string_view::npos) fail_at(data.line, data.col + int(i), "string not closed in DATA");
            item = raw.substr(i + 1, close - i - 1);
            i = close + 1;
            while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t')) ++i;
            if (i < raw.size() && raw[i] != ',') fail_at(data.line, data.col + int(i), "expected , after a quoted DATA item");
        } else {
            std::size_t comma = raw.find(',', i);
            if (comma == std::string_view::npos) comma = raw.size();
            item = raw.substr(i, comma - i);
            while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
            i = comma;
        }
        if (item.size() > 4095) fail_at(data.line, data.col + int(item_col), "DATA item longer than 4095 characters");
        ++data_items_;
        bc::put_u16(data_, std::uint16_t(item.size()));
        data_.insert(data_.end(), item.begin(), item.end());
        if (i >= raw.size()) break;
        ++i;  // the comma
    }
}

// read -> READ target {, target}
void Compiler::read_statement(const Token&) {
    do {
        Token at = peek();
        Target t = target();
        if (t.record) fail(at, "READ takes a variable, not a whole record");
        // The runtime reads an integer target with atoi (3.7 is 3, 1E3 is 1) and an
        // element unconverted: such an item is read as a double and stored as an
        // assignment stores it.
        bool typed = !t.is_string && (t.element ? t.type != rt::type_code::f64 && t.type != rt::type_code::f80
                                                : t.type != rt::type_code::f32 && t.type != rt::type_code::f64 &&
                                                      t.type != rt::type_code::f80);
        if (typed) {
            const Scalar& h = hidden_number("#RD");
            code_.statement(stmt_READ);
            code_.u8(h.type);
            code_.u16(h.index);
            Expr* value = node(Ex::num_var, VType::double_, peek());
            value->index = h.index;
            value->var_type = h.type;
            store(t, *value);
            continue;
        }
        Operand sub = subscript_of(t);
        code_.statement(stmt_READ);
        put_ref(t, sub);
        repad(t);
    } while (accept_op(","));
}

// restore -> RESTORE [label]
void Compiler::restore_statement(const Token&) {
    if (!at_statement_end()) return restore_statement_to(next());
    code_.statement(stmt_RESTORE);
}

// swap -> SWAP target , target
// SWAP of two scalars or two elements is the runtime's SWAP; a scalar with an element
// goes through a hidden variable.
void Compiler::swap_statement(const Token&) {
    Target a = target();
    expect_op(",");
    Token b_at = peek();
    Target b = target();
    emit_swap(a, b, b_at);
}

void Compiler::swap_values(Target& a, Target& b) {
    if (!a.element && !b.element) {
        code_.statement(stmt_SWAP);
        code_.u8(a.is_string ? rt::kind_byte::string : rt::kind_byte::numeric);
        // A scalar operand: the string type code, or the numeric scalars' 12.
        for (const Target* t : {&a, &b}) {
            code_.u8(a.is_string ? rt::type_code::string : rt::type_code::i16);
            code_.u16(t->index);
        }
        return;
    }
    if (a.element && b.element) {
        Operand sa = num(*a.subscript);
        Operand sb = num(*b.subscript);
        code_.statement(stmt_SWAP);
        code_.u8(rt::kind_byte::elements);
        code_.u8(a.is_string ? rt::kind_byte::string_element : rt::kind_byte::numeric_element);
        for (const auto& [t, s] : {std::pair{&a, sa}, std::pair{&b, sb}}) {
            code_.u8(rt::type_code::element);
            code_.u16(t->index);
            put(s);
        }
        return;
    }
    const Scalar& h = a.is_string ? hidden_string("#SW$") : hidden_number("#SW");
    const Target& sc = a.element ? b : a;
    Target& el = a.element ? a : b;
    Operand sub = num(*el.subscript);
    auto element_items = [&](bool string) {
        Operand o = begin_operand();
        ops_.push_back(string ? rt::string_item::element : rt::numeric_item::element);
        ops_.push_back(string ? rt::kind_byte::string_element : rt::kind_byte::numeric_element);
        ops_.push_back(std::uint8_t(el.index));
        ops_.push_back(std::uint8_t(el.index >> 8));
        std::size_t at = ops_.size(), n = sub.end - sub.begin;
        ops_.resize(at + n);
        std::copy_n(ops_.begin() + sub.begin, n, ops_.begin() + std::ptrdiff_t(at));
        return end_operand(o);
    };
    auto variable_items = [&](bool string, std::uint16_t index) {
        Operand o = begin_operand();
        ops_.push_back(string ? rt::string_item::variable : rt::numeric_item::variable);
        ops_.push_back(std::uint8_t(index));
        ops_.push_back(std::uint8_t(index >> 8));
        return end_operand(o);
    };
    if (a.is_string) {
        emit_let_string(h.index, variable_items(true, sc.index));
        emit_let_string(sc.index, element_items(true));
        code_.statement(stmt_LET);
        put_ref(el, sub);
        put(variable_items(true, h.index));
    } else {
        emit_let(rt::type_code::f64, h.index, variable_items(false, sc.index));
        emit_let(sc.type, sc.index, element_items(false));
        code_.statement(stmt_LET);
        put_ref(el, sub);
        put(variable_items(false, h.index));
    }
}

}  // namespace tlc

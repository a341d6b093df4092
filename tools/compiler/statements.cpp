// Each statement's parse and code. Operand expressions are turned into code before the
// statement's own bytes are written, because turning them into code may first write
// statements of their own (a comparison of texts inside a number).
#include <cmath>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

std::uint8_t type_of_name(const std::string& type);

namespace {

using namespace rt::code;

constexpr std::size_t kMaxForNesting = 100;  // the runtime's FOR stack
constexpr int kMaxIfNesting = 40;

bc::Num nan_literal() { return bc::Num::f64(std::numeric_limits<double>::quiet_NaN()); }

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

// --- IF

void Compiler::if_statement(const Token& at) {
    ExprPtr cond = numeric_expression();
    if (accept_word("GOTO")) {
        std::string target = label_ref(next());
        jump_if(*cond, target);
        if (accept_word("ELSE")) {
            if (peek().kind == Tok::Number) body_.go_to(label_ref(next()));
            else statements_until_line_end();
        }
        return;
    }
    expect_word("THEN");
    if (peek().kind == Tok::Newline || peek().kind == Tok::End) {
        OpenBlock b{Block::if_block, at.line, at.col};
        b.next = new_label();
        b.end = new_label();
        jump_unless(*cond, b.next);
        push_block(std::move(b));
        return;
    }
    if (if_nesting_ >= kMaxIfNesting) fail(at, "one-line IFs nested too deeply");
    ++if_nesting_;
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{if_nesting_};
    std::string else_label = new_label();
    jump_unless(*cond, else_label);
    if (peek().kind == Tok::Number) body_.go_to(label_ref(next()));
    else statements_until_line_end();
    if (accept_word("ELSE")) {
        std::string end = new_label();
        body_.go_to(end);
        body_.label(else_label);
        if (peek().kind == Tok::Number) body_.go_to(label_ref(next()));
        else statements_until_line_end();
        body_.label(end);
    } else {
        body_.label(else_label);
    }
}

void Compiler::elseif_statement(const Token& at) {
    if (blocks_.empty() || blocks_.back().kind != Block::if_block) fail(at, "ELSEIF without IF");
    if (blocks_.back().seen_else) fail(at, "ELSEIF after ELSE");
    // The test is reached from the previous branch's failed test, never by falling in.
    body_.go_to(blocks_.back().end);
    body_.label(blocks_.back().next);
    blocks_.back().next = new_label();
    ExprPtr cond = numeric_expression();
    expect_word("THEN");
    jump_unless(*cond, blocks_.back().next);
}

void Compiler::else_statement(const Token& at) {
    if (blocks_.empty() || blocks_.back().kind != Block::if_block) fail(at, "ELSE without IF");
    OpenBlock& b = blocks_.back();
    if (b.seen_else) fail(at, "a second ELSE in one IF");
    body_.go_to(b.end);
    body_.label(b.next);
    b.next.clear();
    b.seen_else = true;
}

void Compiler::end_statement(const Token& at) {
    if (at_statement_end()) {
        body_.end();
        return;
    }
    if (accept_word("IF")) {
        if (blocks_.empty() || blocks_.back().kind != Block::if_block) fail(at, "END IF without IF");
        OpenBlock& b = blocks_.back();
        if (!b.next.empty()) body_.label(b.next);
        body_.label(b.end);
        blocks_.pop_back();
        return;
    }
    if (accept_word("SELECT")) {
        if (blocks_.empty() || blocks_.back().kind != Block::select_block) fail(at, "END SELECT without SELECT CASE");
        OpenBlock& b = blocks_.back();
        if (!b.next.empty()) body_.label(b.next);
        body_.label(b.end);
        blocks_.pop_back();
        --select_depth_;
        return;
    }
    fail_here("expected IF or SELECT after END, or END alone");
}

void Compiler::push_block(OpenBlock b) {
    if (blocks_.size() >= kMaxBlocks) fail({Tok::End, "", 0, false, b.line, b.col}, "blocks nested too deeply");
    blocks_.push_back(std::move(b));
}

OpenBlock* Compiler::innermost(Block kind, std::size_t* position) {
    for (std::size_t i = blocks_.size(); i-- > 0;)
        if (blocks_[i].kind == kind) {
            if (position) *position = i;
            return &blocks_[i];
        }
    return nullptr;
}

// --- loops

// LET v = start; the limit and a step that is not a small whole constant in hidden
// variables; FOR pushes the step record; the head's IF on the loop test leaves the
// loop (and pops the record) when the test fails. NEXT adds the step and jumps back.
void Compiler::for_statement(const Token& at) {
    std::size_t fors = 0;
    for (const OpenBlock& b : blocks_) fors += b.kind == Block::for_loop;
    if (fors >= kMaxForNesting) fail(at, "FOR loops nested too deeply (the runtime holds 100)");
    Token name = peek();
    std::string var_name = expect_name();
    if (at_op("(")) fail_here("a FOR variable is a simple numeric variable");
    if (constants_.count(var_name)) fail(name, "cannot assign to the constant " + var_name);
    if (find_function(var_name)) fail(name, var_name + " is a function, not a variable");
    const Scalar v = scalar(var_name, name);
    if (v.is_string) fail(name, "type mismatch: a FOR variable is numeric");
    expect_op("=");
    ExprPtr start = numeric_expression();
    expect_word("TO");
    ExprPtr limit = numeric_expression();
    ExprPtr step;
    if (accept_word("STEP")) step = numeric_expression();

    bc::Num start_code = num(*start);
    body_.let(v.type, v.index, start_code);
    bc::Num limit_code;
    if (limit->kind == Ex::number) {
        limit_code = literal(limit->number);
    } else {
        std::uint16_t h = hidden_number("#F" + std::to_string(label_counter_) + "L").index;
        bc::Num value = num(*limit);
        body_.let(rt::type_code::f64, h, value);
        limit_code = bc::Num::var(h);
    }
    OpenBlock b{Block::for_loop, at.line, at.col};
    double s = step ? step->number : 1;
    if (!step || (step->kind == Ex::number && s == std::trunc(s) && s >= -32768 && s <= 32767)) {
        body_.for_literal(std::int16_t(s));
        b.step = literal(s);
    } else {
        std::uint16_t h = hidden_number("#F" + std::to_string(label_counter_) + "S").index;
        bc::Num value = num(*step);
        body_.let(rt::type_code::f64, h, value);
        body_.for_variable(h);
        b.step = bc::Num::var(h);
    }
    b.top = new_label();
    b.end = new_label();
    b.var_name = var_name;
    b.var = v.index;
    b.var_type = v.type;
    body_.label(b.top);
    body_.if_not(bc::binary(bc::Num::var(v.index), limit_code, rt::numeric_item::loop_test), b.end);
    push_block(std::move(b));
}

void Compiler::next_statement(const Token& at) {
    do {
        Token name = peek();
        if (blocks_.empty() || blocks_.back().kind != Block::for_loop) fail(at, "NEXT without FOR");
        OpenBlock& b = blocks_.back();
        if (!at_statement_end()) {
            std::string var_name = expect_name();
            const Scalar& v = scalar(var_name, name);
            if (v.is_string || v.index != b.var)
                fail(name, "NEXT " + var_name + " does not match FOR " + b.var_name + " (line " + std::to_string(b.line) + ")");
        }
        body_.let(b.var_type, b.var, bc::Num::var(b.var) + b.step);
        body_.go_to(b.top);
        body_.label(b.end);
        blocks_.pop_back();
    } while (accept_op(","));
}

void Compiler::while_statement(const Token& at) {
    OpenBlock b{Block::while_loop, at.line, at.col};
    b.top = new_label();
    b.end = new_label();
    body_.label(b.top);
    ExprPtr cond = numeric_expression();
    jump_unless(*cond, b.end);
    push_block(std::move(b));
}

void Compiler::wend_statement(const Token& at) {
    if (blocks_.empty() || blocks_.back().kind != Block::while_loop) fail(at, "WEND without WHILE");
    body_.go_to(blocks_.back().top);
    body_.label(blocks_.back().end);
    blocks_.pop_back();
}

void Compiler::do_statement(const Token& at) {
    OpenBlock b{Block::do_loop, at.line, at.col};
    b.top = new_label();
    b.end = new_label();
    body_.label(b.top);
    if (accept_word("WHILE")) {
        ExprPtr cond = numeric_expression();
        jump_unless(*cond, b.end);
    } else if (accept_word("UNTIL")) {
        ExprPtr cond = numeric_expression();
        jump_if(*cond, b.end);
    }
    push_block(std::move(b));
}

void Compiler::loop_statement(const Token& at) {
    if (blocks_.empty() || blocks_.back().kind != Block::do_loop) fail(at, "LOOP without DO");
    std::string top = blocks_.back().top, end = blocks_.back().end;
    if (accept_word("WHILE")) {
        ExprPtr cond = numeric_expression();
        jump_if(*cond, top);
    } else if (accept_word("UNTIL")) {
        ExprPtr cond = numeric_expression();
        jump_unless(*cond, top);
    } else {
        body_.go_to(top);
    }
    body_.label(end);
    blocks_.pop_back();
}

// EXIT leaves a loop with a test that always fails: NaN against anything fails the
// loop test, which pops the FOR record and jumps in one statement. EXIT DO pops the
// records of the FOR loops it leaves on its way out.
void Compiler::exit_statement(const Token& at) {
    auto pop_and_jump = [&](const std::string& target) {
        body_.if_not(bc::binary(nan_literal(), literal(0), rt::numeric_item::loop_test), target);
    };
    if (accept_word("FOR")) {
        OpenBlock* b = innermost(Block::for_loop);
        if (!b) fail(at, "EXIT FOR outside a FOR loop");
        pop_and_jump(b->end);
        return;
    }
    if (accept_word("DO")) {
        std::size_t p = 0;
        OpenBlock* b = innermost(Block::do_loop, &p);
        if (!b) fail(at, "EXIT DO outside a DO loop");
        std::string end = b->end;
        std::vector<std::size_t> fors;
        for (std::size_t i = p + 1; i < blocks_.size(); ++i)
            if (blocks_[i].kind == Block::for_loop) fors.push_back(i);
        for (std::size_t k = 0; k + 1 < fors.size(); ++k) {
            std::string on = new_label();
            pop_and_jump(on);
            body_.label(on);
        }
        if (fors.empty()) body_.go_to(end);
        else pop_and_jump(end);
        return;
    }
    fail_here("expected FOR or DO after EXIT");
}

// --- SELECT CASE: the value in a hidden variable (one per nesting depth: a value is
// only tested before its branch runs), each CASE one test that skips to the next.

void Compiler::select_statement(const Token& at) {
    expect_word("CASE");
    ExprPtr value = expression();
    OpenBlock b{Block::select_block, at.line, at.col};
    b.select_string = value->is_string;
    std::string name = "#S" + std::to_string(select_depth_);
    if (value->is_string) {
        b.select_var = hidden_string(name + "$").index;
        bc::Str v = str(*value);
        body_.let(b.select_var, v);
    } else {
        b.select_var = hidden_number(name).index;
        bc::Num v = num(*value);
        body_.let(rt::type_code::f64, b.select_var, v);
    }
    b.end = new_label();
    push_block(std::move(b));
    ++select_depth_;
}

ExprPtr Compiler::selector(const OpenBlock& b, const Token& at) {
    auto e = std::make_unique<Expr>();
    e->kind = b.select_string ? Ex::str_var : Ex::num_var;
    e->is_string = b.select_string;
    e->index = b.select_var;
    e->type = rt::type_code::f64;
    e->line = at.line;
    e->col = at.col;
    return e;
}

void Compiler::case_statement(const Token& at) {
    if (blocks_.empty() || blocks_.back().kind != Block::select_block) fail(at, "CASE outside SELECT CASE");
    if (blocks_.back().seen_else) fail(at, "CASE after CASE ELSE");
    if (blocks_.back().seen_case) body_.go_to(blocks_.back().end);
    if (!blocks_.back().next.empty()) body_.label(blocks_.back().next);
    blocks_.back().next.clear();
    blocks_.back().seen_case = true;
    if (accept_word("ELSE")) {
        blocks_.back().seen_else = true;
        return;
    }
    ExprPtr cond;
    do {
        Token item = peek();
        ExprPtr test;
        if (accept_word("IS")) {
            static const std::pair<const char*, Op> ops[] = {{"=", Op::equal},       {"<>", Op::not_equal},
                                                             {"<", Op::less},        {">", Op::greater},
                                                             {"<=", Op::less_equal}, {">=", Op::greater_equal}};
            const std::pair<const char*, Op>* found = nullptr;
            for (const auto& o : ops)
                if (at_op(o.first)) found = &o;
            if (!found) fail_here("expected a comparison after CASE IS");
            Token op = next();
            test = binary(found->second, selector(blocks_.back(), item), expression(), op);
        } else {
            ExprPtr first = expression();
            if (at_word("TO")) {
                Token to = next();
                ExprPtr last = expression();
                ExprPtr low = binary(Op::greater_equal, selector(blocks_.back(), item), std::move(first), to);
                ExprPtr high = binary(Op::less_equal, selector(blocks_.back(), item), std::move(last), to);
                test = binary(Op::op_and, std::move(low), std::move(high), to);
            } else {
                test = binary(Op::equal, selector(blocks_.back(), item), std::move(first), item);
            }
        }
        cond = cond ? binary(Op::op_or, std::move(cond), std::move(test), item) : std::move(test);
    } while (accept_op(","));
    blocks_.back().next = new_label();
    jump_unless(*cond, blocks_.back().next);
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

// --- files

bc::Num Compiler::file_number() {
    accept_op("#");
    return num(*numeric_expression());
}

void Compiler::open_statement() {
    ExprPtr path = string_expression();
    expect_word("FOR");
    if (!accept_word("BINARY")) fail_here("only OPEN ... FOR BINARY is supported");
    expect_word("AS");
    bc::Str p = str(*path);
    bc::Num n = file_number();
    body_.open(n, p);
}

void Compiler::close_statement() {
    if (at_statement_end()) {
        // CLOSE alone closes every file: a loop over the numbers 1 to 100.
        std::uint16_t c = hidden_number("#CLOSE").index;
        std::string head = new_label(), done = new_label();
        body_.let(rt::type_code::f64, c, literal(1));
        body_.for_literal(1);
        body_.label(head);
        body_.if_not(bc::binary(bc::Num::var(c), literal(100), rt::numeric_item::loop_test), done);
        body_.close(bc::Num::var(c));
        body_.let(rt::type_code::f64, c, bc::Num::var(c) + literal(1));
        body_.go_to(head);
        body_.label(done);
        return;
    }
    do {
        bc::Num n = file_number();
        body_.close(n);
    } while (accept_op(","));
}

void Compiler::file_transfer(rt::Opcode code) {
    bc::Num n = file_number();
    expect_op(",");
    bc::Num pos = at_op(",") ? literal(0) : num(*numeric_expression());
    expect_op(",");
    Token at = peek();
    Target t = target();
    if (t.element) fail(at, std::string(code.code == stmt_GET.code ? "GET" : "PUT") + " takes a simple variable, not an array element");
    bc::Ref r = t.ref(*this);
    if (code.code == stmt_GET.code) body_.get(n, pos, r);
    else body_.put(n, pos, r);
}

// --- graphics and MP3

void Compiler::coordinate_pair(bc::Num& x, bc::Num& y) {
    expect_op("(");
    ExprPtr ex = numeric_expression();
    expect_op(",");
    ExprPtr ey = numeric_expression();
    expect_op(")");
    x = num(*ex);
    y = num(*ey);
}

void Compiler::graphics_statement(const std::string& w) {
    auto emit = [&](rt::Opcode code, std::initializer_list<const bc::Bytes*> operands) {
        body_.statement(code.group, code.code);
        for (const bc::Bytes* b : operands) body_.raw(*b);
    };
    auto number = [&]() { return num(*numeric_expression()).encode(); };
    if (w == "SCREEN") {
        bc::Bytes mode = number();
        emit(stmt_SCREEN, {&mode});
    } else if (w == "PSET") {
        bc::Num x, y;
        coordinate_pair(x, y);
        expect_op(",");
        bc::Bytes bx = x.encode(), by = y.encode(), c = number();
        emit(stmt_PSET, {&bx, &by, &c});
    } else if (w == "LINE") {
        bc::Num x1, y1, x2, y2;
        coordinate_pair(x1, y1);
        expect_op("-");
        coordinate_pair(x2, y2);
        expect_op(",");
        bc::Bytes c = number();
        rt::Opcode code = stmt_LINE;
        if (accept_op(",")) {
            if (accept_word("B")) code = stmt_RECT;
            else if (accept_word("BF")) code = stmt_RECTFILL;
            else fail_here("expected B or BF");
        }
        bc::Bytes a = x1.encode(), b = y1.encode(), d = x2.encode(), e = y2.encode();
        emit(code, {&a, &b, &d, &e, &c});
    } else if (w == "CIRCLE") {
        bc::Num x, y;
        coordinate_pair(x, y);
        expect_op(",");
        bc::Bytes r = number();
        expect_op(",");
        bc::Bytes c = number();
        bc::Bytes bx = x.encode(), by = y.encode();
        emit(stmt_CIRCLE, {&bx, &by, &r, &c});
    } else if (w == "PAINT") {
        bc::Num x, y;
        coordinate_pair(x, y);
        expect_op(",");
        bc::Bytes c = number();
        bc::Bytes bx = x.encode(), by = y.encode(), unused = literal(0).encode();
        emit(stmt_PAINT, {&bx, &by, &c, &unused});
    } else if (w == "PICTURE") {
        bc::Bytes file = str(*string_expression()).encode();
        expect_op(",");
        bc::Bytes x = number();
        expect_op(",");
        bc::Bytes y = number();
        bc::Bytes scale = accept_op(",") ? number() : literal(1).encode();
        emit(stmt_PICTURE, {&file, &x, &y, &scale});
    } else if (w == "MP3PLAY") {
        bc::Bytes file = str(*string_expression()).encode();
        bc::Bytes loop = accept_op(",") ? number() : literal(0).encode();
        emit(stmt_MP3PLAY, {&file, &loop});
    } else if (w == "MP3STOP") {
        emit(stmt_MP3STOP, {});
    } else if (w == "MP3REWIND") {
        emit(stmt_MP3REWIND, {});
    } else if (w == "MP3STEP") {
        emit(stmt_MP3STEP, {});
    }
}

void Compiler::goto_statement(bool gosub) {
    std::string target = label_ref(next());
    if (gosub) body_.gosub(target);
    else body_.go_to(target);
}

}  // namespace tlc

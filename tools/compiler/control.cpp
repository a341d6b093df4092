// IF, the loops, SELECT CASE and the jumps: each block's labels live on the block
// stack until the statement that closes it.
#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;
namespace ni = rt::numeric_item;

constexpr std::size_t kMaxForNesting = 100;  // the runtime's FOR stack
constexpr int kMaxIfNesting = 40;

// A step the FOR record holds as a literal: a whole number of 16 bits.
bool step_fits(double s) { return s == std::trunc(s) && s >= -32768 && s <= 32767; }

}  // namespace

std::span<const StatementRule> Compiler::control_rules() {
    static const StatementRule rules[] = {
        {"IF", &Compiler::if_statement, Block::if_block},
        {"ELSEIF", &Compiler::elseif_statement},
        {"ELSE", &Compiler::else_statement},
        {"END", &Compiler::end_statement},
        {"STOP", &Compiler::stop_statement},
        {"SYSTEM", &Compiler::stop_statement},
        {"FOR", &Compiler::for_statement, Block::for_loop},
        {"NEXT", &Compiler::next_statement},
        {"WHILE", &Compiler::while_statement, Block::while_loop},
        {"WEND", &Compiler::wend_statement},
        {"DO", &Compiler::do_statement, Block::do_loop},
        {"LOOP", &Compiler::loop_statement},
        {"EXIT", &Compiler::exit_statement},
        {"SELECT", &Compiler::select_statement, Block::select_block},
        {"CASE", &Compiler::case_statement},
        {"GOTO", &Compiler::goto_statement},
        {"GOSUB", &Compiler::gosub_statement},
        {"RETURN", &Compiler::return_statement},
        {"ON", &Compiler::on_statement},
    };
    return rules;
}

// --- IF

void Compiler::branch_target() { emit_goto(label_ref(next())); }

// if -> IF expr THEN (statements | line) [ELSE (statements | line)]
//     | IF expr GOTO label [ELSE ...] | IF expr THEN <line end> (a block)
// Everything after THEN on the line is its branch, up to an ELSE of this IF: after
// `THEN 100` too, so `IF a THEN 100: IF b ...` never reaches the second IF when a is
// false. An ELSE belongs to the nearest IF before it that has none.
void Compiler::if_statement(const Token& at) {
    Expr* cond = numeric_expression();
    bool goto_form = accept_word("GOTO");
    if (!goto_form) {
        expect_word("THEN");
        if (peek().kind == Tok::Newline || peek().kind == Tok::End) {
            OpenBlock b{Block::if_block, at.line, at.col};
            b.next = code_.new_label();
            b.has_next = true;
            b.end = code_.new_label();
            jump_unless(*cond, b.next);
            push_block(std::move(b));
            return;
        }
    }
    bool jump = goto_form || peek().kind == Tok::Number;
    if (jump && (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End)) {
        // A jump and nothing else: one conditional jump.
        Label target = label_ref(next());
        jump_if(*cond, target);
        return;
    }
    if (if_nesting_ >= kMaxIfNesting) fail(at, "one-line IFs nested too deeply");
    ++if_nesting_;
    struct Leave {
        int& n;
        ~Leave() { --n; }
    } leave{if_nesting_};
    Label else_label = code_.new_label();
    jump_unless(*cond, else_label);
    if (jump) branch_target();
    statements_until_line_end();
    if (accept_word("ELSE")) {
        Label end = code_.new_label();
        emit_goto(end);
        code_.place(else_label);
        if (peek().kind == Tok::Number) branch_target();
        statements_until_line_end();
        code_.place(end);
    } else {
        code_.place(else_label);
    }
}

OpenBlock& Compiler::current_block(Block kind, const Token& at, const char* message) {
    // Blocks whose opening statement failed stand in no closer's way: a closer that
    // matches a block below them closes them too.
    std::size_t i = blocks_.size();
    while (i > 0 && blocks_[i - 1].broken && blocks_[i - 1].kind != kind) --i;
    if (i > 0 && i < blocks_.size() && blocks_[i - 1].kind == kind) {
        for (std::size_t k = i; k < blocks_.size(); ++k) select_depth_ -= blocks_[k].kind == Block::select_block;
        blocks_.erase(blocks_.begin() + std::ptrdiff_t(i), blocks_.end());
    }
    if (blocks_.empty() || blocks_.back().kind != kind) fail(at, message);
    return blocks_.back();
}

// elseif -> ELSEIF expr THEN
void Compiler::elseif_statement(const Token& at) {
    OpenBlock& b = current_block(Block::if_block, at, "ELSEIF without IF");
    if (b.seen_else) fail(at, "ELSEIF after ELSE");
    // The test is reached from the previous branch's failed test, never by falling in.
    emit_goto(b.end);
    code_.place(b.next);
    b.next = code_.new_label();
    b.has_next = true;
    Expr* cond = numeric_expression();
    expect_word("THEN");
    jump_unless(*cond, blocks_.back().next);
}

// else -> ELSE
void Compiler::else_statement(const Token& at) {
    OpenBlock& b = current_block(Block::if_block, at, "ELSE without IF");
    if (b.seen_else) fail(at, "a second ELSE in one IF");
    emit_goto(b.end);
    code_.place(b.next);
    b.has_next = false;
    b.seen_else = true;
}

// end -> END | END IF | END SELECT
// END IF (or ENDIF, as other BASICs write it): the block IF closed.
void Compiler::end_if(const Token& at) {
    OpenBlock& b = current_block(Block::if_block, at, "END IF without IF");
    if (b.has_next) code_.place(b.next);
    code_.place(b.end);
    blocks_.pop_back();
}

void Compiler::end_statement(const Token& at) {
    if (at_statement_end()) {
        emit_end();
        return;
    }
    if (accept_word("IF")) return end_if(at);
    if (at_word("SUB") || at_word("FUNCTION") || at_word("DEF")) return end_procedure(at);
    if (accept_word("TYPE")) fail(at, "END TYPE without TYPE");
    if (accept_word("SELECT")) {
        OpenBlock& b = current_block(Block::select_block, at, "END SELECT without SELECT CASE");
        if (b.has_next) code_.place(b.next);
        code_.place(b.end);
        blocks_.pop_back();
        --select_depth_;
        return;
    }
    fail_here("expected IF, SELECT, SUB, FUNCTION or DEF after END, or END alone");
}

// stop -> STOP | SYSTEM: the same as END; STOP in a line-numbered program first says
// where it stopped, as Microsoft BASIC does ("Break in 120").
void Compiler::stop_statement(const Token& at) {
    if (at.text == "STOP" && classic() && line_number_ != 0) emit_basic_message("Break in " + std::to_string(line_number_));
    emit_end();
}

void Compiler::push_block(OpenBlock b) {
    if (blocks_.size() >= kMaxBlocks) fail_at(b.line, b.col, "blocks nested too deeply");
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

namespace {

// Whether a constant is held exactly by a variable of the type, so that the loop may
// use it as a literal: what a store would make of it is the constant itself.
bool exact_in(double v, std::uint8_t type) {
    namespace tc = rt::type_code;
    switch (type) {
        case tc::f32: return double(float(v)) == v || v != v;
        case tc::u8: return v == std::trunc(v) && v >= 0 && v <= 255;
        case tc::i16: return v == std::trunc(v) && v >= -32768 && v <= 32767;
        case tc::u16: return v == std::trunc(v) && v >= 0 && v <= 65535;
        case tc::i32: return v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0;
        case tc::u32: return v == std::trunc(v) && v >= 0 && v <= 4294967295.0;
        default: return true;
    }
}

bool integral_type(std::uint8_t type) {
    namespace tc = rt::type_code;
    return type == tc::u8 || type == tc::i16 || type == tc::u16 || type == tc::i32 || type == tc::u32;
}

// The largest value a variable of an integral type holds.
double type_maximum(std::uint8_t type) {
    namespace tc = rt::type_code;
    switch (type) {
        case tc::u8: return 255;
        case tc::i16: return 32767;
        case tc::u16: return 65535;
        case tc::i32: return 2147483647.0;
        default: return 4294967295.0;
    }
}

double type_minimum(std::uint8_t type) {
    namespace tc = rt::type_code;
    return type == tc::i16 ? -32768 : type == tc::i32 ? -2147483648.0 : 0;
}

}  // namespace

void Compiler::variable_items(std::uint16_t index) {
    ops_.push_back(ni::variable);
    ops_.push_back(std::uint8_t(index));
    ops_.push_back(std::uint8_t(index >> 8));
}

void Compiler::counted_variables(CountedLoop& l) {
    if (l.variables_made) return;
    l.limit_var = fresh_number();
    l.step_var = fresh_number();
    l.variables_made = true;
}

// The loop's limit and step: literals where they are constants the variable holds
// exactly, else (and always when in_variables) hidden variables stored with the loop
// variable's type, as Microsoft BASIC converts them. Then the start.
void Compiler::prepare_counted(CountedLoop& l, const Scalar& v, Expr* limit, Expr* step, bool in_variables) {
    l.var = v.index;
    l.type = v.type;
    l.in_variables = in_variables;
    l.limit_literal = limit->kind == Ex::number && exact_in(limit->number, v.type);
    l.limit = limit->number;
    l.step_literal = !step || (step->kind == Ex::number && exact_in(step->number, v.type));
    l.step = step ? step->number : 1;
    if (in_variables || !l.limit_literal || !l.step_literal) counted_variables(l);
    if (in_variables || !l.limit_literal) {
        Operand o = num(*limit);
        emit_let(v.type, l.limit_var, o);
    }
    if (in_variables || !l.step_literal) {
        Operand o = step ? num(*step) : literal(1);
        emit_let(v.type, l.step_var, o);
    }
}

// The first test (false: to skip), a GOTO to the body over the increment.
void Compiler::emit_counted_start(CountedLoop& l, Expr* start, Label skip) {
    Operand first = num(*start);
    emit_let(l.type, l.var, first);
    Operand test = begin_operand();
    counted_continues_items(l);
    emit_if_not(false, end_operand(test), skip);
    emit_goto(l.body);
    code_.place(l.incr);
    emit_counted_final(l, false);
    code_.place(l.body);
}

// The variable's next value as it would be stored: v + step, rounded to single for a
// SINGLE variable (what the store makes of it), exact in a double otherwise.
void Compiler::counted_value_items(const CountedLoop& l) {
    bool single = l.type == rt::type_code::f32;
    if (single) {
        ops_.push_back(rt::marker::call);
        ops_.push_back(fn_CSNG.group);
        ops_.push_back(fn_CSNG.code);
    }
    variable_items(l.var);
    if (l.step_literal) literal_items(l.step);
    else variable_items(l.step_var);
    ops_.push_back(ni::add);
    if (single) ops_.push_back(rt::marker::terminator);
}

// Whether the loop has ended with its next value: past the limit in the step's
// direction (a step of 0 counts downward, as Microsoft BASIC and the runtime count it).
// generic: from the hidden variables, whatever the step's sign (a NEXT that continues
// a FOR it was not written for).
void Compiler::counted_ends_items(const CountedLoop& l, bool generic) {
    auto limit = [&] {
        if (l.limit_literal && !generic) literal_items(l.limit);
        else variable_items(l.limit_var);
    };
    if (l.step_literal && !generic) {
        counted_value_items(l);
        limit();
        ops_.push_back(l.step > 0 ? ni::greater : ni::less);
        return;
    }
    CountedLoop g = l;
    g.step_literal = false;
    variable_items(l.step_var);
    literal_items(0);
    ops_.push_back(ni::greater);
    counted_value_items(g);
    limit();
    ops_.push_back(ni::greater);
    ops_.push_back(ni::op_and);
    variable_items(l.step_var);
    literal_items(0);
    ops_.push_back(ni::less_equal);
    counted_value_items(g);
    limit();
    ops_.push_back(ni::less);
    ops_.push_back(ni::op_and);
    ops_.push_back(ni::op_or);
}

// The first test, on the start: within the limit in the step's direction.
void Compiler::counted_continues_items(const CountedLoop& l) {
    auto limit = [&] {
        if (l.limit_literal) literal_items(l.limit);
        else variable_items(l.limit_var);
    };
    if (l.step_literal) {
        variable_items(l.var);
        limit();
        ops_.push_back(l.step > 0 ? ni::less_equal : ni::greater_equal);
        return;
    }
    variable_items(l.step_var);
    literal_items(0);
    ops_.push_back(ni::greater);
    variable_items(l.var);
    limit();
    ops_.push_back(ni::less_equal);
    ops_.push_back(ni::op_and);
    variable_items(l.step_var);
    literal_items(0);
    ops_.push_back(ni::less_equal);
    variable_items(l.var);
    limit();
    ops_.push_back(ni::greater_equal);
    ops_.push_back(ni::op_and);
    ops_.push_back(ni::op_or);
}

// NEXT: back to the increment unless the loop has ended; then the last value.
void Compiler::emit_counted_next(const CountedLoop& l) {
    Operand test = begin_operand();
    counted_ends_items(l, false);
    emit_if_not(false, end_operand(test), l.incr);
    emit_counted_final(l, false);
}

void Compiler::emit_counted_final(const CountedLoop& l, bool generic) {
    Operand step = begin_operand();
    variable_items(l.var);
    if (l.step_literal && !generic) literal_items(l.step);
    else variable_items(l.step_var);
    ops_.push_back(ni::add);
    emit_let(l.type, l.var, end_operand(step));
}

// for -> FOR name = expr TO expr [STEP expr]
// A structured loop is the runtime's own: LET v = start; the limit and a step that is
// not a small whole constant in hidden variables; FOR pushes the step record; the
// head's IF on the loop test leaves the loop (and pops the record) when the test
// fails. NEXT adds the step and jumps back. A loop that a jump leaves or enters, or
// RETURN leaves, and an integral loop whose limit could make the variable wrap, is
// counted instead (CountedLoop), as every loop of a line-numbered program is.
void Compiler::for_statement(const Token& at) {
    Token name = peek();
    std::string_view var_name = expect_name();
    if (at_op("(")) fail_here("a FOR variable is a simple numeric variable");
    if (constants_.count(var_name)) fail(name, "cannot assign to the constant " + std::string(var_name));
    if (name.word && name.word->function) fail(name, std::string(var_name) + " is a function, not a variable");
    const Scalar v = scalar(var_name, name);
    if (v.is_string) fail(name, "type mismatch: a FOR variable is numeric");
    expect_op("=");
    Expr* start = numeric_expression();
    expect_word("TO");
    Expr* limit = numeric_expression();
    Expr* step = nullptr;
    if (accept_word("STEP")) step = numeric_expression();
    if (classic() && !raw_ && !activation_) return classic_for(at, var_name, v, start, limit, step);

    OpenBlock b{Block::for_loop, at.line, at.col};
    b.var_name = var_name;
    b.var = v.index;
    b.var_type = v.type;
    b.end = code_.new_label();
    b.loop_node = current_loop_node();
    std::uint64_t here = position(at.line, at.col);
    bool wraps = false;
    if (integral_type(v.type)) {
        double s = step ? step->number : 1;
        double next = limit->number + s;
        wraps = !(limit->kind == Ex::number && (!step || step->kind == Ex::number) && next <= type_maximum(v.type) &&
                  next >= type_minimum(v.type));
    }
    if (wraps || std::find(options_.counted_fors.begin(), options_.counted_fors.end(), here) != options_.counted_fors.end()) {
        b.counted = true;
        b.loop.incr = code_.new_label();
        b.loop.body = code_.new_label();
        prepare_counted(b.loop, v, limit, step, false);
        emit_counted_start(b.loop, start, b.end);
        push_block(std::move(b));
        return;
    }
    std::size_t fors = 0;
    for (const OpenBlock& o : blocks_) fors += o.kind == Block::for_loop && !o.counted;
    if (fors >= kMaxForNesting) fail(at, "FOR loops nested too deeply (the runtime holds 100)");
    loop_nodes_.push_back(LoopNode{b.loop_node, at.line, at.col, false});
    b.loop_node = int(loop_nodes_.size() - 1);

    Operand start_code = num(*start);
    emit_let(v.type, v.index, start_code);
    bool limit_literal = limit->kind == Ex::number;
    std::uint16_t limit_var = 0;
    if (!limit_literal) {
        limit_var = fresh_number();
        Operand value = num(*limit);
        emit_let(v.type, limit_var, value);
    }
    double s = step ? step->number : 1;
    if (!step || (step->kind == Ex::number && step_fits(s))) {
        emit_for_literal(std::int16_t(s));
        b.step_value = s;
    } else {
        std::uint16_t h = fresh_number();
        Operand value = num(*step);
        emit_let(v.type, h, value);
        code_.statement(stmt_FOR);
        code_.u8(rt::kind_byte::variable_step);
        code_.u16(h);
        b.step_in_variable = true;
        b.step_var = h;
    }
    b.top = code_.new_label();
    code_.place(b.top);
    Operand test = begin_operand();
    variable_items(v.index);
    if (limit_literal) literal_items(limit->number);
    else variable_items(limit_var);
    ops_.push_back(ni::loop_test);
    emit_if_not(false, end_operand(test), b.end);
    push_block(std::move(b));
}

// next -> NEXT [name {, name}]
void Compiler::next_statement(const Token& at) {
    if (classic() && !raw_ && !activation_) return classic_next(at);
    do {
        Token name = peek();
        OpenBlock& b = current_block(Block::for_loop, at, "NEXT without FOR");
        if (!at_statement_end()) {
            if (name.kind != Tok::Name) {
                blocks_.pop_back();  // closed all the same: not reported again at the end
                fail(name, b.var_name.empty() ? std::string("expected a variable's name after NEXT")
                                              : "expected the name of the FOR's variable " + std::string(b.var_name));
            }
            std::string_view var_name = expect_name();
            const Scalar& v = scalar(var_name, name);
            if (!b.broken && (v.is_string || v.index != b.var)) {
                // The loop counts as closed, so that it is not reported again at the end.
                std::string message = "NEXT " + std::string(var_name) + " does not match FOR " + std::string(b.var_name) +
                                      " (line " + std::to_string(b.line) + ")";
                blocks_.pop_back();
                fail(name, message);
            }
        }
        if (b.broken) {
        } else if (b.counted) {
            emit_counted_next(b.loop);
        } else {
            Operand step = begin_operand();
            variable_items(b.var);
            if (b.step_in_variable) variable_items(b.step_var);
            else literal_items(b.step_value);
            ops_.push_back(ni::add);
            emit_let(b.var_type, b.var, end_operand(step));
            emit_goto(b.top);
        }
        code_.place(b.end);
        blocks_.pop_back();
    } while (accept_op(","));
}

// while -> WHILE expr
void Compiler::while_statement(const Token& at) {
    OpenBlock b{Block::while_loop, at.line, at.col};
    b.top = code_.new_label();
    b.end = code_.new_label();
    code_.place(b.top);
    Expr* cond = numeric_expression();
    jump_unless(*cond, b.end);
    push_block(std::move(b));
}

// wend -> WEND
void Compiler::wend_statement(const Token& at) {
    OpenBlock& b = current_block(Block::while_loop, at, "WEND without WHILE");
    emit_goto(b.top);
    code_.place(b.end);
    blocks_.pop_back();
}

// do -> DO [WHILE expr | UNTIL expr]
void Compiler::do_statement(const Token& at) {
    OpenBlock b{Block::do_loop, at.line, at.col};
    b.top = code_.new_label();
    b.end = code_.new_label();
    code_.place(b.top);
    if (accept_word("WHILE")) {
        Expr* cond = numeric_expression();
        jump_unless(*cond, b.end);
    } else if (accept_word("UNTIL")) {
        Expr* cond = numeric_expression();
        jump_if(*cond, b.end);
    }
    push_block(std::move(b));
}

// loop -> LOOP [WHILE expr | UNTIL expr]
void Compiler::loop_statement(const Token& at) {
    OpenBlock& b = current_block(Block::do_loop, at, "LOOP without DO");
    Label top = b.top, end = b.end;
    try {
        if (accept_word("WHILE")) {
            Expr* cond = numeric_expression();
            jump_if(*cond, top);
        } else if (accept_word("UNTIL")) {
            Expr* cond = numeric_expression();
            jump_unless(*cond, top);
        } else {
            emit_goto(top);
        }
    } catch (const StatementError&) {
        // A LOOP whose condition has an error still closes its DO.
        code_.place(end);
        blocks_.pop_back();
        throw;
    }
    code_.place(end);
    blocks_.pop_back();
}

// exit -> EXIT FOR | EXIT DO
// EXIT leaves a loop with a test that always fails: NaN against anything fails the
// loop test, which pops the FOR record and jumps in one statement. EXIT DO pops the
// records of the FOR loops it leaves on its way out.
void Compiler::exit_statement(const Token& at) {
    auto pop_and_jump = [&](Label target) {
        Operand test = begin_operand();
        literal_items(std::numeric_limits<double>::quiet_NaN());
        literal_items(0);
        ops_.push_back(ni::loop_test);
        emit_if_not(false, end_operand(test), target);
    };
    if (accept_word("FOR")) {
        if (classic() && !raw_ && !activation_) return exit_classic_for(at);
        OpenBlock* b = innermost(Block::for_loop);
        if (!b) fail(at, "EXIT FOR outside a FOR loop");
        if (b->counted) emit_goto(b->end);
        else pop_and_jump(b->end);
        return;
    }
    if (accept_word("DO")) {
        std::size_t p = 0;
        OpenBlock* b = innermost(Block::do_loop, &p);
        if (!b) fail(at, "EXIT DO outside a DO loop");
        Label end = b->end;
        std::size_t fors = 0;
        for (std::size_t i = p + 1; i < blocks_.size(); ++i) fors += blocks_[i].kind == Block::for_loop && !blocks_[i].counted;
        for (std::size_t k = 0; k + 1 < fors; ++k) {
            Label on = code_.new_label();
            pop_and_jump(on);
            code_.place(on);
        }
        if (fors == 0) emit_goto(end);
        else pop_and_jump(end);
        return;
    }
    if (at_word("SUB") || at_word("FUNCTION") || at_word("DEF")) return exit_procedure(at);
    fail_here("expected FOR, DO, SUB, FUNCTION or DEF after EXIT");
}

// --- SELECT CASE: the value in a hidden variable (one per nesting depth: a value is
// only tested before its branch runs), each CASE one test that skips to the next.

// select -> SELECT CASE expr
void Compiler::select_statement(const Token& at) {
    expect_word("CASE");
    Expr* value = expression();
    OpenBlock b{Block::select_block, at.line, at.col};
    b.select_string = value->is_string();
    if (value->is_string()) {
        b.select_var = select_variable(select_depth_, true);
        Operand v = str(*value);
        emit_let_string(b.select_var, v);
    } else {
        b.select_var = select_variable(select_depth_, false);
        Operand v = num(*value);
        emit_let(rt::type_code::f64, b.select_var, v);
    }
    b.end = code_.new_label();
    push_block(std::move(b));
    ++select_depth_;
}

Expr* Compiler::selector(const OpenBlock& b, const Token& at) {
    Expr* e = node(b.select_string ? Ex::str_var : Ex::num_var, b.select_string ? VType::string : VType::double_, at);
    e->index = b.select_var;
    e->var_type = rt::type_code::f64;
    if (b.broken) e->type = VType::error;
    return e;
}

// case -> CASE ELSE | CASE item {, item}   item -> expr | expr TO expr | IS comparison expr
void Compiler::case_statement(const Token& at) {
    OpenBlock& b = current_block(Block::select_block, at, "CASE outside SELECT CASE");
    if (b.seen_else) fail(at, "CASE after CASE ELSE");
    if (b.seen_case && !b.broken) emit_goto(b.end);
    if (b.has_next) code_.place(b.next);
    b.has_next = false;
    b.seen_case = true;
    if (accept_word("ELSE")) {
        b.seen_else = true;
        return;
    }
    Expr* cond = nullptr;
    do {
        Token item = peek();
        Expr* test;
        if (accept_word("IS")) {
            std::optional<Op> found = at_comparison();
            if (!found) fail_here("expected a comparison after CASE IS");
            Token op = next();
            Expr* sel = selector(blocks_.back(), item);
            test = binary(*found, sel, expression(), op);
        } else {
            Expr* first = expression();
            if (at_word("TO")) {
                Token to = next();
                Expr* last = expression();
                Expr* low = binary(Op::greater_equal, selector(blocks_.back(), item), first, to);
                Expr* high = binary(Op::less_equal, selector(blocks_.back(), item), last, to);
                test = binary(Op::op_and, low, high, to);
            } else {
                test = binary(Op::equal, selector(blocks_.back(), item), first, item);
            }
        }
        cond = cond ? binary(Op::op_or, cond, test, item) : test;
    } while (accept_op(","));
    OpenBlock& open = blocks_.back();
    open.next = code_.new_label();
    open.has_next = true;
    jump_unless(*cond, open.next);
}

// on -> ON expr (GOTO | GOSUB) label {, label}
// n rounded, then one test per target; an n that names no target goes on with the
// next statement.
void Compiler::on_statement(const Token& at) {
    // Event and error trapping: ON ERROR, ON KEY(n), ON TIMER(n), ...
    for (std::string_view event : {"ERROR", "KEY", "TIMER", "PEN", "PLAY", "STRIG", "COM", "UEVENT"})
        if (peek().kind == Tok::Name && peek().text == event)
            fail(at, "ON " + std::string(event) + " is not available in this language");
    Expr* value = numeric_expression();
    bool gosub = accept_word("GOSUB");
    if (!gosub) expect_word("GOTO");
    std::vector<Label> targets;
    do {
        targets.push_back(label_ref(next()));
    } while (accept_op(","));
    std::uint16_t n = hidden_number("#ON").index;
    // Microsoft BASIC rounds a half upward here (ON 2.5 is the third), as the runtime's
    // CINT rounds a positive half; QBasic rounds it to even.
    emit_let(rt::type_code::f64, n, num(*(classic() ? raw_call("CINT", value) : round_whole(value))));
    Label end = code_.new_label();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        auto test = [&](std::uint8_t op) {
            Operand t = begin_operand();
            ops_.push_back(ni::variable);
            ops_.push_back(std::uint8_t(n));
            ops_.push_back(std::uint8_t(n >> 8));
            literal_items(double(k + 1));
            ops_.push_back(op);
            return end_operand(t);
        };
        if (!gosub) {
            emit_if_not(false, test(ni::not_equal), targets[k]);
            continue;
        }
        Label skip = code_.new_label();
        emit_if_not(false, test(ni::equal), skip);
        emit_gosub_returning(targets[k]);
        emit_goto(end);
        code_.place(skip);
    }
    code_.place(end);
}

// goto -> GOTO label
void Compiler::goto_statement(const Token&) { emit_goto(label_ref(next())); }

// gosub -> GOSUB label
void Compiler::gosub_statement(const Token&) { emit_gosub_returning(label_ref(next())); }

// return -> RETURN [label]
// RETURN to a line (Microsoft BASIC: the GOSUB's return address is dropped, then a
// GOTO) sets a hidden number to the target's place in a table and returns; after every
// GOSUB of a program that has one, a test sends a set number on to the table, which
// clears it and jumps.
void Compiler::return_statement(const Token&) {
    note_leaving_every_loop();
    if (!at_statement_end()) {
        Label target = label_ref(next());
        std::size_t k = 0;
        while (k < return_targets_.size() && return_targets_[k] != target) ++k;
        if (k == return_targets_.size()) return_targets_.push_back(target);
        if (return_to_ == 0) return_to_ = hidden_number("#RETURN").index;
        emit_let(rt::type_code::f64, return_to_, literal(double(k + 1)));
        note_jump(target, false);
    }
    code_.statement(stmt_RETURN);
}

void Compiler::emit_gosub_returning(Label target) {
    emit_gosub(target);
    if (!options_.return_to_line) return;
    if (return_to_ == 0) return_to_ = hidden_number("#RETURN").index;
    Operand none = begin_operand();
    variable_items(return_to_);
    literal_items(0);
    ops_.push_back(ni::equal);
    emit_if_not(false, end_operand(none), support("return to a line"));
}

// The table of RETURN's lines: the one whose place the hidden number holds.
void Compiler::return_to_a_line() {
    for (std::size_t k = 0; k < return_targets_.size(); ++k) {
        Label other = code_.new_label();
        Operand is_it = begin_operand();
        variable_items(return_to_);
        literal_items(double(k + 1));
        ops_.push_back(ni::equal);
        emit_if_not(false, end_operand(is_it), other);
        emit_let(rt::type_code::f64, return_to_, literal(0));
        emit_goto(return_targets_[k]);
        code_.place(other);
    }
}

}  // namespace tlc

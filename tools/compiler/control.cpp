// IF, the loops, SELECT CASE and the jumps: each block's labels live on the block
// stack until the statement that closes it.
#include <cmath>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

constexpr std::size_t kMaxForNesting = 100;  // the runtime's FOR stack
constexpr int kMaxIfNesting = 40;

bc::Num nan_literal() { return bc::Num::f64(std::numeric_limits<double>::quiet_NaN()); }

bc::Bytes call_head_bytes(rt::Opcode code) { return {rt::marker::call, code.group, code.code}; }

}  // namespace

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

OpenBlock& Compiler::current_block(Block kind, const Token& at, const char* message) {
    if (blocks_.empty() || blocks_.back().kind != kind) fail(at, message);
    return blocks_.back();
}

void Compiler::elseif_statement(const Token& at) {
    current_block(Block::if_block, at, "ELSEIF without IF");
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
    OpenBlock& b = current_block(Block::if_block, at, "ELSE without IF");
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
        OpenBlock& b = current_block(Block::if_block, at, "END IF without IF");
        if (!b.next.empty()) body_.label(b.next);
        body_.label(b.end);
        blocks_.pop_back();
        return;
    }
    if (accept_word("SELECT")) {
        OpenBlock& b = current_block(Block::select_block, at, "END SELECT without SELECT CASE");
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
        OpenBlock& b = current_block(Block::for_loop, at, "NEXT without FOR");
        if (!at_statement_end()) {
            std::string var_name = expect_name();
            const Scalar& v = scalar(var_name, name);
            if (v.is_string || v.index != b.var) {
                // The loop counts as closed, so that it is not reported again at the end.
                std::string message = "NEXT " + var_name + " does not match FOR " + b.var_name + " (line " +
                                      std::to_string(b.line) + ")";
                blocks_.pop_back();
                fail(name, message);
            }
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
    current_block(Block::while_loop, at, "WEND without WHILE");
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
    current_block(Block::do_loop, at, "LOOP without DO");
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
    current_block(Block::select_block, at, "CASE outside SELECT CASE");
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
            std::optional<Op> found = at_comparison();
            if (!found) fail_here("expected a comparison after CASE IS");
            Token op = next();
            test = binary(*found, selector(blocks_.back(), item), expression(), op);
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

void Compiler::on_statement() {
    ExprPtr value = numeric_expression();
    bool gosub = accept_word("GOSUB");
    if (!gosub) expect_word("GOTO");
    std::vector<std::string> targets;
    do {
        targets.push_back(label_ref(next()));
    } while (accept_op(","));
    std::uint16_t n = hidden_number("#ON").index;
    bc::Bytes rounded = call_head_bytes(fn_CINT);
    bc::append(rounded, num(*value).encode());
    body_.let(rt::type_code::f64, n, bc::Num::raw(rounded));
    std::string end = new_label();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        bc::Num differs = bc::binary(bc::Num::var(n), literal(double(k + 1)), rt::numeric_item::not_equal);
        if (!gosub) {
            body_.if_not(differs, targets[k]);
            continue;
        }
        std::string skip = new_label();
        body_.if_not(bc::binary(bc::Num::var(n), literal(double(k + 1)), rt::numeric_item::equal), skip);
        body_.gosub(targets[k]);
        body_.go_to(end);
        body_.label(skip);
    }
    body_.label(end);
}

void Compiler::goto_statement(bool gosub) {
    std::string target = label_ref(next());
    if (gosub) body_.gosub(target);
    else body_.go_to(target);
}

}  // namespace tlc

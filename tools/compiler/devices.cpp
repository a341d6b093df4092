// Statements read by their source form in the code list (graphics, MP3, SHELL, KILL,
// SLEEP, CLS...), and LINE's boxes: operands in the runtime's order, with the values
// of the operands a program may leave out.
#include <cstdlib>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

}  // namespace

std::span<const StatementRule> Compiler::device_rules() {
    static const StatementRule rules[] = {
        {"BEEP", &Compiler::beep_statement},
        {"KEY", &Compiler::key_statement},
        {"PRESET", &Compiler::preset_statement},
    };
    return rules;
}

// beep -> BEEP: the console's bell, byte 7, which moves no cursor.
void Compiler::beep_statement(const Token&) {
    Operand o = begin_operand();
    Expr bell;
    bell.kind = Ex::text;
    bell.type = VType::string;
    bell.text = "\x07";
    str_items(bell);
    emit_print(true, end_operand(o));
}

// key -> KEY OFF: the console shows no line of function keys, so there is none to
// hide. The keys' texts and their events are not available.
void Compiler::key_statement(const Token& word) {
    if (accept_word("OFF")) return;
    fail(word, at_word("ON") ? "KEY ON is not available in this language" : "KEY is not available in this language");
}

// preset -> PRESET ( expr , expr ) [, expr]: PSET in the background colour 0 unless
// a colour is given.
void Compiler::preset_statement(const Token&) {
    Operand x, y;
    coordinate_pair(x, y);
    Operand colour = accept_op(",") ? num(*numeric_expression()) : literal(0);
    code_.statement(stmt_PSET);
    for (Operand o : {x, y, colour}) put(o);
}

// form -> the operands of the statement's source form (core/source_forms.def):
// N and S expressions, punctuation, [optional parts] with the values they default to,
// and +V operands the source never writes.
void Compiler::form_statement(const Token& word) {
    const StatementForm& f = *word.word->statement;
    std::string_view form = f.form;
    Operand operands[8];
    std::size_t count = 0;
    auto add = [&](Operand o) {
        if (count == std::size(operands)) fail(word, "internal error: too many operands in the form of " + std::string(f.word));
        operands[count++] = o;
    };
    auto value_at = [&](std::size_t i) {  // the number after '=' or '+' at i
        return std::strtod(std::string(form.substr(i + 1, form.find_first_of("],+", i + 1) - (i + 1))).c_str(), nullptr);
    };
    for (std::size_t i = 0; i < form.size(); ++i) {
        char c = form[i];
        if (c == 'N') {
            add(num(*numeric_expression()));
        } else if (c == 'S') {
            add(str(*string_expression()));
        } else if (c == '+') {
            add(literal(value_at(i)));
            while (i + 1 < form.size() && form[i + 1] != ',' && form[i + 1] != '[' && form[i + 1] != '+') ++i;
        } else if (c == '=') {
            while (i + 1 < form.size() && form[i + 1] != ']') ++i;
        } else if (c == '[') {
            // The optional part is there when its first item is: its punctuation, or
            // an operand before the statement's end.
            char first = i + 1 < form.size() ? form[i + 1] : ']';
            bool present = (first == 'N' || first == 'S') ? !at_statement_end() : at_op(std::string_view(&form[i + 1], 1));
            if (present) continue;
            std::size_t close = form.find(']', i);
            for (std::size_t k = i + 1; k < close; ++k)
                if ((form[k] == 'N' || form[k] == 'S') && k + 1 < close && form[k + 1] == '=') add(literal(value_at(k + 1)));
            i = close;
        } else if (c == ']') {
            continue;
        } else {
            // The last operand of PSET, CIRCLE and PAINT is the colour, which QBasic
            // lets a program leave out for the current one.
            bool colour_last = i + 2 <= form.size() && form[i + 1] == 'N' && (i + 2 == form.size() || form[i + 2] == '+');
            if (c == ',' && colour_last && at_statement_end())
                fail_here(std::string(f.word) + " in the current colour is not available in this language: give the colour");
            expect_op(std::string_view(&form[i], 1));
        }
    }
    // QBasic's further operands, which the runtime's statements do not have.
    if (at_op(",")) {
        if (f.word == "CIRCLE") fail_here("CIRCLE's start and end angles and aspect are not available in this language");
        if (f.word == "PAINT") fail_here("PAINT's border colour and tile are not available in this language");
    }
    code_.statement(f.code);
    for (std::size_t i = 0; i < count; ++i) put(operands[i]);
}

// coordinates -> ( expr , expr )
void Compiler::coordinate_pair(Operand& x, Operand& y) {
    expect_op("(");
    Expr* ex = numeric_expression();
    expect_op(",");
    Expr* ey = numeric_expression();
    expect_op(")");
    x = num(*ex);
    y = num(*ey);
}

// line -> LINE coordinates - coordinates , expr [, B | , BF]
void Compiler::line_graphics(const Token&) {
    Operand x1, y1, x2, y2;
    if (at_op("-") || at_word("STEP"))
        fail_here("LINE from the last point drawn is not available in this language: give both points");
    coordinate_pair(x1, y1);
    expect_op("-");
    if (at_word("STEP")) fail_here("STEP (a point relative to the last one) is not available in this language");
    coordinate_pair(x2, y2);
    if (at_statement_end() || (at_op(",") && peek(1).kind == Tok::Op && peek(1).text == ","))
        fail_here("LINE in the current colour is not available in this language: give the colour");
    expect_op(",");
    Operand colour = num(*numeric_expression());
    rt::Opcode code = stmt_LINE;
    if (accept_op(",")) {
        if (accept_word("B")) code = stmt_RECT;
        else if (accept_word("BF")) code = stmt_RECTFILL;
        else if (at_op(",")) fail_here("LINE's style is not available in this language");
        else fail_here("expected B or BF");
    }
    if (at_op(",")) fail_here("LINE's style is not available in this language");
    code_.statement(code);
    for (Operand o : {x1, y1, x2, y2, colour}) put(o);
}

}  // namespace tlc

// Printing: PRINT, PRINT #, WRITE, WRITE #, PRINT USING, and the number format.
//
// A PRINT statement builds its whole output in the hidden string #PL$ and writes it
// with one runtime PRINT (or one PUT to a file): each item is appended by a support
// routine that keeps the column #PC (0 at the start of a line), so that a comma moves
// to the next 14-column zone, TAB and SPC know where they are, POS(0) reads it, and an
// item that does not fit in what is left of the 80-column line starts a new one. A
// file's column is kept in the hidden array #FC by file number, and a file's lines
// are unlimited (#PF = 1 while a file is printed to).
#include <cmath>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

}  // namespace

std::span<const StatementRule> Compiler::printing_rules() {
    static const StatementRule rules[] = {
        {"PRINT", &Compiler::print_statement},
        {"WRITE", &Compiler::write_statement},
        {"CLS", &Compiler::cls_statement},
        {"SCREEN", &Compiler::screen_statement},
    };
    return rules;
}

// A number's text as PRINT shows it, without the blank after it; WRITE's form has no
// blank before a non-negative number either. A whole number below 10^6 is the
// runtime's own text; where that is known before the program runs, the text is built
// in line, else a pre-statement tests the value and calls the format routine only for
// the others (hoist_format).
Expr* Compiler::format_number(Expr* value, bool write_form) {
    Token at = peek();
    if (value->kind == Ex::number && value->number == std::trunc(value->number) && std::fabs(value->number) < 1e6) {
        std::string text = std::to_string(std::int64_t(value->number));
        if (!write_form && value->number >= 0) text = " " + text;
        return text_node(keep_text(text), at);
    }
    NumberFacts facts = number_facts(*value);
    if (facts.whole && facts.bound < 1e6) {
        if (write_form) return raw_call("STR$", plus_zero(value));
        if (facts.nonnegative) return binary(Op::add, text_node(" ", at), raw_call("STR$", value), at);
        return blank_and_text(computed_once(value));
    }
    Expr* r = routine_call(value->type == VType::single ? "format single" : "format double", VType::string, value);
    r->number = facts.whole ? 1 : 0;
    if (write_form) r = raw_call("LTRIM$", r);
    r->type = VType::string;
    return r;
}

// LEFT$(" ", 1 + (v < 0)) + STR$(v): v is read twice, so it is a variable or a literal.
Expr* Compiler::blank_and_text(Expr* v) {
    Token at = peek();
    Expr* blank = raw_call("LEFT$", text_node(" ", at),
                           binary(Op::add, number_node(1, at, VType::integer), binary(Op::less, v, number_node(0, at), at), at));
    return binary(Op::add, blank, raw_call("STR$", plus_zero(v)), at);
}

namespace {

// Whether a computation may make a negative zero: a product or quotient of a zero and
// a negative number, FIX of one (VAL("-0") is left as it is: VAL is too common to pay). A variable counts as none (what it holds is
// not known here), and so does a product with a positive literal of a value that is
// none (i * 3), so that the common items print as they did.
bool may_be_negative_zero(const Expr& e) {
    if (e.is_string() || e.is_error() || e.type == VType::integer || e.type == VType::long_) return false;
    auto positive = [](const Expr& x) { return x.kind == Ex::number && x.number > 0; };
    switch (e.kind) {
        case Ex::number: return e.number == 0 && std::signbit(e.number);
        case Ex::temp: return may_be_negative_zero(*e.args[0]);
        case Ex::binary:
            switch (e.op) {
                case Op::multiply:
                    if (positive(*e.args[1])) return may_be_negative_zero(*e.args[0]);
                    if (positive(*e.args[0])) return may_be_negative_zero(*e.args[1]);
                    return true;
                case Op::divide:
                    if (positive(*e.args[1])) return may_be_negative_zero(*e.args[0]);
                    return true;
                case Op::add:
                case Op::subtract:
                case Op::power: return may_be_negative_zero(*e.args[0]);
                default: return false;
            }
        case Ex::call: {
            std::string_view fn = e.fn->spelling;
            if (fn == "FIX") return true;
            if (fn == "CSNG" || fn == "CDBL" || fn == "SIN" || fn == "TAN" || fn == "SQR") return may_be_negative_zero(*e.args[0]);
            return false;
        }
        default: return false;
    }
}

}  // namespace

// v + 0 for a value that may be a negative zero (-2 * 0, FIX(-.5)), whose runtime text
// would be "-0": BASIC shows it as 0.
Expr* Compiler::plus_zero(Expr* v) {
    if (!may_be_negative_zero(*v)) return v;
    // Built here, not by binary: the sum needs no rounding to single in either dialect.
    Token at = peek();
    Expr* e = node(Ex::binary, v->type, at);
    e->op = Op::add;
    e->args[0] = v;
    e->args[1] = number_node(0, at, VType::integer);
    e->nargs = 2;
    set_height(*e, at.line, at.col);
    return e;
}

// A number's text into a hidden string before the statement: the value tested (a
// variable as it is, anything else through #A0), the runtime's text for a whole number
// below 10^6, the format routine for any other. e.number is 1 when the value is known
// to be whole.
void Compiler::hoist_format(Expr& e) {
    Expr* a = e.args[0];
    hoist(*a);
    Token at = peek();
    std::uint16_t a0 = hidden_number("#A0").index;
    Expr* v = a;
    if (a->kind != Ex::num_var) {
        emit_let(rt::type_code::f64, a0, num(*plus_zero(a)));
        v = hidden_read("#A0", VType::double_);
    }
    Label slow = code_.new_label(), done = code_.new_label();
    Expr* small = binary(Op::less, raw_call("ABS", v), number_node(1000000, at), at);
    if (e.number == 0) small = binary(Op::op_and, binary(Op::equal, raw_call("FIX", v), v, at), small, at);
    emit_if_not(false, num(*small), slow);
    std::uint16_t t = temp_string();
    emit_let_string(t, str(*blank_and_text(v)));
    emit_goto(done);
    code_.place(slow);
    if (v == a) emit_let(rt::type_code::f64, a0, num(*v));
    emit_gosub(support(e.text));
    emit_let_string(t, str(*hidden_read("#R$", VType::string)));
    code_.place(done);
    e.hoisted = t;
}

// A call of a function that reads the keyboard or standard input: what PRINT has
// gathered is written before it runs.
bool Compiler::reads_input(const Expr& e) const {
    if (e.kind == Ex::call && e.fn &&
        (e.fn->spelling == "INKEY$" || e.fn->spelling == "INPUT$" || e.fn->spelling == "WAITKEY$"))
        return true;
    for (int i = 0; i < e.nargs; ++i)
        if (e.args[i] && reads_input(*e.args[i])) return true;
    return false;
}

// #PL$ written: to the console with PRINT, or to file n with PUT at its position; the
// line end (CR LF on the console, LF in a file) with it.
void Compiler::print_flush(bool file, Expr* file_number, bool line_end) {
    Token at = peek();
    std::uint16_t pl = hidden_string("#PL$").index;
    Expr* text = hidden_read("#PL$", VType::string);
    if (line_end) {
        text = binary(Op::add, text, text_node(file ? "\n" : "\r\n", at), at);
    }
    if (file) {
        if (line_end) emit_let_string(pl, str(*text));
        write_file_text(*file_number, pl);
    } else {
        // A graphics screen draws a text's control characters: there the lines are
        // written one by one, each ended by the runtime's line end.
        Label graphics = code_.new_label(), done = code_.new_label();
        emit_if_not(false, num(*binary(Op::equal, hidden_read("#SM", VType::integer), number_node(0, at), at)), graphics);
        emit_print(true, str(*text));
        emit_goto(done);
        code_.place(graphics);
        if (line_end) emit_let_string(pl, str(*text));
        emit_gosub(support("print graphics"));
        code_.place(done);
    }
    Operand empty = begin_operand();
    str_items(*text_node("", at));
    emit_let_string(pl, end_operand(empty));
    // A file's column is kept by the statement (#PC stands for it while it prints).
    if (line_end && !file) emit_let(rt::type_code::f64, hidden_number("#PC").index, literal(0));
}

// The text of hidden string `text` written to file n at its current position, by the
// files' own routine.
void Compiler::write_file_text(Expr& file_number, std::uint16_t text) {
    Operand n = num(file_number);
    Expr* t = node(Ex::str_var, VType::string, peek());
    t->index = text;
    emit_file_text(n, str(*t));
}

void Compiler::console_text(Expr& text) {
    emit_let_string(hidden_string("#PT$").index, str(text));
    emit_gosub(support("print append"));
}

// print -> (PRINT | ?) [# expr ,] [USING expr ;] {item | , | ; | TAB ( expr ) | SPC ( expr )}
// Items may stand side by side without a separator (PRINT "A" X); the line ends
// unless the last thing is a separator, TAB or SPC.
void Compiler::print_statement(const Token&) {
    if (raw_) {  // support text: the runtime's PRINT of one text, or its line end
        if (at_statement_end()) return emit_line_end();
        Expr* e = string_expression();
        emit_print(true, str(*e));
        return;
    }
    Expr* file_number = nullptr;
    if (accept_op("#")) {
        file_number = numeric_expression();
        expect_op(",");
    }
    Expr* format = nullptr;
    if (accept_word("USING")) {
        format = string_expression();
        expect_op(";");
    }
    if (!file_number && !format && at_statement_end()) {  // PRINT alone: the runtime's line end
        emit_line_end();
        emit_let(rt::type_code::f64, hidden_number("#PC").index, literal(0));
        return;
    }
    print_items(file_number != nullptr, file_number, format);
}

// With USING, the items are formatted by the fields of the format, which is used
// again from its start when the items outlast its fields; , and ; only separate them.
// The files' columns by file number: a hidden array of the prologue.
const Array& Compiler::file_columns() {
    Array& a = hidden_array("#FC");
    a.type = rt::type_code::f64;
    return a;
}

void Compiler::file_column_zero(Expr* file_number) {
    Target t;
    t.element = true;
    t.index = file_columns().index;
    t.type = rt::type_code::f64;
    Operand sub = num(*file_number);
    code_.statement(stmt_LET);
    put_ref(t, sub);
    put(literal(0));
}

void Compiler::print_items(bool file, Expr* file_number, Expr* format) {
    Token at = peek();
    if (format) {
        if (format->is_error()) throw StatementError{};
        emit_let_string(hidden_string("#UF$").index, str(*format));
        emit_let(rt::type_code::f64, hidden_number("#UW").index, literal(1));
    }
    std::uint16_t pc = hidden_number("#PC").index;
    if (file) {
        // The file's column becomes the column, for the length of the statement.
        file_columns();
        emit_let(rt::type_code::f64, hidden_number("#PS").index, num(*hidden_read("#PC", VType::integer)));
        Expr* column = node(Ex::num_elem, VType::integer, at);
        column->index = find_array("#FC")->index;
        column->args[0] = file_number;
        column->nargs = 1;
        emit_let(rt::type_code::f64, pc, num(*column));
        emit_let(rt::type_code::f64, hidden_number("#PF").index, literal(1));
    }
    // The items appended one by one: the way of every PRINT that print_in_one does not take.
    auto append = [&](const PrintItem& item) {
        Expr* e = item.e;
        switch (item.kind) {
            case PrintItem::semicolon: return;
            case PrintItem::comma:
                if (!format) emit_gosub(support("print zone"));
                return;
            case PrintItem::tab:
            case PrintItem::spc:
                if (!e->is_error()) {
                    emit_let(rt::type_code::f64, hidden_number("#A0").index, num(*round_whole(e)));
                    emit_gosub(support(item.kind == PrintItem::tab ? "print tab" : "print spc"));
                }
                return;
            case PrintItem::value: break;
        }
        if (e->is_error()) return;
        if (!file && reads_input(*e)) print_flush(false, nullptr, false);
        if (format) {
            if (e->is_string()) emit_let_string(hidden_string("#A0$").index, str(*e));
            else emit_let(rt::type_code::f64, hidden_number("#A0").index, num(*e));
            emit_let(rt::type_code::f64, hidden_number("#UK").index, literal(e->is_string() ? 2 : 1));
            if (!e->is_string())
                emit_let(rt::type_code::f64, hidden_number("#UV").index,
                         literal(e->type == VType::integer || e->type == VType::long_ ? 0 : e->type == VType::single ? 7 : 15));
            emit_gosub(support("print using"));
        } else if (e->is_string()) {
            console_text(*e);
        } else if (e->kind == Ex::number || e->type == VType::integer) {
            Expr* text = binary(Op::add, format_number(e, false), text_node(" ", at), at);
            console_text(*text);
        } else {
            emit_let(rt::type_code::f64, hidden_number("#A0").index, num(*plus_zero(e)));
            emit_gosub(support(e->type == VType::single ? "print single" : "print double"));
        }
    };
    // The items are read first. An item whose reading wrote code (a run-time error of
    // the classic dialect) has the items before it appended ahead of that code, and the
    // rest are appended as they are read.
    std::vector<PrintItem> items;
    bool line_end = true, appending = false;
    auto add = [&](PrintItem item) {
        items.push_back(item);
        if (appending) append(item);
    };
    while (!at_statement_end()) {
        if (accept_op(";")) {
            add({PrintItem::semicolon, nullptr});
            line_end = false;
            continue;
        }
        if (accept_op(",")) {
            add({PrintItem::comma, nullptr});
            line_end = false;
            continue;
        }
        if (format && (at_word("TAB") || at_word("SPC"))) fail_here("TAB and SPC cannot stand in PRINT USING");
        if (at_word("TAB") || at_word("SPC")) {
            bool tab = next().text == "TAB";
            expect_op("(");
            Expr* n = numeric_expression();
            expect_op(")");
            add({tab ? PrintItem::tab : PrintItem::spc, n});
            line_end = false;
            continue;
        }
        CodeBuffer::Mark before = code_.mark();
        Expr* e = expression();
        if (!appending && code_.size() != before.at) {
            std::size_t split = code_.size();
            for (const PrintItem& item : items) append(item);
            code_.move_to_front(before, split);
            appending = true;
        }
        add({PrintItem::value, e});
        line_end = true;
    }
    if (!appending && !file && !format && line_end && print_in_one(items)) return;
    if (!appending)
        for (const PrintItem& item : items) append(item);
    if (file && line_end) emit_let(rt::type_code::f64, pc, literal(0));
    print_flush(file, file_number, line_end);
    if (file) {
        Target t;
        t.element = true;
        t.index = find_array("#FC")->index;
        t.type = rt::type_code::f64;
        t.subscript = file_number;
        Operand sub = num(*file_number);
        Operand v = num(*hidden_read("#PC", VType::integer));
        code_.statement(stmt_LET);
        put_ref(t, sub);
        put(v);
        emit_let(rt::type_code::f64, pc, num(*hidden_read("#PS", VType::integer)));
        emit_let(rt::type_code::f64, hidden_number("#PF").index, literal(0));
    }
}

// A tree that runs a procedure's code (which may print) or reads the column (POS):
// its value depends on what the items before it printed.
static bool depends_on_printing(const Expr& e, std::uint16_t column) {
    if (e.kind == Ex::user_call || e.kind == Ex::let_in || (e.kind == Ex::num_var && e.index == column)) return true;
    for (int i = 0; i < e.nargs; ++i)
        if (e.args[i] && depends_on_printing(*e.args[i], column)) return true;
    return false;
}

// A console PRINT that ends its line, of texts and numbers separated by ; only, whose
// texts are known to fit in the rest of the line: where the column leaves room for the
// longest they can be, the line is one runtime PRINT of one text, its line end joined;
// else the items are appended one by one as any PRINT's. The numbers' texts are made
// first, once, for both ways. False (nothing written) when the statement is not of
// that kind.
bool Compiler::print_in_one(std::vector<PrintItem>& items) {
    Token at = peek();
    int longest = 0;  // of the texts whose length is known before the program runs
    std::vector<Expr*> texts, measured;
    const std::uint16_t column_index = hidden_number("#PC").index;
    for (const PrintItem& item : items) {
        if (item.kind == PrintItem::semicolon) continue;
        Expr* e = item.e;
        if (item.kind != PrintItem::value || e->is_error() || reads_input(*e) ||
            depends_on_printing(*e, column_index))
            return false;
        if (e->is_string()) {
            if (e->kind == Ex::text) longest += int(e->text.size());
            else if (e->kind == Ex::str_var) measured.push_back(e);
            else return false;
            texts.push_back(e);
            continue;
        }
        Expr* text = format_number(e, false);
        NumberFacts facts = number_facts(*e);
        longest += 1 + (text->kind == Ex::text                    ? int(text->text.size())
                        : facts.whole && facts.bound < 1e6        ? 7
                        : e->type == VType::single                ? 14
                                                                  : 23);
        texts.push_back(binary(Op::add, text, text_node(" ", at), at));
    }
    if (texts.empty() || longest > 80) return false;
    for (Expr* t : texts) hoist(*t);
    Expr* column = hidden_read("#PC", VType::integer);
    for (Expr* m : measured) column = binary(Op::add, column, raw_call("LEN", m), at);
    Expr* fits = binary(Op::op_and, binary(Op::equal, hidden_read("#SM", VType::integer), number_node(0, at), at),
                        binary(Op::less_equal, column, number_node(80 - longest, at), at), at);
    Label slow = code_.new_label(), done = code_.new_label();
    emit_if_not(false, num(*fits), slow);
    // The line's parts joined left to right, neighbouring literals as one.
    std::vector<Expr*> parts;
    std::string joined;
    auto add_part = [&](Expr* part) {
        if (part->kind == Ex::text) return void(joined += part->text);
        if (!joined.empty()) parts.push_back(text_node(keep_text(std::move(joined)), at));
        joined.clear();
        parts.push_back(part);
    };
    for (Expr* t : texts) {
        if (t->kind == Ex::binary && t->is_string() && t->hoisted == Expr::kNotHoisted && t->args[1]->kind == Ex::text) {
            add_part(t->args[0]);  // a number's text and its blank
            add_part(t->args[1]);
        } else {
            add_part(t);
        }
    }
    add_part(text_node("\r\n", at));
    parts.push_back(text_node(keep_text(std::move(joined)), at));
    Expr* line = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) line = binary(Op::add, line, parts[i], at);
    emit_print(true, str(*line));
    emit_let(rt::type_code::f64, hidden_number("#PC").index, literal(0));
    emit_goto(done);
    code_.place(slow);
    for (Expr* t : texts) console_text(*t);
    print_flush(false, nullptr, true);
    code_.place(done);
    return true;
}

// screen -> SCREEN expr: the mode kept in #SM too, for PRINT (0 is text mode).
void Compiler::screen_statement(const Token&) {
    Expr* mode = numeric_expression();
    if (at_op(",")) fail_here("SCREEN's colour switch and pages are not available in this language");
    if (mode->is_error()) return;
    std::uint16_t sm = hidden_number("#SM").index;
    emit_let(rt::type_code::f64, sm, num(*mode));
    code_.statement(stmt_SCREEN);
    put(num(*hidden_read("#SM", VType::integer)));
}

// cls -> CLS: the screen cleared, PRINT's column 0.
void Compiler::cls_statement(const Token&) {
    code_.statement(stmt_CLS);
    emit_let(rt::type_code::f64, hidden_number("#PC").index, literal(0));
}

// write -> WRITE [# expr ,] [expr {, expr}]: texts in quotes, numbers without blanks,
// separated by commas; then the line end.
void Compiler::write_statement(const Token&) {
    Expr* file_number = nullptr;
    if (accept_op("#")) {
        file_number = numeric_expression();
        if (!at_statement_end()) expect_op(",");
    }
    bool file = file_number != nullptr;
    Token at = peek();
    Expr* line = nullptr;
    int count = 0;
    while (!at_statement_end()) {
        if (count++) expect_op(",");
        Expr* e = expression();
        if (e->is_error()) continue;
        Expr* item = e->is_string()
                         ? binary(Op::add, binary(Op::add, raw_call("CHR$", number_node(34, at)), e, at),
                                  raw_call("CHR$", number_node(34, at)), at)
                         : format_number(e, true);
        if (line) item = binary(Op::add, text_node(",", at), item, at);
        // Each item goes to #PL$ before the next is evaluated.
        Expr* joined = binary(Op::add, hidden_read("#PL$", VType::string), item, at);
        emit_let_string(hidden_string("#PL$").index, str(*joined));
        line = item;
    }
    print_flush(file, file_number, true);
    if (file) file_column_zero(file_number);
}

// --- support routines

// The number in #A0 as PRINT shows it, without the blank after it, into #R$: #FP
// significant digits (7 for a single, 16 for a double), the exponent letter #FX$.
// A single from 1 to 10^6 first: its fraction times 10^(7 - the digits before the
// point) is exact (24 bits times at most 15625), so rounding that product is rounding
// the last digit, and the runtime's text of the rounded fraction (at most six digits)
// gives the digits after the point. Where the six digits that the format routine tries
// first give the value back, these are the same digits (a single's half unit in the
// last place is below half the seventh digit's there). A fraction that rounds to 0 or
// to 1 goes to the format routine, and so does one below 10^-4 (whose text would be
// in exponent form).
void Compiler::emit_format_single() {
    compile_text(
        "#FA = ABS(#A0)\n"
        "IF #FA >= 1 AND #FA < 1000000 AND CSNG(#FA) = #FA THEN\n"
        "#FQ = FIX(#FA): #FD$ = STR$(#FQ): #FK = 10 ^ (7 - LEN(#FD$)): #FF = FIX((#FA - #FQ) * #FK + .5)\n"
        "IF #FF < #FK AND #FF * 10000 >= #FK THEN\n"
        "IF #A0 < 0 THEN #R$ = \"-\" + #FD$ + MID$(STR$(#FF / #FK), 2) ELSE #R$ = \" \" + #FD$ + MID$(STR$(#FF / #FK), 2)\n"
        "RETURN\n"
        "END IF\n"
        "END IF\n");
    emit_let(rt::type_code::f64, hidden_number("#FP").index, literal(7));
    compile_text("#FX$ = \"E\"\n");
    emit_goto(support("format number"));
}

void Compiler::emit_format_double() {
    emit_let(rt::type_code::f64, hidden_number("#FP").index, literal(16));
    compile_text("#FX$ = \"D\"\n");
    emit_goto(support("format number"));
}

// Whole numbers below 10^6 are the runtime's own text, and so are numbers from .01 to
// 10^6 that its six digits give back exactly (as the type's precision reads them).
// Others: the decimal exponent
// #FE, the value scaled to #FP digits and rounded (half away from zero), the zeros
// at the end dropped, its digits five at a time (the runtime's STR$ is exact below
// 10^6); fixed notation unless the exponent is beyond the digits or the zeros
// after the point with the digits exceed them by more than one.
void Compiler::emit_format_number() {
    compile_text(
        "#FA = ABS(#A0)\n"
        "IF #FA = FIX(#FA) AND #FA < 1000000 THEN\n"
        "IF #A0 < 0 THEN #R$ = STR$(#A0) ELSE #R$ = \" \" + STR$(#A0)\n"
        "RETURN\n"
        "END IF\n"
        "IF #FA - #FA <> 0 THEN #R$ = STR$(#A0): RETURN\n"
        // six digits or fewer between .01 and 10^6: the runtime's text is the one
        // QBasic shows once its 0 before the point is gone
        "IF #FA >= .01 AND #FA < 1000000 THEN\n"
        "#R$ = STR$(#A0)\n"
        "IF #FP = 7 THEN #FV = CSNG(VAL(#R$)) = CSNG(#A0) ELSE #FV = VAL(#R$) = #A0\n"
        "IF #FV THEN\n"
        "IF LEFT$(#R$, 1) = \"0\" THEN #R$ = MID$(#R$, 2) ELSE IF LEFT$(#R$, 2) = \"-0\" THEN #R$ = \"-\" + MID$(#R$, 3)\n"
        "IF #A0 >= 0 THEN #R$ = \" \" + #R$\n"
        "RETURN\n"
        "END IF\n"
        "END IF\n"
        "#FE = INT(LOG10(#FA))\n"
        "IF 10 ^ #FE > #FA THEN #FE = #FE - 1\n"
        "IF 10 ^ (#FE + 1) <= #FA THEN #FE = #FE + 1\n"
        // #FQ: the first #FP - 1 digits, a whole number below 10^15; #FF the exact
        // fraction after them (the scaling's rounding error #FR computed with
        // Veltkamp's split, so that the last digit is rounded right)
        "#FK = #FP - 2 - #FE: #FR = 0\n"
        "IF #FK > 300 THEN\n"
        "#FM = #FA * 1E+100 * 10 ^ (#FK - 100)\n"
        "ELSEIF #FK > 22 THEN\n"
        // two steps, the first one's error carried through the second
        "#FS = 1E+22: #FM = #FA * #FS: #FH = #FA: #FI = #FS: #FT = 134217729 * #FH: #FU = #FT - (#FT - #FH): #FV2 = #FH - #FU: #FT = 134217729 * #FI: #FW = #FT - (#FT - #FI): #FY = #FI - #FW: #FT = ((#FU * #FW - #FH * #FI) + #FU * #FY + #FV2 * #FW) + #FV2 * #FY: #FZ = #FT\n"
        "#FS = 10 ^ (#FK - 22): #FH = #FM: #FI = #FS: #FM = #FM * #FS: #FT = 134217729 * #FH: #FU = #FT - (#FT - #FH): #FV2 = #FH - #FU: #FT = 134217729 * #FI: #FW = #FT - (#FT - #FI): #FY = #FI - #FW: #FT = ((#FU * #FW - #FH * #FI) + #FU * #FY + #FV2 * #FW) + #FV2 * #FY: #FR = #FT + #FZ * #FS\n"
        "ELSEIF #FK >= 0 THEN\n"
        "#FS = 10 ^ #FK: #FM = #FA * #FS\n"
        "IF #FK <= 22 THEN #FH = #FA: #FI = #FS: #FT = 134217729 * #FH: #FU = #FT - (#FT - #FH): #FV2 = #FH - #FU: #FT = 134217729 * #FI: #FW = #FT - (#FT - #FI): #FY = #FI - #FW: #FT = ((#FU * #FW - #FH * #FI) + #FU * #FY + #FV2 * #FW) + #FV2 * #FY: #FR = #FT\n"
        "ELSE\n"
        "#FS = 10 ^ (-#FK): #FM = #FA / #FS\n"
        "IF #FK >= -22 THEN #FH = #FM: #FI = #FS: #FT = 134217729 * #FH: #FU = #FT - (#FT - #FH): #FV2 = #FH - #FU: #FT = 134217729 * #FI: #FW = #FT - (#FT - #FI): #FY = #FI - #FW: #FT = ((#FU * #FW - #FH * #FI) + #FU * #FY + #FV2 * #FW) + #FV2 * #FY: #FR = ((#FA - #FM * #FS) - #FT) / #FS\n"
        "END IF\n"
        "#FQ = FIX(#FM): #FF = (#FM - #FQ) + #FR\n"
        "IF #FF < 0 THEN #FQ = #FQ - 1: #FF = #FF + 1\n"
        "IF #FF >= 1 THEN #FQ = #FQ + 1: #FF = #FF - 1\n"
        // the last digit #FG, rounded half away from zero, carried into #FQ
        "#FF = #FF * 10: #FG = FIX(#FF): IF #FF - #FG >= .5 THEN #FG = #FG + 1\n"
        "IF #FG >= 10 THEN #FG = #FG - 10: #FQ = #FQ + 1\n"
        "IF #FQ >= 10 ^ (#FP - 1) THEN #FQ = #FQ / 10: #FE = #FE + 1\n"
        "IF #FQ < 10 ^ (#FP - 2) THEN #FQ = #FQ * 10 + #FG: #FG = 0: #FE = #FE - 1\n"
        // the zeros at the end dropped by eight, four, two and one: #FL digits are left
        "#FL = #FP\n"
        "IF #FG = 0 THEN\n"
        "#FL = #FP - 1\n"
        "IF #FQ = FIX(#FQ / 100000000) * 100000000 THEN #FQ = #FQ / 100000000: #FL = #FL - 8\n"
        "IF #FQ = FIX(#FQ / 10000) * 10000 THEN #FQ = #FQ / 10000: #FL = #FL - 4\n"
        "IF #FQ = FIX(#FQ / 100) * 100 THEN #FQ = #FQ / 100: #FL = #FL - 2\n"
        "IF #FQ = FIX(#FQ / 10) * 10 THEN #FQ = #FQ / 10: #FL = #FL - 1\n"
        "END IF\n"
        "#FD$ = \"\"\n"
        "DO WHILE #FQ >= 100000\n"
        "#FM = FIX(#FQ / 100000): #FR = #FQ - #FM * 100000\n"
        "IF #FR < 0 THEN #FM = #FM - 1: #FR = #FR + 100000\n"
        "#FD$ = MID$(STR$(#FR + 100000), 2) + #FD$: #FQ = #FM\n"
        "LOOP\n"
        "#FD$ = STR$(#FQ) + #FD$: IF #FG THEN #FD$ = #FD$ + CHR$(48 + #FG)\n"
        "IF #FE > #FP - 1 OR #FL - #FE > #FP + 1 THEN\n"
        "#R$ = LEFT$(#FD$, 1)\n"
        "IF #FL > 1 THEN #R$ = #R$ + \".\" + MID$(#FD$, 2)\n"
        "IF #FE < 0 THEN #R$ = #R$ + #FX$ + \"-\" ELSE #R$ = #R$ + #FX$ + \"+\"\n"
        "IF ABS(#FE) < 10 THEN #R$ = #R$ + \"0\"\n"
        "#R$ = #R$ + STR$(ABS(#FE))\n"
        "ELSEIF #FE >= 0 THEN\n"
        "IF #FL <= #FE + 1 THEN #R$ = #FD$ + STRING$(#FE + 1 - #FL, \"0\") ELSE #R$ = LEFT$(#FD$, #FE + 1) + \".\" + "
        "MID$(#FD$, #FE + 2)\n"
        "ELSE\n"
        "#R$ = \".\" + STRING$(-#FE - 1, \"0\") + #FD$\n"
        "END IF\n"
        "IF #A0 < 0 THEN #R$ = \"-\" + #R$ ELSE #R$ = \" \" + #R$\n");
}

// A number item: #A0 with its blanks appended. A whole number below 10^6 is the
// runtime's own text, the common case in four statements; any other is formatted.
void Compiler::emit_print_number(bool single) {
    Token at = peek();
    Expr* v = hidden_read("#A0", VType::double_);
    Label slow = code_.new_label();
    Expr* fast = binary(Op::op_and, binary(Op::equal, raw_call("FIX", v), v, at),
                        binary(Op::less, raw_call("ABS", v), number_node(1000000, at), at), at);
    emit_if_not(false, num(*fast), slow);
    Expr* blank = raw_call("LEFT$", text_node(" ", at),
                           binary(Op::add, number_node(1, at), binary(Op::less, v, number_node(0, at), at), at));
    Expr* text = binary(Op::add, binary(Op::add, blank, raw_call("STR$", plus_zero(v)), at), text_node(" ", at), at);
    std::uint16_t pt = hidden_string("#PT$").index;
    emit_let_string(pt, str(*text));
    emit_goto(support("print append"));
    code_.place(slow);
    emit_gosub(support(single ? "format single" : "format double"));
    emit_let_string(pt, str(*binary(Op::add, hidden_read("#R$", VType::string), text_node(" ", at), at)));
    emit_goto(support("print append"));
}

void Compiler::emit_print_single() { emit_print_number(true); }
void Compiler::emit_print_double() { emit_print_number(false); }

// #PT$ appended to the line: first a line end when it does not fit in what is left
// of the console's 80 columns (and the line is not empty).
void Compiler::emit_print_append() {
    compile_text(
        "IF #PF = 0 THEN IF #PC > 0 AND #PC + LEN(#PT$) > 80 THEN #PL$ = #PL$ + CHR$(13) + CHR$(10): #PC = 0\n"
        "#PL$ = #PL$ + #PT$: #PC = #PC + LEN(#PT$)\n"
        "IF #PF = 0 THEN IF #PC >= 80 THEN #PC = #PC MOD 80\n");
}

// The next 14-column zone; on the console, past the fifth zone, the next line.
void Compiler::emit_print_zone() {
    compile_text(
        "#PZ = FIX(#PC / 14) + 1\n"
        "IF #PZ >= 5 AND #PF = 0 THEN #PL$ = #PL$ + CHR$(13) + CHR$(10): #PC = 0: RETURN\n"
        "#PL$ = #PL$ + SPACE$(14 * #PZ - #PC): #PC = 14 * #PZ\n");
}

// TAB(#A0): to column #A0 (counted from 1, within the line's width); one to the
// left of the column reached starts a new line.
void Compiler::emit_print_tab() {
    compile_text(
        "#PZ = #A0 - 1: IF #PZ < 0 THEN #PZ = 0\n"
        "IF #PF = 0 THEN #PZ = #PZ MOD 80 ELSE #PZ = #PZ MOD 255\n"
        "IF #PZ < #PC THEN IF #PF THEN #PL$ = #PL$ + CHR$(10) ELSE #PL$ = #PL$ + CHR$(13) + CHR$(10)\n"
        "IF #PZ < #PC THEN #PC = 0\n"
        "#PL$ = #PL$ + SPACE$(#PZ - #PC): #PC = #PZ\n");
}

// #PL$ on a graphics screen: each line's text, then the runtime's line end.
void Compiler::emit_print_graphics() {
    compile_text(
        "DO\n"
        "#PK = INSTR(#PL$, CHR$(13))\n"
        "IF #PK = 0 THEN EXIT DO\n"
        "IF #PK > 1 THEN PRINT LEFT$(#PL$, #PK - 1)\n"
        "PRINT\n"
        "#PL$ = MID$(#PL$, #PK + 2)\n"
        "LOOP\n"
        "IF LEN(#PL$) THEN PRINT #PL$\n");
}

// SPC(#A0): that many blanks, modulo the line's width.
void Compiler::emit_print_spc() {
    compile_text(
        "#PZ = #A0: IF #PZ < 0 THEN #PZ = 0\n"
        "IF #PF = 0 THEN #PZ = #PZ MOD 80 ELSE #PZ = #PZ MOD 255\n"
        "#PL$ = #PL$ + SPACE$(#PZ): #PC = #PC + #PZ\n"
        "IF #PF = 0 THEN IF #PC >= 80 THEN #PC = #PC MOD 80\n");
}

// --- PRINT USING: the format #UF$ read at run time, from #UP; #UW: start again
// from its beginning before the next item.

namespace {

// The text at #UP: a literal character #UC$ (#UT = 0; _ makes the next one literal),
// a string field (#UT = 1: #UN characters, 0 for all of them), or a number field
// (#UT = 2: #NB places before the point, $$ ** **$ included, #NA after it or -1,
// #NE carets, signs #NPL #NPT #NMT, #ND the dollar, #NS the stars, #NC commas);
// #UQ characters long.
constexpr const char* kUsingScan =
    "#UC$ = MID$(#UF$, #UP, 1): #UQ = 1: #UT = 0\n"
    "IF #UC$ = \"_\" THEN\n"
    "IF #UP < #UL THEN #UC$ = MID$(#UF$, #UP + 1, 1): #UQ = 2\n"
    "ELSEIF #UC$ = \"!\" THEN\n"
    "#UT = 1: #UN = 1\n"
    "ELSEIF #UC$ = \"&\" THEN\n"
    "#UT = 1: #UN = 0\n"
    "ELSEIF #UC$ = \"\\\" THEN\n"
    "#UI = #UP + 1\n"
    "DO WHILE MID$(#UF$, #UI, 1) = \" \": #UI = #UI + 1: LOOP\n"
    "IF MID$(#UF$, #UI, 1) = \"\\\" THEN #UT = 1: #UN = #UI - #UP + 1: #UQ = #UN\n"
    "ELSE\n"
    "#UI = #UP: #NPL = 0: #NPT = 0: #NMT = 0: #ND = 0: #NS = 0: #NC = 0: #NB = 0: #NA = -1: #NE = 0\n"
    "IF #UC$ = \"+\" THEN #NPL = 1: #UI = #UI + 1\n"
    "#UD$ = MID$(#UF$, #UI, 3)\n"
    "IF #UD$ = \"**$\" THEN\n"
    "#NS = 1: #ND = 1: #NB = 3: #UI = #UI + 3\n"
    "ELSEIF LEFT$(#UD$, 2) = \"**\" THEN\n"
    "#NS = 1: #NB = 2: #UI = #UI + 2\n"
    "ELSEIF LEFT$(#UD$, 2) = \"$$\" THEN\n"
    "#ND = 1: #NB = 2: #UI = #UI + 2\n"
    "END IF\n"
    "DO\n"
    "#UD$ = MID$(#UF$, #UI, 1)\n"
    "IF #UD$ = \"#\" THEN\n"
    "IF #NA < 0 THEN #NB = #NB + 1 ELSE #NA = #NA + 1\n"
    "ELSEIF #UD$ = \",\" AND #NA < 0 AND #NB > 0 THEN\n"
    "#NC = 1: #NB = #NB + 1\n"
    "ELSEIF #UD$ = \".\" AND #NA < 0 THEN\n"
    "#NA = 0\n"
    "ELSE\n"
    "EXIT DO\n"
    "END IF\n"
    "#UI = #UI + 1\n"
    "LOOP\n"
    "IF #NB > 0 OR #NA > 0 THEN\n"
    "IF MID$(#UF$, #UI, 4) = \"^^^^\" THEN #NE = 4: #UI = #UI + 4: IF MID$(#UF$, #UI, 1) = \"^\" THEN #NE = 5: #UI = #UI + 1\n"
    "#UD$ = MID$(#UF$, #UI, 1)\n"
    "IF #NPL = 0 THEN IF #UD$ = \"+\" THEN #NPT = 1: #UI = #UI + 1 ELSE IF #UD$ = \"-\" THEN #NMT = 1: #UI = #UI + 1\n"
    "#UT = 2: #UQ = #UI - #UP\n"
    "END IF\n"
    "END IF\n";

// #PT$ appended to the line, as the print append routine does.
constexpr const char* kUsingAppend =
    "IF #PF = 0 THEN IF #PC > 0 AND #PC + LEN(#PT$) > 80 THEN #PL$ = #PL$ + CHR$(13) + CHR$(10): #PC = 0\n"
    "#PL$ = #PL$ + #PT$: #PC = #PC + LEN(#PT$)\n"
    "IF #PF = 0 THEN IF #PC >= 80 THEN #PC = #PC MOD 80\n";

}  // namespace

// One item (#A0 or #A0$, #UK 1 or 2): the literal text before the first field when
// the format starts again, the item in its field, then the literal text up to the
// next field. A format without fields prints its text once, and the items plainly.
void Compiler::emit_print_using() {
    compile_text("#UL = LEN(#UF$)\n");
    Label scan = code_.new_label();
    emit_if_not(false, num(*hidden_read("#UW", VType::integer)), scan);
    compile_text("#UP = 1: #UW = 0\n");
    emit_gosub(support("using literals"));
    code_.place(scan);
    emit_gosub(support("using scan"));
    compile_text(
        "IF #UT = 0 OR (#UT = 1 AND #UK = 1) OR (#UT = 2 AND #UK = 2) THEN\n"
        "IF #UK = 1 THEN #PT$ = STR$(#A0) + \" \" ELSE #PT$ = #A0$\n"
        "IF #UT = 0 THEN #UQ = 0\n"
        "ELSEIF #UT = 1 THEN\n"
        "IF #UN = 0 THEN #PT$ = #A0$ ELSE #PT$ = LEFT$(#A0$ + SPACE$(#UN), #UN)\n"
        "ELSE\n",
        false);
    emit_gosub(support("using number"));
    compile_text("END IF\n");
    compile_text(kUsingAppend);
    compile_text("#UP = #UP + #UQ\n");
    emit_gosub(support("using literals"));
    compile_text("IF #UP > #UL THEN #UW = 1\n");
}

void Compiler::emit_using_scan() { compile_text(kUsingScan); }

void Compiler::emit_using_literals() {
    compile_text("DO WHILE #UP <= #UL\n", false);
    compile_text(kUsingScan, false);
    compile_text("IF #UT THEN EXIT DO\n#PT$ = #UC$\n", false);
    compile_text(kUsingAppend, false);
    compile_text("#UP = #UP + #UQ\nLOOP\n");
}

// #A0 in the number field: rounded half away from zero to #NA places (or, with
// carets, to the places of the field with an exponent), commas every three digits,
// the sign where the field puts it; a number too wide for the field gets a % in front.
// A SINGLE (#UV = 7) or DOUBLE (#UV = 15) that has more digits than the field shows is
// rounded from its decimal digits, as BASIC shows them (.35 is 0.4 in "#.#", though the
// single nearest to .35 is below it), and one whose first digit stands beyond the
// field's last place shows as 0, as Microsoft BASIC shows it (.05 in "#.#" is 0.0);
// #UV = 0 for the whole types.
void Compiler::emit_using_number() {
    compile_text(
        "#UA = ABS(#A0): #UG = #A0 < 0: #UH = #NB - #ND: #UX = #NA: IF #UX < 0 THEN #UX = 0\n"
        "#UB$ = \"\": #UE = 0: #UZ = #NPL + #NPT + #NMT\n"
        "IF #NE THEN\n"
        "IF #UZ = 0 THEN #UH = #UH - 1\n"
        "IF #UH < 0 THEN #UH = 0\n"
        "#UM = 0\n"
        "IF #UA > 0 THEN\n"
        "#UE = INT(LOG10(#UA)): IF 10 ^ #UE > #UA THEN #UE = #UE - 1\n"
        "IF 10 ^ (#UE + 1) <= #UA THEN #UE = #UE + 1\n"
        "#UE = #UE - #UH + 1: #UK2 = #UX - #UE\n"
        "IF #UK2 >= 0 THEN #UM = #UA * 10 ^ #UK2 ELSE #UM = #UA / 10 ^ (-#UK2)\n"
        "#UM = FIX(#UM + .5)\n"
        "IF #UM >= 10 ^ (#UH + #UX) THEN #UM = #UM / 10: #UE = #UE + 1\n"
        "END IF\n"
        "IF #UE < 0 THEN #UB$ = \"E-\" ELSE #UB$ = \"E+\"\n"
        "#UD$ = MID$(STR$(ABS(#UE) + 1000), 2): IF #NE = 4 THEN #UD$ = MID$(#UD$, 2)\n"
        "IF #NE = 4 AND ABS(#UE) >= 100 THEN #UD$ = MID$(STR$(ABS(#UE)), 1)\n"
        "#UB$ = #UB$ + #UD$: #UN2 = #UH + #UX\n"
        "ELSE\n"
        "#UM = FIX(#UA * 10 ^ #UX + .5): #UN2 = #UX + 1\n"
        "IF #UV > 0 AND #UA > 0 THEN\n"
        "#UE = INT(LOG10(#UA)): IF 10 ^ #UE > #UA THEN #UE = #UE - 1\n"
        "IF 10 ^ (#UE + 1) <= #UA THEN #UE = #UE + 1\n"
        "#UK2 = #UV - 1 - #UE: #UR = #UK2 - #UX\n"
        "IF #UE < -#UX THEN\n"
        "#UM = 0\n"
        "ELSEIF #UR > 0 THEN\n"
        "IF #UK2 >= 0 THEN #UM = FIX(#UA * 10 ^ #UK2 + .5) ELSE #UM = FIX(#UA / 10 ^ (-#UK2) + .5)\n"
        "#UM = FIX((#UM + 5 * 10 ^ (#UR - 1)) / 10 ^ #UR)\n"
        "END IF\n"
        "#UE = 0\n"
        "END IF\n"
        "END IF\n"
        "#UD$ = \"\"\n"
        "DO WHILE #UM >= 100000\n"
        "#UQ2 = FIX(#UM / 100000): #UR = #UM - #UQ2 * 100000\n"
        "IF #UR < 0 THEN #UQ2 = #UQ2 - 1: #UR = #UR + 100000\n"
        "#UD$ = MID$(STR$(#UR + 100000), 2) + #UD$: #UM = #UQ2\n"
        "LOOP\n"
        "#UD$ = STR$(#UM) + #UD$\n"
        "IF LEN(#UD$) < #UN2 THEN #UD$ = STRING$(#UN2 - LEN(#UD$), \"0\") + #UD$\n"
        "#UI$ = LEFT$(#UD$, LEN(#UD$) - #UX): #UJ$ = RIGHT$(#UD$, #UX)\n"
        "#UY = #UH: IF #UG AND #UZ = 0 THEN #UY = #UY - 1\n"
        "IF #UI$ = \"0\" AND #UY < 1 THEN #UI$ = \"\"\n"
        "IF #NC THEN\n"
        "#UO$ = \"\"\n"
        "DO WHILE LEN(#UI$) > 3: #UO$ = \",\" + RIGHT$(#UI$, 3) + #UO$: #UI$ = LEFT$(#UI$, LEN(#UI$) - 3): LOOP\n"
        "#UI$ = #UI$ + #UO$\n"
        "END IF\n"
        "#UT$ = #UI$: IF #NA >= 0 THEN #UT$ = #UT$ + \".\" + #UJ$\n"
        "#UT$ = #UT$ + #UB$: IF #ND THEN #UT$ = \"$\" + #UT$\n"
        "IF #NPL THEN\n"
        "IF #UG THEN #UT$ = \"-\" + #UT$ ELSE #UT$ = \"+\" + #UT$\n"
        "ELSEIF #UZ = 0 AND #UG THEN\n"
        "#UT$ = \"-\" + #UT$\n"
        "END IF\n"
        "#UW2 = #NB + #NPL + #NE: IF #NA >= 0 THEN #UW2 = #UW2 + #NA + 1\n"
        "IF LEN(#UT$) > #UW2 THEN\n"
        "#UT$ = \"%\" + #UT$\n"
        "ELSEIF #NS THEN\n"
        "#UT$ = STRING$(#UW2 - LEN(#UT$), \"*\") + #UT$\n"
        "ELSE\n"
        "#UT$ = SPACE$(#UW2 - LEN(#UT$)) + #UT$\n"
        "END IF\n"
        "IF #NPT THEN IF #UG THEN #UT$ = #UT$ + \"-\" ELSE #UT$ = #UT$ + \"+\"\n"
        "IF #NMT THEN IF #UG THEN #UT$ = #UT$ + \"-\" ELSE #UT$ = #UT$ + \" \"\n"
        "#PT$ = #UT$\n");
}

}  // namespace tlc

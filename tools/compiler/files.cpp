// Files: OPEN in every mode, CLOSE, SEEK, GET and PUT, INPUT # and LINE INPUT #, the
// file functions EOF, LOC, SEEK() and INPUT$(n, #f), and the text that PRINT # and
// WRITE # write (KILL has a source form).
//
// Every file is one of the runtime's binary files, read and written byte for byte.
// What the modes add is kept in hidden arrays indexed by the file number, which
// the prologue makes:
//   #FR(n)  -1 for a text file (FOR INPUT, OUTPUT, APPEND), the record length of a
//           RANDOM file, 1 for a BINARY one (0 for a number never opened);
//   #FE(n)  the end-of-file flag of a BINARY or RANDOM file: -1 after a GET that could
//           not read its whole field, or a SEEK to the end or beyond;
//   #FZ(n)  a text file's length as last seen (at OPEN, and when a read met the end).
// A text file is at its end when its position has reached its length. Text is read
// by support routines over a chunk that one GET fetches: the line (or item) is taken
// from the chunk and the file is put back just after it, so that the position stays
// exact for EOF, LOC, SEEK and every other statement.
#include <cmath>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;
namespace ni = rt::numeric_item;

// The bytes one GET of the text readers fetches: below the 1,024 characters that
// joining to a variable's text may add at once, and below INSTR's limit.
constexpr int kChunk = 1023;

enum class Mode { input, output, append, binary, random };

}  // namespace

std::span<const StatementRule> Compiler::file_rules() {
    static const StatementRule rules[] = {
        {"OPEN", &Compiler::open_statement},
        {"CLOSE", &Compiler::close_statement},
        {"SEEK", &Compiler::seek_statement},
        {"GET", &Compiler::get_statement},
        {"PUT", &Compiler::put_statement},
    };
    return rules;
}

std::span<const SupportRoutine> Compiler::support_routines() {
    static const SupportRoutine routines[] = {
        {"close every file", &Compiler::close_every_file},
        {"return to a line", &Compiler::return_to_a_line},
        {"skip DATA items", &Compiler::skip_data_items},
        {"file line", &Compiler::emit_file_line},
        {"file item", &Compiler::emit_file_item},
        {"file number", &Compiler::emit_file_number_text},
        {"file chars", &Compiler::emit_file_chars},
        {"input item", &Compiler::emit_input_item},
        {"input number", &Compiler::emit_input_number},
        {"redo from start", &Compiler::emit_redo_from_start},
    };
    return routines;
}

// --- building the compiler's own code

Expr* Compiler::hidden_num(std::string_view name) {
    const Scalar& s = hidden_number(name);
    Expr* e = node(Ex::num_var, VType::double_, last_);
    e->index = s.index;
    e->var_type = s.type;
    return e;
}

Expr* Compiler::hidden_str(std::string_view name) {
    const Scalar& s = hidden_string(name);
    Expr* e = node(Ex::str_var, VType::string, last_);
    e->index = s.index;
    e->var_type = s.type;
    return e;
}

Array& Compiler::hidden_array(std::string_view name) {
    // The program's own, also while a procedure's body is compiled.
    auto& arrays = activation_ && !activation_->module_variables ? activation_->module.arrays : arrays_;
    auto it = arrays.find(name);
    if (it != arrays.end()) return it->second;
    Array a;
    a.index = new_index(false, true, last_.line, last_.col);
    a.dims = 1;
    a.dimensioned = a.fixed_bounds = true;
    a.upper[0] = 100;
    hidden_arrays_.push_back(a.index);
    return arrays.emplace(name, a).first->second;
}

Expr* Compiler::hidden_elem(std::string_view array, Expr* index) {
    Expr* e = node(Ex::num_elem, VType::double_, last_);
    e->index = hidden_array(array).index;
    e->args[0] = index;
    e->nargs = 1;
    set_height(*e, last_.line, last_.col);
    return e;
}

// A call of a built-in function by its spelling, with every argument of its shape.
Expr* Compiler::fn(std::string_view spelling, std::initializer_list<Expr*> args) {
    const FunctionForm& f = *find_word(spelling)->function;
    Expr* e = node(Ex::call, f.result == '$' ? VType::string : VType::double_, last_);
    e->fn = &f;
    for (Expr* a : args) e->args[e->nargs++] = a;
    set_height(*e, last_.line, last_.col);
    return e;
}

void Compiler::set_num(std::string_view name, Expr* value) {
    std::uint16_t index = hidden_number(name).index;
    Operand v = num(*value);
    emit_let(rt::type_code::f64, index, v);
}

void Compiler::set_str(std::string_view name, Expr* value) {
    std::uint16_t index = hidden_string(name).index;
    Operand v = str(*value);
    emit_let_string(index, v);
}

void Compiler::set_elem(std::string_view array, Expr* index, Expr* value) {
    Target t;
    t.element = true;
    t.type = rt::type_code::element;
    t.index = hidden_array(array).index;
    t.subscript = index;
    Operand sub = num(*index);
    Operand v = num(*value);
    code_.statement(stmt_LET);
    put_ref(t, sub);
    put(v);
}

// GET or PUT of a hidden string at a position (0: the current one).
void Compiler::emit_transfer(bool get, Expr* file, Expr* position, std::string_view string_name) {
    Operand n = num(*file);
    Operand p = num(*position);
    const Scalar& s = hidden_string(string_name);
    code_.statement(get ? stmt_GET : stmt_PUT);
    put(n);
    put(p);
    code_.u8(s.type);
    code_.u16(s.index);
}

Expr* Compiler::once(Expr* e) {
    if (e->kind == Ex::number || e->kind == Ex::num_var || e->is_error()) return e;
    std::uint16_t t = temp_number();
    Operand v = num(*e);
    emit_let(rt::type_code::f64, t, v);
    Expr* var = node(Ex::num_var, VType::double_, last_);
    var->index = t;
    var->var_type = rt::type_code::f64;
    return var;
}

std::uint16_t Compiler::temp_string() {
    std::vector<std::uint16_t>& pool = raw_ ? support_string_temps_ : string_temps_;
    std::size_t n = std::size_t(string_temps_used_++);
    while (pool.size() <= n) pool.push_back(new_index(true, false, last_.line, last_.col));
    return pool[n];
}

void Compiler::emit_file_text(Operand file, Operand text) {
    const Scalar& w = hidden_string("#FW$");
    emit_let_string(w.index, text);
    Operand current = literal(0);
    code_.statement(stmt_PUT);
    put(file);
    put(current);
    code_.u8(w.type);
    code_.u16(w.index);
}

// --- OPEN

// open -> OPEN path FOR mode [ACCESS access] [SHARED] AS [#]n [LEN = r]
//       | OPEN path AS [#]n [LEN = r]                      (RANDOM)
//       | OPEN mode$, [#]n, path [, r]                      ("I", "O", "A", "B", "R")
void Compiler::open_statement(const Token&) {
    Token first_at = peek();
    Expr* first = string_expression();
    Mode mode = Mode::random;
    Expr *path = first, *number = nullptr, *length = nullptr;
    Token length_at;
    if (accept_op(",")) {
        if (first->is_error()) throw StatementError{};
        if (first->kind != Ex::text)
            fail(first_at, "the mode of OPEN must be written as a string: \"I\", \"O\", \"A\", \"B\" or \"R\"");
        char m = first->text.empty() ? ' ' : char(first->text[0] & ~0x20);
        switch (m) {
            case 'I': mode = Mode::input; break;
            case 'O': mode = Mode::output; break;
            case 'A': mode = Mode::append; break;
            case 'B': mode = Mode::binary; break;
            case 'R': mode = Mode::random; break;
            default: fail(first_at, "unknown OPEN mode: \"I\", \"O\", \"A\", \"B\" or \"R\"");
        }
        accept_op("#");
        number = numeric_expression();
        expect_op(",");
        path = string_expression();
        if (accept_op(",")) {
            length_at = peek();
            length = numeric_expression();
        }
    } else {
        if (accept_word("FOR")) {
            if (accept_word("INPUT")) mode = Mode::input;
            else if (accept_word("OUTPUT")) mode = Mode::output;
            else if (accept_word("APPEND")) mode = Mode::append;
            else if (accept_word("BINARY")) mode = Mode::binary;
            else if (accept_word("RANDOM")) mode = Mode::random;
            else fail_here("expected INPUT, OUTPUT, APPEND, BINARY or RANDOM after OPEN ... FOR");
        }
        // Access and sharing change nothing here: every file is opened for reading and
        // writing, and no other program's locks are taken.
        if (accept_word("ACCESS")) {
            if (accept_word("READ")) accept_word("WRITE");
            else if (!accept_word("WRITE")) fail_here("expected READ, WRITE or READ WRITE after ACCESS");
        }
        if (at_word("LOCK")) fail_here("OPEN ... LOCK is not available in this language");
        accept_word("SHARED");
        expect_word("AS");
        accept_op("#");
        number = numeric_expression();
        if (accept_word("LEN")) {
            expect_op("=");
            length_at = peek();
            length = numeric_expression();
        }
    }
    if (length && length->kind == Ex::number && (length->number < 1 || length->number > 32767))
        fail(length_at, "the record length of OPEN is from 1 to 32767");

    Expr* n = once(number);
    if (mode == Mode::output && path->kind != Ex::text && path->kind != Ex::str_var) {
        set_str("#OPEN$", path);
        path = hidden_str("#OPEN$");
    }
    if (mode == Mode::output) {
        // OUTPUT starts an empty file: the runtime never truncates, so the old one goes
        // first, unless n is open (then the OPEN below ends the program, the file kept).
        // EOF gives 64 for a number without a file and 0 for one just positioned (LOF).
        Label keep = code_.new_label();
        jump_if(*op(Op::equal, op(Op::add, op(Op::multiply, fn("LOF", {n}), number_literal(0)), fn("EOF", {n})),
                    number_literal(0)),
                keep);
        Operand p = str(*path);
        code_.statement(stmt_DELETE);
        put(p);
        code_.place(keep);
    }
    Operand on = num(*n);
    Operand op_path = str(*path);
    code_.statement(stmt_OPEN);
    code_.u8(rt::marker::terminator);  // the mode text, unused: empty
    put(on);
    put(op_path);
    Expr* kind = nullptr;
    switch (mode) {
        case Mode::input:
        case Mode::output:
        case Mode::append: kind = number_literal(-1); break;
        case Mode::binary: kind = number_literal(1); break;
        case Mode::random: kind = length ? length : number_literal(128); break;
    }
    set_elem("#FR", n, kind);
    set_elem("#FE", n, number_literal(0));
    if (mode == Mode::input || mode == Mode::output || mode == Mode::append) set_elem("#FZ", n, fn("LOF", {n}));
    // What the text readers use: a chunk's worth of blanks for GET, the line end.
    set_str("#FK$", fn("SPACE$", {number_literal(kChunk)}));
    set_str("#LF$", fn("CHR$", {number_literal(10)}));
    if (mode == Mode::append) {
        Operand a = num(*n);
        Operand end = num(*op(Op::add, fn("LOF", {n}), number_literal(1)));
        code_.statement(stmt_SEEK);
        put(a);
        put(end);
    }
}

// --- CLOSE

// close -> CLOSE [[#]n {, [#]n}]
void Compiler::close_statement(const Token&) {
    if (at_statement_end()) {
        // CLOSE alone closes every file: a support routine loops over the numbers.
        emit_gosub(support("close every file"));
        return;
    }
    do {
        accept_op("#");
        Operand n = num(*numeric_expression());
        code_.statement(stmt_CLOSE);
        put(n);
    } while (accept_op(","));
}

// The numbers 1 to 100, each closed: a FOR record, the loop test at the head.
void Compiler::close_every_file() {
    std::uint16_t c = hidden_number("#CLOSE").index;
    Label head = code_.new_label(), done = code_.new_label();
    emit_let(rt::type_code::f64, c, literal(1));
    emit_for_literal(1);
    code_.place(head);
    Operand test = begin_operand();
    ops_.push_back(ni::variable);
    ops_.push_back(std::uint8_t(c));
    ops_.push_back(std::uint8_t(c >> 8));
    literal_items(100);
    ops_.push_back(ni::loop_test);
    emit_if_not(false, end_operand(test), done);
    Operand number = begin_operand();
    ops_.push_back(ni::variable);
    ops_.push_back(std::uint8_t(c));
    ops_.push_back(std::uint8_t(c >> 8));
    code_.statement(stmt_CLOSE);
    put(end_operand(number));
    Operand step = begin_operand();
    ops_.push_back(ni::variable);
    ops_.push_back(std::uint8_t(c));
    ops_.push_back(std::uint8_t(c >> 8));
    literal_items(1);
    ops_.push_back(ni::add);
    emit_let(rt::type_code::f64, c, end_operand(step));
    emit_goto(head);
    code_.place(done);
}

// --- SEEK, GET, PUT

// seek -> SEEK [#]n, position (a record number for RANDOM files, else a byte)
void Compiler::seek_statement(const Token&) {
    accept_op("#");
    Expr* n = once(numeric_expression());
    expect_op(",");
    Expr* position = numeric_expression();
    Expr* r = fn("ABS", {hidden_elem("#FR", n)});
    Expr* byte = op(Op::add, op(Op::multiply, op(Op::subtract, position, number_literal(1)), r), number_literal(1));
    Operand on = num(*n);
    Operand p = num(*byte);
    code_.statement(stmt_SEEK);
    put(on);
    put(p);
    // A BINARY or RANDOM file sought to its end or beyond is at its end.
    set_elem("#FE", n,
             op(Op::op_and, op(Op::greater, hidden_elem("#FR", n), number_literal(0)),
                op(Op::greater_equal, fn("LOC", {n}), fn("LOF", {n}))));
}

Operand Compiler::record_position(Expr* n, Expr* position) {
    Expr* r = fn("ABS", {hidden_elem("#FR", n)});
    Expr* byte;
    if (position) {
        byte = op(Op::add, op(Op::multiply, op(Op::subtract, position, number_literal(1)), r), number_literal(1));
    } else {
        // The next record: the current position rounded up to a record's start (for
        // byte-wise files, the current position itself).
        Expr* records = fn("FIX", {op(Op::divide, op(Op::subtract, op(Op::add, fn("LOC", {n}), r), number_literal(1)), r)});
        byte = op(Op::add, op(Op::multiply, records, r), number_literal(1));
    }
    return num(*byte);
}

void Compiler::note_get(Expr* n) {
    set_elem("#FE", n,
             op(Op::op_and, op(Op::greater, hidden_elem("#FR", n), number_literal(0)),
                op(Op::not_equal, fn("EOF", {n}), number_literal(0))));
}

// get -> GET [#]n, [position], target      put -> PUT [#]n, [position], target
void Compiler::get_statement(const Token&) { file_transfer(true); }
void Compiler::put_statement(const Token&) { file_transfer(false); }

void Compiler::file_transfer(bool get) {
    if (at_op("(")) fail_here(std::string(get ? "GET" : "PUT") + " of a block of the screen is not available in this language");
    accept_op("#");
    Expr* number = numeric_expression();
    expect_op(",");
    Expr* position = at_op(",") ? nullptr : numeric_expression();
    expect_op(",");
    Target t = target();
    Expr* n = once(number);
    // GET #f, , f: the number is needed after the GET has changed the variable.
    if (get && n->kind == Ex::num_var && !t.is_string && !t.element && !t.record && n->index == t.index) {
        std::uint16_t copy = temp_number();
        emit_let(rt::type_code::f64, copy, num(*n));
        n = node(Ex::num_var, VType::double_, last_);
        n->index = copy;
        n->var_type = rt::type_code::f64;
    }
    Operand on = num(*n);
    Operand p = record_position(n, position);
    // A record field by field, an element through a hidden scalar, a STRING * n padded.
    if (t.record || t.element || t.fixed_length) {
        transfer_fields(get, on, p, t);
        if (get) note_get(n);
        return;
    }
    code_.statement(get ? stmt_GET : stmt_PUT);
    put(on);
    put(p);
    put_ref(t, {});
    if (get) note_get(n);
}

// --- INPUT #, LINE INPUT #

// input # -> INPUT # n, target {, target}      line input # -> LINE INPUT # n, target
void Compiler::file_input(bool whole_line) {
    Expr* number = numeric_expression();
    expect_op(",");
    std::vector<Target> targets;
    do {
        Token at = peek();
        targets.push_back(target());
        if (whole_line && !targets.back().is_string) fail(at, "LINE INPUT # reads into a string variable");
    } while (!whole_line && accept_op(","));
    set_num("#FN", number);
    if (whole_line) {
        emit_gosub(support("file line"));
        store(targets[0], *hidden_str("#FL$"));
        return;
    }
    // Each item is stored as it is read, so that a later target may depend on it.
    int kind = 1;  // #FK: -1 a number (a blank ends it), 0 a text
    for (Target& t : targets) {
        int k = t.is_string ? 0 : -1;
        if (k != kind) set_num("#FK", number_literal(k));
        kind = k;
        emit_gosub(support("file item"));
        if (t.is_string) {
            store(t, *hidden_str("#FT$"));
        } else {
            emit_gosub(support("file number"));
            store(t, *hidden_num("#FV"));
        }
    }
}

// --- the file functions

Expr* Compiler::file_location(Expr* n) {
    // Records for a RANDOM file (the last one read or written, counting one begun),
    // bytes for the others; 0 for a number not open (the division by 0 gives 0).
    Expr* r = fn("ABS", {hidden_elem("#FR", n)});
    Expr* e = fn("FIX", {op(Op::divide, op(Op::subtract, op(Op::add, fn("LOC", {n}), r), number_literal(1)), r)});
    e->type = VType::long_;
    return e;
}

Expr* Compiler::file_function(const Token& name) {
    if (name.text == "INPUT$") return input_chars(name);
    bool eof = name.text == "EOF";
    if (!eof && name.text != "LOC") return nullptr;
    Expr* e = call(*name.word->function, name);
    if (e->is_error() || !e->args[0]->numeric_ok() || e->args[0]->is_error()) return e;
    Expr* n = e->args[0];
    if (!eof) return file_location(n);
    // A text file is at its end when its position has reached its length; a BINARY or
    // RANDOM one when the last GET could not read its whole field. LOF moves the file
    // twice and makes the next read fetch anew, so it is asked only from the length
    // last known (#FZ) on: before that, LOF of -1, which names no file, gives 0 at once.
    Expr* past = op(Op::op_and, op(Op::less, hidden_elem("#FR", n), number_literal(0)),
                    op(Op::greater_equal, fn("LOC", {n}), hidden_elem("#FZ", n)));
    Expr* asked = op(Op::subtract, number_literal(-1), op(Op::multiply, past, op(Op::add, n, number_literal(1))));
    Expr* r = op(Op::op_or, op(Op::op_and, past, op(Op::greater_equal, fn("LOC", {n}), fn("LOF", {asked}))),
                 hidden_elem("#FE", n));
    r->type = VType::integer;
    return r;
}

// SEEK(n): the position the next GET or PUT uses, a record for RANDOM files.
Expr* Compiler::seek_function(const Token&) {
    expect_op("(");
    accept_op("#");
    Expr* n = numeric_expression();
    expect_op(")");
    if (n->is_error()) return n;
    Expr* e = op(Op::add, file_location(n), number_literal(1));
    e->type = VType::long_;
    return e;
}

// INPUT$(count, file) as a pre-statement: the support routine reads, a temporary
// holds the text.
void Compiler::hoist_file_read(Expr& e) {
    set_num("#FX", e.args[0]);
    set_num("#FN", e.args[1]);
    emit_gosub(support("file chars"));
    note_get(hidden_num("#FN"));
    std::uint16_t t = temp_string();
    emit_let_string(t, str(*hidden_str("#FX$")));
    e.hoisted = t;
}

// --- the readers (support routines); each takes the file number in #FN

// Reading when nothing is left ends the program as QBasic's "Input past end of file"
// does (there is no error trapping); the files are flushed and closed by the END.
void Compiler::emit_past_end() {
    emit_print(true, str(*text_literal("Input past end of file")));
    emit_line_end();
    emit_end();
}

// #FL$: the line from the current position to its line end (LF, or CR LF), or to the
// end of the file; the file is left just after the line end.
void Compiler::emit_file_line() {
    Expr* n = hidden_num("#FN");
    Label more = code_.new_label(), found = code_.new_label(), full = code_.new_label(), done = code_.new_label();
    set_str("#FL$", text_literal(""));
    set_num("#FS", op(Op::add, fn("LOC", {n}), number_literal(1)));
    set_num("#FP", hidden_num("#FS"));
    code_.place(more);
    set_str("#FC$", hidden_str("#FK$"));
    emit_transfer(true, n, hidden_num("#FP"), "#FC$");
    set_num("#FI", fn("INSTR", {number_literal(1), hidden_str("#FC$"), hidden_str("#LF$")}));
    jump_if(*hidden_num("#FI"), found);
    // No line end in the chunk: all of it belongs to the line.
    set_num("#FG", op(Op::subtract, op(Op::add, fn("LOC", {n}), number_literal(1)), hidden_num("#FP")));
    set_str("#FL$", op(Op::add, hidden_str("#FL$"), hidden_str("#FC$")));
    set_num("#FP", op(Op::add, hidden_num("#FP"), fn("LEN", {hidden_str("#FC$")})));
    // A zero byte ends a text: it is left out, and the reading goes on after it.
    jump_unless(*op(Op::less, fn("LEN", {hidden_str("#FC$")}), hidden_num("#FG")), full);
    set_num("#FP", op(Op::add, hidden_num("#FP"), number_literal(1)));
    emit_goto(more);
    code_.place(full);
    // A chunk read whole may be followed by more of the line; a short one ended the file,
    // whose length is now known.
    jump_if(*op(Op::equal, hidden_num("#FG"), number_literal(kChunk)), more);
    set_elem("#FZ", n, op(Op::subtract, hidden_num("#FP"), number_literal(1)));
    jump_unless(*op(Op::equal, hidden_num("#FP"), hidden_num("#FS")), done);
    emit_past_end();
    code_.place(found);
    // The line's bytes in this chunk, without the CR of a CR LF.
    set_num("#FJ", op(Op::add, op(Op::subtract, hidden_num("#FI"), number_literal(1)),
                      op(Op::equal, fn("ASC", {fn("MID$", {hidden_str("#FC$"), op(Op::subtract, hidden_num("#FI"), number_literal(1)),
                                                          number_literal(1)})}),
                         number_literal(13))));
    set_str("#FL$", op(Op::add, hidden_str("#FL$"), fn("LEFT$", {hidden_str("#FC$"), hidden_num("#FJ")})));
    Operand at = num(*n);
    Operand after = num(*op(Op::add, hidden_num("#FP"), hidden_num("#FI")));
    code_.statement(stmt_SEEK);
    put(at);
    put(after);
    // A line end first in a chunk: its CR, if any, ended the chunk before.
    jump_unless(*op(Op::equal, hidden_num("#FI"), number_literal(1)), done);
    jump_unless(*op(Op::equal, fn("RIGHT$", {hidden_str("#FL$"), number_literal(1)}), text_literal("\r")), done);
    set_str("#FL$", fn("LEFT$", {hidden_str("#FL$"), op(Op::subtract, fn("LEN", {hidden_str("#FL$")}), number_literal(1))}));
    code_.place(done);
}

// #FT$: the next item, as INPUT # reads it: blanks and line ends before it are
// skipped; it ends at a comma or a line end (#FK set, a number: at a blank too), a
// quoted one at its closing quote. The file is left after the item and the comma or
// line end that ended it. An item is taken from the 1,023 bytes read at its start: a
// longer one is cut there.
void Compiler::emit_file_item() {
    Expr* n = hidden_num("#FN");
    Label skip = code_.new_label(), blank = code_.new_label(), blanks_only = code_.new_label();
    Label start = code_.new_label(), windowed = code_.new_label(), done = code_.new_label();
    auto chunk_len = [&] { return fn("LEN", {hidden_str("#FC$")}); };
    // -1 when the chunk holds a zero byte (its text stops there, before what was read).
    auto zero_byte = [&] { return op(Op::less, chunk_len(), hidden_num("#FG")); };
    set_num("#FP", op(Op::add, fn("LOC", {n}), number_literal(1)));
    set_str("#FT$", text_literal(""));
    code_.place(skip);
    set_str("#FC$", hidden_str("#FK$"));
    emit_transfer(true, n, hidden_num("#FP"), "#FC$");
    set_num("#FG", op(Op::subtract, op(Op::add, fn("LOC", {n}), number_literal(1)), hidden_num("#FP")));
    Label more_bytes = code_.new_label();
    jump_if(*hidden_num("#FG"), more_bytes);
    set_elem("#FZ", n, op(Op::subtract, hidden_num("#FP"), number_literal(1)));  // the end: the length is known
    emit_past_end();
    code_.place(more_bytes);
    set_num("#FI", number_literal(1));
    code_.place(blank);
    jump_if(*op(Op::greater, hidden_num("#FI"), chunk_len()), blanks_only);
    jump_unless(*fn("INSTR", {number_literal(1), op(Op::add, text_literal(" \r"), hidden_str("#LF$")),
                              fn("MID$", {hidden_str("#FC$"), hidden_num("#FI"), number_literal(1)})}),
                start);
    set_num("#FI", op(Op::add, hidden_num("#FI"), number_literal(1)));
    emit_goto(blank);
    code_.place(blanks_only);
    set_num("#FP", op(Op::subtract, op(Op::add, hidden_num("#FP"), chunk_len()), zero_byte()));
    emit_goto(skip);

    code_.place(start);
    set_num("#FP", op(Op::subtract, op(Op::add, hidden_num("#FP"), hidden_num("#FI")), number_literal(1)));
    // The window: from the item to its line end, and the bytes of the file it stands for.
    set_str("#IN$", fn("MID$", {hidden_str("#FC$"), hidden_num("#FI"), number_literal(65535)}));
    set_num("#FJ", fn("INSTR", {number_literal(1), hidden_str("#IN$"), hidden_str("#LF$")}));
    set_num("#FW", op(Op::subtract, fn("LEN", {hidden_str("#IN$")}), zero_byte()));
    jump_unless(*hidden_num("#FJ"), windowed);
    set_num("#FW", hidden_num("#FJ"));
    set_str("#IN$", fn("LEFT$", {hidden_str("#IN$"), op(Op::subtract, hidden_num("#FJ"), number_literal(1))}));
    code_.place(windowed);
    Label no_cr = code_.new_label();
    jump_unless(*op(Op::equal, fn("RIGHT$", {hidden_str("#IN$"), number_literal(1)}), text_literal("\r")), no_cr);
    set_str("#IN$", fn("LEFT$", {hidden_str("#IN$"), op(Op::subtract, fn("LEN", {hidden_str("#IN$")}), number_literal(1))}));
    code_.place(no_cr);
    set_num("#IP", number_literal(1));
    set_num("#IS", hidden_num("#FK"));
    emit_gosub(support("input item"));
    set_num("#IS", number_literal(0));
    // After a quoted item, what stands before the next comma is dropped.
    Label placed = code_.new_label(), whole = code_.new_label();
    jump_unless(*hidden_num("#IE"), placed);
    set_num("#IC", fn("INSTR", {hidden_num("#IP"), hidden_str("#IN$"), text_literal(",")}));
    set_num("#IP", op(Op::add, fn("LEN", {hidden_str("#IN$")}), number_literal(1)));
    jump_unless(*hidden_num("#IC"), placed);
    set_num("#IP", op(Op::add, hidden_num("#IC"), number_literal(1)));
    code_.place(placed);
    // The rest of the line taken: its line end too.
    jump_if(*op(Op::greater, hidden_num("#IP"), fn("LEN", {hidden_str("#IN$")})), whole);
    set_num("#FW", op(Op::subtract, hidden_num("#IP"), number_literal(1)));
    code_.place(whole);
    Operand at = num(*n);
    Operand after = num(*op(Op::add, hidden_num("#FP"), hidden_num("#FW")));
    code_.statement(stmt_SEEK);
    put(at);
    put(after);
    set_str("#FT$", hidden_str("#IT$"));
    code_.place(done);
}

// #FV: the number the item #FT$ holds. VAL reads most; an exponent with D and the &H
// and &O forms go through INPUT's number routine (a text that is no number gives what
// VAL reads, 0 when nothing).
void Compiler::emit_file_number_text() {
    Label full = code_.new_label(), done = code_.new_label();
    set_num("#FV", fn("VAL", {hidden_str("#FT$")}));
    jump_if(*op(Op::equal, fn("LEFT$", {hidden_str("#FT$"), number_literal(1)}), text_literal("&")), full);
    jump_unless(*fn("INSTR", {number_literal(1), fn("UCASE$", {hidden_str("#FT$")}), text_literal("D")}), done);
    code_.place(full);
    set_str("#IT$", hidden_str("#FT$"));
    set_num("#IQ", number_literal(0));
    set_num("#ILO", number_literal(-std::numeric_limits<double>::infinity()));
    set_num("#IHI", number_literal(std::numeric_limits<double>::infinity()));
    emit_gosub(support("input number"));
    jump_if(*hidden_num("#IE"), done);
    set_num("#FV", hidden_num("#IV"));
    code_.place(done);
}

// #FX$: the next #FX bytes of the file (fewer at its end; a zero byte is left out).
void Compiler::emit_file_chars() {
    Expr* n = hidden_num("#FN");
    Label more = code_.new_label(), sized = code_.new_label(), done = code_.new_label();
    set_str("#FX$", text_literal(""));
    set_num("#FQ", number_literal(0));  // bytes read
    code_.place(more);
    set_num("#FY", op(Op::subtract, hidden_num("#FX"), hidden_num("#FQ")));
    jump_unless(*op(Op::greater, hidden_num("#FY"), number_literal(0)), done);
    jump_unless(*op(Op::greater, hidden_num("#FY"), number_literal(kChunk)), sized);
    set_num("#FY", number_literal(kChunk));
    code_.place(sized);
    set_str("#FC$", fn("LEFT$", {hidden_str("#FK$"), hidden_num("#FY")}));
    set_num("#FG", fn("LOC", {n}));
    emit_transfer(true, n, number_literal(0), "#FC$");
    set_num("#FG", op(Op::subtract, fn("LOC", {n}), hidden_num("#FG")));
    set_str("#FX$", op(Op::add, hidden_str("#FX$"), hidden_str("#FC$")));
    set_num("#FQ", op(Op::add, hidden_num("#FQ"), hidden_num("#FG")));
    jump_unless(*op(Op::less, hidden_num("#FG"), hidden_num("#FY")), more);
    code_.place(done);
}

}  // namespace tlc

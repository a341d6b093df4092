// The token stream, lines, labels, the pre-scan and the statement dispatch. Each
// statement is parsed and its code generated at once; an error abandons the
// statement and the parse goes on at the next one.
#include <algorithm>
#include <array>
#include <cstring>

#include "tools/compiler/internal.h"

namespace tlc {

// The statement rules of every area, by word: built once from the areas' tables and
// the statements that the code list gives a source form (read by form_statement).
const StatementRule* Compiler::rule_for(const Word* w) {
    struct Table {
        std::vector<const StatementRule*> by_word;  // indexed by Word::id
        std::vector<StatementRule> forms;
    };
    static const Table table = [] {
        Table t;
        t.by_word.assign(word_count() + 1, nullptr);
        t.forms.reserve(statement_form_count());
        for (std::size_t i = 0; i < statement_form_count(); ++i) {
            const StatementForm& f = statement_form_at(i);
            if (f.form == "*") continue;
            t.forms.push_back({f.word, &Compiler::form_statement});
            t.by_word[std::size_t(find_word(f.word)->id)] = &t.forms.back();
        }
        for (std::span<const StatementRule> area : {console_rules(), input_rules(), control_rules(), declaration_rules(),
                                                    file_rules(), device_rules(), number_rules(), printing_rules(),
                                                    array_rules(), record_rules(), procedure_rules()})
            for (const StatementRule& r : area)
                if (const Word* word = find_word(r.word)) t.by_word[std::size_t(word->id)] = &r;
        return t;
    }();
    return w ? table.by_word[std::size_t(w->id)] : nullptr;
}

// --- tokens

const Token& Compiler::peek(std::size_t ahead) {
    while (ahead_count_ <= ahead) {
        Token& t = ahead_[(ahead_first_ + ahead_count_) % std::size(ahead_)];
        lex_->next(t);
        ++ahead_count_;
    }
    return ahead_[(ahead_first_ + ahead) % std::size(ahead_)];
}

Token Compiler::next() {
    peek();
    last_ = ahead_[ahead_first_];
    if (last_.kind != Tok::End) {
        ahead_first_ = (ahead_first_ + 1) % std::size(ahead_);
        --ahead_count_;
    }
    return last_;
}

std::optional<Op> Compiler::at_comparison() {
    const Token& t = peek();
    if (t.kind != Tok::Op) return std::nullopt;
    if (t.text == "=") return Op::equal;
    if (t.text == "<>") return Op::not_equal;
    if (t.text == "<") return Op::less;
    if (t.text == ">") return Op::greater;
    if (t.text == "<=") return Op::less_equal;
    if (t.text == ">=") return Op::greater_equal;
    return std::nullopt;
}

bool Compiler::accept_op(std::string_view op) {
    if (!at_op(op)) return false;
    next();
    return true;
}

bool Compiler::accept_word(std::string_view word) {
    if (!at_word(word)) return false;
    next();
    return true;
}

void Compiler::expect_op(std::string_view op) {
    if (!accept_op(op)) fail_here("expected '" + std::string(op) + "'");
}

void Compiler::expect_word(std::string_view word) {
    if (!accept_word(word)) fail_here("expected " + std::string(word));
}

bool Compiler::is_name(const Token& t) const { return t.kind == Tok::Name && (!t.word || !t.word->keyword); }

std::string_view Compiler::expect_name() {
    const Token& t = peek();
    if (t.kind == Tok::Name && t.word && t.word->unavailable) unavailable(t);
    if (!is_name(t)) fail_here("expected a name");
    return next().text;
}

bool Compiler::at_statement_end() {
    const Token& t = peek();
    return t.kind == Tok::Newline || t.kind == Tok::End || (t.kind == Tok::Op && t.text == ":") ||
           (if_nesting_ > 0 && t.kind == Tok::Name && t.text == "ELSE");
}

void Compiler::fail(const Token& at, std::string message) {
    // A character the lexer could not read was reported there; nothing follows from it.
    if (at.kind != Tok::Bad) diag_.error(at.line, at.col, std::move(message));
    throw StatementError{};
}

void Compiler::fail_at(int line, int col, std::string message) {
    diag_.error(line, col, std::move(message));
    throw StatementError{};
}

void Compiler::error(int line, int col, std::string message) { diag_.error(line, col, std::move(message)); }

void Compiler::unavailable(const Token& at) { fail(at, std::string(at.text) + " is not available in this language"); }

// Skips to the end of the statement; gives the last token skipped (or the one before
// the statement's end when none was).
const Token& Compiler::skip_statement() {
    while (peek().kind != Tok::Newline && peek().kind != Tok::End && !at_op(":")) next();
    return last_;
}

// --- the pre-scan: the first word of every line, before any code is generated

// A comment line holding the metacommand $DYNAMIC or $STATIC: from the next line on,
// arrays DIMmed with constant bounds may (or may not) be given other bounds by REDIM.
void Compiler::note_metacommand(std::string_view text, int line) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    std::size_t k = 0;
    if (text[0] == '\'') {
        k = 1;
    } else if (text.size() > 3 && upper(text[1]) == 'E' && upper(text[2]) == 'M' && (text[3] == ' ' || text[3] == '\t')) {
        k = 3;
    } else {
        return;
    }
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    if (k >= text.size() || text[k] != '$') return;
    std::string word;
    for (++k; k < text.size() && word.size() < 8 && ((text[k] >= 'A' && text[k] <= 'Z') || (text[k] >= 'a' && text[k] <= 'z')); ++k)
        word += upper(text[k]);
    if (word == "DYNAMIC" || word == "STATIC") metacommands_.emplace_back(line, word == "DYNAMIC");
}

bool Compiler::dynamic_at(int line) const {
    bool dynamic = false;
    for (const auto& [at, is_dynamic] : metacommands_) {
        if (at >= line) break;
        dynamic = is_dynamic;
    }
    return dynamic;
}

// It collects the labels and line numbers, so that a jump is checked against them where
// it is written, and the declarations that a use may precede: the procedures' headers
// and the names their bodies use, the arrays DIMs declare.
void Compiler::prescan() {
    std::size_t numbered = 0, unnumbered = 0;
    std::size_t start = source_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    std::vector<std::size_t> marks = dim_def_marks();
    std::size_t mark = 0, next_mark = marks.empty() ? std::string_view::npos : marks[0];
    static const Word* const sub_word = find_word("SUB");
    static const Word* const function_word = find_word("FUNCTION");
    for (int line = 1; start <= source_.size(); ++line) {
        std::size_t end = source_.find('\n', start);
        if (end == std::string_view::npos) end = source_.size();
        std::size_t i = start;
        while (i < end && (source_[i] == ' ' || source_[i] == '\t' || source_[i] == '\r' || source_[i] == '\f' || source_[i] == '\v')) ++i;
        char c = i < end ? source_[i] : '\0';
        // Only a procedure's lines, and lines that may declare one or an array, are read
        // beyond their first words.
        bool wanted = prescan_proc_ != nullptr;
        if (next_mark < end) {
            for (; mark < marks.size() && marks[mark] < end; ++mark)
                wanted = wanted || std::count(source_.begin() + std::ptrdiff_t(start), source_.begin() + std::ptrdiff_t(marks[mark]),
                                              '"') % 2 == 0;
            next_mark = mark < marks.size() ? marks[mark] : std::string_view::npos;
        }
        if (c == '\'' || c == 'R' || c == 'r') note_metacommand(source_.substr(i, end - i), line);
        if ((c >= '0' && c <= '9') || c == '.' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            (prescan_proc_ && c != '\0' && c != '\'')) {
            Lexer scan(source_, upper_.get(), nullptr, start, line);
            Token first, second;
            scan.next(first);
            if (first.kind == Tok::Number) {
                ++numbered;
                if (first.integer && first.number <= 4294967295.0)
                    prescan_line_numbers().emplace(std::uint64_t(first.number), line);
                scan.next(first);
            } else if (first.kind != Tok::Newline && first.kind != Tok::End) {  // not a REM line
                ++unnumbered;
                if (first.kind == Tok::Name && is_name(first) && !(first.word && first.word->function)) {
                    scan.next(second);
                    if (second.kind == Tok::Op && second.text == ":") {
                        prescan_labels().emplace(first.text, line);
                        scan.next(first);
                    } else if (wanted) {
                        // The first token again, for the statement's own reading.
                        scan.restart(start, line);
                        scan.next(first);
                    }
                }
            }
            if (wanted || (first.word && (first.word == sub_word || first.word == function_word)))
                prescan_line(scan, first, start, end, line);
        } else if (c != '\0' && c != '\'') {
            ++unnumbered;
        }
        start = end + 1;
    }
    declarations_.line_numbered = numbered > 0 && unnumbered == 0;
    prescan_finish();
}

// Where DIM or DEF stand in the source, in any case: the lines that may declare an
// array or a DEF FN.
std::vector<std::size_t> Compiler::dim_def_marks() const {
    std::vector<std::size_t> marks;
    for (char d : {'D', 'd'}) {
        const char* base = source_.data();
        std::size_t at = 0;
        while (at + 2 < source_.size()) {
            const void* hit = std::memchr(base + at, d, source_.size() - 2 - at);
            if (!hit) break;
            at = std::size_t(static_cast<const char*>(hit) - base);
            char a = char(base[at + 1] & 0xDF), b = char(base[at + 2] & 0xDF);
            if ((a == 'I' && b == 'M') || (a == 'E' && b == 'F')) marks.push_back(at);
            ++at;
        }
    }
    std::sort(marks.begin(), marks.end());
    return marks;
}

// --- lines and labels

void Compiler::parse_program() {
    while (peek().kind != Tok::End && !diag_.full()) parse_line();
    close_blocks_at_end();
}

// line -> [number | label :] statements
void Compiler::parse_line() {
    const Token& first = peek();
    if (!raw_) line_number_ = 0;  // support text keeps the program's line
    if (first.kind == Tok::Number) {
        if (first.integer && first.number <= 4294967295.0 && !raw_) line_number_ = std::uint64_t(first.number);
        if (!first.integer || first.number > 4294967295.0) diag_.error(first.line, first.col, "a line number is a whole number");
        else define_label(first);
        next();
    } else if (is_name(first) && !(first.word && first.word->function) && peek(1).kind == Tok::Op && peek(1).text == ":") {
        define_label(first);
        next();
        next();
    }
    statements_until_line_end();
    while (peek().kind != Tok::Newline && peek().kind != Tok::End) next();
    if (peek().kind == Tok::Newline) next();
}

// statements -> statement {: statement}, to the end of the line (or to an ELSE, which
// ends the statements of a one-line IF's THEN part).
void Compiler::statements_until_line_end() {
    for (;;) {
        while (accept_op(":")) {
        }
        if (peek().kind == Tok::Newline || peek().kind == Tok::End || (if_nesting_ > 0 && at_word("ELSE"))) return;
        statement();
        if (!at_op(":")) return;
    }
}

Label Compiler::label_for_name(std::string_view name) {
    auto [it, fresh] = name_labels_.try_emplace(name, LabelInfo{});
    if (fresh) it->second.label = user_label();
    return it->second.label;
}

Label Compiler::label_for_number(std::uint64_t n) {
    auto [it, fresh] = number_labels_.try_emplace(n, LabelInfo{});
    if (fresh) it->second.label = user_label();
    return it->second.label;
}

// A label of the program (a line number or a name), which jumps are checked against
// the loops they leave.
Label Compiler::user_label() {
    Label l = code_.new_label();
    if (user_label_.size() <= l) user_label_.resize(l + 1, false);
    user_label_[l] = true;
    return l;
}

void Compiler::define_label(const Token& at) {
    // A line number is the number's value, so 010 and 10 are one label.
    bool number = at.kind == Tok::Number;
    std::uint64_t n = number ? std::uint64_t(at.number) : 0;
    Label l = number ? label_for_number(n) : label_for_name(at.text);
    LabelInfo& info = number ? number_labels_[n] : name_labels_[at.text];
    if (info.line != 0) {
        std::string key = number ? std::to_string(n) : std::string(at.text);
        diag_.error(at.line, at.col, "label " + key + " defined twice (first at line " + std::to_string(info.line) + ")");
        return;
    }
    info.line = at.line;
    info.col = at.col;
    code_.place(l);
    if (label_node_.size() <= l) label_node_.resize(l + 1, -1);
    label_node_[l] = current_loop_node();
}

// A GOTO or GOSUB target: a line number or a label name, checked against the labels
// the pre-scan found.
Label Compiler::label_ref(const Token& at) {
    if (at.kind == Tok::Number && at.integer && at.number <= 4294967295.0) {
        std::uint64_t n = std::uint64_t(at.number);
        if (!declarations_.line_numbers.count(n)) error(at, "unknown label " + std::to_string(n));
        return label_for_number(n);
    }
    if (is_name(at)) {
        if (!declarations_.labels.count(at.text)) error(at, "unknown label " + std::string(at.text));
        return label_for_name(at.text);
    }
    fail(at, "expected a line number or a label");
}

void Compiler::close_blocks_at_end() {
    static const char* const closer[] = {"", "FOR without NEXT", "WHILE without WEND", "DO without LOOP",
                                         "IF without END IF", "SELECT CASE without END SELECT"};
    for (const OpenBlock& b : blocks_)
        if (!b.broken) diag_.error(b.line, b.col, closer[int(b.kind)]);
    blocks_.clear();
}

// --- statements

// statement -> ? items | word ... (its rule) | name = expr | name ( expr ) = expr
void Compiler::statement() {
    temps_used_ = 0;
    string_temps_used_ = 0;
    std::size_t arena_mark = arena_.mark();
    std::size_t ops_mark = ops_.size();
    // What this statement adds to the side tables of calls and whole records and arrays
    // goes with it (a statement inside a one-line IF keeps what came before it).
    const bool side_tables_used = side_tables_used_;
    std::size_t calls_mark = 0, refs_mark = 0, wholes_mark = 0;
    if (side_tables_used) {
        calls_mark = calls_.size();
        refs_mark = record_refs_.size();
        wholes_mark = whole_arrays_.size();
    }
    Token word = peek();
    const StatementRule* rule = nullptr;
    if (!raw_) listing_.push_back({std::uint32_t(code_.size()), word.line});
    try {
        if (word.kind == Tok::Op && word.text == "?") {
            next();
            print_statement(word);
        } else {
            if (word.kind != Tok::Name) fail(word, "expected a statement");
            if (!blocks_.empty() && blocks_.back().kind == Block::select_block && !blocks_.back().seen_case &&
                word.text != "CASE" && word.text != "END")
                fail(word, "a statement between SELECT CASE and its first CASE");
            if (word.word && word.word->unavailable) unavailable(word);
            rule = rule_for(word.word);
            if (rule) {
                next();
                (this->*rule->parse)(word);
            } else if (word.word && word.word->keyword) {
                fail(word, std::string(word.text) + " cannot start a statement");
            } else if (Procedure* p = procedure_names_.empty() ? nullptr : find_procedure(word.text);
                       p && !(peek(1).kind == Tok::Op && peek(1).text == "=")) {
                next();
                call_procedure(*p, word, false);
            } else if (word.text == "ENDIF" && !classic() &&
                       (peek(1).kind == Tok::Newline || peek(1).kind == Tok::End || (peek(1).kind == Tok::Op && peek(1).text == ":"))) {
                next();
                end_if(word);
            } else {
                if (!(peek(1).kind == Tok::Op && (peek(1).text == "=" || peek(1).text == "("))) {
                    if (word.word && word.word->function) unavailable_statement(word);
                    fail(word, "unknown statement " + std::string(word.text));
                }
                assignment();
            }
        }
        if (!at_statement_end()) fail_here("expected the end of the statement");
    } catch (const StatementError&) {
        const Token& last = skip_statement();
        recover(rule, word, last);
    }
    arena_.release(arena_mark);
    ops_.resize(ops_mark);
    if (side_tables_used_) {
        calls_.resize(calls_mark);
        record_refs_.resize(refs_mark);
        whole_arrays_.resize(wholes_mark);
        whole_record_arrays_.resize(wholes_mark);
        side_tables_used_ = side_tables_used;
    }
}

// A statement that opens a block and failed still opens it (broken), so that its
// closer is not reported as unmatched; an IF opens a block only when THEN ends its line.
void Compiler::recover(const StatementRule* rule, const Token& word, const Token& last) {
    if (!rule || rule->opens == Block::none) return;
    if (rule->opens == Block::for_loop && classic() && !raw_ && !activation_) return;  // its NEXT pairs by the pre-scan
    if (!blocks_.empty() && blocks_.back().line == word.line && blocks_.back().col == word.col) return;  // pushed
    if (rule->opens == Block::if_block &&
        !(last.kind == Tok::Name && last.text == "THEN" && (peek().kind == Tok::Newline || peek().kind == Tok::End)))
        return;
    if (blocks_.size() >= kMaxBlocks) return;
    OpenBlock b{rule->opens, word.line, word.col};
    b.broken = true;
    b.top = code_.new_label();
    b.next = code_.new_label();
    b.end = code_.new_label();
    b.seen_case = true;
    blocks_.push_back(std::move(b));
    if (rule->opens == Block::select_block) ++select_depth_;  // as END SELECT takes it back
}

}  // namespace tlc

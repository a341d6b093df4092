// The token stream, lines, labels and the statement dispatch. Each statement is parsed
// and its code generated at once; an error abandons the statement and the parse goes
// on at the next one.
#include <algorithm>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

// Words that begin statements or stand inside them; none can name a variable.
const char* const kKeywords[] = {
    "AND", "AS", "BINARY", "CASE", "CIRCLE", "CLOSE", "CLS", "COLOR", "CONST", "DATA", "DIM", "DO", "ELSE",
    "ELSEIF", "END", "EXIT", "FOR", "GET", "GOSUB", "GOTO", "IF", "INPUT", "IS", "KILL", "LET", "LINE",
    "LOCATE", "LOOP", "MOD", "MP3PLAY", "MP3REWIND", "MP3STEP", "MP3STOP", "NEXT", "NOT", "ON", "OPEN", "OR", "PAINT",
    "PICTURE", "PRINT", "PSET", "PUT", "RANDOMIZE", "READ", "REDIM", "RESTORE", "RETURN", "SCREEN", "SEEK",
    "SELECT", "SHARED", "SHELL", "SLEEP", "STEP", "STOP", "SWAP", "SYSTEM", "THEN", "TO", "UNTIL", "WEND",
    "WHILE", "XOR",
};

}  // namespace

bool is_keyword(const std::string& word) {
    return std::find_if(std::begin(kKeywords), std::end(kKeywords), [&](const char* k) { return word == k; }) !=
           std::end(kKeywords);
}

const Token& Compiler::peek(std::size_t ahead) const {
    std::size_t k = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[k];
}

const Token& Compiler::next() {
    const Token& t = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
}

bool Compiler::at_op(const char* op) const { return peek().kind == Tok::Op && peek().text == op; }
bool Compiler::at_word(const char* word) const { return peek().kind == Tok::Name && peek().text == word; }

std::optional<Op> Compiler::at_comparison() const {
    static const std::pair<const char*, Op> ops[] = {{"=", Op::equal},       {"<>", Op::not_equal},
                                                     {"<", Op::less},        {">", Op::greater},
                                                     {"<=", Op::less_equal}, {">=", Op::greater_equal}};
    for (const auto& o : ops)
        if (at_op(o.first)) return o.second;
    return std::nullopt;
}

bool Compiler::accept_op(const char* op) {
    if (!at_op(op)) return false;
    next();
    return true;
}

bool Compiler::accept_word(const char* word) {
    if (!at_word(word)) return false;
    next();
    return true;
}

void Compiler::expect_op(const char* op) {
    if (!accept_op(op)) fail_here(std::string("expected '") + op + "'");
}

void Compiler::expect_word(const char* word) {
    if (!accept_word(word)) fail_here(std::string("expected ") + word);
}

std::string Compiler::expect_name() {
    if (peek().kind != Tok::Name || is_keyword(peek().text)) fail_here("expected a name");
    return next().text;
}

bool Compiler::at_statement_end() const {
    const Token& t = peek();
    return t.kind == Tok::Newline || t.kind == Tok::End || (t.kind == Tok::Op && t.text == ":") ||
           (if_nesting_ > 0 && t.kind == Tok::Name && t.text == "ELSE");
}

void Compiler::fail(const Token& at, std::string message) {
    diag_.error(at.line, at.col, std::move(message));
    throw StatementError{};
}

void Compiler::skip_statement() {
    while (peek().kind != Tok::Newline && peek().kind != Tok::End && !at_op(":")) next();
}

std::string Compiler::new_label() { return "#" + std::to_string(label_counter_++); }

// --- lines and labels

void Compiler::parse_program() {
    while (peek().kind != Tok::End && !diag_.full()) parse_line();
    close_blocks_at_end();
}

void Compiler::parse_line() {
    const Token& first = peek();
    if (first.kind == Tok::Number) {
        if (!first.integer || first.number > 4294967295.0) {
            diag_.error(first.line, first.col, "a line number is a whole number");
        } else {
            define_label(first.text, first);
        }
        next();
    } else if (first.kind == Tok::Name && !is_keyword(first.text) && !find_function(first.text) &&
               peek(1).kind == Tok::Op && peek(1).text == ":") {
        define_label(first.text, first);
        next();
        next();
    }
    statements_until_line_end();
    while (peek().kind != Tok::Newline && peek().kind != Tok::End) next();
    if (peek().kind == Tok::Newline) next();
}

// Statements separated by colons, to the end of the line (or to an ELSE, which ends
// the statements of a one-line IF's THEN part).
void Compiler::statements_until_line_end() {
    for (;;) {
        while (accept_op(":")) {
        }
        if (peek().kind == Tok::Newline || peek().kind == Tok::End || (if_nesting_ > 0 && at_word("ELSE"))) return;
        try {
            statement();
            if (!at_statement_end()) fail_here("expected the end of the statement");
        } catch (const StatementError&) {
            skip_statement();
        }
        if (!at_op(":")) return;
    }
}

void Compiler::define_label(const std::string& name, const Token& at) {
    std::string key = name;
    // A line number is the number's value, so 010 and 10 are one label.
    if (at.kind == Tok::Number) key = std::to_string(static_cast<unsigned long long>(at.number));
    auto [it, fresh] = labels_.emplace(key, at);
    if (!fresh) {
        diag_.error(at.line, at.col,
                    "label " + key + " defined twice (first at line " + std::to_string(it->second.line) + ")");
        return;
    }
    body_.label("L" + key);
}

// A GOTO or GOSUB target: a line number or a label name; checked once all are known.
std::string Compiler::label_ref(const Token& at) {
    std::string key;
    if (at.kind == Tok::Number && at.integer && at.number <= 4294967295.0)
        key = std::to_string(static_cast<unsigned long long>(at.number));
    else if (at.kind == Tok::Name && !is_keyword(at.text))
        key = at.text;
    else
        fail(at, "expected a line number or a label");
    label_uses_.emplace_back(key, at);
    return "L" + key;
}

void Compiler::close_blocks_at_end() {
    static const char* const closer[] = {"FOR without NEXT", "WHILE without WEND", "DO without LOOP",
                                         "IF without END IF", "SELECT CASE without END SELECT"};
    for (const OpenBlock& b : blocks_) diag_.error(b.line, b.col, closer[int(b.kind)]);
    blocks_.clear();
}

// --- statements

void Compiler::statement() {
    temps_used_ = 0;
    const Token& t = peek();
    listing_.push_back({body_.size(), t.line});
    if (t.kind == Tok::Op && t.text == "?") {
        next();
        return print_statement();
    }
    if (t.kind != Tok::Name) fail(t, "expected a statement");
    if (!blocks_.empty() && blocks_.back().kind == Block::select_block && !blocks_.back().seen_case &&
        t.text != "CASE" && t.text != "END")
        fail(t, "a statement between SELECT CASE and its first CASE");
    if (!is_keyword(t.text)) {
        if (t.text == "MP3POLL") {
            next();
            body_.statement(rt::code::stmt_MP3POLL.group, rt::code::stmt_MP3POLL.code);
            return;
        }
        if (!(peek(1).kind == Tok::Op && (peek(1).text == "=" || peek(1).text == "(")))
            fail(t, "unknown statement " + t.text);
        return assignment();
    }
    Token word = next();
    const std::string& w = word.text;
    if (w == "LET") return assignment();
    if (w == "PRINT") return print_statement();
    if (w == "INPUT") return input_statement();
    if (w == "IF") return if_statement(word);
    if (w == "ELSEIF") return elseif_statement(word);
    if (w == "ELSE") return else_statement(word);
    if (w == "END") return end_statement(word);
    if (w == "STOP" || w == "SYSTEM") {
        body_.end();
        return;
    }
    if (w == "FOR") return for_statement(word);
    if (w == "NEXT") return next_statement(word);
    if (w == "WHILE") return while_statement(word);
    if (w == "WEND") return wend_statement(word);
    if (w == "DO") return do_statement(word);
    if (w == "LOOP") return loop_statement(word);
    if (w == "EXIT") return exit_statement(word);
    if (w == "SELECT") return select_statement(word);
    if (w == "CASE") return case_statement(word);
    if (w == "GOTO") return goto_statement(false);
    if (w == "ON") return on_statement();
    if (w == "GOSUB") return goto_statement(true);
    if (w == "RETURN") {
        if (!at_statement_end()) fail_here("RETURN to a label is not supported");
        body_.return_();
        return;
    }
    if (w == "DIM" || w == "REDIM") return dim_statement();
    if (w == "CONST") return const_statement();
    if (w == "DATA") return data_statement(next());
    if (w == "READ") return read_statement();
    if (w == "RESTORE") {
        if (!at_statement_end()) fail_here("RESTORE to a label is not supported: RESTORE goes back to the first item");
        body_.restore();
        return;
    }
    if (w == "SWAP") return swap_statement();
    if (w == "OPEN") return open_statement();
    if (w == "CLOSE") return close_statement();
    if (w == "SEEK") {
        bc::Num n = file_number();
        expect_op(",");
        body_.seek(n, num(*numeric_expression()));
        return;
    }
    if (w == "GET") return file_transfer(rt::code::stmt_GET);
    if (w == "PUT") return file_transfer(rt::code::stmt_PUT);
    if (w == "KILL") {
        body_.remove(str(*string_expression()));
        return;
    }
    if (w == "CLS") {
        body_.cls();
        return;
    }
    if (w == "LOCATE") return locate_statement();
    if (w == "COLOR") return color_statement();
    if (w == "RANDOMIZE") {
        // The runtime seeds from the clock; a seed is checked and not used.
        if (!at_statement_end()) numeric_expression();
        body_.randomize();
        return;
    }
    if (w == "SLEEP") {
        bc::Num seconds = at_statement_end() ? literal(0) : num(*numeric_expression());
        body_.sleep(seconds);
        return;
    }
    if (w == "SHELL") {
        body_.shell(str(*string_expression()));
        return;
    }
    if (w == "LINE" && at_word("INPUT")) {
        next();
        return input_statement();
    }
    if (w == "SCREEN" || w == "PSET" || w == "LINE" || w == "CIRCLE" || w == "PAINT" || w == "PICTURE" ||
        w == "MP3PLAY" || w == "MP3STOP" || w == "MP3REWIND" || w == "MP3STEP")
        return graphics_statement(w);
    fail(word, w + " cannot start a statement");
}

}  // namespace tlc

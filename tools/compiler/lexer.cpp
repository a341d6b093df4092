#include "tools/compiler/lexer.h"

#include <cstdlib>
#include <cstring>

#include "tools/compiler/diagnostics.h"
#include "tools/compiler/words.h"

namespace tlc {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool name_char(char c) { return is_alpha(c) || is_digit(c) || c == '_' || c == '.'; }
bool is_suffix(char c) { return c == '$' || c == '%' || c == '&' || c == '!' || c == '#'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// Operators of one character, by byte: the text of their token.
constexpr std::string_view kOneChar = "+-*/\\^=<>(),;:#?.";

}  // namespace

Lexer::Lexer(std::string_view source, char* upper, Diagnostics* diag, std::size_t start, int line)
    : src_(source), diag_(diag), upper_(upper), i_(start), line_start_(start), line_(line) {
    // A byte order mark is not part of the first line: columns count after it.
    if (start == 0 && source.substr(0, 3) == "\xEF\xBB\xBF") i_ = line_start_ = 3;
}

void Lexer::seek(const Position& p) {
    i_ = p.i;
    line_start_ = p.line_start;
    line_ = p.line;
    comment_col_ = p.comment_col;
    data_next_ = p.data_next;
    newline_given_ = p.newline_given;
    ended_ = p.ended;
}

void Lexer::error(int line, int col, std::string message) {
    if (diag_) diag_->error(line, col, std::move(message));
}

void Lexer::skip_to_line_end() {
    const void* nl = std::memchr(src_.data() + i_, '\n', src_.size() - i_);
    i_ = nl ? std::size_t(static_cast<const char*>(nl) - src_.data()) : src_.size();
}

void Lexer::next(Token& t) {
    t.word = nullptr;
    t.integer = false;
    t.suffix = 0;
    t.number = 0;
    if (data_next_) {
        data_next_ = false;
        return data(t);
    }
    for (;;) {
        t.line = line_;
        if (i_ >= src_.size()) {
            // The last line's end, then the end, for as long as asked.
            t.kind = newline_given_ || ended_ ? Tok::End : Tok::Newline;
            t.col = comment_col_ ? comment_col_ : col();
            t.text = {};
            if (t.kind == Tok::Newline) newline_given_ = true;
            ended_ = true;
            return;
        }
        char c = src_[i_];
        if (c == '\n') {
            // A line's end is placed where its code ends: at a comment, if one precedes
            // it, so that an error about a missing item points after the last one.
            t.kind = Tok::Newline;
            t.col = comment_col_ ? comment_col_ : col();
            t.text = {};
            comment_col_ = 0;
            ++i_;
            ++line_;
            line_start_ = i_;
            newline_given_ = true;
            return;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i_;
            continue;
        }
        if (c == '\'') {
            comment_col_ = col();
            ++i_;
            comment();
            continue;
        }
        newline_given_ = false;
        t.col = col();
        if (c == '"') return string(t);
        if (is_digit(c) || (c == '.' && is_digit(at(1)))) return number(t);
        if (c == '&') {
            based_number(t);
            if (t.kind == Tok::Bad) return;
            return;
        }
        if (is_alpha(c) || (hidden_names_ && c == '#' && is_alpha(at(1)))) {
            if (c == '#') ++i_;
            name(t);
            if (c == '#') {
                t.text = src_.substr(std::size_t(t.col - 1) + line_start_, t.text.size() + 1);
                t.word = nullptr;
            }
            if (t.kind == Tok::End) continue;  // REM: a comment
            return;
        }
        t.kind = Tok::Op;
        if (c == '<' || c == '=' || c == '>') {
            char d = at(1);
            std::string_view two;
            if (c == '<' && d == '>') two = "<>";
            else if (c == '<' && d == '=') two = "<=";
            else if (c == '>' && d == '=') two = ">=";
            else if (c == '=' && d == '<') two = "<=";
            else if (c == '=' && d == '>') two = ">=";
            else if (c == '>' && d == '<') two = "<>";
            if (!two.empty()) {
                t.text = two;
                i_ += 2;
                return;
            }
        }
        std::size_t k = kOneChar.find(c);
        if (k != std::string_view::npos) {
            t.text = kOneChar.substr(k, 1);
            ++i_;
            return;
        }
        t.kind = Tok::Bad;
        t.text = {};
        if (c == '_')
            error(line_, col(), "a line cannot be continued with _");
        else if (c == '\0')
            error(line_, col(), "the source contains a NUL byte");
        else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127)
            error(line_, col(), "unexpected character (byte " + std::to_string(static_cast<unsigned char>(c)) + ")");
        else
            error(line_, col(), std::string("unexpected character '") + c + "'");
        ++i_;
        return;
    }
}

// A comment's text, from after its ' or REM to the line's end. A metacommand in it
// ($DYNAMIC, $STATIC) changes nothing here: every array is made when its DIM runs.
// $INCLUDE would read another file, which the compiler does not.
void Lexer::comment() {
    std::size_t k = i_;
    while (k < src_.size() && (src_[k] == ' ' || src_[k] == '\t')) ++k;
    if (k + 8 <= src_.size() && src_[k] == '$') {
        std::string word;
        for (std::size_t j = k + 1; j < src_.size() && is_alpha(src_[j]); ++j) word += upper(src_[j]);
        if (word == "INCLUDE") error(line_, int(k - line_start_) + 1, "$INCLUDE is not available in this language");
    }
    skip_to_line_end();
}

void Lexer::string(Token& t) {
    t.kind = Tok::String;
    std::size_t start = ++i_;
    while (i_ < src_.size() && src_[i_] != '"' && src_[i_] != '\n' && src_[i_] != '\0') ++i_;
    std::string_view text = src_.substr(start, i_ - start);
    if (i_ < src_.size() && src_[i_] == '"') {
        ++i_;
    } else if (i_ < src_.size() && src_[i_] == '\0') {
        error(line_, col(), "a string cannot contain a NUL byte");
        skip_to_line_end();
    } else {
        error(line_, t.col, "string not closed before the end of the line");
    }
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    t.text = text;
}

void Lexer::number(Token& t) {
    t.kind = Tok::Number;
    std::size_t start = i_;
    bool integer = true;
    while (is_digit(at(0))) ++i_;
    if (at(0) == '.') {
        integer = false;
        ++i_;
        while (is_digit(at(0))) ++i_;
    }
    std::size_t mantissa_end = i_;
    char e = upper(at(0));
    bool exponent = false;
    if ((e == 'E' || e == 'D') && (is_digit(at(1)) || ((at(1) == '+' || at(1) == '-') && is_digit(at(2))))) {
        integer = false;
        exponent = true;
        ++i_;
        if (at(0) == '+' || at(0) == '-') ++i_;
        while (is_digit(at(0))) ++i_;
    }
    t.text = src_.substr(start, i_ - start);
    if (!exponent) {
        // Plain digits: exact in a double up to 2^53, read without a copy.
        if (integer && mantissa_end - start <= 15) {
            double v = 0;
            for (std::size_t k = start; k < mantissa_end; ++k) v = v * 10 + (src_[k] - '0');
            t.number = v;
        } else {
            char buf[64];
            std::size_t n = std::min(t.text.size(), sizeof buf - 1);
            if (t.text.size() < sizeof buf) {
                std::memcpy(buf, t.text.data(), n);
                buf[n] = '\0';
                t.number = std::strtod(buf, nullptr);
            } else {
                t.number = std::strtod(std::string(t.text).c_str(), nullptr);
            }
        }
    } else {
        // A D exponent reads as E.
        std::string text(t.text);
        text[mantissa_end - start] = 'E';
        t.number = std::strtod(text.c_str(), nullptr);
    }
    // A type suffix on a literal is accepted and has no effect on its value.
    if (at(0) == '%' || at(0) == '&' || at(0) == '!' || at(0) == '#') {
        t.suffix = src_[i_++];
        integer = false;
    }
    t.integer = integer;
}

void Lexer::based_number(Token& t) {
    char base = upper(at(1));
    int radix = base == 'H' ? 16 : base == 'O' ? 8 : 0;
    if (radix == 0) {
        error(line_, t.col, "expected &H or &O before a number");
        ++i_;
        t.kind = Tok::Bad;
        return;
    }
    t.kind = Tok::Number;
    i_ += 2;
    double v = 0;
    std::size_t digits = 0;
    for (;; ++i_, ++digits) {
        char d = upper(at(0));
        int k = is_digit(d) ? d - '0' : (d >= 'A' && d <= 'F') ? d - 'A' + 10 : 99;
        if (k >= radix) break;
        v = v * radix + k;
    }
    if (digits == 0) error(line_, t.col, radix == 16 ? "&H needs hexadecimal digits" : "&O needs octal digits");
    if (at(0) == '%' || at(0) == '&') t.suffix = src_[i_++];
    t.text = "&";
    // The digits are the bits of an INTEGER when they fit 16 bits, as QBasic reads
    // them (&HFFFF is -1, &H8000 is -32768), else of a LONG (&HFFFFFFFF is -1).
    // Written with more digits than 16 bits take (&H00FF00, a colour) or with the
    // suffix & (&HFFFF&), they are a LONG.
    bool short_form = digits <= (radix == 16 ? 4u : 6u);
    if (t.suffix != '&' && (short_form || t.suffix == '%') && v <= 65535 && v >= 32768) v -= 65536;
    else if (v <= 4294967295.0 && v >= 2147483648.0) v -= 4294967296.0;
    t.number = v;
}

void Lexer::name(Token& t) {
    if (reading_ == Reading::crunched) return crunched_name(t);
    std::size_t start = i_;
    bool lower = false;
    while (i_ < src_.size() && name_char(src_[i_])) lower |= src_[i_++] >= 'a';
    if (i_ < src_.size() && is_suffix(src_[i_])) ++i_;
    // A name written in upper case is its own view; only others are folded (so a
    // program in upper case never touches the buffer).
    if (lower) {
        for (std::size_t k = start; k < i_; ++k) upper_[k] = upper(src_[k]);
        t.text = std::string_view(upper_ + start, i_ - start);
    } else {
        t.text = src_.substr(start, i_ - start);
    }
    if (reading_ != Reading::structured) return classic_name(t, start, t.text.data());
    if (t.text == "REM") {
        comment_col_ = t.col;
        comment();
        t.kind = Tok::End;  // no token: the caller goes on to the line's end
        return;
    }
    t.kind = Tok::Name;
    t.word = find_word(t.text);
    // DATA items are raw text up to the end of the line or an unquoted colon.
    if (t.text == "DATA") data_next_ = true;
}

void Lexer::data(Token& t) {
    t.kind = Tok::Data;
    t.line = line_;
    t.col = col();
    std::size_t start = i_;
    bool quoted = false;
    while (i_ < src_.size() && src_[i_] != '\n' && (quoted || src_[i_] != ':')) {
        if (src_[i_] == '"') quoted = !quoted;
        if (src_[i_] == '\0') error(line_, col(), "DATA cannot contain a NUL byte");
        ++i_;
    }
    std::string_view raw = src_.substr(start, i_ - start);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    t.text = raw;
}

}  // namespace tlc

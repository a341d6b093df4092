#include "tools/list/listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string_view>

namespace listing {

namespace {

// --- the code list, as tables indexed by [group][code]

struct CodeInfo {
    const char* name = nullptr;
    const char* shape = nullptr;
};
using CodeTable = std::array<std::array<CodeInfo, 256>, 5>;

constexpr CodeTable make_statements() {
    CodeTable t{};
#define STATEMENT(group, code, name, operands) t[group][code] = {#name, operands};
#include "runtime/opcodes.def"
    return t;
}
constexpr CodeTable make_numeric_functions() {
    CodeTable t{};
#define NUMERIC_FUNCTION(group, code, name, arguments) t[group][code] = {#name, arguments};
#include "runtime/opcodes.def"
    return t;
}
constexpr CodeTable make_string_functions() {
    CodeTable t{};
#define STRING_FUNCTION(group, code, name, arguments) t[group][code] = {#name, arguments};
#include "runtime/opcodes.def"
    return t;
}

constexpr CodeTable kStatements = make_statements();
constexpr CodeTable kNumericFunctions = make_numeric_functions();
constexpr CodeTable kStringFunctions = make_string_functions();

// A shape letter this decoder does not know would make it read differently from the
// runtime; refuse to build instead.
constexpr bool shapes_within(const CodeTable& table, std::string_view known) {
    for (const auto& group : table)
        for (const CodeInfo& info : group)
            if (info.shape)
                for (const char* p = info.shape; *p; ++p)
                    if (known.find(*p) == std::string_view::npos) return false;
    return true;
}
static_assert(shapes_within(kStatements, "NSJPCFDRAWK"));
static_assert(shapes_within(kNumericFunctions, "NSK"));
static_assert(shapes_within(kStringFunctions, "NSK"));

// --- text helpers

std::string hex(std::int64_t v, int width = 4) {
    char buf[32];
    std::uint64_t magnitude = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, 16);
    (void)ec;
    std::string digits(buf, end);
    if (int(digits.size()) < width) digits.insert(0, std::size_t(width) - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

std::string byte_hex(int b) { return hex(b, 2); }

template <typename T>
std::string shortest(T v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

// x87 extended precision: 64-bit significand with explicit integer bit, 15-bit
// exponent, sign; rounded to double.
double extended_to_double(std::uint64_t significand, std::uint16_t sign_exponent) {
    bool negative = sign_exponent & 0x8000;
    int exponent = sign_exponent & 0x7FFF;
    double v;
    if (exponent == 0x7FFF)
        v = (significand << 1) == 0 ? INFINITY : NAN;
    else
        v = std::ldexp(double(significand), exponent - 16383 - 63);
    return negative ? -v : v;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7F)
                    out += char(c);
                else
                    out += "\\x" + byte_hex(c);
        }
    }
    return out + "\"";
}

const char* type_name(int type) {
    static constexpr const char* kNames[] = {"str", "u8", "i16", "u16", "i32", "u32", "single", "double", "ext"};
    return type >= 10 && type <= 18 ? kNames[type - 10] : "?";
}

// A scalar by its reference type: s0, or n5:i16.
std::string scalar_name(int type, unsigned index) {
    if (type == 10) return "s" + std::to_string(index);
    return "n" + std::to_string(index) + ":" + type_name(type);
}

const char* numeric_operator(int code) {
    static constexpr const char* kNames[] = {"AND", "OR", "XOR", "NOT", "+", "-", "*", "/", "^",
                                             "MOD", "=", "<>", ">", "<", ">=", "<=", "LOOPTEST"};
    return code >= 40 && code <= 56 ? kNames[code - 40] : nullptr;
}

const char* string_operator(int code) {
    switch (code) {
        case 40: return "AND";
        case 41: return "OR";
        case 44: return "+";
        case 50: return "=";
        case 51: return "<>";
        case 52: return ">";
        case 53: return "<";
        case 54: return ">=";
        case 55: return "<=";
        default: return nullptr;
    }
}

constexpr const char* kEndOfFile = "<end of file>";

// --- the decoder: reads the way the runtime reads, writes spans as it goes

class Decoder {
public:
    Decoder(std::span<const std::uint8_t> file, std::int64_t code_start) : file_(file), code_start_(code_start) {}

    Entry statement(std::int64_t pos);

private:
    // Reads as the program stream does: -1 at the end; fields past the end read as 0.
    int byte() {
        if (pos_ < std::int64_t(file_.size())) return file_[std::size_t(pos_++)];
        entry_->cut_by_end_of_file = true;
        return -1;
    }
    std::uint64_t field(int width) {
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) {
            int b = byte();
            if (b < 0) break;
            v |= std::uint64_t(b) << (8 * i);
        }
        return v;
    }
    unsigned u16() { return unsigned(field(2)); }
    std::string block(std::size_t n) {
        std::size_t avail = std::size_t(std::max<std::int64_t>(0, std::int64_t(file_.size()) - pos_));
        std::size_t take = std::min(n, avail);
        std::string s(reinterpret_cast<const char*>(file_.data()) + pos_, take);
        pos_ += std::int64_t(take);
        if (take < n) entry_->cut_by_end_of_file = true;
        return s;
    }

    void add(Style style, std::string_view text) {
        auto& spans = entry_->operands;
        if (!spans.empty() && spans.back().style == style && !spans.back().jump)
            spans.back().text += text;
        else
            spans.push_back(Span{style, std::string(text)});
    }
    // A token, separated from the previous one by a space.
    void tok(std::string_view text, Style style = Style::plain) {
        flush_skips();
        if (need_space_) add(Style::plain, " ");
        add(style, text);
        need_space_ = true;
        ++tokens_;
    }
    void warn(std::string_view text) { tok(text, Style::warn); }
    // A token that opens a bracket: what follows sticks to it.
    void open(std::string_view text) {
        tok(text);
        need_space_ = false;
    }
    void punct(std::string_view text) {
        flush_skips();
        add(Style::plain, text);
        need_space_ = false;
    }
    void close(std::string_view text) {
        punct(text);
        need_space_ = true;
    }
    // Runs of bytes the evaluators skip are shown together.
    void skip_byte(int b) {
        skips_ += skips_.empty() ? "<skip " : " ";
        skips_ += byte_hex(b);
    }
    void flush_skips() {
        if (skips_.empty()) return;
        std::string text = std::move(skips_);
        skips_.clear();
        tok(text + ">", Style::skip);
    }

    void operands(const char* shape, bool is_if);
    void numeric();
    void string_expression();
    bool enter_expression();
    void numeric_call();
    void string_call();
    void arguments(const CodeInfo& function);
    void fill_kind();
    void dim();
    void declaration();
    void reference(bool read_form);
    void assignment();
    void swap();
    void numeric_operand();
    void string_operand();
    void print_operand();
    void condition();
    void for_record();
    void jump();

    std::span<const std::uint8_t> file_;
    std::int64_t code_start_;
    std::int64_t pos_ = 0;
    Entry* entry_ = nullptr;
    bool need_space_ = false;
    std::string skips_;
    int depth_ = 0;
    std::size_t tokens_ = 0;
};

Entry Decoder::statement(std::int64_t pos) {
    Entry e;
    entry_ = &e;
    pos_ = pos;
    need_space_ = false;
    depth_ = 0;
    e.offset = pos - code_start_;
    int group = byte();
    if (group == 255) {
        e.kind = Entry::Kind::end;
        e.name = "END";
    } else if (group > 4) {
        e.kind = Entry::Kind::skipped;
        e.group = group;
    } else if (group >= 0) {
        e.group = group;
        int code = byte();
        e.code = code;
        if (code < 0) {
            e.kind = Entry::Kind::no_code;
            warn(kEndOfFile);
        } else if (const CodeInfo& info = kStatements[std::size_t(group)][std::size_t(code)]; info.name) {
            e.name = info.name;
            operands(info.shape, e.name == "IF");
            flush_skips();
        } else {
            e.kind = Entry::Kind::no_statement;
        }
    }
    e.length = pos_ - pos;
    entry_ = nullptr;
    return e;
}

void Decoder::operands(const char* shape, bool is_if) {
    for (const char* p = shape; *p; ++p) {
        if (p != shape) punct(*p == 'J' && is_if ? " else " : ", ");
        switch (*p) {
            case 'N': numeric(); break;
            case 'S': string_expression(); break;
            case 'J': jump(); break;
            case 'P': print_operand(); break;
            case 'C': condition(); break;
            case 'F': for_record(); break;
            case 'D': dim(); break;
            case 'R': reference(entry_->name == "READ"); break;
            case 'A': assignment(); break;
            case 'W': swap(); break;
            case 'K': fill_kind(); break;
            default: break;
        }
    }
}

// Deeper activations are not started by the runtime: their bytes stay unread here
// and are then taken by the enclosing expression as ordinary codes.
bool Decoder::enter_expression() {
    if (depth_ >= kMaxExpressionDepth) {
        warn("<too deep: not read>");
        return false;
    }
    ++depth_;
    return true;
}

void Decoder::numeric() {
    if (!enter_expression()) return;
    std::size_t before = tokens_;
    for (;;) {
        int b = byte();
        if (b == 29) break;
        if (b < 0) {
            warn(kEndOfFile);
            break;
        }
        switch (b) {
            case 11: tok(std::to_string(field(1))); break;
            case 12: tok(std::to_string(std::int16_t(field(2)))); break;
            case 13: tok(std::to_string(field(2))); break;
            case 14: tok(std::to_string(std::int32_t(field(4)))); break;
            case 15: tok(std::to_string(field(4))); break;
            case 16: tok(shortest(std::bit_cast<float>(std::uint32_t(field(4))))); break;
            case 17: tok(shortest(std::bit_cast<double>(field(8)))); break;
            case 18: {
                std::uint64_t significand = field(8);
                std::uint16_t sign_exponent = std::uint16_t(field(2));
                tok(shortest(extended_to_double(significand, sign_exponent)));
                break;
            }
            case 22: tok("n" + std::to_string(u16())); break;
            case 30: {
                int kind = byte();
                if (kind != 12) {
                    if (kind >= 0) warn("<element: " + byte_hex(kind) + " dropped>");
                    break;
                }
                open("na" + std::to_string(u16()) + "[");
                numeric();
                close("]");
                break;
            }
            case 33: numeric_call(); break;
            default:
                if (const char* op = numeric_operator(b))
                    tok(op);
                else
                    skip_byte(b);
        }
    }
    flush_skips();
    if (tokens_ == before) tok("()");
    --depth_;
}

void Decoder::string_expression() {
    if (!enter_expression()) return;
    std::size_t before = tokens_;
    for (;;) {
        int b = byte();
        if (b == 29) break;
        if (b < 0) {
            warn(kEndOfFile);
            break;
        }
        switch (b) {
            case 10: {
                std::size_t length = u16();
                tok(quoted(block(length)));
                break;
            }
            case 20: tok("s" + std::to_string(u16())); break;
            case 30: {
                int kind = byte();
                if (kind != 10) {
                    if (kind >= 0) warn("<element: " + byte_hex(kind) + " dropped>");
                    break;
                }
                open("sa" + std::to_string(std::int16_t(field(2))) + "[");
                numeric();
                close("]");
                break;
            }
            case 33: string_call(); break;
            default:
                if (const char* op = string_operator(b))
                    tok(op);
                else
                    skip_byte(b);
        }
    }
    flush_skips();
    if (tokens_ == before) tok("()");
    --depth_;
}

std::string unknown_call(int group, int code) {
    std::string s = "<call " + std::to_string(group);
    if (code >= 0) s += "." + std::to_string(code);
    return s + ": no function>";
}

// Groups 0, 2 and 4 carry a code byte; an unknown function consumes only what was read.
void Decoder::numeric_call() {
    int group = byte();
    if (group < 0) return;
    int code = -1;
    if (group == 0 || group == 2 || group == 4) {
        code = byte();
        if (code < 0) return;
        if (const CodeInfo& f = kNumericFunctions[std::size_t(group)][std::size_t(code)]; f.name) {
            arguments(f);
            return;
        }
    }
    warn(unknown_call(group, code));
}

// Every call carries a group and a code byte; group 0 code 2 is an in-line declaration.
void Decoder::string_call() {
    int group = byte();
    if (group < 0) return;
    int code = byte();
    if (code < 0) return;
    if (group == 0 || group == 1) {
        if (group == 0 && code == 2) {
            open("{DIM");
            need_space_ = true;
            dim();
            close("}");
            return;
        }
        if (const CodeInfo& f = kStringFunctions[std::size_t(group)][std::size_t(code)]; f.name) {
            arguments(f);
            return;
        }
    }
    warn(unknown_call(group, code));
}

void Decoder::arguments(const CodeInfo& function) {
    std::string name = function.name;
    if (!*function.shape) {
        tok(name + "()");
        return;
    }
    open(name + "(");
    for (const char* p = function.shape; *p; ++p) {
        if (p != function.shape) punct(", ");
        if (*p == 'N')
            numeric();
        else if (*p == 'S')
            string_expression();
        else if (*p == 'K')
            fill_kind();
    }
    close(")");
}

// STRING's fill: kind 31 a numeric expression, 32 a string expression.
void Decoder::fill_kind() {
    int kind = byte();
    if (kind == 31) {
        tok("num");
        numeric();
    } else if (kind == 32) {
        tok("str");
        string_expression();
    } else if (kind < 0) {
        warn(kEndOfFile);
    } else {
        warn("<kind " + byte_hex(kind) + ": no fill>");
    }
}

// DIM operands from the type code on. Stream order: a string's length comes before
// its index, an array's bounds and kind before its element length and index.
void Decoder::dim() {
    int type = byte();
    switch (type) {
        case 10:
            open("string(len ");
            numeric();
            close(")");
            tok("s" + std::to_string(u16()));
            break;
        case 11: tok("n" + std::to_string(u16()) + " reset"); break;
        case 12: tok("n" + std::to_string(u16())); break;
        case 30: {
            open("array(");
            numeric();
            punct(" TO ");
            numeric();
            close(")");
            int kind = byte();
            if (kind == 10) {
                open("of string(len ");
                numeric();
                close(")");
                tok("sa" + std::to_string(u16()));
            } else if (kind == 12) {
                tok("of numeric na" + std::to_string(u16()));
            } else if (kind < 0) {
                warn(kEndOfFile);
            } else {
                warn("<kind " + byte_hex(kind) + ": nothing created>");
            }
            break;
        }
        case -1: warn(kEndOfFile); break;
        default: warn("<type " + byte_hex(type) + ": nothing declared>");
    }
}

// After the 33: two bytes the runtime skips unseen (normally 0 and 2), then DIM.
void Decoder::declaration() {
    int a = byte();
    int b = byte();
    if (a == 0 && b == 2)
        open("{DIM");
    else
        open("{DIM(" + (a < 0 ? std::string("--") : byte_hex(a)) + " " + (b < 0 ? std::string("--") : byte_hex(b)) +
             ")");
    need_space_ = true;
    dim();
    close("}");
}

// A variable reference after any number of in-line declarations. Only READ accepts
// an array element; INPUT, GET and PUT end at any type outside 10..18.
void Decoder::reference(bool read_form) {
    for (;;) {
        int type = byte();
        if (type == 33) {
            declaration();
            continue;
        }
        if (type >= 10 && type <= 18) {
            tok(scalar_name(type, u16()));
        } else if (type == 30 && read_form) {
            int kind = byte();
            if (kind == 10 || kind == 12) {
                open((kind == 10 ? "sa" : "na") + std::to_string(u16()) + "[");
                numeric();
                close("]");
            } else if (kind < 0) {
                warn(kEndOfFile);
            } else {
                warn("<element kind " + byte_hex(kind) + ": ends>");
            }
        } else if (type < 0) {
            warn(kEndOfFile);
        } else {
            warn("<type " + byte_hex(type) + ": ends>");
        }
        return;
    }
}

void Decoder::assignment() {
    int type = byte();
    if (type == 10) {
        tok(scalar_name(10, u16()));
        punct(" = ");
        string_expression();
    } else if (type >= 11 && type <= 18) {
        tok(scalar_name(type, u16()));
        punct(" = ");
        numeric();
    } else if (type == 30) {
        int kind = byte();
        if (kind != 10 && kind != 12) {
            warn(kind < 0 ? std::string(kEndOfFile) : "<element kind " + byte_hex(kind) + ": ends>");
            return;
        }
        open((kind == 10 ? "sa" : "na") + std::to_string(u16()) + "[");
        numeric();
        close("]");
        punct(" = ");
        if (kind == 10)
            string_expression();
        else
            numeric();
    } else if (type < 0) {
        warn(kEndOfFile);
    } else {
        warn("<type " + byte_hex(type) + ": ends>");
    }
}

void Decoder::swap() {
    int form = byte();
    bool numeric_form;
    if (form == 31 || form == 32) {
        numeric_form = form == 31;
        tok(numeric_form ? "num" : "str");
    } else if (form == 30) {
        int kind = byte();
        if (kind != 10 && kind != 12) {
            warn(kind < 0 ? std::string(kEndOfFile) : "<elements of kind " + byte_hex(kind) + ": nothing>");
            return;
        }
        numeric_form = kind == 12;
        tok(numeric_form ? "elements num" : "elements str");
    } else {
        warn(form < 0 ? std::string(kEndOfFile) : "<form " + byte_hex(form) + ": nothing>");
        return;
    }
    for (int i = 0; i < 2; ++i) {
        if (i) punct(", ");
        else need_space_ = true;
        if (numeric_form)
            numeric_operand();
        else
            string_operand();
    }
}

void Decoder::numeric_operand() {
    for (;;) {
        int b = byte();
        switch (b) {
            case 33: declaration(); continue;
            case 12: tok("n" + std::to_string(u16())); return;
            case 30:
                open("na" + std::to_string(u16()) + "[");
                numeric();
                close("]");
                return;
            case -1: warn(kEndOfFile); return;
            default: warn("<" + byte_hex(b) + ": value 0>"); return;
        }
    }
}

void Decoder::string_operand() {
    for (;;) {
        int b = byte();
        if (b == 33) {
            declaration();
            continue;
        }
        if (b == 30) {
            open("sa" + std::to_string(u16()) + "[");
            numeric();
            close("]");
            return;
        }
        // Any other first byte, normally 10, names a string scalar.
        tok("s" + std::to_string(u16()));
        if (b < 0)
            warn(kEndOfFile);
        else if (b != 10)
            warn("<type byte " + byte_hex(b) + ">");
        return;
    }
}

void Decoder::print_operand() {
    int kind = byte();
    switch (kind) {
        case 29: tok("line end"); break;
        case 31:
            tok("num");
            numeric();
            break;
        case 32:
            tok("str");
            string_expression();
            break;
        case -1: warn(kEndOfFile); break;
        default: warn("<kind " + byte_hex(kind) + ": nothing>");
    }
}

// Kind 32: a string condition; any other kind byte: a numeric one.
void Decoder::condition() {
    int kind = byte();
    if (kind == 32) {
        tok("str");
        string_expression();
        return;
    }
    if (kind == 31)
        tok("num");
    else if (kind >= 0)
        tok("num<kind " + byte_hex(kind) + ">");
    numeric();
}

void Decoder::for_record() {
    int kind = byte();
    if (kind == 12)
        tok("step " + std::to_string(std::int16_t(field(2))));
    else if (kind == 22)
        tok("step n" + std::to_string(u16()));
    else if (kind < 0)
        warn(kEndOfFile);
    else
        warn("<kind " + byte_hex(kind) + ": nothing pushed>");
}

// The target is the position after the offset field plus the signed offset.
void Decoder::jump() {
    std::int32_t offset = std::int32_t(std::uint32_t(field(4)));
    std::int64_t target = pos_ - code_start_ + offset;
    flush_skips();
    if (need_space_) add(Style::plain, " ");
    entry_->operands.push_back(Span{Style::label, "", true, target});
    entry_->targets.push_back(target);
    need_space_ = true;
    ++tokens_;
}

// --- walking the code and the DATA area

template <typename Visit>
void for_each_entry(std::span<const std::uint8_t> file, const Layout& L, Visit visit) {
    Decoder decoder(file, L.code_start);
    std::int64_t code_end = L.code_start + L.code_len;
    for (std::int64_t pos = L.code_start; pos < code_end;) {
        Entry e = decoder.statement(pos);
        pos += e.length;
        visit(std::move(e));
    }
}

template <typename Visit>
void for_each_data_item(std::span<const std::uint8_t> file, const Layout& L, Visit visit) {
    if (!L.image) return;
    std::int64_t pos = L.code_start + L.code_len;
    std::int64_t data_end = pos + L.data_len;
    while (pos < data_end) {
        DataItem item;
        item.offset = pos - L.code_start;
        if (data_end - pos < 2) {
            item.stray_byte = true;
            item.text.assign(1, char(file[std::size_t(pos)]));
            visit(item);
            return;
        }
        item.length = std::uint32_t(file[std::size_t(pos)] | (file[std::size_t(pos + 1)] << 8));
        pos += 2;
        std::int64_t take = std::min<std::int64_t>(item.length, data_end - pos);
        item.text.assign(reinterpret_cast<const char*>(file.data()) + pos, std::size_t(take));
        item.cut = take < item.length;
        pos += take;
        visit(item);
    }
}

void index_entry(Index& index, const Entry& e) {
    index.add_start(e.offset);
    for (std::int64_t t : e.targets) index.add_target(t);
}

// --- rendering

std::string jump_text(const Layout& L, const Index& index, std::int64_t target) {
    std::string where = "-> " + hex(target);
    if (L.code_start + target < 0) return where + " (before the file: the seek fails, nothing jumps)";
    if (target < 0) return where + " (before the code)";
    if (target < L.code_len) {
        if (index.is_start(target)) return "-> " + label_name(target);
        return where + " (inside the statement at " + hex(index.start_holding(target)) + ")";
    }
    std::int64_t data_end = L.code_len + L.data_len;
    if (L.image && target < data_end) return where + " (in the DATA area)";
    if (L.image && target < data_end + 8) return where + " (in the trailer)";
    return where + " (end of the file: the program ends)";
}

struct Colours {
    bool on;
    const char* start(Style s) const {
        if (!on) return "";
        switch (s) {
            case Style::name: return "\033[1m";
            case Style::label: return "\033[33m";
            case Style::warn: return "\033[31m";
            case Style::skip: return "\033[36m";
            default: return "";
        }
    }
    const char* stop(Style s) const { return on && s != Style::plain ? "\033[0m" : ""; }
    std::string paint(Style s, const std::string& text) const { return start(s) + text + stop(s); }
};

std::string operands_of(const Layout& L, const Index& index, const Entry& e, const Colours& c) {
    std::string out;
    for (const Span& s : e.operands) out += c.paint(s.style, s.jump ? jump_text(L, index, s.target) : s.text);
    return out;
}

std::string pad(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string code_column(const Entry& e) {
    switch (e.kind) {
        case Entry::Kind::end: return "255";
        case Entry::Kind::skipped: return "";
        case Entry::Kind::no_code: return std::to_string(e.group) + ".-";
        default: return std::to_string(e.group) + "." + std::to_string(e.code);
    }
}

void write_bytes(std::ostream& out, std::span<const std::uint8_t> file, std::int64_t from, std::int64_t length) {
    std::int64_t end = std::min<std::int64_t>(from + length, std::int64_t(file.size()));
    for (std::int64_t row = from; row < end; row += 16) {
        out << "      |";
        for (std::int64_t i = row; i < std::min(row + 16, end); ++i) out << ' ' << byte_hex(file[std::size_t(i)]);
        out << '\n';
    }
}

// Prints entries one at a time; runs of skipped bytes share a line (16 at most),
// broken where a label stands.
class EntryPrinter {
public:
    EntryPrinter(std::ostream& out, std::span<const std::uint8_t> file, const Layout& L, const Index& index,
                 const RenderOptions& options)
        : out_(out), file_(file), L_(L), index_(index), options_(options), c_{options.colour} {}
    ~EntryPrinter() { flush_skips(); }

    void print(const Entry& e) {
        bool labelled = index_.is_target(e.offset);
        if (e.kind == Entry::Kind::skipped && !labelled && run_count_ > 0 && run_count_ < 16) {
            run_bytes_ += " " + byte_hex(e.group);
            ++run_count_;
            return;
        }
        flush_skips();
        if (labelled) out_ << c_.paint(Style::label, label_name(e.offset) + ":") << '\n';
        if (e.kind == Entry::Kind::skipped) {
            run_offset_ = e.offset;
            run_bytes_ = byte_hex(e.group);
            run_count_ = 1;
            return;
        }
        std::string name = e.kind == Entry::Kind::no_statement ? "<no statement>"
                           : e.kind == Entry::Kind::no_code    ? "<no code byte>"
                                                               : e.name;
        bool known = e.kind == Entry::Kind::statement || e.kind == Entry::Kind::end;
        std::string line = hex(e.offset) + "  " + pad(code_column(e), 6) + c_.paint(known ? Style::name : Style::warn, name);
        std::string ops = operands_of(L_, index_, e, c_);
        if (!ops.empty()) line += std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') + ops;
        if (e.offset + e.length > L_.code_len) line += " " + c_.paint(Style::warn, "<runs past the end of the code>");
        out_ << line << '\n';
        if (options_.bytes) write_bytes(out_, file_, L_.code_start + e.offset, e.length);
    }

private:
    void flush_skips() {
        if (run_count_ == 0) return;
        out_ << hex(run_offset_) << "        " << c_.paint(Style::skip, pad("skip", 12) + run_bytes_) << '\n';
        run_count_ = 0;
    }

    std::ostream& out_;
    std::span<const std::uint8_t> file_;
    const Layout& L_;
    const Index& index_;
    const RenderOptions& options_;
    Colours c_;
    std::int64_t run_offset_ = 0;
    std::string run_bytes_;
    int run_count_ = 0;
};

void write_data_item(std::ostream& out, const DataItem& d, const Colours& c) {
    out << hex(d.offset) << "        " << c.paint(Style::name, pad("DATA", 12));
    if (d.stray_byte) {
        out << c.paint(Style::warn, "<stray byte " + byte_hex(static_cast<unsigned char>(d.text[0])) + ">");
    } else {
        out << quoted(d.text);
        if (d.cut)
            out << ' '
                << c.paint(Style::warn, "<length " + std::to_string(d.length) + ": only " + std::to_string(d.text.size()) +
                                            " bytes left in the DATA area>");
    }
    out << '\n';
}

}  // namespace

std::string label_name(std::int64_t offset) { return "L_" + hex(offset); }

Index::Index(std::int64_t code_len)
    : code_len_(code_len), starts_(std::size_t((std::max<std::int64_t>(code_len, 0) + 63) / 64)) {}

void Index::add_start(std::int64_t offset) {
    if (offset >= 0 && offset < code_len_) starts_[std::size_t(offset / 64)] |= std::uint64_t(1) << (offset % 64);
}

void Index::add_target(std::int64_t target) {
    if (target >= 0 && target < code_len_) targets_.push_back(target);
}

bool Index::is_start(std::int64_t offset) const {
    return offset >= 0 && offset < code_len_ && (starts_[std::size_t(offset / 64)] >> (offset % 64) & 1);
}

bool Index::is_target(std::int64_t offset) const {
    return is_start(offset) && std::binary_search(targets_.begin(), targets_.end(), offset);
}

// One forward walk over the start bits finds the statement holding every target.
void Index::finish() {
    std::sort(targets_.begin(), targets_.end());
    targets_.erase(std::unique(targets_.begin(), targets_.end()), targets_.end());
    holding_.assign(targets_.size(), 0);
    std::int64_t last_start = 0;
    std::size_t word = 0;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        std::size_t target_word = std::size_t(targets_[i] / 64);
        for (; word < target_word; ++word)
            if (starts_[word]) last_start = std::int64_t(word * 64) + 63 - std::countl_zero(starts_[word]);
        int bit = int(targets_[i] % 64);
        std::uint64_t upto = starts_[word] & (bit == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << bit) - 1);
        holding_[i] = upto ? std::int64_t(word * 64) + 63 - std::countl_zero(upto) : last_start;
    }
}

// Every target asked about is in the index: a listing indexes each entry's jump
// targets before it renders them. Were one missing, it would stand for itself rather
// than be read from beyond the table.
std::int64_t Index::start_holding(std::int64_t target) const {
    auto it = std::lower_bound(targets_.begin(), targets_.end(), target);
    if (it == targets_.end() || *it != target) return target;
    return holding_[std::size_t(it - targets_.begin())];
}

Layout layout_of(std::span<const std::uint8_t> file, bool bare_code) {
    Layout L;
    L.file_size = std::int64_t(file.size());
    if (bare_code) {
        L.bare_reason = "read as bare code";
    } else if (file.size() < 8) {
        L.bare_reason = "too short for a trailer";
    } else {
        auto u32_at = [&](std::size_t at) {
            std::uint32_t v;
            std::memcpy(&v, file.data() + at, 4);
            return v;
        };
        std::int64_t data_len = u32_at(file.size() - 8);
        std::int64_t code_len = u32_at(file.size() - 4);
        std::int64_t code_start = L.file_size - 8 - data_len - code_len;
        if (code_start < 0) {
            L.bare_reason = "the trailer's lengths do not fit the file";
        } else {
            L.image = true;
            L.code_start = code_start;
            L.code_len = code_len;
            L.data_len = data_len;
        }
    }
    if (!L.image) L.code_len = L.file_size;
    return L;
}

Listing decode(std::span<const std::uint8_t> file, bool bare_code) {
    Listing l;
    l.layout = layout_of(file, bare_code);
    l.index = Index(l.layout.code_len);
    for_each_entry(file, l.layout, [&](Entry e) {
        index_entry(l.index, e);
        l.entries.push_back(std::move(e));
    });
    l.index.finish();
    for_each_data_item(file, l.layout, [&](const DataItem& d) { l.data.push_back(d); });
    return l;
}

std::string operand_text(const Listing& listing, const Entry& entry) {
    return operands_of(listing.layout, listing.index, entry, Colours{false});
}

void write_listing(std::ostream& out, std::span<const std::uint8_t> file, bool bare_code,
                   const RenderOptions& options) {
    const Layout L = layout_of(file, bare_code);
    Colours c{options.colour};
    if (L.image)
        out << "; image of " << L.file_size << " bytes: code of " << L.code_len << " bytes at file offset "
            << L.code_start << ", DATA area of " << L.data_len << " bytes\n";
    else
        out << "; bare code of " << L.file_size << " bytes (" << L.bare_reason << ")\n";
    out << "; offsets count from the first code byte; a jump's target is the byte after its offset field plus the "
           "offset\n";

    Index index(L.code_len);
    for_each_entry(file, L, [&](const Entry& e) { index_entry(index, e); });
    index.finish();
    {
        EntryPrinter printer(out, file, L, index, options);
        for_each_entry(file, L, [&](const Entry& e) { printer.print(e); });
    }

    if (L.image) {
        std::size_t items = 0;
        for_each_data_item(file, L, [&](const DataItem&) { ++items; });
        out << "; DATA area at " << hex(L.code_len) << ", " << L.data_len << " bytes, " << items
            << (items == 1 ? " item\n" : " items\n");
        for_each_data_item(file, L, [&](const DataItem& d) { write_data_item(out, d, c); });
        out << "; trailer at " << hex(L.code_len + L.data_len) << ": data_len " << L.data_len << ", code_len "
            << L.code_len << '\n';
    }
}

}  // namespace listing

#include "tools/list/decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "core/bytecodes.h"
#include "core/extended_float.h"
#include "tools/list/text.h"

namespace listing {

namespace {

// --- the code list, as tables indexed by [group][code]

using CodeTable = std::array<std::array<CodeInfo, 256>, rt::code::last_group + 1>;

constexpr CodeTable make_statements() {
    CodeTable t{};
#define STATEMENT(group, code, name, operands) t[group][code] = {#name, operands};
#include "core/opcodes.def"
    return t;
}
constexpr CodeTable make_numeric_functions() {
    CodeTable t{};
#define NUMERIC_FUNCTION(group, code, name, arguments) t[group][code] = {#name, arguments};
#include "core/opcodes.def"
    return t;
}
constexpr CodeTable make_string_functions() {
    CodeTable t{};
#define STRING_FUNCTION(group, code, name, arguments) t[group][code] = {#name, arguments};
#include "core/opcodes.def"
    return t;
}

// These have to be constexpr, because the static_asserts below walk them during the build.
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
// The letters must match the cases in operands(), and those of the two function tables must match
// the branches in arguments(). A new letter needs both a reader there and an entry here; a letter
// added only here would pass the build and then consume no bytes.
static_assert(shapes_within(kStatements, "NSJPCFDRAWK"));
static_assert(shapes_within(kNumericFunctions, "NSK"));
static_assert(shapes_within(kStringFunctions, "NSK"));

// --- text of items

template <typename T>
std::string shortest(T v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back to the same value of
    // type T. A float 0.1 therefore prints as 0.1, where its conversion to double would show many
    // more digits. The buffer exceeds the longest such text, so the error code needs no check.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec;
    return std::string(buf, end);
}

const char* type_name(int type) {
    switch (type) {
        case rt::type_code::string: return "str";
        case rt::type_code::u8: return "u8";
        case rt::type_code::i16: return "i16";
        case rt::type_code::u16: return "u16";
        case rt::type_code::i32: return "i32";
        case rt::type_code::u32: return "u32";
        case rt::type_code::f32: return "single";
        case rt::type_code::f64: return "double";
        case rt::type_code::f80: return "ext";
        default: return "?";
    }
}

// A scalar by its reference type: s0, or n5:i16.
std::string scalar_name(int type, unsigned index) {
    // The prefix s already tells the type, so string variables carry no type suffix.
    if (type == rt::type_code::string) return "s" + std::to_string(index);
    return "n" + std::to_string(index) + ":" + type_name(type);
}

// A null result means that the byte is no operator, and numeric() then records it as skipped.
const char* numeric_operator(int code) {
    using namespace rt::numeric_item;
    switch (code) {
        case op_and: return "AND";
        case op_or: return "OR";
        case op_xor: return "XOR";
        case op_not: return "NOT";
        case add: return "+";
        case subtract: return "-";
        case multiply: return "*";
        case divide: return "/";
        case power: return "^";
        case modulo: return "MOD";
        case equal: return "=";
        case not_equal: return "<>";
        case greater: return ">";
        case less: return "<";
        case greater_equal: return ">=";
        case less_equal: return "<=";
        case loop_test: return "LOOPTEST";
        default: return nullptr;
    }
}

// String items have their own code list, so a byte must be looked up here and not in the numeric
// table, even for signs that both share.
const char* string_operator(int code) {
    using namespace rt::string_item;
    switch (code) {
        case op_and: return "AND";
        case op_or: return "OR";
        case join: return "+";
        case equal: return "=";
        case not_equal: return "<>";
        case greater: return ">";
        case less: return "<";
        case greater_equal: return ">=";
        case less_equal: return "<=";
        default: return nullptr;
    }
}

constexpr const char* kEndOfFile = "<end of file>";

}  // namespace

// --- the decoder: reads the way the runtime reads, writes spans as it goes

Entry Decoder::statement(std::int64_t pos) {
    Entry e;
    // byte() and block() note a premature end of file through this pointer, so it must be set
    // before the first read. It is cleared at the end because it points to a local.
    entry_ = &e;
    pos_ = pos;
    // Spacing and depth start afresh for each statement. tokens_ may run on, as it is only
    // compared with an earlier value of itself.
    need_space_ = false;
    depth_ = 0;
    e.offset = pos - code_start_;
    int group = byte();
    if (group == rt::marker::end) {
        e.kind = Entry::Kind::end;
        e.name = "END";
    } else if (group > rt::code::last_group) {
        // Only the group byte is consumed here, so the entry is one byte long and decoding resumes
        // at the very next byte.
        e.kind = Entry::Kind::skipped;
        e.group = group;
    } else if (group >= 0) {
        e.group = group;
        int code = byte();
        e.code = code;
        if (code < 0) {
            // The group was the last byte of the file. The entry keeps the group, and its code is
            // -1.
            e.kind = Entry::Kind::no_code;
            warn(kEndOfFile);
        } else if (const CodeInfo& info = kStatements[std::size_t(group)][std::size_t(code)]; info.name) {
            e.name = info.name;
            operands(info.shape, group == rt::code::stmt_IF.group && code == rt::code::stmt_IF.code);
            // skips_ outlives this call, so a run still pending must be written into this entry or
            // it would show up in the next one.
            flush_skips();
        } else {
            // Both bytes are consumed but no operands are read, because without a shape their
            // extent is unknown. The entry is two bytes long.
            e.kind = Entry::Kind::no_statement;
        }
    }
    // Counts the group and code bytes too; a caller adds it to pos to find the next statement.
    e.length = pos_ - pos;
    entry_ = nullptr;
    return e;
}

void Decoder::operands(const char* shape, bool is_if) {
    for (const char* p = shape; *p; ++p) {
        // The separator depends on the letter that follows it. In IF, a jump that is not the first
        // operand is the ELSE branch; elsewhere it is set off by a comma.
        if (p != shape) punct(*p == 'J' && is_if ? " else " : ", ");
        switch (*p) {
            case 'N': numeric(); break;
            case 'S': string_expression(); break;
            case 'J': jump(); break;
            case 'P': print_operand(); break;
            case 'C': condition(); break;
            case 'F': for_record(); break;
            case 'D': dim(); break;
            case 'R':
                // The letter R serves several statements, and the entry's own group and code tell
                // READ apart, which alone may name an array element.
                reference(entry_->group == rt::code::stmt_READ.group && entry_->code == rt::code::stmt_READ.code);
                break;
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
    // Checked before the count goes up, so a refused expression leaves depth_ untouched and
    // expression() can return without undoing anything.
    if (depth_ >= kMaxExpressionDepth) {
        warn("<too deep: not read>");
        return false;
    }
    ++depth_;
    return true;
}

// The frame every expression shares: one level deeper, the items up to the
// terminator, and "()" for an expression that showed nothing.
template <typename Item>
void Decoder::expression(Item item) {
    if (!enter_expression()) return;
    // Counts tokens rather than spans, because add() merges neighbouring text of one style and the
    // number of spans may not grow.
    std::size_t before = tokens_;
    for (;;) {
        int b = byte();
        if (b == rt::marker::terminator) break;
        // Without this exit a missing terminator would loop forever, since byte() keeps returning
        // -1 at the end of the file.
        if (b < 0) {
            warn(kEndOfFile);
            break;
        }
        item(b);
    }
    // Flushing must come before the comparison: skipped bytes count as something shown, so an
    // expression made up of them alone does not also print "()".
    flush_skips();
    if (tokens_ == before) tok("()");
    --depth_;
}

// An element item: the kind byte, the array number and the index. Another kind byte
// ends the item there, as it does in the runtime.
void Decoder::element(int kind, const char* prefix, bool signed_array) {
    int k = byte();
    if (k != kind) {
        // Nothing is reported at the end of the file, because the enclosing expression reads -1
        // next and gives the warning itself.
        if (k >= 0) warn("<element: " + byte_hex(k) + " dropped>");
        return;
    }
    std::uint64_t array = field(2);
    // The same two bytes print differently by kind: FF FF is na65535 for a numeric array, but sa-1
    // for a string array, whose number is taken as signed.
    open(prefix + (signed_array ? std::to_string(std::int16_t(array)) : std::to_string(array)) + "[");
    numeric();
    close("]");
}

void Decoder::numeric() {
    expression([&](int b) {
        switch (b) {
            case rt::numeric_item::lit_u8: tok(std::to_string(field(1))); break;
            case rt::numeric_item::lit_i16: tok(std::to_string(std::int16_t(field(2)))); break;
            case rt::numeric_item::lit_u16: tok(std::to_string(field(2))); break;
            case rt::numeric_item::lit_i32: tok(std::to_string(std::int32_t(field(4)))); break;
            case rt::numeric_item::lit_u32: tok(std::to_string(field(4))); break;
            case rt::numeric_item::lit_f32: tok(shortest(std::bit_cast<float>(std::uint32_t(field(4))))); break;
            case rt::numeric_item::lit_f64: tok(shortest(std::bit_cast<double>(field(8)))); break;
            case rt::numeric_item::lit_f80: {
                std::array<std::uint8_t, rt::kExtendedSize> bytes{};
                for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(field(1));
                tok(shortest(rt::extended_to_double(bytes.data())));
                break;
            }
            case rt::numeric_item::variable: tok("n" + std::to_string(u16())); break;
            case rt::numeric_item::element: element(rt::kind_byte::numeric_element, "na", false); break;
            case rt::numeric_item::call: numeric_call(); break;
            default:
                if (const char* op = numeric_operator(b))
                    tok(op);
                else
                    skip_byte(b);
        }
    });
}

void Decoder::string_expression() {
    expression([&](int b) {
        switch (b) {
            case rt::string_item::literal: {
                // The length alone delimits the text, so a byte inside it that equals the
                // terminator does not end the expression. At the end of the file block() returns
                // what is left.
                std::size_t length = u16();
                tok(quoted(block(length)));
                break;
            }
            case rt::string_item::variable: tok("s" + std::to_string(u16())); break;
            case rt::string_item::element: element(rt::kind_byte::string_element, "sa", true); break;
            case rt::string_item::call: string_call(); break;
            default:
                if (const char* op = string_operator(b))
                    tok(op);
                else
                    skip_byte(b);
        }
    });
}

// A code of -1 means that no code byte was read: group 7 alone gives "<call 7: no function>", and
// with code 3 it gives "<call 7.3: no function>".
static std::string unknown_call(int group, int code) {
    std::string s = "<call " + std::to_string(group);
    if (code >= 0) s += "." + std::to_string(code);
    return s + ": no function>";
}

// The groups with numeric functions carry a code byte; an unknown function consumes
// only what was read.
void Decoder::numeric_call() {
    int group = byte();
    // Returning silently is enough here and below, as the calling expression meets the end of the
    // file on its next read and reports it.
    if (group < 0) return;
    int code = -1;
    // For a group without numeric functions the following byte is left unread, and the expression
    // then takes it as its next item.
    if (rt::code::has_numeric_functions(group)) {
        code = byte();
        if (code < 0) return;
        if (const CodeInfo& f = kNumericFunctions[std::size_t(group)][std::size_t(code)]; f.name) {
            arguments(f);
            return;
        }
    }
    warn(unknown_call(group, code));
}

// Every call carries a group and a code byte; DIM's code is an in-line declaration.
void Decoder::string_call() {
    int group = byte();
    if (group < 0) return;
    // Unlike in numeric_call, the code byte is consumed whether or not the group has string
    // functions, so an unknown call takes two bytes.
    int code = byte();
    if (code < 0) return;
    if (rt::code::has_string_functions(group)) {
        // Tested before the table, since a declaration has operands that no function shape
        // describes.
        if (group == rt::code::declaration.group && code == rt::code::declaration.code) {
            open("{DIM");
            // open() makes the next token stick to it, which suits a bracket but not the word DIM.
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
    // The stream holds neither an argument count nor a closing byte. The shape alone decides how
    // many expressions are read, and each ends at its own terminator.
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

// STRING's fill: a numeric or a string expression after its kind byte.
void Decoder::fill_kind() {
    int kind = byte();
    if (kind == rt::kind_byte::numeric) {
        tok("num");
        numeric();
    } else if (kind == rt::kind_byte::string) {
        tok("str");
        string_expression();
    } else if (kind < 0) {
        warn(kEndOfFile);
    } else {
        // Only the kind byte is consumed. Whatever follows is read by the caller as its next
        // operand or item.
        warn("<kind " + byte_hex(kind) + ": no fill>");
    }
}

// DIM operands from the type code on. Stream order: a string's length comes before
// its index, an array's bounds and kind before its element length and index.
void Decoder::dim() {
    int type = byte();
    switch (type) {
        case rt::type_code::string:
            open("string(len ");
            numeric();
            close(")");
            tok("s" + std::to_string(u16()));
            break;
        case rt::kind_byte::numeric_reset: tok("n" + std::to_string(u16()) + " reset"); break;
        case rt::kind_byte::numeric_keep: tok("n" + std::to_string(u16())); break;
        case rt::type_code::element: {
            // With bounds 0 and 10, the numeric kind and index 3, this branch prints "array(0 TO
            // 10) of numeric na3". Each bound is a whole expression with its own terminator.
            open("array(");
            numeric();
            punct(" TO ");
            numeric();
            close(")");
            int kind = byte();
            if (kind == rt::kind_byte::string_element) {
                open("of string(len ");
                numeric();
                close(")");
                tok("sa" + std::to_string(u16()));
            } else if (kind == rt::kind_byte::numeric_element) {
                tok("of numeric na" + std::to_string(u16()));
            } else if (kind < 0) {
                warn(kEndOfFile);
            } else {
                warn("<kind " + byte_hex(kind) + ": nothing created>");
            }
            break;
        }
        // -1 is what byte() returns at the end of the file, not a type code.
        case -1: warn(kEndOfFile); break;
        default: warn("<type " + byte_hex(type) + ": nothing declared>");
    }
}

// After the declaration marker: two bytes the runtime skips unseen (normally DIM's
// group and code), then DIM.
void Decoder::declaration() {
    int a = byte();
    int b = byte();
    // The usual pair is left out of the text; any other is shown in hex, with "--" for a byte that
    // the file no longer holds. DIM's operands are read in either case.
    if (a == rt::code::declaration.group && b == rt::code::declaration.code)
        open("{DIM");
    else
        open("{DIM(" + (a < 0 ? std::string("--") : byte_hex(a)) + " " + (b < 0 ? std::string("--") : byte_hex(b)) +
             ")");
    need_space_ = true;
    dim();
    close("}");
}

// A variable reference after any number of in-line declarations. Only READ accepts
// an array element; INPUT, GET and PUT end at any type but a scalar's.
void Decoder::reference(bool read_form) {
    // Only a declaration goes round again. Every other type byte, valid or not, falls through to
    // the return at the bottom.
    for (;;) {
        int type = byte();
        if (type == rt::marker::declaration) {
            declaration();
            continue;
        }
        if (type == rt::type_code::string || rt::is_numeric_type(type)) {
            tok(scalar_name(type, u16()));
        } else if (type == rt::type_code::element && read_form) {
            // An element here has a second byte that tells string from numeric, ahead of the array
            // number and the index. Outside READ this branch is not taken, and the element type
            // ends in the warning below with nothing more consumed.
            int kind = byte();
            if (kind == rt::kind_byte::string_element || kind == rt::kind_byte::numeric_element) {
                open((kind == rt::kind_byte::string_element ? "sa" : "na") + std::to_string(u16()) + "[");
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

// The target's type byte also decides how the value is read. Type i16, index 5 and the literal 7
// print as "n5:i16 = 7".
void Decoder::assignment() {
    int type = byte();
    if (type == rt::type_code::string) {
        tok(scalar_name(type, u16()));
        punct(" = ");
        string_expression();
    } else if (rt::is_numeric_type(type)) {
        tok(scalar_name(type, u16()));
        punct(" = ");
        numeric();
    } else if (type == rt::type_code::element) {
        int kind = byte();
        // An unknown kind stops before the array number is read, because it would not tell which
        // kind of expression follows the index.
        if (kind != rt::kind_byte::string_element && kind != rt::kind_byte::numeric_element) {
            warn(kind < 0 ? std::string(kEndOfFile) : "<element kind " + byte_hex(kind) + ": ends>");
            return;
        }
        open((kind == rt::kind_byte::string_element ? "sa" : "na") + std::to_string(u16()) + "[");
        numeric();
        close("]");
        punct(" = ");
        // The kind byte read before the index is used again here to pick the value's expression.
        if (kind == rt::kind_byte::string_element)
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
    if (form == rt::kind_byte::numeric || form == rt::kind_byte::string) {
        // One flag, set from the leading bytes, covers both operands, so a swap cannot mix a
        // string with a number.
        numeric_form = form == rt::kind_byte::numeric;
        tok(numeric_form ? "num" : "str");
    } else if (form == rt::kind_byte::elements) {
        // This single kind byte stands for both operands; each of them still brings its own type
        // byte in the loop below.
        int kind = byte();
        if (kind != rt::kind_byte::string_element && kind != rt::kind_byte::numeric_element) {
            warn(kind < 0 ? std::string(kEndOfFile) : "<elements of kind " + byte_hex(kind) + ": nothing>");
            return;
        }
        numeric_form = kind == rt::kind_byte::numeric_element;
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
            // Inside the switch, continue applies to the loop, so any number of declarations may
            // come before the operand.
            case rt::marker::declaration: declaration(); continue;
            case rt::kind_byte::numeric_scalar: tok("n" + std::to_string(u16())); return;
            case rt::type_code::element:
                // The array number follows the type byte directly. No kind byte comes between them
                // as in reference(), since the swap form has already settled the kind.
                open("na" + std::to_string(u16()) + "[");
                numeric();
                close("]");
                return;
            case -1: warn(kEndOfFile); return;
            // An unknown byte is consumed alone, without an index after it, unlike in
            // string_operand().
            default: warn("<" + byte_hex(b) + ": value 0>"); return;
        }
    }
}

void Decoder::string_operand() {
    for (;;) {
        int b = byte();
        if (b == rt::marker::declaration) {
            declaration();
            continue;
        }
        if (b == rt::type_code::element) {
            open("sa" + std::to_string(u16()) + "[");
            numeric();
            close("]");
            return;
        }
        // Any other first byte, normally the string type code, names a string scalar.
        tok("s" + std::to_string(u16()));
        // The name has been shown before this check. At the end of the file the index reads as 0,
        // so "s0" appears in front of the warning.
        if (b < 0)
            warn(kEndOfFile);
        else if (b != rt::type_code::string)
            warn("<type byte " + byte_hex(b) + ">");
        return;
    }
}

void Decoder::print_operand() {
    // The line end stands alone; the other two known kinds are followed by an expression of their
    // type.
    int kind = byte();
    switch (kind) {
        case rt::kind_byte::line_end: tok("line end"); break;
        case rt::kind_byte::numeric:
            tok("num");
            numeric();
            break;
        case rt::kind_byte::string:
            tok("str");
            string_expression();
            break;
        case -1: warn(kEndOfFile); break;
        default: warn("<kind " + byte_hex(kind) + ": nothing>");
    }
}

// The string kind: a string condition; any other kind byte: a numeric one.
void Decoder::condition() {
    int kind = byte();
    if (kind == rt::kind_byte::string) {
        tok("str");
        string_expression();
        return;
    }
    // A missing kind byte needs no warning of its own, because numeric() runs next in any case and
    // reports the end of the file.
    if (kind == rt::kind_byte::numeric)
        tok("num");
    else if (kind >= 0)
        tok("num<kind " + byte_hex(kind) + ">");
    numeric();
}

void Decoder::for_record() {
    int kind = byte();
    // A literal step is signed: the bytes FE FF give "step -2". A variable step names its variable
    // by an unsigned index.
    if (kind == rt::kind_byte::literal_step)
        tok("step " + std::to_string(std::int16_t(field(2))));
    else if (kind == rt::kind_byte::variable_step)
        tok("step n" + std::to_string(u16()));
    else if (kind < 0)
        warn(kEndOfFile);
    else
        warn("<kind " + byte_hex(kind) + ": nothing pushed>");
}

// The target is the position after the offset field plus the signed offset.
void Decoder::jump() {
    std::int32_t offset = std::int32_t(std::uint32_t(field(4)));
    // field() has already moved pos_ past the four offset bytes. With the field at offset 10 of
    // the code, the base is 14, and a stored -14 leads to target 0. Targets count from the start
    // of the code, as entry offsets do.
    std::int64_t target = pos_ - code_start_ + offset;
    flush_skips();
    if (need_space_) add(Style::plain, " ");
    // The text stays empty and the target travels as a number. The jump flag keeps add() from
    // appending later text to this span, which is why the spacing and the token count are handled
    // here by hand instead of through tok().
    entry_->operands.push_back(Span{Style::label, "", true, target});
    entry_->targets.push_back(target);
    need_space_ = true;
    ++tokens_;
}

}  // namespace listing

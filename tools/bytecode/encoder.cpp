#include "tools/bytecode/encoder.h"

#include <cstring>
#include <stdexcept>

#include "core/extended_float.h"

namespace bc {

// Low byte first: 0x1234 becomes 34 12. The casts drop the higher bits.
void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The two vectors must be different objects, because insert may not take its range from the vector
// that it grows.
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Copies the value's bytes in the host's own order, so literals agree with put_u16 and put_u32 on
// a little-endian host. A smaller n drops the bytes at the end of the object.
template <typename T>
static void put_raw(Bytes& out, const T& v, std::size_t n = sizeof(T)) {
    std::uint8_t tmp[sizeof(T)];
    std::memcpy(tmp, &v, sizeof(T));
    for (std::size_t i = 0; i < n; ++i) out.push_back(tmp[i]);  // (insert trips a false -Warray-bounds at -O3)
}

// --- expressions

template <typename Self, typename Items>
Self Expression<Self, Items>::var(std::uint16_t index) {
    Self e;
    e.items_.push_back(Items::variable);
    put_u16(e.items_, index);
    return e;
}
template <typename Self, typename Items>
Self Expression<Self, Items>::elem(std::uint16_t array, const Num& subscript) {
    Self e;
    e.items_ = {Items::element, Items::element_kind};
    put_u16(e.items_, array);
    // The subscript goes in with its own terminator, which marks where it ends inside the outer
    // expression.
    append(e.items_, subscript.encode());
    return e;
}
template <typename Self, typename Items>
Self Expression<Self, Items>::call(std::uint8_t group, std::uint8_t code, std::initializer_list<Bytes> args) {
    Self e;
    e.items_ = {Items::call, group, code};
    // Arguments must come from encode(), not items(): no count or length is written here, so the
    // terminators are what separate them.
    for (const Bytes& a : args) append(e.items_, a);
    return e;
}
template <typename Self, typename Items>
Self Expression<Self, Items>::raw(Bytes items) {
    Self e;
    e.items_ = std::move(items);
    return e;
}
template <typename Self, typename Items>
Self& Expression<Self, Items>::then(const Self& other) {
    // Only the items are joined. A terminator between them would end the combined expression
    // early.
    append(items_, other.items_);
    return static_cast<Self&>(*this);
}
template <typename Self, typename Items>
Self& Expression<Self, Items>::op(std::uint8_t code) {
    // Postfix order: the operands must already be in items_. Nothing here checks how many there
    // are.
    items_.push_back(code);
    return static_cast<Self&>(*this);
}
template <typename Self, typename Items>
Bytes Expression<Self, Items>::encode() const {
    // Works on a copy, so the expression can still be extended afterwards. An empty expression
    // encodes to the terminator alone, which is how Dim's default lengths and open() write an
    // omitted operand.
    Bytes b = items_;
    b.push_back(rt::marker::terminator);
    return b;
}

// The template members are defined only in this file, and the header declares these two
// instantiations extern, so other files link against the ones made here.
template class Expression<Num, NumericItems>;
template class Expression<Str, StringItems>;

// --- numeric expressions

// A literal: its type code, then `n` bytes of the value.
template <typename T>
static Num literal(std::uint8_t code, const T& v, std::size_t n = sizeof(T)) {
    // Braces make a vector with one element, the code; parentheses would make one of `code` zero
    // bytes.
    Bytes items{code};
    put_raw(items, v, n);
    return Num::raw(std::move(items));
}

Num Num::i32(std::int32_t v) { return literal(rt::numeric_item::lit_i32, v); }
Num Num::u8(std::uint8_t v) { return literal(rt::numeric_item::lit_u8, v); }
Num Num::i16(std::int16_t v) { return literal(rt::numeric_item::lit_i16, v); }
Num Num::u16(std::uint16_t v) { return literal(rt::numeric_item::lit_u16, v); }
Num Num::u32(std::uint32_t v) { return literal(rt::numeric_item::lit_u32, v); }
Num Num::f32(float v) { return literal(rt::numeric_item::lit_f32, v); }
Num Num::f64(double v) { return literal(rt::numeric_item::lit_f64, v); }
Num Num::f80(double v) {
    Bytes items(1 + rt::kExtendedSize, rt::numeric_item::lit_f80);
    rt::double_to_extended(v, items.data() + 1);
    return Num::raw(std::move(items));
}
Num Num::f80_bits(std::uint64_t significand, std::uint16_t sign_exponent) {
    Bytes items{rt::numeric_item::lit_f80};
    put_raw(items, significand, 8);
    put_raw(items, sign_exponent, 2);
    return Num::raw(std::move(items));
}

// Gives a's items, b's items, then the operator, so x * (y + z) becomes x y z add multiply. Taking
// `a` by value leaves the caller's operand unchanged and lets x + x work, as then() needs two
// separate vectors. The chain returns an lvalue reference, so without std::move the result would
// be copied.
Num binary(Num a, const Num& b, std::uint8_t op) { return std::move(a.then(b).op(op)); }
Num operator+(Num a, const Num& b) { return binary(std::move(a), b, rt::numeric_item::add); }
Num operator-(Num a, const Num& b) { return binary(std::move(a), b, rt::numeric_item::subtract); }
Num operator*(Num a, const Num& b) { return binary(std::move(a), b, rt::numeric_item::multiply); }
Num operator/(Num a, const Num& b) { return binary(std::move(a), b, rt::numeric_item::divide); }

// --- string expressions

Str Str::lit(std::string_view text) {
    // The length field has 16 bits: a text of 65536 bytes would be written with length 0 and its
    // bytes would then stand where items are expected.
    if (text.size() > 0xFFFF) throw std::length_error("literal longer than 65535 bytes");
    Str s;
    s.items_.push_back(rt::string_item::literal);
    put_u16(s.items_, std::uint16_t(text.size()));
    s.items_.insert(s.items_.end(), text.begin(), text.end());
    return s;
}
Str operator+(Str a, const Str& b) { return std::move(a.then(b).op(rt::string_item::join)); }
Str compare(Str a, const Str& b, std::uint8_t op) { return std::move(a.then(b).op(op)); }

// --- declarations and references

Dim Dim::string(std::uint16_t index, const Num& length) {
    Dim d;
    d.bytes_.push_back(kString);
    // The length comes before the index here, unlike in string_array, where it follows the kind
    // byte. Without a length only the terminator is written.
    append(d.bytes_, length.encode());
    put_u16(d.bytes_, index);
    return d;
}
Dim Dim::numeric(std::uint16_t index, bool reset) {
    Dim d;
    d.bytes_.push_back(reset ? rt::kind_byte::numeric_reset : rt::kind_byte::numeric_keep);
    put_u16(d.bytes_, index);
    return d;
}
// The kind byte follows both expressions, whereas in a Ref to an element it comes directly after
// kElement.
Dim Dim::numeric_array(std::uint16_t index, const Num& a, const Num& b) {
    Dim d;
    d.bytes_.push_back(kElement);
    append(d.bytes_, a.encode());
    append(d.bytes_, b.encode());
    d.bytes_.push_back(rt::kind_byte::numeric_element);
    put_u16(d.bytes_, index);
    return d;
}
Dim Dim::string_array(std::uint16_t index, const Num& a, const Num& b, const Num& length) {
    Dim d;
    d.bytes_.push_back(kElement);
    append(d.bytes_, a.encode());
    append(d.bytes_, b.encode());
    d.bytes_.push_back(rt::kind_byte::string_element);
    append(d.bytes_, length.encode());
    put_u16(d.bytes_, index);
    return d;
}

// Three bytes: the type as given, unchecked, and the index.
Ref Ref::scalar(std::uint8_t type, std::uint16_t index) {
    Ref r;
    r.bytes_.push_back(type);
    put_u16(r.bytes_, index);
    return r;
}
Ref Ref::numeric_element(std::uint16_t array, const Num& subscript) {
    Ref r;
    r.bytes_ = {kElement, rt::kind_byte::numeric_element};
    put_u16(r.bytes_, array);
    append(r.bytes_, subscript.encode());
    return r;
}
Ref Ref::string_element(std::uint16_t array, const Num& subscript) {
    Ref r;
    r.bytes_ = {kElement, rt::kind_byte::string_element};
    put_u16(r.bytes_, array);
    append(r.bytes_, subscript.encode());
    return r;
}
Ref& Ref::declared(const Dim& dim) {
    // Built in a new buffer because the declaration must precede the bytes already there. With two
    // calls, the later declaration ends up first.
    Bytes b = {rt::marker::declaration, rt::code::declaration.group, rt::code::declaration.code};
    append(b, dim.bytes());
    append(b, bytes_);
    bytes_ = std::move(b);
    return *this;
}

// --- statements

Program& Program::label(const std::string& name) {
    // Stores the offset of the next byte to be written, so a label may also stand at the very end
    // of the code. emplace leaves an existing entry alone, and its false result reveals the
    // duplicate.
    if (!labels_.emplace(name, code_.size()).second) throw std::runtime_error("label defined twice: " + name);
    return *this;
}
// Bytes go in unchecked. A jump offset inside them is not recorded as a fixup, so finish() leaves
// it as it is.
Program& Program::raw(const Bytes& bytes) {
    append(code_, bytes);
    return *this;
}
Program& Program::byte(std::uint8_t b) {
    code_.push_back(b);
    return *this;
}
Program& Program::statement(std::uint8_t group, std::uint8_t code) {
    code_.push_back(group);
    code_.push_back(code);
    return *this;
}
Program& Program::jump_field(const std::string& target) {
    // Must be recorded before the placeholder is written, while size() is still the offset of the
    // field. The target need not exist yet, which allows forward jumps.
    fixups_.emplace_back(code_.size(), target);
    put_u32(code_, 0);
    return *this;
}

using namespace rt::code;
namespace kind = rt::kind_byte;

Program& Program::print(const Str& text) { return statement(stmt_PRINT).byte(kind::string).raw(text.encode()); }
Program& Program::print_number(const Num& v) { return statement(stmt_PRINT).byte(kind::numeric).raw(v.encode()); }
Program& Program::print_number_line(const Num& v) {
    return statement(stmt_PRINT_LINE).byte(kind::numeric).raw(v.encode());
}
Program& Program::line_end() { return statement(stmt_PRINT_LINE).byte(kind::line_end); }
Program& Program::cls() { return statement(stmt_CLS); }
Program& Program::locate(const Num& row, const Num& column, const Num& shape) {
    return statement(stmt_LOCATE).raw(row.encode()).raw(column.encode()).raw(shape.encode());
}
Program& Program::color(std::int32_t fg, std::int32_t bg) { return color(Num::i32(fg), Num::i32(bg)); }
Program& Program::color(const Num& fg, const Num& bg) { return statement(stmt_COLOR).raw(fg.encode()).raw(bg.encode()); }
Program& Program::input(const Ref& target) { return statement(stmt_INPUT).raw(target.bytes()); }

Program& Program::dim(const Dim& d) { return statement(stmt_DIM).raw(d.bytes()); }
Program& Program::let(std::uint8_t type, std::uint16_t index, const Num& value) {
    statement(stmt_LET).byte(type);
    // Index fields are written straight to code_, which is why the chain is broken here and in the
    // methods like it.
    put_u16(code_, index);
    return raw(value.encode());
}
Program& Program::let(std::uint16_t index, const Str& value) {
    statement(stmt_LET).byte(kString);
    put_u16(code_, index);
    return raw(value.encode());
}
Program& Program::let_element(std::uint16_t array, const Num& subscript, const Num& value) {
    // Up to the subscript, these are the same bytes as Ref::numeric_element gives.
    statement(stmt_LET).byte(kElement).byte(kind::numeric_element);
    put_u16(code_, array);
    return raw(subscript.encode()).raw(value.encode());
}
Program& Program::let_element(std::uint16_t array, const Num& subscript, const Str& value) {
    statement(stmt_LET).byte(kElement).byte(kind::string_element);
    put_u16(code_, array);
    return raw(subscript.encode()).raw(value.encode());
}

// The jump field comes after the condition's terminator. The code for a true condition follows
// directly, and `target` normally labels the place after it.
Program& Program::if_not(const Num& c, const std::string& target) {
    return statement(stmt_IF).byte(kind::numeric).raw(c.encode()).jump_field(target);
}
Program& Program::if_not(const Str& c, const std::string& target) {
    return statement(stmt_IF).byte(kind::string).raw(c.encode()).jump_field(target);
}
Program& Program::go_to(const std::string& target) { return statement(stmt_GOTO).jump_field(target); }
Program& Program::gosub(const std::string& target) { return statement(stmt_GOSUB).jump_field(target); }
Program& Program::return_() { return statement(stmt_RETURN); }
Program& Program::for_literal(std::int16_t step) {
    statement(stmt_FOR).byte(kind::literal_step);
    // The cast keeps the two's complement bits: a step of -1 is written as FF FF.
    put_u16(code_, std::uint16_t(step));
    return *this;
}
Program& Program::for_variable(std::uint16_t index) {
    statement(stmt_FOR).byte(kind::variable_step);
    put_u16(code_, index);
    return *this;
}
Program& Program::randomize() { return statement(stmt_RANDOMIZE); }
Program& Program::sleep(const Num& s) { return statement(stmt_SLEEP).raw(s.encode()); }
Program& Program::shell(const Str& c) { return statement(stmt_SHELL).raw(c.encode()); }
// A single marker byte, without the group and code pair of a statement.
Program& Program::end() { return byte(rt::marker::end); }

Program& Program::read(const Ref& target) { return statement(stmt_READ).raw(target.bytes()); }
Program& Program::restore() { return statement(stmt_RESTORE); }

Program& Program::open(const Num& number, const Str& path) {
    // The first operand is an empty string expression, just a terminator; number and path follow
    // it.
    return statement(stmt_OPEN).raw(Str().encode()).raw(number.encode()).raw(path.encode());
}
Program& Program::close(const Num& number) { return statement(stmt_CLOSE).raw(number.encode()); }
Program& Program::seek(const Num& number, const Num& position) {
    return statement(stmt_SEEK).raw(number.encode()).raw(position.encode());
}
Program& Program::get(const Num& number, const Num& position, const Ref& target) {
    return statement(stmt_GET).raw(number.encode()).raw(position.encode()).raw(target.bytes());
}
Program& Program::put(const Num& number, const Num& position, const Ref& target) {
    return statement(stmt_PUT).raw(number.encode()).raw(position.encode()).raw(target.bytes());
}
Program& Program::remove(const Str& path) { return statement(stmt_DELETE).raw(path.encode()); }

std::size_t Program::offset_of(const std::string& name) const {
    auto it = labels_.find(name);
    if (it == labels_.end()) throw std::runtime_error("unknown label: " + name);
    return it->second;
}

// Patches a copy, so the program can be extended and finished again.
Bytes Program::finish() const {
    Bytes out = code_;
    for (const auto& [at, name] : fixups_) {
        // Offsets count from the byte after the four-byte field. With a label at 0 and a field at
        // 11, rel is 0 - 15 = -15, written F1 FF FF FF. The subtraction is done signed, since
        // backward jumps are negative, and the distance must fit 32 bits.
        std::int64_t rel = std::int64_t(offset_of(name)) - std::int64_t(at + 4);
        std::uint32_t v = std::uint32_t(std::int32_t(rel));
        for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    }
    return out;
}

// --- DATA area and images

Bytes data_item(std::string_view text) {
    if (text.size() > 0xFFFF) throw std::length_error("DATA item longer than 65535 bytes");
    Bytes b;
    put_u16(b, std::uint16_t(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// Items follow one another with no count or end mark. An empty text still takes two bytes, its
// zero length; an empty list gives an empty area.
Bytes data_area(std::initializer_list<std::string_view> items) {
    Bytes b;
    for (auto t : items) append(b, data_item(t));
    return b;
}

Bytes bind_image(const Bytes& runtime, const Bytes& code, const Bytes& data) {
    // One allocation of the image's size: growing it piece by piece held three copies.
    Bytes out;
    out.reserve(runtime.size() + code.size() + data.size() + 8);
    append(out, runtime);
    append(out, code);
    append(out, data);
    put_u32(out, std::uint32_t(data.size()));
    put_u32(out, std::uint32_t(code.size()));
    return out;
}

}  // namespace bc

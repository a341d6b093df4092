#include "tools/bytecode/encoder.h"

#include <cstring>
#include <stdexcept>

namespace bc {

void put_u16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

template <typename T>
static void put_raw(Bytes& out, const T& v, std::size_t n = sizeof(T)) {
    std::uint8_t tmp[sizeof(T)];
    std::memcpy(tmp, &v, sizeof(T));
    for (std::size_t i = 0; i < n; ++i) out.push_back(tmp[i]);  // (insert trips a false -Warray-bounds at -O3)
}

// --- numeric expressions

Num Num::i32(std::int32_t v) {
    Num n;
    n.items_.push_back(14);
    put_u32(n.items_, std::uint32_t(v));
    return n;
}
Num Num::u8(std::uint8_t v) { return raw({11, v}); }
Num Num::i16(std::int16_t v) {
    Num n;
    n.items_.push_back(12);
    put_u16(n.items_, std::uint16_t(v));
    return n;
}
Num Num::u16(std::uint16_t v) {
    Num n;
    n.items_.push_back(13);
    put_u16(n.items_, v);
    return n;
}
Num Num::u32(std::uint32_t v) {
    Num n;
    n.items_.push_back(15);
    put_u32(n.items_, v);
    return n;
}
Num Num::f32(float v) {
    Num n;
    n.items_.push_back(16);
    put_raw(n.items_, v);
    return n;
}
Num Num::f64(double v) {
    Num n;
    n.items_.push_back(17);
    put_raw(n.items_, v);
    return n;
}
Num Num::f80(long double v) {
    static_assert(sizeof(long double) >= 10, "x87 extended precision expected");
    Num n;
    n.items_.push_back(18);
    put_raw(n.items_, v, 10);
    return n;
}
Num Num::var(std::uint16_t index) {
    Num n;
    n.items_.push_back(22);
    put_u16(n.items_, index);
    return n;
}
Num Num::elem(std::uint16_t array, const Num& subscript) {
    Num n;
    n.items_ = {30, 12};
    put_u16(n.items_, array);
    append(n.items_, subscript.encode());
    return n;
}
Num Num::call(std::uint8_t group, std::uint8_t code, std::initializer_list<Bytes> args) {
    Num n;
    n.items_ = {33, group, code};
    for (const Bytes& a : args) append(n.items_, a);
    return n;
}
Num Num::raw(Bytes items) {
    Num n;
    n.items_ = std::move(items);
    return n;
}
Num& Num::then(const Num& other) {
    append(items_, other.items_);
    return *this;
}
Num& Num::op(std::uint8_t code) {
    items_.push_back(code);
    return *this;
}
Bytes Num::encode() const {
    Bytes b = items_;
    b.push_back(29);
    return b;
}

Num binary(Num a, const Num& b, std::uint8_t op) { return std::move(a.then(b).op(op)); }
Num operator+(Num a, const Num& b) { return binary(std::move(a), b, 44); }
Num operator-(Num a, const Num& b) { return binary(std::move(a), b, 45); }
Num operator*(Num a, const Num& b) { return binary(std::move(a), b, 46); }
Num operator/(Num a, const Num& b) { return binary(std::move(a), b, 47); }

// --- string expressions

Str Str::lit(std::string_view text) {
    if (text.size() > 0xFFFF) throw std::length_error("literal longer than 65535 bytes");
    Str s;
    s.items_.push_back(10);
    put_u16(s.items_, std::uint16_t(text.size()));
    s.items_.insert(s.items_.end(), text.begin(), text.end());
    return s;
}
Str Str::var(std::uint16_t index) {
    Str s;
    s.items_.push_back(20);
    put_u16(s.items_, index);
    return s;
}
Str Str::elem(std::uint16_t array, const Num& subscript) {
    Str s;
    s.items_ = {30, 10};
    put_u16(s.items_, array);
    append(s.items_, subscript.encode());
    return s;
}
Str Str::call(std::uint8_t group, std::uint8_t code, std::initializer_list<Bytes> args) {
    Str s;
    s.items_ = {33, group, code};
    for (const Bytes& a : args) append(s.items_, a);
    return s;
}
Str Str::raw(Bytes items) {
    Str s;
    s.items_ = std::move(items);
    return s;
}
Str& Str::then(const Str& other) {
    append(items_, other.items_);
    return *this;
}
Str& Str::op(std::uint8_t code) {
    items_.push_back(code);
    return *this;
}
Bytes Str::encode() const {
    Bytes b = items_;
    b.push_back(29);
    return b;
}
Str operator+(Str a, const Str& b) { return std::move(a.then(b).op(44)); }
Str compare(Str a, const Str& b, std::uint8_t op) { return std::move(a.then(b).op(op)); }

// --- declarations and references

Dim Dim::string(std::uint16_t index, const Num& length) {
    Dim d;
    d.bytes_.push_back(kString);
    append(d.bytes_, length.encode());
    put_u16(d.bytes_, index);
    return d;
}
Dim Dim::numeric(std::uint16_t index, bool reset) {
    Dim d;
    d.bytes_.push_back(reset ? 11 : 12);
    put_u16(d.bytes_, index);
    return d;
}
Dim Dim::numeric_array(std::uint16_t index, const Num& a, const Num& b) {
    Dim d;
    d.bytes_.push_back(kElement);
    append(d.bytes_, a.encode());
    append(d.bytes_, b.encode());
    d.bytes_.push_back(12);
    put_u16(d.bytes_, index);
    return d;
}
Dim Dim::string_array(std::uint16_t index, const Num& a, const Num& b, const Num& length) {
    Dim d;
    d.bytes_.push_back(kElement);
    append(d.bytes_, a.encode());
    append(d.bytes_, b.encode());
    d.bytes_.push_back(10);
    append(d.bytes_, length.encode());
    put_u16(d.bytes_, index);
    return d;
}

Ref Ref::scalar(std::uint8_t type, std::uint16_t index) {
    Ref r;
    r.bytes_.push_back(type);
    put_u16(r.bytes_, index);
    return r;
}
Ref Ref::numeric_element(std::uint16_t array, const Num& subscript) {
    Ref r;
    r.bytes_ = {kElement, 12};
    put_u16(r.bytes_, array);
    append(r.bytes_, subscript.encode());
    return r;
}
Ref Ref::string_element(std::uint16_t array, const Num& subscript) {
    Ref r;
    r.bytes_ = {kElement, 10};
    put_u16(r.bytes_, array);
    append(r.bytes_, subscript.encode());
    return r;
}
Ref& Ref::declared(const Dim& dim) {
    Bytes b = {33, 0, 2};
    append(b, dim.bytes());
    append(b, bytes_);
    bytes_ = std::move(b);
    return *this;
}

// --- statements

Program& Program::label(const std::string& name) {
    if (!labels_.emplace(name, code_.size()).second) throw std::runtime_error("label defined twice: " + name);
    return *this;
}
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
    fixups_.emplace_back(code_.size(), target);
    put_u32(code_, 0);
    return *this;
}

Program& Program::print(const Str& text) { return statement(0, 1).byte(32).raw(text.encode()); }
Program& Program::print_number(const Num& v) { return statement(0, 1).byte(31).raw(v.encode()); }
Program& Program::print_number_line(const Num& v) { return statement(0, 0).byte(31).raw(v.encode()); }
Program& Program::line_end() { return statement(0, 0).byte(29); }
Program& Program::cls() { return statement(1, 0); }
Program& Program::locate(const Num& row, const Num& column, const Num& shape) {
    return statement(1, 1).raw(row.encode()).raw(column.encode()).raw(shape.encode());
}
Program& Program::color(std::int32_t fg, std::int32_t bg) { return color(Num::i32(fg), Num::i32(bg)); }
Program& Program::color(const Num& fg, const Num& bg) { return statement(1, 2).raw(fg.encode()).raw(bg.encode()); }
Program& Program::input(const Ref& target) { return statement(0, 37).raw(target.bytes()); }

Program& Program::dim(const Dim& d) { return statement(0, 2).raw(d.bytes()); }
Program& Program::let(std::uint8_t type, std::uint16_t index, const Num& value) {
    statement(3, 0).byte(type);
    put_u16(code_, index);
    return raw(value.encode());
}
Program& Program::let(std::uint16_t index, const Str& value) {
    statement(3, 0).byte(kString);
    put_u16(code_, index);
    return raw(value.encode());
}
Program& Program::let_element(std::uint16_t array, const Num& subscript, const Num& value) {
    statement(3, 0).byte(kElement).byte(12);
    put_u16(code_, array);
    return raw(subscript.encode()).raw(value.encode());
}
Program& Program::let_element(std::uint16_t array, const Num& subscript, const Str& value) {
    statement(3, 0).byte(kElement).byte(10);
    put_u16(code_, array);
    return raw(subscript.encode()).raw(value.encode());
}

Program& Program::if_not(const Num& c, const std::string& target) {
    return statement(0, 3).byte(31).raw(c.encode()).jump_field(target);
}
Program& Program::if_not(const Str& c, const std::string& target) {
    return statement(0, 3).byte(32).raw(c.encode()).jump_field(target);
}
Program& Program::go_to(const std::string& target) { return statement(0, 4).jump_field(target); }
Program& Program::gosub(const std::string& target) { return statement(0, 14).jump_field(target); }
Program& Program::return_() { return statement(0, 15); }
Program& Program::for_literal(std::int16_t step) {
    statement(0, 6).byte(12);
    put_u16(code_, std::uint16_t(step));
    return *this;
}
Program& Program::for_variable(std::uint16_t index) {
    statement(0, 6).byte(22);
    put_u16(code_, index);
    return *this;
}
Program& Program::randomize() { return statement(0, 43); }
Program& Program::sleep(const Num& s) { return statement(0, 53).raw(s.encode()); }
Program& Program::shell(const Str& c) { return statement(0, 66).raw(c.encode()); }
Program& Program::end() { return byte(255); }

Program& Program::read(const Ref& target) { return statement(0, 51).raw(target.bytes()); }
Program& Program::restore() { return statement(0, 52); }

Program& Program::open(const Num& number, const Str& path) {
    return statement(0, 55).raw(Str().encode()).raw(number.encode()).raw(path.encode());
}
Program& Program::close(const Num& number) { return statement(0, 56).raw(number.encode()); }
Program& Program::seek(const Num& number, const Num& position) {
    return statement(0, 60).raw(number.encode()).raw(position.encode());
}
Program& Program::get(const Num& number, const Num& position, const Ref& target) {
    return statement(0, 61).raw(number.encode()).raw(position.encode()).raw(target.bytes());
}
Program& Program::put(const Num& number, const Num& position, const Ref& target) {
    return statement(0, 62).raw(number.encode()).raw(position.encode()).raw(target.bytes());
}
Program& Program::remove(const Str& path) { return statement(0, 64).raw(path.encode()); }

std::size_t Program::offset_of(const std::string& name) const {
    auto it = labels_.find(name);
    if (it == labels_.end()) throw std::runtime_error("unknown label: " + name);
    return it->second;
}

Bytes Program::finish() const {
    Bytes out = code_;
    for (const auto& [at, name] : fixups_) {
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

Bytes data_area(std::initializer_list<std::string_view> items) {
    Bytes b;
    for (auto t : items) append(b, data_item(t));
    return b;
}

Bytes bind_image(const Bytes& runtime, const Bytes& code, const Bytes& data) {
    Bytes out = runtime;
    append(out, code);
    append(out, data);
    put_u32(out, std::uint32_t(data.size()));
    put_u32(out, std::uint32_t(code.size()));
    return out;
}

}  // namespace bc

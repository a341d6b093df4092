// The string functions. Each reads its own arguments and writes its result into `out`.
// Generated texts (STRING, SPACE) are limited to kMaxTextLength characters.
#include <algorithm>
#include <string>

#include "expr/numeric_eval.h"
#include "expr/string_eval.h"
#include "runtime/context.h"
#include "runtime/convert.h"
#include "runtime/handlers.h"
#include "runtime/signals.h"

namespace rt {

namespace {

std::size_t count_of(std::int32_t n) {
    if (n <= 0) return 0;
    return std::min<std::size_t>(std::size_t(n), kMaxTextLength);
}

// The key byte of a key: its character, or its scan code for keys without one.
void append_key(std::string& out, int key) {
    int byte = key >= 256 ? key - 256 : key;
    if (byte > 0 && byte < 256 && out.size() < kMaxTextLength) out.push_back(char(byte));
}

}  // namespace

void fn_LEFT(Runtime& rt, std::string& out) {
    TextBuffer s(rt);
    eval_string(rt, s);
    std::int32_t n = to_int32(eval_numeric(rt));
    out.assign(s.str(), 0, count_of(n));
}

void fn_RIGHT(Runtime& rt, std::string& out) {
    TextBuffer s(rt);
    eval_string(rt, s);
    std::int32_t n = to_int32(eval_numeric(rt));
    std::size_t keep = std::min(count_of(n), s.str().size());
    out.assign(s.str(), s.str().size() - keep, keep);
}

void fn_MID(Runtime& rt, std::string& out) {
    TextBuffer s(rt);
    eval_string(rt, s);
    double p = eval_numeric(rt);
    double k = eval_numeric(rt);
    std::int64_t a = to_int32(p);
    std::int64_t end = to_int32(k + double(a));
    std::int64_t length = std::int64_t(s.str().size());
    std::int64_t first = std::max<std::int64_t>(a - 1, 0);
    std::int64_t last = end - 1;
    if (last < 0 || last > length) last = length;  // a negative end reaches the end of the text
    out.clear();
    if (first < last) out.assign(s.str(), std::size_t(first), std::size_t(last - first));
}

void fn_INPUTCHARS(Runtime& rt, std::string& out) {
    std::uint16_t n = std::uint16_t(std::uint32_t(to_int32(eval_numeric(rt))));
    Console& console = *rt.platform.console;
    console.flush();
    out.clear();
    while (out.size() < n) {
        int c = console.read_input_char();
        if (c < 0 || c == 10) break;
        if (c != 0) out.push_back(char(c));
    }
}

void fn_CHR(Runtime& rt, std::string& out) {
    std::uint8_t b = std::uint8_t(std::uint32_t(to_int32(eval_numeric(rt))));
    out.clear();
    if (b != 0) out.push_back(char(b));
}

void fn_STRING(Runtime& rt, std::string& out) {
    std::int32_t n = to_int32(eval_numeric(rt));
    int kind = rt.prog.read_byte();
    int fill = 0;
    if (kind == 31) {
        fill = std::uint8_t(std::uint32_t(to_int32(eval_numeric(rt))));
    } else if (kind == 32) {
        TextBuffer s(rt);
        eval_string(rt, s);
        fill = s.str().empty() ? 0 : std::uint8_t(s.str()[0]);
    }
    out.clear();
    if (fill != 0) out.assign(count_of(n), char(fill));
}

void fn_UCASE(Runtime& rt, std::string& out) {
    eval_string(rt, out);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

void fn_LCASE(Runtime& rt, std::string& out) {
    eval_string(rt, out);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

void fn_STR(Runtime& rt, std::string& out) {
    char buf[64];
    int len = format_number(eval_numeric(rt), buf, sizeof buf);
    out.assign(buf, std::size_t(std::clamp(len, 0, int(sizeof buf) - 1)));
}

void fn_SPACE(Runtime& rt, std::string& out) { out.assign(count_of(to_int32(eval_numeric(rt))), ' '); }

void fn_RTRIM(Runtime& rt, std::string& out) {
    eval_string(rt, out);
    std::size_t last = out.find_last_not_of(' ');
    out.resize(last == std::string::npos ? 0 : last + 1);
}

void fn_LTRIM(Runtime& rt, std::string& out) {
    eval_string(rt, out);
    std::size_t first = out.find_first_not_of(' ');
    out.erase(0, first == std::string::npos ? out.size() : first);
}

void fn_ENVIRON(Runtime& rt, std::string& out) {
    TextBuffer name(rt);
    eval_string(rt, name);
    out.clear();
    if (auto value = rt.platform.environment->get(name.str())) {
        out.assign(*value, 0, std::min(value->find('\0'), kMaxTextLength));
    }
}

void fn_INKEY(Runtime& rt, std::string& out) {
    Console& console = *rt.platform.console;
    out.clear();
    while (console.key_waiting()) append_key(out, console.read_key());
}

// Collects n key bytes, waiting for them without a busy loop. With input closed no
// more keys can come: it returns what it has.
void fn_WAITKEYS(Runtime& rt, std::string& out) {
    std::size_t n = count_of(to_int32(eval_numeric(rt)));
    Console& console = *rt.platform.console;
    console.flush();
    out.clear();
    std::size_t keys = 0;
    while (keys < n) {
        check_signal(rt);
        if (console.key_waiting()) {
            append_key(out, console.read_key());
            ++keys;
        } else if (console.input_ended()) {
            break;
        } else {
            console.wait_for_key(1.0);
        }
    }
}

}  // namespace rt

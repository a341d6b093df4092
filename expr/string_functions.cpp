// The string functions. Each reads its own arguments and writes its result into `out`.
// Generated texts (STRING, SPACE) are limited to kMaxTextLength characters.
#include <algorithm>
#include <string>
#include <string_view>

#include "expr/numeric_eval.h"
#include "expr/string_eval.h"
#include "expr/string_parts.h"
#include "core/bytecodes.h"
#include "core/context.h"
#include "core/convert.h"
#include "core/handlers.h"
#include "core/signals.h"

namespace rt {

namespace {

// The key byte of a key: its character, or its scan code for keys without one.
void append_key(std::string& out, int key) {
    int byte = key >= 256 ? key - 256 : key;
    if (byte > 0 && byte < 256 && out.size() < kMaxTextLength) out.push_back(char(byte));
}

// A plain numeric argument at the stream's position, read; false, with nothing read,
// for any other form or where the evaluator would not start (nested too deep).
bool plain_number(Runtime& rt, double& v) {
    ProgramStream& ps = rt.prog;
    if (rt.eval_depth >= kMaxEvalDepth) return false;
    int length = plain_number_at(rt.vars, ps.cursor(), ps.limit() - ps.cursor(), v);
    if (length == 0) return false;
    ps.set_cursor(ps.cursor() + length);
    return true;
}

// The text argument of LEFT, RIGHT and MID, with the numeric arguments after it.
// A string scalar on its own (its item, its index, the terminator) is used where it
// is, not copied: no expression changes a scalar's text, so reading it when the
// function needs it gives the text the copy would have held. The copy is still made,
// into a pool buffer, before any numeric argument that needs the full evaluator,
// because that evaluation can make texts of its own and they are measured against
// the budget of all live texts, this one included. Any other text argument is
// evaluated into a pool buffer as usual.
class TextArgument {
public:
    explicit TextArgument(Runtime& rt) : rt_(rt) {
        ProgramStream& ps = rt.prog;
        const std::uint8_t* p = ps.cursor();
        if (ps.limit() - p >= 4 && p[0] == string_item::variable && p[3] == marker::terminator &&
            rt.eval_depth < kMaxEvalDepth) {
            index_ = load_u16(p + 1);
            // A longer text would be measured against the limits when copied.
            if (rt.vars.string(index_).size() <= kLargeText) {
                ps.set_cursor(p + 4);
                return;
            }
        }
        buffer_ = &rt.texts.take();
        eval_string(rt, *buffer_);
    }
    ~TextArgument() {
        if (buffer_) rt_.texts.give_back();
    }
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;

    double number() {
        double v;
        if (plain_number(rt_, v)) return v;
        // A plain expression or a short shape reads only its own bytes and numbers and
        // makes no texts: the scalar need not be copied for it.
        ProgramStream& ps = rt_.prog;
        if (const std::uint8_t* end = eval_buffered(rt_, ps.cursor(), ps.limit(), v)) {
            ps.set_cursor(end);
            return v;
        }
        if (!buffer_) {
            buffer_ = &rt_.texts.take();
            buffer_->assign(rt_.vars.string(index_));
        }
        return eval_numeric(rt_);
    }
    std::string_view text() const { return buffer_ ? std::string_view(*buffer_) : rt_.vars.string(index_); }

private:
    Runtime& rt_;
    std::string* buffer_ = nullptr;
    std::uint16_t index_ = 0;
};

}  // namespace

void fn_LEFT(Runtime& rt, std::string& out) {
    TextArgument s(rt);
    double n = s.number();
    out.assign(left_of(s.text(), n));
}

void fn_RIGHT(Runtime& rt, std::string& out) {
    TextArgument s(rt);
    double n = s.number();
    out.assign(right_of(s.text(), n));
}

void fn_MID(Runtime& rt, std::string& out) {
    TextArgument s(rt);
    double p = s.number();
    double k = s.number();
    out.assign(mid_of(s.text(), p, k));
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
    if (kind == kind_byte::numeric) {
        fill = std::uint8_t(std::uint32_t(to_int32(eval_numeric(rt))));
    } else if (kind == kind_byte::string) {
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

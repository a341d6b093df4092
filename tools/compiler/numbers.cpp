// Numbers: the default type and DEFINT..DEFSTR, the conversion of a value stored into
// a numeric target, the functions whose meaning differs from the runtime's (INT, CINT,
// CLNG, RND, ...) or that the runtime lacks (SGN, ATN, HEX$, OCT$), RANDOMIZE and the
// MID$ statement; and support text: routines written in the language itself.
//
// The runtime's arithmetic is IEEE double arithmetic with rounding to nearest, ties
// to even, so (x + 1.5 * 2^52) - 1.5 * 2^52 is x rounded half to even to a whole
// number (for |x| < 2^51; beyond that every double is whole or the store overflows).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

constexpr double kRound = 6755399441055744.0;  // 1.5 * 2^52

bool integral(VType t) { return t == VType::integer || t == VType::long_; }

double round_half_even(double v) { return std::fabs(v) < 2251799813685248.0 ? (v + kRound) - kRound : v; }

// The runtime's integer conversion: toward zero to 32 bits, -2^31 outside.
double to_int32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return -2147483648.0;
    return std::trunc(v);
}

double wrap16(double v) {
    std::int32_t i = std::int32_t(to_int32(v));
    return double(std::int16_t(std::uint16_t(std::uint32_t(i))));
}

// The generators: QBasic's for structured programs, Microsoft BASIC's for the classic
// dialect; x = (x * a + c) mod 2^24, RND = x / 2^24.
struct Generator {
    double start, a, c;
};
constexpr Generator kStructured{327680, 16598013, 12820163};
constexpr Generator kClassic{5228370, 214013, 2531011};

// The state a negative argument of RND starts from: QBasic takes the bits of the
// single; Microsoft BASIC its 24-bit mantissa.
double reseed(double x, bool classic) {
    float f = float(x);
    std::uint32_t m;
    std::memcpy(&m, &f, 4);
    if (classic) {
        int e = 0;
        double frac = std::frexp(std::fabs(double(f)), &e);  // [0.5, 1)
        return std::ldexp(frac, 24);
    }
    return double(((m & 0xFFFFFFu) + (m >> 24)) & 0xFFFFFFu);
}

}  // namespace

std::span<const StatementRule> Compiler::number_rules() {
    static const StatementRule rules[] = {
        {"DEFINT", &Compiler::def_statement},  {"DEFLNG", &Compiler::def_statement},
        {"DEFSNG", &Compiler::def_statement},  {"DEFDBL", &Compiler::def_statement},
        {"DEFSTR", &Compiler::def_statement},  {"RANDOMIZE", &Compiler::randomize_statement},
        {"MID$", &Compiler::mid_statement},
    };
    return rules;
}

// --- types

std::uint8_t Compiler::default_type(std::string_view name) const {
    if (!name.empty() && name[0] == '#') return rt::type_code::f64;  // the compiler's own
    char c = name.empty() ? 'A' : name[0];
    return c >= 'A' && c <= 'Z' ? def_types_[c - 'A'] : rt::type_code::f32;
}

// def -> (DEFINT | DEFLNG | DEFSNG | DEFDBL | DEFSTR) range {, range}
// range -> letter [- letter]: names that begin with these letters and have no suffix
// take the type from here on.
void Compiler::def_statement(const Token& word) {
    std::uint8_t type = word.text == "DEFINT"   ? rt::type_code::i16
                        : word.text == "DEFLNG" ? rt::type_code::i32
                        : word.text == "DEFDBL" ? rt::type_code::f64
                        : word.text == "DEFSTR" ? rt::type_code::string
                                                : rt::type_code::f32;
    auto letter = [&]() {
        const Token& t = peek();
        if (t.kind != Tok::Name || t.text.size() != 1) fail_here("expected a letter");
        return next().text[0];
    };
    do {
        char first = letter(), last = first;
        if (accept_op("-")) last = letter();
        if (last < first) fail(last_, "letter range backwards");
        for (char c = first; c <= last; ++c) def_types_[c - 'A'] = type;
    } while (accept_op(","));
}

// --- values

Expr* Compiler::hidden_read(std::string_view name, VType type) {
    const Scalar& s = type == VType::string ? hidden_string(name) : hidden_number(name);
    Token at = peek();
    Expr* e = node(type == VType::string ? Ex::str_var : Ex::num_var, type, at);
    e->index = s.index;
    e->var_type = s.type;
    return e;
}

// The operand of a rounding made by round_whole, or e itself.
static const Expr& unrounded(const Expr& e) {
    if (e.kind == Ex::binary && e.op == Op::subtract && e.args[1]->kind == Ex::number && e.args[1]->number == kRound &&
        e.args[0]->kind == Ex::binary && e.args[0]->op == Op::add && e.args[0]->args[1]->kind == Ex::number &&
        e.args[0]->args[1]->number == kRound)
        return *e.args[0]->args[0];
    return e;
}

Compiler::NumberFacts Compiler::number_facts(const Expr& e) const {
    constexpr double k32 = 2147483648.0;
    NumberFacts f;
    if (e.is_string() || e.is_error() || e.hoisted != Expr::kNotHoisted) return f;
    auto whole = [](double bound, bool nonnegative = false) {
        NumberFacts w;
        w.whole = true;
        w.bound = bound;
        w.nonnegative = nonnegative;
        return w;
    };
    switch (e.kind) {
        case Ex::number:
            if (!std::isfinite(e.number)) return f;
            f.whole = e.number == std::trunc(e.number);
            f.bound = std::fabs(e.number);
            f.nonnegative = e.number >= 0 && !std::signbit(e.number);
            return f;
        case Ex::num_var:
        case Ex::num_elem:
            if (e.type == VType::integer) return whole(32768);
            if (e.type == VType::long_) return whole(k32);
            return f;
        case Ex::temp: return number_facts(*e.args[0]);
        case Ex::negate:
            f = number_facts(*e.args[0]);
            f.nonnegative = false;
            return f;
        case Ex::op_not: return whole(k32);
        case Ex::call: {
            std::string_view fn = e.fn->spelling;
            if (fn == "LEN" || fn == "INSTR") return whole(k32, true);
            if (fn == "INT") return whole(32768);
            if (fn == "CLNG") return whole(k32);
            if (fn == "FIX" || fn == "ABS") {
                f = number_facts(*e.args[0]);
                if (fn == "FIX") f.whole = true;
                else f.nonnegative = true;
                return f;
            }
            return f;
        }
        case Ex::binary: break;
        default: return f;
    }
    NumberFacts a = number_facts(*e.args[0]), b = number_facts(*e.args[1]);
    switch (e.op) {
        case Op::add:
        case Op::subtract:
            f.whole = a.whole && b.whole;
            f.bound = a.bound + b.bound;
            f.nonnegative = e.op == Op::add && a.nonnegative && b.nonnegative;
            return f;
        case Op::multiply:
            f.whole = a.whole && b.whole;
            f.bound = a.bound * b.bound;
            f.nonnegative = a.nonnegative && b.nonnegative;
            return f;
        case Op::modulo: {
            // On the 32-bit integers, with the sign of the dividend; below a literal divisor.
            const Expr& divisor = unrounded(*e.args[1]);
            f = whole(k32, number_facts(unrounded(*e.args[0])).nonnegative);
            if (divisor.kind == Ex::number && divisor.number == std::trunc(divisor.number) && std::fabs(divisor.number) < k32)
                f.bound = std::max(std::fabs(divisor.number) - 1, 0.0);
            return f;
        }
        case Op::int_divide: return whole(std::min(a.bound + 1, k32));
        case Op::equal:
        case Op::not_equal:
        case Op::less:
        case Op::greater:
        case Op::less_equal:
        case Op::greater_equal: return whole(1);
        case Op::op_and:
        case Op::op_or:
        case Op::op_xor: return whole(k32);
        default: return f;
    }
}

// Whether a value may hold a fraction by the way it is computed: a division, a power,
// a literal with a fraction, RND, SQR and the other functions of real numbers. A
// variable counts as whole: what it holds is not known here, and rounding every one
// would slow the common a(i) and MID$(s$, i, 1).
bool Compiler::computes_fraction(const Expr& e) const {
    if (e.is_string() || e.is_error() || integral(e.type) || &unrounded(e) != &e) return false;
    switch (e.kind) {
        case Ex::number: return e.number != std::trunc(e.number);
        case Ex::temp:
        case Ex::negate: return computes_fraction(*e.args[0]);
        case Ex::routine: return true;
        case Ex::call: {
            std::string_view fn = e.fn->spelling;
            if (fn == "ABS" || fn == "CSNG" || fn == "CDBL") return computes_fraction(*e.args[0]);
            return fn == "SQR" || fn == "SIN" || fn == "COS" || fn == "TAN" || fn == "EXP" || fn == "LOG" ||
                   fn == "VAL" || fn == "TIMER";
        }
        case Ex::binary:
            if (e.op == Op::divide || e.op == Op::power) return true;
            if (e.op == Op::add || e.op == Op::subtract || e.op == Op::multiply)
                return computes_fraction(*e.args[0]) || computes_fraction(*e.args[1]);
            return false;
        default: return false;
    }
}

// A value made whole where the language rounds (integer stores, CINT and CLNG, the
// operands of \ and MOD, subscripts): half to even as QBasic rounds; in the classic
// dialect half away from zero, as Microsoft BASIC rounds.
Expr* Compiler::round_whole(Expr* e) {
    if (integral(e->type) || e->is_error() || e->is_string()) return e;
    Token at = peek();
    if (classic()) {
        if (e->kind == Ex::number) return number_node(std::round(e->number), at, VType::long_);
        // FIX(x + .5 + (x < 0)): a comparison is -1 when true, so a negative x takes .5 off.
        Expr* x = computed_once(e);
        Expr* shifted = binary(Op::add, binary(Op::add, x, number_node(0.5, at, VType::double_), at),
                               binary(Op::less, x, number_node(0, at, VType::integer), at), at);
        Expr* r = raw_call("FIX", shifted);
        r->type = VType::long_;
        return r;
    }
    if (e->kind == Ex::number) return number_node(round_half_even(e->number), at, VType::long_);
    Expr* k = number_node(kRound, at, VType::double_);
    Expr* r = binary(Op::subtract, binary(Op::add, e, k, at), number_node(kRound, at, VType::double_), at);
    r->type = VType::long_;
    return r;
}

Expr* Compiler::computed_once(Expr* e) {
    if (e->kind == Ex::number || e->kind == Ex::num_var || e->is_error()) return e;
    Expr* t = node(Ex::temp, e->type, peek());
    t->line = e->line;
    t->col = e->col;
    t->args[0] = e;
    t->nargs = 1;
    set_height(*t, e->line, e->col);
    return t;
}

Expr* Compiler::raw_call(std::string_view spelling, Expr* a, Expr* b) {
    const FunctionForm& fn = *find_word(spelling)->function;
    Expr* e = node(Ex::call, fn.returns_string() ? VType::string : VType::double_, peek());
    e->line = a->line;
    e->col = a->col;
    e->fn = &fn;
    e->args[0] = a;
    e->args[1] = b;
    e->nargs = b ? 2 : 1;
    set_height(*e, e->line, e->col);
    return e;
}

Expr* Compiler::floor_of(Expr* e) {
    if (integral(e->type) || e->is_error()) return e;
    if (e->kind == Ex::number) return number_node(std::floor(e->number), peek(), e->type);
    // FIX(x) + (x < FIX(x)): a comparison is -1 when true.
    Token at = peek();
    Expr* x = computed_once(e);
    Expr* f = raw_call("FIX", x);
    Expr* r = binary(Op::add, f, binary(Op::less, x, f, at), at);
    r->type = e->type;
    return r;
}

Expr* Compiler::stored_value(std::uint8_t type, bool element, Expr* value) {
    if (value->is_error() || value->is_string() || raw_) return value;
    switch (type) {
        case rt::type_code::u8:
        case rt::type_code::i16:
        case rt::type_code::u16:
        case rt::type_code::i32:
        case rt::type_code::u32: {
            bool integer = value->type == VType::integer, narrow = type == rt::type_code::i16 || type == rt::type_code::u8;
            Expr* r = round_whole(value);
            if (!element || (integer && narrow) || (integral(value->type) && !narrow)) return r;
            // An element keeps what it is given: the type's wrap by the runtime's INT
            // (low 16 bits) or CLNG (32 bits) of the whole number.
            if (r->kind == Ex::number) return number_node(narrow ? wrap16(r->number) : to_int32(r->number), peek(), r->type);
            Expr* w = raw_call(narrow ? "INT" : "CLNG", r);
            w->type = narrow ? VType::integer : VType::long_;
            return w;
        }
        case rt::type_code::f32:
            value = plus_zero(value);
            if (!element || value->type == VType::integer || value->type == VType::single) return value;
            if (value->kind == Ex::number) return number_node(double(float(value->number)), peek(), VType::single);
            return raw_call("CSNG", value);
        case rt::type_code::f64: return plus_zero(value);
        default: return value;
    }
}

// --- functions

// The static type of a call's value: QBasic's rules, where the code list gives one
// type for a function whose type follows its argument.
VType Compiler::function_type(const FunctionForm& fn, Expr* const* args) const {
    std::string_view f = fn.spelling;
    VType a = fn.shape.empty() || args[0] == nullptr || args[0]->is_string() ? VType::single : args[0]->type;
    if (f == "INT" || f == "FIX" || f == "ABS") return a == VType::error ? VType::single : a;
    if (f == "SQR" || f == "SIN" || f == "COS" || f == "TAN" || f == "LOG" || f == "EXP" || f == "ATN" || f == "LOG10")
        return a == VType::double_ ? VType::double_ : VType::single;
    if (f == "VAL") return VType::double_;
    return fn.result == '$'   ? VType::string
           : fn.result == '%' ? VType::integer
           : fn.result == '&' ? VType::long_
           : fn.result == '!' ? VType::single
                              : VType::double_;
}

Expr* Compiler::routine_call(std::string_view routine, VType type, Expr* a, Expr* b) {
    Expr* e = node(Ex::routine, type, peek());
    if (a) {
        e->line = a->line;
        e->col = a->col;
    }
    e->text = routine;
    e->args[0] = a;
    e->args[1] = b;
    e->nargs = b ? 2 : a ? 1 : 0;
    set_height(*e, e->line, e->col);
    return e;
}

// The arguments into #A0 and #A1, a GOSUB, and the result (#R or #R$) into a
// temporary of the statement, which the expression reads. The next random number
// is computed in place: two statements.
void Compiler::hoist_routine(Expr& e) {
    if (e.text == "format single" || e.text == "format double") return hoist_format(e);
    for (int i = 0; i < e.nargs; ++i) hoist(*e.args[i]);
    if (e.text == "rnd") {
        const Generator& g = declarations_.line_numbered ? kClassic : kStructured;
        std::uint16_t rs = hidden_number("#RS").index;
        if (e.var_type) emit_let(rt::type_code::f64, rs, literal(e.number));
        Token at = peek();
        Expr* s = binary(Op::add, binary(Op::multiply, hidden_read("#RS", VType::double_), number_node(g.a, at), at),
                         number_node(g.c, at), at);
        Expr* next = binary(Op::subtract, s,
                            binary(Op::multiply, raw_call("FIX", binary(Op::divide, s, number_node(16777216, at), at)),
                                   number_node(16777216, at), at),
                            at);
        emit_let(rt::type_code::f64, rs, num(*next));
        std::uint16_t t = temp_number();
        emit_let(rt::type_code::f64, t, num(*binary(Op::divide, hidden_read("#RS", VType::double_), number_node(16777216, at), at)));
        e.hoisted = t;
        return;
    }
    for (int i = 0; i < e.nargs; ++i) {
        Expr& a = *e.args[i];
        if (a.is_string()) {
            Operand v = str(a);
            emit_let_string(hidden_string(i ? "#A1$" : "#A0$").index, v);
        } else {
            Operand v = num(a);
            emit_let(rt::type_code::f64, hidden_number(i ? "#A1" : "#A0").index, v);
        }
    }
    emit_gosub(support(e.text));
    if (e.is_string()) {
        std::uint16_t t = temp_string();
        Operand r = begin_operand();
        ops_.push_back(rt::string_item::variable);
        std::uint16_t from = hidden_string("#R$").index;
        ops_.push_back(std::uint8_t(from));
        ops_.push_back(std::uint8_t(from >> 8));
        emit_let_string(t, end_operand(r));
        e.hoisted = t;
    } else {
        std::uint16_t t = temp_number();
        Operand r = begin_operand();
        ops_.push_back(rt::numeric_item::variable);
        std::uint16_t from = hidden_number("#R").index;
        ops_.push_back(std::uint8_t(from));
        ops_.push_back(std::uint8_t(from >> 8));
        emit_let(rt::type_code::f64, t, end_operand(r));
        e.hoisted = t;
    }
}

Expr* Compiler::lower_call(Expr* e) {
    const FunctionForm& fn = *e->fn;
    for (int i = 0; i < e->nargs; ++i) {
        // An argument of the wrong type was reported: the call is an error, quietly.
        char want = fn.shape[std::size_t(i)];
        if (e->args[i]->is_error() || (want == 'N' && e->args[i]->is_string()) || (want == 'S' && !e->args[i]->is_string())) {
            e->type = VType::error;
            return e;
        }
    }
    Expr* r = lower_known_call(e);
    r->line = e->line;
    r->col = e->col;
    return r;
}

Expr* Compiler::lower_known_call(Expr* e) {
    const FunctionForm& fn = *e->fn;
    if (raw_ && !fn.compiled()) return e;
    std::string_view f = fn.spelling;
    Expr* x = e->nargs ? e->args[0] : nullptr;
    e->type = function_type(fn, e->args);
    bool constant = x && x->kind == Ex::number;
    Token at = peek();
    if (f == "INT") return floor_of(x);
    if (f == "FIX") {
        if (integral(x->type)) return x;
        if (constant) return number_node(std::trunc(x->number), at, e->type);
        return e;
    }
    if (f == "CINT" || f == "CLNG") {
        bool narrow = f == "CINT";
        Expr* r = round_whole(x);
        if (r->kind == Ex::number) return number_node(narrow ? wrap16(r->number) : to_int32(r->number), at, e->type);
        if (r->type == VType::integer && narrow) return r;
        Expr* w = raw_call(narrow ? "INT" : "CLNG", r);
        w->type = e->type;
        return w;
    }
    if (f == "CSNG" && constant) return number_node(double(float(x->number)), at, VType::single);
    if (f == "CDBL" && constant) return number_node(x->number, at, VType::double_);
    if (f == "SGN") {
        if (constant) return number_node(x->number > 0 ? 1 : x->number < 0 ? -1 : 0, at, VType::integer);
        Expr* v = computed_once(x);
        Expr* r = binary(Op::subtract, binary(Op::less, v, number_node(0, at, VType::integer), at),
                         binary(Op::greater, v, number_node(0, at, VType::integer), at), at);
        r->type = VType::integer;
        return r;
    }
    if (f == "ATN") {
        if (constant) return number_node(std::atan(x->number), at, e->type);
        return routine_call("atn", e->type, x);
    }
    if (f == "HEX$" || f == "OCT$") {
        // A negative value shows its 16-bit form when it is an INTEGER, else its 32-bit
        // one; #A1 is that modulus, negative for octal digits.
        double modulus = x->type == VType::integer ? 65536 : 4294967296.0;
        return routine_call("radix", VType::string, round_whole(x), number_node(f == "HEX$" ? modulus : -modulus, at));
    }
    // A count or a position that a computation may make a fraction is rounded, as
    // BASIC rounds it; the runtime would cut the fraction off.
    if (f == "LEFT$" || f == "RIGHT$" || f == "MID$" || f == "CHR$" || f == "STRING$" || f == "SPACE$" || f == "INSTR") {
        for (int i = 0; i < e->nargs; ++i)
            if (fn.shape[std::size_t(i)] == 'N' && computes_fraction(*e->args[i])) e->args[i] = round_whole(e->args[i]);
        return e;
    }
    if (f == "POS") return binary(Op::add, hidden_read("#PC", VType::integer), number_node(1, at, VType::integer), at);
    if (f == "RND") return lower_rnd(e);
    // The runtime's ASC is the byte as a signed 8-bit number; QBasic's 0 to 255.
    if (f == "ASC") {
        Expr* r = binary(Op::modulo, binary(Op::add, e, number_node(256, at, VType::integer), at),
                         number_node(256, at, VType::integer), at);
        r->type = VType::integer;
        return r;
    }
    if (f == "STR$") {
        if (constant && x->number == std::trunc(x->number) && std::fabs(x->number) < 1e6) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%s%.0f", x->number < 0 ? "" : " ", x->number);
            return text_node(keep_text(buf), at);
        }
        return format_number(x, false);
    }
    return e;
}

// RND [(x)]: x > 0 or none, the next number; 0, the last again; x < 0, the generator
// started from x, then the next. The state is #RS, set at the start of the run.
Expr* Compiler::lower_rnd(Expr* e) {
    bool classic = declarations_.line_numbered;
    const Generator& g = classic ? kClassic : kStructured;
    prologue_let("#RS", g.start);
    Token at = peek();
    Expr* x = e->args[0];
    // RND without an argument gets the source form's default 0 at the call's own
    // place: it means the next number, where an RND(0) written means the last.
    bool given = !(x->kind == Ex::number && x->line == e->line && x->col == e->col && x->number == 0 && e->nargs == 1 &&
                   x->type == VType::double_);
    if (given && x->kind == Ex::number && x->number == 0) {
        Expr* last = binary(Op::divide, hidden_read("#RS", VType::double_), number_node(16777216, at), at);
        last->type = VType::single;
        return last;
    }
    Expr* r;
    if (!given || (x->kind == Ex::number && x->number > 0)) {
        r = routine_call("rnd", VType::single, nullptr);
    } else if (x->kind == Ex::number) {
        r = routine_call("rnd", VType::single, nullptr);
        r->number = reseed(x->number, classic);
        r->var_type = 1;  // reseeded first
    } else {
        r = routine_call("rnd argument", VType::single, x);
    }
    r->type = VType::single;
    return r;
}

// --- statements

// randomize -> RANDOMIZE [expr]: a seed gives a repeatable sequence; RANDOMIZE alone
// and RANDOMIZE TIMER seed from the clock.
void Compiler::randomize_statement(const Token&) {
    bool classic = declarations_.line_numbered;
    prologue_let("#RS", (classic ? kClassic : kStructured).start);
    Expr* seed = at_statement_end() ? nullptr : numeric_expression();
    std::uint16_t rs = hidden_number("#RS").index;
    if (!seed || (seed->kind == Ex::call && seed->fn->spelling == "TIMER")) {
        code_.statement(stmt_RANDOMIZE);
        Operand o = begin_operand();
        ops_.push_back(rt::marker::call);
        ops_.push_back(fn_RND.group);
        ops_.push_back(fn_RND.code);
        literal_items(16777216);
        ops_.push_back(rt::marker::terminator);
        emit_let(rt::type_code::f64, rs, end_operand(o));
        return;
    }
    if (seed->is_error()) return;
    // The seed's two bytes that count, as #A0; the routine mixes them into the state.
    Expr* typed = number_node(seed->type == VType::integer ? 1 : seed->type == VType::double_ ? 3 : 2, peek());
    Expr* call = routine_call("randomize", VType::double_, seed, typed);
    hoist(*call);
}

// mid -> MID$ ( target , expr [, expr] ) = expr: the characters from the position on
// replaced by the text's, as many as fit, the length unchanged.
void Compiler::mid_statement(const Token&) {
    expect_op("(");
    Token at = peek();
    Target t = target();
    if (!t.is_string) fail(at, "type mismatch: MID$ replaces characters of a string variable");
    expect_op(",");
    Expr* p = numeric_expression();
    Expr* n = accept_op(",") ? numeric_expression() : nullptr;
    expect_op(")");
    expect_op("=");
    Expr* text = string_expression();
    if (p->is_error() || text->is_error() || (n && n->is_error())) return;
    // The target's current value, read as an expression.
    Expr* cur = node(t.element ? Ex::str_elem : Ex::str_var, VType::string, at);
    cur->index = t.index;
    if (t.element) {
        cur->args[0] = t.subscript;
        cur->nargs = 1;
    }
    // k = the count that fits, into a hidden number; p and the text evaluated once.
    std::uint16_t pv = hidden_number("#MP").index, kv = hidden_number("#MK").index;
    std::uint16_t tv = hidden_string("#MT$").index;
    emit_let(rt::type_code::f64, pv, num(*floor_of(p)));
    emit_let_string(tv, str(*text));
    Expr* pr = hidden_read("#MP", VType::long_);
    Expr* tr = hidden_read("#MT$", VType::string);
    Expr* kr = hidden_read("#MK", VType::long_);
    auto len = [&](Expr* s) {
        Expr* l = raw_call("LEN", s);
        l->type = VType::long_;
        return l;
    };
    // k = LEN(a$) - p + 1, then at most LEN(b$) and at most n.
    emit_let(rt::type_code::f64, kv,
             num(*binary(Op::add, binary(Op::subtract, len(cur), pr, at), number_node(1, at, VType::integer), at)));
    auto at_most = [&](Expr* limit) {
        Label skip = code_.new_label();
        Operand c = num(*binary(Op::less, limit, kr, at));
        emit_if_not(false, c, skip);
        emit_let(rt::type_code::f64, kv, num(*limit));
        code_.place(skip);
    };
    at_most(len(tr));
    if (n) at_most(round_whole(n));
    Expr* left = raw_call("LEFT$", cur, binary(Op::subtract, pr, number_node(1, at, VType::integer), at));
    Expr* mid = raw_call("LEFT$", tr, kr);
    Expr* rest = raw_call("MID$", cur, binary(Op::add, pr, kr, at));
    rest->args[2] = number_node(65535, at);
    rest->nargs = 3;
    Expr* value = binary(Op::add, binary(Op::add, left, mid, at), rest, at);
    // A negative count or a position outside the text changes nothing.
    Label skip = code_.new_label();
    Operand c = num(*binary(Op::op_and, binary(Op::greater, kr, number_node(0, at, VType::integer), at),
                            binary(Op::greater, pr, number_node(0, at, VType::integer), at), at));
    emit_if_not(false, c, skip);
    store(t, *value);
    code_.place(skip);
}

// --- support text

std::string_view Compiler::keep_text(std::string text) {
    texts_.push_back(std::make_unique<std::string>(std::move(text)));
    return *texts_.back();
}

void Compiler::compile_text(std::string_view text, bool whole) {
    // The text is the compiler's own: upper case, so the lexer never folds into the buffer.
    std::unique_ptr<char[]> upper(new char[text.size() + 1]);
    Lexer sub(text, upper.get(), &diag_);
    sub.allow_hidden_names();
    Lexer* saved = lex_;
    std::size_t first = ahead_first_, count = ahead_count_;
    Token last = last_;
    bool was_raw = raw_;
    lex_ = &sub;
    ahead_first_ = ahead_count_ = 0;
    raw_ = true;
    while (peek().kind != Tok::End) parse_line();
    if (whole) close_blocks_at_end();
    lex_ = saved;
    ahead_first_ = first;
    ahead_count_ = count;
    last_ = last;
    raw_ = was_raw;
}

void Compiler::prologue_let(std::string_view hidden, double value) {
    if (scalars_.count(hidden)) return;  // set already
    std::uint16_t index = hidden_number(hidden).index;
    prologue_.push_back(stmt_LET.group);
    prologue_.push_back(stmt_LET.code);
    prologue_.push_back(rt::type_code::f64);
    bc::put_u16(prologue_, index);
    prologue_.push_back(rt::numeric_item::lit_i32);
    bc::put_u32(prologue_, std::uint32_t(std::int32_t(value)));
    prologue_.push_back(rt::marker::terminator);
}

// The next state: #RS * a + c is exact in a double (below 2^48), and so is its
// remainder by 2^24 through FIX of the quotient.
void Compiler::emit_rnd_argument() {
    const Generator& g = declarations_.line_numbered ? kClassic : kStructured;
    char text[1024];
    if (declarations_.line_numbered)
        std::snprintf(text, sizeof text,
                      "IF #A0 < 0 THEN #RV = ABS(CSNG(#A0)): #RE = INT(LOG(#RV) / LOG(2)): "
                      "IF 2 ^ #RE > #RV THEN #RE = #RE - 1\n"
                      "IF #A0 < 0 THEN IF 2 ^ (#RE + 1) <= #RV THEN #RE = #RE + 1\n"
                      "IF #A0 < 0 THEN #RS = #RV * 2 ^ (23 - #RE)\n");
    else
        std::snprintf(text, sizeof text,
                      "IF #A0 < 0 THEN #RV = ABS(CSNG(#A0)): #RE = INT(LOG(#RV) / LOG(2)): "
                      "IF 2 ^ #RE > #RV THEN #RE = #RE - 1\n"
                      "IF #A0 < 0 THEN IF 2 ^ (#RE + 1) <= #RV THEN #RE = #RE + 1\n"
                      // the single's bits: sign, exponent #RE + 127, 23 bits of mantissa
                      "IF #A0 < 0 THEN #RV = (#RV / 2 ^ #RE - 1) * 8388608 + ((#RE + 127) MOD 2) * 8388608 + 128 + "
                      "FIX((#RE + 127) / 2): #RS = #RV - FIX(#RV / 16777216) * 16777216\n");
    std::string t = text;
    char next[256];
    std::snprintf(next, sizeof next,
                  "IF #A0 <> 0 THEN #RS = #RS * %.0f + %.0f: #RS = #RS - FIX(#RS / 16777216) * 16777216\n"
                  "#R = #RS / 16777216\n",
                  g.a, g.c);
    t += next;
    compile_text(keep_text(t));
}

// RANDOMIZE n: #A0 the seed, #A1 its type (1 integer, 2 single, 3 double). QBasic
// mixes the two 16-bit halves of the double's upper 32 bits into the state's middle
// bytes; Microsoft BASIC takes a 16-bit key from the seed's bytes (the integer itself,
// or the last two bytes of its single form, mixed with the two before them), steps
// the low byte of the state and adds the key times 4455680.
void Compiler::emit_randomize_value() {
    std::string t =
        "#RV = ABS(#A0): #RK = 0: IF #A1 = 2 THEN #RV = CSNG(#RV)\n"
        "IF #RV > 0 THEN #RE = INT(LOG(#RV) / LOG(2)): IF 2 ^ #RE > #RV THEN #RE = #RE - 1\n"
        "IF #RV > 0 THEN IF 2 ^ (#RE + 1) <= #RV THEN #RE = #RE + 1\n";
    if (declarations_.line_numbered) {
        t += "IF #A1 = 1 THEN #RK = #A0\n"
             // the single: bytes m0 m1 m2|sign and the exponent #RE + 129
             "IF #A1 <> 1 AND #RV > 0 THEN #RM = FIX(#RV / 2 ^ (#RE + 1) * 16777216): #RB0 = #RM MOD 256: "
             "#RB1 = FIX(#RM / 256) MOD 256: #RB2 = FIX(#RM / 65536) - 128 - 128 * (#A0 < 0): "
             "#RK = (#RB2 XOR #RB0) + ((#RE + 129) XOR #RB1) * 256\n"
             "IF #RK >= 32768 THEN #RK = #RK - 65536\n"
             "#RV = #RS - FIX(#RS / 256) * 256: #RV = #RV * 214013 + 2531011: #RV = #RV - FIX(#RV / 16777216) * 16777216\n"
             "#RS = #RV + #RK * 4455680: #RS = #RS - FIX(#RS / 16777216) * 16777216\n"
             "IF #RS < 0 THEN #RS = #RS + 16777216\n";
    } else {
        // the double's upper 32 bits: sign, exponent #RE + 1023, 20 bits of mantissa
        t += "IF #RV > 0 THEN #RM = FIX((#RV / 2 ^ #RE - 1) * 1048576): #RH = (#RE + 1023) * 16 + FIX(#RM / 65536) - "
             "32768 * (#A0 < 0): #RK = (#RH XOR (#RM MOD 65536)) AND 65535\n"
             "#RS = #RS - FIX(#RS / 256) * 256 + #RK * 256\n";
    }
    compile_text(keep_text(t));
}

// ATN: the argument reduced to [0, 1] (atan x = pi/2 - atan 1/x), then to t =
// (x - c) / (1 + x c) around the nearest c = k/8, whose arctangent is a constant;
// atan t by its series, |t| <= 1/16.
void Compiler::emit_atn() {
    std::string t = "#X = ABS(#A0): #XI = 0: IF #X > 1 THEN #X = 1 / #X: #XI = 1\n"
                    "#XK = INT(#X * 8 + .5): #XC = #XK / 8: #XT = (#X - #XC) / (1 + #X * #XC): #X2 = #XT * #XT\n"
                    "#XA = 0\nSELECT CASE #XK\n";
    char line[160];
    for (int k = 1; k <= 8; ++k) {
        std::snprintf(line, sizeof line, "CASE %d: #XA = %.17g\n", k, std::atan(k / 8.0));
        t += line;
    }
    t += "END SELECT\n";
    // atan t = t (1 - t^2 (1/3 - t^2 (1/5 - ...))), to the term in t^25.
    t += "#XS = ";
    for (int n = 1; n <= 12; ++n) {
        std::snprintf(line, sizeof line, "(%.17g - #X2 * ", 1.0 / (2 * n + 1));
        t += line;
    }
    t += "0";
    for (int n = 12; n >= 1; --n) t += ")";
    t += "\n#XS = #XA + #XT * (1 - #X2 * #XS)\n";
    std::snprintf(line, sizeof line, "IF #XI THEN #XS = %.17g - #XS\n", std::atan(1.0) * 2);
    t += line;
    t += "IF #A0 < 0 THEN #R = -#XS ELSE #R = #XS\n";
    compile_text(keep_text(t));
}

// HEX$, OCT$: #A0 the whole number, #A1 the modulus that shows a negative one.
void Compiler::emit_radix() {
    compile_text(
        "#RD = 16: IF #A1 < 0 THEN #RD = 8\n"
        "#RV = #A0: IF #RV < 0 THEN #RV = #RV + ABS(#A1)\n"
        "#R$ = \"\"\n"
        "DO\n"
        "#RQ = FIX(#RV / #RD): #R$ = MID$(\"0123456789ABCDEF\", #RV - #RQ * #RD + 1, 1) + #R$: #RV = #RQ\n"
        "LOOP WHILE #RV > 0\n");
}

std::span<const SupportRoutine> Compiler::number_support_routines() {
    static const SupportRoutine routines[] = {
        {"rnd argument", &Compiler::emit_rnd_argument},
        {"randomize", &Compiler::emit_randomize_value},
        {"atn", &Compiler::emit_atn},
        {"radix", &Compiler::emit_radix},
        {"format single", &Compiler::emit_format_single},
        {"format double", &Compiler::emit_format_double},
        {"format number", &Compiler::emit_format_number},
        {"print append", &Compiler::emit_print_append},
        {"print graphics", &Compiler::emit_print_graphics},
        {"print single", &Compiler::emit_print_single},
        {"print double", &Compiler::emit_print_double},
        {"print zone", &Compiler::emit_print_zone},
        {"print tab", &Compiler::emit_print_tab},
        {"print spc", &Compiler::emit_print_spc},
        {"print using", &Compiler::emit_print_using},
        {"using literals", &Compiler::emit_using_literals},
        {"using scan", &Compiler::emit_using_scan},
        {"using number", &Compiler::emit_using_number},
    };
    return routines;
}

}  // namespace tlc

// Arrays: DIM and REDIM of every dimension, ERASE, OPTION BASE, elements as operands
// and targets, LBOUND and UBOUND, and arrays made by their first use. Every array is one
// runtime array; see Array in internal.h for the layout of its elements.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;
namespace ni = rt::numeric_item;

constexpr double kMaxElements = 4194304;       // in one array
constexpr double kMaxAllElements = 16777216;   // in all arrays
constexpr double kMaxStringElements = 4194304; // in all string arrays
constexpr std::uint32_t kMaxElementLength = 254;

// A whole number for a message, whatever its size.
std::string whole_text(double v) {
    if (v > -9e18 && v < 9e18) return std::to_string(std::int64_t(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

bool has_suffix(std::string_view name) {
    char c = name.empty() ? 0 : name.back();
    return c == '$' || c == '%' || c == '&' || c == '!' || c == '#';
}

}  // namespace

std::span<const StatementRule> Compiler::array_rules() {
    static const StatementRule rules[] = {
        {"DIM", &Compiler::array_dim_statement},
        {"REDIM", &Compiler::array_dim_statement},
        {"ERASE", &Compiler::erase_statement},
        {"OPTION", &Compiler::option_statement},
    };
    return rules;
}

// The type of a variable or array made without a declaration: its suffix's, or the
// default type of its first letter.
std::uint8_t Compiler::type_of_new(std::string_view name) const {
    return has_suffix(name) ? suffix_type(name.back()) : default_type(name);
}

Array& Compiler::new_array(std::string_view name, bool is_string, std::uint8_t type, const Token& at) {
    Array& a = declare_array(name, is_string, at);
    a.type = is_string ? rt::type_code::string : type;
    arrays_declared_ = true;
    return a;
}

// The array an element names, found in the scope, shared from the program's, declared
// by a DIM the pre-scan saw further on, or made now with the bounds OPTION BASE to 10.
Array* Compiler::array_for_use(std::string_view name, int dims, const Token& at) {
    Array* a = const_cast<Array*>(find_array(name));
    if (!a && activation_ && !activation_->module_variables) a = outer_array(name);
    if (!a) {
        const auto& dimmed = activation_ && !activation_->module_variables ? activation_->proc->dimmed : dimmed_;
        auto d = dimmed.find(name);
        if (d == dimmed.end() && has_suffix(name) && name.back() == '$') d = dimmed.find(name.substr(0, name.size() - 1));
        bool is_string = has_suffix(name) && name.back() == '$';
        if (d != dimmed.end()) {
            // Its DIM comes later in the source: only its name and dimensions are known.
            a = &new_array(name, is_string, type_of_new(name), at);
            a->dims = d->second;
        } else {
            a = &new_array(name, is_string, type_of_new(name), at);
            a->dims = std::uint8_t(dims);
            a->implicit = a->dimensioned = a->fixed_bounds = true;
            for (int k = 0; k < dims; ++k) {
                a->lower[k] = option_base_;
                a->upper[k] = 10;
            }
            if (dims > kMaxDimensions) fail(at, "arrays have at most " + std::to_string(kMaxDimensions) + " dimensions");
            double n = std::pow(11.0 - option_base_, dims);
            if (n > kMaxElements)
                fail(at, "array " + std::string(name) + " made by its first use would have " + whole_text(n) +
                             " elements (the runtime holds 4,194,304 in one array): DIM it");
            count_elements(*a, n, at);
            implicit_.push_back(*a);
        }
    }
    Array& r = real(*a);
    if (r.stand_in) return a;
    if (r.dims == 0) r.dims = std::uint8_t(dims);
    if (r.dims != dims)
        fail(at, "array " + std::string(name) + " has " + std::to_string(r.dims) + " dimension" + (r.dims == 1 ? "" : "s") +
                     ", not " + std::to_string(dims));
    return a;
}

// The elements of the arrays whose bounds are known, against what the runtime holds.
void Compiler::count_elements(const Array& r, double n, const Token& at) {
    all_elements_ += n;
    if (r.is_string) string_elements_ += n;
    if (all_elements_ > kMaxAllElements)
        fail(at, "the arrays hold " + whole_text(all_elements_) +
                     " elements: the runtime holds 16,777,216 in all arrays together");
    if (string_elements_ > kMaxStringElements)
        fail(at, "the string arrays hold " + whole_text(string_elements_) +
                     " elements: the runtime holds 4,194,304 in all string arrays together");
}

// subscripts -> ( expr {, expr} ): the current token is the (.
Compiler::Subscripts Compiler::subscripts(const Token&) {
    expect_op("(");
    Subscripts subs;
    do {
        if (subs.count == std::size_t(kMaxDimensions)) fail_here("arrays have at most " + std::to_string(kMaxDimensions) + " dimensions");
        subs.at[subs.count++] = numeric_expression();
    } while (accept_op(","));
    expect_op(")");
    return subs;
}

// A subscript as a whole number, rounded half to even as QBasic rounds it (INTEGER and
// LONG values are whole already): every one of an array of several dimensions, and a
// single one that its computation may make a fraction (the runtime cuts a fraction off).
Expr* Compiler::rounded(Expr* e) { return round_whole(e); }

// The hidden variables of an array whose bounds are not constants: the program's,
// never saved with a recursive procedure's own.
void Compiler::ensure_bound_vars(Array& r) {
    if (r.fixed_bounds || r.bound_vars != Expr::kNotHoisted) return;
    bool owning = activation_ ? activation_->owning : false;
    if (activation_) activation_->owning = false;
    r.bound_vars = fresh_number();
    for (int k = 1; k < 3 * r.dims - 1; ++k) fresh_number();
    if (activation_) activation_->owning = owning;
}

// The count of elements along dimension d (from 1).
Expr* Compiler::count_expr(const Array& r, int d, const Token& at) {
    if (r.fixed_bounds) return number_node(double(r.upper[d]) - r.lower[d] + 1, at, VType::long_);
    Expr* e = node(Ex::num_var, VType::long_, at);
    e->index = std::uint16_t(r.bound_vars + 2 * r.dims + d - 1);
    e->var_type = rt::type_code::f64;
    return e;
}

// The runtime index of the array's first or last element.
Expr* Compiler::corner(const Array& r, bool upper, const Token& at) {
    Expr* e = bound_expr(r, 0, upper, at);
    for (int d = 1; d < r.dims; ++d)
        e = binary(Op::add, binary(Op::multiply, e, count_expr(r, d, at), at), bound_expr(r, d, upper, at), at);
    return e;
}

Expr* Compiler::bound_expr(const Array& a, int dim, bool upper, const Token& at) {
    if (a.fixed_bounds) return number_node(upper ? a.upper[dim] : a.lower[dim], at, VType::long_);
    Expr* e = node(Ex::num_var, VType::long_, at);
    e->index = std::uint16_t(a.bound_vars + 2 * dim + (upper ? 1 : 0));
    e->var_type = rt::type_code::f64;
    return e;
}

// The element's index in the runtime array; a single subscript is the index itself.
Expr* Compiler::linear_index(Array& a, Subscripts& subs, const Token& at) {
    Array& r = real(a);
    if (subs.size() == 1) return computes_fraction(*subs.at[0]) ? rounded(subs.at[0]) : subs.at[0];
    if (!r.fixed_bounds) {
        r.shape_used = true;
        ensure_bound_vars(r);
    }
    Expr* index = rounded(subs.at[0]);
    for (std::size_t d = 1; d < subs.size(); ++d)
        index = binary(Op::add, binary(Op::multiply, index, count_expr(r, int(d), at), at), rounded(subs.at[d]), at);
    return index;
}

// element -> name ( expr {, expr} ) | name ( ) as an argument: the whole array
Expr* Compiler::element_expression(const Token& name) {
    RecordArray* ra = find_record_array(name.text);
    if (peek(1).kind == Tok::Op && peek(1).text == ")") {
        next();
        next();
        Array* a = ra ? nullptr : const_cast<Array*>(find_array(name.text));
        if (!a && !ra && activation_ && !activation_->module_variables) a = outer_array(name.text);
        if (!a && !ra) fail(name, "array " + std::string(name.text) + " not declared");
        if (!whole_ok_) fail(name, std::string(name.text) + "() is a whole array: only a SUB or FUNCTION takes one");
        if (whole_arrays_.size() >= Expr::kNotHoisted) fail(name, "too many arrays in one statement: split it");
        Expr* e = node(Ex::whole_array, VType::error, name);
        e->text = name.text;
        e->index = std::uint16_t(whole_arrays_.size());
        whole_arrays_.push_back(a);
        side_tables_used_ = true;
        whole_record_arrays_.push_back(ra);
        whole_seen_ = e;
        whole_next_line_ = peek().line;
        whole_next_col_ = peek().col;
        return e;
    }
    if (ra) return record_expression(name, record_ref(name));
    Subscripts subs = subscripts(name);
    Array* a = array_for_use(name.text, int(subs.size()), name);
    Array& r = real(*a);
    Expr* e = node(r.is_string ? Ex::str_elem : Ex::num_elem, r.is_string ? VType::string : value_type(r.type), name);
    e->index = r.index;
    e->var_type = r.type;
    e->number = r.fixed_length;
    e->args[0] = linear_index(*a, subs, name);
    e->nargs = 1;
    set_height(*e, name.line, name.col);
    return e;
}

Compiler::Target Compiler::element_target(const Token& name) {
    if (find_record_array(name.text)) {
        RecordRef r = record_ref(name);
        if (r.count == 1 && r.type == nullptr) return field_target(r, 0);
        record_refs_.push_back(r);
        side_tables_used_ = true;
        Target t;
        t.record = &record_refs_.back();
        t.line = name.line;
        t.col = name.col;
        return t;
    }
    Subscripts subs = subscripts(name);
    Array* a = array_for_use(name.text, int(subs.size()), name);
    Array& r = real(*a);
    Target t;
    t.line = name.line;
    t.col = name.col;
    t.element = true;
    t.is_string = r.is_string;
    t.index = r.index;
    t.type = r.is_string ? rt::type_code::element : r.type;  // a numeric element: its declared type
    t.elem_type = r.type;
    t.fixed_length = r.fixed_length;
    t.subscript = linear_index(*a, subs, name);
    return t;
}

// LBOUND(array [, dimension]), UBOUND(array [, dimension])
Expr* Compiler::bound_function(const Token& word, bool upper) {
    expect_op("(");
    Token name = peek();
    std::string_view array_name = expect_name();
    Array* a = const_cast<Array*>(find_array(array_name));
    if (!a && activation_ && !activation_->module_variables) a = outer_array(array_name);
    if (!a)
        if (RecordArray* ra = find_record_array(array_name)) a = ra->fields.front();
    if (!a) fail(name, "array " + std::string(array_name) + " not declared");
    Expr* dim = nullptr;
    if (accept_op(",")) dim = numeric_expression();
    expect_op(")");
    Array& r = real(*a);
    if (r.stand_in) return number_node(0, word, VType::long_);
    if (r.dims == 0) fail(name, "the dimensions of " + std::string(array_name) + " are not known here");
    if (!r.fixed_bounds) {
        r.shape_used = true;
        ensure_bound_vars(r);
    }
    if (!dim || dim->kind == Ex::number) {
        double d = dim ? std::nearbyint(dim->number) : 1;
        if (!(d >= 1 && d <= r.dims))
            fail(word, std::string(word.text) + " of " + std::string(array_name) + ": dimension " + whole_text(d) + " of " +
                           std::to_string(r.dims));
        return bound_expr(r, int(d) - 1, upper, word);
    }
    // A dimension computed at run time: the bound of the dimension it equals (each
    // comparison is -1 or 0).
    Expr* sum = nullptr;
    for (int k = 0; k < r.dims; ++k) {
        Expr* is_k = binary(Op::equal, rounded(dim), number_node(k + 1, word, VType::integer), word);
        Expr* term = binary(Op::multiply, is_k, bound_expr(r, k, upper, word), word);
        sum = sum ? binary(Op::add, sum, term, word) : term;
    }
    Expr* e = node(Ex::negate, VType::long_, word);
    e->args[0] = sum;
    e->nargs = 1;
    set_height(*e, word.line, word.col);
    return e;
}

// The runtime DIM of an array whose bounds are constants: the linear index of its
// lower and upper bounds.
void Compiler::emit_array_dim(const Array& r) {
    double lo = r.lower[0], hi = r.upper[0];
    for (int d = 1; d < r.dims; ++d) {
        double n = double(r.upper[d]) - r.lower[d] + 1;
        lo = lo * n + r.lower[d];
        hi = hi * n + r.upper[d];
    }
    Operand l = literal(lo), h = literal(hi);
    emit_dim(r, l, h);
}

// Every element of a STRING * n array holds n blanks: a loop over the runtime array.
void Compiler::fill_fixed(const Array& r) {
    if (!r.fixed_length) return;
    Token at = peek();
    std::uint16_t i = hidden_number("#FILL").index;
    emit_let(rt::type_code::f64, i, num(*corner(r, false, at)));
    Label top = code_.new_label(), done = code_.new_label();
    code_.place(top);
    Expr* counter = node(Ex::num_var, VType::long_, at);
    counter->index = i;
    jump_unless(*binary(Op::less_equal, counter, corner(r, true, at), at), done);
    Operand blanks = begin_operand();
    ops_.push_back(rt::marker::call);
    ops_.push_back(fn_SPACE.group);
    ops_.push_back(fn_SPACE.code);
    literal_items(r.fixed_length);
    ops_.push_back(rt::marker::terminator);
    blanks = end_operand(blanks);
    emit_let_element(true, r.index, num(*counter), blanks);
    emit_let(rt::type_code::f64, i, num(*binary(Op::add, counter, number_node(1, at, VType::integer), at)));
    emit_goto(top);
    code_.place(done);
}

// The runtime DIM of the array over its current bounds.
void Compiler::emit_runtime_dim(const Array& r, const Token& at) {
    Operand l = num(*corner(r, false, at)), h = num(*corner(r, true, at));
    emit_dim(r, l, h);
}

// DIM of the runtime array of r from the linear index lo to hi.
void Compiler::emit_dim(const Array& r, Operand lo, Operand hi) {
    code_.statement(stmt_DIM);
    code_.u8(rt::type_code::element);
    put(lo);
    put(hi);
    code_.u8(r.is_string ? rt::kind_byte::string_element : rt::kind_byte::numeric_element);
    if (r.is_string) code_.u8(rt::marker::terminator);
    code_.u16(r.index);
}

// A DIM or REDIM of an array with its bounds (a missing lower bound is OPTION BASE).
void Compiler::dimension(std::string_view name, Array& a, std::vector<std::pair<Expr*, Expr*>>& bounds, bool redim,
                         const Token& at) {
    Array& r = real(a);
    if (r.stand_in) return;  // a body nothing calls: its code never runs
    int dims = int(bounds.size());
    if (r.dims != 0 && r.dims != dims)
        fail(at, "array " + std::string(name) + " has " + std::to_string(r.dims) + " dimension" + (r.dims == 1 ? "" : "s") +
                     ", not " + std::to_string(dims));
    r.dims = std::uint8_t(dims);
    bool constant = true;
    for (auto& [lo, hi] : bounds) {
        if (lo && lo->is_error()) throw StatementError{};
        if (hi->is_error()) throw StatementError{};
        constant = constant && (!lo || lo->kind == Ex::number) && hi->kind == Ex::number;
    }
    auto low = [&](int d) { return bounds[std::size_t(d)].first ? std::nearbyint(bounds[std::size_t(d)].first->number) : double(option_base_); };
    auto high = [&](int d) { return std::nearbyint(bounds[std::size_t(d)].second->number); };
    if (constant) {
        double n = 1;
        for (int d = 0; d < dims; ++d) {
            if (!(low(d) >= -2147483648.0 && high(d) <= 2147483647.0))
                fail(at, "array " + std::string(name) + ": bounds are from -2147483648 to 2147483647");
            if (low(d) > high(d))
                fail(at, "array " + std::string(name) + ": the lower bound " + whole_text(low(d)) + " is above the upper bound " +
                             whole_text(high(d)));
            n *= high(d) - low(d) + 1;
        }
        if (!(n <= kMaxElements))
            fail(at, "array " + std::string(name) + " has " + whole_text(n) + " elements: the runtime holds 4,194,304 in one array");
    }
    if (!r.dimensioned) {
        r.dimensioned = true;
        r.fixed_bounds = constant && !redim && !r.shape_used && (metacommands_.empty() || !dynamic_at(at.line));
        if (r.fixed_bounds) {
            double n = 1;
            for (int d = 0; d < dims; ++d) {
                r.lower[d] = std::int32_t(low(d));
                r.upper[d] = std::int32_t(high(d));
                n *= high(d) - low(d) + 1;
            }
            count_elements(r, n, at);
        }
    } else if (r.fixed_bounds) {
        bool same = constant;
        for (int d = 0; same && d < dims; ++d) same = r.lower[d] == low(d) && r.upper[d] == high(d);
        if (!same)
            fail(at, "array " + std::string(name) +
                         " keeps the bounds of its first DIM (an array first given variable bounds, or made by REDIM, can change them)");
    }
    if (r.fixed_bounds) {
        emit_array_dim(r);
        fill_fixed(r);
        return;
    }
    ensure_bound_vars(r);
    for (int d = 0; d < dims; ++d) {
        Expr* lo = bounds[std::size_t(d)].first ? rounded(bounds[std::size_t(d)].first)
                                                : number_node(option_base_, at, VType::integer);
        Operand l = num(*lo);
        emit_let(rt::type_code::f64, std::uint16_t(r.bound_vars + 2 * d), l);
        Operand h = num(*rounded(bounds[std::size_t(d)].second));
        emit_let(rt::type_code::f64, std::uint16_t(r.bound_vars + 2 * d + 1), h);
    }
    for (int d = 1; d < dims; ++d) {
        Expr* n = binary(Op::add, binary(Op::subtract, bound_expr(r, d, true, at), bound_expr(r, d, false, at), at),
                         number_node(1, at, VType::integer), at);
        emit_let(rt::type_code::f64, std::uint16_t(r.bound_vars + 2 * dims + d - 1), num(*n));
    }
    emit_runtime_dim(r, at);
    fill_fixed(r);
}

// dim -> (DIM | REDIM) [SHARED] decl {, decl}
// decl -> name [( bound {, bound} )] [AS type [* n]]     bound -> expr [TO expr]
void Compiler::array_dim_statement(const Token& word) {
    bool redim = word.text == "REDIM";
    bool shared = accept_word("SHARED");
    if (shared && activation_ && !activation_->module_variables)
        fail(word, "DIM SHARED shares the program's own variables: inside a SUB or FUNCTION use SHARED");
    if (redim && peek().kind == Tok::Name && peek().text == "PRESERVE" && is_name(peek(1)))
        fail_here("REDIM PRESERVE is not available in this language");
    do {
        Token name = peek();
        std::string_view var_name = expect_name();
        if (name.word && name.word->function) fail(name, std::string(var_name) + " is a function, not a variable");
        if (constants_.count(var_name)) fail(name, std::string(var_name) + " is a constant");
        if (find_procedure(var_name)) fail(name, std::string(var_name) + " is the name of a SUB or FUNCTION");
        std::vector<std::pair<Expr*, Expr*>> bounds;
        bool array = at_op("(");
        if (array) {
            next();
            do {
                Expr* hi = numeric_expression();
                Expr* lo = nullptr;
                if (accept_word("TO")) {
                    lo = hi;
                    hi = numeric_expression();
                }
                bounds.emplace_back(lo, hi);
                if (bounds.size() > std::size_t(kMaxDimensions))
                    fail(name, "arrays have at most " + std::to_string(kMaxDimensions) + " dimensions");
            } while (accept_op(","));
            expect_op(")");
        }
        std::string_view type;
        const RecordType* record = nullptr;
        std::uint32_t length = 0;
        Token type_at = peek();
        if (accept_word("AS")) {
            type_at = peek();
            if (peek().kind == Tok::Name && !type_of_name(peek().text) && find_type(peek().text)) {
                record = find_type(next().text);
                if (has_suffix(var_name)) fail(name, "a record's name has no suffix: " + std::string(var_name));
            } else {
                if (peek().kind != Tok::Name || !type_of_name(peek().text))
                    fail_here("expected a type: INTEGER, LONG, SINGLE, DOUBLE, BYTE, WORD, DWORD, EXTENDED, STRING or a TYPE's name");
                type = next().text;
                if (type == "STRING" && accept_op("*")) {
                    Token len_at = peek();
                    Expr* n = numeric_expression();
                    if (n->kind != Ex::number || n->number != std::trunc(n->number) || n->number < 1 || n->number > 65535)
                        fail(len_at, "STRING * needs a constant length from 1 to 65535");
                    length = std::uint32_t(n->number);
                    if (array && length > kMaxElementLength)
                        fail(len_at, "STRING * " + std::to_string(length) +
                                         " in an array: an element holds at most 254 characters");
                }
            }
        }
        if (!array && redim) fail(name, "REDIM needs an array: " + std::string(var_name) + "(...)");
        if (shared && !activation_) shared_.insert(var_name);
        if (record) {
            if (array) declare_record_array(var_name, *record, bounds, redim, name);
            else declare_record(var_name, *record, name);
            continue;
        }
        char suffix = var_name.back();
        if (array) {
            bool is_string = type == "STRING" || (type.empty() && suffix == '$');
            if (!type.empty() && suffix == '$' && type != "STRING")
                fail(type_at, "the suffix of " + std::string(var_name) + " disagrees with AS " + std::string(type));
            if (!type.empty() && has_suffix(var_name) && suffix != '$' && suffix_type(suffix) != type_of_name(type))
                fail(type_at, "the suffix of " + std::string(var_name) + " disagrees with AS " + std::string(type));
            Array* a = const_cast<Array*>(find_array(var_name));
            if (!a && activation_ && !activation_->module_variables) a = outer_array(var_name);
            if (!a && activation_ && !activation_->module_variables && activation_->proc->recursive)
                fail(name, "an array of its own in a recursive SUB or FUNCTION is not available: make it SHARED or pass it");
            std::uint8_t elem = type.empty() ? type_of_new(var_name) : type_of_name(type);
            if (!a) {
                a = &new_array(var_name, is_string, elem, name);
                a->fixed_length = length;
            } else {
                Array& r = real(*a);
                if (r.is_string != is_string) fail(name, "array " + std::string(var_name) + " was declared with another type");
                if (r.dimensioned || r.dims) {
                    if (!type.empty() && r.type != elem)
                        fail(type_at, "array " + std::string(var_name) + " was declared with another type");
                } else {
                    r.type = elem;
                }
                if (!r.dimensioned) r.fixed_length = length;
                else if (r.fixed_length != length && !type.empty())
                    fail(type_at, "array " + std::string(var_name) + " was declared with another length");
            }
            // A STATIC array of a procedure is DIMmed at its first call only.
            Label skip = 0;
            bool once = activation_ && !activation_->module_variables && !redim &&
                        (activation_->proc->is_static ||
                         std::find(activation_->static_arrays.begin(), activation_->static_arrays.end(), var_name) !=
                             activation_->static_arrays.end());
            if (once) {
                std::uint16_t flag = hidden_number(keep_name("#ONCE." + std::to_string(a->index) + (is_string ? "$" : ""))).index;
                skip = code_.new_label();
                Expr* f = node(Ex::num_var, VType::integer, name);
                f->index = flag;
                jump_if(*f, skip);
                emit_let(rt::type_code::f64, flag, literal(-1));
            }
            dimension(var_name, *a, bounds, redim, name);
            if (once) code_.place(skip);
        } else if (!type.empty()) {
            declare_scalar(var_name, type, length, name);
        } else {
            scalar(var_name, name);
        }
    } while (accept_op(","));
}

// erase -> ERASE array {, array}: every element 0 or empty again (STRING * n: blanks).
void Compiler::erase_statement(const Token&) {
    do {
        Token name = peek();
        std::string_view array_name = expect_name();
        std::vector<Array*> parts;
        if (RecordArray* ra = find_record_array(array_name)) {
            for (Array* f : ra->fields) parts.push_back(f);
        } else {
            Array* a = const_cast<Array*>(find_array(array_name));
            if (!a && activation_ && !activation_->module_variables) a = outer_array(array_name);
            if (!a) fail(name, "array " + std::string(array_name) + " not declared");
            parts.push_back(a);
        }
        for (Array* a : parts) {
            Array& r = real(*a);
            if (r.stand_in) continue;
            if (!r.dimensioned || r.dims == 0) fail(name, "ERASE of " + std::string(array_name) + " before its DIM");
            if (r.fixed_bounds) emit_array_dim(r);
            else emit_runtime_dim(r, name);
            fill_fixed(r);
        }
    } while (accept_op(","));
}

// option -> OPTION BASE (0 | 1), before any array
void Compiler::option_statement(const Token& word) {
    expect_word("BASE");
    Token n = peek();
    if (n.kind != Tok::Number || (n.number != 0 && n.number != 1)) fail_here("OPTION BASE is 0 or 1");
    next();
    if (activation_) fail(word, "OPTION BASE belongs to the program, not to a SUB or FUNCTION");
    if (arrays_declared_ && int(n.number) != option_base_) fail(word, "OPTION BASE after the first array");
    option_base_ = int(n.number);
}

}  // namespace tlc

// TYPE ... END TYPE records, fixed-length strings and the transfers of records and
// elements with GET and PUT. A record variable is one scalar per field, an array of
// records one array per field; a whole record is copied, swapped, passed and written
// field by field. A STRING * n is always n characters: every store pads it with blanks
// (the runtime cuts a fixed-length string at n, and an array element at 254).
#include <algorithm>
#include <cmath>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

// The bytes a field of a type takes in a file.
std::uint32_t field_size(std::uint8_t type, std::uint32_t length) {
    switch (type) {
        case rt::type_code::string: return length;
        case rt::type_code::u8: return 1;
        case rt::type_code::i16:
        case rt::type_code::u16: return 2;
        case rt::type_code::i32:
        case rt::type_code::u32:
        case rt::type_code::f32: return 4;
        case rt::type_code::f80: return 10;
        default: return 8;
    }
}

const FunctionForm* form_of(rt::Opcode code) {
    for (std::size_t i = 0; i < function_count(); ++i)
        if (function_at(i).code.group == code.group && function_at(i).code.code == code.code) return &function_at(i);
    return nullptr;
}

// A field whose declaration had an error: its uses follow from that error.
bool is_broken_field(const RecordType& t, std::string_view path) {
    return std::find(t.broken.begin(), t.broken.end(), path) != t.broken.end();
}

}  // namespace

std::span<const StatementRule> Compiler::record_rules() {
    static const StatementRule rules[] = {
        {"TYPE", &Compiler::type_statement},
    };
    return rules;
}

std::string_view Compiler::keep_name(std::string text) {
    names_.push_back(std::move(text));
    return names_.back();
}

const RecordType* Compiler::find_type(std::string_view name) const {
    auto it = type_names_.find(name);
    return it == type_names_.end() ? nullptr : it->second;
}

// type -> TYPE name <line end> {field AS type [* n] <line end>} END TYPE
// The field lines are read here, each on its own: an error in one is reported and the
// next is read.
void Compiler::type_statement(const Token& word) {
    // An error in the first line still reads the fields to END TYPE, so that they are
    // not taken for statements.
    bool usable = true;
    if (activation_) {
        error(word, "a TYPE belongs to the program, not to a SUB or FUNCTION");
        usable = false;
    }
    Token name = peek();
    std::string_view type_name = is_name(name) ? name.text : std::string_view();
    if (type_name.empty()) {
        error(name, "expected the TYPE's name");
        usable = false;
    } else {
        next();
        if (type_of_name(type_name) || find_type(type_name)) {
            error(name, "TYPE " + std::string(type_name) + " is defined twice");
            usable = false;
        }
    }
    if (peek().kind != Tok::Newline && peek().kind != Tok::End) {
        error(peek(), "expected the end of the line after TYPE " + std::string(type_name));
        usable = false;
        while (peek().kind != Tok::Newline && peek().kind != Tok::End) next();
    }
    record_types_.emplace_back();
    RecordType& t = record_types_.back();
    t.name = type_name;
    for (;;) {
        while (peek().kind == Tok::Newline) next();
        if (peek().kind == Tok::End) fail(word, "TYPE without END TYPE");
        if (at_word("END") && peek(1).kind == Tok::Name && peek(1).text == "TYPE") {
            next();
            next();
            break;
        }
        Token field = peek();
        try {
            std::string_view field_name = expect_name();
            char last = field_name.back();
            if (field_name.find('.') != std::string_view::npos || last == '$' || last == '%' || last == '&' || last == '!' ||
                last == '#')
                fail(field, "a field's name has no suffix and no period: " + std::string(field_name));
            for (const RecordField& f : t.fields)
                if (f.path == field_name) fail(field, "field " + std::string(field_name) + " is defined twice");
            for (const RecordType::Part& p : t.parts)
                if (p.path == field_name) fail(field, "field " + std::string(field_name) + " is defined twice");
            expect_word("AS");
            Token type_at = peek();
            if (peek().kind != Tok::Name) fail_here("expected a type");
            std::string_view type = next().text;
            if (const RecordType* inner = find_type(type)) {
                t.parts.push_back({field_name, inner, t.fields.size()});
                for (const RecordType::Part& p : inner->parts)
                    t.parts.push_back({keep_name(std::string(field_name) + "." + std::string(p.path)), p.type,
                                       t.fields.size() + p.first});
                for (const RecordField& f : inner->fields)
                    t.fields.push_back({keep_name(std::string(field_name) + "." + std::string(f.path)), f.type, f.length, f.size});
            } else {
                std::uint8_t code = type_of_name(type);
                if (!code) fail(type_at, "expected a type: INTEGER, LONG, SINGLE, DOUBLE, STRING * n or a TYPE's name");
                std::uint32_t length = 0;
                if (code == rt::type_code::string) {
                    if (!accept_op("*")) fail_here("a field of a TYPE is a STRING * n");
                    Token len_at = peek();
                    Expr* n = numeric_expression();
                    if (n->kind != Ex::number || n->number != std::trunc(n->number) || n->number < 1 || n->number > 65535)
                        fail(len_at, "STRING * needs a constant length from 1 to 65535");
                    length = std::uint32_t(n->number);
                }
                t.fields.push_back({field_name, code, length, field_size(code, length)});
            }
            if (peek().kind != Tok::Newline) fail_here("expected the end of the line after a field");
        } catch (const StatementError&) {
            if (field.kind == Tok::Name) t.broken.push_back(keep_name(std::string(field.text)));
            while (peek().kind != Tok::Newline && peek().kind != Tok::End) next();
        }
    }
    if (!usable) throw StatementError{};
    if (t.fields.empty()) fail(word, "TYPE " + std::string(type_name) + " has no fields");
    for (const RecordField& f : t.fields) t.size += f.size;
    type_names_[type_name] = &t;
}

// A record variable: a scalar for each field, named as the program writes it.
void Compiler::declare_record(std::string_view name, const RecordType& type, const Token& at) {
    if (records_.count(name) || scalars_.count(name) || declared_.count(name))
        fail(at, std::string(name) + " is declared twice");
    RecordVar v;
    v.type = &type;
    for (const RecordField& f : type.fields) {
        std::string_view full = keep_name(std::string(name) + "." + std::string(f.path));
        Scalar s;
        s.type = f.type;
        s.is_string = f.type == rt::type_code::string;
        s.index = new_index(s.is_string, false, at.line, at.col);
        if (s.is_string) {
            s.fixed_length = f.length;
            string_lengths_[s.index] = f.length;
        }
        scalars_[full] = s;
        v.fields.push_back(s);
    }
    records_[name] = std::move(v);
}

void Compiler::declare_record_array(std::string_view name, const RecordType& type,
                                    std::vector<std::pair<Expr*, Expr*>>& bounds, bool redim, const Token& at) {
    auto it = record_arrays_.find(name);
    if (it == record_arrays_.end()) {
        if (find_array(name)) fail(at, "array " + std::string(name) + " was declared with another type");
        if (activation_ && !activation_->module_variables && activation_->proc->recursive)
            fail(at, "an array of its own in a recursive SUB or FUNCTION is not available: make it SHARED or pass it");
        RecordArray ra;
        ra.type = &type;
        for (const RecordField& f : type.fields) {
            bool is_string = f.type == rt::type_code::string;
            Array& a = new_array(keep_name("#" + std::string(name) + "." + std::string(f.path)), is_string, f.type, at);
            if (is_string && f.length > 254)
                fail(at, "field " + std::string(f.path) + " is a STRING * " + std::to_string(f.length) +
                             ": in an array of records a string field holds at most 254 characters");
            a.fixed_length = f.length;
            ra.fields.push_back(&a);
        }
        it = record_arrays_.emplace(name, std::move(ra)).first;
    } else if (it->second.type != &type) {
        fail(at, "array " + std::string(name) + " was declared with another type");
    }
    RecordArray& ra = it->second;
    bool counted = real(*ra.fields[0]).dimensioned;
    dimension(name, *ra.fields[0], bounds, redim, at);
    const Array& first = real(*ra.fields[0]);
    for (std::size_t k = 1; k < ra.fields.size(); ++k) {
        Array& f = real(*ra.fields[k]);
        f.dims = first.dims;
        f.fixed_bounds = first.fixed_bounds;
        f.dimensioned = first.dimensioned;
        f.shape_used = first.shape_used;
        f.bound_vars = first.bound_vars;
        for (int d = 0; d < kMaxDimensions; ++d) {
            f.lower[d] = first.lower[d];
            f.upper[d] = first.upper[d];
        }
        if (f.fixed_bounds) emit_array_dim(f);
        else emit_runtime_dim(f, at);
        fill_fixed(f);
    }
    if (first.fixed_bounds && !counted) {
        double n = 1;
        for (int d = 0; d < first.dims; ++d) n *= double(first.upper[d]) - first.lower[d] + 1;
        for (std::size_t k = 1; k < ra.fields.size(); ++k) count_elements(real(*ra.fields[k]), n, at);
    }
}

// An array of records in the scope, or shared from the program's.
RecordArray* Compiler::find_record_array(std::string_view name) {
    if (!record_arrays_.empty()) {
        auto it = record_arrays_.find(name);
        if (it != record_arrays_.end()) return &it->second;
    }
    if (!activation_ || activation_->module_variables || !shared_.count(name)) return nullptr;
    auto it = activation_->module.record_arrays.find(name);
    if (it == activation_->module.record_arrays.end()) return nullptr;
    return &(record_arrays_[name] = it->second);
}

// The record variable of that name in the scope, or shared from the program's.
const RecordVar* Compiler::find_record(std::string_view name) {
    if (!records_.empty()) {
        auto it = records_.find(name);
        if (it != records_.end()) return &it->second;
    }
    if (!activation_ || activation_->module_variables || !shared_.count(name)) return nullptr;
    auto it = activation_->module.records.find(name);
    if (it == activation_->module.records.end()) return nullptr;
    const RecordVar& v = it->second;
    for (std::size_t k = 0; k < v.type->fields.size(); ++k)
        scalars_[keep_name(std::string(name) + "." + std::string(v.type->fields[k].path))] = v.fields[k];
    return &(records_[name] = v);
}

// The fields of `path` in r's type: a nested record's, or one field's.
void Compiler::record_part(RecordRef& r, std::string_view path, const Token& at) {
    if (path.empty()) return;
    for (const RecordType::Part& p : r.type->parts)
        if (p.path == path) {
            r.first += p.first;
            r.count = p.type->fields.size();
            r.type = p.type;
            return;
        }
    for (std::size_t k = 0; k < r.type->fields.size(); ++k)
        if (r.type->fields[k].path == path) {
            r.first += k;
            r.count = 1;
            r.type = nullptr;
            return;
        }
    char c = path.back();
    if (c == '$' || c == '%' || c == '&' || c == '!' || c == '#')
        for (const RecordField& f : r.type->fields)
            if (f.path == path.substr(0, path.size() - 1)) fail(at, "a record's field has no suffix: " + std::string(f.path));
    if (is_broken_field(*r.type, path)) throw StatementError{};
    fail(at, "TYPE " + std::string(r.type->name) + " has no field " + std::string(path));
}

// A name that is a record variable or a part of one (P, P.POS; P.POS.X is a scalar).
bool Compiler::scalar_record(std::string_view name, RecordRef& r, const Token& at) {
    std::size_t dot = name.find('.');
    const RecordVar* v = find_record(name.substr(0, dot));
    if (!v) return false;
    r = RecordRef{};
    r.type = r.outer = v->type;
    r.count = r.type->fields.size();
    r.var = v;
    r.line = at.line;
    r.col = at.col;
    if (dot != std::string_view::npos) record_part(r, name.substr(dot + 1), at);
    return true;
}

// record -> name ( expr {, expr} ) [. path]: an element of an array of records, the
// current token the (.
RecordRef Compiler::record_ref(const Token& name) {
    const RecordArray& ra = *find_record_array(name.text);
    Subscripts subs = subscripts(name);
    RecordRef r;
    r.type = r.outer = ra.type;
    r.count = ra.type->fields.size();
    r.array = &ra;
    r.line = name.line;
    r.col = name.col;
    Array& shape = real(*ra.fields[0]);
    if (shape.dims == 0) shape.dims = std::uint8_t(subs.size());
    if (shape.dims != subs.size() && !shape.stand_in)
        fail(name, "array " + std::string(name.text) + " has " + std::to_string(shape.dims) + " dimension" +
                       (shape.dims == 1 ? "" : "s") + ", not " + std::to_string(subs.size()));
    r.subscript = linear_index(shape, subs, name);
    if (accept_op(".")) {
        Token path = peek();
        if (path.kind != Tok::Name) fail_here("expected a field's name after .");
        next();
        record_part(r, path.text, path);
    }
    return r;
}

// A record, or one field of an element of an array of records, as a value.
Expr* Compiler::record_expression(const Token& name, RecordRef r) {
    if (r.type == nullptr) {
        Target t = field_target(r, 0);
        return read_of(t);
    }
    if (!whole_ok_)
        fail(name, std::string(name.text) + " is a record: name one of its fields (" + std::string(name.text) + "." +
                       std::string(r.type->fields[0].path) + ")");
    if (record_refs_.size() >= Expr::kNotHoisted) fail(name, "too many records in one statement: split it");
    Expr* e = node(Ex::record, VType::error, name);
    e->text = name.text;
    e->index = std::uint16_t(record_refs_.size());
    record_refs_.push_back(r);
    side_tables_used_ = true;
    whole_seen_ = e;
    whole_next_line_ = peek().line;
    whole_next_col_ = peek().col;
    return e;
}

// Field k of a record or part.
Compiler::Target Compiler::field_target(const RecordRef& r, std::size_t k) {
    const RecordField& f = r.outer->fields[r.first + k];
    Target t;
    t.line = r.line;
    t.col = r.col;
    t.is_string = f.type == rt::type_code::string;
    t.fixed_length = f.length;
    if (r.var) {
        const Scalar& s = r.var->fields[r.first + k];
        t.type = s.type;
        t.index = s.index;
        return t;
    }
    const Array& a = real(*r.array->fields[r.first + k]);
    t.element = true;
    t.type = t.is_string ? rt::type_code::element : f.type;
    t.elem_type = f.type;
    t.index = a.index;
    t.subscript = r.subscript;
    return t;
}

Expr* Compiler::read_of(const Target& t) {
    Expr* e = arena_.make();
    e->line = t.line;
    e->col = t.col;
    e->index = t.index;
    if (t.element) {
        e->kind = t.is_string ? Ex::str_elem : Ex::num_elem;
        e->type = t.is_string ? VType::string : value_type(t.elem_type);
        e->var_type = t.elem_type;
        e->number = t.fixed_length;
        e->args[0] = t.subscript;
        e->nargs = 1;
        set_height(*e, t.line, t.col);
    } else {
        e->kind = t.is_string ? Ex::str_var : Ex::num_var;
        e->type = value_type(t.type);
        e->var_type = t.type;
    }
    return e;
}

Expr* Compiler::string_call(rt::Opcode code, Expr* a, Expr* b, const Token& at) {
    static const FunctionForm* const forms[] = {form_of(fn_SPACE), form_of(fn_LEFT), form_of(fn_MID)};
    Expr* e = node(Ex::call, VType::string, at);
    e->fn = nullptr;
    for (const FunctionForm* f : forms)
        if (f->code.group == code.group && f->code.code == code.code) e->fn = f;
    if (!e->fn) e->fn = form_of(code);
    e->args[0] = a;
    e->nargs = 1;
    if (b) {
        e->args[1] = b;
        e->nargs = 2;
    }
    set_height(*e, at.line, at.col);
    return e;
}

// The value stored into a STRING * n: padded with blanks to n (a literal at once); an
// element, which the runtime does not cut at n, cut too.
Expr* Compiler::padded(const Target& t, Expr& value) {
    Token at;
    at.line = value.line;
    at.col = value.col;
    std::uint32_t n = t.fixed_length;
    if (value.kind == Ex::text) {
        std::string text(value.text.substr(0, n));
        text.resize(n, ' ');
        if (n > 9999) return &value;
        return text_node(arena_.keep(std::move(text)), at);
    }
    Expr* blanks = string_call(fn_SPACE, number_node(n, at, VType::long_), nullptr, at);
    Expr* joined = binary(Op::add, &value, blanks, at);
    if (!t.element) return joined;
    return string_call(fn_LEFT, joined, number_node(n, at, VType::long_), at);
}

// A whole record stored from another of its type, field by field.
void Compiler::store_record(Target& t, Expr& value) {
    if (value.kind != Ex::record) {
        if (!value.is_error() || value.kind == Ex::whole_array)
            error(value.line, value.col, "type mismatch: a record takes a record of its TYPE");
        return;
    }
    const RecordRef& from = record_refs_[value.index];
    if (from.type != t.record->type) {
        error(value.line, value.col,
              "type mismatch: a record of TYPE " + std::string(t.record->type->name) + " takes one of that TYPE, not " +
                  std::string(from.type->name));
        return;
    }
    RecordRef to = *t.record;
    for (std::size_t k = 0; k < to.count; ++k) {
        Target dst = field_target(to, k);
        Expr* src = read_of(field_target(from, k));
        store(dst, *src);
    }
}

// Fixed-length strings that the runtime filled without padding (READ, INPUT, GET) get
// their blanks back.
void Compiler::repad(const Target& t) {
    if (!t.is_string || !t.fixed_length) return;
    store(const_cast<Target&>(t), *read_of(t));
}

// GET and PUT of a record (its fields at consecutive positions), of an element (through
// a hidden scalar of the element's type), or of a STRING * n (n bytes).
void Compiler::transfer_fields(bool get, Operand n, Operand position, Target& t) {
    if (!t.record) return transfer_one(get, n, position, t);
    RecordRef r = *t.record;
    for (std::size_t k = 0; k < r.count; ++k) {
        Target f = field_target(r, k);
        transfer_one(get, n, k == 0 ? position : literal(0), f);
    }
}

void Compiler::transfer_one(bool get, Operand n, Operand position, Target& t) {
    rt::Opcode code = get ? stmt_GET : stmt_PUT;
    if (!t.element) {
        code_.statement(code);
        put(n);
        put(position);
        put_ref(t, {});
        if (get) repad(t);
        return;
    }
    Target h;
    h.line = t.line;
    h.col = t.col;
    h.is_string = t.is_string;
    if (t.is_string) {
        h.type = rt::type_code::string;
        h.index = hidden_string("#GET$").index;
    } else {
        h.type = t.elem_type;
        h.index = hidden_number("#GET").index;
    }
    // The element's value first: a PUT writes it, a GET of a string reads as many bytes.
    if (t.is_string || !get) {
        Operand v = t.is_string ? str(*read_of(t)) : num(*read_of(t));
        emit_let(t.is_string ? rt::type_code::string : rt::type_code::f64, h.index, v);
    }
    code_.statement(code);
    put(n);
    put(position);
    put_ref(h, {});
    if (get) store(t, *read_of(h));
}

// SWAP of two records of one TYPE, field by field; of fixed-length strings of other
// lengths, padded again after.
void Compiler::emit_swap(Target& a, Target& b, const Token& at) {
    if (a.record || b.record) {
        if (!a.record || !b.record || a.record->type != b.record->type) fail(at, "type mismatch: SWAP needs two records of one TYPE");
        RecordRef ra = *a.record, rb = *b.record;
        for (std::size_t k = 0; k < ra.count; ++k) {
            Target fa = field_target(ra, k), fb = field_target(rb, k);
            emit_swap(fa, fb, at);
        }
        return;
    }
    if (a.is_string != b.is_string) fail(at, "type mismatch: SWAP needs two numbers or two strings");
    if (a.fixed_length != b.fixed_length && a.is_string && (a.element || b.element || a.fixed_length || b.fixed_length)) {
        // Through a hidden string: each side stored with its own padding.
        Target h;
        h.is_string = true;
        h.type = rt::type_code::string;
        h.index = hidden_string("#SW$").index;
        store(h, *read_of(a));
        store(a, *read_of(b));
        store(b, *read_of(h));
        return;
    }
    swap_values(a, b);
}

// LEN(record): its size in a file.
Expr* Compiler::record_length(const Token& name) {
    if (!(peek().kind == Tok::Op && peek().text == "(" && peek(1).kind == Tok::Name)) return nullptr;
    const Token& arg = peek(1);
    RecordRef r;
    bool is_array = find_record_array(arg.text) && peek(2).kind == Tok::Op && peek(2).text == "(";
    if (!is_array) {
        if (!(peek(2).kind == Tok::Op && peek(2).text == ")")) return nullptr;
        if (!scalar_record(arg.text, r, arg) || r.type == nullptr) return nullptr;
        next();
        next();
        next();
    } else {
        next();
        Token array_name = next();
        r = record_ref(array_name);
        expect_op(")");
        if (r.type == nullptr) {
            const RecordField& f = r.outer->fields[r.first];
            return number_node(f.size, name, VType::integer);
        }
    }
    std::uint32_t size = 0;
    for (std::size_t k = 0; k < r.count; ++k) size += r.outer->fields[r.first + k].size;
    return number_node(size, name, VType::integer);
}

// A name with a period whose first part is a record (shared from the program's, found
// now), or a field that the TYPE lacks.
Scalar* Compiler::record_field(std::string_view name, int line, int col) {
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const RecordVar* v = find_record(name.substr(0, dot));
    if (!v) return nullptr;
    auto found = scalars_.find(name);
    if (found != scalars_.end()) return &found->second;
    std::string_view path = name.substr(dot + 1);
    char c = path.empty() ? 0 : path.back();
    if (c == '$' || c == '%' || c == '&' || c == '!' || c == '#') {
        std::string_view bare = path.substr(0, path.size() - 1);
        for (const RecordField& f : v->type->fields)
            if (f.path == bare) fail_at(line, col, "a record's field has no suffix: " + std::string(name.substr(0, name.size() - 1)));
    }
    for (const RecordType::Part& p : v->type->parts)
        if (p.path == path) fail_at(line, col, std::string(name) + " is a record: name one of its fields");
    if (is_broken_field(*v->type, path)) throw StatementError{};
    fail_at(line, col, "TYPE " + std::string(v->type->name) + " has no field " + std::string(path));
}

}  // namespace tlc

// The whole compile: the pre-scan, the statements, then the support routines the
// program asked for after its END, and the prologue that gives every scalar its
// storage, in front of the statements' code.
#include <cstdio>
#include <memory>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

// A UTF-8 byte-order mark at the start is no part of the program: line 1's columns
// count from after it.
std::string_view without_byte_order_mark(std::string_view source) {
    if (source.substr(0, 3) == "\xEF\xBB\xBF") source.remove_prefix(3);
    return source;
}

}  // namespace

Compiler::Compiler(std::string_view source, const std::string& file_name, CompileOptions options)
    : source_(source),
      diag_(source, file_name),
      upper_(new char[source.size() + 1]),
      lexer_(source, upper_.get(), &diag_),
      options_(std::move(options)) {
    for (std::uint8_t& t : def_types_) t = rt::type_code::f32;
}

Result Compiler::run() {
    Result r;
    if (source_.size() > kMaxSourceBytes) {
        diag_.error(1, 1, "source file too large (over " + std::to_string(kMaxSourceBytes >> 20) + " MiB)");
    } else {
        prescan();
        if (classic()) {
            lexer_.set_reading(options_.crunched ? Reading::crunched : Reading::classic);
            classic_prescan();
        }
        // About one byte of code for each byte of source, and room for the largest
        // prologue, so that it goes in front without a second buffer.
        code_.reserve(source_.size() + 64 + kMaxPrologue);
        parse_program();
        compile_procedures();
    }
    r.error_count = diag_.count();
    r.warnings = diag_.render_warnings();
    if (r.error_count > 0) {
        r.diagnostics = diag_.render();
        return r;
    }
    emit_end();
    for (std::size_t i = 0; i < supports_.size(); ++i) {
        code_.place(supports_[i].second);
        (this->*find_support(supports_[i].first)->emit)();
        code_.statement(rt::code::stmt_RETURN);
    }
    // Every scalar gets its storage before the first statement.
    bc::Bytes code;
    code.reserve(std::size_t(numbers_) * 5 + std::size_t(strings_) * 11);
    for (std::uint16_t i = 0; i < numbers_; ++i) {
        code.push_back(rt::code::stmt_DIM.group);
        code.push_back(rt::code::stmt_DIM.code);
        code.push_back(rt::kind_byte::numeric_keep);
        bc::put_u16(code, i);
    }
    for (std::uint16_t i = 0; i < strings_; ++i) {
        code.push_back(rt::code::stmt_DIM.group);
        code.push_back(rt::code::stmt_DIM.code);
        code.push_back(rt::type_code::string);
        if (std::uint32_t len = string_lengths_[i]) {
            code.push_back(rt::numeric_item::lit_i32);
            bc::put_u32(code, len);
        }
        code.push_back(rt::marker::terminator);
        bc::put_u16(code, i);
    }
    // The compiler's own arrays, indexed by file number.
    for (std::uint16_t a : hidden_arrays_) {
        code.push_back(rt::code::stmt_DIM.group);
        code.push_back(rt::code::stmt_DIM.code);
        code.push_back(rt::type_code::element);
        for (std::uint32_t bound : {0u, 100u}) {
            code.push_back(rt::numeric_item::lit_i32);
            bc::put_u32(code, bound);
            code.push_back(rt::marker::terminator);
        }
        code.push_back(rt::kind_byte::numeric_element);
        bc::put_u16(code, a);
    }
    code.insert(code.end(), prologue_.begin(), prologue_.end());
    startup_code(code);
    restore_counts(code);
    std::size_t prologue = code.size();
    if (!code_.finish()) {
        // Every jump's label is placed once its statement compiled; a miss is a compiler fault.
        diag_.error(1, 1, "internal error: a jump to a label never placed");
        r.error_count = diag_.count();
        r.diagnostics = diag_.render();
        return r;
    }
    bc::Bytes body = code_.take();
    body.insert(body.begin(), code.begin(), code.end());
    r.code = std::move(body);
    r.data = std::move(data_);
    for (ListingEntry& e : listing_) e.offset += prologue;
    r.listing = std::move(listing_);
    r.ok = true;
    return r;
}

const SupportRoutine* Compiler::find_support(std::string_view name) {
    for (std::span<const SupportRoutine> area : {support_routines(), number_support_routines(), procedure_support_routines()})
        for (const SupportRoutine& s : area)
            if (s.name == name) return &s;
    return nullptr;
}

// The label of a support routine, asked for by name; the routine is added once, after
// the program's END, only if some statement asked for it.
Label Compiler::support(std::string_view name) {
    for (const auto& [n, l] : supports_)
        if (n == name) return l;
    if (!find_support(name)) fail_here("internal error: no support routine " + std::string(name));
    Label l = code_.new_label();
    supports_.emplace_back(name, l);
    return l;
}

// A line-numbered program that does not compile with keywords read as whole words is
// read again with them crunched; the reading with fewer errors is the result. A
// structured program whose FOR loops a jump leaves or enters, and a program with a
// RETURN to a line, are compiled again: those loops counted, every GOSUB followed by
// its test.
Result compile(std::string_view source, const std::string& file_name) {
    source = without_byte_order_mark(source);
    CompileOptions options;
    auto compiler = std::make_unique<Compiler>(source, file_name, options);
    Result r = compiler->run();
    if (compiler->classic() && r.error_count > 0) {
        options.crunched = true;
        auto crunched = std::make_unique<Compiler>(source, file_name, options);
        Result c = crunched->run();
        if (c.error_count >= r.error_count) return r;
        r = std::move(c);
        compiler = std::move(crunched);
    }
    if (!r.ok) return r;
    options.counted_fors = compiler->loops_to_count();
    options.return_to_line = compiler->returns_to_a_line();
    if (options.counted_fors.empty() && !options.return_to_line) return r;
    return Compiler(source, file_name, options).run();
}

std::string format_listing(const Result& result, std::string_view source) {
    source = without_byte_order_mark(source);
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= source.size()) {
        std::size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string_view l = source.substr(start, end - start);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.push_back(l);
        start = end + 1;
    }
    std::string out;
    char buf[32];
    for (const ListingEntry& e : result.listing) {
        std::snprintf(buf, sizeof buf, "%04zx %5d: ", std::size_t(e.offset), e.line);
        out += buf;
        if (e.line >= 1 && std::size_t(e.line) <= lines.size()) out.append(lines[std::size_t(e.line) - 1]);
        out += "\n";
    }
    return out;
}

}  // namespace tlc

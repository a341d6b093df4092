// The decoder of the listing: one statement at a time, read the way the statement
// loop and the evaluators read it, into an Entry of styled operand spans.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/list/listing.h"
#include "tools/list/text.h"

namespace listing {

// A statement's or a function's name and operand shape, from the code list.
struct CodeInfo {
    const char* name = nullptr;
    const char* shape = nullptr;
};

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
    template <typename Item>
    void expression(Item item);
    void element(int kind, const char* prefix, bool signed_array);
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

// Adds an entry's start and jump targets to the index.
void index_entry(Index& index, const Entry& e);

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

}  // namespace listing

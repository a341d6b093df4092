// The label index: statement starts and jump targets of the code.
#include <algorithm>
#include <bit>

#include "tools/list/decoder.h"
#include "tools/list/listing.h"
#include "tools/list/text.h"

namespace listing {

std::string label_name(std::int64_t offset) { return "L_" + hex(offset); }

Index::Index(std::int64_t code_len)
    : code_len_(code_len), starts_(std::size_t((std::max<std::int64_t>(code_len, 0) + 63) / 64)) {}

void Index::add_start(std::int64_t offset) {
    if (offset >= 0 && offset < code_len_) starts_[std::size_t(offset / 64)] |= std::uint64_t(1) << (offset % 64);
}

void Index::add_target(std::int64_t target) {
    if (target >= 0 && target < code_len_) targets_.push_back(target);
}

bool Index::is_start(std::int64_t offset) const {
    return offset >= 0 && offset < code_len_ && (starts_[std::size_t(offset / 64)] >> (offset % 64) & 1);
}

bool Index::is_target(std::int64_t offset) const {
    return is_start(offset) && std::binary_search(targets_.begin(), targets_.end(), offset);
}

// One forward walk over the start bits finds the statement holding every target.
void Index::finish() {
    std::sort(targets_.begin(), targets_.end());
    targets_.erase(std::unique(targets_.begin(), targets_.end()), targets_.end());
    holding_.assign(targets_.size(), 0);
    std::int64_t last_start = 0;
    std::size_t word = 0;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        std::size_t target_word = std::size_t(targets_[i] / 64);
        for (; word < target_word; ++word)
            if (starts_[word]) last_start = std::int64_t(word * 64) + 63 - std::countl_zero(starts_[word]);
        int bit = int(targets_[i] % 64);
        std::uint64_t upto = starts_[word] & (bit == 63 ? ~std::uint64_t(0) : (std::uint64_t(2) << bit) - 1);
        holding_[i] = upto ? std::int64_t(word * 64) + 63 - std::countl_zero(upto) : last_start;
    }
}

// Every target asked about is in the index: a listing indexes each entry's jump
// targets before it renders them. Were one missing, it would stand for itself rather
// than be read from beyond the table.
std::int64_t Index::start_holding(std::int64_t target) const {
    auto it = std::lower_bound(targets_.begin(), targets_.end(), target);
    if (it == targets_.end() || *it != target) return target;
    return holding_[std::size_t(it - targets_.begin())];
}

void index_entry(Index& index, const Entry& e) {
    index.add_start(e.offset);
    for (std::int64_t t : e.targets) index.add_target(t);
}

}  // namespace listing

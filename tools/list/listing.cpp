// Where the code and the DATA area of a file lie, and the whole listing in memory.
#include "tools/list/listing.h"

#include <cstring>

#include "tools/list/decoder.h"

namespace listing {

Layout layout_of(std::span<const std::uint8_t> file, bool bare_code) {
    Layout L;
    L.file_size = std::int64_t(file.size());
    if (bare_code) {
        L.bare_reason = "read as bare code";
    } else if (file.size() < 8) {
        L.bare_reason = "too short for a trailer";
    } else {
        auto u32_at = [&](std::size_t at) {
            std::uint32_t v;
            std::memcpy(&v, file.data() + at, 4);
            return v;
        };
        std::int64_t data_len = u32_at(file.size() - 8);
        std::int64_t code_len = u32_at(file.size() - 4);
        std::int64_t code_start = L.file_size - 8 - data_len - code_len;
        if (code_start < 0) {
            L.bare_reason = "the trailer's lengths do not fit the file";
        } else {
            L.image = true;
            L.code_start = code_start;
            L.code_len = code_len;
            L.data_len = data_len;
        }
    }
    if (!L.image) L.code_len = L.file_size;
    return L;
}

Listing decode(std::span<const std::uint8_t> file, bool bare_code) {
    Listing l;
    l.layout = layout_of(file, bare_code);
    l.index = Index(l.layout.code_len);
    for_each_entry(file, l.layout, [&](Entry e) {
        index_entry(l.index, e);
        l.entries.push_back(std::move(e));
    });
    l.index.finish();
    for_each_data_item(file, l.layout, [&](const DataItem& d) { l.data.push_back(d); });
    return l;
}

}  // namespace listing

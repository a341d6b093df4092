// tlc's compiler as a library: source text in, code and DATA area out, or diagnostics.
//
//   tlc::Result r = tlc::compile(text, "prog.bas");
//   if (!r.ok) std::cerr << r.diagnostics;
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/bytecode/encoder.h"

namespace tlc {

// One statement of the listing: where its code starts and the source line it came from.
struct ListingEntry {
    std::uint32_t offset;  // from the first code byte (code stays far below 4 GiB)
    int line;            // 1-based source line
};

struct Result {
    bool ok = false;
    bc::Bytes code;
    bc::Bytes data;
    std::vector<ListingEntry> listing;
    std::string diagnostics;  // every error, GCC-style, in source order
    int error_count = 0;
    std::string warnings;     // every warning, the same way (a program with warnings compiles)
};

// Sources beyond this size are refused (a compile stays bounded in time and memory).
inline constexpr std::size_t kMaxSourceBytes = 4u << 20;

// A UTF-8 byte-order mark at the start of source is skipped.
Result compile(std::string_view source, const std::string& file_name);

// The listing as text: one line per statement, "OFFSET LINE: source text", the offset
// in hexadecimal as tlist shows it.
std::string format_listing(const Result& result, std::string_view source);

}  // namespace tlc

// libFuzzer entry: the input is source text for the compiler. A compile must end,
// without a crash, in either code or errors, never both and never neither.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/compiler/compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    tlc::Result r = tlc::compile(source, "fuzz.bas");
    if (r.ok != (r.error_count == 0) || r.ok != r.diagnostics.empty()) std::abort();
    if (r.ok && r.code.empty()) std::abort();
    for (const tlc::ListingEntry& e : r.listing)
        if (e.offset >= r.code.size()) std::abort();
    if (r.ok) tlc::format_listing(r, source);
    return 0;
}

// Text pieces of the listing shared by the decoder and the printer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace listing {

// Hexadecimal digits, at least `width` of them, with a sign when negative.
std::string hex(std::int64_t v, int width = 4);
// A byte as two hexadecimal digits.
std::string byte_hex(int b);
// A text in double quotes, with escapes for quotes, backslashes and unprintable bytes.
std::string quoted(std::string_view text);

}  // namespace listing

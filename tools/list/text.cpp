#include "tools/list/text.h"

#include <charconv>

namespace listing {

std::string hex(std::int64_t v, int width) {
    char buf[32];
    std::uint64_t magnitude = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, 16);
    (void)ec;
    std::string digits(buf, end);
    if (int(digits.size()) < width) digits.insert(0, std::size_t(width) - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

std::string byte_hex(int b) { return hex(b, 2); }

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7F)
                    out += char(c);
                else
                    out += "\\x" + byte_hex(c);
        }
    }
    return out + "\"";
}

}  // namespace listing

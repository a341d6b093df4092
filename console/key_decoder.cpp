#include "console/key_decoder.h"

#include <algorithm>
#include <array>

namespace rt {

namespace {

using Status = DecodedKey::Status;

enum Mod { plain = 0, shift = 1, ctrl = 2, alt = 3 };

// Scan codes of the keys without a character, plain and with Shift, Ctrl and Alt, as
// the PC's enhanced keyboard gives them. The editing keys with Shift are the plain ones.
struct ScanCodes {
    std::array<int, 4> by_mod;
};

constexpr ScanCodes kHome{{71, 71, 119, 151}};
constexpr ScanCodes kUp{{72, 72, 141, 152}};
constexpr ScanCodes kPageUp{{73, 73, 132, 153}};
constexpr ScanCodes kLeft{{75, 75, 115, 155}};
constexpr ScanCodes kRight{{77, 77, 116, 157}};
constexpr ScanCodes kEnd{{79, 79, 117, 159}};
constexpr ScanCodes kDown{{80, 80, 145, 160}};
constexpr ScanCodes kPageDown{{81, 81, 118, 161}};
constexpr ScanCodes kInsert{{82, 82, 146, 162}};
constexpr ScanCodes kDelete{{83, 83, 147, 163}};

DecodedKey key(int code, std::size_t length) { return {Status::key, code, length}; }
DecodedKey scan(const ScanCodes& k, Mod mod, std::size_t length) { return key(kScanKey + k.by_mod[mod], length); }
DecodedKey ignored(std::size_t length) { return {Status::ignored, 0, length}; }

// F1 to F12 (index 0 to 11).
DecodedKey function_key(int index, Mod mod, std::size_t length) {
    static constexpr int base[4] = {59, 84, 94, 104};
    static constexpr int f11[4] = {133, 135, 137, 139};
    int code = index < 10 ? base[mod] + index : f11[mod] + (index - 10);
    return key(kScanKey + code, length);
}

// A sequence broken off by the end of the bytes: wait for more, else Esc alone.
DecodedKey cut_short(bool more_may_come) { return more_may_come ? DecodedKey{Status::incomplete} : key(27, 1); }

// No final byte within `limit`: dropped at the longest sequence, else cut short.
DecodedKey unfinished(std::size_t limit, bool more_may_come) {
    return limit == KeyDecoder::kMaxSequence ? ignored(limit) : cut_short(more_may_come);
}

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Mod modifier(int param) {
    if (param < 2) return plain;
    int bits = param - 1;
    if (bits & 4) return ctrl;
    if (bits & (2 | 8)) return alt;
    if (bits & 1) return shift;
    return plain;
}

// The letter finals shared by CSI and SS3: cursor keys, Home, End, F1-F4.
bool letter_key(char final, Mod mod, std::size_t length, DecodedKey& out) {
    switch (final) {
        case 'A': out = scan(kUp, mod, length); return true;
        case 'B': out = scan(kDown, mod, length); return true;
        case 'C': out = scan(kRight, mod, length); return true;
        case 'D': out = scan(kLeft, mod, length); return true;
        case 'H': out = scan(kHome, mod, length); return true;
        case 'F': out = scan(kEnd, mod, length); return true;
        case 'P': out = function_key(0, mod, length); return true;
        case 'Q': out = function_key(1, mod, length); return true;
        case 'R': out = function_key(2, mod, length); return true;
        case 'S': out = function_key(3, mod, length); return true;
        default: return false;
    }
}

// ESC [ n ~ and ESC [ n ; m ~.
DecodedKey tilde_key(int n, Mod mod, std::size_t length) {
    switch (n) {
        case 1: case 7: return scan(kHome, mod, length);
        case 2: return scan(kInsert, mod, length);
        case 3: return scan(kDelete, mod, length);
        case 4: case 8: return scan(kEnd, mod, length);
        case 5: return scan(kPageUp, mod, length);
        case 6: return scan(kPageDown, mod, length);
        case 11: case 12: case 13: case 14: case 15: return function_key(n - 11, mod, length);
        case 17: case 18: case 19: case 20: case 21: return function_key(n - 12, mod, length);
        case 23: case 24: return function_key(n - 13, mod, length);
        default: return ignored(length);
    }
}

// Up to two numeric parameters of a sequence ("1;5"); others are read and ignored.
struct Params {
    int value[2] = {0, 0};
    int count = 0;
    bool odd = false;  // private markers (<, =, >, ?) or more than two numbers
};

Params parse_params(std::string_view p) {
    Params r;
    int index = 0;
    bool any = false;
    for (char c : p) {
        if (c >= '0' && c <= '9') {
            any = true;
            if (index < 2 && r.value[index] < 10000) r.value[index] = r.value[index] * 10 + (c - '0');
        } else if (c == ';') {
            ++index;
            any = true;
        } else {
            r.odd = true;
        }
    }
    r.count = any ? index + 1 : 0;
    if (r.count > 2) r.odd = true;
    return r;
}

// Bytes after "ESC [": parameters 0x30-0x3F, intermediates 0x20-0x2F, one final
// byte 0x40-0x7E.
DecodedKey decode_csi(std::string_view bytes, bool more_may_come) {
    std::size_t i = 2;
    // The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
    if (i < bytes.size() && bytes[i] == '[') {
        if (i + 1 >= bytes.size()) return cut_short(more_may_come);
        char f = bytes[i + 1];
        if (f >= 'A' && f <= 'E') return function_key(f - 'A', plain, 4);
        return ignored(i + 2);
    }
    std::size_t limit = std::min(bytes.size(), KeyDecoder::kMaxSequence);
    std::size_t params_end = i;
    while (params_end < limit && bytes[params_end] >= 0x30 && bytes[params_end] <= 0x3F) ++params_end;
    std::size_t j = params_end;
    while (j < limit && bytes[j] >= 0x20 && bytes[j] <= 0x2F) ++j;
    if (j >= limit) return unfinished(limit, more_may_come);
    unsigned char final = static_cast<unsigned char>(bytes[j]);
    std::size_t length = j + 1;
    if (final < 0x40 || final > 0x7E) return ignored(j);  // broken off by another byte
    if (j != params_end) return ignored(length);           // intermediates: not a key
    Params p = parse_params(bytes.substr(i, params_end - i));
    if (p.odd) return ignored(length);
    if (final == '~') return tilde_key(p.value[0], modifier(p.value[1]), length);
    if (final == 'Z') return key(kScanKey + 15, length);  // Shift-Tab
    // Letter keys carry no number or "1;m"; a report such as "12;40R" is no key.
    if (p.count == 2 && p.value[0] != 1) return ignored(length);
    if (p.count == 1) return ignored(length);
    DecodedKey out;
    if (letter_key(char(final), modifier(p.value[1]), length, out)) return out;
    return ignored(length);
}

// Bytes after "ESC O": an optional modifier number, then the final byte.
DecodedKey decode_ss3(std::string_view bytes, bool more_may_come) {
    std::size_t limit = std::min(bytes.size(), KeyDecoder::kMaxSequence);
    std::size_t j = 2;
    int mod_param = 0;
    while (j < limit && bytes[j] >= '0' && bytes[j] <= '9') {
        if (mod_param < 100) mod_param = mod_param * 10 + (bytes[j] - '0');
        ++j;
    }
    if (j >= limit) return unfinished(limit, more_may_come);
    char final = bytes[j];
    std::size_t length = j + 1;
    DecodedKey out;
    if (letter_key(final, modifier(mod_param), length, out)) return out;
    // The keypad in application mode.
    if (final == 'M') return key(13, length);
    if (final >= 'p' && final <= 'y') return key('0' + (final - 'p'), length);
    switch (final) {
        case 'j': return key('*', length);
        case 'k': return key('+', length);
        case 'l': return key(',', length);
        case 'm': return key('-', length);
        case 'n': return key('.', length);
        case 'o': return key('/', length);
        case 'X': return key('=', length);
        default: break;
    }
    if (static_cast<unsigned char>(final) < 0x20) return ignored(j);
    return ignored(length);
}

}  // namespace

DecodedKey KeyDecoder::decode(std::string_view bytes, bool more_may_come) {
    if (bytes.empty()) return {};
    unsigned char b = static_cast<unsigned char>(bytes[0]);
    bool after_cr = after_cr_;
    after_cr_ = false;
    switch (b) {
        case 13:
            after_cr_ = true;
            return key(13, 1);
        case 10:
            return after_cr ? ignored(1) : key(13, 1);
        case 127:
        case 8:
            return key(8, 1);
        case 0:
            return key(kScanKey + 3, 1);
        case 27:
            break;
        default:
            return key(b, 1);
    }
    if (bytes.size() < 2) return cut_short(more_may_come);
    DecodedKey d;
    if (bytes[1] == '[')
        d = decode_csi(bytes, more_may_come);
    else if (bytes[1] == 'O')
        d = decode_ss3(bytes, more_may_come);
    else
        return key(27, 1);  // Esc, then the next byte as a key of its own
    if (d.status == Status::incomplete) after_cr_ = after_cr;
    return d;
}

}  // namespace rt

#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rt::DecodedKey;
using rt::KeyDecoder;
using Status = DecodedKey::Status;

constexpr int S = rt::kScanKey;

// Decodes all of `bytes` as a complete input (nothing more will come).
std::vector<int> decode_all(const std::string& bytes, bool more_may_come = false) {
    KeyDecoder d;
    std::vector<int> keys;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        DecodedKey k = d.decode(rest, more_may_come);
        if (k.status == Status::incomplete || k.status == Status::empty) break;
        EXPECT_GT(k.length, 0u);
        if (k.status == Status::key) keys.push_back(k.code);
        rest.remove_prefix(k.length);
    }
    return keys;
}

TEST(KeyDecoder, SequencesGiveScanCodes) {
    struct Case {
        const char* bytes;
        int code;
    } cases[] = {
        // cursor keys: normal (CSI) and application (SS3) mode
        {"\x1b[A", S + 72}, {"\x1b[B", S + 80}, {"\x1b[C", S + 77}, {"\x1b[D", S + 75},
        {"\x1bOA", S + 72}, {"\x1bOB", S + 80}, {"\x1bOC", S + 77}, {"\x1bOD", S + 75},
        // Home and End in their xterm, VT220, tmux and rxvt forms
        {"\x1b[H", S + 71}, {"\x1bOH", S + 71}, {"\x1b[1~", S + 71}, {"\x1b[7~", S + 71},
        {"\x1b[F", S + 79}, {"\x1bOF", S + 79}, {"\x1b[4~", S + 79}, {"\x1b[8~", S + 79},
        {"\x1b[2~", S + 82}, {"\x1b[3~", S + 83}, {"\x1b[5~", S + 73}, {"\x1b[6~", S + 81},
        // function keys
        {"\x1bOP", S + 59}, {"\x1bOQ", S + 60}, {"\x1bOR", S + 61}, {"\x1bOS", S + 62},
        {"\x1b[11~", S + 59}, {"\x1b[12~", S + 60}, {"\x1b[13~", S + 61}, {"\x1b[14~", S + 62},
        {"\x1b[15~", S + 63}, {"\x1b[17~", S + 64}, {"\x1b[18~", S + 65}, {"\x1b[19~", S + 66},
        {"\x1b[20~", S + 67}, {"\x1b[21~", S + 68}, {"\x1b[23~", S + 133}, {"\x1b[24~", S + 134},
        {"\x1b[[A", S + 59}, {"\x1b[[E", S + 63},  // Linux console
        // modifiers (xterm: 2 shift, 3 alt, 5 ctrl)
        {"\x1b[1;5A", S + 141}, {"\x1b[1;5D", S + 115}, {"\x1b[1;3C", S + 157}, {"\x1b[1;2B", S + 80},
        {"\x1b[1;2P", S + 84}, {"\x1b[1;5R", S + 96}, {"\x1b[15;5~", S + 98}, {"\x1b[24;3~", S + 140},
        {"\x1b[3;5~", S + 147}, {"\x1b[Z", S + 15},
        // keypad in application mode
        {"\x1bOM", 13}, {"\x1bOp", '0'}, {"\x1bOy", '9'}, {"\x1bOk", '+'},
        // plain bytes
        {"\r", 13}, {"\n", 13}, {"\x7f", 8}, {"\b", 8}, {"\t", 9}, {"a", 'a'}, {"\xe9", 0xE9},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(decode_all(bytes), std::vector<int>{c.code}) << testing::PrintToString(bytes);
    }
    EXPECT_EQ(decode_all(std::string("\0", 1)), std::vector<int>{S + 3});
}

TEST(KeyDecoder, CrLfIsOneEnterAndLfAloneIsEnter) {
    EXPECT_EQ(decode_all("a\r\nb\n\n\r\r"), (std::vector<int>{'a', 13, 'b', 13, 13, 13, 13}));
}

TEST(KeyDecoder, SequencesWithoutAKeyAreDroppedWhole) {
    // A cursor position report, an unknown final, private parameters, focus events,
    // too many parameters and an overlong sequence give no key and no stray bytes.
    EXPECT_EQ(decode_all("x\x1b[12;40Ry\x1b[99~\x1b[?1;2c\x1b[I\x1b[1;2;3A\x1bO~z"), (std::vector<int>{'x', 'y', 'z'}));
    // An unterminated sequence longer than any key's is dropped, not waited on.
    KeyDecoder d;
    std::string overlong = "\x1b[" + std::string(40, '1');
    DecodedKey k = d.decode(overlong, true);
    EXPECT_EQ(k.status, Status::ignored);
    EXPECT_EQ(k.length, KeyDecoder::kMaxSequence);
}

TEST(KeyDecoder, PartialSequencesWaitAndLoneEscIsEsc) {
    KeyDecoder d;
    for (const char* partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[15", "\x1bO", "\x1b[["}) {
        EXPECT_EQ(d.decode(partial, true).status, Status::incomplete) << partial;
        DecodedKey k = d.decode(partial, false);
        EXPECT_EQ(k.status, Status::key) << partial;
        EXPECT_EQ(k.code, 27);
        EXPECT_EQ(k.length, 1u);
    }
    // Esc followed by an ordinary byte: Esc, then the byte.
    EXPECT_EQ(decode_all("\x1bx", true), (std::vector<int>{27, 'x'}));
    EXPECT_EQ(decode_all("\x1b\x1b[A"), (std::vector<int>{27, S + 72}));
    // A sequence broken off by a control byte: the prefix is dropped, the byte kept.
    EXPECT_EQ(decode_all("\x1b[1\r"), (std::vector<int>{13}));
}

TEST(KeyDecoder, SplitSequenceCompletesWhenTheRestArrives) {
    KeyDecoder d;
    std::string buffer = "\x1b[";
    EXPECT_EQ(d.decode(buffer, true).status, Status::incomplete);
    buffer += "2";
    EXPECT_EQ(d.decode(buffer, true).status, Status::incomplete);
    buffer += "4~";
    DecodedKey k = d.decode(buffer, true);
    EXPECT_EQ(k.code, S + 134);
    EXPECT_EQ(k.length, 5u);
    // A CR before a split Esc still pairs with a following LF.
    KeyDecoder e;
    EXPECT_EQ(e.decode("\r", true).code, 13);
    EXPECT_EQ(e.decode("\n", true).status, Status::ignored);
}

TEST(KeyDecoder, ArbitraryBytesNeverStallOrOverrun) {
    // Every 3-byte string of interesting bytes decodes to completion.
    const std::string alphabet = std::string("\x1b[O;1~A5R\r\n\0\x7f", 13);
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet) {
                std::string s{a, b, c};
                KeyDecoder d;
                std::string_view rest = s;
                int guard = 0;
                while (!rest.empty() && guard++ < 10) {
                    DecodedKey k = d.decode(rest, false);
                    ASSERT_NE(k.status, Status::incomplete);
                    ASSERT_GE(k.length, 1u);
                    ASSERT_LE(k.length, rest.size());
                    rest.remove_prefix(k.length);
                }
                EXPECT_TRUE(rest.empty());
            }
}

}  // namespace

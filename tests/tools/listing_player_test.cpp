// The listing of the built player image: every stored statement in order, and every
// jump pointing at the statement its label names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "player/player_program.h"
#include "tools/list/listing.h"

namespace {

using listing::Entry;

const char* const kLabels[] = {"PROMPT", "QUIT_TEST", "KEY_E",    "KEY_S",    "NOT_MONO", "NOT_STEREO", "KEY_R",
                               "KEY_Q",  "START_PLAY", "PLAYING", "LOOP",     "LOOP_END", "AFTER_LOOP"};

class PlayerListing : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(TLMP3_IMAGE, std::ios::binary);
        ASSERT_TRUE(in) << TLMP3_IMAGE;
        image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        l = listing::decode(image);
        for (const char* name : kLabels) label[name] = std::int64_t(program.offset_of(name));
    }
    const Entry& at(const std::string& name) {
        for (const Entry& e : l.entries)
            if (e.offset == label[name]) return e;
        throw std::runtime_error("no statement at " + name);
    }
    std::string ops(const Entry& e) { return listing::operand_text(l, e); }
    std::string to(const std::string& name) { return listing::label_name(label[name]); }

    std::vector<std::uint8_t> image;
    listing::Listing l;
    bc::Program program = player::player_program();
    std::map<std::string, std::int64_t> label;
};

TEST_F(PlayerListing, EveryStatementInOrderAndNothingMalformed) {
    const bc::Bytes code = player::player_code();
    ASSERT_TRUE(l.layout.image);
    EXPECT_EQ(l.layout.code_len, std::int64_t(code.size()));
    EXPECT_EQ(l.layout.data_len, 0);
    ASSERT_TRUE(std::equal(code.begin(), code.end(), image.begin() + l.layout.code_start));

    std::int64_t next = 0;
    int skipped = 0;
    std::map<std::string, int> count;
    for (const Entry& e : l.entries) {
        EXPECT_EQ(e.offset, next);
        next += e.length;
        EXPECT_FALSE(e.cut_by_end_of_file);
        if (e.kind == Entry::Kind::skipped) {
            ++skipped;
            EXPECT_EQ(e.offset, label["AFTER_LOOP"]);
            EXPECT_EQ(e.group, 18);
            continue;
        }
        EXPECT_TRUE(e.kind == Entry::Kind::statement || e.kind == Entry::Kind::end) << e.offset;
        for (const listing::Span& s : e.operands)
            EXPECT_TRUE(s.style != listing::Style::warn && s.style != listing::Style::skip) << e.offset << ": " << ops(e);
        ++count[e.name];
    }
    EXPECT_EQ(next, l.layout.code_len);  // the last statement ends with the code
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(count["END"], 2);
    EXPECT_EQ(count["INPUT"], 1);
    EXPECT_EQ(count["MP3PLAY"], 1);
    EXPECT_EQ(count["MP3REWIND"], 1);
    EXPECT_EQ(count["MP3STOP"], 4);
    EXPECT_EQ(count["DIM"], 1);
    EXPECT_EQ(count["LET"], 1);

    ASSERT_GE(l.entries.size(), 3u);
    EXPECT_EQ(l.entries[0].name, "COLOR");
    EXPECT_EQ(ops(l.entries[0]), "14, 0");
    EXPECT_EQ(ops(l.entries[1]), "str \"Welcome to \"");
}

TEST_F(PlayerListing, JumpsPointAtTheLabelledStatements) {
    std::set<std::int64_t> targets;
    for (const Entry& e : l.entries) targets.insert(e.targets.begin(), e.targets.end());
    std::set<std::int64_t> labels;
    for (const auto& [name, offset] : label) labels.insert(offset);
    EXPECT_EQ(targets, labels);

    EXPECT_EQ(at("PROMPT").name, "COLOR");
    EXPECT_EQ(ops(at("QUIT_TEST")), "str UCASE(s0) \"QUIT\" = else -> " + to("START_PLAY"));
    EXPECT_EQ(at("START_PLAY").name, "MP3PLAY");
    EXPECT_EQ(ops(at("START_PLAY")), "s0, 1");
    EXPECT_EQ(ops(at("LOOP")), "num MP3POLL() 0 >= else -> " + to("AFTER_LOOP"));
    EXPECT_EQ(ops(at("KEY_E")), "str UCASE(s1) \"E\" = else -> " + to("KEY_S"));
    EXPECT_EQ(ops(at("KEY_Q")), "str UCASE(s1) \"Q\" = else -> " + to("LOOP_END"));
    EXPECT_EQ(ops(at("LOOP_END")), "-> " + to("LOOP"));
    EXPECT_EQ(ops(at("NOT_MONO")), "num MP3STEREO() 1 = else -> " + to("NOT_STEREO"));

    std::ostringstream out;
    listing::write_listing(out, image, false);
    // The expected lines are built by appending: GCC 12 reports a false -Wrestrict inside
    // libstdc++ for a literal + std::string at -O2 and above.
    for (const auto& [name, offset] : label) {
        std::string line = "\n";
        line += listing::label_name(offset);
        line += ":\n";
        EXPECT_NE(out.str().find(line), std::string::npos) << name;
    }
    std::string trailer = "; trailer at ";
    trailer += listing::label_name(l.layout.code_len).substr(2);
    trailer += ": data_len 0, code_len " + std::to_string(l.layout.code_len) + "\n";
    EXPECT_NE(out.str().find(trailer), std::string::npos);
}

}  // namespace

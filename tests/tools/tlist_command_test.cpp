// The tlist command: exit status, messages and output through a pipe.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "tools/bytecode/encoder.h"

namespace {

using CommandResult = testkit::ProcessResult;

CommandResult run_tlist(const std::vector<std::string>& args) { return testkit::run_command(TLIST_PATH, args); }

std::string scratch_file(const std::string& name, const bc::Bytes& bytes) {
    std::string path = testkit::temp_dir() + "/" + name;
    testkit::write_file(path, bytes);
    return path;
}

TEST(TlistCommand, HelpAndUsage) {
    CommandResult help = run_tlist({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tlist"), std::string::npos);
    EXPECT_EQ(run_tlist({}).status, 2);
    // An unknown option gives status 2 even with an operand after it, which keeps usage errors
    // apart from the status 1 of an unreadable file.
    EXPECT_EQ(run_tlist({"--bogus", "x"}).status, 2);
}

TEST(TlistCommand, UnreadableFileIsOneLineAndStatusOne) {
    // The two paths can fail at different steps: the first cannot be opened, while "/" exists and,
    // being a directory, may open and then fail on reading.
    for (const std::string& path : {std::string("/nonexistent/tlist/file"), std::string("/")}) {
        CommandResult r = run_tlist({path});
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_TRUE(r.out.empty());
        // Must stop the test here: with an empty err, size() - 1 wraps round to npos, which is
        // also what find returns, so the next check would pass.
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(path), std::string::npos);
    }
}

TEST(TlistCommand, RandomBytesExitZeroWithoutColourInAPipe) {
    // The fixed seed gives the same bytes in each run, since the standard defines mt19937's
    // output.
    std::mt19937 rng(7);
    bc::Bytes bytes(20000);
    for (auto& b : bytes) b = std::uint8_t(rng());
    std::string path = scratch_file("random.bin", bytes);
    CommandResult r = run_tlist({path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty());
    EXPECT_NE(r.out.find("; bare code of 20000 bytes"), std::string::npos);
    EXPECT_EQ(r.out.find('\033'), std::string::npos);
}

TEST(TlistCommand, ImageAndBareCode) {
    bc::Program p;
    p.label("top").print(bc::Str::lit("hi")).go_to("top");
    // The code starts at file offset 64, yet the listing expects L_0000: offsets count from the
    // start of the code.
    bc::Bytes image = bc::bind_image(bc::Bytes(64, 0), p.finish());
    std::string path = scratch_file("image.bin", image);

    CommandResult listed = run_tlist({path});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("L_0000:\n0000  0.1   PRINT       str \"hi\"\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("GOTO        -> L_0000\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("; trailer at"), std::string::npos);

    CommandResult bare = run_tlist({"--code", "--bytes", path});
    EXPECT_EQ(bare.status, 0);
    EXPECT_NE(bare.out.find("(read as bare code)"), std::string::npos);
    EXPECT_NE(bare.out.find("      | 00 00 00"), std::string::npos);
    EXPECT_EQ(bare.out.find("; trailer at"), std::string::npos);
}

}  // namespace

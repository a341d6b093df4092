#include <gtest/gtest.h>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

TEST(StatementLoop, EndsAtByte255OrAtTheEndOfTheFile) {
    testkit::Harness h;
    EXPECT_EQ(h.run(bc::Bytes{255, 0, 1, 32}).status, 0);
    EXPECT_EQ(h.output(), "");  // nothing after END runs
    EXPECT_EQ(h.run(bc::Bytes{}).status, 0);
    EXPECT_EQ(h.run(bc::Bytes{0}).status, 0);  // the code byte meets the end
}

TEST(StatementLoop, SkipsMeaninglessBytesAndCodes) {
    // Group bytes 5..254 are skipped one at a time; 00 07 is a code without a
    // statement that consumes only itself; unknown codes of groups 1..4 too.
    Program p;
    for (int b = 5; b <= 254; ++b) p.byte(std::uint8_t(b));
    p.raw({0, 7}).raw({1, 9}).raw({2, 7}).raw({3, 1}).raw({4, 4});
    p.print(Str::lit("after")).end();
    testkit::Harness h;
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(h.output(), "after");
}

TEST(StatementLoop, DataStartsRightAfterTheCode) {
    testkit::Harness h;
    bc::Bytes code = {255};
    h.run(code, bc::data_area({"x"}));
    EXPECT_EQ(h.runtime().data_start, h.runtime().code_start + 1);
    h.run(code);
    EXPECT_EQ(h.runtime().data_start, 1);  // no DATA: the trailer's position
}

TEST(StatementLoop, TheTrailerRunsAsStatementsWhenTheCodeFallsThrough) {
    // After the last code byte the loop takes the trailer's bytes as statements:
    // 00 00 00 00 (two PRINTs with kind 0), then code_len's bytes.
    testkit::Harness h;
    EXPECT_EQ(h.run(bc::Bytes{18}).status, 0);
    EXPECT_EQ(h.output(), "");
}

}  // namespace

#include <gtest/gtest.h>

#include "mp3/mpeg_reader.h"
#include "tests/mp3/mp3_test_support.h"
#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;
using mp3test::FakeAudio;
using mp3test::fixture;

Program& mp3play(Program& p, const std::string& name, const Num& loop) {
    p.statement(4, 0).raw(Str::lit(name).encode()).raw(loop.encode());
    return p;
}

Num call(std::uint8_t code) { return Num::call(4, code); }

// Numeric variables: 1 MP3POLL's last value, 2 polls made, 3..6 the properties.
Program& poll_until_end(Program& p, int limit) {
    p.let(bc::kDouble, 2, Num::i32(0)).label("top");
    p.let(bc::kDouble, 1, call(1)).let(bc::kDouble, 2, Num::var(2) + Num::i32(1));
    p.if_not(binary(Num::var(1), Num::i32(0), 50), "done");
    p.if_not(binary(Num::var(2), Num::i32(limit), 53), "done").go_to("top").label("done");
    return p;
}

Program& properties(Program& p) {
    p.let(bc::kDouble, 3, call(4)).let(bc::kDouble, 4, call(5));
    return p.let(bc::kDouble, 5, call(7)).let(bc::kDouble, 6, call(8));
}

struct Statements : ::testing::Test {
    FakeAudio audio;
    testkit::Harness h;
    Statements() { h.audio = &audio; }
    double var(int i) { return h.runtime().vars.numeric(std::uint32_t(i)); }
};

TEST_F(Statements, AMissingFilePassesSilentlyWithTheProperties0) {
    Program p;
    mp3play(p, fixture("missing.mp3"), Num::i32(0)).let(bc::kDouble, 1, call(1));
    properties(p).end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(h.output(), "");
    EXPECT_EQ(audio.installs, 1);
    EXPECT_TRUE(audio.streams.empty());
    EXPECT_EQ(var(1), -1);
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(var(i), 0) << i;
}

TEST_F(Statements, LoopPointNinePlaysOnceToTheEnd) {
    audio.advance_after = 0;  // the voices are always ready for the next half
    Program p;
    mp3play(p, fixture("stereo44.mp3"), Num::f64(0.9));
    poll_until_end(p, 5000);
    properties(p).end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(1), -1);
    EXPECT_LT(var(2), 5000);
    EXPECT_EQ(var(3), 128);
    EXPECT_EQ(var(4), 44100);
    EXPECT_EQ(var(5), 1152);
    EXPECT_EQ(var(6), 1);
    const auto want = mp3test::reference("stereo44.s16");
    const auto got = mp3test::handed_pcm(audio, true);
    EXPECT_EQ(mp3test::first_difference(got, want, 0, 0, want.size()), -1);
    EXPECT_TRUE(audio.live().empty());
}

TEST_F(Statements, LoopMinusOneRepeatsUntilStopped) {
    audio.advance_after = 0;
    Program p;
    mp3play(p, fixture("short.mp3"), Num::i32(-1));
    poll_until_end(p, 40);
    p.statement(4, 2).let(bc::kDouble, 7, call(1)).end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(1), 0);
    EXPECT_EQ(var(2), 40);
    EXPECT_EQ(var(7), -1);  // after MP3STOP
    ASSERT_EQ(audio.streams.size(), 2u);
    EXPECT_GT(audio.streams[0]->handed.size(), 10 * mp3test::reference("short.s16").size() / 2);
    EXPECT_TRUE(audio.live().empty());
}

TEST_F(Statements, WithNothingOpenEveryStatementDoesNothing) {
    Program p;
    p.statement(4, 2).statement(4, 3).statement(4, 1).statement(4, 6).let(bc::kDouble, 1, call(1)).end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(1), -1);
    EXPECT_EQ(h.output(), "");
}

TEST_F(Statements, ANewPlayStopsTheOldFileEvenWhenItFails) {
    Program p;
    mp3play(p, fixture("stereo44.mp3"), Num::i32(0)).statement(4, 1);
    mp3play(p, fixture("notmp3.mp3"), Num::i32(0)).let(bc::kDouble, 1, call(1));
    properties(p).end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(audio.streams.size(), 2u);
    EXPECT_TRUE(audio.live().empty());
    EXPECT_EQ(var(1), -1);
    EXPECT_EQ(var(3), 128);
    EXPECT_EQ(var(4), 44100);
}

TEST_F(Statements, WithoutADevicePlayingAFileEndsTheRun) {
    testkit::Harness bare;  // no audio device at all
    Program p;
    mp3play(p, fixture("missing.mp3"), Num::i32(0)).let(bc::kDouble, 1, call(1));
    mp3play(p, fixture("stereo44.mp3"), Num::i32(0)).print(Str::lit("not reached")).end();
    testing::internal::CaptureStderr();
    const rt::ProgramEnd end = bare.run(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open audio device\n");
    EXPECT_EQ(end.status, 255);
    EXPECT_EQ(bare.output(), "");
    EXPECT_EQ(bare.runtime().vars.numeric(1), -1);
}

TEST_F(Statements, AnIdlePollWaitsBrieflyForAKey) {
    // The voices never move on: after the first poll has filled the ring, every
    // poll finds nothing to do.
    Program p;
    mp3play(p, fixture("stereo44.mp3"), Num::i32(0)).statement(4, 1);
    // Ten idle polls, back to back or each after some output.
    Program quiet = p, shown = p;
    for (int i = 0; i < 10; ++i) {
        quiet.statement(4, 1);
        shown.print(Str::lit(".")).statement(4, 1);
    }
    quiet.let(bc::kDouble, 1, call(1)).statement(4, 6).end();
    shown.print(Str::lit(".")).let(bc::kDouble, 1, call(1)).statement(4, 6).end();

    h.run(p.end());
    const double busy = h.clock.now;
    // With the keyboard open the wait is on a key; once input has ended, on the clock.
    // A program that shows something between its polls waits a few milliseconds; one
    // that shows nothing longer, from its second idle poll on, yet well within the
    // 0.418 s of a stream half, the time it has to hand the next half over.
    for (bool input_open : {true, false}) {
        testkit::Harness waiting;
        waiting.audio = &audio;
        waiting.console.input_closed = !input_open;
        waiting.run(shown);
        const double per_poll = (waiting.clock.now - busy) / 11;
        EXPECT_GT(per_poll, 0.0005) << input_open;
        EXPECT_LE(per_poll, 0.005) << input_open;

        testkit::Harness still;
        still.audio = &audio;
        still.console.input_closed = !input_open;
        still.run(quiet);
        const double first = 0.005, later = (still.clock.now - busy - first) / 10;
        EXPECT_GT(later, 0.02) << input_open;
        EXPECT_LE(later, 0.15) << input_open;
    }

    // A key ends the wait at once.
    testkit::Harness keyed;
    keyed.audio = &audio;
    keyed.console.keys = {'q'};
    keyed.run(quiet);
    EXPECT_EQ(keyed.clock.now, busy);
}

}  // namespace

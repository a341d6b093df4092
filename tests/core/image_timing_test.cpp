// End to end, in real time: SLEEP in a bound image, fed by a shell pipeline.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

struct Timed {
    int status = -1;
    double elapsed = 0, cpu = 0;
    std::string out;
};

// Runs the image with standard input fed by a shell pipeline, timed by /usr/bin/time.
// The image is killed after a minute, so a wait that never ends fails instead of
// hanging the suite.
Timed run_timed(const std::string& image, const std::string& feeder) {
    std::string dir = testkit::temp_dir();
    std::string cmd = "(" + feeder + ") | /usr/bin/time -f '%e %U %S' -o " + dir + "/time.txt timeout 60 " + image +
                      " > " + dir + "/timed.out";
    Timed t;
    int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
    t.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    double user = 0, sys = 0;
    std::ifstream(dir + "/time.txt") >> t.elapsed >> user >> sys;
    t.cpu = user + sys;
    t.out = testkit::read_text(dir + "/timed.out");
    return t;
}

TEST(ImageTiming, SleepWaitsWithoutBurningAProcessor) {
    Program p;
    p.sleep(Num::i32(3)).print(Str::lit("woke")).print(Str::call(1, 3)).end();
    std::string path = testkit::temp_dir() + "/sleeper";
    testkit::bind_to_file(p.finish(), {}, path);
    // The input stays open past the deadline with no key in it.
    Timed idle = run_timed(path, "sleep 3.5");
    EXPECT_EQ(idle.status, 0);
    EXPECT_GE(idle.elapsed, 2.9);
    EXPECT_LT(idle.cpu, 0.3);  // a busy wait would take most of the 3 s
    EXPECT_EQ(idle.out, "woke");
}

TEST(ImageTiming, AKeyEndsALongSleep) {
    Program p;
    p.sleep(Num::i32(600)).print(Str::lit("woke")).print(Str::call(1, 3)).end();
    std::string path = testkit::temp_dir() + "/long-sleeper";
    testkit::bind_to_file(p.finish(), {}, path);
    // The key comes while the image sleeps; without it the image would be killed.
    Timed keyed = run_timed(path, "sleep 1; printf kx; sleep 2");
    EXPECT_EQ(keyed.status, 0);
    EXPECT_EQ(keyed.out, "wokex");  // the key that ended SLEEP is consumed
}

}  // namespace

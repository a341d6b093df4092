// End to end: images bound from encoded code, run as child processes.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/harness.h"

namespace {

using bc::Num;
using bc::Program;
using bc::Str;

std::string image(const std::string& name, const bc::Bytes& code, const bc::Bytes& data = {}) {
    std::string path = testkit::temp_dir() + "/" + name;
    testkit::bind_to_file(code, data, path);
    return path;
}

TEST(Image, BareRuntimeSaysNoProgramIsAttached) {
    testkit::ProcessResult r = testkit::run_image(testkit::runtime_path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no program is attached"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(Image, EndsWithStatusZero) {
    for (const bc::Bytes& code : {bc::Bytes{255}, bc::Bytes{0, 7, 255}, bc::Bytes{}, bc::Bytes{18}}) {
        testkit::ProcessResult r = testkit::run_image(image("end", code));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Image, PrintsExactBytesThroughAPipe) {
    Program p;
    p.color(14, 1).print(Str::lit("Hi")).locate(Num::i32(3), Num::i32(4), Num::i32(1)).cls();
    p.print_number(Num::raw({0x0E, 5, 0, 0, 0, 0x2D})).line_end().print_number_line(Num::f64(0.5)).end();
    testkit::ProcessResult r = testkit::run_image(image("print", p.finish()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Hi-5\r\n0.5\n");
}

TEST(Image, TheBinderToolMakesARunnableImage) {
    std::string dir = testkit::temp_dir();
    Program p;
    p.print(Str::lit("bound")).end();
    bc::Bytes code = p.finish();
    std::ofstream(dir + "/code.bin", std::ios::binary).write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    std::string cmd = std::string(BIND_PATH) + " " + testkit::runtime_path() + " " + dir + "/code.bin -o " + dir + "/bound";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    testkit::ProcessResult r = testkit::run_image(dir + "/bound");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "bound");
    // Started through PATH, the image still finds itself.
    std::string script = "cd / && PATH=" + dir + ":$PATH bound > " + dir + "/out.txt";
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::ifstream in(dir + "/out.txt");
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "bound");
}

}  // namespace

namespace {

struct Timed {
    double elapsed = 0, cpu = 0;
    std::string out;
};

// Runs the image with standard input fed by a shell pipeline that stays open, timed by
// /usr/bin/time.
Timed run_timed(const std::string& image, const std::string& feeder) {
    std::string dir = testkit::temp_dir();
    std::string cmd = "(" + feeder + ") | /usr/bin/time -f '%e %U %S' -o " + dir + "/time.txt " + image + " > " + dir +
                      "/timed.out";
    EXPECT_EQ(std::system(("sh -c \"" + cmd + "\"").c_str()), 0);
    Timed t;
    double user = 0, sys = 0;
    std::ifstream(dir + "/time.txt") >> t.elapsed >> user >> sys;
    t.cpu = user + sys;
    std::ifstream in(dir + "/timed.out");
    t.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return t;
}

TEST(Image, SleepWaitsWithoutBurningAProcessorAndAKeyEndsIt) {
    Program p;
    p.sleep(Num::i32(3)).print(Str::lit("woke")).print(Str::call(1, 3)).end();
    std::string path = image("sleeper", p.finish());
    Timed idle = run_timed(path, "sleep 3.5");
    EXPECT_GE(idle.elapsed, 2.5);
    EXPECT_LT(idle.elapsed, 4.5);
    EXPECT_LT(idle.cpu, 0.3);  // well under 10% of a core over 3 s
    EXPECT_EQ(idle.out, "woke");
    Timed keyed = run_timed(path, "sleep 1; printf kx; sleep 1.5");
    EXPECT_LT(keyed.elapsed, 2.5);
    EXPECT_EQ(keyed.out, "wokex");  // the key that ended SLEEP is consumed
}

}  // namespace

namespace {

TEST(Image, ShellRunsItsCommandAndWaitsForIt) {
    std::string target = testkit::temp_dir() + "/shell-made.txt";
    std::remove(target.c_str());
    Program p;
    p.shell(Str::lit("printf made > '" + target + "'")).print(Str::lit("after")).end();
    testkit::ProcessResult r = testkit::run_image(image("shell", p.finish()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "after");
    std::ifstream in(target);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "made");
}

}  // namespace

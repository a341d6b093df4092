// End to end: images bound from encoded code, run as child processes.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A runtime without a program, a stripped image and an image cut short each say what
// probably happened.
TEST(Image, AMissingOrCutOffProgramIsReportedForWhatItIs) {
    const std::string dir = testkit::temp_dir();
    bc::Bytes code = Program().print(Str::lit("x")).end().finish();
    const std::string stripped = image("stripped", code);
    // strip writes the executable out anew without the bytes appended after it. The program is
    // such an appendage, so only the runtime is left.
    ASSERT_EQ(std::system(("strip " + stripped).c_str()), 0);
    bc::Bytes cut = testkit::read_file(image("cut", code));
    // The last eight bytes, the trailer with the lengths, stay whole, so they now describe one
    // byte more than the file holds.
    cut.erase(cut.end() - 9, cut.end() - 8);  // one byte of code lost: the lengths overrun
    ASSERT_TRUE(testkit::write_file(dir + "/cut", cut));
    chmod((dir + "/cut").c_str(), 0755);
    struct Case {
        std::string path, message;
    } cases[] = {
        {testkit::runtime_path(), "no program is attached"},
        {stripped, "no program is attached"},
        {dir + "/cut", "cut off or damaged"},
    };
    for (const Case& c : cases) {
        testkit::ProcessResult r = testkit::run_image(c.path);
        EXPECT_EQ(r.status, 1) << c.path;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.path << ": " << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_NE(testkit::run_image(stripped).err.find("strip"), std::string::npos);
}

TEST(Image, EndsWithStatusZero) {
    // The first two codes finish with the END byte 255; the empty one and the lone 18 simply run
    // out of bytes, which must give status 0 as well.
    for (const bc::Bytes& code : {bc::Bytes{255}, bc::Bytes{0, 7, 255}, bc::Bytes{}, bc::Bytes{18}}) {
        testkit::ProcessResult r = testkit::run_image(image("end", code));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
    }
}

TEST(Image, PrintsExactBytesThroughAPipe) {
    Program p;
    p.color(14, 1).print(Str::lit("Hi")).locate(Num::i32(3), Num::i32(4), Num::i32(1)).cls();
    // The raw bytes are a 32-bit literal 5 followed by operator 0x2D, which makes it -5. COLOR,
    // LOCATE and CLS must add nothing to a pipe, and the two line ends differ: line_end gives CR
    // LF, print_number_line a bare LF.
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
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the binder reads it.
    std::ofstream(dir + "/code.bin", std::ios::binary).write(reinterpret_cast<const char*>(code.data()), std::streamsize(code.size()));
    std::string cmd = std::string(BIND_PATH) + " " + testkit::runtime_path() + " " + dir + "/code.bin -o " + dir + "/bound";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    testkit::ProcessResult r = testkit::run_image(dir + "/bound");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "bound");
    // Started through PATH, the image still finds itself.
    std::string script = "cd / && PATH=" + dir + ":$PATH bound > " + dir + "/out.txt";
    // The shell finds the image by searching PATH while the current directory is /, so the bare
    // name alone would not lead the image to its own file.
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::ifstream in(dir + "/out.txt");
    // The extra parentheses around the first iterator keep this a variable definition; without
    // them it would parse as a function declaration.
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "bound");
}

// A DOS-style image: an MZ header whose page count covers a stub of `stub` bytes,
// then the program and the trailer.
bc::Bytes dos_image(std::size_t stub, const bc::Bytes& code, const bc::Bytes& data) {
    // The header fields written below reach byte 5, so stub must be at least 6.
    bc::Bytes exe(stub, 0);
    exe[0] = 'M';
    exe[1] = 'Z';
    // The header counts 512-byte pages and the bytes used in the last one: a stub of 1000 gives
    // (1000 + 511) / 512 = 2 pages and 488 bytes, and 512 + 488 = 1000. An exact multiple gives 0,
    // which the format reads as a full last page.
    const std::size_t pages = (stub + 511) / 512, last = stub % 512;
    exe[2] = std::uint8_t(last), exe[3] = std::uint8_t(last >> 8);
    exe[4] = std::uint8_t(pages), exe[5] = std::uint8_t(pages >> 8);
    return bc::bind_image(exe, code, data);
}

testkit::ProcessResult bind_from(const std::string& old_image, const std::string& out) {
    // An output left by an earlier call would hide a binder that wrote nothing, so it is removed
    // first; it does not matter if there is none.
    std::remove(out.c_str());
    return testkit::run_command(BIND_PATH, {testkit::runtime_path(), "--from", old_image, "-o", out});
}

TEST(Image, TheBinderMovesAProgramAndItsDataFromAnotherImage) {
    const std::string dir = testkit::temp_dir();
    Program p;
    // Both READs fill the same variable, so the output is oldprog only if the data items came over
    // with the code and in order.
    p.read(bc::Ref::string(0)).print(Str::var(0)).read(bc::Ref::string(0)).print(Str::var(0)).end();
    const bc::Bytes code = p.finish(), data = bc::data_area({"old", "prog"});
    ASSERT_TRUE(testkit::write_file(dir + "/old.exe", dos_image(1000, code, data)));
    const std::string ours = image("ours", code, data);
    for (const std::string& old : {dir + "/old.exe", ours}) {
        testkit::ProcessResult b = bind_from(old, dir + "/moved");
        ASSERT_EQ(b.status, 0) << b.err;
        testkit::ProcessResult r = testkit::run_image(dir + "/moved");
        EXPECT_EQ(r.status, 0) << old;
        EXPECT_EQ(r.out, "oldprog") << old;
    }
}

TEST(Image, TheBinderRefusesAFileWithoutAPlausibleTrailer) {
    const std::string dir = testkit::temp_dir();
    const bc::Bytes code = Program().end().finish();
    bc::Bytes overrun = bc::bind_image(bc::Bytes(100, 1), code, {});
    overrun[overrun.size() - 1] = 0x7F;  // code length far beyond the file
    struct Case {
        const char* name;
        bc::Bytes file;
        const char* reason;
    } cases[] = {
        {"short", {1, 2, 3}, "too short"},
        {"overrun", overrun, "do not fit"},
        {"no-runtime", bc::bind_image({}, code, bc::data_area({"d"})), "no runtime"},
        {"inside-dos", dos_image(1000, code, {}), "no runtime"},
        {"no-code", bc::bind_image(bc::Bytes(100, 1), {}, bc::data_area({"d"})), "no code"},
    };
    // Inside the DOS executable: its header says it is longer than what precedes the code.
    cases[3].file[4] = 9;
    // The inside-dos header now claims 9 pages with 488 bytes in the last, 8 * 512 + 488 = 4584
    // bytes, while only 1000 precede the code.
    for (const Case& c : cases) {
        ASSERT_TRUE(testkit::write_file(dir + "/" + c.name, c.file));
        testkit::ProcessResult r = bind_from(dir + "/" + c.name, dir + "/moved");
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_NE(r.err.find("holds no program image"), std::string::npos) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(testkit::read_file(dir + "/moved").empty()) << c.name;
    }
    // A plain runtime has no program either.
    EXPECT_EQ(bind_from(testkit::runtime_path(), dir + "/moved").status, 1);
}

TEST(Image, TheToolsShowTheProjectVersion) {
    for (const char* tool : {BIND_PATH, TLIST_PATH}) {
        testkit::ProcessResult r = testkit::run_command(tool, {"--version"});
        EXPECT_EQ(r.status, 0) << tool;
        // The space before and the newline after pin the whole version text, so a longer version
        // that merely contains it does not match.
        EXPECT_NE(r.out.find(" " PROJECT_VERSION_TEXT "\n"), std::string::npos) << tool << ": " << r.out;
    }
}

TEST(Image, ShellRunsItsCommandAndWaitsForIt) {
    std::string target = testkit::temp_dir() + "/shell-made.txt";
    // Removed first, so that the text read back below can only come from this run.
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

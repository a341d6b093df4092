// OPEN, CLOSE, SEEK, GET, PUT and DELETE in-process, on real files in a scratch
// directory.
#include <gtest/gtest.h>
#include <dirent.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "tests/files/file_test_support.h"

namespace {

using namespace filetest;
using bc::Program;

class FileStatements : public ::testing::Test {
protected:
    // The harness gets a bare pointer, and fs stays the owner. As h is declared after fs, it is
    // destroyed first, while the file system still exists.
    void SetUp() override { h.files = fs.get(); }

    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Reads the variables as the last run left them, so call it after h.run.
    double var(int i) { return h.runtime().vars.numeric(std::uint32_t(i)); }
    std::string text(int i) { return std::string(h.runtime().vars.string(std::uint32_t(i))); }

    std::string dir = scratch_dir();
    std::unique_ptr<rt::FileSystem> fs = rt::make_real_file_system();
    testkit::Harness h;
};

Num file_no(int n) { return Num::i32(n); }
Num at(int p) { return Num::i32(p); }

// One round trip: value is assigned to variable 0, bytes is the exact file content after PUT, and
// read_back is what GET stores in variable 1. The two numbers differ where the type cannot hold
// the value.
struct FieldCase {
    std::uint8_t type;
    double value;
    Bytes bytes;
    double read_back;
};

TEST_F(FileStatements, EveryTypeWritesItsFieldAndReadsItBack) {
    // Integer fields drop the fraction, then narrow: 300 is 0x12C and leaves 0x2C, or 44; 70000 is
    // 0x11170 and leaves 0x1170, or 4464. What does not fit 32 signed bits, NaN included, becomes
    // 0x80000000 in a kI32 field, while kU32 still holds 3000000000. A kSingle field turns 1e300
    // into infinity. Extended fields take ten bytes and represent every listed double exactly, so
    // those values come back unchanged.
    const FieldCase cases[] = {
        {bc::kU8, 300, {0x2C}, 44},
        {bc::kU8, -1, {0xFF}, 255},
        {bc::kI16, 70000, {0x70, 0x11}, 4464},
        {bc::kI16, -2, {0xFE, 0xFF}, -2},
        {bc::kU16, -1, {0xFF, 0xFF}, 65535},
        {bc::kI32, -2.5, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {bc::kI32, 3000000000.0, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
        {bc::kU32, 3000000000.0, {0x00, 0x5E, 0xD0, 0xB2}, 3000000000.0},
        {bc::kU32, -1, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
        {bc::kSingle, 0.1, {0xCD, 0xCC, 0xCC, 0x3D}, double(0.1f)},
        {bc::kSingle, 1e300, {0x00, 0x00, 0x80, 0x7F}, INFINITY},
        {bc::kI32, NAN, {0x00, 0x00, 0x00, 0x80}, -2147483648.0},
        {bc::kU16, 1e30, {0x00, 0x00}, 0},
        {bc::kDouble, 0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, 0.1},
        {bc::kExtended, 1.0, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F}, 1.0},
        {bc::kExtended, -2.5, {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0}, -2.5},
        {bc::kExtended, 0.1, {0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}, 0.1},
        // the smallest subnormal double is a normal extended value
        {bc::kExtended, std::ldexp(1.0, -1074), {0, 0, 0, 0, 0, 0, 0, 0x80, 0xCD, 0x3B}, std::ldexp(1.0, -1074)},
        {bc::kExtended, INFINITY, {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F}, INFINITY},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.value));
        std::string file = path("field");
        // OPEN keeps existing content, so without this a two-byte field would leave the tail of a
        // longer one from the case before and fail the byte comparison.
        std::remove(file.c_str());
        Program p;
        // GET names position 1 to go back over the field just written. LOC afterwards equals the
        // field's size, which shows that GET consumed as many bytes as PUT produced.
        p.let(bc::kDouble, 0, Num::f64(c.value))
            .open(file_no(1), Str::lit(file))
            .put(file_no(1), at(1), Ref::scalar(c.type, 0))
            .get(file_no(1), at(1), Ref::scalar(c.type, 1))
            .let(bc::kDouble, 2, fn(63, {file_no(1).encode()}))  // LOC
            .close(file_no(1))
            .end();
        EXPECT_EQ(h.run(p).status, 0);
        EXPECT_EQ(read_file(file), c.bytes);
        EXPECT_EQ(var(1), c.read_back);
        EXPECT_EQ(var(2), double(c.bytes.size()));
    }
}

// 80-bit fields are rounded to the nearest double, ties to even.
TEST_F(FileStatements, ExtendedFieldsRoundToNearestDouble) {
    // The ten bytes of a field in two parts: a 64-bit significand with an explicit leading one
    // bit, then the sign and the 15-bit exponent, where 0x3FFF stands for a scale of 1.
    struct Case {
        std::uint64_t significand;
        std::uint16_t sign_exponent;
        double expected;
    };
    // The gap between 1.0 and the next double. An extended significand has eleven more bits than a
    // double, so 0x400 in the low bits is exactly half a gap: 0x400 falls back to 1.0, 0x401 goes
    // up, and 0xC00, one and a half gaps, goes to the even neighbour at two. Exponents beyond the
    // double range give infinity at the top and zero at the bottom.
    const double ulp = std::ldexp(1.0, -52);
    const Case cases[] = {
        {0x8000000000000400ULL, 0x3FFF, 1.0},                // halfway, even below
        {0x8000000000000401ULL, 0x3FFF, 1.0 + ulp},          // above halfway
        {0x8000000000000C00ULL, 0x3FFF, 1.0 + 2 * ulp},      // halfway, even above
        {0xC000000000000000ULL, 0xBBCD, -std::ldexp(1.0, -1073)},  // 1.5 units of the least subnormal
        {0x8000000000000000ULL, 0x7FFE, INFINITY},
        {0x8000000000000000ULL, 0x0001, 0.0},
    };
    for (const Case& c : cases) {
        // Exactly ten bytes are built, without the padding a long double has in memory. The copies
        // take the host's byte order, which has to be little-endian to match the field.
        Bytes field(10);
        std::memcpy(field.data(), &c.significand, 8);
        std::memcpy(field.data() + 8, &c.sign_exponent, 2);
        write_file(path("ext"), field);
        Program p;
        p.open(file_no(1), Str::lit(path("ext"))).get(file_no(1), at(1), Ref::scalar(bc::kExtended, 0)).end();
        h.run(p);
        EXPECT_EQ(var(0), c.expected) << std::hex << c.significand << " " << c.sign_exponent;
    }
    // The largest exponent with a fraction bit set is a NaN. It stands apart from the table
    // because a NaN compares unequal to itself, so EXPECT_EQ could not check it.
    write_file(path("ext"), {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F});
    Program p;
    p.open(file_no(1), Str::lit(path("ext"))).get(file_no(1), at(1), Ref::scalar(bc::kExtended, 0)).end();
    h.run(p);
    EXPECT_TRUE(std::isnan(var(0)));
}

TEST_F(FileStatements, OpenCreatesAMissingFileAndKeepsAnExistingOne) {
    write_file(path("old"), {0x41, 0x42, 0x01});
    Program p;
    // The GET at position 0 right after OPEN reads from the first byte: 0x41 then 0x42 make
    // 0x4241. The third byte of the old file is there to show that OPEN did not cut the file.
    p.open(file_no(1), Str::lit(path("new")))
        .open(file_no(2), Str::lit(path("old")))
        .get(file_no(2), at(0), Ref::scalar(bc::kU16, 0))
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_TRUE(exists(path("new")));
    EXPECT_TRUE(read_file(path("new")).empty());
    EXPECT_EQ(var(0), 0x4241);
    EXPECT_EQ(read_file(path("old")), (Bytes{0x41, 0x42, 0x01}));
}

// OPEN on files the user may not both read and write. Run as an unprivileged user
// (root may open anything): in a child that drops to `nobody` when the test runs as
// root. The child reports through its exit status which checks failed.
TEST(FileStatementsUnprivileged, OpenLeavesFilesItCannotReadAndWriteUntouched) {
    // These ids are used in the child just when the test runs as root; otherwise the process
    // already has an unprivileged user and keeps it.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || nobody->pw_uid == 0) GTEST_SKIP() << "no unprivileged user `nobody` to run as";
        uid = nobody->pw_uid, gid = nobody->pw_gid;
    }
    char tmpl[] = "/tmp/rtopen.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = tmpl;
    // mkdtemp makes the directory accessible to its owner alone. Without the wider mode a child
    // that has become another user could not create its files in it.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    struct Case {
        const char* name;
        mode_t mode;
    } cases[] = {{"write-only", 0222}, {"read-only", 0444}};
    Bytes keep = {0x6B, 0x65, 0x65, 0x70};

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first, because after setuid the process has lost the right to
        // change it. Exit status 100 also covers a process whose effective user is still root.
        if ((getuid() == 0 && (setgid(gid) != 0 || setuid(uid) != 0)) || geteuid() == 0) _exit(100);
        for (const Case& c : cases) {
            std::string f = dir + "/" + c.name;
            // The child writes the content before it narrows the mode, since the read-only mode
            // would refuse the write. Creating the files itself makes it their owner, so chmod is
            // allowed and the owner bits of the mode apply to it.
            if (!write_file(f, keep) || chmod(f.c_str(), c.mode) != 0) _exit(101);
        }
        auto fs = rt::make_real_file_system();
        testkit::Harness h;
        h.files = fs.get();
        Program p;
        p.let(bc::kDouble, 0, Num::i32(0x41));
        for (int i = 0; i < 2; ++i) {
            p.open(file_no(i + 1), Str::lit(dir + "/" + cases[i].name));
            p.put(file_no(i + 1), at(1), Ref::scalar(bc::kU8, 0));
            // Both files hold four bytes, so a stream on either would give a nonzero LOF. A slot
            // without a stream reports 0, and its PUT must change nothing.
            p.let(bc::kDouble, std::uint16_t(i + 1), fn(58, {file_no(i + 1).encode()}));  // LOF
        }
        p.open(file_no(3), Str::lit(dir + "/new")).put(file_no(3), at(1), Ref::scalar(bc::kU8, 0)).end();
        // Bit 1 means the run did not end with status 0 and bit 2 means that some LOF was nonzero,
        // so one exit status can carry both results to the parent.
        int failed = h.run(p).status != 0 ? 1 : 0;
        auto& v = h.runtime().vars;
        if (v.numeric(1) != 0 || v.numeric(2) != 0) failed |= 2;  // a stream was made
        // Leaves without returning into the test runner, whose remaining work belongs to the
        // parent. No destructors run and no stdio buffers are flushed here, so the byte PUT into
        // "new" must have been written out by the end of the run.
        _exit(failed);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit status means something just for a normal exit. The two setup codes are ruled out
    // next, because 100 and 101 would otherwise be read as failure bits.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_NE(WEXITSTATUS(status), 100) << "could not drop privileges";
    ASSERT_NE(WEXITSTATUS(status), 101) << "could not make the files";
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the run failed";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "OPEN gave a stream on a file it cannot read and write";
    for (const Case& c : cases) EXPECT_EQ(read_file(dir + "/" + c.name), keep) << c.name;
    EXPECT_EQ(read_file(dir + "/new"), Bytes{0x41}) << "a missing file is still created";
    std::system(("rm -rf " + dir).c_str());
}

// GET and PUT without a position continue after the previous transfer of either kind.
TEST_F(FileStatements, ReadsAndWritesShareOnePosition) {
    write_file(path("f"), {1, 2, 3, 4});
    Program p;
    // Positions 0 and -5 both mean "go on from here". The PUT at 1 replaces the first byte, the
    // GET reads 2, the PUT replaces 3 with 0x33, and the next GET reads 4. EOF is still 0 then,
    // although no byte is left, because no read has yet run into the end. The following GET does,
    // which sets EOF to 64, and the last PUT appends a fifth byte.
    p.let(bc::kDouble, 0, Num::i32(0x11))
        .let(bc::kDouble, 1, Num::i32(0x33))
        .open(file_no(1), Str::lit(path("f")))
        .put(file_no(1), at(1), Ref::scalar(bc::kU8, 0))
        .get(file_no(1), at(0), Ref::scalar(bc::kU8, 2))
        .put(file_no(1), at(0), Ref::scalar(bc::kU8, 1))
        .get(file_no(1), at(-5), Ref::scalar(bc::kU8, 3))
        .let(bc::kDouble, 4, fn(59, {file_no(1).encode()}))  // EOF before the end is met
        .get(file_no(1), at(0), Ref::scalar(bc::kU8, 5))
        .let(bc::kDouble, 6, fn(59, {file_no(1).encode()}))
        .put(file_no(1), at(0), Ref::scalar(bc::kU8, 0))  // extends the file
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(2), 2);
    EXPECT_EQ(var(3), 4);
    EXPECT_EQ(var(4), 0);
    EXPECT_EQ(var(5), 0);   // nothing left: missing bytes count as zeros
    EXPECT_EQ(var(6), 64);
    EXPECT_EQ(read_file(path("f")), (Bytes{0x11, 2, 0x33, 4, 0x11}));
}

TEST_F(FileStatements, SeekLocLofAndEof) {
    // Each byte equals its offset, so a value read back tells where the read took place.
    write_file(path("f"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    write_file(path("empty"), {});
    Bytes f1 = file_no(1).encode(), f2 = file_no(2).encode();
    Program p;
    // SEEK counts positions from 1 and LOC counts the bytes before the position, so SEEK 5 gives
    // LOC 4. The two-byte GET then takes the bytes 4 and 5, giving 0x0504, and moves LOC to 6. On
    // the empty file EOF changes with what was done last: 0 when fresh, 64 after a GET that found
    // nothing, 0 again after LOF. A second GET raises it once more so that SEEK can be seen to
    // clear it.
    p.open(file_no(1), Str::lit(path("f")))
        .open(file_no(2), Str::lit(path("empty")))
        .seek(file_no(1), at(5))
        .let(bc::kDouble, 0, fn(63, {f1}))  // LOC
        .get(file_no(1), at(0), Ref::scalar(bc::kI16, 1))
        .let(bc::kDouble, 2, fn(58, {f1}))  // LOF
        .let(bc::kDouble, 3, fn(63, {f1}))  // LOF keeps the position
        .let(bc::kDouble, 4, fn(59, {f2}))  // EOF of a fresh empty file
        .get(file_no(2), at(0), Ref::scalar(bc::kU8, 9))
        .let(bc::kDouble, 5, fn(59, {f2}))
        .let(bc::kDouble, 6, fn(58, {f2}))
        .let(bc::kDouble, 7, fn(59, {f2}))  // LOF cleared it
        .get(file_no(2), at(0), Ref::scalar(bc::kU8, 9))
        .seek(file_no(2), at(1))
        .let(bc::kDouble, 8, fn(59, {f2}))  // so does SEEK
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(0), 4);
    EXPECT_EQ(var(1), 0x0504);
    EXPECT_EQ(var(2), 10);
    EXPECT_EQ(var(3), 6);
    EXPECT_EQ(var(4), 0);
    EXPECT_EQ(var(5), 64);
    EXPECT_EQ(var(6), 0);
    EXPECT_EQ(var(7), 0);
    EXPECT_EQ(var(8), 0);
}

TEST_F(FileStatements, StringFieldsUseTheCurrentLength) {
    write_file(path("f"), {'H', 'E', 'L', 'L', 'O', 'W', 'O', 'R', 'L', 'D', 0, 'X', 'Y'});
    write_file(path("short"), {'H', 'I'});
    Program p;
    // The length a string has before GET is the number of bytes asked for; its old text is
    // otherwise irrelevant. Five characters fetch HELLO. Fourteen from position 6 would take
    // WORLD, the zero byte, X and Y, but the result stops before the zero. With SEEK at 3, the
    // empty string moves nothing, so LOC stays 2.
    p.let(0, Str::lit("12345"))
        .let(1, Str::lit("ABCDEFGHIJKLMN"))
        .let(2, Str::lit(""))
        .let(3, Str::lit("abc"))
        .let(4, Str::lit("1234567890"))
        .open(file_no(1), Str::lit(path("f")))
        .get(file_no(1), at(1), Ref::string(0))
        .get(file_no(1), at(6), Ref::string(1))  // cut at the zero byte
        .seek(file_no(1), at(3))
        .get(file_no(1), at(0), Ref::string(2))  // empty: reads nothing
        .let(bc::kDouble, 0, fn(63, {file_no(1).encode()}))
        .put(file_no(1), at(1), Ref::string(3))
        .put(file_no(1), at(0), Ref::string(2))  // empty: writes nothing
        .put(file_no(1), at(0), Ref::string(3))
        .open(file_no(2), Str::lit(path("short")))
        .get(file_no(2), at(1), Ref::string(4))  // ends where the file ends
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(text(0), "HELLO");
    EXPECT_EQ(text(1), "WORLD");
    EXPECT_EQ(text(2), "");
    EXPECT_EQ(var(0), 2);
    EXPECT_EQ(text(4), "HI");
    // The two PUTs of "abc" lie directly side by side, with no terminator or padding, and the
    // bytes after them keep their old values.
    EXPECT_EQ(read_file(path("f")), (Bytes{'a', 'b', 'c', 'a', 'b', 'c', 'O', 'R', 'L', 'D', 0, 'X', 'Y'}));
}

TEST_F(FileStatements, InlineDeclarationsBeforeTheTarget) {
    write_file(path("f"), {0x34, 0x12});
    Program p;
    // The target carries the declaration of variable 7 with it. The declaration has to be
    // processed before the field is stored, and the bytes 0x34 0x12 must still arrive as 0x1234.
    p.open(file_no(1), Str::lit(path("f")))
        .get(file_no(1), at(1), Ref::scalar(bc::kI16, 7).declared(bc::Dim::numeric(7)))
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(7), 0x1234);
}

TEST_F(FileStatements, CloseZeroClosesTheLowestOpenFileOnly) {
    Num freefile = fn(57);
    Program p;
    // Numbers 2 and 5 are open and 1 is not, so FREEFILE is 1 both before and after the CLOSE and
    // cannot show which slot was closed. The last two statements do: PUT would be fatal if 5 had
    // been closed, and OPEN would be fatal if 2 had not.
    p.open(file_no(2), Str::lit(path("two")))
        .open(file_no(5), Str::lit(path("five")))
        .let(bc::kDouble, 0, freefile)
        .close(file_no(0))
        .let(bc::kDouble, 1, freefile)
        .let(bc::kDouble, 9, Num::i32(0x77))
        .put(file_no(5), at(1), Ref::scalar(bc::kU8, 9))  // 5 is still open
        .open(file_no(2), Str::lit(path("two")))          // 2 is free again
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(0), 1);
    EXPECT_EQ(var(1), 1);
    EXPECT_EQ(read_file(path("five")), Bytes{0x77});
}

TEST_F(FileStatements, FreefileFollowsOpenAndClose) {
    Num freefile = fn(57);
    Program p;
    // FREEFILE gives the lowest free number from 1 up: 1 at first, 3 with 1 and 2 open, 1 again as
    // soon as 1 is closed, even though 2 is still open. Opening number 0 leaves the answer at 1.
    // CLOSE 0 then finds nothing open from 1 up, and the PUT that follows would end the run if
    // slot 0 had been closed.
    p.let(bc::kDouble, 0, freefile)
        .open(file_no(1), Str::lit(path("a")))
        .open(file_no(2), Str::lit(path("b")))
        .let(bc::kDouble, 1, freefile)
        .close(file_no(1))
        .let(bc::kDouble, 2, freefile)
        .close(file_no(2))
        .let(bc::kDouble, 3, freefile)
        .open(file_no(0), Str::lit(path("zero")))  // slot 0 is outside the search
        .let(bc::kDouble, 4, freefile)
        .close(file_no(0))
        .put(file_no(0), at(1), Ref::scalar(bc::kU8, 0))  // CLOSE 0 left slot 0 open
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(0), 1);
    EXPECT_EQ(var(1), 3);
    EXPECT_EQ(var(2), 1);
    EXPECT_EQ(var(3), 1);
    EXPECT_EQ(var(4), 1);
    // The byte is variable 0, which holds the first FREEFILE result, 1.
    EXPECT_EQ(read_file(path("zero")), Bytes{1});
}

TEST_F(FileStatements, FreefileAfterOpeningAllHundred) {
    Program p;
    for (int n = 1; n <= 100; ++n) {
        // All the numbers share one path, which is allowed: a conflict is about the number, not
        // the file.
        p.open(file_no(n), Str::lit(path("all")));
        if (n == 99) p.let(bc::kDouble, 0, fn(57));
    }
    p.let(bc::kDouble, 1, fn(57)).end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(0), 100);
    // With every number taken the result is still 100, the same as when 100 was the one number
    // left, so a program cannot tell the two states apart.
    EXPECT_EQ(var(1), 100);
}

TEST_F(FileStatements, FatalErrorsEndTheRunWithTheirMessage) {
    // The program is stored without its end, so that the loop can append the same marker statement
    // to each one.
    struct Case {
        const char* name;
        Program program;
        const char* message;
    };
    std::string f = path("f");
    std::vector<Case> cases;
    cases.push_back({"open twice", Program().open(file_no(3), Str::lit(f)).open(file_no(3), Str::lit(f)),
                     "File number already in use!  Abnormal termination...\n"});
    cases.push_back({"seek", Program().seek(file_no(3), at(1)),
                     "Calling SEEK without OPENing file!  Abnormal termination...\n"});
    cases.push_back({"get", Program().get(file_no(3), at(1), Ref::scalar(bc::kU8, 0)),
                     "Calling GET without OPENing file!  Abnormal termination...\n"});
    cases.push_back({"put after close",
                     Program().open(file_no(3), Str::lit(f)).close(file_no(3)).put(file_no(3), at(1), Ref::scalar(bc::kU8, 0)),
                     "Calling PUT without OPENing file!  Abnormal termination...\n"});
    // The first case stops with number 3 open, and the next one needs it closed. The cases can
    // share one harness because a new run does not inherit the open files of the last.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.program.let(bc::kDouble, 5, Num::i32(1)).end();
        rt::ProgramEnd e = h.run(c.program);
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(h.output(), c.message);
        EXPECT_EQ(var(5), 0);  // nothing after the fatal statement ran
        // The output is compared whole, so this case's message must be gone before the next run
        // prints.
        h.console.output.clear();
    }
}

TEST_F(FileStatements, DataPutBeforeAFatalErrorIsOnDisk) {
    Program p;
    // File 1 is still open when the SEEK on number 2 stops the run. The fixture's file system is
    // alive while the file is read back, so the flush must come from the end of the run and not
    // from a destructor.
    p.let(bc::kDouble, 0, Num::i32(0x4142))
        .open(file_no(1), Str::lit(path("kept")))
        .put(file_no(1), at(1), Ref::scalar(bc::kI16, 0))
        .seek(file_no(2), at(1))
        .end();
    EXPECT_EQ(h.run(p).status, 1);
    EXPECT_EQ(read_file(path("kept")), (Bytes{0x42, 0x41}));
}

TEST_F(FileStatements, DeleteRemovesFilesReadOnlyFilesAndEmptyDirectories) {
    write_file(path("plain"), {1});
    write_file(path("readonly"), {1});
    // Removing a file depends on the permissions of its directory, not on its own mode, so a
    // read-only file goes like any other.
    chmod(path("readonly").c_str(), 0444);
    mkdir(path("emptydir").c_str(), 0755);
    mkdir(path("fulldir").c_str(), 0755);
    write_file(path("fulldir/x"), {1});
    Program p;
    // The last two removals fail, one on a directory with a file in it and one on a missing name.
    // The assignment after them shows that such failures do not end the run.
    p.remove(Str::lit(path("plain")))
        .remove(Str::lit(path("readonly")))
        .remove(Str::lit(path("emptydir")))
        .remove(Str::lit(path("fulldir")))
        .remove(Str::lit(path("never-there")))
        .let(bc::kDouble, 0, Num::i32(1))
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(0), 1);
    EXPECT_FALSE(exists(path("plain")));
    EXPECT_FALSE(exists(path("readonly")));
    EXPECT_FALSE(exists(path("emptydir")));
    EXPECT_TRUE(exists(path("fulldir/x")));
}

// Numbers outside 0 to 100 name no slot and end nothing; their statements do nothing.
TEST_F(FileStatements, NumbersOutsideTheTableAreIgnored) {
    Bytes f101 = file_no(101).encode();
    Program p;
    // GET on a number without a slot must leave variable 0 at 5, unlike GET on a slot without a
    // stream, which stores zero. EOF reports 64 and LOF 0 for such a number, and FREEFILE still
    // gives 1 because neither OPEN took a slot.
    p.let(bc::kDouble, 0, Num::i32(5))
        .open(file_no(101), Str::lit(path("outside")))
        .open(file_no(-1), Str::lit(path("outside")))
        .seek(file_no(101), at(1))
        .get(file_no(101), at(1), Ref::scalar(bc::kU8, 0))
        .put(file_no(-1), at(1), Ref::scalar(bc::kU8, 0))
        .close(file_no(101))
        .let(bc::kDouble, 1, fn(59, {f101}))
        .let(bc::kDouble, 2, fn(58, {f101}))
        .let(bc::kDouble, 3, fn(57))
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(0), 5);
    EXPECT_EQ(var(1), 64);
    EXPECT_EQ(var(2), 0);
    EXPECT_EQ(var(3), 1);
    EXPECT_FALSE(exists(path("outside")));
}

// A file that can be neither opened nor created: the slot is in use, as an empty file.
TEST_F(FileStatements, SlotWithoutAStreamActsAsAnEmptyFile) {
    // The parent directory does not exist, so creating the file fails as well as opening it.
    std::string bad = path("no-such-dir/f");
    Bytes f1 = file_no(1).encode();
    Program p;
    // SEEK and PUT are accepted without effect, so LOC and LOF stay 0. The GETs meet the end at
    // once: the number 5 turns into 0 and "keep" into an empty string. FREEFILE answers 2, since
    // the failed OPEN still took number 1, and the final OPEN on 1 is therefore fatal.
    p.let(bc::kDouble, 0, Num::i32(5))
        .let(1, Str::lit("keep"))
        .open(file_no(1), Str::lit(bad))
        .seek(file_no(1), at(3))
        .put(file_no(1), at(1), Ref::scalar(bc::kU8, 0))
        .get(file_no(1), at(1), Ref::scalar(bc::kI32, 0))
        .get(file_no(1), at(0), Ref::string(1))
        .let(bc::kDouble, 2, fn(59, {f1}))
        .let(bc::kDouble, 3, fn(58, {f1}))
        .let(bc::kDouble, 4, fn(63, {f1}))
        .let(bc::kDouble, 5, fn(57))
        .open(file_no(1), Str::lit(path("other")))  // still in use
        .end();
    // This status comes from the deliberate second OPEN; the statements before it must all have
    // run for the variable checks below to hold.
    EXPECT_EQ(h.run(p).status, 1);
    EXPECT_EQ(h.output(), "File number already in use!  Abnormal termination...\n");
    EXPECT_EQ(var(0), 0);
    EXPECT_EQ(text(1), "");
    EXPECT_EQ(var(2), 64);
    EXPECT_EQ(var(3), 0);
    EXPECT_EQ(var(4), 0);
    EXPECT_EQ(var(5), 2);
}

TEST_F(FileStatements, PositionsBelowOne) {
    write_file(path("f"), {10, 20, 30, 40, 50});
    Program p;
    // The first GET ends before the fourth byte. Both SEEKs leave that position alone, so the next
    // GET reads 40. The position -1e12 is far outside the 32-bit range and must still count as
    // below one, which yields 50.
    p.open(file_no(1), Str::lit(path("f")))
        .get(file_no(1), at(3), Ref::scalar(bc::kU8, 0))
        .seek(file_no(1), at(0))  // ignored
        .seek(file_no(1), at(-7))
        .get(file_no(1), at(0), Ref::scalar(bc::kU8, 1))
        .get(file_no(1), Num::f64(-1e12), Ref::scalar(bc::kU8, 2))
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(var(0), 30);
    EXPECT_EQ(var(1), 40);
    EXPECT_EQ(var(2), 50);
}

TEST_F(FileStatements, NumericFieldCutByTheEndOfTheFile) {
    write_file(path("f"), {0x34, 0x12, 0x01});
    Program p;
    p.open(file_no(1), Str::lit(path("f"))).get(file_no(1), at(1), Ref::scalar(bc::kI32, 0)).end();
    EXPECT_EQ(h.run(p).status, 0);
    // The three bytes present fill the low end and the missing top byte counts as zero: 0x34,
    // 0x12, 0x01 give 0x00011234.
    EXPECT_EQ(var(0), 0x011234);
}

}  // namespace

namespace {

using namespace filetest;

// Counts the names that do not start with a dot, which leaves out "." and ".." but also hidden
// files. A directory that cannot be opened counts as 0, just like an empty one.
int entries(const std::string& dir) {
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

TEST(SandboxFileSystem, EveryPathStaysInsideItsDirectory) {
    // The box is one level below the scratch directory, so a "../escape" that got out would land
    // there, where the last check looks.
    std::string dir = scratch_dir() + "/box";
    mkdir(dir.c_str(), 0755);
    auto fs = rt::make_sandbox_file_system(dir);
    testkit::Harness h;
    h.files = fs.get();
    bc::Program p;
    p.let(bc::kDouble, 0, Num::i32(0x5A))
        .open(Num::i32(1), Str::lit("../escape"))
        .put(Num::i32(1), Num::i32(1), Ref::scalar(bc::kU8, 0))
        .close(Num::i32(1))
        .open(Num::i32(2), Str::lit("/tmp/other"))
        .close(Num::i32(2))
        .remove(Str::lit("/tmp/other"))
        .open(Num::i32(3), Str::lit("../escape"))  // the same name is the same file
        .get(Num::i32(3), Num::i32(1), Ref::scalar(bc::kU8, 1))
        .end();
    EXPECT_EQ(h.run(p).status, 0);
    EXPECT_EQ(h.runtime().vars.numeric(1), 0x5A);
    // The file for "/tmp/other" was removed under the same name it was opened with, so the one for
    // "../escape" remains alone.
    EXPECT_EQ(entries(dir), 1);
    EXPECT_FALSE(exists(dir + "/../escape"));
}

}  // namespace

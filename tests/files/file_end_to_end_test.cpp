// The runtime binary with programs bound to it: fatal file errors and signals must
// leave everything PUT before them on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/files/file_test_support.h"

namespace {

using namespace filetest;
using bc::Program;

// SEEK names number 2 while just number 1 is open, so the run must stop there, after the PUT and
// before the PRINT.
TEST(FileEndToEnd, FatalErrorKeepsDataAndEndsWithStatus1) {
    std::string dir = scratch_dir();
    std::string data = dir + "/data", image = dir + "/prog";
    Program p;
    p.let(bc::kDouble, 0, Num::i32(0x01020304))
        .open(Num::i32(1), Str::lit(data))
        .put(Num::i32(1), Num::i32(1), Ref::scalar(bc::kI32, 0))
        .seek(Num::i32(2), Num::i32(1))
        .print(Str::lit("not reached"))
        .end();
    testkit::bind_to_file(p.finish(), {}, image);
    testkit::ProcessResult r = testkit::run_image(image);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Calling SEEK without OPENing file!  Abnormal termination...\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    // 0x01020304 is stored low byte first, and no CLOSE ran, so ending the run has to flush the
    // stream.
    EXPECT_EQ(read_file(data), (Bytes{4, 3, 2, 1}));
}

TEST(FileEndToEnd, OpeningAnOpenNumberIsFatal) {
    std::string dir = scratch_dir();
    std::string image = dir + "/prog";
    Program p;
    p.open(Num::i32(7), Str::lit(dir + "/a")).open(Num::i32(7), Str::lit(dir + "/b")).end();
    testkit::bind_to_file(p.finish(), {}, image);
    testkit::ProcessResult r = testkit::run_image(image);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("File number already in use!  Abnormal termination...\n"), std::string::npos) << r.out;
    // The number is checked before the path is touched, so the refused OPEN creates no file.
    EXPECT_FALSE(exists(dir + "/b"));
}

TEST(FileEndToEnd, SignalDuringSleepKeepsData) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        std::string dir = scratch_dir();
        // scratch_dir gives the same directory for the whole test, so the signal number keeps one
        // round's leftover file from satisfying the next round's wait.
        std::string data = dir + "/data" + std::to_string(sig), image = dir + "/prog" + std::to_string(sig);
        Program p;
        p.let(bc::kDouble, 0, Num::i32(0x4142))
            .open(Num::i32(1), Str::lit(data))
            .put(Num::i32(1), Num::i32(1), Ref::scalar(bc::kI16, 0))
            .sleep(Num::i32(60))
            .end();
        testkit::bind_to_file(p.finish(), {}, image);
        // Standard input held open, so SLEEP waits its full time.
        const testkit::StartedProcess child = testkit::start_process(image, testkit::Output::discard);
        // A pid of 0 or -1 passed to kill would signal a whole group of processes instead of one
        // child.
        ASSERT_GT(child.pid, 0);
        // OPEN creates the file; the PUT stays in the stream's buffer until the end.
        auto start = std::chrono::steady_clock::now();
        while (!exists(data) && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The file's existence proves just the OPEN; this pause lets the run get through the PUT
        // and into SLEEP.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(child.pid, sig);
        int status = 0;
        // Polls for about 10 seconds and stops once waitpid has reaped the child and filled
        // status.
        for (int i = 0; i < 1000 && waitpid(child.pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // After a successful reap this call returns -1 and leaves status alone; 0 means the child
        // is still running.
        if (waitpid(child.pid, &status, WNOHANG) == 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            ADD_FAILURE() << "the signal did not end the run";
        }
        close(child.input);
        // The process must die of the signal itself; a normal exit with some status does not
        // count.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_EQ(read_file(data), (Bytes{0x42, 0x41}));
    }
}

}  // namespace

// Signals that reach a bound program while it waits on something outside itself: a
// command run by SHELL, a FIFO nobody reads. One signal must end the run, by that
// signal, with the data files on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/files/file_test_support.h"

namespace {

using namespace filetest;
using bc::Program;

// The wait status of the child once it ends; a failure, SIGKILL and -1 when it is
// still running after `seconds`.
int wait_end(pid_t pid, double seconds = 20) {
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the signal did not end the run";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

bool wait_for_file(const std::string& path, double seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!exists(path)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool ended_by(int status, int sig) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == sig; }

// A program that PUTs a field and then runs `command`.
std::string shell_program(const std::string& dir, const std::string& name, const std::string& command) {
    Program p;
    p.let(bc::kDouble, 0, Num::i32(0x4142))
        .open(Num::i32(1), Str::lit(dir + "/data"))
        .put(Num::i32(1), Num::i32(1), Ref::scalar(bc::kI16, 0))
        .shell(Str::lit(command))
        .print(Str::lit("after"))
        .end();
    std::string image = dir + "/" + name;
    testkit::bind_to_file(p.finish(), {}, image);
    return image;
}

TEST(SignalEndToEnd, SignalDuringShellIsPassedOnAndEndsTheRun) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        std::string dir = scratch_dir() + "/" + std::to_string(sig);
        mkdir(dir.c_str(), 0755);
        // The command says which signal it got, and stops its own child.
        std::string command = "for s in TERM HUP INT; do trap \"echo $s > " + dir + "/got; kill \\$!; exit 0\" $s; done; " +
                              "sleep 60 & echo ready > " + dir + "/ready; wait";
        const testkit::StartedProcess child = testkit::start_process(shell_program(dir, "prog", command), testkit::Output::discard);
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(wait_for_file(dir + "/ready"));
        kill(child.pid, sig);  // to the runtime alone
        int status = wait_end(child.pid);
        close(child.input);
        EXPECT_TRUE(ended_by(status, sig)) << "status " << status;
        std::string name = sig == SIGTERM ? "TERM" : sig == SIGHUP ? "HUP" : "INT";
        EXPECT_EQ(testkit::read_text(dir + "/got"), name + "\n");
        EXPECT_EQ(read_file(dir + "/data"), (Bytes{0x42, 0x41}));
    }
}

TEST(SignalEndToEnd, ACommandThatIgnoresTheSignalDoesNotHoldUpTheEnd) {
    std::string dir = scratch_dir();
    std::string command = "trap '' TERM; echo ready > " + dir + "/ready; sleep 60";
    const testkit::StartedProcess child = testkit::start_process(shell_program(dir, "prog", command), testkit::Output::discard);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(wait_for_file(dir + "/ready"));
    kill(child.pid, SIGTERM);
    int status = wait_end(child.pid);
    close(child.input);
    EXPECT_TRUE(ended_by(status, SIGTERM)) << "status " << status;
    EXPECT_EQ(read_file(dir + "/data"), (Bytes{0x42, 0x41}));
}

TEST(SignalEndToEnd, OneSignalEndsAPutBlockedOnAFifo) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        std::string dir = scratch_dir();
        std::string fifo = dir + "/fifo" + std::to_string(sig), image = dir + "/prog" + std::to_string(sig);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Held open for reading and never read: the pipe fills and the PUTs block.
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        Program p;
        p.let(bc::kDouble, 0, Num::i32(7)).open(Num::i32(1), Str::lit(fifo));
        p.label("again").put(Num::i32(1), Num::i32(0), Ref::scalar(bc::kDouble, 0)).go_to("again");
        testkit::bind_to_file(p.finish(), {}, image);
        const testkit::StartedProcess child = testkit::start_process(image, testkit::Output::discard);
        ASSERT_GT(child.pid, 0);
        // Wait until the pipe is full, so the runtime is blocked in a write.
        int queued = 0;
        for (int i = 0; i < 2000 && queued < 65536; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ioctl(reader, FIONREAD, &queued);
        }
        ASSERT_GE(queued, 65536);
        // A page read now lets the blocked write go on, so the signal may cut a write
        // short instead of finding it waiting with nothing written.
        char buf[4096];
        ASSERT_GT(read(reader, buf, sizeof buf), 0);
        kill(child.pid, sig);
        int status = wait_end(child.pid);
        close(child.input);
        close(reader);
        EXPECT_TRUE(ended_by(status, sig)) << "status " << status;
    }
}

}  // namespace

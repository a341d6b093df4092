// The tlist command: exit status, messages and output through a pipe.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/bytecode/encoder.h"

namespace {

struct CommandResult {
    int status = -1;
    std::string out, err;
};

CommandResult run_tlist(const std::vector<std::string>& args) {
    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]), close(out_pipe[1]), close(err_pipe[0]), close(err_pipe[1]);
        std::vector<char*> argv{const_cast<char*>(TLIST_PATH)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TLIST_PATH, argv.data());
        _exit(127);
    }
    close(out_pipe[1]), close(err_pipe[1]);
    CommandResult r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    while (open_fds > 0 && poll(fds, 2, 30000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                sinks[i]->append(buf, std::size_t(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string scratch_file(const std::string& name, const bc::Bytes& bytes) {
    std::string dir = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/tlist_test.XXXXXX");
    static std::string made = mkdtemp(dir.data()) ? dir : std::string("/tmp");
    std::string path = made + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

TEST(TlistCommand, HelpAndUsage) {
    CommandResult help = run_tlist({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tlist"), std::string::npos);
    EXPECT_EQ(run_tlist({}).status, 2);
    EXPECT_EQ(run_tlist({"--bogus", "x"}).status, 2);
}

TEST(TlistCommand, UnreadableFileIsOneLineAndStatusOne) {
    for (const std::string& path : {std::string("/nonexistent/tlist/file"), std::string("/")}) {
        CommandResult r = run_tlist({path});
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_TRUE(r.out.empty());
        ASSERT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find(path), std::string::npos);
    }
}

TEST(TlistCommand, RandomBytesExitZeroWithoutColourInAPipe) {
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

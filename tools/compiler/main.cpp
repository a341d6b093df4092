// tlc: compiles a source program into a program image (runtime + code + DATA +
// trailer), into bare code and DATA for bind, or into a temporary image that it runs.
// Inputs are read only when they are regular files within their size limits; outputs
// are written through a fresh temporary renamed over the target (tools/fileio).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/trusted_file.h"
#include "tools/compiler/compiler.h"
#include "tools/compiler/default_runtime.h"
#include "tools/fileio/fileio.h"

namespace {

constexpr const char* kUsage =
    "usage: tlc SOURCE -o IMAGE [--runtime RUNTIME] [--listing]\n"
    "       tlc --code SOURCE -o CODE [--data DATA] [--listing]\n"
    "       tlc --run SOURCE [ARGUMENTS...]\n"
    "       tlc --help | --version\n"
    "\n"
    "Compiles a program and binds it to the runtime into an executable image.\n"
    "\n"
    "  -o FILE            the image (or with --code, the code) to write\n"
    "  --runtime RUNTIME  the runtime to bind to (default: the tlrun installed with tlc)\n"
    "  --code             write the bare code, and with --data the DATA area, for bind\n"
    "  --data DATA        with --code: where the DATA area goes\n"
    "  --run              compile into a temporary image, run it with ARGUMENTS and\n"
    "                     exit with its status\n"
    "  --listing          also write to standard output, for each statement, its code\n"
    "                     offset (hexadecimal, as tlist shows it) and its source line\n"
    "\n"
    "Errors go to standard error as FILE:LINE:COL: error: MESSAGE; on any error no\n"
    "output file is written and the exit status is 1.\n";

int usage_error(const std::string& message) {
    std::cerr << "tlc: " << message << "\n" << "Try 'tlc --help'.\n";
    return 2;
}

struct Options {
    std::string source, output, runtime, data;
    bool code = false, run = false, listing = false;
    std::vector<std::string> run_args;
};

bool write_failed(const std::string& path, const std::string& why) {
    std::cerr << "tlc: cannot write " << path << ": " << why << "\n";
    return false;
}

// Compiles; prints the errors and returns false if there were any.
bool compile_file(const Options& o, fileio::Input& source, tlc::Result& result) {
    std::string why;
    if (!fileio::read_input(o.source, tlc::kMaxSourceBytes, "a source", source, why)) {
        std::cerr << "tlc: cannot read " << o.source << ": " << why << "\n";
        return false;
    }
    std::string_view text(reinterpret_cast<const char*>(source.bytes.data()), source.bytes.size());
    result = tlc::compile(text, o.source);
    std::cerr << result.warnings << result.diagnostics;
    if (!result.ok) return false;
    if (o.listing) std::cout << tlc::format_listing(result, text) << std::flush;
    return true;
}

// Reads the runtime named by --runtime, or else the first default one that exists;
// only a runtime that passes the ownership rule (core/trusted_file.h), since
// its code goes into every image made from it, and only a regular file within the
// tools' size limit.
bool load_runtime(const Options& o, fileio::Input& runtime) {
    const std::vector<std::string> candidates =
        o.runtime.empty() ? tlc::default_runtimes() : std::vector<std::string>{o.runtime};
    for (const std::string& path : candidates) {
        rt::TrustedFile file = rt::open_trusted_file(path);
        if (file.missing && o.runtime.empty()) continue;
        if (file.missing) {
            std::cerr << "tlc: cannot read the runtime " << file.problem << "\n";
            return false;
        }
        if (file.fd < 0) {
            std::cerr << "tlc: not using the runtime " << path << ": " << file.problem << "\n";
            return false;
        }
        std::string why;
        if (!fileio::read_open_input(file.fd, path, fileio::kMaxBinaryBytes, "a runtime", runtime, why)) {
            std::cerr << "tlc: cannot read the runtime " << path << ": " << why << "\n";
            return false;
        }
        if (runtime.bytes.empty()) {
            std::cerr << "tlc: the runtime " << path << " is empty\n";
            return false;
        }
        return true;
    }
    std::cerr << "tlc: no runtime found (tlrun, looked for as";
    for (const std::string& path : candidates) std::cerr << " " << path;
    std::cerr << "); name one with --runtime\n";
    return false;
}

// --code: the code, and with --data the DATA area, each written in full before either
// replaces its target.
bool write_code(const Options& o, const tlc::Result& result, const fileio::Input& source) {
    fileio::Output code, data;
    std::string why;
    if (!o.data.empty() && !data.prepare(o.data, result.data, fileio::Kind::plain, {&source}, why))
        return write_failed(o.data, why);
    if (o.data.empty() && !result.data.empty())
        std::cerr << "tlc: warning: the program has DATA items; write them with --data DATA\n";
    if (!code.prepare(o.output, result.code, fileio::Kind::plain, {&source}, why)) return write_failed(o.output, why);
    if (!o.data.empty() && code.same_target(data)) return write_failed(o.output, "-o and --data name the same file");
    if (!o.data.empty() && !data.commit(why)) return write_failed(o.data, why);
    return code.commit(why) || write_failed(o.output, why);
}

// --run: the signals tlc passes on to the program, and what the handler saw.
constexpr int kPassedSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t g_run_child = 0;
volatile std::sig_atomic_t g_run_signal = 0;

void pass_signal_on(int sig) {
    int saved = errno;
    if (!g_run_signal) g_run_signal = sig;
    if (g_run_child > 0) kill(pid_t(g_run_child), sig);
    errno = saved;
}

// The program's name in its folder: the source's, without folders and extension.
std::string program_name(const std::string& source) {
    std::string name = source.substr(source.rfind('/') + 1);
    if (std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name.empty() || name == "." || name == ".." ? "program" : name;
}

// Writes the image into a private folder (mkdtemp) and runs it as a child. SIGINT,
// SIGTERM and SIGHUP are passed on to the child; once it has ended, the image and the
// folder are removed and tlc ends the way the child did, or by the signal tlc got.
int run_program(bc::Bytes image, const Options& o) {
    sigset_t passed, before;
    sigemptyset(&passed);
    for (int sig : kPassedSignals) sigaddset(&passed, sig);
    // Until the child's pid is known the signals wait; then the handler passes them on.
    sigprocmask(SIG_BLOCK, &passed, &before);
    struct sigaction sa {};
    sa.sa_handler = pass_signal_on;
    sa.sa_mask = passed;
    for (int sig : kPassedSignals) sigaction(sig, &sa, nullptr);

    const char* tmpdir = std::getenv("TMPDIR");
    std::string dir = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/tlc-run.XXXXXX";
    std::string path, why;
    int status = -1;
    if (!mkdtemp(dir.data())) {
        std::cerr << "tlc: cannot make a folder for the program in " << dir.substr(0, dir.rfind('/')) << ": "
                  << std::strerror(errno) << "\n";
        dir.clear();
    } else if (path = dir + "/" + program_name(o.source);
               !fileio::write_output(path, image, fileio::Kind::program, {}, why)) {
        write_failed(path, why);
        path.clear();
    } else {
        bc::Bytes().swap(image);
        std::vector<char*> argv{path.data()};
        for (const std::string& a : o.run_args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            for (int sig : kPassedSignals) signal(sig, SIG_DFL);
            sigprocmask(SIG_SETMASK, &before, nullptr);
            execv(path.c_str(), argv.data());
            std::fprintf(stderr, "tlc: cannot run %s: %s\n", path.c_str(), std::strerror(errno));
            _exit(127);
        }
        if (pid < 0) {
            std::cerr << "tlc: cannot start the program: " << std::strerror(errno) << "\n";
        } else {
            g_run_child = pid;
            // SIGQUIT from the terminal reaches the child too; tlc outlives it to clean up.
            signal(SIGQUIT, SIG_IGN);
            sigprocmask(SIG_UNBLOCK, &passed, nullptr);
            // Waited for without reaping, so that the pid passed a signal is still the child's.
            siginfo_t info{};
            while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
            }
            sigprocmask(SIG_BLOCK, &passed, nullptr);
            g_run_child = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (!path.empty()) unlink(path.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
    int sig = g_run_signal ? int(g_run_signal) : status != -1 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (sig) {
        signal(sig, SIG_DFL);
        raise(sig);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        return 128 + sig;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--version") {
            std::cout << "tlc " PROJECT_VERSION_TEXT "\n";
            return 0;
        }
        if (a == "-o") {
            if (!value(o.output)) return usage_error("-o needs a file name");
        } else if (a == "--runtime") {
            if (!value(o.runtime)) return usage_error("--runtime needs a file name");
        } else if (a == "--data") {
            if (!value(o.data)) return usage_error("--data needs a file name");
        } else if (a == "--code") {
            o.code = true;
        } else if (a == "--listing") {
            o.listing = true;
        } else if (a == "--run") {
            o.run = true;
            if (i + 1 >= argc) return usage_error("--run needs a source file");
            o.source = argv[++i];
            for (++i; i < argc; ++i) o.run_args.push_back(argv[i]);
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage_error("unknown option " + a);
        } else if (o.source.empty()) {
            o.source = a;
        } else {
            return usage_error("more than one source file");
        }
    }
    if (o.source.empty()) return usage_error("no source file");
    if (o.run && (o.code || !o.output.empty())) return usage_error("--run writes no file: no -o or --code with it");
    if (!o.run && o.output.empty()) return usage_error("no output file: give -o FILE");
    if (!o.code && !o.data.empty()) return usage_error("--data goes with --code");
    return -1;
}

int run(int argc, char** argv) {
    Options o;
    int early = parse_options(argc, argv, o);
    if (early >= 0) return early;

    fileio::Input source;
    tlc::Result result;
    if (!compile_file(o, source, result)) return 1;
    if (o.code) return write_code(o, result, source) ? 0 : 1;

    // The parts are let go as soon as the next one is made, so that memory holds the
    // source or the image, not both (the inputs' identities stay for the output checks).
    fileio::Bytes().swap(source.bytes);
    fileio::Input runtime;
    if (!load_runtime(o, runtime)) return 1;
    bc::Bytes image = bc::bind_image(runtime.bytes, result.code, result.data);
    fileio::Bytes().swap(runtime.bytes);
    tlc::Result().listing.swap(result.listing);
    bc::Bytes().swap(result.code);
    bc::Bytes().swap(result.data);
    if (o.run) return run_program(std::move(image), o);
    std::string why;
    if (fileio::write_output(o.output, image, fileio::Kind::program, {&source, &runtime}, why)) return 0;
    write_failed(o.output, why);
    return 1;
}

}  // namespace

// Nothing a failure throws (memory running out included) reaches the user as an abort.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "tlc: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "tlc: " << e.what() << "\n";
    }
    return 1;
}

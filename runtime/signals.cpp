#include "runtime/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/context.h"

namespace rt {

volatile std::sig_atomic_t g_pending_signal = 0;
static constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
static int g_wake[2] = {-1, -1};

extern "C" void record_signal(int sig) {
    if (!g_pending_signal) g_pending_signal = sig;
    if (g_wake[1] >= 0) {
        int saved = errno;
        char c = 1;
        [[maybe_unused]] ssize_t n = write(g_wake[1], &c, 1);
        errno = saved;
    }
}

void install_signal_handlers() {
    if (g_wake[0] < 0 && pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = record_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: blocking reads return so the run can end
    // SIGPIPE too: output into a closed pipe (`prog | head`) ends the run cleanly.
    for (int sig : kHandledSignals) sigaction(sig, &sa, nullptr);
}

void restore_default_signal_actions() {
    for (int sig : kHandledSignals) signal(sig, SIG_DFL);
}

int signal_wake_fd() { return g_wake[0]; }

void check_signal(Runtime& rt) {
    (void)rt;
    if (int sig = g_pending_signal) throw ProgramEnd{128 + sig, sig};
}

}  // namespace rt

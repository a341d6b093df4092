#include "runtime/allegro_start.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include <allegro.h>

#include "runtime/signals.h"

namespace rt {

namespace {

// The signals whose handlers Allegro's X11 system replaces at init.
constexpr int kAllegroSignals[] = {SIGINT, SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGTERM};

bool start_with(int system_id) {
    if (system_driver) return true;  // already started
    struct sigaction saved[std::size(kAllegroSignals)];
    for (std::size_t i = 0; i < std::size(kAllegroSignals); ++i) sigaction(kAllegroSignals[i], nullptr, &saved[i]);
    bool ok = install_allegro(system_id, &errno, atexit) == 0;
    for (std::size_t i = 0; i < std::size(kAllegroSignals); ++i) sigaction(kAllegroSignals[i], &saved[i], nullptr);
    install_signal_handlers();
    return ok;
}

}  // namespace

bool start_allegro() { return start_with(SYSTEM_AUTODETECT); }
bool start_allegro_headless() { return start_with(SYSTEM_NONE); }

}  // namespace rt

#include "runtime/host_services.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace rt {

double monotonic_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

namespace {

class SystemClock : public Clock {
public:
    double monotonic_seconds() override { return monotonic_now(); }
    std::int64_t calendar_seconds() override { return std::int64_t(std::time(nullptr)); }
    void sleep_for(double seconds) override {
        if (!(seconds > 0)) return;
        if (seconds > 86400.0) seconds = 86400.0;
        timespec ts{};
        ts.tv_sec = time_t(seconds);
        ts.tv_nsec = long((seconds - std::floor(seconds)) * 1e9);
        nanosleep(&ts, nullptr);  // a signal ends it early, as wanted
    }
};

class SystemShell : public Shell {
public:
    void run(const std::string& command_line) override { [[maybe_unused]] int r = std::system(command_line.c_str()); }
};

class ProcessEnvironment : public Environment {
public:
    std::optional<std::string> get(const std::string& name) override {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    }
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }
std::unique_ptr<Shell> make_system_shell() { return std::make_unique<SystemShell>(); }
std::unique_ptr<Environment> make_process_environment() { return std::make_unique<ProcessEnvironment>(); }

}  // namespace rt

// libFuzzer entry: the input is a program (see fuzz_runner.h for its layout).
//
// Besides its statement budget, every run has a time budget: a statement can be
// legitimately costly (a DIM of millions of elements, a text of 16 MB), and a program
// repeating one in a loop would otherwise be reported as a hang. The budget is
// checked on every allocation, which such statements make, through the sanitizer's
// allocation hook; it runs on the interpreter's thread and only ends the run before
// its next statement. A statement that runs long by itself still meets -timeout.
#include <sanitizer/allocator_interface.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_runner.h"

namespace {

constexpr double kRunSeconds = 2.0;
double g_deadline = 0;  // monotonic seconds; 0 outside a run

double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void on_allocation(const volatile void*, std::size_t) {
    if (g_deadline != 0 && now() > g_deadline) {
        g_deadline = 0;
        fuzzrun::stop_current_run();
    }
}

// The sanitizer installs a pair of hooks only, never one alone.
void on_release(const volatile void*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(on_allocation, on_release);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_deadline = now() + kRunSeconds;
    fuzzrun::run_interpreter(data, size);
    g_deadline = 0;
    return 0;
}

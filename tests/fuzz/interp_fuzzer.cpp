// libFuzzer entry: the input is a program (see fuzz_runner.h for its layout).
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzrun::run_interpreter(data, size);
    return 0;
}

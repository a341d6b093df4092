// libFuzzer entry: the input is a JPEG file loaded at depth 8 and at depth 24.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzrun::run_picture(data, size);
    return 0;
}

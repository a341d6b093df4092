// libFuzzer entry: the input is an MP3 file played through the engine.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzrun::run_mp3(data, size);
    return 0;
}

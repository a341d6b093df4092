// The string evaluator: reads one postfix string expression from the program stream,
// up to and including its terminator (29); writes its text into `out` (replacing it)
// and returns the truth value (-1 or 0) left in entry 0 of the shared truth stack.
#pragma once

#include <cstdint>
#include <string>

namespace rt {
struct Runtime;
std::int32_t eval_string(Runtime& rt, std::string& out);
}  // namespace rt

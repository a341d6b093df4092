// The string evaluator: reads one postfix string expression from the program stream,
// up to and including its terminator; writes its text into `out` (replacing it)
// and returns the truth value (-1 or 0) left in entry 0 of the shared truth stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rt {
struct Runtime;
std::int32_t eval_string(Runtime& rt, std::string& out);

// Texts up to this size are not measured against the text limit or the budget of all
// live texts when they are pushed or joined; only larger ones are.
constexpr std::size_t kLargeText = std::size_t(1) << 16;

}  // namespace rt

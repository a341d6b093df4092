// The string evaluator: reads one postfix string expression from the program stream,
// up to and including its terminator (29); writes its text into `out` (replacing it)
// and returns the truth value (-1 or 0) left in entry 0 of the shared truth stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace rt {
struct Runtime;
std::int32_t eval_string(Runtime& rt, std::string& out);

// Texts up to this size are never cut when pushed or joined (neither the text limit
// nor the budget of all live texts can come into play below it).
constexpr std::size_t kLargeText = std::size_t(1) << 16;

// Reads a string expression and stores its text into string scalar `index` by the
// string store rule (the target looked up once the text exists), as eval_string into
// a buffer and then VariableStore::store_string would. The commonest expressions are
// taken where their text already is, with no buffer and no copy but the store's.
void eval_string_into_scalar(Runtime& rt, std::uint16_t index);
}  // namespace rt

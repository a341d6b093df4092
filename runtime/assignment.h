// Assignment's parts that the statement loop calls without the handler.
#pragma once

#include <cstdint>

#include "expr/string_store.h"

namespace rt {

struct Runtime;

// The string expression at the stream's position, stored into string scalar `index`.
inline void assign_string_scalar(Runtime& rt, std::uint16_t index) { eval_string_into_scalar(rt, index); }

}  // namespace rt

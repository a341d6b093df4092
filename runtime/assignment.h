// Assignment's parts that the statement loop calls without the handler.
#pragma once

#include <cstdint>

namespace rt {

struct Runtime;

// The string expression at the stream's position, stored into string scalar `index`.
void assign_string_scalar(Runtime& rt, std::uint16_t index);

}  // namespace rt

// The numeric evaluator: reads one postfix numeric expression from the program
// stream, up to and including its terminator, and returns its value.
#pragma once

namespace rt {
struct Runtime;
double eval_numeric(Runtime& rt);
}  // namespace rt

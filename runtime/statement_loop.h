// The statement loop (runtime/statement_loop.cpp).
#pragma once

namespace rt {

struct Runtime;

// Runs statements from the stream's position until END or the end of the file (it
// returns), or until a handler ends the run (ProgramEnd propagates).
void statement_loop(Runtime& rt);

}  // namespace rt

// Pieces that the terminal console's files share: terminal_console.cpp (start,
// termios modes, giving the terminal back), terminal_output.cpp (output rendering),
// terminal_input.cpp (keys and line input), terminal_cursor_query.cpp (where the
// cursor is at start) and terminal_exit.cpp (consoles given back at exit).
#pragma once

#include <cstddef>

namespace rt {

class TerminalConsole;

// Output is written when flush() is called or when this much is waiting.
constexpr std::size_t kOutputHighWater = 16384;

// Consoles alive, given back at exit however the process ends normally.
void register_console(TerminalConsole* c);
void unregister_console(TerminalConsole* c);

}  // namespace rt

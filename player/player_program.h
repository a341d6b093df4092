// The MP3 player stored in the tlmp3 program image: a banner, a file-name prompt with
// HELP and QUIT, and a playing loop that answers the keys H, E, S, R and Q.
#pragma once

#include <string_view>

#include "tools/bytecode/encoder.h"

namespace player {

// The web address shown on the third banner line.
inline constexpr std::string_view kWebAddress = "www.tolrun.example";

// The program as labelled statements; jumps resolve when finished.
bc::Program player_program(std::string_view web_address = kWebAddress);

// The code bytes of the program, ready to be bound behind the runtime.
bc::Bytes player_code(std::string_view web_address = kWebAddress);

}  // namespace player

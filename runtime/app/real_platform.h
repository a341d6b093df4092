// Factories of the real platform services (the screen and the sound device are
// declared in their subsystems); only the runtime's main calls them.
#pragma once

#include <memory>

#include "graphics/allegro_screen.h"
#include "mp3/allegro_audio.h"
#include "runtime/core/platform.h"

namespace rt {

std::unique_ptr<Console> make_terminal_console(int in_fd, int out_fd);
std::unique_ptr<FileSystem> make_real_file_system();

}  // namespace rt

// Factories of the real platform services; only the runtime's main calls them.
#pragma once

#include <memory>

#include "runtime/platform.h"

namespace rt {

std::unique_ptr<Console> make_terminal_console(int in_fd, int out_fd);
std::unique_ptr<FileSystem> make_real_file_system();
std::unique_ptr<Screen> make_allegro_screen();
std::unique_ptr<AudioDevice> make_allegro_audio();

}  // namespace rt

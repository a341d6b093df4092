// Weak placeholders so the tree links while subsystems are being written; every real
// definition overrides its placeholder. Removed once all handlers exist.
#include <memory>

#include "graphics/screen.h"
#include "mp3/audio_device.h"
#include "runtime/convert.h"
#include "runtime/handlers.h"
#include "runtime/real_platform.h"

namespace rt {

#define STATEMENT(group, code, name, operands) \
    __attribute__((weak)) void stmt_##name(Runtime&) {}
#define NUMERIC_FUNCTION(group, code, name, arguments) \
    __attribute__((weak)) double fn_##name(Runtime&) { return 0.0; }
#define STRING_FUNCTION(group, code, name, arguments) \
    __attribute__((weak)) void fn_##name(Runtime&, std::string& out) { out.clear(); }
#include "runtime/opcodes.def"

__attribute__((weak)) std::int32_t text_to_long(std::string_view) { return 0; }
__attribute__((weak)) double text_to_double(std::string_view) { return 0.0; }

__attribute__((weak)) std::unique_ptr<Console> make_terminal_console(int, int) { return nullptr; }
__attribute__((weak)) std::unique_ptr<FileSystem> make_real_file_system() { return nullptr; }
__attribute__((weak)) std::unique_ptr<Screen> make_allegro_screen() { return nullptr; }
__attribute__((weak)) std::unique_ptr<AudioDevice> make_allegro_audio() { return nullptr; }

}  // namespace rt

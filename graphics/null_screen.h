// A screen that never has a bitmap: every graphics mode fails, nothing is drawn and
// POINT reads -1. For the fuzzer and for runs without graphics.
#pragma once

#include <memory>

#include "graphics/screen.h"

namespace rt {

std::unique_ptr<Screen> make_null_screen();

}  // namespace rt

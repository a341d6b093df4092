// Down and within its own folder only.
#include "graphics/screen.h"
#include "runtime/allegro/allegro_start.h"
#include "runtime/core/context.h"

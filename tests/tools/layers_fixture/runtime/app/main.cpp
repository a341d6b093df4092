// The top may include every layer.
#include "graphics/screen.h"
#include "runtime/interpreter.h"
#include <allegro.h>

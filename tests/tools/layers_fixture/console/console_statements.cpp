// Sideways: one subsystem reaches into another.
#include "graphics/screen.h"
#include "expr/numeric_eval.h"

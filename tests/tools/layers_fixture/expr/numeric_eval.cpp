// Upward: an evaluator reaches the statement layer.
#include "runtime/core/context.h"
#include "runtime/statement_loop.h"

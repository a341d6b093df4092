// Handler declarations for every statement and function of the code list.
// Each is defined in its subsystem's folder: stmt_PRINT in console/, fn_MID in expr/.
#pragma once

#include <array>
#include <string>

#include "runtime/bytecodes.h"

namespace rt {

struct Runtime;

using StatementHandler = void (*)(Runtime&);
using NumericFunction = double (*)(Runtime&);
using StringFunction = void (*)(Runtime&, std::string& out);

#define STATEMENT(group, code, name, operands) void stmt_##name(Runtime& rt);
#define NUMERIC_FUNCTION(group, code, name, arguments) double fn_##name(Runtime& rt);
#define STRING_FUNCTION(group, code, name, arguments) void fn_##name(Runtime& rt, std::string& out);
#include "runtime/opcodes.def"

template <typename T>
using CodeTable = std::array<std::array<T, 256>, code::last_group + 1>;

// Dispatch tables indexed by [group][code]; nullptr where there is nothing.
extern const CodeTable<StatementHandler> kStatements;
extern const CodeTable<NumericFunction> kNumericFunctions;
extern const CodeTable<StringFunction> kStringFunctions;

}  // namespace rt

// The dispatch tables, built from the one code list.
#include "runtime/handlers.h"

namespace rt {

static constexpr CodeTable<StatementHandler> make_statements() {
    CodeTable<StatementHandler> t{};
#define STATEMENT(group, code, name, operands) t[group][code] = &stmt_##name;
#include "runtime/opcodes.def"
    return t;
}

static constexpr CodeTable<NumericFunction> make_numeric_functions() {
    CodeTable<NumericFunction> t{};
#define NUMERIC_FUNCTION(group, code, name, arguments) t[group][code] = &fn_##name;
#include "runtime/opcodes.def"
    return t;
}

static constexpr CodeTable<StringFunction> make_string_functions() {
    CodeTable<StringFunction> t{};
#define STRING_FUNCTION(group, code, name, arguments) t[group][code] = &fn_##name;
#include "runtime/opcodes.def"
    return t;
}

const CodeTable<StatementHandler> kStatements = make_statements();
const CodeTable<NumericFunction> kNumericFunctions = make_numeric_functions();
const CodeTable<StringFunction> kStringFunctions = make_string_functions();

}  // namespace rt

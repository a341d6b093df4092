// Storing a string expression's text into a string scalar, for assignment: the
// expression is read and its text stored by the string store rule (the target looked
// up once the text exists), as eval_string into a buffer and then
// VariableStore::store_string would. The commonest expressions, lying whole in the
// stream's buffer, are stored from where their text already is (a literal in the
// buffer, a variable's text or part of it, a variable joined with a literal), with no
// copy but the store's; each is what the evaluator would make of the bytes, short
// enough that no limit cuts it. A join of literals, scalars and the calls that read
// them in place (LEFT, RIGHT, MID, STR, CHR with numbers of the threaded evaluator) is
// built in a local buffer first. Any other expression goes to the evaluator.
#pragma once

#include <cstdint>

namespace rt {

struct Runtime;

void eval_string_into_scalar(Runtime& rt, std::uint16_t index);

// The same for the expression at p, the stream's buffer ending at `limit` (the stream
// standing anywhere before p). Where the evaluator takes the expression, a pending
// signal ends the run once the text is stored.
void store_string_expression(Runtime& rt, std::uint16_t index, const std::uint8_t* p, const std::uint8_t* limit);

}  // namespace rt

// Storing a string expression's text into a string scalar, for assignment: the
// expression is read and its text stored by the string store rule (the target looked
// up once the text exists), as eval_string into a buffer and then
// VariableStore::store_string would. The commonest expressions, lying whole in the
// stream's buffer, are stored from where their text already is (a literal in the
// buffer, a variable's text or part of it, a variable joined with a literal), with no
// copy but the store's; each is what the evaluator would make of the bytes, short
// enough that no limit cuts it. Any other expression goes to the evaluator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/bytecodes.h"
#include "runtime/core/context.h"

namespace rt {

// One function per shape (string_eval.cpp), each given the expression's first byte
// and the bytes in the buffer from there; each passes anything else to the evaluator.
void store_literal(Runtime& rt, std::uint16_t index, const std::uint8_t* p, std::ptrdiff_t avail);
void store_variable(Runtime& rt, std::uint16_t index, const std::uint8_t* p, std::ptrdiff_t avail);
void store_substring(Runtime& rt, std::uint16_t index, const std::uint8_t* p, std::ptrdiff_t avail);
void store_evaluated(Runtime& rt, std::uint16_t index);

inline void eval_string_into_scalar(Runtime& rt, std::uint16_t index) {
    const std::uint8_t* p = rt.prog.cursor();
    std::ptrdiff_t avail = rt.prog.limit() - p;
    if (avail >= 4 && rt.eval_depth < kMaxEvalDepth) {
        switch (p[0]) {
            case string_item::literal: return store_literal(rt, index, p, avail);
            case string_item::variable: return store_variable(rt, index, p, avail);
            case string_item::call: return store_substring(rt, index, p, avail);
            default: break;
        }
    }
    store_evaluated(rt, index);
}

}  // namespace rt

// Assignment: evaluate, convert to the target's type, store. The target's storage is
// looked up only after the value exists, so declarations made while evaluating count.
#include "runtime/assignment.h"

#include "expr/numeric_eval.h"
#include "expr/string_eval.h"
#include "expr/string_store.h"
#include "runtime/context.h"
#include "runtime/convert.h"
#include "runtime/handlers.h"

namespace rt {

void assign_string_scalar(Runtime& rt, std::uint16_t index) { eval_string_into_scalar(rt, index); }

void stmt_LET(Runtime& rt) {
    ProgramStream& ps = rt.prog;
    int type = ps.read_byte();
    if (type >= 11 && type <= 18) {
        std::uint16_t index = ps.read_u16();
        double v = eval_numeric(rt);
        rt.vars.set_numeric(index, convert_for_type(type, v));
    } else if (type == 10) {
        std::uint16_t index = ps.read_u16();
        eval_string_into_scalar(rt, index);
    } else if (type == 30) {
        int kind = ps.read_byte();
        if (kind != 10 && kind != 12) return;
        std::uint16_t array = ps.read_u16();
        std::int32_t element = to_int32(eval_numeric(rt));
        if (kind == 12) {
            double v = eval_numeric(rt);
            rt.vars.set_element(array, element, v);
        } else {
            TextBuffer value(rt);
            eval_string(rt, value);
            rt.vars.set_string_element(array, element, value.str());
        }
    }
}

}  // namespace rt

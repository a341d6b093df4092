// The compiler's parts, shared by its source files: the expression tree, the code
// buffer, the symbol tables, the statement rules and the Compiler that parses and
// generates code one statement at a time.
//
// How a statement is compiled: its parse routine (found by its first word in the
// statement rules, each area of the language in its own file) reads the tokens,
// builds the trees of its expressions in the arena of the statement, and writes its
// code: first the pre-statements its operands need (hoist), then its own bytes, the
// operands' items copied from the operand buffer.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/bytecodes.h"
#include "tools/bytecode/encoder.h"
#include "tools/compiler/compiler.h"
#include "tools/compiler/diagnostics.h"
#include "tools/compiler/lexer.h"
#include "tools/compiler/words.h"

namespace tlc {

// --- the code buffer: bytes, labels by number, jumps patched at the end

using Label = std::uint32_t;

class CodeBuffer {
public:
    void u8(std::uint8_t b) { bytes_.push_back(b); }
    void u16(std::uint16_t v) {
        bytes_.push_back(std::uint8_t(v));
        bytes_.push_back(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i)));
    }
    void append(const std::uint8_t* p, std::size_t n) { bytes_.insert(bytes_.end(), p, p + n); }
    void statement(rt::Opcode op) {
        bytes_.push_back(op.group);
        bytes_.push_back(op.code);
    }
    Label new_label() {
        labels_.push_back(kUnplaced);
        return Label(labels_.size() - 1);
    }
    void place(Label l) { labels_[l] = std::uint32_t(bytes_.size()); }
    void place_at(Label l, std::size_t at) { labels_[l] = std::uint32_t(at); }
    bool placed(Label l) const { return labels_[l] != kUnplaced; }
    void jump(Label l) {
        fixups_.push_back({std::uint32_t(bytes_.size()), l});
        u32(0);
    }
    std::size_t size() const { return bytes_.size(); }
    void reserve(std::size_t n) { bytes_.reserve(n); }
    // Where the code, the labels and the jumps stand, so that code written after it can
    // be moved (move_to_front).
    struct Mark {
        std::size_t at, labels, fixups;
    };
    Mark mark() const { return {bytes_.size(), labels_.size(), fixups_.size()}; }
    // The code written since `m` in two parts, [m.at, split) and [split, end): the second
    // moves in front of the first, with the labels made and placed and the jumps written
    // since `m`.
    void move_to_front(const Mark& m, std::size_t split);
    std::uint32_t offset_of(Label l) const { return labels_[l]; }
    // Patches every jump; false if one goes to a label never placed.
    bool finish();
    bc::Bytes take() { return std::move(bytes_); }

private:
    static constexpr std::uint32_t kUnplaced = 0xFFFFFFFFu;
    bc::Bytes bytes_;
    std::vector<std::uint32_t> labels_;
    struct Fixup {
        std::uint32_t at;
        Label target;
    };
    std::vector<Fixup> fixups_;
};

// --- expressions

// The static type of a value. Every number is held as a double by today's runtime;
// the type says what the value is in the language (number printing, integer rounding
// and stores depend on it). `error` is the type of an operand whose error was already
// reported: it fits anywhere, so that no second error follows from it.
enum class VType : std::uint8_t { integer, long_, single, double_, string, error };

enum class Op : std::uint8_t {
    add, subtract, multiply, divide, int_divide, power, modulo,
    equal, not_equal, less, greater, less_equal, greater_equal,
    op_and, op_or, op_xor, join,
};

// The runtime's item of an operator: numeric (\ has none) and string (a comparison or a join).
std::uint8_t numeric_code(Op op);
std::uint8_t string_code(Op op);

// The runtime type of a type's name (INTEGER, DOUBLE, ...) and the value type of a runtime type.
std::uint8_t type_of_name(std::string_view type);
VType value_type(std::uint8_t type);

// user_call: a FUNCTION or DEF FN called through its code (index: the call in
// calls_); let_in: args[1] read after args[0] is stored into the hidden variable index
// (a DEF FN's parameter); record, whole_array: a whole record or array (index: in
// record_refs_ or whole_arrays_), only as an argument or the value of a record;
// temp: its operand computed once into a hidden number before the statement (an
// operand that a lowered function reads more than once); routine: a value computed
// by a support routine before the statement (its name in `text`); file_read:
// INPUT$(count, file), a text a pre-statement reads from a file.
enum class Ex : std::uint8_t {
    number, text, num_var, str_var, num_elem, str_elem, call, negate, op_not, binary,
    user_call, let_in, record, whole_array, temp, routine, file_read,
};

struct Expr {
    Ex kind = Ex::number;
    VType type = VType::double_;
    Op op = Op::add;
    bool string_condition = false;  // see is_string_condition
    std::uint8_t var_type = 0;      // num_var: its type code
    std::uint8_t nargs = 0;
    bool stored = false;            // let_in: its argument is stored (a second hoist stores it not again)
    std::uint16_t index = 0;        // variable or array index
    std::uint16_t hoisted = kNotHoisted;  // the hidden number (or string) a pre-statement computed it into
    int line = 0, col = 0;
    int height = 1;  // of the tree: bounds every walk over it
    double number = 0;
    std::string_view text;
    const FunctionForm* fn = nullptr;
    Expr* args[3] = {};  // operands, subscript, arguments

    static constexpr std::uint16_t kNotHoisted = 0xFFFF;
    bool is_string() const { return type == VType::string; }
    bool is_error() const { return type == VType::error; }
    // Fits where a number (or a text) is needed.
    bool numeric_ok() const { return type != VType::string; }
    bool string_ok() const { return type == VType::string || type == VType::error; }
};

// A comparison of texts, or texts' comparisons joined by AND and OR: the runtime's
// string truth values compute these in one string expression.
inline bool is_string_condition(const Expr& e) { return e.string_condition; }

// Expression nodes of the statement being compiled: allocated from blocks, released
// together when the statement's code is written.
class ExprArena {
public:
    Expr* make();
    std::size_t mark() const { return used_; }
    void release(std::size_t mark) { used_ = mark; }
    // Text that a folded constant owns (a join of literals), kept with the nodes.
    std::string_view keep(std::string text);

private:
    static constexpr std::size_t kBlock = 256;
    std::vector<std::unique_ptr<Expr[]>> blocks_;
    std::size_t used_ = 0;
    std::deque<std::string> texts_;  // a deque: the views given out stay valid as it grows
};

// A statement's operand: its items and terminator in the operand buffer.
struct Operand {
    std::uint32_t begin = 0, end = 0;
};

// --- symbols

struct Scalar {
    bool is_string = false;
    std::uint8_t type = rt::type_code::f64;
    std::uint16_t index = 0;
    std::uint32_t fixed_length = 0;  // strings: 0 growable
};

constexpr int kMaxDimensions = 8;

// An array is one array of the runtime, whatever its dimensions: the element
// (i1, i2, ..., ik) is at ((i1 * n2 + i2) * n3 + i3) ... + ik, where nd is the count of
// dimension d, and the runtime array's own bounds are that index of the lower and of
// the upper bounds. The bounds are constants when the array's first DIM gives constants
// and no code needed them before (a static array); otherwise hidden variables that every
// DIM sets (the lower and upper bound of each dimension, then n2 ... nk).
struct Array {
    bool is_string = false;
    std::uint16_t index = 0;
    std::uint8_t dims = 0;                   // 0 until a DIM or a use says
    std::uint8_t type = rt::type_code::f32;  // the elements' declared type (they hold doubles)
    std::uint32_t fixed_length = 0;          // STRING * n elements
    bool fixed_bounds = false;               // lower and upper hold the bounds
    bool dimensioned = false;                // a DIM was compiled, or it is implicit
    bool shape_used = false;                 // code needed its bounds before its first DIM
    bool implicit = false;                   // made by its first use, DIMmed at the start
    std::int32_t lower[kMaxDimensions] = {}, upper[kMaxDimensions] = {};
    std::uint16_t bound_vars = 0xFFFF;       // not fixed: lower, upper of each dimension, then n2 ...
    Array* origin = nullptr;                 // an array parameter: the array it stands for
    bool stand_in = false;                   // the parameter of a body nothing calls: any shape
};

// A CONST: its folded value.
struct Constant {
    bool is_string = false;
    VType type = VType::double_;
    double number = 0;
    std::string text;
};

// Thrown after an error has been reported: the statement is abandoned.
struct StatementError {};

// --- blocks

// A FOR loop compiled without the runtime's FOR record: its limit and step are
// literals or hidden variables, its test a plain comparison made before the increment
// (so an INTEGER loop to 32767 ends). At the FOR: the limit, the step, the start, the
// first test (which skips the loop), a GOTO to the body over the increment; at the
// NEXT: one IF that leaves the loop or goes back to the increment.
struct CountedLoop {
    std::uint16_t var = 0;
    std::uint8_t type = rt::type_code::f64;
    bool limit_literal = false, step_literal = true;
    double limit = 0, step = 1;
    std::uint16_t limit_var = 0, step_var = 0;
    bool in_variables = false;  // limit and step also kept in hidden variables
    bool variables_made = false;
    Label incr = 0, body = 0;
};

// Where a compile reads differently from its first reading: the classic dialect's
// crunched keywords, the structured FOR loops that something leaves or enters other
// than through their test (compiled counted).
struct CompileOptions {
    bool crunched = false;
    std::vector<std::uint64_t> counted_fors;  // positions: line << 32 | col
    bool return_to_line = false;             // the program has RETURN to a line
};

enum class Block : std::uint8_t { none, for_loop, while_loop, do_loop, if_block, select_block };

struct OpenBlock {
    OpenBlock(Block k, int l, int c) : kind(k), line(l), col(c) {}
    Block kind;
    int line, col;
    bool broken = false;  // its opening statement had an error: its closer matches quietly
    Label top = 0, next = 0, end = 0;  // loop head, next branch or test, the exit
    bool has_next = false;
    // FOR
    std::string_view var_name;
    std::uint16_t var = 0;
    std::uint8_t var_type = 0;
    bool step_in_variable = false;  // the step: a hidden variable, or a literal
    std::uint16_t step_var = 0;
    double step_value = 1;
    // FOR without the runtime's record (counted), and the loop's place among the
    // structured FOR loops (for the check that nothing leaves a recorded loop)
    bool counted = false;
    CountedLoop loop;
    int loop_node = 0;
    // SELECT
    bool select_string = false;
    std::uint16_t select_var = 0;
    bool seen_case = false, seen_else = false;
};

// --- procedures, arrays and records: their declarations

// A field of a record type, nested records flattened: POS.X for the field X of a
// field POS.
struct RecordField {
    std::string_view path;
    std::uint8_t type = rt::type_code::f64;
    std::uint32_t length = 0;  // STRING * n
    std::uint32_t size = 0;    // bytes in a file
};

struct RecordType {
    std::string_view name;
    std::vector<RecordField> fields;
    // Each field that is itself a record: its path, its type and its first field here.
    struct Part {
        std::string_view path;
        const RecordType* type;
        std::size_t first;
    };
    std::vector<Part> parts;
    std::uint32_t size = 0;
    // The names of fields whose line had an error: a use of one is not reported again.
    std::vector<std::string_view> broken;
};

// A record variable: one scalar per field (named NAME.PATH, as a program writes it).
struct RecordVar {
    const RecordType* type = nullptr;
    std::vector<Scalar> fields;
};

// An array of records: one array per field, all of one shape.
struct RecordArray {
    const RecordType* type = nullptr;
    std::vector<Array*> fields;
};

// A whole record or part of one: the fields [first, first + count) of `outer`; of a
// record variable, or of an element of an array of records.
struct RecordRef {
    const RecordType* type = nullptr;   // what it is (a part's own type); none: one field
    const RecordType* outer = nullptr;  // the variable's type
    std::size_t first = 0, count = 0;
    const RecordVar* var = nullptr;
    const RecordArray* array = nullptr;
    Expr* subscript = nullptr;
    int line = 0, col = 0;
};

enum class ProcKind : std::uint8_t { sub, function, def_fn };

struct Parameter {
    std::string_view name;       // with its suffix
    std::string_view type_name;  // after AS, or empty
    bool array = false;
    int line = 0, col = 0;
};

// How a parameter is passed: through transfer variables the caller fills before its
// GOSUB and reads back after it (a record through one per field); an array is the
// caller's own (the body is compiled once per set of arrays it is called with).
struct ParamSlot {
    enum Kind : std::uint8_t { one, fields_of_record, array_of } kind = one;
    Scalar slot;
    std::vector<Scalar> fields;
    const RecordType* record = nullptr;  // a record, or an array of records
    bool is_string = false;              // an array
    std::uint8_t type = 0;               // a scalar's, or an array's elements'
};

struct Procedure;

// One compiled body of a procedure, for one set of actual arrays.
struct ProcInstance {
    std::vector<const void*> binding;  // the Array or RecordArray of each array parameter
    Label entry = 0;
    bool compiled = false;
};

struct Procedure {
    ProcKind kind = ProcKind::sub;
    std::string_view name;  // upper case, with its suffix
    std::vector<Parameter> params;
    bool is_static = false;
    bool single_line = false;  // DEF FN ... = expression
    bool header_ok = false;    // the pre-scan could read its header
    int line = 0, col = 0;     // its first word
    std::size_t line_start = 0;
    std::size_t body = 0;      // single-line DEF FN: the expression
    int body_line = 0, body_col = 0;
    std::size_t end = 0;       // the line end of its END line; 0: not found
    int end_line = 0;
    std::vector<std::string_view> uses;  // the names its body uses: the call graph
    std::unordered_map<std::string_view, int> labels;
    std::unordered_map<std::uint64_t, int> line_numbers;
    std::unordered_map<std::string_view, std::uint8_t> dimmed;  // arrays its DIMs declare
    bool has_data = false;
    std::uint8_t def_types[26] = {};  // DEFINT..DEFSTR where the definition stands
    bool def_types_known = false;
    bool registered = false;   // its name calls it (a second definition's does not)
    int nested = 0;            // the pre-scan: definitions open inside it (an error)
    bool recursive = false;
    bool resolved = false;
    bool resolve_failed = false;
    std::vector<ParamSlot> slots;
    Scalar result;  // a FUNCTION's value on its way back
    std::vector<std::unique_ptr<ProcInstance>> instances;
    std::unordered_map<std::string_view, Scalar> statics;
};

// A call of a FUNCTION in an expression, compiled when the expression is hoisted.
struct CallSite {
    Procedure* proc = nullptr;
    std::vector<Expr*> args;
    std::vector<bool> by_value;
    int line = 0, col = 0;
};

class Compiler;

// A statement's parse routine, found by the statement's first word.
using ParseRoutine = void (Compiler::*)(const Token& word);

struct StatementRule {
    std::string_view word;
    ParseRoutine parse;
    Block opens = Block::none;  // the block its statement opens, pushed broken if it fails
};

// Support routines: code in the runtime's own statements that the compiler adds to
// the program after its END, each once, when a statement asks for it by name.
struct SupportRoutine {
    std::string_view name;
    void (Compiler::*emit)();
};

// What the pre-scan collects before code is generated, so that a use may come before
// its definition.
struct Declarations {
    std::unordered_map<std::string_view, int> labels;             // name -> line
    std::unordered_map<std::uint64_t, int> line_numbers;          // number -> line
    // The classic dialect: every line that holds a statement starts with a line number
    // (comment lines and blank lines aside). Such a program follows Microsoft BASIC
    // where it differs visibly from the structured dialect.
    bool line_numbered = false;
};

class Compiler {
public:
    Compiler(std::string_view source, const std::string& file_name, CompileOptions options = {});
    Result run();
    bool classic() const { return declarations_.line_numbered; }
    // After a run without errors: the structured FOR loops that must be counted, and
    // whether a RETURN to a line was seen (its GOSUBs need a second run).
    std::vector<std::uint64_t> loops_to_count() const;
    bool returns_to_a_line() const { return !return_targets_.empty(); }

    // The statement rules of every area of the language (one file each).
    static std::span<const StatementRule> console_rules();
    static std::span<const StatementRule> control_rules();
    static std::span<const StatementRule> declaration_rules();
    static std::span<const StatementRule> file_rules();
    static std::span<const StatementRule> input_rules();
    static std::span<const StatementRule> device_rules();
    static std::span<const StatementRule> number_rules();
    static std::span<const StatementRule> printing_rules();
    static std::span<const SupportRoutine> support_routines();
    static std::span<const SupportRoutine> number_support_routines();
    static std::span<const SupportRoutine> procedure_support_routines();
    // The support routine of that name, in any area's table.
    static const SupportRoutine* find_support(std::string_view name);
    // The rule of a statement's first word, if it has one.
    static const StatementRule* rule_for(const Word* w);

private:
    // --- token stream (parser.cpp)
    const Token& peek(std::size_t ahead = 0);
    Token next();
    bool at_op(std::string_view op) { return peek().kind == Tok::Op && peek().text == op; }
    bool at_word(std::string_view word) { return peek().kind == Tok::Name && peek().text == word; }
    std::optional<Op> at_comparison();  // the comparison operator next, not taken
    bool accept_op(std::string_view op);
    bool accept_word(std::string_view word);
    void expect_op(std::string_view op);
    void expect_word(std::string_view word);
    std::string_view expect_name();
    bool is_name(const Token& t) const;  // a name that may be a variable
    bool at_statement_end();
    [[noreturn]] void fail(const Token& at, std::string message);
    [[noreturn]] void fail_at(int line, int col, std::string message);
    [[noreturn]] void fail_here(std::string message) { fail(peek(), std::move(message)); }
    // An error reported without abandoning the statement (a type mismatch).
    void error(int line, int col, std::string message);
    void error(const Token& at, std::string message) { error(at.line, at.col, std::move(message)); }
    [[noreturn]] void unavailable(const Token& at);
    const Token& skip_statement();

    // --- program structure (parser.cpp)
    void prescan();
    void parse_program();
    void parse_line();
    void statements_until_line_end();
    void statement();
    void recover(const StatementRule* rule, const Token& word, const Token& last);
    void define_label(const Token& at);
    Label label_ref(const Token& at);
    Label label_for_name(std::string_view name);
    Label label_for_number(std::uint64_t n);
    void close_blocks_at_end();

    // --- expressions (expressions.cpp)
    Expr* node(Ex kind, VType type, const Token& at);
    Expr* expression();
    Expr* subexpression(int limit);
    Expr* numeric_expression();
    Expr* string_expression();
    Expr* unary();
    Expr* primary();
    Expr* name_expression(const Token& name);
    Expr* call(const FunctionForm& fn, const Token& name);
    Expr* binary(Op op, Expr* a, Expr* b, const Token& at);
    bool single_arithmetic(Op op, VType type) const;
    Expr* number_node(double v, const Token& at, VType type = VType::double_);
    Expr* text_node(std::string_view text, const Token& at);
    void set_height(Expr& e, int line, int col);

    // --- code of expressions (codegen.cpp)
    Operand num(Expr& e);
    Operand str(Expr& e);
    Operand condition_str(Expr& e);
    Operand literal(double v);
    Operand argument(Expr& e, char shape);
    void hoist(Expr& e);
    void hoist_condition(Expr& e);
    void num_items(const Expr& e);
    void str_items(const Expr& e);
    void condition_items(const Expr& e);
    void literal_items(double v);
    int depth(const Expr& e) const;
    int condition_depth(const Expr& e, int& left) const;
    void check_depth(const Expr& e);
    void put(Operand o) { code_.append(ops_.data() + o.begin, o.end - o.begin); }
    Operand begin_operand() const { return {std::uint32_t(ops_.size()), 0}; }
    Operand end_operand(Operand o) {
        ops_.push_back(rt::marker::terminator);
        o.end = std::uint32_t(ops_.size());
        return o;
    }
    // A condition: jump to target when it is false, or when it is true.
    void jump_unless(Expr& cond, Label target);
    void jump_if(Expr& cond, Label target);
    std::uint16_t temp_number();

    // --- statements' code (codegen.cpp)
    void emit_let(std::uint8_t type, std::uint16_t index, Operand value);
    void emit_let_string(std::uint16_t index, Operand value);
    void emit_let_element(bool string, std::uint16_t array, Operand subscript, Operand value);
    void emit_if_not(bool string, Operand cond, Label target);
    void emit_goto(Label target);
    void emit_gosub(Label target);
    void emit_print(bool string, Operand value);
    void emit_line_end();
    void emit_end() { code_.u8(rt::marker::end); }
    void emit_dim_numeric(std::uint16_t index);
    void emit_for_literal(std::int16_t step);
    Label support(std::string_view name);

    // --- symbols (symbols.cpp)
    Scalar& scalar(std::string_view name, const Token& at);
    Scalar& scalar(std::string_view name, int line, int col);
    Scalar& hidden_number(std::string_view name);
    Scalar& hidden_string(std::string_view name);
    std::uint16_t fresh_number();  // a hidden number of its own
    std::uint16_t select_variable(int depth, bool is_string);
    const Array* find_array(std::string_view name) const;
    Array& declare_array(std::string_view name, bool is_string, const Token& at);
    void declare_scalar(std::string_view name, std::string_view type, std::uint32_t length, const Token& at);
    std::uint8_t suffix_type(char suffix) const;
    std::uint16_t new_index(bool is_string, bool array, int line, int col);

    // --- assignment targets (declarations.cpp)
    struct Target {  // an assignment, INPUT, READ, GET or PUT target
        bool is_string = false;
        bool element = false;
        std::uint8_t type = 0;
        std::uint16_t index = 0;
        Expr* subscript = nullptr;
        int line = 0, col = 0;
        std::uint8_t elem_type = 0;      // an element: the array's element type
        std::uint32_t fixed_length = 0;  // a STRING * n: every store pads to n
        const RecordRef* record = nullptr;  // a whole record
    };
    Target target();
    void put_ref(const Target& t, Operand subscript);  // the reference's bytes
    Operand subscript_of(Target& t);
    void store(Target& t, Expr& value);

    // --- the statement rules' routines: console.cpp
    void line_statement(const Token& word);
    void locate_statement(const Token& word);
    void color_statement(const Token& word);
    std::vector<Expr*> optional_operands(std::size_t count);
    // control.cpp
    void if_statement(const Token& word);
    void elseif_statement(const Token& word);
    void else_statement(const Token& word);
    void end_if(const Token& at);
    void end_statement(const Token& word);
    void stop_statement(const Token& word);
    void for_statement(const Token& word);
    void next_statement(const Token& word);
    void while_statement(const Token& word);
    void wend_statement(const Token& word);
    void do_statement(const Token& word);
    void loop_statement(const Token& word);
    void exit_statement(const Token& word);
    void select_statement(const Token& word);
    void case_statement(const Token& word);
    void goto_statement(const Token& word);
    void gosub_statement(const Token& word);
    void return_statement(const Token& word);
    void on_statement(const Token& word);
    void branch_target();  // a label or line number after THEN or ELSE: a GOTO
    void push_block(OpenBlock b);
    // The innermost open block, which must be of `kind`; else the statement fails
    // with `message` (ELSE without IF, NEXT without FOR, ...).
    OpenBlock& current_block(Block kind, const Token& at, const char* message);
    OpenBlock* innermost(Block kind, std::size_t* position = nullptr);
    Expr* selector(const OpenBlock& b, const Token& at);
    // declarations.cpp
    void let_statement(const Token& word);
    void assignment();
    void const_statement(const Token& word);
    void data_statement(const Token& word);
    void data_items(const Token& data);
    void read_statement(const Token& word);
    void restore_statement(const Token& word);
    void swap_statement(const Token& word);
    // devices.cpp: the statements read by their source form, LINE's boxes
    void form_statement(const Token& word);
    void line_graphics(const Token& word);
    void coordinate_pair(Operand& x, Operand& y);
    void beep_statement(const Token& word);
    void key_statement(const Token& word);
    void preset_statement(const Token& word);

    std::string_view source_;
    Diagnostics diag_;
    std::unique_ptr<char[]> upper_;  // the names of the source in upper case, for every lexer
    Lexer lexer_;
    Lexer* lex_ = &lexer_;  // the program's, or a support text's
    Token ahead_[4];
    std::size_t ahead_first_ = 0, ahead_count_ = 0;
    Token last_;  // the token most recently taken

    CodeBuffer code_;
    std::vector<std::uint8_t> ops_;  // operands of the statement being compiled
    ExprArena arena_;
    bc::Bytes data_;
    std::vector<ListingEntry> listing_;
    Declarations declarations_;

    std::unordered_map<std::string_view, Scalar> scalars_;           // by name with suffix
    std::unordered_map<std::string_view, std::string_view> declared_;  // bare name -> the name holding its DIM AS
    std::unordered_map<std::string_view, Array> arrays_;
    std::unordered_map<std::string_view, Constant> constants_;
    std::vector<std::uint16_t> temps_;  // the hidden numbers of string conditions, by their place in a statement
    std::vector<std::uint16_t> select_numbers_, select_strings_;  // SELECT CASE values, by depth
    std::vector<std::uint32_t> string_lengths_;  // by index, for the prologue; 0 growable
    std::uint16_t numbers_ = 0, strings_ = 0, num_arrays_ = 0, str_arrays_ = 0;

    struct LabelInfo {
        Label label;
        int line = 0, col = 0;  // where defined; line 0: not yet
    };
    std::unordered_map<std::string_view, LabelInfo> name_labels_;
    std::unordered_map<std::uint64_t, LabelInfo> number_labels_;
    std::vector<OpenBlock> blocks_;
    std::vector<std::pair<std::string_view, Label>> supports_;  // requested, in order
    int temps_used_ = 0;      // hidden numbers taken by the current statement
    int expr_nesting_ = 0;    // parser recursion, bounded
    int select_depth_ = 0;
    int if_nesting_ = 0;      // one-line IFs inside one-line IFs, bounded

    // --- (D) the classic dialect and control flow: classic.cpp, control.cpp
    // One FOR statement of a line-numbered program, and one NEXT variable (a slot: each
    // variable of NEXT X, Y, or a NEXT alone). The pre-scan pairs them as Microsoft
    // BASIC pairs them when a FOR runs: the first NEXT slot after the FOR that closes
    // more FORs than opened since. A FOR whose slot names another variable, or that has
    // none, is an orphan: any NEXT of its variable continues it while it is the FOR of
    // that variable that ran last (a hidden "which FOR" variable tells).
    struct ClassicFor {
        std::string_view var;
        int line = 0, col = 0;
        int slot = -1;
        bool orphan = false;
        bool compiled = false;
        CountedLoop loop;
        Label skip = 0;  // an orphan's way out when its first test fails
    };
    struct ClassicNext {
        std::string_view var;  // empty: NEXT alone
        int line = 0, col = 0;
        int pair = -1;
        Label entry = 0, after = 0;
    };
    struct ForVariable {
        std::vector<int> fors;
        int named_slots = 0;
        bool dynamic = false;  // has an orphan or a NEXT slot without a FOR
        std::uint16_t which = 0;
        bool which_made = false;
    };
    void classic_prescan();
    [[noreturn]] void unavailable_statement(const Token& word);
    Expr* logical_not(Expr* operand, const Token& at);  // expressions.cpp: NOT, and EQV and IMP
    Expr* run_time_mismatch(Expr* operand, const Token& at);
    void emit_basic_message(std::string message);
    void classic_for(const Token& at, std::string_view var_name, const Scalar& v, Expr* start, Expr* limit, Expr* step);
    void classic_next(const Token& at);
    void classic_slot(int j, const Token& at, std::string_view var_name);
    void exit_classic_for(const Token& at);
    std::uint16_t which_for(std::string_view var);
    void prepare_counted(CountedLoop& l, const Scalar& v, Expr* limit, Expr* step, bool in_variables);
    void emit_counted_start(CountedLoop& l, Expr* start, Label skip);
    void counted_value_items(const CountedLoop& l);
    void counted_ends_items(const CountedLoop& l, bool generic);
    void counted_continues_items(const CountedLoop& l);
    void emit_counted_next(const CountedLoop& l);
    void emit_counted_final(const CountedLoop& l, bool generic);
    void counted_variables(CountedLoop& l);
    void variable_items(std::uint16_t index);
    static std::uint64_t position(int line, int col) { return std::uint64_t(std::uint32_t(line)) << 32 | std::uint32_t(col); }
    CompileOptions options_;
    std::vector<ClassicFor> classic_fors_;
    std::vector<ClassicNext> classic_nexts_;
    std::unordered_map<std::uint64_t, int> classic_for_at_, classic_next_at_;
    std::unordered_map<std::string_view, ForVariable> for_variables_;
    std::vector<int> pending_classic_;  // FORs open at the statement being compiled, for EXIT FOR
    // The structured FOR loops: a tree of nesting (node 0 is outside every loop), where
    // each label and each jump to a label stands; a loop left or entered by a jump, or
    // left by RETURN, is compiled counted in a second run.
    struct LoopNode {
        int parent = 0;
        int line = 0, col = 0;
        bool leaves = false;
    };
    struct NotedJump {
        int from;
        Label to;
        bool gosub;
    };
    std::vector<LoopNode> loop_nodes_{LoopNode{}};
    std::vector<int> label_node_;        // by label: the node it was placed in, -1 none
    std::vector<bool> user_label_;       // by label: a label of the program
    std::vector<NotedJump> jumps_;
    int current_loop_node() const;
    void note_jump(Label to, bool gosub);
    void note_leaving_every_loop();
    Label user_label();
    // RETURN to a line: a RETURN that first says where to go; each GOSUB's return
    // point then jumps there (the runtime's RETURN goes back to the GOSUB).
    std::vector<Label> return_targets_;
    std::uint16_t return_to_ = 0;
    void emit_gosub_returning(Label target);
    void return_to_a_line();
    // RESTORE to a line: RESTORE, then as many items read and dropped as the DATA
    // statements of the lines before it hold (counted when the whole program is read,
    // into hidden numbers that the prologue sets).
    struct RestoreTarget {
        int line;  // the source line the label or line number stands on
        std::uint16_t count;
    };
    std::vector<RestoreTarget> restore_targets_;
    std::vector<std::pair<int, std::size_t>> data_lines_;  // source line of each DATA, items before it
    std::size_t data_items_ = 0;
    std::uint64_t line_number_ = 0;  // of the line being compiled, 0 if it has none
    void restore_statement_to(const Token& target);
    void skip_data_items();
    void restore_counts(bc::Bytes& prologue) const;
    // --- (A) numbers and printing: numbers.cpp, printing.cpp
public:
    // The value to store into a numeric target of type code `type`: rounded half to
    // even for an integer target when its static type is not integral; an element
    // (the runtime's elements are doubles) also gets its type's single rounding or
    // 16/32-bit wrap. Every numeric store (scalar, element, field) goes through it.
    Expr* stored_value(std::uint8_t type, bool element, Expr* value);
    // The type code of a name without a suffix: DEFINT..DEFSTR, else SINGLE.
    std::uint8_t default_type(std::string_view name) const;
    // Appends a text to the line PRINT is building, as a PRINT item: the console's
    // column counted, a new line first when it does not fit (INPUT's prompt may use it).
    void console_text(Expr& text);
    // Writes the text of a string variable to open file n, at its position (PRINT #
    // and WRITE # go through it).
    void write_file_text(Expr& file_number, std::uint16_t text);

    // What is known of a numeric value before it is computed: a whole number, at most
    // `bound` in magnitude, not negative.
    struct NumberFacts {
        bool whole = false;
        bool nonnegative = false;
        double bound = 1e308;
    };
    NumberFacts number_facts(const Expr& e) const;
    bool computes_fraction(const Expr& e) const;

private:
    Expr* round_whole(Expr* e);       // to a whole number as the dialect rounds, as a double
    Expr* floor_of(Expr* e);          // the floor over a double's whole range
    Expr* computed_once(Expr* e);     // e, computed once (when its statement's operands are) if it is read twice
    Expr* raw_call(std::string_view spelling, Expr* a, Expr* b = nullptr);
    Expr* hidden_read(std::string_view name, VType type);
    Expr* routine_call(std::string_view routine, VType type, Expr* a, Expr* b = nullptr);
    Expr* lower_call(Expr* e);        // a call of the language as the runtime computes it
    Expr* lower_known_call(Expr* e);
    Expr* lower_rnd(Expr* e);
    void hoist_routine(Expr& e);
    VType function_type(const FunctionForm& fn, Expr* const* args) const;
    // Compiles support text: statements of the language, hidden names written #NAME,
    // functions meaning the runtime's own (STR$ is the runtime's).
    void compile_text(std::string_view text, bool whole = true);  // whole: its blocks closed in it
    std::string_view keep_text(std::string text);
    void def_statement(const Token& word);
    void randomize_statement(const Token& word);
    void mid_statement(const Token& word);
    void prologue_let(std::string_view hidden, double value);
    // support routines
    void emit_rnd_argument();
    void emit_randomize_value();
    void emit_atn();
    void emit_radix();
    void emit_format_single();
    void emit_format_double();
    void emit_format_number();
    void emit_print_append();
    void emit_print_number(bool single);
    void emit_print_single();
    void emit_print_double();
    void emit_print_zone();
    void emit_print_tab();
    void emit_print_spc();
    void emit_print_using();
    void emit_using_literals();
    void emit_using_scan();
    void emit_using_number();
    // printing.cpp
    void print_statement(const Token& word);
    void write_statement(const Token& word);
    void cls_statement(const Token& word);
    void screen_statement(const Token& word);
    void emit_print_graphics();
    struct PrintItem {
        enum Kind : std::uint8_t { value, semicolon, comma, tab, spc } kind;
        Expr* e;  // the value, or TAB's and SPC's count
    };
    void print_items(bool file, Expr* file_number, Expr* format);
    bool print_in_one(std::vector<PrintItem>& items);
    void print_flush(bool file, Expr* file_number, bool line_end);
    Expr* format_number(Expr* value, bool write_form);
    Expr* blank_and_text(Expr* value);  // a whole number below 10^6 as PRINT shows it
    Expr* plus_zero(Expr* v);          // v + 0: a negative zero made 0, for its text
    void hoist_format(Expr& e);
    bool reads_input(const Expr& e) const;
    const Array& file_columns();
    void file_column_zero(Expr* file_number);

    std::uint8_t def_types_[26];
    bool raw_ = false;               // compiling support text
    std::vector<std::uint16_t> support_temps_;  // the support text's own temporaries
    std::vector<std::uint16_t> support_string_temps_;
    bc::Bytes prologue_;             // statements run before the program's first: the generator's state
    std::vector<std::unique_ptr<std::string>> texts_;  // support text, kept for the names it holds

    static constexpr int kMaxNesting = 200;
    static constexpr int kMaxHeight = 1000;  // operators in a chain, with the nesting
    static constexpr std::size_t kMaxBlocks = 250;
    // The prologue's DIMs: 5 bytes for each numeric scalar, at most 11 for a string,
    // 18 for each of the few hidden arrays.
    static constexpr std::size_t kMaxPrologue = 2000 * 5 + 2000 * 11 + 8 * 18;

    // --- input and files: input.cpp (INPUT, LINE INPUT, INPUT$) and files.cpp (OPEN in
    // every mode, CLOSE, SEEK, GET, PUT, INPUT #, LINE INPUT #, EOF, LOC, SEEK())
public:
    // PRINT # and WRITE # write their text with this: the text at file n's current
    // position (lines end with CHR$(10), which the caller puts in the text).
    void emit_file_text(Operand file, Operand text);
    // GET and PUT of a record go field by field: the first field at this byte position
    // (the record `position`, or the next record when it is null), the others at the
    // current one (0); after a GET, note_get sets what EOF reports for the file. The
    // file is read several times: give it as once() makes it.
    Operand record_position(Expr* file, Expr* position);
    void note_get(Expr* file);

private:
    // input.cpp
    void input_statement(const Token& word);
    void line_input_statement(const Token& word);
    void console_input(bool whole_line);
    void emit_redo_from_start();
    void emit_input_item();
    void emit_input_number();
    Expr* input_chars(const Token& name);  // INPUT$(n) and INPUT$(n, [#]f)
    // files.cpp
    void open_statement(const Token& word);
    void close_statement(const Token& word);
    void seek_statement(const Token& word);
    void get_statement(const Token& word);
    void put_statement(const Token& word);
    void file_transfer(bool get);
    void file_input(bool whole_line);
    void close_every_file();
    void emit_file_line();
    void emit_file_item();
    void emit_file_number_text();
    void emit_file_chars();
    void emit_past_end();
    void hoist_file_read(Expr& e);
    // EOF, LOC and INPUT$ as the file modes define them (nullptr: another function),
    // and SEEK(n).
    Expr* file_function(const Token& name);
    Expr* seek_function(const Token& name);
    Expr* file_location(Expr* file);  // LOC: records for RANDOM, bytes otherwise
    // The value once: a literal or variable as it is, else a hidden number set now.
    Expr* once(Expr* e);

    // The code the compiler writes of its own, built as the parser builds a program's:
    // hidden variables (names starting with #), literals, calls by spelling.
    Expr* hidden_num(std::string_view name);
    Expr* hidden_str(std::string_view name);
    Expr* hidden_elem(std::string_view array, Expr* index);  // a numeric element, 0 to 100
    Expr* number_literal(double v) { return number_node(v, last_); }
    Expr* text_literal(std::string_view text) { return text_node(text, last_); }
    Expr* fn(std::string_view spelling, std::initializer_list<Expr*> args);
    Expr* op(Op o, Expr* a, Expr* b) { return binary(o, a, b, last_); }
    void set_num(std::string_view name, Expr* value);
    void set_str(std::string_view name, Expr* value);
    void set_elem(std::string_view array, Expr* index, Expr* value);
    void emit_transfer(bool get, Expr* file, Expr* position, std::string_view string_name);
    Array& hidden_array(std::string_view name);
    std::uint16_t temp_string();
    std::string_view own_name(std::string name) { return owned_names_.emplace_back(std::move(name)); }

    std::vector<std::uint16_t> hidden_arrays_;  // numeric, 0 to 100, made by the prologue
    std::vector<std::uint16_t> string_temps_;   // hidden strings of pre-statements, by place
    int string_temps_used_ = 0;
    std::deque<std::string> owned_names_;  // names made at compile time: the views stay valid

    // --- (B) procedures, arrays and records: procedures.cpp, arrays.cpp, records.cpp
    static std::span<const StatementRule> procedure_rules();
    static std::span<const StatementRule> array_rules();
    static std::span<const StatementRule> record_rules();

    // The variables, arrays and labels a procedure's body sees: swapped with the
    // compiler's own while it is compiled.
    struct Scope {
        std::unordered_map<std::string_view, Scalar> scalars;
        std::unordered_map<std::string_view, std::string_view> declared;
        std::unordered_map<std::string_view, Array> arrays;
        std::unordered_map<std::string_view, RecordVar> records;
        std::unordered_map<std::string_view, RecordArray> record_arrays;
        std::vector<std::uint16_t> temps, temp_strings, select_numbers, select_strings;
        std::unordered_map<std::string_view, LabelInfo> name_labels;
        std::unordered_map<std::uint64_t, LabelInfo> number_labels;
        std::unordered_map<std::string_view, int> labels;
        std::unordered_map<std::uint64_t, int> line_numbers;
        std::unordered_map<std::string_view, std::uint8_t> dimmed;
        std::vector<OpenBlock> blocks;
        int select_depth = 0;
    };
    void swap_scope(Scope& s);
    // Runs make() in the program's own scope, as the program's (not the procedure's)
    // names, and comes back to the procedure's scope however make() ends.
    template <typename Make>
    void in_module_scope(Scope& module, Make make) {
        swap_scope(module);
        const bool owning = activation_->owning;
        activation_->owning = false;
        try {
            make();
        } catch (...) {
            activation_->owning = owning;
            swap_scope(module);
            throw;
        }
        activation_->owning = owning;
        swap_scope(module);
    }

    // The procedure being compiled, and what its body owns.
    struct Activation {
        Procedure* proc = nullptr;
        ProcInstance* instance = nullptr;
        Scope module;  // the program's own scope, while the body has the compiler's
        std::unordered_map<std::string_view, Constant> constants;
        std::vector<std::uint16_t> numbers, strings;  // its variables: hidden and local
        std::vector<std::uint16_t> statics;           // of those: kept from call to call
        std::vector<std::string_view> static_arrays;  // arrays DIMmed at the first call only
        std::vector<std::uint16_t> params;            // of those: the parameters and the value
        std::vector<std::pair<Scalar, Scalar>> copies;  // recursive: a parameter, its transfer variable
        Scalar result;
        Label exit = 0;
        bool exit_made = false;  // the header was compiled
        bool ended = false;      // its END line was compiled
        bool module_variables = false;  // DEF FN: the program's variables, its parameters its own
        bool owning = true;
    };
    struct Stream {
        Lexer::Position lexer;
        Token ahead[4];
        std::size_t first = 0, count = 0;
        Token last;
    };
    Stream save_stream();
    void restore_stream(const Stream& s);

    // pre-scan (procedures.cpp)
    void prescan_line(Lexer& scan, Token& first, std::size_t line_start, std::size_t line_end, int line);
    void prescan_header(Lexer& scan, ProcKind kind, const Token& word, std::size_t line_start, int line);
    void prescan_body_line(Lexer& scan, Token t, int line);
    void prescan_dim(Lexer& scan, std::unordered_map<std::string_view, std::uint8_t>& into);
    void prescan_finish();
    std::vector<std::size_t> dim_def_marks() const;
    std::unordered_map<std::string_view, int>& prescan_labels();
    std::unordered_map<std::uint64_t, int>& prescan_line_numbers();
    void note_metacommand(std::string_view text, int line);
    bool dynamic_at(int line) const;
    // procedures (procedures.cpp)
    Procedure* find_procedure(std::string_view name);
    void sub_statement(const Token& word);
    void function_statement(const Token& word);
    void def_fn_statement(const Token& word);
    void declare_statement(const Token& word);
    void call_statement(const Token& word);
    void shared_statement(const Token& word);
    void static_statement(const Token& word);
    void end_procedure(const Token& at);
    void exit_procedure(const Token& at);
    void skip_procedure(const Token& word, ProcKind kind);
    void skip_definition(const Token& word, std::string_view kind);
    void call_procedure(Procedure& p, const Token& at, bool parenthesized);
    Expr* function_call(Procedure& p, const Token& name);
    Expr* def_fn_call(const Token& name);
    Expr* keyword_expression(const Token& t);
    Expr* argument_expression(bool& by_value);
    bool resolve(Procedure& p, int line, int col);
    void emit_call(CallSite& c, Expr* result);
    ProcInstance& instance_for(Procedure& p, std::vector<const void*> binding);
    void compile_procedures();
    void compile_instance(Procedure& p, ProcInstance& in);
    void procedure_header(Procedure& p, ProcInstance& in);
    void finish_instance(Procedure& p, ProcInstance& in, const CodeBuffer::Mark& mark, std::size_t listing_mark);
    void hoist_special(Expr& e);
    Scalar* outer_scalar(std::string_view name);
    Array* outer_array(std::string_view name);
    void own(bool is_string, std::uint16_t index);
    Target scalar_target(const Scalar& s, int line, int col) {
        Target t;
        t.line = line;
        t.col = col;
        t.is_string = s.is_string;
        t.type = s.type;
        t.index = s.index;
        t.fixed_length = s.fixed_length;
        return t;
    }
    Target result_target(Procedure* p, const Token& name);
    Expr* read_of(const Target& t);
    void emit_frame(bool push);
    Array& stack_array(bool strings);
    void emit_dim_reset(std::uint16_t index);
    bool module_declared(std::string_view name);
    void emit_out_of_stack();
    void emit_push_string();
    void emit_pop_string();
    struct StringStack {
        std::uint16_t sp, sps, pk, pn, ps;
        const Array* nums;
        const Array* strs;
    };
    StringStack string_stack();
    Expr* hidden_double(std::uint16_t index);
    // arrays (arrays.cpp)
    void array_dim_statement(const Token& word);
    void erase_statement(const Token& word);
    void option_statement(const Token& word);
    Array* array_for_use(std::string_view name, int dims, const Token& at);
    Array& real(Array& a) { return a.origin ? *a.origin : a; }
    struct Subscripts {
        Expr* at[kMaxDimensions] = {};
        std::size_t count = 0;
        std::size_t size() const { return count; }
    };
    Subscripts subscripts(const Token& name);
    Expr* linear_index(Array& a, Subscripts& subs, const Token& at);
    Expr* element_expression(const Token& name);
    Target element_target(const Token& name);
    Expr* rounded(Expr* e);
    Expr* bound_function(const Token& word, bool upper);
    void dimension(std::string_view name, Array& a, std::vector<std::pair<Expr*, Expr*>>& bounds, bool redim,
                   const Token& at);
    void emit_array_dim(const Array& a);
    void emit_runtime_dim(const Array& a, const Token& at);
    void emit_dim(const Array& a, Operand lo, Operand hi);
    void ensure_bound_vars(Array& a);
    Expr* count_expr(const Array& a, int dim, const Token& at);
    Expr* corner(const Array& a, bool upper, const Token& at);
    void fill_fixed(const Array& a);
    void count_elements(const Array& a, double n, const Token& at);
    Array& new_array(std::string_view name, bool is_string, std::uint8_t type, const Token& at);
    std::uint8_t type_of_new(std::string_view name) const;
    Expr* bound_expr(const Array& a, int dim, bool upper, const Token& at);
    void startup_code(bc::Bytes& out);
    // records (records.cpp)
    void type_statement(const Token& word);
    const RecordType* find_type(std::string_view name) const;
    void declare_record(std::string_view name, const RecordType& type, const Token& at);
    void declare_record_array(std::string_view name, const RecordType& type, std::vector<std::pair<Expr*, Expr*>>& bounds,
                              bool redim, const Token& at);
    bool scalar_record(std::string_view name, RecordRef& r, const Token& at);
    RecordArray* find_record_array(std::string_view name);
    const RecordVar* find_record(std::string_view name);
    Expr* record_expression(const Token& name, RecordRef r);
    RecordRef record_ref(const Token& name);
    void record_part(RecordRef& r, std::string_view path, const Token& at);
    Expr* padded(const Target& t, Expr& value);
    Expr* string_call(rt::Opcode code, Expr* a, Expr* b, const Token& at);
    Target field_target(const RecordRef& r, std::size_t k);
    void store_record(Target& t, Expr& value);
    void repad(const Target& t);
    void transfer_fields(bool get, Operand n, Operand position, Target& t);
    void transfer_one(bool get, Operand n, Operand position, Target& t);
    void emit_swap(Target& a, Target& b, const Token& at);
    void swap_values(Target& a, Target& b);
    Expr* record_length(const Token& name);
    Scalar* record_field(std::string_view name, int line, int col);
    std::string_view keep_name(std::string text);

    std::deque<std::string> names_;  // names the compiler makes (record fields, DEF FN keys)
    std::deque<Procedure> procedures_;
    std::unordered_map<std::string_view, Procedure*> procedure_names_;  // SUB, FUNCTION (bare), DEF FN
    std::deque<RecordType> record_types_;
    std::unordered_map<std::string_view, const RecordType*> type_names_;
    std::unordered_map<std::string_view, RecordVar> records_;  // record variables
    std::unordered_map<std::string_view, RecordArray> record_arrays_;
    std::unordered_map<std::string_view, std::uint8_t> dimmed_;  // arrays the module's DIMs declare
    std::unordered_set<std::string_view> shared_;  // DIM SHARED names
    std::vector<CallSite> calls_;
    std::deque<RecordRef> record_refs_;  // Target::record points into it
    bool side_tables_used_ = false;  // calls_, record_refs_ or whole_arrays_ has entries
    std::vector<Array*> whole_arrays_;
    std::vector<RecordArray*> whole_record_arrays_;
    std::unordered_map<std::string_view, Scalar> overlay_;  // DEF FN parameters while its body is read
    std::vector<std::string_view> expanding_;  // single-line DEF FNs being expanded
    Activation* activation_ = nullptr;
    std::vector<std::unique_ptr<Activation>> activations_;  // kept: later bodies may bind their arrays
    std::vector<std::pair<Procedure*, ProcInstance*>> pending_;  // bodies asked for, not compiled yet
    std::unordered_map<std::uint64_t, Procedure*> procedure_lines_;  // by the line and column of its header
    std::deque<Array> stand_ins_;  // array parameters of bodies nothing calls
    std::vector<Array> implicit_;  // arrays made by their first use: DIMmed at the start
    std::size_t max_frame_ = 0;
    double all_elements_ = 0, string_elements_ = 0;  // of the arrays whose bounds are constants
    std::size_t max_recursive_fors_ = 0;  // FOR loops open around a recursive call
    bool uses_recursion_ = false;
    std::size_t prescan_line_end_ = 0;
    Token prescan_token_;
    Procedure* prescan_proc_ = nullptr;  // the procedure the pre-scan is in
    int option_base_ = 0;
    std::vector<std::pair<int, bool>> metacommands_;  // the lines of $DYNAMIC (true) and $STATIC
    bool arrays_declared_ = false;  // OPTION BASE must come first
    bool whole_ok_ = false;  // a whole record or array may be the next primary
    Expr* whole_seen_ = nullptr;
    int whole_next_line_ = 0, whole_next_col_ = 0;  // the token after it
    int recursion_margin_ = 0;  // frames of non-recursive calls a recursion may sit on
};

}  // namespace tlc

// The compiler's parts, shared by its source files: tokens, diagnostics, the
// expression tree, the symbol tables and the Compiler that parses and generates code
// one statement at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/bytecodes.h"
#include "tools/bytecode/encoder.h"
#include "tools/compiler/compiler.h"

namespace tlc {

// --- diagnostics

class Diagnostics {
public:
    Diagnostics(std::string_view source, std::string file_name);
    void error(int line, int col, std::string message);
    int count() const { return int(errors_.size()); }
    bool full() const { return errors_.size() >= kMaxErrors; }
    // Every error in source order: "FILE:LINE:COL: error: MESSAGE", the line, a caret.
    std::string render() const;

    static constexpr std::size_t kMaxErrors = 100;

private:
    struct Entry {
        int line, col;
        std::string message;
    };
    std::string_view line_text(int line) const;
    std::string_view source_;
    std::string file_;
    std::vector<std::size_t> line_starts_;
    std::vector<Entry> errors_;
    bool truncated_ = false;
};

struct Function;

// --- tokens

enum class Tok { Name, Number, String, Op, Data, Newline, End };

struct Token {
    Tok kind = Tok::End;
    std::string text;    // Name: upper case with its suffix; Op: the operator; String, Data: the text
    double number = 0;   // Number
    bool integer = false;  // Number written as plain decimal digits (a line number can be one)
    int line = 1, col = 1;
};

std::vector<Token> lex(std::string_view source, Diagnostics& diag);

// Words that begin or stand inside statements; none can name a variable.
bool is_keyword(const std::string& word);

// The built-in function of that name (with its $), or none.
const Function* find_function(const std::string& name);

// --- expressions

enum class Op {
    add, subtract, multiply, divide, int_divide, power, modulo,
    equal, not_equal, less, greater, less_equal, greater_equal,
    op_and, op_or, op_xor, join,
};

struct Function {
    const char* name;     // as written, with its $
    bool returns_string;
    rt::Opcode code;
    const char* args;     // N number, S string, X number or string (STRING$'s fill)
    int optional;         // how many trailing arguments may be left out
};

enum class Ex { number, text, num_var, str_var, num_elem, str_elem, call, negate, op_not, binary };

struct Expr {
    Ex kind = Ex::number;
    bool is_string = false;  // the value is a text
    double number = 0;
    std::string text;
    std::uint16_t index = 0;      // variable or array index
    std::uint8_t type = 0;        // num_var: its type code
    Op op = Op::add;
    const Function* fn = nullptr;
    std::vector<std::unique_ptr<Expr>> args;  // operands, subscript, arguments
    int line = 0, col = 0;
    int height = 1;                // of the tree: bounds every walk over it
    bool string_condition = false;  // see is_string_condition
};
using ExprPtr = std::unique_ptr<Expr>;

// A comparison of texts, or texts' comparisons joined by AND and OR: the runtime's
// string truth values compute these in one string expression.
bool is_string_condition(const Expr& e);

// --- symbols

struct Scalar {
    bool is_string = false;
    std::uint8_t type = rt::type_code::f64;
    std::uint16_t index = 0;
    std::uint32_t fixed_length = 0;  // strings: 0 growable
};

struct Array {
    bool is_string = false;
    std::uint16_t index = 0;
};

// A CONST: its folded value.
struct Constant {
    bool is_string = false;
    double number = 0;
    std::string text;
};

// Thrown after an error has been reported: the statement is abandoned.
struct StatementError {};

// --- blocks

enum class Block { for_loop, while_loop, do_loop, if_block, select_block };

struct OpenBlock {
    OpenBlock(Block k, int l, int c) : kind(k), line(l), col(c) {}
    Block kind;
    int line, col;
    std::string top, next, end;  // labels: loop head, next branch or test, the exit
    // FOR
    std::string var_name;
    std::uint16_t var = 0;
    std::uint8_t var_type = 0;
    bc::Num step;
    // SELECT
    bool select_string = false;
    std::uint16_t select_var = 0;
    bool seen_case = false, seen_else = false;
};

class Compiler {
public:
    Compiler(std::string_view source, const std::string& file_name);
    Result run();

private:
    // --- token stream (parser.cpp)
    const Token& peek(std::size_t ahead = 0) const;
    const Token& next();
    bool at_op(const char* op) const;
    bool at_word(const char* word) const;
    std::optional<Op> at_comparison() const;  // the comparison operator next, not taken
    bool accept_op(const char* op);
    bool accept_word(const char* word);
    void expect_op(const char* op);
    void expect_word(const char* word);
    std::string expect_name();
    bool at_statement_end() const;
    [[noreturn]] void fail(const Token& at, std::string message);
    [[noreturn]] void fail_here(std::string message) { fail(peek(), std::move(message)); }
    void skip_statement();

    // --- program structure (parser.cpp)
    void parse_program();
    void parse_line();
    void statements_until_line_end();
    void statement();
    void define_label(const std::string& name, const Token& at);
    std::string label_ref(const Token& at);
    void close_blocks_at_end();

    // --- expressions (expressions.cpp)
    ExprPtr expression();
    ExprPtr numeric_expression();
    ExprPtr string_expression();
    ExprPtr parse_xor();
    ExprPtr parse_or();
    ExprPtr parse_and();
    ExprPtr parse_not();
    ExprPtr parse_comparison();
    ExprPtr parse_additive();
    ExprPtr parse_mod();
    ExprPtr parse_int_divide();
    ExprPtr parse_multiplicative();
    ExprPtr parse_unary();
    ExprPtr parse_power();
    ExprPtr parse_primary();
    ExprPtr parse_name(const Token& name);
    ExprPtr call(const Function& fn, const Token& name);
    ExprPtr binary(Op op, ExprPtr a, ExprPtr b, const Token& at);
    void set_height(Expr& e, const Token& at);
    void condition_items(const Expr& e, bc::Str& out);

    // --- code of expressions (codegen.cpp)
    bc::Num num(const Expr& e);
    bc::Str str(const Expr& e);
    bc::Str condition_str(const Expr& e);
    void num_items(const Expr& e, bc::Num& out);
    void str_items(const Expr& e, bc::Str& out);
    bc::Num literal(double v) const;
    bc::Bytes argument(const Expr& e, char shape);
    int depth(const Expr& e) const;
    int condition_depth(const Expr& e, int& left) const;
    void check_depth(const Expr& e);
    // A condition: jump to target when it is false, or when it is true.
    void jump_unless(const Expr& cond, const std::string& target);
    void jump_if(const Expr& cond, const std::string& target);
    std::uint16_t temp_number();

    // --- symbols (symbols.cpp)
    Scalar& scalar(const std::string& name, const Token& at);
    Scalar& hidden_number(const std::string& name);
    Scalar& hidden_string(const std::string& name);
    const Array* find_array(const std::string& name) const;
    Array& declare_array(const std::string& name, bool is_string, const Token& at);
    void declare_scalar(const std::string& name, const std::string& type, std::uint32_t length, const Token& at);
    std::uint8_t suffix_type(char suffix) const;
    std::uint16_t new_index(bool is_string, bool array, const Token& at);

    // --- statements (statements.cpp)
    struct Target {  // an assignment, INPUT, READ, GET or PUT target
        bool is_string = false;
        bool element = false;
        std::uint8_t type = 0;
        std::uint16_t index = 0;
        ExprPtr subscript;
        bc::Ref ref(Compiler& c) const;
        int line = 0, col = 0;
    };
    Target target();
    void store(Target& t, const Expr& value);
    void assignment();
    void print_statement();
    void input_statement();
    void if_statement(const Token& at);
    void elseif_statement(const Token& at);
    void else_statement(const Token& at);
    void end_statement(const Token& at);
    void for_statement(const Token& at);
    void next_statement(const Token& at);
    void while_statement(const Token& at);
    void wend_statement(const Token& at);
    void do_statement(const Token& at);
    void loop_statement(const Token& at);
    void exit_statement(const Token& at);
    void select_statement(const Token& at);
    void case_statement(const Token& at);
    void dim_statement();
    void const_statement();
    void data_statement(const Token& data);
    void read_statement();
    void swap_statement();
    void open_statement();
    void close_statement();
    void file_transfer(rt::Opcode code);
    void locate_statement();
    void color_statement();
    void graphics_statement(const std::string& word);
    void goto_statement(bool gosub);
    void on_statement();
    void push_block(OpenBlock b);
    // The innermost open block, which must be of `kind`; else the statement fails
    // with `message` (ELSE without IF, NEXT without FOR, ...).
    OpenBlock& current_block(Block kind, const Token& at, const char* message);
    std::vector<ExprPtr> optional_operands(std::size_t count);
    ExprPtr selector(const OpenBlock& b, const Token& at);
    bc::Num file_number();
    void coordinate_pair(bc::Num& x, bc::Num& y);
    OpenBlock* innermost(Block kind, std::size_t* position = nullptr);
    std::string new_label();

    std::string_view source_;
    Diagnostics diag_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;

    bc::Program body_;
    bc::Bytes data_;
    std::vector<ListingEntry> listing_;

    std::map<std::string, Scalar> scalars_;       // by name with suffix
    std::map<std::string, std::string> declared_;  // bare name -> the name holding its DIM AS type
    std::map<std::string, Array> arrays_;
    std::map<std::string, Constant> constants_;
    std::vector<std::uint32_t> string_lengths_;  // by index, for the prologue; 0 growable
    std::uint16_t numbers_ = 0, strings_ = 0, num_arrays_ = 0, str_arrays_ = 0;

    std::map<std::string, Token> labels_;  // user labels, where defined
    std::vector<std::pair<std::string, Token>> label_uses_;
    std::vector<OpenBlock> blocks_;
    int label_counter_ = 0;
    int temps_used_ = 0;      // hidden numbers taken by the current statement
    int expr_nesting_ = 0;    // parser recursion, bounded
    int select_depth_ = 0;
    int if_nesting_ = 0;      // one-line IFs inside one-line IFs, bounded

    static constexpr int kMaxNesting = 200;
    static constexpr int kMaxHeight = 1000;  // operators in a chain, with the nesting
    static constexpr std::size_t kMaxBlocks = 250;
};

}  // namespace tlc

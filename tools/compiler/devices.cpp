// Files, graphics and MP3 statements: operands in the runtime's order, with the
// defaults of the operands a program may leave out.
#include <cmath>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;

}  // namespace

// --- files

bc::Num Compiler::file_number() {
    accept_op("#");
    return num(*numeric_expression());
}

void Compiler::open_statement() {
    ExprPtr path = string_expression();
    expect_word("FOR");
    if (!accept_word("BINARY")) fail_here("only OPEN ... FOR BINARY is supported");
    expect_word("AS");
    bc::Str p = str(*path);
    bc::Num n = file_number();
    body_.open(n, p);
}

void Compiler::close_statement() {
    if (at_statement_end()) {
        // CLOSE alone closes every file: a loop over the numbers 1 to 100.
        std::uint16_t c = hidden_number("#CLOSE").index;
        std::string head = new_label(), done = new_label();
        body_.let(rt::type_code::f64, c, literal(1));
        body_.for_literal(1);
        body_.label(head);
        body_.if_not(bc::binary(bc::Num::var(c), literal(100), rt::numeric_item::loop_test), done);
        body_.close(bc::Num::var(c));
        body_.let(rt::type_code::f64, c, bc::Num::var(c) + literal(1));
        body_.go_to(head);
        body_.label(done);
        return;
    }
    do {
        bc::Num n = file_number();
        body_.close(n);
    } while (accept_op(","));
}

void Compiler::file_transfer(rt::Opcode code) {
    bc::Num n = file_number();
    expect_op(",");
    bc::Num pos = at_op(",") ? literal(0) : num(*numeric_expression());
    expect_op(",");
    Token at = peek();
    Target t = target();
    if (t.element) fail(at, std::string(code.code == stmt_GET.code ? "GET" : "PUT") + " takes a simple variable, not an array element");
    bc::Ref r = t.ref(*this);
    if (code.code == stmt_GET.code) body_.get(n, pos, r);
    else body_.put(n, pos, r);
}

// --- graphics and MP3

void Compiler::coordinate_pair(bc::Num& x, bc::Num& y) {
    expect_op("(");
    ExprPtr ex = numeric_expression();
    expect_op(",");
    ExprPtr ey = numeric_expression();
    expect_op(")");
    x = num(*ex);
    y = num(*ey);
}

void Compiler::graphics_statement(const std::string& w) {
    auto emit = [&](rt::Opcode code, std::initializer_list<const bc::Bytes*> operands) {
        body_.statement(code.group, code.code);
        for (const bc::Bytes* b : operands) body_.raw(*b);
    };
    auto number = [&]() { return num(*numeric_expression()).encode(); };
    if (w == "SCREEN") {
        bc::Bytes mode = number();
        emit(stmt_SCREEN, {&mode});
    } else if (w == "PSET") {
        bc::Num x, y;
        coordinate_pair(x, y);
        expect_op(",");
        bc::Bytes bx = x.encode(), by = y.encode(), c = number();
        emit(stmt_PSET, {&bx, &by, &c});
    } else if (w == "LINE") {
        bc::Num x1, y1, x2, y2;
        coordinate_pair(x1, y1);
        expect_op("-");
        coordinate_pair(x2, y2);
        expect_op(",");
        bc::Bytes c = number();
        rt::Opcode code = stmt_LINE;
        if (accept_op(",")) {
            if (accept_word("B")) code = stmt_RECT;
            else if (accept_word("BF")) code = stmt_RECTFILL;
            else fail_here("expected B or BF");
        }
        bc::Bytes a = x1.encode(), b = y1.encode(), d = x2.encode(), e = y2.encode();
        emit(code, {&a, &b, &d, &e, &c});
    } else if (w == "CIRCLE") {
        bc::Num x, y;
        coordinate_pair(x, y);
        expect_op(",");
        bc::Bytes r = number();
        expect_op(",");
        bc::Bytes c = number();
        bc::Bytes bx = x.encode(), by = y.encode();
        emit(stmt_CIRCLE, {&bx, &by, &r, &c});
    } else if (w == "PAINT") {
        bc::Num x, y;
        coordinate_pair(x, y);
        expect_op(",");
        bc::Bytes c = number();
        bc::Bytes bx = x.encode(), by = y.encode(), unused = literal(0).encode();
        emit(stmt_PAINT, {&bx, &by, &c, &unused});
    } else if (w == "PICTURE") {
        bc::Bytes file = str(*string_expression()).encode();
        expect_op(",");
        bc::Bytes x = number();
        expect_op(",");
        bc::Bytes y = number();
        bc::Bytes scale = accept_op(",") ? number() : literal(1).encode();
        emit(stmt_PICTURE, {&file, &x, &y, &scale});
    } else if (w == "MP3PLAY") {
        bc::Bytes file = str(*string_expression()).encode();
        bc::Bytes loop = accept_op(",") ? number() : literal(0).encode();
        emit(stmt_MP3PLAY, {&file, &loop});
    } else if (w == "MP3STOP") {
        emit(stmt_MP3STOP, {});
    } else if (w == "MP3REWIND") {
        emit(stmt_MP3REWIND, {});
    } else if (w == "MP3STEP") {
        emit(stmt_MP3STEP, {});
    }
}

// ON n GOTO|GOSUB a, b, ...: n rounded as CINT rounds, then one test per target; an n
// that names no target goes on with the next statement.
}  // namespace tlc

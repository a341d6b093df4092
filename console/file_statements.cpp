// OPEN, CLOSE, SEEK, GET, PUT and DELETE over the file table. Every field is raw
// little-endian bytes by the variable's type code; no character translation.
//
// Where the language leaves the behaviour open:
// - A number outside 0 to 100 names no slot: OPEN and CLOSE do nothing with it,
//   SEEK, GET and PUT read their operands and do nothing (GET leaves its variable
//   unchanged); none of them ends the program.
// - A slot in use without a stream (OPEN could not open the file for reading and
//   writing, nor create it when it was missing) behaves as an empty file: SEEK and PUT do nothing, GET stores 0 or the empty text.
// - SEEK to a position below 1 leaves the position and the end-of-file indicator as
//   they were; GET and PUT take positions below 1 as the current position.
// - When the file ends inside a numeric field, the missing bytes count as zeros.
// - Texts are transferred whole, also beyond 4,095 characters.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdio_ext.h>
#include <string>

#include "expr/numeric_eval.h"
#include "expr/string_eval.h"
#include "core/bytecodes.h"
#include "core/context.h"
#include "core/convert.h"
#include "core/extended_float.h"
#include "core/fatal_end.h"
#include "core/handlers.h"

namespace rt {

namespace {

void update_next_free(FileTable& files) {
    for (int n = 1; n < kFileSlots; ++n)
        if (!files.slots[std::size_t(n)].in_use) {
            files.next_free = std::uint16_t(n);
            return;
        }
}

// The slot of the next file-number operand; fatal when it exists and is free.
FileSlot* used_slot(Runtime& rt, std::int32_t n, const char* message) {
    FileSlot* s = rt.files.slot(n);
    if (s && !s->in_use) end_fatally(rt, FatalStream::console, 1, message);
    return s;
}

// Moves to 1-based position p; positions below 1 are ignored. Clears end-of-file.
// glibc's fseeko costs a system call even inside the buffer and ftello none, so a
// stream already at the place only has its indicators cleared.
void seek_to(std::FILE* f, std::int32_t p) {
    if (!f || p < 1) return;
    off_t target = off_t(p) - 1;
    if (ftello(f) == target)
        std::clearerr(f);
    else
        fseeko(f, target, SEEK_SET);
}

// SEEK, and the start of GET and PUT: reads the file number and the position and
// moves there. Returns the slot (fatal when it exists and is free), or nullptr.
FileSlot* seek_operands(Runtime& rt, const char* unopened_message) {
    std::int32_t n = to_int32(eval_numeric(rt));
    std::int32_t p = to_int32(eval_numeric(rt));
    FileSlot* s = used_slot(rt, n, unopened_message);
    if (s) seek_to(s->stream, p);
    return s;
}

// A GET or PUT target: a scalar's type code (string, u8 to f80) and its index, after any
// in-line declarations. type 0: nothing to transfer.
struct Target {
    int type = 0;
    std::uint16_t index = 0;
};

Target read_target(Runtime& rt) {
    for (;;) {
        int type = rt.prog.read_byte();
        if (type == marker::declaration) {
            inline_declaration(rt);
            continue;
        }
        Target t;
        if (type == type_code::string || is_numeric_type(type)) {
            t.type = type;
            t.index = rt.prog.read_u16();
        }
        return t;
    }
}

// Reads and writes share one position, but a stdio stream needs a positioning
// between a read and a following write and a flush between a write and a read.
void before_read(std::FILE* f) {
    if (__fwriting(f)) std::fflush(f);
}
void before_write(std::FILE* f) {
    if (__freading(f)) fseeko(f, 0, SEEK_CUR);
}

int field_width(int type) {
    switch (type) {
        case type_code::u8: return 1;
        case type_code::i16: case type_code::u16: return 2;
        case type_code::i32: case type_code::u32: case type_code::f32: return 4;
        case type_code::f64: return 8;
        default: return 10;
    }
}

template <typename T>
T load(const std::uint8_t* b) {
    T v;
    std::memcpy(&v, b, sizeof v);
    return v;
}

template <typename T>
void store(std::uint8_t* b, T v) {
    std::memcpy(b, &v, sizeof v);
}

// The number held by a field (the host is little-endian, like the files).
double decode_field(int type, const std::uint8_t* b) {
    switch (type) {
        case type_code::u8: return b[0];
        case type_code::i16: return load<std::int16_t>(b);
        case type_code::u16: return load<std::uint16_t>(b);
        case type_code::i32: return load<std::int32_t>(b);
        case type_code::u32: return load<std::uint32_t>(b);
        case type_code::f32: return load<float>(b);
        case type_code::f64: return load<double>(b);
        default: return extended_to_double(b);
    }
}

void encode_field(int type, double v, std::uint8_t* b) {
    switch (type) {
        case type_code::u8: b[0] = std::uint8_t(std::uint64_t(to_int64(v))); break;
        case type_code::i16: store(b, std::uint16_t(std::uint32_t(to_int32(v)))); break;
        case type_code::u16: store(b, std::uint16_t(std::uint64_t(to_int64(v)))); break;
        case type_code::i32: store(b, to_int32(v)); break;
        case type_code::u32: store(b, std::uint32_t(std::uint64_t(to_int64(v)))); break;
        case type_code::f32: store(b, float(round_to_single(v))); break;
        case type_code::f64: store(b, v); break;
        default: double_to_extended(v, b); break;
    }
}

void get_field(Runtime& rt, std::FILE* f, const Target& t) {
    if (t.type == type_code::string) {
        TextBuffer text(rt);
        text.str().resize(rt.vars.string(t.index).size());
        std::size_t got = 0;
        if (f && !text.str().empty()) {
            before_read(f);
            got = std::fread(text.str().data(), 1, text.str().size(), f);
        }
        text.str().resize(got);
        std::size_t zero = text.str().find('\0');
        if (zero != std::string::npos) text.str().resize(zero);
        rt.vars.store_string(t.index, text.str());
        return;
    }
    std::uint8_t field[10] = {};
    if (f) {
        before_read(f);
        // Bytes the file does not hold any more stay zero.
        const std::size_t got = std::fread(field, 1, std::size_t(field_width(t.type)), f);
        (void)got;
    }
    rt.vars.set_numeric(t.index, decode_field(t.type, field));
}

void put_field(Runtime& rt, std::FILE* f, const Target& t) {
    if (!f) return;
    before_write(f);
    if (t.type == type_code::string) {
        std::string_view text = rt.vars.string(t.index);
        if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
        return;
    }
    std::uint8_t field[10] = {};
    encode_field(t.type, rt.vars.numeric(t.index), field);
    std::fwrite(field, 1, std::size_t(field_width(t.type)), f);
}

// GET and PUT: file number, position (0 or less: the current one), then the variable.
void transfer(Runtime& rt, const char* unopened_message, bool put) {
    FileSlot* s = seek_operands(rt, unopened_message);
    Target t = read_target(rt);
    if (!s || !t.type) return;
    if (put)
        put_field(rt, s->stream, t);
    else
        get_field(rt, s->stream, t);
}

}  // namespace

void stmt_OPEN(Runtime& rt) {
    {
        TextBuffer mode(rt);
        eval_string(rt, mode);
    }
    std::int32_t n = to_int32(eval_numeric(rt));
    FileSlot* s = rt.files.slot(n);
    if (s && s->in_use)
        end_fatally(rt, FatalStream::console, 1, "File number already in use!  Abnormal termination...\n");
    TextBuffer path(rt);
    eval_string(rt, path);
    if (!s) return;
    s->in_use = true;
    FileSystem& fs = *rt.platform.files;
    // Read and write without truncating; only a missing file is created. A file that
    // exists but cannot be opened both ways (write-only, read-only) stays as it is on
    // disk, and the slot is in use without a stream.
    s->stream = fs.open(path.str(), "r+b");
    if (!s->stream && errno == ENOENT) {
        s->stream = fs.open(path.str(), "w+bx");
        if (!s->stream && errno == EEXIST) s->stream = fs.open(path.str(), "r+b");  // made meanwhile
    }
    update_next_free(rt.files);
}

void stmt_CLOSE(Runtime& rt) {
    std::int32_t n = to_int32(eval_numeric(rt));
    FileTable& files = rt.files;
    if (n == 0) {
        // The lowest open file from 1 on; slot 0 is never closed this way.
        for (int i = 1; i < kFileSlots; ++i) {
            FileSlot& s = files.slots[std::size_t(i)];
            if (!s.in_use) continue;
            if (s.stream) std::fclose(s.stream);
            s = FileSlot{};
            break;
        }
        files.next_free = 1;
        return;
    }
    if (FileSlot* s = files.slot(n); s && s->in_use) {
        if (s->stream) std::fclose(s->stream);
        *s = FileSlot{};
    }
    update_next_free(files);
}

void stmt_SEEK(Runtime& rt) { seek_operands(rt, "Calling SEEK without OPENing file!  Abnormal termination...\n"); }

void stmt_GET(Runtime& rt) { transfer(rt, "Calling GET without OPENing file!  Abnormal termination...\n", false); }
void stmt_PUT(Runtime& rt) { transfer(rt, "Calling PUT without OPENing file!  Abnormal termination...\n", true); }

// Removes the file, also a read-only one, or an empty directory; silent.
void stmt_DELETE(Runtime& rt) {
    TextBuffer path(rt);
    eval_string(rt, path);
    rt.platform.files->remove(path.str());
}

}  // namespace rt

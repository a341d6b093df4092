// SUB, FUNCTION and DEF FN. A procedure is a GOSUB target: the caller stores the
// arguments into the procedure's transfer variables, GOSUBs, and copies those of
// variables, elements and fields back (by reference as copy-in, copy-out); an array is
// passed as itself, by compiling the body once for each set of arrays it is called with.
// The pre-scan reads every header and the names each body uses, so a procedure may be
// called before its definition and the compiler knows, before any body is compiled,
// which procedures can reach themselves. The bodies are compiled after the program's
// END, each in a scope of its own: its locals, its statements' hidden variables and its
// labels. A recursive procedure saves all of them on hidden stacks on entry and takes
// them back on exit; its parameters are then variables of its own, filled from the
// transfer variables. A single-line DEF FN is expanded where it is used.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tools/compiler/internal.h"

namespace tlc {

namespace {

using namespace rt::code;
namespace ni = rt::numeric_item;
namespace si = rt::string_item;

std::uint64_t at_key(int line, int col) { return std::uint64_t(std::uint32_t(line)) << 32 | std::uint32_t(col); }

// An empty name yields the character 0, which matches no suffix, so callers need not test for
// emptiness first.
bool has_suffix(std::string_view name) {
    char c = name.empty() ? 0 : name.back();
    return c == '$' || c == '%' || c == '&' || c == '!' || c == '#';
}
// TOTAL% gives TOTAL; a name without a suffix comes back unchanged. The result is a view into the
// same characters, so it lives only as long as the name it was cut from.
std::string_view bare(std::string_view name) { return has_suffix(name) ? name.substr(0, name.size() - 1) : name; }
// At least one character must follow the two letters, so FN alone is not such a name. The
// comparison is with capitals only and relies on the text being in upper case already.
bool is_fn_name(std::string_view name) { return name.size() > 2 && name[0] == 'F' && name[1] == 'N'; }

// Besides serving the messages, the word is compared with the one after END in prescan_body_line,
// so it must be the exact keyword that closes a body of this kind.
const char* kind_word(ProcKind k) { return k == ProcKind::sub ? "SUB" : k == ProcKind::function ? "FUNCTION" : "DEF"; }

// The runtime's return stack holds 100 addresses; a recursion stops with "Out of stack
// space" this many short of it, for the support routines and GOSUBs a body may call.
constexpr int kReturnStack = 100;
// Taken off both limits in startup_code, the one from the return stack and the one from the FOR
// stack. A support routine that nests GOSUBs more deeply has to fit within it.
constexpr int kStackMargin = 8;
// Records the runtime's FOR stack is counted on to hold. startup_code divides what is left after
// the margin by the most FOR loops open around a recursive call: two loops give (100 - 8) / 2 = 46
// levels.
constexpr std::size_t kForStack = 100;
// Serves twice and must agree in both places: startup_code makes it the upper bound of #STACK$,
// and emit_push_string refuses to store once #SPS has reached it.
constexpr int kStringStack = 8192;  // pieces of 254 characters

}  // namespace

// The table is static, so the span stays valid after the return. Each entry pairs a statement's
// first word with the method that parses the rest of it.
std::span<const StatementRule> Compiler::procedure_rules() {
    static const StatementRule rules[] = {
        {"SUB", &Compiler::sub_statement},
        {"FUNCTION", &Compiler::function_statement},
        {"DEF", &Compiler::def_fn_statement},
        {"DECLARE", &Compiler::declare_statement},
        {"CALL", &Compiler::call_statement},
        {"SHARED", &Compiler::shared_statement},
        {"STATIC", &Compiler::static_statement},
    };
    return rules;
}

// A recursion too deep, and the strings of recursive procedures' frames.
std::span<const SupportRoutine> Compiler::procedure_support_routines() {
    // The names are keys: emit_frame, finish_instance and emit_push_string ask support() for a
    // routine by exactly these words, so a name changed here must be changed there too.
    static const SupportRoutine routines[] = {
        {"out of stack space", &Compiler::emit_out_of_stack},
        {"push string", &Compiler::emit_push_string},
        {"pop string", &Compiler::emit_pop_string},
    };
    return routines;
}

// --- the pre-scan

std::unordered_map<std::string_view, int>& Compiler::prescan_labels() {
    // While the pre-scan is inside a body its labels go to that procedure, otherwise to the
    // program. compile_instance later puts the procedure's map in force, so a label of the same
    // name can exist in both without a clash.
    return prescan_proc_ ? prescan_proc_->labels : declarations_.labels;
}

// Chosen in the same way as the labels, so a body may use line numbers that the program uses as
// well.
std::unordered_map<std::uint64_t, int>& Compiler::prescan_line_numbers() {
    return prescan_proc_ ? prescan_proc_->line_numbers : declarations_.line_numbers;
}

namespace {

// The kind is tested along with the text, so a string constant or a name with the same characters
// does not pass for an operator.
bool is_op(const Token& t, std::string_view op) { return t.kind == Tok::Op && t.text == op; }
bool is_word(const Token& t, std::string_view w) { return t.kind == Tok::Name && t.text == w; }

}  // namespace

// The statements of a line, the first one after the line's number or label.
void Compiler::prescan_line(Lexer& scan, Token& first, std::size_t line_start, std::size_t line_end, int line) {
    // Kept for prescan_body_line, which records it as the end of the procedure when it meets the
    // matching END on this line.
    prescan_line_end_ = line_end;
    // Inside a body nothing is read as the program's own: the DIMs, names and labels belong to the
    // procedure until its END clears prescan_proc_.
    if (prescan_proc_) return prescan_body_line(scan, first, line);
    if (first.kind != Tok::Name) return;
    if (first.text == "SUB" || first.text == "FUNCTION")
        return prescan_header(scan, first.text == "SUB" ? ProcKind::sub : ProcKind::function, first, line_start, line);
    // DIM and DEF FN statements anywhere on the line; a single-line DEF FN's names.
    Token t = first;
    // True where a statement can begin, which is the start of the line and after a colon, THEN or
    // ELSE. DIM and DEF count only there.
    bool at_start = true;
    Procedure* def = nullptr;
    while (t.kind != Tok::Newline && t.kind != Tok::End) {
        if (at_start && (is_word(t, "DIM") || is_word(t, "REDIM"))) {
            // prescan_dim reads past the colon that ends the DIM, so prescan_token_ is already the
            // first token of the next statement and at_start rightly stays true.
            prescan_dim(scan, dimmed_);
            t = prescan_token_;
            continue;
        }
        if (at_start && is_word(t, "DEF")) {
            // prescan_header returns without adding a procedure when no FN name follows DEF, so
            // the count tells whether back() is the new one. After a multi-line header
            // prescan_proc_ is set and the rest of the line has been read as body, which ends the
            // work here.
            std::size_t count = procedures_.size();
            prescan_header(scan, ProcKind::def_fn, t, line_start, line);
            if (prescan_proc_ || procedures_.size() == count || !procedures_.back().single_line) return;
            def = &procedures_.back();
            at_start = false;
            scan.next(t);
            continue;
        }
        // Names are credited to the single-line DEF FN up to the next colon. Keywords are left
        // out, built-in function words are kept; prescan_finish drops whatever turns out not to
        // name a procedure.
        if (is_op(t, ":")) def = nullptr;
        else if (def && t.kind == Tok::Name && (!t.word || t.word->function)) def->uses.push_back(t.text);
        at_start = is_op(t, ":") || is_word(t, "THEN") || is_word(t, "ELSE");
        scan.next(t);
    }
}

// A header: SUB name [(params)] [STATIC], FUNCTION name [(params)] [STATIC],
// DEF FN name [(params)] [= expression]. The names and types are read here; the real
// parse of the header reports its errors. A header that cannot be read still marks the
// lines of its body, which the program's code skips.
void Compiler::prescan_header(Lexer& scan, ProcKind kind, const Token& word, std::size_t line_start, int line) {
    // The result is left in procedures_, in the two lookup maps and, for a definition with a body,
    // in prescan_proc_. DEF without a readable FN name records nothing, while SUB or FUNCTION
    // without one still gets a nameless entry, so that its body can be skipped.
    Token t;
    scan.next(t);
    std::string_view name;
    if (kind == ProcKind::def_fn) {
        if (is_word(t, "FN")) {
            Token n;
            scan.next(n);
            // The two-word form is joined, so DEF FN AREA and DEF FNAREA have the one name FNAREA.
            // keep_name stores the joined text because the procedure holds only a view of it.
            if (n.kind != Tok::Name || (n.word && n.word->keyword)) return;
            name = keep_name("FN" + std::string(n.text));
        } else if (t.kind == Tok::Name && is_fn_name(t.text)) {
            name = t.text;
        } else {
            return;
        }
        scan.next(t);
    } else if (t.kind == Tok::Name && !(t.word && (t.word->keyword || t.word->function))) {
        name = t.text;
        scan.next(t);
    }
    // Pointers to the new entry go into procedure_lines_, procedure_names_ and prescan_proc_, so
    // procedures_ must be a container that does not move its elements when it grows.
    procedures_.emplace_back();
    Procedure& p = procedures_.back();
    p.kind = kind;
    p.name = name;
    p.line = word.line;
    p.col = word.col;
    p.line_start = line_start;
    // The position of the word SUB, FUNCTION or DEF identifies the definition. The real parse
    // meets the same word at the same place and finds this entry by it, even when the name is
    // missing or defined twice.
    procedure_lines_[at_key(word.line, word.col)] = &p;
    bool ok = !name.empty();
    if (ok && is_op(t, "(")) {
        scan.next(t);
        while (ok && !is_op(t, ")")) {
            if (t.kind != Tok::Name) {
                ok = false;
                break;
            }
            Parameter param;
            param.name = t.text;
            param.line = t.line;
            param.col = t.col;
            scan.next(t);
            if (is_op(t, "(")) {
                scan.next(t);
                // Only empty parentheses mark an array parameter; bounds inside them make the
                // header unreadable. The number of dimensions comes from the array that is passed.
                if (!is_op(t, ")")) ok = false;
                param.array = true;
                scan.next(t);
            }
            if (is_word(t, "AS")) {
                scan.next(t);
                if (t.kind != Tok::Name) ok = false;
                param.type_name = t.text;
                scan.next(t);
            }
            p.params.push_back(param);
            if (is_op(t, ",")) scan.next(t);
            else if (!is_op(t, ")")) ok = false;
        }
        if (ok) scan.next(t);
    }
    // The scanner has just read the equals sign, so its offset is where the expression starts.
    // def_fn_call seeks back to that place each time the function is used.
    if (ok && kind == ProcKind::def_fn && is_op(t, "=")) {
        p.single_line = true;
        p.body = scan.offset();
        p.body_line = scan.line();
        p.body_col = int(p.body - line_start) + 1;
    } else if (ok && kind != ProcKind::def_fn && is_word(t, "STATIC")) {
        p.is_static = true;
        scan.next(t);
    }
    // A definition with a body must have its header end at the line's end or at a colon. Calls
    // test this flag before they count arguments, so a broken header is reported once at the
    // definition and not again at every call.
    p.header_ok = ok && (p.single_line || t.kind == Tok::Newline || t.kind == Tok::End || is_op(t, ":"));
    if (ok) {
        // A DEF FN keeps its suffix in the key, so FNA and FNA$ are two functions. A SUB or
        // FUNCTION is entered without it, so F% and F$ would be one name. The first definition
        // gets the entry; a later one stays unregistered, which is how the real parse recognizes
        // it as a second.
        std::string_view key = kind == ProcKind::def_fn ? p.name : bare(p.name);
        if (!procedure_names_.count(key)) {
            procedure_names_[key] = &p;
            p.registered = true;
        }
    }
    // There are no body lines to follow, so prescan_proc_ stays null and the program's scan goes
    // on along the same line.
    if (p.single_line) return;
    prescan_proc_ = &p;
    // The rest of the header's line belongs to the body.
    while (t.kind != Tok::Newline && t.kind != Tok::End && !is_op(t, ":")) scan.next(t);
    // A colon after the header starts the body on the header's own line, as in SUB S : PRINT 1 :
    // END SUB, which may even finish the procedure there.
    if (is_op(t, ":")) {
        scan.next(t);
        prescan_body_line(scan, t, line);
    }
}

// A line of a procedure's body: the names it uses, its DIMs, and its END (a definition
// inside it, an error, takes its own END).
void Compiler::prescan_body_line(Lexer& scan, Token t, int line) {
    Procedure& p = *prescan_proc_;
    // Two different starts. at_start holds only at the line's beginning and after a colon, where
    // END SUB or DIM can stand. statement_start also holds after THEN, ELSE and LET, where an
    // assignment to the function's own name may begin.
    bool at_start = true, statement_start = true;
    while (t.kind != Tok::Newline && t.kind != Tok::End) {
        if (at_start && is_word(t, "END")) {
            Token w;
            scan.next(w);
            if (is_word(w, "SUB") || is_word(w, "FUNCTION") || is_word(w, "DEF")) {
                // Any of the three ENDs closes an inner definition first. Only with none open, and
                // with the word of this procedure's own kind, is the body finished; a wrong word
                // is passed over.
                if (p.nested > 0) {
                    --p.nested;
                } else if (is_word(w, kind_word(p.kind))) {
                    // The end of the whole line is recorded, not of the two words. skip_procedure
                    // resumes there, and whatever follows END SUB on the line is not scanned here
                    // either.
                    p.end = prescan_line_end_;
                    p.end_line = line;
                    prescan_proc_ = nullptr;
                    return;
                }
            }
            // A plain END, which stops the program. The token after it is already read, so it goes
            // through the loop as the current one; a colon there starts a new statement as usual.
            t = w;
            at_start = false;
            continue;
        }
        if (at_start && (is_word(t, "SUB") || is_word(t, "FUNCTION"))) ++p.nested;
        if (at_start && is_word(t, "DEF")) {
            // A multi-line DEF FN: its END DEF is not the body's.
            Token n;
            scan.next(n);
            if (is_word(n, "FN")) scan.next(n);
            if (n.kind == Tok::Name) scan.next(n);
            // Finds out whether the DEF has a body by looking for an equals sign outside the
            // parameter list. DEF FNA(X) = X * 2 stops at the sign and adds nothing to nested; DEF
            // FNA(X) stops at the line's end and adds one, to be closed by its END DEF.
            int depth = 0;
            while (n.kind != Tok::Newline && n.kind != Tok::End && !(depth == 0 && (is_op(n, "=") || is_op(n, ":")))) {
                depth += is_op(n, "(") - is_op(n, ")");
                scan.next(n);
            }
            if (!is_op(n, "=")) ++p.nested;
            t = n;
            at_start = false;
            continue;
        }
        if (at_start && (is_word(t, "DIM") || is_word(t, "REDIM") || is_word(t, "STATIC"))) {
            prescan_dim(scan, p.dimmed);
            t = prescan_token_;
            continue;
        }
        if (t.kind == Tok::Name) {
            // Noted so that skip_procedure reads the body a second time for its DATA only when
            // there is some.
            if (is_word(t, "DATA")) p.has_data = true;
            if (!t.word || t.word->function) {
                // The function's own name given its value (`f = x`) is no call of it.
                std::string_view use = t.text;
                // With F = F(N - 1), the first F is followed by an equals sign at a statement's
                // start and is left out, the second is recorded as a call. Suffixes are ignored on
                // both sides, so F% = 1 inside FUNCTION F counts as an assignment too. Recording
                // it would make every FUNCTION look recursive.
                bool own = p.kind != ProcKind::sub && statement_start && bare(use) == bare(p.name);
                scan.next(t);
                if (!(own && is_op(t, "="))) p.uses.push_back(use);
                at_start = false;
                statement_start = false;
                // The token after the name was read for the test above, so the loop must take it
                // as it is; falling through would skip it.
                continue;
            }
        }
        at_start = is_op(t, ":");
        statement_start = at_start || is_word(t, "THEN") || is_word(t, "ELSE") || is_word(t, "LET");
        scan.next(t);
    }
}

// DIM [SHARED] name [( bounds )] [AS type] {, ...}: the arrays and their dimensions.
// Leaves in prescan_token_ the token that ended the statement.
void Compiler::prescan_dim(Lexer& scan, std::unordered_map<std::string_view, std::uint8_t>& into) {
    // The scan only collects dimension counts and tolerates malformed text: whatever it cannot
    // follow is skipped up to the statement's end, and the real parse of the DIM deals with it.
    Token t;
    scan.next(t);
    if (is_word(t, "SHARED")) scan.next(t);
    for (;;) {
        if (t.kind != Tok::Name) break;
        std::string_view name = t.text;
        scan.next(t);
        if (is_op(t, "(")) {
            // Only commas at the outermost depth separate dimensions: A(10, F(1, 2)) counts 2,
            // since the comma inside F lies at depth 2. An empty pair of parentheses leaves the
            // flag set and records nothing.
            int depth = 1, dims = 1;
            bool empty = true;
            for (scan.next(t); depth > 0 && t.kind != Tok::Newline && t.kind != Tok::End; scan.next(t)) {
                if (is_op(t, "(")) ++depth;
                else if (is_op(t, ")")) --depth;
                else if (is_op(t, ",") && depth == 1) ++dims;
                if (depth > 0 && !is_op(t, ")")) empty = false;
            }
            // emplace keeps the first count found for a name, so a later REDIM does not change it.
            if (!empty && dims <= kMaxDimensions) into.emplace(name, std::uint8_t(dims));
        }
        // Two steps go past AS and the type, and two more past the star and a length of one token,
        // so that a comma after STRING * 10 is still seen as the start of the next variable.
        if (is_word(t, "AS")) {
            scan.next(t);
            scan.next(t);
            if (is_op(t, "*")) {
                scan.next(t);
                scan.next(t);
            }
        }
        if (!is_op(t, ",")) break;
        scan.next(t);
    }
    while (t.kind != Tok::Newline && t.kind != Tok::End && !is_op(t, ":")) scan.next(t);
    if (is_op(t, ":")) scan.next(t);
    prescan_token_ = t;
}

// Once every line is read: which procedures can reach themselves (a strongly connected
// part of the call graph with a cycle), and how many frames of other procedures a
// recursion may stand on.
void Compiler::prescan_finish() {
    // Works on the uses lists alone, before any body is compiled. It sets recursive in each
    // procedure and recursion_margin_ for startup_code.
    if (procedures_.empty()) return;
    std::size_t n = procedures_.size();
    std::vector<Procedure*> by_index;
    std::unordered_map<const Procedure*, std::size_t> index_of;
    for (Procedure& p : procedures_) {
        index_of[&p] = by_index.size();
        by_index.push_back(&p);
    }
    std::vector<std::vector<std::size_t>> edges(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Every name used is looked up, and those that are variables or built-in functions find no
        // procedure and add no edge.
        for (std::string_view use : by_index[i]->uses) {
            Procedure* q = find_procedure(use);
            if (q && !q->single_line) edges[i].push_back(index_of[q]);
            // A single-line DEF FN is expanded: what it calls is called from here.
            if (q && q->single_line) {
                // An inner name may itself be a single-line DEF FN. It gets an edge to its own
                // node, whose edges are built in the same way, so chains of such functions are
                // followed to the bodies at their ends.
                for (std::string_view inner : q->uses)
                    if (Procedure* r = find_procedure(inner)) edges[i].push_back(index_of[r]);
            }
        }
        // The sorted order is needed below, where a binary search looks for a procedure's edge to
        // itself.
        std::sort(edges[i].begin(), edges[i].end());
        edges[i].erase(std::unique(edges[i].begin(), edges[i].end()), edges[i].end());
    }
    // Tarjan's strongly connected components, without recursion of our own.
    std::vector<int> order(n, -1), low(n, 0), component(n, -1);
    // Together with order (-1 until visited) and low (the earliest visit reachable), this marks
    // the nodes that do not have a component yet.
    std::vector<bool> on_stack(n, false);
    std::vector<std::size_t> stack;
    int counter = 0, components = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] >= 0) continue;
        // Each entry is a node and the number of its next edge to follow, which is what a
        // recursive version would keep in its own frame. A long chain of calls in the source thus
        // cannot exhaust the compiler's stack.
        std::vector<std::pair<std::size_t, std::size_t>> work{{root, 0}};
        order[root] = low[root] = counter++;
        stack.push_back(root);
        on_stack[root] = true;
        while (!work.empty()) {
            // These are references into the vector, and a push_back may move it. The edge number
            // is therefore advanced before the push, and neither reference is used between the
            // push and the next round.
            auto& [v, next] = work.back();
            if (next < edges[v].size()) {
                std::size_t w = edges[v][next++];
                if (order[w] < 0) {
                    order[w] = low[w] = counter++;
                    stack.push_back(w);
                    on_stack[w] = true;
                    work.push_back({w, 0});
                } else if (on_stack[w]) {
                    // Only nodes still on the stack count. One that is off it belongs to a
                    // finished component, and taking its number would wrongly join two components.
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            // Nothing earlier can be reached from v, so v and everything above it on the stack
            // form one component. A component gets its number only after those it calls, and the
            // chain computation below depends on that order.
            if (low[v] == order[v]) {
                for (;;) {
                    std::size_t w = stack.back();
                    stack.pop_back();
                    on_stack[w] = false;
                    component[w] = components;
                    if (w == v) break;
                }
                ++components;
            }
            // v refers into the entry about to be popped, so its value is copied first; the
            // caller's low is then lowered to what this node could reach.
            std::size_t done = v;
            work.pop_back();
            if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
        }
    }
    std::vector<int> size(std::size_t(components), 0);
    for (std::size_t i = 0; i < n; ++i) ++size[std::size_t(component[i])];
    for (std::size_t i = 0; i < n; ++i) {
        // A component of one is recursive only if the procedure calls itself directly. A calling B
        // and B calling A makes a component of two, and both are recursive.
        bool self = std::binary_search(edges[i].begin(), edges[i].end(), i);
        by_index[i]->recursive = size[std::size_t(component[i])] > 1 || self;
    }
    // The longest chain of calls through procedures that are not recursive: each such
    // procedure adds a frame that the recursion's counter does not count. Components
    // are numbered callees first, so one pass in that order finds it.
    std::vector<int> chain(std::size_t(components), 0);
    std::vector<std::vector<std::size_t>> members(static_cast<std::size_t>(components));
    for (std::size_t i = 0; i < n; ++i) members[std::size_t(component[i])].push_back(i);
    int longest = 0;
    for (int c = 0; c < components; ++c) {
        // The longest chain among the components called from here. Their numbers are lower, so
        // their entries in chain are final by now.
        int below = 0;
        for (std::size_t i : members[std::size_t(c)])
            for (std::size_t w : edges[i])
                if (component[w] != c) below = std::max(below, chain[std::size_t(component[w])]);
        // One member speaks for all: a component with several members is recursive throughout, and
        // otherwise there is only the one.
        bool recursive = by_index[members[std::size_t(c)][0]]->recursive;
        // Recursive procedures add nothing, because #DEPTH counts their frames at run time. If A
        // calls B and B calls a recursive R, the values are R 0, B 1, A 2, and the margin becomes
        // 2.
        chain[std::size_t(c)] = below + (recursive ? 0 : 1);
        longest = std::max(longest, chain[std::size_t(c)]);
    }
    recursion_margin_ = longest;
}

// --- procedures by name

Procedure* Compiler::find_procedure(std::string_view name) {
    // Null means that the name is no procedure, which is an ordinary answer for a variable. FN
    // names are matched with their suffix, others without, so TOTAL% finds a FUNCTION TOTAL;
    // whether the suffixes agree is for the caller to check.
    if (procedure_names_.empty()) return nullptr;
    if (is_fn_name(name)) {
        auto it = procedure_names_.find(name);
        return it == procedure_names_.end() ? nullptr : it->second;
    }
    auto it = procedure_names_.find(bare(name));
    if (it == procedure_names_.end() || it->second->kind == ProcKind::def_fn) return nullptr;
    return it->second;
}

// The types and transfer variables of a procedure's parameters, found at its first use.
bool Compiler::resolve(Procedure& p, int line, int col) {
    // The work is done once and its outcome kept. After a failure each later call returns false
    // without a second message, and the callers stop there: slots may then have fewer entries than
    // params.
    if (p.resolved) return !p.resolve_failed;
    p.resolved = true;
    // A first use may lie inside another procedure's body. Transfer variables made then must not
    // be listed as that body's own, or a recursive body would save and restore them with its frame
    // and undo what the call handed over.
    bool owning = activation_ ? activation_->owning : false;
    if (activation_) activation_->owning = false;
    // Restores the flag on every way out, an exception from making a variable included.
    struct Restore {
        Activation* a;
        bool owning;
        ~Restore() {
            if (a) a->owning = owning;
        }
    } restore{activation_, owning};
    // Makes one transfer variable. A length is also noted in string_lengths_, from which
    // startup_code fills the variable with blanks when the program starts.
    auto slot_for = [&](std::uint8_t type, std::uint32_t length) {
        Scalar s;
        s.type = type;
        s.is_string = type == rt::type_code::string;
        s.index = new_index(s.is_string, false, line, col);
        if (s.is_string && length) {
            s.fixed_length = length;
            string_lengths_[s.index] = length;
        }
        return s;
    };
    for (const Parameter& param : p.params) {
        ParamSlot s;
        const RecordType* record = param.type_name.empty() ? nullptr : find_type(param.type_name);
        // AS decides when present, otherwise the name's suffix or the default type of its first
        // letter. Zero from type_of_name means no built-in type, which is an error unless a TYPE
        // of that name was found.
        std::uint8_t type = param.type_name.empty() ? type_of_new(param.name) : type_of_name(param.type_name);
        if (!record && !param.type_name.empty() && !type) {
            error(param.line, param.col, "unknown type " + std::string(param.type_name) + " of parameter " + std::string(param.name));
            p.resolve_failed = true;
            continue;
        }
        // N% AS LONG is refused, since one name would claim two types. S$ AS STRING is let through
        // by a test of its own. After an error the loop goes on, so every bad parameter is
        // reported.
        if (!record && !param.type_name.empty() && has_suffix(param.name) &&
            !(param.name.back() == '$' && type == rt::type_code::string) && suffix_type(param.name.back()) != type) {
            error(param.line, param.col, "the suffix of " + std::string(param.name) + " disagrees with AS " + std::string(param.type_name));
            p.resolve_failed = true;
            continue;
        }
        // No transfer variable is made for an array. Its place is taken by an entry in the
        // instance's binding.
        if (param.array) {
            s.kind = ParamSlot::array_of;
            s.record = record;
            s.is_string = !record && type == rt::type_code::string;
            s.type = record ? 0 : type;
        } else if (record) {
            s.kind = ParamSlot::fields_of_record;
            s.record = record;
            // One transfer variable for each field, in the order of the TYPE. emit_call and
            // procedure_header both walk the fields in this order.
            for (const RecordField& f : record->fields) s.fields.push_back(slot_for(f.type, f.length));
        } else {
            s.kind = ParamSlot::one;
            s.type = type;
            s.slot = slot_for(type, 0);
        }
        p.slots.push_back(std::move(s));
    }
    // A function's value travels back in a variable of its own, which has the type of the
    // function's name.
    if (p.kind != ProcKind::sub) p.result = slot_for(type_of_new(p.name), 0);
    return !p.resolve_failed;
}

// --- definitions in the program's own code: skipped there

void Compiler::skip_procedure(const Token& word, ProcKind kind) {
    // The pre-scan entered every readable definition under the position of its first word. No
    // entry, or one of another kind, means that no name could be read there.
    auto it = procedure_lines_.find(at_key(word.line, word.col));
    if (it == procedure_lines_.end() || it->second->kind != kind)
        fail(word, std::string("expected a name after ") + kind_word(kind));
    Procedure& p = *it->second;
    // The body's names without a suffix take the default types in force here.
    std::memcpy(p.def_types, def_types_, sizeof p.def_types);
    // compile_instance puts these defaults in force for the body. By then the program has been
    // read to its end, and a later DEFINT may have changed them.
    p.def_types_known = true;
    // DATA inside a body belongs to the program's DATA, in the order of the source.
    if (p.has_data) {
        // A second lexer reads the body so that the main one keeps its place. It stops at the
        // recorded end, or at the end of the source when no END was found.
        Lexer scan(source_, upper_.get(), nullptr, p.line_start, p.line);
        Token t;
        for (scan.next(t); t.kind != Tok::End && (!p.end || scan.offset() <= p.end); scan.next(t)) {
            if (t.kind != Tok::Name || t.text != "DATA") continue;
            scan.next(t);
            // A DATA statement that fails is given up alone; the loop goes on to the next one in
            // the body.
            try {
                data_items(t);
            } catch (const StatementError&) {
            }
        }
    }
    // Tokens read ahead come from the header's line and would otherwise be delivered after the
    // jump.
    ahead_count_ = 0;
    // Without an END the rest of the source belongs to the body. The missing END is reported when
    // the body is compiled.
    std::size_t to = p.end ? p.end : source_.size();
    lexer_.seek({to, to, p.end ? p.end_line : lexer_.line(), 0, false, false, false});
    if (!p.name.empty() && !p.registered && kind != ProcKind::def_fn)
        error(word, std::string(kind_word(kind)) + " " + std::string(p.name) + " is defined twice");
}

// A definition inside a procedure's body: reported, and its lines passed over to its END.
void Compiler::skip_definition(const Token& word, std::string_view kind) {
    error(word, std::string(kind) + (kind == "DEF" ? " FN belongs to the program, not to a SUB or FUNCTION"
                                                   : " cannot stand inside a SUB or FUNCTION"));
    int depth = 0;
    // The parse stands after the word SUB, FUNCTION or DEF, in the middle of a statement, so an
    // END counts only after the next line break or colon.
    bool at_start = false;
    while (peek().kind != Tok::End) {
        Token t = next();
        if (at_start && t.kind == Tok::Name && t.text == "END" && (at_word("SUB") || at_word("FUNCTION") || at_word("DEF"))) {
            next();
            // The test uses the depth before the decrement: at 0 this END closes the definition
            // being skipped, otherwise it closes one nested in it.
            if (depth-- == 0) return;
        } else if (at_start && t.kind == Tok::Name && (t.text == "SUB" || t.text == "FUNCTION")) {
            ++depth;
        }
        at_start = t.kind == Tok::Newline || (t.kind == Tok::Op && t.text == ":");
    }
}

// sub -> SUB name [( params )] [STATIC]
void Compiler::sub_statement(const Token& word) {
    // The same statement is met in three situations. When a body is compiled, the parse restarts
    // at its header, recognized by position, and the parameters are bound. Any other SUB met then
    // is a nested definition. In the program's own code the whole definition is jumped over.
    if (activation_ && activation_->proc->line == word.line && activation_->proc->col == word.col)
        return procedure_header(*activation_->proc, *activation_->instance);
    if (activation_) return skip_definition(word, "SUB");
    skip_procedure(word, ProcKind::sub);
}

// function -> FUNCTION name [( params )] [STATIC]
void Compiler::function_statement(const Token& word) {
    // The same three cases as for SUB, told apart by the position of the word and by whether a
    // body is being compiled.
    if (activation_ && activation_->proc->line == word.line && activation_->proc->col == word.col)
        return procedure_header(*activation_->proc, *activation_->instance);
    if (activation_) return skip_definition(word, "FUNCTION");
    skip_procedure(word, ProcKind::function);
}

// def -> DEF FN name [( params )] = expression | DEF FN name [( params )] ... END DEF
void Compiler::def_fn_statement(const Token& word) {
    if (at_word("SEG")) fail_here("DEF SEG is not available in this language");
    if (activation_ && activation_->proc->line == word.line && activation_->proc->col == word.col)
        return procedure_header(*activation_->proc, *activation_->instance);
    auto it = procedure_lines_.find(at_key(word.line, word.col));
    if (activation_) {
        // A nested single-line or unreadable DEF has no END DEF to look for, so only the statement
        // is passed over; a multi-line one is skipped down to its END.
        if (it == procedure_lines_.end() || it->second->single_line) {
            skip_statement();
            fail(word, "DEF FN belongs to the program, not to a SUB or FUNCTION");
        }
        return skip_definition(word, "DEF");
    }
    if (it == procedure_lines_.end()) fail_here("expected FN and a name after DEF");
    Procedure& p = *it->second;
    if (!p.single_line) return skip_procedure(word, ProcKind::def_fn);
    if (!p.registered) fail(word, std::string(p.name) + " is defined twice");
    // The header and the expression are read now for their errors; every use expands them.
    if (accept_word("FN")) next();
    else next();
    std::vector<std::string_view> seen;
    if (accept_op("(")) {
        do {
            Token param = peek();
            std::string_view name = expect_name();
            if (std::find(seen.begin(), seen.end(), name) != seen.end()) fail(param, "parameter " + std::string(name) + " named twice");
            seen.push_back(name);
            if (at_op("(")) fail_here("a DEF FN's parameter is a simple variable");
            if (at_word("AS")) fail_here("a DEF FN's parameter takes its type from its suffix");
        } while (accept_op(","));
        expect_op(")");
    }
    expect_op("=");
    // Each parameter gets a temporary of its type and hides a program variable of the same name
    // while the expression is parsed. The tree that results is only checked for its type and then
    // dropped.
    std::unordered_map<std::string_view, Scalar> overlay;
    for (const Parameter& param : p.params) {
        Scalar s;
        s.type = type_of_new(param.name);
        s.is_string = s.type == rt::type_code::string;
        s.index = s.is_string ? temp_string() : temp_number();
        overlay[param.name] = s;
    }
    // After the swap the local map holds the previous overlay, and the guard below swaps it back
    // even when the expression fails.
    std::swap(overlay_, overlay);
    // With its own name on this list, a function that uses itself in its expression is refused by
    // def_fn_call, here at its definition.
    expanding_.push_back(p.name);
    struct Restore {
        Compiler& c;
        std::unordered_map<std::string_view, Scalar>& saved;
        ~Restore() {
            std::swap(c.overlay_, saved);
            c.expanding_.pop_back();
        }
    } restore{*this, overlay};
    Token at = peek();
    Expr* body = expression();
    if (!body->is_error() && body->is_string() != (type_of_new(p.name) == rt::type_code::string))
        error(at, "type mismatch: " + std::string(p.name) + (body->is_string() ? " is numeric, its expression a string"
                                                                                 : " is a string, its expression a number"));
}

// A use of a DEF FN: a single-line one expanded, its parameters bound to hidden
// variables that the argument values are stored into first.
Expr* Compiler::def_fn_call(const Token& name) {
    Procedure* p = find_procedure(name.text);
    if (!p) fail(name, std::string(name.text) + " is not defined: a name that begins with FN calls a DEF FN");
    // module_variables is set only in the body of a multi-line DEF FN, which shares the program's
    // variables. In a SUB or FUNCTION the names of the expression would mean the procedure's
    // locals.
    if (activation_ && !activation_->module_variables)
        fail(name, std::string(name.text) + ": a DEF FN is used in the program's own code, not inside a SUB or FUNCTION");
    if (!p->single_line) return function_call(*p, name);
    // Expansion reads the expression again at every use, so FNA using FNB using FNA would never
    // end. The list holds the functions now being expanded.
    if (std::find(expanding_.begin(), expanding_.end(), p->name) != expanding_.end())
        fail(name, std::string(p->name) + " uses itself");
    // The arguments are read before the overlay is switched, so names in them have the caller's
    // meaning: in FNA(X + 1) the X is the caller's, even if the parameter is called X as well.
    std::vector<Expr*> args;
    if (accept_op("(")) {
        do args.push_back(expression());
        while (accept_op(","));
        expect_op(")");
    }
    if (args.size() != p->params.size())
        fail(name, std::string(p->name) + " takes " + std::to_string(p->params.size()) + " argument" +
                       (p->params.size() == 1 ? "" : "s") + ", not " + std::to_string(args.size()));
    // Fresh temporaries for each use. In FNA(FNA(2)) the inner and the outer expansion each have
    // their own parameter, and neither overwrites the other's.
    std::unordered_map<std::string_view, Scalar> overlay;
    std::vector<Scalar> temps;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Parameter& param = p->params[i];
        Scalar s;
        s.type = type_of_new(param.name);
        s.is_string = s.type == rt::type_code::string;
        if (!args[i]->is_error() && args[i]->is_string() != s.is_string)
            error(args[i]->line, args[i]->col,
                  "type mismatch: argument " + std::to_string(i + 1) + " of " + std::string(p->name) + " is " +
                      (s.is_string ? "a string" : "a number"));
        s.index = s.is_string ? temp_string() : temp_number();
        overlay[param.name] = s;
        temps.push_back(s);
    }
    // The expression read where it is written, with the parameters in place.
    Stream saved = save_stream();
    std::swap(overlay_, overlay);
    expanding_.push_back(p->name);
    Expr* body = nullptr;
    {
        struct Restore {
            Compiler& c;
            Stream& s;
            std::unordered_map<std::string_view, Scalar>& o;
            ~Restore() {
                c.restore_stream(s);
                std::swap(c.overlay_, o);
                c.expanding_.pop_back();
            }
        } restore{*this, saved, overlay};
        // Moves the parse into the definition, at the token after the equals sign. The guard above
        // returns it to the place after the arguments, whether the expression succeeds or throws.
        lexer_.seek({p->body, p->line_start, p->body_line, 0, false, false, false});
        ahead_count_ = 0;
        body = expression();
    }
    bool string_fn = type_of_new(p->name) == rt::type_code::string;
    // A wrong expression has been reported at the definition. The error node stands in for the
    // value, so that no further message arises from the use.
    if (body->is_error() || body->is_string() != string_fn) {
        Expr* e = number_node(0, name);
        e->type = VType::error;
        return e;
    }
    // The value in the function's own type (FNA% rounds as a store into an INTEGER does).
    std::uint8_t fn_type = type_of_new(p->name);
    // The body's value is first stored in a temporary of the function's type and then read back,
    // so the conversion takes place in that store. A string, or a value already of the right type,
    // needs no such step.
    if (!string_fn && value_type(fn_type) != body->type) {
        std::uint16_t t = temp_number();
        Expr* read = node(Ex::num_var, value_type(fn_type), name);
        read->index = t;
        read->var_type = fn_type;
        Expr* let = node(Ex::let_in, read->type, name);
        let->index = t;
        let->var_type = fn_type;
        let->args[0] = body;
        let->args[1] = read;
        let->nargs = 2;
        set_height(*let, name.line, name.col);
        body = let;
    }
    // Wrapped from the last argument to the first, so the first ends up outermost. With two
    // arguments the result is: store a1, then store a2, then the body, and hoist_special carries
    // it out in that order.
    for (std::size_t i = args.size(); i-- > 0;) {
        Expr* let = node(Ex::let_in, body->type, name);
        let->index = temps[i].index;
        let->var_type = temps[i].type;
        let->args[0] = args[i];
        let->args[1] = body;
        let->nargs = 2;
        set_height(*let, name.line, name.col);
        body = let;
    }
    return body;
}

// The lexer stands beyond the tokens already read ahead, so its position alone is not enough: the
// buffer, its first index and count, and the last token are kept with it.
Compiler::Stream Compiler::save_stream() {
    Stream s;
    s.lexer = lexer_.position();
    for (std::size_t i = 0; i < std::size(ahead_); ++i) s.ahead[i] = ahead_[i];
    s.first = ahead_first_;
    s.count = ahead_count_;
    s.last = last_;
    return s;
}

// Restores everything save_stream took, so the next token delivered is the one that would have
// followed at the time of saving.
void Compiler::restore_stream(const Stream& s) {
    lexer_.seek(s.lexer);
    for (std::size_t i = 0; i < std::size(ahead_); ++i) ahead_[i] = s.ahead[i];
    ahead_first_ = s.first;
    ahead_count_ = s.count;
    last_ = s.last;
}

// --- calls

// An argument: by reference when it is a variable, an element, a field, a record or a
// whole array as written; any other expression (a variable in parentheses too) is a
// value.
Expr* Compiler::argument_expression(bool& by_value) {
    // Only the first token is examined. That is enough: (X) is meant as a copy, and a longer
    // expression that merely begins with a parenthesis, such as (A) + B, is a value in any case.
    bool parenthesized = at_op("(");
    bool saved_ok = whole_ok_;
    Expr* saved_seen = whole_seen_;
    // Lets the expression parser accept a record or a whole array and report it in whole_seen_.
    // The old values are saved because an argument can hold a call with arguments of its own.
    whole_ok_ = true;
    whole_seen_ = nullptr;
    Expr* e = nullptr;
    // The statement may be abandoned by an exception while the compile goes on with the next one,
    // so the permission must not stay switched on.
    try {
        e = expression();
    } catch (...) {
        whole_ok_ = saved_ok;
        whole_seen_ = saved_seen;
        throw;
    }
    Expr* seen = whole_seen_;
    // Two tests. The expression must be the very node that was seen, which A() + 1 is not, and the
    // next token must be the one directly behind that operand, which rules out more text around
    // it, such as parentheses.
    bool alone = seen && e == seen && peek().line == whole_next_line_ && peek().col == whole_next_col_;
    whole_ok_ = saved_ok;
    whole_seen_ = saved_seen;
    if (seen && !alone)
        fail_at(seen->line, seen->col,
                std::string(seen->text) + (seen->kind == Ex::record ? " is a record" : "() is a whole array") +
                    ": it is passed by itself, not in an expression");
    by_value = parenthesized || !(e->kind == Ex::num_var || e->kind == Ex::str_var || e->kind == Ex::num_elem ||
                                  e->kind == Ex::str_elem || e->kind == Ex::record || e->kind == Ex::whole_array);
    return e;
}

// A FUNCTION (or a multi-line DEF FN) in an expression: its value, computed by a
// pre-statement.
Expr* Compiler::function_call(Procedure& p, const Token& name) {
    if (p.kind == ProcKind::sub) fail(name, std::string(p.name) + " is a SUB: it has no value (CALL it)");
    // F% used for a FUNCTION F of another type is refused. The suffix is compared through its
    // type, so a suffix that only spells out the function's type is accepted.
    if (has_suffix(name.text) && p.kind == ProcKind::function && name.text != p.name &&
        type_of_new(name.text) != type_of_new(p.name))
        fail(name, "the suffix of " + std::string(name.text) + " disagrees with FUNCTION " + std::string(p.name));
    CallSite c;
    c.proc = &p;
    c.line = name.line;
    c.col = name.col;
    if (accept_op("(")) {
        if (!at_op(")")) {
            do {
                bool by_value = false;
                c.args.push_back(argument_expression(by_value));
                c.by_value.push_back(by_value);
            } while (accept_op(","));
        }
        expect_op(")");
    }
    if (!p.header_ok) throw StatementError{};  // its header's error is reported there
    if (c.args.size() != p.params.size())
        fail(name, std::string(p.name) + " takes " + std::to_string(p.params.size()) + " argument" +
                       (p.params.size() == 1 ? "" : "s") + ", not " + std::to_string(c.args.size()));
    bool is_string = type_of_new(p.name) == rt::type_code::string;
    // The index must fit the 16 bits of the node and stay below kNotHoisted, the value set aside
    // for something else.
    if (calls_.size() >= Expr::kNotHoisted) fail(name, "too many calls in one statement: split it");
    Expr* e = node(Ex::user_call, is_string ? VType::string : value_type(type_of_new(p.name)), name);
    // The node refers to its call by number, not by pointer, since calls_ may move as more are
    // added. Nothing is emitted yet: hoist_special does that when the statement's operands are
    // hoisted.
    e->index = std::uint16_t(calls_.size());
    calls_.push_back(std::move(c));
    side_tables_used_ = true;
    return e;
}

// call -> CALL name [( args )] | name [args]
void Compiler::call_statement(const Token&) {
    Token name = peek();
    std::string_view sub_name = expect_name();
    Procedure* p = find_procedure(sub_name);
    if (!p || p->kind == ProcKind::def_fn) fail(name, "no SUB " + std::string(sub_name) + " in this program");
    call_procedure(*p, name, true);
}

// Serves both forms. After CALL the arguments stand in parentheses, and none need be written. In
// the bare form they run to the statement's end, so in S (X), Y the parentheses belong to the
// first argument and make it a value.
void Compiler::call_procedure(Procedure& p, const Token& at, bool parenthesized) {
    if (p.kind != ProcKind::sub) fail(at, std::string(p.name) + " is a FUNCTION: use its value (x = " + std::string(p.name) + "(...))");
    CallSite c;
    c.proc = &p;
    c.line = at.line;
    c.col = at.col;
    bool list = parenthesized ? accept_op("(") : !at_statement_end();
    if (list && !(parenthesized && at_op(")"))) {
        do {
            bool by_value = false;
            c.args.push_back(argument_expression(by_value));
            c.by_value.push_back(by_value);
        } while (accept_op(","));
    }
    if (parenthesized && list) expect_op(")");
    if (!p.header_ok) throw StatementError{};  // its header's error is reported there
    if (c.args.size() != p.params.size())
        fail(at, std::string(p.name) + " takes " + std::to_string(p.params.size()) + " argument" +
                     (p.params.size() == 1 ? "" : "s") + ", not " + std::to_string(c.args.size()));
    // A SUB call is a statement of its own and is emitted at once, without a result, unlike a
    // function call, which waits for hoisting.
    emit_call(c, nullptr);
}

// A variable, element or field argument as the target its value is copied back to.
namespace {
// Simple variables and elements only. Records and whole arrays are by reference too, but emit_call
// has dealt with them before it asks.
bool is_reference(const Expr& e) {
    return e.kind == Ex::num_var || e.kind == Ex::str_var || e.kind == Ex::num_elem || e.kind == Ex::str_elem;
}
}  // namespace

// The call: the arguments into the transfer variables, GOSUB, the references back, and
// a FUNCTION's value into the hidden variable `result` reads.
void Compiler::emit_call(CallSite& c, Expr* result) {
    Procedure& p = *c.proc;
    if (!resolve(p, c.line, c.col)) throw StatementError{};
    std::vector<const void*> binding;
    std::vector<std::pair<Target, Target>> back;  // argument, transfer variable
    bool failed = false;
    // Every argument's own pre-statements first, in order (the calls in it may call this
    // procedure too), and the subscript of an element passed by reference fixed at its
    // place: then nothing runs between the stores into the transfer variables and the
    // GOSUB, and the element copied back is the one the call named.
    auto fixed = [&](Expr* sub) {
        if (sub->kind == Ex::number || sub->is_error()) return sub;
        std::uint16_t t = temp_number();
        emit_let(rt::type_code::f64, t, num(*sub));
        Expr* v = node(Ex::num_var, VType::long_, Token{});
        v->index = t;
        v->var_type = rt::type_code::f64;
        return v;
    };
    // All arguments go through this loop before the first store. In S(F(1), S2(2)) both functions
    // have run by the time a transfer variable is filled, so neither can overwrite one already
    // set.
    for (std::size_t i = 0; i < c.args.size(); ++i) {
        Expr* a = c.args[i];
        if (a->kind == Ex::record) {
            RecordRef& r = record_refs_[a->index];
            if (r.subscript) r.subscript = fixed(r.subscript);
        } else if ((a->kind == Ex::num_elem || a->kind == Ex::str_elem) && !c.by_value[i]) {
            a->args[0] = fixed(a->args[0]);
        } else if (a->kind != Ex::whole_array) {
            hoist(*a);
        }
    }
    // Fills transfer variables, binding and copy-back list side by side. An error marks the call
    // as failed and goes on, so all wrong arguments are reported before the statement is given up.
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
        const ParamSlot& s = p.slots[i];
        Expr* a = c.args[i];
        std::string which = "argument " + std::to_string(i + 1) + " of " + std::string(p.name);
        if (a->kind != Ex::whole_array && a->kind != Ex::record && a->is_error()) {
            failed = true;
            continue;
        }
        // The array's identity is added to the binding in the order of the array parameters. It
        // chooses the compiled body and no elements are copied.
        if (s.kind == ParamSlot::array_of) {
            if (a->kind != Ex::whole_array) {
                error(a->line, a->col, which + " is an array: pass it as name()");
                failed = true;
                continue;
            }
            if (s.record) {
                const RecordArray* ra = whole_record_arrays_[a->index];
                if (!ra || ra->type != s.record) {
                    error(a->line, a->col, which + " is an array of TYPE " + std::string(s.record->name));
                    failed = true;
                    continue;
                }
                binding.push_back(ra);
            } else {
                Array* arr = whole_arrays_[a->index];
                if (!arr) {
                    error(a->line, a->col, which + " is an array of " + (s.is_string ? "strings" : "numbers"));
                    failed = true;
                    continue;
                }
                // The binding takes what real() returns for the array, not the entry it was named
                // by, because instance_for compares addresses.
                Array& r = real(*arr);
                if (r.is_string != s.is_string || (!s.is_string && value_type(r.type) != value_type(s.type))) {
                    error(a->line, a->col, which + ": the array's type differs from the parameter's");
                    failed = true;
                    continue;
                }
                binding.push_back(&r);
            }
            continue;
        }
        if (a->kind == Ex::whole_array) {
            error(a->line, a->col, which + " is not an array");
            failed = true;
            continue;
        }
        if (s.kind == ParamSlot::fields_of_record) {
            if (a->kind != Ex::record || record_refs_[a->index].type != s.record) {
                error(a->line, a->col, which + " is a record of TYPE " + std::string(s.record->name));
                failed = true;
                continue;
            }
            RecordRef r = record_refs_[a->index];
            // A record is handed over field by field, and each field is queued for the way back,
            // so changes made in the body reach the caller's record.
            for (std::size_t k = 0; k < r.count; ++k) {
                Target from = field_target(r, k);
                Target to = scalar_target(s.fields[k], a->line, a->col);
                store(to, *read_of(from));
                back.emplace_back(from, to);
            }
            continue;
        }
        if (a->kind == Ex::record) {
            error(a->line, a->col, which + " is not a record");
            failed = true;
            continue;
        }
        Target to = scalar_target(s.slot, a->line, a->col);
        if (a->is_string() != to.is_string) {
            error(a->line, a->col, "type mismatch: " + which + (to.is_string ? " is a string" : " is a number"));
            failed = true;
            continue;
        }
        // A value goes one way only: it is stored with the parameter's type, and nothing is queued
        // to be copied back.
        if (c.by_value[i] || !is_reference(*a)) {
            store(to, *a);
            continue;
        }
        // The value is copied in both directions, so the types must agree; for a value the store
        // alone converts.
        if (!to.is_string && a->type != value_type(s.type)) {
            error(a->line, a->col,
                  which + ": a variable passed by reference has the parameter's type (pass (x) for a copy of it)");
            failed = true;
            continue;
        }
        Target from;
        from.line = a->line;
        from.col = a->col;
        from.is_string = a->is_string();
        from.index = a->index;
        if (a->kind == Ex::num_var || a->kind == Ex::str_var) {
            from.type = a->kind == Ex::str_var ? rt::type_code::string : a->var_type;
            if (a->kind == Ex::str_var) from.fixed_length = string_lengths_[a->index];
        } else {
            from.element = true;
            from.type = a->kind == Ex::str_elem ? rt::type_code::element : a->var_type;
            from.elem_type = a->kind == Ex::str_elem ? rt::type_code::string : a->var_type;
            from.fixed_length = a->kind == Ex::str_elem ? std::uint32_t(a->number) : 0;  // see element_expression
            // The temporary made at the top when the subscript was not a constant, so reading the
            // element now and writing it later address the same place.
            from.subscript = a->args[0];
        }
        store(to, *read_of(from));
        back.emplace_back(from, to);
    }
    if (failed) throw StatementError{};
    // A recursion inside FOR loops holds their records at every level: the runtime's FOR
    // stack bounds it too.
    if (p.recursive && activation_ && activation_->proc->recursive) {
        // Only calls from a recursive body to a recursive procedure can pile up loops level after
        // level. Loops marked broken or counted are left out. The greatest count found anywhere
        // lowers the limit in startup_code.
        std::size_t fors = 0;
        for (const OpenBlock& b : blocks_) fors += b.kind == Block::for_loop && !b.broken && !b.counted;
        max_recursive_fors_ = std::max(max_recursive_fors_, fors);
    }
    // The body need not exist yet. The instance has its entry label from the start, so the GOSUB
    // can be written now and the label placed later.
    ProcInstance& in = instance_for(p, std::move(binding));
    emit_gosub(in.entry);
    // Copied back in the order of the arguments. If one variable is passed twice, as in S(X, X),
    // both copies are written to it and the second parameter's value remains.
    for (auto& [arg, slot] : back) store(arg, *read_of(slot));
    // The value is moved to a temporary right after the call. In F(1) + F(2) the second call
    // overwrites the function's result variable before the sum is computed. hoisted tells the
    // expression which temporary to read.
    if (result) {
        if (p.result.is_string) {
            std::uint16_t t = temp_string();
            Operand v = begin_operand();
            ops_.push_back(si::variable);
            ops_.push_back(std::uint8_t(p.result.index));
            ops_.push_back(std::uint8_t(p.result.index >> 8));
            emit_let_string(t, end_operand(v));
            result->hoisted = t;
        } else {
            std::uint16_t t = temp_number();
            Operand v = begin_operand();
            ops_.push_back(ni::variable);
            ops_.push_back(std::uint8_t(p.result.index));
            ops_.push_back(std::uint8_t(p.result.index >> 8));
            emit_let(rt::type_code::f64, t, end_operand(v));
            result->hoisted = t;
        }
    }
}

// A FUNCTION's or DEF FN's name as a target: its value, inside its own body.
Compiler::Target Compiler::result_target(Procedure* p, const Token& name) {
    if (!p) fail(name, std::string(name.text) + " is not defined: a name that begins with FN is a DEF FN function");
    if (p->kind == ProcKind::sub) fail(name, std::string(name.text) + " is a SUB, not a variable");
    // exit_made becomes true when the header is parsed, so a value can be assigned only within the
    // body now being compiled, and only to that body's function.
    if (!activation_ || activation_->proc != p || !activation_->exit_made)
        fail(name, std::string(name.text) + " is a " + (p->kind == ProcKind::def_fn ? "DEF FN" : "FUNCTION") +
                       ": its value is assigned inside it");
    if (has_suffix(name.text) && type_of_new(name.text) != type_of_new(p->name))
        fail(name, "the suffix of " + std::string(name.text) + " disagrees with " + std::string(p->name));
    // In a recursive body this is a local variable, which end_procedure copies to the function's
    // result variable on exit; otherwise it is the result variable itself.
    return scalar_target(activation_->result, name.line, name.col);
}

// The pre-statements of the operands this compiler adds: a FUNCTION call, and a
// DEF FN's parameter.
void Compiler::hoist_special(Expr& e) {
    if (e.kind == Ex::user_call) {
        // Calls in its arguments come first, then this one.
        emit_call(calls_[e.index], &e);
        return;
    }
    if (e.kind == Ex::let_in) {
        // An operand is hoisted again where it is an argument of a function: the
        // argument's value is stored once, before the body's pre-statements.
        if (!e.stored) {
            // Set before the store, so that hoisting the same node again finds the argument
            // already taken care of.
            e.stored = true;
            Target t;
            t.line = e.line;
            t.col = e.col;
            t.is_string = e.var_type == rt::type_code::string;
            t.type = e.var_type;
            t.index = e.index;
            store(t, *e.args[0]);
        }
        // The body comes after the store because calls inside it may take the parameter as an
        // argument.
        hoist(*e.args[1]);
    }
}

// CALL S(A()) and CALL S(B()) lead to two bodies, a further CALL S(A()) to the first again. A
// procedure without array parameters has an empty binding and so a single body. The vector holds
// unique_ptrs, which keeps references to an instance and the pointers in pending_ valid as it
// grows.
ProcInstance& Compiler::instance_for(Procedure& p, std::vector<const void*> binding) {
    for (auto& in : p.instances)
        if (in->binding == binding) return *in;
    p.instances.push_back(std::make_unique<ProcInstance>());
    ProcInstance& in = *p.instances.back();
    in.binding = std::move(binding);
    in.entry = code_.new_label();
    pending_.emplace_back(&p, &in);
    return in;
}

// declare -> DECLARE (SUB | FUNCTION) name [( params )]: checked against the definition.
void Compiler::declare_statement(const Token& word) {
    // DECLARE emits no code. The pre-scan has read every definition, so the one it speaks of can
    // be looked up even when it comes later in the source.
    if (activation_) fail(word, "DECLARE belongs to the program, not to a SUB or FUNCTION");
    bool is_sub = accept_word("SUB");
    if (!is_sub) expect_word("FUNCTION");
    Token name = peek();
    std::string_view proc_name = expect_name();
    // CDECL, ALIAS and BYVAL declare a procedure of another language.
    if (peek().kind == Tok::Name && (peek().text == "CDECL" || peek().text == "ALIAS")) unavailable(peek());
    Procedure* p = find_procedure(proc_name);
    if (!p || p->kind != (is_sub ? ProcKind::sub : ProcKind::function))
        fail(name, std::string("no ") + (is_sub ? "SUB " : "FUNCTION ") + std::string(proc_name) + " in this program");
    std::vector<Parameter> params;
    if (accept_op("(")) {
        if (!at_op(")")) {
            do {
                Parameter param;
                Token t = peek();
                if (t.kind == Tok::Name && t.text == "BYVAL" && peek(1).kind == Tok::Name) unavailable(t);
                param.name = expect_name();
                param.line = t.line;
                param.col = t.col;
                if (accept_op("(")) {
                    expect_op(")");
                    param.array = true;
                }
                if (accept_word("AS")) {
                    if (peek().kind != Tok::Name) fail_here("expected a type");
                    param.type_name = next().text;
                }
                params.push_back(param);
            } while (accept_op(","));
        }
        expect_op(")");
    }
    std::string where = " (line " + std::to_string(p->line) + ")";
    if (params.size() != p->params.size())
        fail(name, "DECLARE of " + std::string(proc_name) + " has " + std::to_string(params.size()) +
                       " parameters, its definition " + std::to_string(p->params.size()) + where);
    if (is_sub == false && type_of_new(proc_name) != type_of_new(p->name))
        fail(name, "DECLARE of " + std::string(proc_name) + " differs in type from its definition" + where);
    // Gives each type a text to compare: a TYPE by its name, anything else by its type code as one
    // character. N% and N AS INTEGER therefore agree, and the parameters' names do not matter.
    auto type_of = [&](const Parameter& q) {
        if (q.type_name.empty()) return std::string(1, char(type_of_new(q.name)));
        if (find_type(q.type_name)) return std::string(q.type_name);
        return std::string(1, char(type_of_name(q.type_name)));
    };
    for (std::size_t i = 0; i < params.size(); ++i)
        if (params[i].array != p->params[i].array || type_of(params[i]) != type_of(p->params[i]))
            fail_at(params[i].line, params[i].col,
                    "DECLARE of " + std::string(proc_name) + ": parameter " + std::to_string(i + 1) + " differs from its definition" +
                        where);
}

// shared -> SHARED name [()] [AS type] {, ...}: the program's variables in a procedure.
void Compiler::shared_statement(const Token& word) {
    // module_variables marks the body of a DEF FN, which sees the program's variables already.
    if (!activation_ || activation_->module_variables) fail(word, "SHARED stands inside a SUB or FUNCTION (use DIM SHARED here)");
    do {
        Token name = peek();
        std::string_view var_name = expect_name();
        bool array = false;
        if (accept_op("(")) {
            expect_op(")");
            array = true;
        }
        std::string_view type;
        std::uint32_t length = 0;
        if (accept_word("AS")) {
            if (peek().kind != Tok::Name) fail_here("expected a type");
            type = next().text;
            if (type == "STRING" && accept_op("*")) {
                Expr* n = numeric_expression();
                // The star's length must be a whole constant. The negated range test also turns
                // away a NaN, which fails both comparisons.
                if (n->kind != Ex::number || !(n->number >= 1 && n->number <= 65535) || n->number != std::trunc(n->number))
                    fail(name, "STRING * needs a constant length from 1 to 65535");
                length = std::uint32_t(n->number);
            }
        }
        // Looked up, or made, among the program's own.
        Scope& module = activation_->module;
        if (array) {
            if (module.record_arrays.count(var_name)) {
                record_arrays_[var_name] = module.record_arrays[var_name];
                continue;
            }
            auto it = module.arrays.find(var_name);
            if (it == module.arrays.end()) {
                // The body is compiled with its own tables in force, so an array that the program
                // has not met must be made with the program's tables put back for the moment. Its
                // dimension count comes from the pre-scan of the program's DIMs.
                in_module_scope(module, [&] {
                    std::uint8_t t = type.empty() ? type_of_new(var_name) : type_of_name(type);
                    Array& made = new_array(var_name, type == "STRING" || (type.empty() && has_suffix(var_name) && var_name.back() == '$'),
                                            t, name);
                    auto d = dimmed_.find(var_name);
                    if (d != dimmed_.end()) made.dims = d->second;
                });
                it = module.arrays.find(var_name);
            }
            // The procedure gets a copy of the description with origin pointing to the array
            // itself. An entry that is already an alias passes on its own origin, so the way back
            // is always a single step.
            Array alias = it->second;
            alias.origin = it->second.origin ? it->second.origin : &it->second;
            arrays_[var_name] = alias;
            continue;
        }
        // The record and each of its fields, under the name RECORD.FIELD, are entered with the
        // program's own variable indexes, so both spellings reach the same storage.
        if (module.records.count(var_name)) {
            const RecordVar& v = module.records[var_name];
            records_[var_name] = v;
            for (std::size_t k = 0; k < v.type->fields.size(); ++k)
                scalars_[keep_name(std::string(var_name) + "." + std::string(v.type->fields[k].path))] = v.fields[k];
            continue;
        }
        if (!type.empty() && find_type(type)) {
            fail(name, "SHARED " + std::string(var_name) + " AS " + std::string(type) + ": DIM the record at the program's level");
        }
        Scalar s;
        // Inside the lambda the program's tables are in force: an existing variable is found, a
        // new one becomes the program's. Only the resulting Scalar is brought back to the
        // procedure.
        in_module_scope(module, [&] {
            if (!type.empty() && !module_declared(var_name)) {
                if (!type_of_name(type)) fail(name, "expected a type");
                declare_scalar(var_name, type, length, name);
            }
            s = scalar(var_name, name);
        });
        // A name the body already uses for a different variable cannot be redirected, because code
        // written so far refers to the old index.
        if (scalars_.count(var_name) && scalars_[var_name].index != s.index)
            fail(name, std::string(var_name) + " is already a variable of this procedure");
        // A variable declared with AS is entered without its suffix and noted in declared_; any
        // other is entered exactly as spelled, so A and A% remain two variables.
        if (!type.empty() || module.declared.count(bare(var_name))) {
            scalars_[bare(var_name)] = s;
            declared_[bare(var_name)] = bare(var_name);
        } else {
            scalars_[var_name] = s;
        }
    } while (accept_op(","));
}

// Looks in whichever tables are in force. shared_statement calls it within in_module_scope, where
// these are the program's.
bool Compiler::module_declared(std::string_view name) { return declared_.count(bare(name)) > 0; }

// static -> STATIC name [()] [AS type] {, ...}: variables kept from call to call.
void Compiler::static_statement(const Token& word) {
    if (!activation_ || activation_->module_variables) fail(word, "STATIC stands inside a SUB or FUNCTION");
    Procedure& p = *activation_->proc;
    do {
        Token name = peek();
        std::string_view var_name = expect_name();
        if (accept_op("(")) {
            expect_op(")");
            // Its DIM runs at the first call only: it keeps its elements.
            activation_->static_arrays.push_back(var_name);
            continue;
        }
        std::string_view type;
        std::uint32_t length = 0;
        if (accept_word("AS")) {
            if (peek().kind != Tok::Name) fail_here("expected a type");
            type = next().text;
            if (find_type(type)) {
                const RecordType* rt = find_type(type);
                auto kept = p.statics.find(var_name);
                if (kept == p.statics.end()) declare_record(var_name, *rt, name);
                for (const Scalar& f : records_[var_name].fields) activation_->statics.push_back(f.index);
                continue;
            }
            if (type == "STRING" && accept_op("*")) {
                Expr* n = numeric_expression();
                if (n->kind != Ex::number || !(n->number >= 1 && n->number <= 65535) || n->number != std::trunc(n->number))
                    fail(name, "STRING * needs a constant length from 1 to 65535");
                length = std::uint32_t(n->number);
            }
        }
        // p.statics is shared by all bodies of the procedure, which may be compiled once for each
        // set of arrays. The key is the name as spelled, or without its suffix when AS gives the
        // type.
        auto kept = p.statics.find(type.empty() ? var_name : bare(var_name));
        if (kept != p.statics.end()) {
            // Another compiled body of this procedure made it: the same variable.
            scalars_[kept->first] = kept->second;
            if (!type.empty()) declared_[kept->first] = kept->first;
            activation_->statics.push_back(kept->second.index);
            continue;
        }
        if (!type.empty()) {
            if (!type_of_name(type)) fail(name, "expected a type");
            declare_scalar(var_name, type, length, name);
            Scalar& s = scalars_[bare(var_name)];
            // Remembered for the procedure's other bodies. The index also goes into the
            // activation's statics, which keeps the variable out of the recursive frame and out of
            // the clearing at entry.
            p.statics[bare(var_name)] = s;
            activation_->statics.push_back(s.index);
        } else {
            Scalar& s = scalar(var_name, name);
            p.statics[var_name] = s;
            activation_->statics.push_back(s.index);
        }
    } while (accept_op(","));
}

// --- bodies

void Compiler::own(bool is_string, std::uint16_t index) {
    // The two lists are what emit_frame saves and restores and what finish_instance may clear.
    // Switching owning off keeps transfer variables and the entry code's temporaries out of them.
    if (!activation_ || !activation_->owning) return;
    (is_string ? activation_->strings : activation_->numbers).push_back(index);
}

// A variable of the program shared with the procedure being compiled (DIM SHARED).
Scalar* Compiler::outer_scalar(std::string_view name) {
    // Null means that the program shares no such variable. One that is found is entered in the
    // procedure's tables, so the next use meets it there.
    if (!activation_ || activation_->module_variables || shared_.empty()) return nullptr;
    if (!shared_.count(name) && !shared_.count(bare(name))) return nullptr;
    Scope& m = activation_->module;
    auto d = m.declared.find(bare(name));
    if (d != m.declared.end()) {
        Scalar s = m.scalars.at(d->second);
        // For a variable declared with AS, a suffix may be added if it names the same type. With
        // another type the spelling does not mean the shared variable.
        if (has_suffix(name) && suffix_type(name.back()) != s.type && !(name.back() == '$' && s.is_string)) return nullptr;
        declared_[bare(name)] = bare(name);
        return &(scalars_[bare(name)] = s);
    }
    auto it = m.scalars.find(name);
    // Without AS the spelling must match exactly, suffix included: DIM SHARED A does not share A%.
    if (it == m.scalars.end() || !shared_.count(name)) return nullptr;
    return &(scalars_[name] = it->second);
}

Array* Compiler::outer_array(std::string_view name) {
    if (!activation_ || activation_->module_variables || shared_.empty()) return nullptr;
    if (!shared_.count(name) && !shared_.count(bare(name))) return nullptr;
    Scope& m = activation_->module;
    auto it = m.arrays.find(name);
    // An array may have been entered without its suffix, so the bare name is tried second.
    if (it == m.arrays.end() && has_suffix(name)) it = m.arrays.find(bare(name));
    if (it == m.arrays.end()) return nullptr;
    // The copy is an alias of the program's array, with origin taken straight from an entry that
    // is an alias itself.
    Array alias = it->second;
    alias.origin = it->second.origin ? it->second.origin : &it->second;
    return &(arrays_[name] = alias);
}

// Exchanges the tables in force with those in s, so calling it twice with the same Scope brings
// everything back. A new table that belongs to a procedure alone must be added here, or the
// program and the bodies would share it. Constants and default types are not included;
// compile_instance keeps those.
void Compiler::swap_scope(Scope& s) {
    std::swap(scalars_, s.scalars);
    std::swap(declared_, s.declared);
    std::swap(arrays_, s.arrays);
    std::swap(records_, s.records);
    std::swap(record_arrays_, s.record_arrays);
    std::swap(temps_, s.temps);
    std::swap(string_temps_, s.temp_strings);
    std::swap(select_numbers_, s.select_numbers);
    std::swap(select_strings_, s.select_strings);
    std::swap(name_labels_, s.name_labels);
    std::swap(number_labels_, s.number_labels);
    std::swap(declarations_.labels, s.labels);
    std::swap(declarations_.line_numbers, s.line_numbers);
    std::swap(blocks_, s.blocks);
    std::swap(select_depth_, s.select_depth);
}

// After the program's END: the body of every procedure, once for each set of arrays it
// is called with (a procedure that takes arrays and is never called, once for its errors).
void Compiler::compile_procedures() {
    if (procedures_.empty()) return;
    // Stops the program before the bodies, which follow in the same code; without it the last
    // statement would run on into the first procedure.
    emit_end();
    // One null for each array parameter. procedure_header takes a null as the sign to make an
    // array that exists only for the compile.
    auto stand_in_binding = [](const Procedure& p) {
        std::vector<const void*> binding;
        for (const Parameter& param : p.params)
            if (param.array) binding.push_back(nullptr);
        return binding;
    };
    for (Procedure& p : procedures_) {
        if (p.single_line || !p.registered) continue;
        if (!p.header_ok) {
            // Compiled for the errors of its header and its body.
            instance_for(p, stand_in_binding(p));
            continue;
        }
        if (!resolve(p, p.line, p.col)) continue;
        bool takes_arrays = false;
        for (const ParamSlot& s : p.slots) takes_arrays = takes_arrays || s.kind == ParamSlot::array_of;
        // A procedure without arrays has just one possible binding, so it is compiled even if
        // nothing calls it.
        if (!takes_arrays) instance_for(p, {});
    }
    for (int round = 0; round < 2; ++round) {
        while (!pending_.empty() && !diag_.full()) {
            // The pair is copied and removed before the compile, which may append to pending_ when
            // the body calls further procedures.
            auto [p, in] = pending_.front();
            pending_.erase(pending_.begin());
            compile_instance(*p, *in);
        }
        // Those taking arrays that nothing called, bound to stand-ins.
        for (Procedure& p : procedures_)
            if (!p.single_line && p.registered && p.instances.empty() && !p.resolve_failed) instance_for(p, stand_in_binding(p));
    }
}

// The compiler's state is switched to the body, the source parsed again from the header, the entry
// code put in front, and everything switched back. sub_statement, function_statement or
// def_fn_statement recognizes the header and calls procedure_header; end_procedure sets ended,
// which stops the loop.
void Compiler::compile_instance(Procedure& p, ProcInstance& in) {
    in.compiled = true;
    auto act = std::make_unique<Activation>();
    act->proc = &p;
    act->instance = &in;
    act->module_variables = p.kind == ProcKind::def_fn;
    // Saved here and put back at the end, so a CONST inside the body does not outlive it.
    act->constants = constants_;
    activations_.push_back(std::move(act));
    Activation& a = *activations_.back();
    activation_ = &a;
    // From here on a.module holds the program's tables; shared_statement, outer_scalar and
    // outer_array look there.
    swap_scope(a.module);
    if (a.module_variables) {
        // A DEF FN sees the program's variables; its statements' hidden ones are its own.
        std::swap(scalars_, a.module.scalars);
        std::swap(declared_, a.module.declared);
        std::swap(arrays_, a.module.arrays);
        std::swap(records_, a.module.records);
        std::swap(record_arrays_, a.module.record_arrays);
    }
    // Copied, not moved, because another instance of the same procedure needs the maps again.
    declarations_.labels = p.labels;
    declarations_.line_numbers = p.line_numbers;
    std::uint8_t program_types[26];
    std::memcpy(program_types, def_types_, sizeof program_types);
    if (p.def_types_known) std::memcpy(def_types_, p.def_types, sizeof p.def_types);
    Stream saved = save_stream();
    // Where this body's code begins. finish_instance moves the entry code to this place and puts
    // the entry label there.
    const CodeBuffer::Mark mark = code_.mark();
    const std::size_t listing_mark = listing_.size();
    const int errors = diag_.count();
    // Starts at the beginning of the header's line, so the header is the statement that ties the
    // activation to its parameters.
    lexer_.restart(p.line_start, p.line);
    ahead_count_ = 0;
    while (!a.ended && peek().kind != Tok::End && !diag_.full()) parse_line();
    if (!a.ended) {
        error(p.line, p.col, std::string(kind_word(p.kind)) + " without END " + kind_word(p.kind));
        // EXIT statements may already jump to this label, so it is placed even though the END that
        // normally places it never came.
        if (a.exit_made) {
            code_.place(a.exit);
            code_.statement(stmt_RETURN);
        }
    }
    // The entry code is worth making only for a body that compiled without an error. Otherwise the
    // entry label is placed all the same, because calls refer to it.
    if (a.exit_made && diag_.count() == errors) finish_instance(p, in, mark, listing_mark);
    else code_.place(in.entry);
    restore_stream(saved);
    // A DEF FN's parameters were put here by procedure_header and must not hide the program's
    // variables of the same names later on.
    overlay_.clear();
    // The same exchange as at the start, so variables the DEF FN made or declared stay with the
    // program.
    if (a.module_variables) {
        std::swap(scalars_, a.module.scalars);
        std::swap(declared_, a.module.declared);
        std::swap(arrays_, a.module.arrays);
        std::swap(records_, a.module.records);
        std::swap(record_arrays_, a.module.record_arrays);
    }
    swap_scope(a.module);
    constants_ = a.constants;
    std::memcpy(def_types_, program_types, sizeof program_types);
    // The Activation itself stays in activations_; only the pointer to the current one is cleared,
    // which puts the compiler back in the program's own code.
    activation_ = nullptr;
}

// The header in the body's compile: the parameters bound to their variables.
void Compiler::procedure_header(Procedure& p, ProcInstance& in) {
    Activation& a = *activation_;
    // Made before anything in the header can fail. END, EXIT and assignments to the function's
    // name all require exit_made, so a faulty header does not set off a further error at each of
    // them.
    a.exit = code_.new_label();
    a.exit_made = true;
    if (p.kind == ProcKind::def_fn) accept_word("FN");
    if (!is_name(peek())) fail_here(std::string("expected a name after ") + kind_word(p.kind));
    next();
    std::vector<std::string_view> names;
    if (accept_op("(")) {
        if (!at_op(")")) {
            do {
                Token t = peek();
                std::string_view name = expect_name();
                if (std::find(names.begin(), names.end(), name) != names.end())
                    fail(t, "parameter " + std::string(name) + " named twice");
                // Inside the body the name would mean both the parameter and a call, so it is
                // refused.
                if (find_procedure(name)) fail(t, std::string(name) + " is the name of a SUB or FUNCTION");
                if (constants_.count(name)) fail(t, std::string(name) + " is a constant");
                names.push_back(name);
                if (accept_op("(")) expect_op(")");
                if (accept_word("AS")) {
                    Token type_at = peek();
                    if (peek().kind != Tok::Name) fail_here("expected a type");
                    std::string_view type = next().text;
                    if (type == "STRING" && at_op("*")) fail_here("a parameter is a STRING, not a STRING * n");
                    if (!type_of_name(type) && !find_type(type)) fail(type_at, "unknown type " + std::string(type));
                }
            } while (accept_op(","));
        }
        expect_op(")");
    }
    if (p.kind != ProcKind::def_fn) accept_word("STATIC");
    // The pre-scan and this parse must have read the same parameters, since the slots are matched
    // with them by position from here on.
    if (!p.header_ok || names.size() != p.params.size()) {
        if (at_statement_end()) fail_here("expected the end of the header");
        fail_here("expected the end of the header: " + std::string(kind_word(p.kind)) + " name [(parameters)]" +
                  (p.kind == ProcKind::def_fn ? "" : " [STATIC]"));
    }
    if (p.kind == ProcKind::def_fn && at_op("=")) fail_here("internal error: a single-line DEF FN compiled as a body");
    if (!resolve(p, p.line, p.col)) throw StatementError{};
    std::size_t array_k = 0;
    // A parameter with AS is known by its bare name and marked as declared, one without it only by
    // its exact spelling.
    auto bind = [&](const Parameter& param, const Scalar& s) {
        if (!param.type_name.empty()) {
            scalars_[bare(param.name)] = s;
            declared_[bare(param.name)] = bare(param.name);
        } else {
            scalars_[param.name] = s;
        }
    };
    // In a recursive body the next call overwrites the transfer variable, so the parameter needs a
    // variable of its own, which is saved with the frame. The pair goes into copies, from which
    // finish_instance fills the local and end_procedure hands it back.
    auto local_copy = [&](const Scalar& slot) {
        Scalar s = slot;
        s.index = new_index(slot.is_string, false, p.line, p.col);
        if (s.is_string && s.fixed_length) string_lengths_[s.index] = s.fixed_length;
        a.copies.emplace_back(s, slot);
        return s;
    };
    for (std::size_t i = 0; i < p.params.size(); ++i) {
        const Parameter& param = p.params[i];
        const ParamSlot& s = p.slots[i];
        if (s.kind == ParamSlot::one) {
            Scalar v = p.recursive ? local_copy(s.slot) : s.slot;
            // A DEF FN works with the program's own tables. Entering the parameter there would
            // replace a variable of that name, so it goes into the overlay and only hides it.
            if (a.module_variables) {
                overlay_[param.name] = v;
            } else {
                bind(param, v);
            }
            // Listed so that the clearing at entry leaves it alone; it would wipe out the argument
            // just received.
            a.params.push_back(v.index);
        } else if (s.kind == ParamSlot::fields_of_record) {
            RecordVar rv;
            rv.type = s.record;
            for (std::size_t k = 0; k < s.fields.size(); ++k) {
                Scalar v = p.recursive ? local_copy(s.fields[k]) : s.fields[k];
                rv.fields.push_back(v);
                scalars_[keep_name(std::string(param.name) + "." + std::string(s.record->fields[k].path))] = v;
                a.params.push_back(v.index);
            }
            records_[param.name] = std::move(rv);
        } else {
            // Counts array parameters only. For (N, A(), M, B()) the binding has two entries, and
            // B takes entry 1.
            const void* actual = in.binding[array_k++];
            if (s.record) {
                if (actual) {
                    record_arrays_[param.name] = *static_cast<const RecordArray*>(actual);
                } else {
                    RecordArray ra;
                    ra.type = s.record;
                    for (const RecordField& f : s.record->fields) {
                        stand_ins_.emplace_back();
                        Array& st = stand_ins_.back();
                        st.is_string = f.type == rt::type_code::string;
                        st.type = f.type;
                        st.stand_in = st.fixed_bounds = st.dimensioned = true;
                        ra.fields.push_back(&st);
                    }
                    record_arrays_[param.name] = std::move(ra);
                }
            } else if (actual) {
                // The parameter becomes an alias of the caller's array, with origin set to it,
                // which is how the body works on the very elements the caller passed.
                Array alias = *static_cast<const Array*>(actual);
                alias.origin = const_cast<Array*>(static_cast<const Array*>(actual));
                arrays_[param.name] = alias;
            } else {
                Array stand_in;
                stand_in.is_string = s.is_string;
                stand_in.type = s.is_string ? rt::type_code::string : s.type;
                stand_in.stand_in = stand_in.fixed_bounds = stand_in.dimensioned = true;
                arrays_[param.name] = stand_in;
            }
        }
    }
    if (p.kind != ProcKind::sub) a.result = p.recursive ? local_copy(p.result) : p.result;
    // Listed with the parameters to keep it out of the general clearing; finish_instance sets it
    // to 0 or an empty string in a step of its own.
    if (p.kind != ProcKind::sub) a.params.push_back(a.result.index);
    // A STATIC procedure keeps every variable of its own; a second body of it, the first's.
    if (p.is_static && !p.statics.empty())
        for (const auto& [name, s] : p.statics)
            if (!scalars_.count(name)) scalars_[name] = s;
}

// end -> END SUB | END FUNCTION | END DEF: the body's exit.
void Compiler::end_procedure(const Token& at) {
    Token what = next();
    ProcKind kind = what.text == "SUB" ? ProcKind::sub : what.text == "FUNCTION" ? ProcKind::function : ProcKind::def_fn;
    if (!activation_ || activation_->proc->kind != kind || !activation_->exit_made)
        fail(at, "END " + std::string(what.text) + " without " + (kind == ProcKind::def_fn ? "DEF FN" : std::string(what.text)));
    // At run time the exit code would be passed over whenever the condition is false, and the
    // compile would stop in the middle of the IF.
    if (if_nesting_ > 0) fail(at, "END " + std::string(what.text) + " stands on a line of its own, not inside an IF");
    Activation& a = *activation_;
    Procedure& p = *a.proc;
    // Blocks the body left open.
    static const char* const closer[] = {"", "FOR without NEXT", "WHILE without WEND", "DO without LOOP",
                                         "IF without END IF", "SELECT CASE without END SELECT"};
    // The texts are indexed by the Block value, so their order must follow that enumeration.
    // Blocks marked broken get no message here.
    for (const OpenBlock& b : blocks_)
        if (!b.broken) diag_.error(b.line, b.col, closer[int(b.kind)]);
    blocks_.clear();
    // EXIT SUB and the end of the body meet here, so both go through the copies and the restored
    // frame below.
    code_.place(a.exit);
    if (p.recursive) {
        // Must come before the frame is popped: popping gives the locals back the values of the
        // level below, and the parameters' final values and the function's result would be lost.
        for (const auto& [local, slot] : a.copies) {
            Target t = scalar_target(slot, at.line, at.col);
            store(t, *read_of(scalar_target(local, at.line, at.col)));
        }
        emit_frame(false);
        // Takes back the 1 that finish_instance adds at entry, so #DEPTH is the number of
        // recursive frames now active.
        std::uint16_t depth = hidden_number("#DEPTH").index;
        Operand down = begin_operand();
        ops_.push_back(ni::variable);
        ops_.push_back(std::uint8_t(depth));
        ops_.push_back(std::uint8_t(depth >> 8));
        literal_items(1);
        ops_.push_back(ni::subtract);
        emit_let(rt::type_code::f64, depth, end_operand(down));
    }
    code_.statement(stmt_RETURN);
    a.ended = true;
}

// exit -> EXIT SUB | EXIT FUNCTION | EXIT DEF: the FOR records of the loops it leaves
// popped, then the body's exit.
void Compiler::exit_procedure(const Token& at) {
    Token what = next();
    ProcKind kind = what.text == "SUB" ? ProcKind::sub : what.text == "FUNCTION" ? ProcKind::function : ProcKind::def_fn;
    if (!activation_ || activation_->proc->kind != kind || !activation_->exit_made)
        fail(at, "EXIT " + std::string(what.text) + " outside a " + (kind == ProcKind::def_fn ? "DEF FN" : std::string(what.text)));
    // Counts the loops open at this point, with the same exclusions as in emit_call, because each
    // of them has a record to be removed.
    std::size_t fors = 0;
    for (const OpenBlock& b : blocks_) fors += b.kind == Block::for_loop && !b.broken && !b.counted;
    for (std::size_t k = 0; k < fors; ++k) {
        // Each test jumps to the next one and the last jumps to the exit. With two loops open:
        // test, go to L1; at L1 test, go to the exit. The tested value is a NaN, which compares
        // false with any number, so no value of the loop can keep it going.
        Label on = k + 1 == fors ? activation_->exit : code_.new_label();
        Operand test = begin_operand();
        literal_items(std::numeric_limits<double>::quiet_NaN());
        literal_items(0);
        ops_.push_back(ni::loop_test);
        emit_if_not(false, end_operand(test), on);
        if (k + 1 < fors) code_.place(on);
    }
    if (fors == 0) emit_goto(activation_->exit);
}

// A recursive body's variables pushed on the hidden stacks (entry) or popped (exit).
void Compiler::emit_frame(bool push) {
    // Both calls, for entry and for exit, build their lists from the activation, and these must
    // come out the same in number and order. The exit is written first, so no variable of the
    // body's own may be added after that; finish_instance switches owning off for this reason.
    Activation& a = *activation_;
    std::vector<std::uint16_t> numbers, strings;
    for (std::uint16_t i : a.numbers)
        if (std::find(a.statics.begin(), a.statics.end(), i) == a.statics.end()) numbers.push_back(i);
    for (std::uint16_t i : a.strings)
        if (std::find(a.statics.begin(), a.statics.end(), i) == a.statics.end()) strings.push_back(i);
    // Strings count as well, since each puts its number of pieces on the numeric stack.
    // startup_code sizes #STACK from the largest frame.
    max_frame_ = std::max(max_frame_, numbers.size() + strings.size());
    std::uint16_t sp = hidden_number("#SP").index;
    std::uint16_t ps = hidden_string("#PS$").index;
    Array& stack = stack_array(false);
    auto sp_plus = [&](std::size_t k) {
        Operand o = begin_operand();
        ops_.push_back(ni::variable);
        ops_.push_back(std::uint8_t(sp));
        ops_.push_back(std::uint8_t(sp >> 8));
        if (k) {
            literal_items(double(k));
            ops_.push_back(ni::add);
        }
        return end_operand(o);
    };
    auto var = [&](bool string, std::uint16_t i) {
        Operand o = begin_operand();
        ops_.push_back(string ? si::variable : ni::variable);
        ops_.push_back(std::uint8_t(i));
        ops_.push_back(std::uint8_t(i >> 8));
        return end_operand(o);
    };
    auto move_sp = [&](double by) {
        Operand o = begin_operand();
        ops_.push_back(ni::variable);
        ops_.push_back(std::uint8_t(sp));
        ops_.push_back(std::uint8_t(sp >> 8));
        literal_items(by);
        ops_.push_back(ni::add);
        emit_let(rt::type_code::f64, sp, end_operand(o));
    };
    // With #SP at 10, three numbers and one string: the numbers go to 10, 11 and 12, #SP becomes
    // 13, and the string's count goes to 13, which leaves #SP at 14.
    if (push) {
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            Operand at = sp_plus(k), v = var(false, numbers[k]);
            emit_let_element(false, stack.index, at, v);
        }
        if (!numbers.empty()) move_sp(double(numbers.size()));
        for (std::uint16_t s : strings) {
            // The support routine is shared by every recursive procedure and has no parameters, so
            // each string passes through the hidden variable #PS$.
            emit_let_string(ps, var(true, s));
            emit_gosub(support("push string"));
        }
        return;
    }
    // The exact reverse of the entry: the strings from last to first, then the numbers. In any
    // other order a string would take a number for its count.
    for (std::size_t k = strings.size(); k-- > 0;) {
        emit_gosub(support("pop string"));
        emit_let_string(strings[k], var(true, ps));
    }
    if (numbers.empty()) return;
    // Moved down first, so that #SP points at the first number of the frame and element #SP + k
    // belongs to numbers[k], as it did at entry.
    move_sp(-double(numbers.size()));
    Token at;
    for (std::size_t k = 0; k < numbers.size(); ++k) {
        Expr* top = node(Ex::num_var, VType::double_, at);
        top->index = sp;
        Expr* element = node(Ex::num_elem, VType::double_, at);
        element->index = stack.index;
        element->args[0] = k ? binary(Op::add, top, number_node(double(k), at, VType::long_), at) : top;
        element->nargs = 1;
        emit_let(rt::type_code::f64, numbers[k], num(*element));
    }
}

// The hidden stacks of the recursive procedures' frames.
Array& Compiler::stack_array(bool strings) {
    // All recursive procedures share one pair of stacks, kept in the program's scope. Inside a SUB
    // or FUNCTION that scope lies in a.module; in a DEF FN or outside any body it is the one in
    // force.
    Scope* module = activation_ && !activation_->module_variables ? &activation_->module : nullptr;
    auto& arrays = module ? module->arrays : arrays_;
    std::string_view name = strings ? "#STACK$" : "#STACK";
    auto it = arrays.find(name);
    if (it != arrays.end()) return it->second;
    Array a;
    a.is_string = strings;
    a.type = strings ? rt::type_code::string : rt::type_code::f64;
    a.index = new_index(strings, true, peek().line, peek().col);
    a.dims = 1;
    // Marked as dimensioned although no size is known yet. startup_code finds the array by its
    // name and gives it its bound once all bodies are compiled.
    a.dimensioned = a.fixed_bounds = true;
    return arrays.emplace(name, a).first->second;
}

// The code before the body, written once the body is known and moved in front of it:
// the stack check and the saved frame (a recursive body), the variables of its own
// set to 0 or "", the parameters filled from the transfer variables.
void Compiler::finish_instance(Procedure& p, ProcInstance& in, const CodeBuffer::Mark& mark, std::size_t listing_mark) {
    Activation& a = *activation_;
    // Everything emitted after this point is entry code. It is written last because the frame and
    // the variables to clear are known only when the whole body has been compiled.
    const std::size_t split = code_.size();
    Token at;
    at.line = p.line;
    at.col = p.col;
    // Temporaries made by the entry code must not join the lists, because the exit code has
    // already been written from them.
    a.owning = false;
    if (p.recursive) {
        std::uint16_t depth = hidden_number("#DEPTH").index;
        std::uint16_t limit = hidden_number("#LIMIT").index;
        Operand test = begin_operand();
        ops_.push_back(ni::variable);
        ops_.push_back(std::uint8_t(depth));
        ops_.push_back(std::uint8_t(depth >> 8));
        ops_.push_back(ni::variable);
        ops_.push_back(std::uint8_t(limit));
        ops_.push_back(std::uint8_t(limit >> 8));
        ops_.push_back(ni::less);
        // Jumps away unless #DEPTH is below #LIMIT. With a limit of 89, calls at depths 0 to 88 go
        // through and the next one stops the program. The test comes before anything is pushed.
        emit_if_not(false, end_operand(test), support("out of stack space"));
        Operand up = begin_operand();
        ops_.push_back(ni::variable);
        ops_.push_back(std::uint8_t(depth));
        ops_.push_back(std::uint8_t(depth >> 8));
        literal_items(1);
        ops_.push_back(ni::add);
        emit_let(rt::type_code::f64, depth, end_operand(up));
        // The locals still hold the values of the level that made the call, so they are saved
        // before the steps below clear and refill them.
        emit_frame(true);
        // The exit's counterpart.
        uses_recursion_ = true;
    }
    // The variables of its own that the program can see, fresh at every call.
    if (!p.is_static) {
        // One variable can stand in the table under more than one name; it is cleared once.
        std::vector<std::uint16_t> seen;
        for (const auto& [name, s] : scalars_) {
            // Numbers and strings are indexed separately, so the list to search depends on the
            // kind. A shared variable is in neither list and keeps its value, and statics and
            // parameters are excluded below.
            bool own = std::find((s.is_string ? a.strings : a.numbers).begin(), (s.is_string ? a.strings : a.numbers).end(),
                                 s.index) != (s.is_string ? a.strings : a.numbers).end();
            if (!own || std::find(a.statics.begin(), a.statics.end(), s.index) != a.statics.end() ||
                std::find(a.params.begin(), a.params.end(), s.index) != a.params.end() ||
                std::find(seen.begin(), seen.end(), s.index) != seen.end())
                continue;
            seen.push_back(s.index);
            if (!s.is_string) {
                emit_dim_reset(s.index);
            } else if (s.fixed_length) {
                // A fixed-length string is never empty: STRING * 5 starts as SPACE$(5), five
                // blanks.
                Operand o = begin_operand();
                ops_.push_back(rt::marker::call);
                ops_.push_back(fn_SPACE.group);
                ops_.push_back(fn_SPACE.code);
                literal_items(s.fixed_length);
                ops_.push_back(rt::marker::terminator);
                emit_let_string(s.index, end_operand(o));
            } else {
                Operand o = begin_operand();
                ops_.push_back(si::literal);
                ops_.push_back(0);
                ops_.push_back(0);
                emit_let_string(s.index, end_operand(o));
            }
        }
    } else {
        // A STATIC procedure clears nothing. Its own variables are noted in p.statics instead, and
        // procedure_header gives them to any further body of the procedure.
        for (const auto& [name, s] : scalars_) {
            bool own = std::find((s.is_string ? a.strings : a.numbers).begin(), (s.is_string ? a.strings : a.numbers).end(),
                                 s.index) != (s.is_string ? a.strings : a.numbers).end();
            if (own && std::find(a.params.begin(), a.params.end(), s.index) == a.params.end()) {
                p.statics[name] = s;
                a.statics.push_back(s.index);
            }
        }
    }
    for (const auto& [local, slot] : a.copies) {
        // The result has no argument to come from and is set below. Both the index and the kind
        // are compared, since a number and a string may have the same index.
        if (p.kind != ProcKind::sub && local.index == a.result.index && local.is_string == a.result.is_string) continue;
        Target t = scalar_target(local, p.line, p.col);
        store(t, *read_of(scalar_target(slot, p.line, p.col)));
    }
    // Done at every call, also for a STATIC function, so one that returns without assigning a
    // value gives 0 or an empty string and not the value of an earlier call.
    if (p.kind != ProcKind::sub) {
        if (a.result.is_string) {
            Operand o = begin_operand();
            ops_.push_back(si::literal);
            ops_.push_back(0);
            ops_.push_back(0);
            emit_let_string(a.result.index, end_operand(o));
        } else {
            emit_dim_reset(a.result.index);
        }
    }
    // The length of the entry code. Moving it in front pushes the body back by as much, so the
    // listing's offsets for the body grow with it: with 40 bytes, offset 100 becomes 140.
    const std::size_t moved = code_.size() - split;
    code_.move_to_front(mark, split);
    for (std::size_t k = listing_mark; k < listing_.size(); ++k) listing_[k].offset += moved;
    // Callers must arrive at the entry code, so the label is placed where it now begins.
    code_.place_at(in.entry, mark.at);
}

// Writes a DIM statement that sets one numeric variable to 0: the statement code, the kind byte
// and the variable's index in 16 bits.
void Compiler::emit_dim_reset(std::uint16_t index) {
    code_.statement(stmt_DIM);
    code_.u8(rt::kind_byte::numeric_reset);
    code_.u16(index);
}

// --- support routines

// QBasic's message for a recursion too deep, and the end of the run.
void Compiler::emit_out_of_stack() {
    Operand o = begin_operand();
    std::string_view text = "Out of stack space";
    // A literal is its tag, a 16-bit length with the low byte first, and the characters. This text
    // has 18, so the high byte is 0.
    ops_.push_back(si::literal);
    ops_.push_back(std::uint8_t(text.size()));
    ops_.push_back(0);
    ops_.insert(ops_.end(), text.begin(), text.end());
    emit_print(true, end_operand(o));
    emit_line_end();
    // The run ends here, so the return addresses and frames still on the stacks need no tidying.
    emit_end();
}

// The hidden variables and stacks that a string goes through onto the stacks and back.
Compiler::StringStack Compiler::string_stack() {
    // The order is fixed by the structured bindings in emit_push_string and emit_pop_string, which
    // take the parts by position. Several have the same type, so a swap of two would still
    // compile.
    return {hidden_number("#SP").index,  hidden_number("#SPS").index, hidden_number("#PK").index,
            hidden_number("#PN").index,  hidden_string("#PS$").index, &stack_array(false),
            &stack_array(true)};
}

// A hidden DOUBLE variable as an operand.
Expr* Compiler::hidden_double(std::uint16_t index) {
    Expr* e = node(Ex::num_var, VType::double_, Token{});
    e->index = index;
    e->var_type = rt::type_code::f64;
    return e;
}

// #PS$ onto the string stack in pieces of 254 characters, then their count onto the
// numeric stack.
void Compiler::emit_push_string() {
    // For 300 characters the loop stores 1 to 254, then the remaining 46; #PK goes 1, 255, 509 and
    // stops beyond 300, with #PN at 2. The test stands at the end, so an empty string is stored as
    // one empty piece with a count of 1.
    const auto [sp, sps, pk, pn, ps, nums, strs] = string_stack();
    Token at;
    auto v = [&](std::uint16_t i) { return hidden_double(i); };
    auto n = [&](double x) { return number_node(x, at, VType::long_); };
    Expr* text = node(Ex::str_var, VType::string, at);
    text->index = ps;
    emit_let(rt::type_code::f64, pk, literal(1));
    emit_let(rt::type_code::f64, pn, literal(0));
    Label loop = code_.new_label();
    code_.place(loop);
    // Tested before each piece, because one long string may need several elements of the stack.
    emit_if_not(false, num(*binary(Op::less, v(sps), n(kStringStack), at)), support("out of stack space"));
    Expr* piece = string_call(fn_MID, text, v(pk), at);
    piece->args[2] = n(254);
    piece->nargs = 3;
    Operand sub = num(*v(sps)), value = str(*piece);
    emit_let_element(true, strs->index, sub, value);
    emit_let(rt::type_code::f64, sps, num(*binary(Op::add, v(sps), n(1), at)));
    emit_let(rt::type_code::f64, pn, num(*binary(Op::add, v(pn), n(1), at)));
    emit_let(rt::type_code::f64, pk, num(*binary(Op::add, v(pk), n(254), at)));
    Expr* length = node(Ex::call, VType::long_, at);
    length->fn = find_word("LEN")->function;
    length->args[0] = text;
    length->nargs = 1;
    // Jumps back as long as #PK has not passed the length. At exactly 254 characters #PK is 255
    // after the first piece, and no empty second one is stored.
    emit_if_not(false, num(*binary(Op::greater, v(pk), length, at)), loop);
    // The count goes on top of the numeric stack, where emit_pop_string looks first.
    Operand top = num(*v(sp)), count = num(*v(pn));
    emit_let_element(false, nums->index, top, count);
    emit_let(rt::type_code::f64, sp, num(*binary(Op::add, v(sp), n(1), at)));
}

// The string on top of the stacks back into #PS$.
void Compiler::emit_pop_string() {
    // Takes the count from the numeric stack, lowers #SPS to the string's first piece and joins
    // the pieces upward from there. With #SPS at 7 and a count of 2, #SPS becomes 5 and elements 5
    // and 6 are joined in the order they were stored.
    const auto [sp, sps, pk, pn, ps, nums, strs] = string_stack();
    Token at;
    auto v = [&](std::uint16_t i) { return hidden_double(i); };
    auto n = [&](double x) { return number_node(x, at, VType::long_); };
    emit_let(rt::type_code::f64, sp, num(*binary(Op::subtract, v(sp), n(1), at)));
    Expr* count = node(Ex::num_elem, VType::double_, at);
    count->index = nums->index;
    count->args[0] = v(sp);
    count->nargs = 1;
    emit_let(rt::type_code::f64, pn, num(*count));
    emit_let(rt::type_code::f64, sps, num(*binary(Op::subtract, v(sps), v(pn), at)));
    // The pieces are appended to #PS$, which still holds the last string that passed through, so
    // it is emptied first.
    emit_let_string(ps, str(*text_node("", at)));
    emit_let(rt::type_code::f64, pk, num(*v(sps)));
    Label loop = code_.new_label(), done = code_.new_label();
    code_.place(loop);
    emit_if_not(false, num(*binary(Op::less, v(pk), binary(Op::add, v(sps), v(pn), at), at)), done);
    Expr* text = node(Ex::str_var, VType::string, at);
    text->index = ps;
    Expr* piece = node(Ex::str_elem, VType::string, at);
    piece->index = strs->index;
    piece->args[0] = v(pk);
    piece->nargs = 1;
    emit_let_string(ps, str(*binary(Op::add, text, piece, at)));
    emit_let(rt::type_code::f64, pk, num(*binary(Op::add, v(pk), n(1), at)));
    emit_goto(loop);
    code_.place(done);
}

// --- keywords that stand in expressions: LBOUND, UBOUND, FN name

Expr* Compiler::keyword_expression(const Token& t) {
    if (t.text == "LBOUND" || t.text == "UBOUND") {
        Token word = next();
        return bound_function(word, word.text == "UBOUND");
    }
    // FN AREA written as two words is treated like FNAREA. keep_name owns the joined text, and the
    // token takes the position of FN, so that messages point to the start of the call.
    if (t.text == "FN" && peek(1).kind == Tok::Name) {
        next();
        Token name = next();
        Token joined = name;
        joined.text = keep_name("FN" + std::string(name.text));
        joined.line = t.line;
        joined.col = t.col;
        return def_fn_call(joined);
    }
    // Null tells the caller that the keyword cannot begin an operand; nothing has been read in
    // that case.
    return nullptr;
}

// The program's start: the arrays made by their first use, the blanks of every
// STRING * n, and the limit of a recursion.
void Compiler::startup_code(bc::Bytes& out) {
    // Has to run after every body is compiled: max_frame_, max_recursive_fors_ and uses_recursion_
    // have their final values only then. With nothing to set up, out is left as it is.
    if (implicit_.empty() && !uses_recursion_ && std::none_of(string_lengths_.begin(), string_lengths_.end(), [](std::uint32_t n) { return n > 0; }))
        return;
    CodeBuffer start;
    // The emit functions write to code_, so a fresh buffer takes its place for a while. The second
    // swap leaves the startup code in start and the program's code back in code_.
    std::swap(code_, start);
    for (const Array& a : implicit_) emit_array_dim(a);
    for (std::size_t i = 0; i < string_lengths_.size(); ++i) {
        // The position in string_lengths_ is the string variable's index, and 0 means that its
        // length is not fixed.
        if (!string_lengths_[i]) continue;
        Operand o = begin_operand();
        ops_.push_back(rt::marker::call);
        ops_.push_back(fn_SPACE.group);
        ops_.push_back(fn_SPACE.code);
        literal_items(string_lengths_[i]);
        ops_.push_back(rt::marker::terminator);
        emit_let_string(std::uint16_t(i), end_operand(o));
    }
    if (uses_recursion_) {
        // With a margin of 2 from prescan_finish this is 100 - 8 - 1 - 2 = 89. If a recursive call
        // stands inside two FOR loops, the other bound, 92 / 2 = 46, is the smaller and wins.
        int limit = kReturnStack - kStackMargin - 1 - recursion_margin_;
        if (max_recursive_fors_ > 0) limit = std::min(limit, int((kForStack - kStackMargin) / max_recursive_fors_));
        auto it = arrays_.find("#STACK");
        if (it != arrays_.end()) {
            Array a = it->second;
            // Room for the largest frame at every permitted depth, with two to spare: frames of 5
            // entries and a limit of 89 give an upper bound of 455. The bound is set in a copy, so
            // the array's entry in the table stays unchanged.
            a.upper[0] = std::int32_t(std::max<std::size_t>(1, max_frame_) * std::size_t(std::max(limit, 1) + 2));
            emit_array_dim(a);
        }
        it = arrays_.find("#STACK$");
        if (it != arrays_.end()) {
            Array a = it->second;
            a.upper[0] = kStringStack;
            emit_array_dim(a);
        }
        // At least 1, since the entry test wants #DEPTH below the limit and #DEPTH is 0 at the
        // first call.
        emit_let(rt::type_code::f64, hidden_number("#LIMIT").index, literal(std::max(limit, 1)));
    }
    std::swap(code_, start);
    bc::Bytes bytes = start.take();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace tlc

// Errors in GCC's form: "FILE:LINE:COL: error: MESSAGE", the source line, a caret
// under the column. Collected during the compile and printed in source order.
#include <algorithm>

#include "tools/compiler/internal.h"

namespace tlc {

Diagnostics::Diagnostics(std::string_view source, std::string file_name) : source_(source), file_(std::move(file_name)) {
    line_starts_.push_back(0);
    for (std::size_t i = 0; i < source_.size(); ++i)
        if (source_[i] == '\n') line_starts_.push_back(i + 1);
}

void Diagnostics::error(int line, int col, std::string message) {
    if (full()) {
        truncated_ = true;
        return;
    }
    errors_.push_back({line, col, std::move(message)});
}

std::string_view Diagnostics::line_text(int line) const {
    if (line < 1 || std::size_t(line) > line_starts_.size()) return {};
    std::size_t start = line_starts_[std::size_t(line) - 1];
    std::size_t end = source_.find('\n', start);
    if (end == std::string_view::npos) end = source_.size();
    if (end > start && source_[end - 1] == '\r') --end;
    return source_.substr(start, end - start);
}

std::string Diagnostics::render() const {
    std::vector<Entry> sorted = errors_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry& a, const Entry& b) { return a.line != b.line ? a.line < b.line : a.col < b.col; });
    std::string out;
    for (const Entry& e : sorted) {
        out += file_ + ":" + std::to_string(e.line) + ":" + std::to_string(e.col) + ": error: " + e.message + "\n";
        std::string_view text = line_text(e.line);
        out.append(text);
        out += "\n";
        // The caret line keeps the line's tabs so that the caret lines up in any tab width.
        std::string caret;
        for (std::size_t i = 0; i + 1 < std::size_t(e.col) && i < text.size(); ++i) caret += text[i] == '\t' ? '\t' : ' ';
        out += caret + "^\n";
    }
    if (truncated_) out += file_ + ": error: too many errors, the rest are not shown\n";
    return out;
}

}  // namespace tlc

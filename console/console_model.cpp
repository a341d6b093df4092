#include "console/console_model.h"

#include <algorithm>

namespace rt {

ConsoleModel::ConsoleModel() { cells_.fill(Cell{' ', kDefaultAttribute}); }

void ConsoleModel::clear() {
    cells_.fill(Cell{' ', attr_});
    column_ = row_ = 1;
}

void ConsoleModel::store(int column, int row, char ch, std::uint8_t attr) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
    cells_[std::size_t((row - 1) * kColumns + (column - 1))] = Cell{ch, attr};
}

Cell ConsoleModel::cell(int column, int row) const {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return Cell{};
    return cells_[std::size_t((row - 1) * kColumns + (column - 1))];
}

std::string ConsoleModel::row_text(int row) const {
    std::string s;
    for (int c = 1; c <= kColumns; ++c) s.push_back(cell(c, row).ch);
    return s;
}

void ConsoleModel::scroll_up() {
    std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - kColumns, cells_.end(), Cell{' ', attr_});
    ++scrolls_;
}

void ConsoleModel::row_down() {
    // A row off the grid below also lands on row 25 (one scroll), so no position
    // stored by move_cursor can make the row overflow.
    if (row_ >= kRows) {
        scroll_up();
        row_ = kRows;
    } else {
        ++row_;
    }
}

bool ConsoleModel::new_line() {
    int before = scrolls_;
    column_ = 1;
    row_down();
    return scrolls_ != before;
}

WriteStep ConsoleModel::write_byte(unsigned char b) {
    switch (b) {
        case 7:
            return WriteStep::bell;
        case 8:
            if (column_ > 1) {
                --column_;
                return WriteStep::back;
            }
            if (row_ > 1) {
                column_ = kColumns;
                --row_;
                return WriteStep::back_row;
            }
            return WriteStep::back_none;
        case 10:
            row_down();
            return WriteStep::line_feed;
        case 13:
            column_ = 1;
            return WriteStep::carriage_return;
        default:
            break;
    }
    store(column_, row_, char(b), attr_);
    if (column_ >= kColumns) {
        new_line();
        return WriteStep::stored_wrapped;
    }
    ++column_;
    return WriteStep::stored;
}

}  // namespace rt

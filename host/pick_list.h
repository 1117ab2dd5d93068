// The rows behind the pick list window: the result of a SELECT on the host's transaction, narrowed
// by a filter expression of the DataWindow language, with column headings that a Modify text of
// heading assignments ("item_flag1_t.text='标志'") can rename.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/sql/column.h"
#include "runtime/value/value.h"

namespace rt {
class Transaction;
}

namespace host {

class PickList {
public:
    // Runs `select` and keeps every row. Returns the SQLCode (0, or -1 with SQLErrText set).
    int load(rt::Transaction& sqlca, std::string_view select);

    // Keeps only the rows for which `filter` is true. An empty filter keeps all rows; a filter that
    // does not compile keeps all rows and answers false.
    bool apply_filter(std::string_view filter);

    // Applies the heading assignments of a Modify text: "<column>_t.text='…'" renames the heading of
    // that column; every other assignment is ignored (the list has no other objects).
    void apply_modify(std::string_view modify);

    const std::vector<rt::ColumnInfo>& columns() const { return columns_; }
    const std::vector<std::string>& headings() const { return headings_; }
    long row_count() const { return static_cast<long>(visible_.size()); }
    // Row r (1-based) of the visible rows, column c (0-based).
    const rt::Value& item(long r, int c) const;
    // Text of an item as the list shows it ("" for null).
    std::string item_text(long r, int c) const;
    // The column of that name (case-insensitive), or -1.
    int column_index(std::string_view name) const;

    // The answer for row r: the code column's text, "^", the name column's text. A name column
    // that is empty or not in the result gives an empty second piece.
    std::string answer(long r, std::string_view code_column, std::string_view name_column) const;

private:
    std::vector<rt::ColumnInfo> columns_;
    std::vector<std::string> headings_;
    std::vector<std::vector<rt::Value>> rows_;
    std::vector<size_t> visible_;  // indexes into rows_, in order
};

}  // namespace host

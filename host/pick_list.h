// The rows behind the pick list window: the result of a SELECT on the host's transaction, and a
// grid DataWindow definition over its columns (a heading "<column>_t" and a column object per
// result column, in the SELECT's order), so that the list's filter and Modify texts act on it as
// on any DataWindow.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/sql/column.h"
#include "runtime/value/value.h"

namespace rt {
class Transaction;
namespace dw {
class DataWindow;
}
}  // namespace rt

namespace host {

class PickList {
public:
    // Runs `select` and keeps every row. Returns the SQLCode (0, or -1 with SQLErrText set).
    int load(rt::Transaction& sqlca, std::string_view select);

    const std::vector<rt::ColumnInfo>& columns() const { return columns_; }
    long row_count() const { return static_cast<long>(rows_.size()); }

    // The name of result column c (0-based) in the definition: the result's own name when it is a
    // plain name, else "column_<c+1>".
    const std::string& name(int c) const { return names_[static_cast<size_t>(c)]; }

    // The grid definition text over the loaded columns.
    std::string definition_text() const;

    // Gives `dw` the grid definition and the loaded rows (as retrieved: nothing to save). 1 or -1.
    int fill(rt::dw::DataWindow& dw) const;

private:
    std::vector<rt::ColumnInfo> columns_;
    std::vector<std::string> names_;
    std::vector<std::vector<rt::Value>> rows_;
};

// The answer of row r of `dw`: the code column's text, "^", the name column's text. A name column
// that is empty or not in `dw` gives an empty second piece; a null item gives an empty piece.
std::string pick_answer(const rt::dw::DataWindow& dw, long r, std::string_view code_column,
                        std::string_view name_column);

}  // namespace host

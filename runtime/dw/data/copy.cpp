// RowsCopy and RowsMove between instances and buffers.
#include <algorithm>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/rows.h"

namespace rt::dw {

using detail::Row;

// RowsCopy leaves the source rows in place and adds copies; RowsMove takes them out of the source.
int DataWindow::RowsCopy(long start, long end, Buffer from, DataWindow& target, long before, Buffer to) {
    return copy_rows(start, end, from, target, before, to, false);
}

int DataWindow::RowsMove(long start, long end, Buffer from, DataWindow& target, long before, Buffer to) {
    return copy_rows(start, end, from, target, before, to, true);
}

int DataWindow::copy_rows(long start, long end, Buffer from, DataWindow& target, long before, Buffer to,
                          bool move) {
    RowList& src = rows(from);
    const long n = static_cast<long>(src.size());
    // Fails with -1 and changes nothing when start is outside 1..row count, end is before start,
    // or before is negative; an end past the last row is clipped, so start 3 and end 10 over 5
    // rows takes rows 3 to 5.
    if (start < 1 || end < start || start > n || before < 0) return -1;
    end = std::min(end, n);
    // Both instances need the same number of columns and the same value type in each column.
    if (target.def_.column_count() != def_.column_count()) return -1;
    for (int c = 1; c <= def_.column_count(); ++c)
        if (target.def_.column(c).value_type() != def_.column(c).value_type()) return -1;

    const bool same_set = target.store_ == store_;
    RowList moved;
    moved.reserve(static_cast<std::size_t>(end - start + 1));
    if (move && same_set) {
        // Within one row set the rows keep what they are (status, original values).
        for (long i = start; i <= end; ++i) moved.push_back(std::move(src[static_cast<std::size_t>(i - 1)]));
        src.erase(src.begin() + (start - 1), src.begin() + end);
    } else {
        // In another set the rows are new there: NewModified when they hold a value.
        for (long i = start; i <= end; ++i) {
            const Row& s = *src[static_cast<std::size_t>(i - 1)];
            auto r = std::make_unique<Row>();
            r->cells = s.cells;
            r->is_new = true;
            auto& ch = r->track();
            // A copied row counts as NewModified if any cell holds a value; a row with only null
            // cells stays New, and Update leaves New rows out.
            for (std::size_t c = 0; c < r->cells.size(); ++c) ch.modified[c] = r->cells.is_null(c) ? 0 : 1;
            if (!r->any_modified()) r->clear_changes();
            moved.push_back(std::move(r));
        }
        if (move) src.erase(src.begin() + (start - 1), src.begin() + end);
    }
    if (to != Buffer::Primary)
        for (auto& r : moved) r->selected = false;

    RowList& dst = target.rows(to);
    long at = before;
    // For a move within one buffer, the insertion point shifts up by the rows taken out above it:
    // moving rows 2 to 3 before row 6 inserts at 4.
    if (move && same_set && from == to && at > end) at -= end - start + 1;  // rows above the point left
    // A before of 0, or one past the end, appends the rows.
    if (at == 0 || at > static_cast<long>(dst.size())) at = static_cast<long>(dst.size()) + 1;
    dst.insert(dst.begin() + (at - 1), std::make_move_iterator(moved.begin()),
               std::make_move_iterator(moved.end()));

    touch();
    if (!same_set) target.touch();
    sync_current();
    if (!same_set) target.sync_current();
    return 1;
}

}  // namespace rt::dw

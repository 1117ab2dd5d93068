// Rows, buffers, row and item status, items, current row, selection and sharing.
#include "runtime/dw/data/datawindow.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/dw/data/caches.h"
#include "runtime/dw/data/rows.h"
#include "runtime/sql/transaction.h"
#include "runtime/value/convert.h"
#include "runtime/value/strings.h"

namespace rt::dw {

using detail::Row;
using detail::Store;

// Gives the enumerator's name as text; the empty result after the switch is reached only for a
// value outside the four enumerators.
std::string_view status_name(RowStatus s) {
    switch (s) {
        case RowStatus::NotModified: return "NotModified";
        case RowStatus::DataModified: return "DataModified";
        case RowStatus::New: return "New";
        case RowStatus::NewModified: return "NewModified";
    }
    return "";
}

DataWindow::DataWindow() : DataWindow(Library{}) {}

DataWindow::DataWindow(Library library) : library_(std::move(library)) {
    // An instance always has a store: the row accessors dereference store_ without a null check,
    // so the store is made before any other call.
    new_store();
}

DataWindow::~DataWindow() {
    // A primary that goes away leaves its secondaries with the rows (they keep the store alive).
    detach_from_store();
}

// ---- definition ------------------------------------------------------------------------------

int DataWindow::SetDataObject(std::string_view name) {
    // An empty name installs an empty Definition and still succeeds, dropping rows, sharing and
    // children just as a real load does.
    if (name.empty()) {
        SetDefinition(Definition{});
        return 1;
    }
    LoadResult r = Definition::load(name, library_);
    // A load that fails or gives an empty definition returns -1 before SetDefinition, so the
    // instance keeps its definition, rows and sharing.
    if (!r.ok() || r.definition.empty()) return -1;
    SetDefinition(std::move(r.definition));
    return 1;
}

void DataWindow::SetDefinition(Definition definition) {
    // Leaving the old store and making a new one drops this instance's rows and takes it out of
    // any share group, while the other members keep the old rows.
    detach_from_store();
    new_store();
    def_ = std::move(definition);
    children_.clear();
    child_auto_retrieved_.clear();
    // Prepared statements and group results belong to the old definition and are dropped; current
    // row and column go back to 0, meaning none.
    statements_.reset();
    groups_.reset();
    edit_ = Edit{};
    current_ = 0;
    current_column_ = 0;
    // definition_touched gives this instance and the reports it is nested in a new stamp;
    // view_touched then notifies only this instance, which is now alone in its store.
    definition_touched();
    view_touched();
}

const std::string& DataWindow::DataObject() const {
    return def_.dataobject();
}

// ---- store and share group ------------------------------------------------------------------

void DataWindow::new_store() {
    // The new store lists this instance first; ShareDataOff treats the front member as the
    // primary.
    store_ = std::make_shared<Store>();
    store_->members.push_back(this);
}

// Does nothing when there is no store, so a second call is a no-op.
void DataWindow::detach_from_store() {
    if (!store_) return;
    auto& m = store_->members;
    // Erase-remove takes this instance out of the member list; the store lives on while another
    // member's shared_ptr still holds it.
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
    store_.reset();
}

DataWindow::RowList& DataWindow::rows(Buffer b) {
    switch (b) {
        case Buffer::Filter: return store_->filter;
        case Buffer::Delete: return store_->deleted;
        case Buffer::Primary: break;
    }
    return store_->primary;
}

const DataWindow::RowList& DataWindow::rows(Buffer b) const {
    return const_cast<DataWindow*>(this)->rows(b);
}

// Row numbers are 1-based: for a list of 3 rows, row 3 gives list[2], while 0, negatives and 4
// give nullptr.
Row* DataWindow::row_at(long row, Buffer b) const {
    const RowList& list = rows(b);
    if (row < 1 || row > static_cast<long>(list.size())) return nullptr;
    return list[static_cast<std::size_t>(row - 1)].get();
}

// Scans only the primary buffer and returns the 1-based position, or 0 when no row there has this
// id.
long DataWindow::row_number(std::uint64_t id) const {
    const RowList& list = store_->primary;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == id) return static_cast<long>(i + 1);
    return 0;
}

std::uint64_t DataWindow::GetRowIdFromRow(long row, Buffer b) const {
    const Row* r = row_at(row, b);
    return r ? r->id : 0;
}

long DataWindow::GetRowFromRowId(std::uint64_t id, Buffer b) const {
    // Id 0 is refused before scanning because it is the "no row" answer of GetRowIdFromRow.
    if (id == 0) return 0;
    const RowList& list = rows(b);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == id) return static_cast<long>(i + 1);
    return 0;
}

void DataWindow::touch() {
    // The generation lives in the store, so every sharing instance sees the same change; then each
    // member's data_changed hook runs.
    store_->generation = detail::fresh_generation();
    // By index: a handler that leaves the share must not invalidate the loop.
    const std::shared_ptr<Store> keep = store_;
    for (std::size_t i = 0; i < keep->members.size(); ++i)
        if (keep->members[i]->events_.data_changed) keep->members[i]->events_.data_changed();
}

// With share_group false only this instance's view_changed runs; with true, every member's does,
// as for selection kept on the shared rows.
void DataWindow::view_touched(bool share_group) {
    if (!share_group) {
        if (events_.view_changed) events_.view_changed();
        return;
    }
    // The shared_ptr copy keeps the store alive if a handler ends sharing and drops its own
    // reference during the loop.
    const std::shared_ptr<Store> keep = store_;
    for (std::size_t i = 0; i < keep->members.size(); ++i)
        if (keep->members[i]->events_.view_changed) keep->members[i]->events_.view_changed();
}

std::uint64_t DataWindow::generation() const {
    return store_->generation;
}

// Folds each child's deep generation into this store's in map key order as g = g * 1000003 ^
// child, so a change in any nested report changes the result; generation 2 with one child at 3
// gives 2000006 ^ 3 = 2000005.
std::uint64_t DataWindow::deep_generation() const {
    std::uint64_t g = store_->generation;
    for (const auto& [name, c] : children_) g = g * 1000003u ^ c->deep_generation();
    return g;
}

void DataWindow::set_current(long row, bool notify) {
    // Setting the same row again raises nothing; rowfocuschanged fires only on a real change and
    // only when notify is set.
    if (row == current_) return;
    current_ = row;
    if (notify && events_.rowfocuschanged) events_.rowfocuschanged(current_);
}

// For each member, an empty set gives 0, a current row below 1 becomes 1 and one past the end
// becomes the last. For example, current 5 after deletes down to 3 rows becomes 3 and raises
// rowfocuschanged(3).
void DataWindow::sync_current() {
    // Copy: a handler may change the share group.
    const std::vector<DataWindow*> members = store_->members;
    for (DataWindow* dw : members) {
        const long n = dw->RowCount();
        long want = dw->current_;
        if (n == 0)
            want = 0;
        else if (want < 1)
            want = 1;
        else if (want > n)
            want = n;
        dw->set_current(want, true);
    }
}

// Refuses sharing with itself, or with a definition whose column count or any column's value type
// differs; names are not compared.
int DataWindow::ShareData(DataWindow& secondary) {
    if (&secondary == this) return -1;
    if (secondary.def_.column_count() != def_.column_count()) return -1;
    for (int c = 1; c <= def_.column_count(); ++c)
        if (secondary.def_.column(c).value_type() != def_.column(c).value_type()) return -1;
    // Already in this store: success, without resetting the secondary's edit or current row.
    if (secondary.store_ == store_) return 1;
    // The secondary leaves its store, losing its rows unless another instance still holds them,
    // and then joins this store at the end of the member list.
    secondary.detach_from_store();
    secondary.store_ = store_;
    store_->members.push_back(&secondary);
    secondary.edit_ = Edit{};
    // Current row 0, set without an event, lets sync_current move the secondary to row 1 and raise
    // rowfocuschanged; on an empty set it stays 0 silently.
    secondary.current_ = 0;
    sync_current();
    return 1;
}

int DataWindow::ShareDataOff() {
    // An instance alone in its store has nothing to leave, so this is success.
    if (store_->members.size() < 2) return 1;
    // The front member, which made the store, counts as the primary, and every other member gets a
    // fresh empty store, no edit and current row 0. Any other member leaves alone. The member list
    // is copied because detach_from_store edits it during the loop.
    if (store_->members.front() == this) {
        const std::vector<DataWindow*> others(store_->members.begin() + 1, store_->members.end());
        for (DataWindow* o : others) {
            o->detach_from_store();
            o->new_store();
            o->edit_ = Edit{};
            o->set_current(0, true);
        }
    } else {
        detach_from_store();
        new_store();
        edit_ = Edit{};
        set_current(0, true);
    }
    return 1;
}

// True only when both instances use the same store and at least two instances are in it.
bool DataWindow::shares_with(const DataWindow& other) const {
    return store_ == other.store_ && store_->members.size() > 1;
}

// ---- rows -------------------------------------------------------------------------------------

long DataWindow::RowCount() const {
    return static_cast<long>(store_->primary.size());
}
long DataWindow::FilteredCount() const {
    return static_cast<long>(store_->filter.size());
}
long DataWindow::DeletedCount() const {
    return static_cast<long>(store_->deleted.size());
}
long DataWindow::RowCount(Buffer b) const {
    return static_cast<long>(rows(b).size());
}

// Counts DataModified and NewModified rows of the primary and filter buffers; the Delete buffer is
// not counted.
long DataWindow::ModifiedCount() const {
    long n = 0;
    for (const RowList* list : {&store_->primary, &store_->filter})
        for (const auto& r : *list) {
            const RowStatus s = r->status();
            if (s == RowStatus::DataModified || s == RowStatus::NewModified) ++n;
        }
    return n;
}

// Empty or "null" initial text gives a typed null, and "today", in any case, gives the current
// datetime, date or time by column type. "spaces" on a string column gives size blanks, with a
// negative size giving "". Other text is read as the column type, and text that does not read
// gives null.
Value DataWindow::initial_value(int column) const {
    const Column& c = def_.column(column);
    const ValueType t = c.value_type();
    std::string text = c.initial;
    if (text.empty()) return Value::null(t);
    std::string lower = fn::Lower(String(text)).str();
    if (lower == "today") {
        if (t == ValueType::DateTime) return Value(Clock::now());
        if (t == ValueType::Date) return Value(Clock::today());
        if (t == ValueType::Time) return Value(Clock::now().time);
    }
    if (lower == "null") return Value::null(t);
    if (lower == "spaces" && t == ValueType::String)
        return Value(std::string(static_cast<std::size_t>(std::max(c.size, 0)), ' '));
    if (auto v = parse_text(column, text)) return *v;
    return Value::null(t);
}

long DataWindow::InsertRow(long row) {
    // Without a definition there are no columns to fill, so -1; a negative row is also -1.
    if (def_.empty()) return -1;
    RowList& list = store_->primary;
    if (row < 0) return -1;
    auto r = std::make_unique<Row>();
    r->is_new = true;
    const int n = def_.column_count();
    std::vector<Value> initial;
    initial.reserve(static_cast<std::size_t>(n));
    for (int c = 1; c <= n; ++c) initial.push_back(initial_value(c));
    r->set_items(initial);
    // Row 0 or past the end appends: with 3 rows, InsertRow(0) and InsertRow(9) both give 4, while
    // InsertRow(2) puts the row at 2 and pushes the old row 2 to 3.
    long at = (row == 0 || row > static_cast<long>(list.size())) ? static_cast<long>(list.size()) + 1 : row;
    list.insert(list.begin() + (at - 1), std::move(r));
    // data_changed is raised first, then every sharing instance's current row is clamped to the
    // new count.
    touch();
    sync_current();
    return at;
}

int DataWindow::DeleteRow(long row) {
    // Row 0 means the current row; on an empty set GetRow gives 0 and the range check answers -1.
    if (row == 0) row = GetRow();
    RowList& list = store_->primary;
    if (row < 1 || row > static_cast<long>(list.size())) return -1;
    auto it = list.begin() + (row - 1);
    std::unique_ptr<Row> r = std::move(*it);
    list.erase(it);
    // A row with is_new set was never in the database and is destroyed; any other row is
    // deselected and kept in the Delete buffer.
    if (!r->is_new) {
        r->selected = false;
        store_->deleted.push_back(std::move(r));
    }
    touch();
    sync_current();
    return 1;
}

int DataWindow::Reset() {
    store_->primary.clear();
    store_->filter.clear();
    store_->deleted.clear();
    // Every sharing instance's pending edit is cleared, since the rows it belonged to are gone.
    for (DataWindow* dw : store_->members) dw->edit_ = Edit{};
    touch();
    sync_current();
    return 1;
}

// The stored current row is clamped into 1..RowCount when read, so a value left over from a larger
// set still names a real row.
long DataWindow::GetRow() const {
    const long n = RowCount();
    if (n == 0) return 0;
    return std::clamp(current_, 1L, n);
}

int DataWindow::SetRow(long row) {
    // No clamping here: an out-of-range row answers -1 and the current row stays.
    if (row < 1 || row > RowCount()) return -1;
    set_current(row, true);
    return 1;
}

int DataWindow::ScrollToRow(long row) {
    const long n = RowCount();
    if (n == 0) return -1;
    set_current(std::clamp(row, 1L, n), true);
    return 1;
}

int DataWindow::SelectRow(long row, bool select) {
    // Row 0 sets every primary row; both branches notify every sharing instance, since selection
    // is kept on the shared rows.
    if (row == 0) {
        for (auto& r : store_->primary) r->selected = select;
        view_touched(true);
        return 1;
    }
    Row* r = row_at(row, Buffer::Primary);
    if (!r) return -1;
    r->selected = select;
    view_touched(true);
    return 1;
}

bool DataWindow::IsSelected(long row) const {
    const Row* r = row_at(row, Buffer::Primary);
    return r && r->selected;
}

long DataWindow::GetSelectedRow(long after) const {
    const RowList& list = store_->primary;
    // `after` is a row number, so the scan starts at index `after`, which is row after+1. With
    // rows 2 and 5 selected, 0 gives 2 and 2 gives 5; negatives act as 0.
    for (long i = std::max(after, 0L); i < static_cast<long>(list.size()); ++i)
        if (list[static_cast<std::size_t>(i)]->selected) return i + 1;
    return 0;
}

// ---- items ------------------------------------------------------------------------------------

int DataWindow::column_number(ColumnRef column) const {
    // A numbered reference is checked against the column count and gives 0 when out of range; a
    // named one is looked up in the definition.
    if (!column.by_name())
        return column.number() >= 1 && column.number() <= def_.column_count() ? column.number() : 0;
    return def_.column_number(column.name());
}

Value DataWindow::GetItem(long row, ColumnRef column, Buffer b, bool original) const {
    const int c = column_number(column);
    const Row* r = row_at(row, b);
    // A missing row or column gives a default-constructed Value instead of failing.
    if (!r || c == 0) return Value();
    return original ? r->original(c) : r->item(c);
}

String DataWindow::GetItemString(long row, ColumnRef column, Buffer b, bool original) const {
    const Value v = GetItem(row, column, b, original);
    // A null item gives an empty String; a string passes through, and other types use their
    // to_string text.
    if (v.is_null()) return String();
    if (v.type() == ValueType::String) return String(v.as_string());
    return v.to_string();
}

std::optional<double> DataWindow::GetItemNumber(long row, ColumnRef column, Buffer b) const {
    const Value v = GetItem(row, column, b);
    if (v.is_null() || !v.is_numeric()) return std::nullopt;
    return v.to_double();
}

std::optional<Decimal> DataWindow::GetItemDecimal(long row, ColumnRef column, Buffer b) const {
    const Value v = GetItem(row, column, b);
    if (v.is_null() || !v.is_numeric()) return std::nullopt;
    return v.to_decimal();
}

std::optional<Date> DataWindow::GetItemDate(long row, ColumnRef column, Buffer b) const {
    const Value v = GetItem(row, column, b);
    if (v.is_null()) return std::nullopt;
    if (v.type() == ValueType::Date) return v.as_date();
    // A datetime gives its date part; a time or any other type gives nullopt.
    if (v.type() == ValueType::DateTime) return v.as_datetime().date;
    return std::nullopt;
}

std::optional<DateTime> DataWindow::GetItemDateTime(long row, ColumnRef column, Buffer b) const {
    const Value v = GetItem(row, column, b);
    if (v.is_null()) return std::nullopt;
    if (v.type() == ValueType::DateTime) return v.as_datetime();
    if (v.type() == ValueType::Date) return DateTime{v.as_date(), Time{}};
    return std::nullopt;
}

std::optional<Time> DataWindow::GetItemTime(long row, ColumnRef column, Buffer b) const {
    const Value v = GetItem(row, column, b);
    if (v.is_null()) return std::nullopt;
    if (v.type() == ValueType::Time) return v.as_time();
    if (v.type() == ValueType::DateTime) return v.as_datetime().time;
    return std::nullopt;
}

// Items convert by the one conversion set (rt::convert); the DataWindow adds only what belongs
// to its columns: a decimal column rounds to its scale, and a boolean is no item value.
std::optional<Value> DataWindow::parse_text(int column, std::string_view text) const {
    const Column& col = def_.column(column);
    std::optional<Value> v = convert_text(text, col.value_type());
    // A decimal column's size is used as the scale: with size 2, text "1.235" read as a decimal is
    // passed through round(2).
    if (v && !v->is_null() && v->type() == ValueType::Decimal && col.size > 0)
        return Value(v->as_decimal().round(col.size));
    return v;
}

std::optional<Value> DataWindow::convert_for(int column, const Value& v) const {
    // Non-null strings take the same text reading as edits, including the decimal rounding.
    if (v.type() == ValueType::String && !v.is_null()) return parse_text(column, v.as_string());
    const Column& col = def_.column(column);
    const ValueType t = col.value_type();
    // A non-null boolean is refused for any non-boolean column, so it never reaches convert for
    // such a column.
    if (v.type() == ValueType::Boolean && t != ValueType::Boolean && !v.is_null()) return std::nullopt;
    std::optional<Value> r = convert(v, t);
    if (r && !r->is_null() && r->type() == ValueType::Decimal && col.size > 0)
        return Value(r->as_decimal().round(col.size));
    return r;
}

void DataWindow::write_item(Row& r, int column, Value v) {
    // Takes the row's change record through track(), writes the value and flags index column-1 as
    // modified, then touches the store so every sharing instance hears data_changed.
    detail::RowChanges& ch = r.track();
    const auto i = static_cast<std::size_t>(column - 1);
    r.set_item(column, v);
    ch.modified[i] = 1;
    touch();
}

int DataWindow::SetItem(long row, ColumnRef column, const Value& value, Buffer b) {
    const int c = column_number(column);
    Row* r = row_at(row, b);
    if (!r || c == 0) return -1;
    // Conversion comes before any write, so a refused value leaves the item and its status
    // untouched.
    std::optional<Value> v = convert_for(c, value);
    if (!v) return -1;
    write_item(*r, c, std::move(*v));
    // A write from inside itemchanged into the very cell being edited is recorded by row id, so
    // the edit keeps what the handler wrote.
    if (edit_.in_handler && b == Buffer::Primary && r->id == edit_.row_id && c == edit_.column)
        edit_.handler_wrote = true;
    return 1;
}

RowStatus DataWindow::GetItemStatus(long row, ColumnRef column, Buffer b) const {
    const Row* r = row_at(row, b);
    if (!r) return RowStatus::NotModified;
    // A column number of 0 asks for the row's status; otherwise the column's flag gives
    // DataModified or NotModified, and a missing row or column answers NotModified.
    if (!column.by_name() && column.number() == 0) return r->status();
    const int c = column_number(column);
    if (c == 0) return RowStatus::NotModified;
    return r->modified(c) ? RowStatus::DataModified : RowStatus::NotModified;
}

int DataWindow::SetItemStatus(long row, ColumnRef column, Buffer b, RowStatus status) {
    Row* r = row_at(row, b);
    if (!r) return -1;
    // At row level, NotModified and New clear the change record, while DataModified and
    // NewModified flag every updatable column and leave the other flags as they were.
    if (!column.by_name() && column.number() == 0) {
        switch (status) {
            case RowStatus::NotModified:
                // The values in the row become the ones the database is taken to hold.
                r->is_new = false;
                r->clear_changes();
                break;
            case RowStatus::DataModified:
            case RowStatus::NewModified: {
                r->is_new = status == RowStatus::NewModified;
                auto& ch = r->track();
                for (int c = 1; c <= def_.column_count(); ++c)
                    if (def_.column(c).updatable) ch.modified[static_cast<std::size_t>(c - 1)] = 1;
                break;
            }
            case RowStatus::New:
                r->is_new = true;
                r->clear_changes();
                break;
        }
        touch();
        return 1;
    }
    const int c = column_number(column);
    if (c == 0) return -1;
    const auto i = static_cast<std::size_t>(c - 1);
    // At column level, a modified status sets the flag; NotModified or New clears it and takes the
    // current item as the new original, but only when the row already has a change record.
    if (status == RowStatus::DataModified || status == RowStatus::NewModified) {
        r->track().modified[i] = 1;
    } else if (r->changes) {
        r->changes->modified[i] = 0;
        r->changes->original.set(i, r->item(c));
    }
    touch();
    return 1;
}

int DataWindow::ResetUpdate() {
    // Primary and filter rows all become retrieved rows with no changes, and the Delete buffer is
    // emptied without writing anything.
    for (RowList* list : {&store_->primary, &store_->filter})
        for (auto& r : *list) {
            r->is_new = false;
            r->clear_changes();
        }
    store_->deleted.clear();
    touch();
    return 1;
}

// ---- database binding ----------------------------------------------------------------------------

int DataWindow::SetTransObject(Transaction& transaction) {
    // Statements prepared on another transaction are dropped; setting the same transaction again
    // keeps them.
    if (txn_ != &transaction) statements_.reset();
    txn_ = &transaction;
    return 1;
}

}  // namespace rt::dw

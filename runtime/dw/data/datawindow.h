// The non-visual DataWindow instance: a definition (copied from its data object and changed by
// Modify), rows in three buffers, a transaction, and the operations scripts call on it.
//
// Buffers: Primary (the rows shown), Filter (rows a filter put aside), Delete (rows deleted but not
// yet removed from the database). Rows and columns are 1-based, as scripts number them. Every
// operation answers with the language's return codes: 1 success, -1 failure (row numbers, counts
// and Find results as documented per function); nothing throws.
//
// Row status: New (inserted, never given a value), NewModified (inserted and edited),
// DataModified (retrieved and edited), NotModified. Item status per column: DataModified or
// NotModified. Update writes DataModified rows (UPDATE) and NewModified rows (INSERT), never New
// rows, and deletes the rows of the Delete buffer first.
//
// Sharing: ShareData gives a secondary instance the rows and statuses of a primary one; each keeps
// its own definition, current row, edit and filter/sort texts. Filter and Sort act on the shared
// rows; Update through either writes the whole set.
//
// Events: the hooks of `events()` are called synchronously; an unset hook acts as the default
// handler (return 0). Which operations raise which event is told at each operation.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/dw/expr/expression.h"
#include "runtime/dw/model/definition.h"
#include "runtime/value/value.h"

namespace rt {
class Transaction;
class Statement;
}  // namespace rt

namespace rt::dw {

enum class Buffer : std::uint8_t { Primary, Filter, Delete };
enum class RowStatus : std::uint8_t { NotModified, DataModified, New, NewModified };

// A column by 1-based number or by name (case-insensitive).
class ColumnRef {
public:
    ColumnRef(int number) : number_(number) {}
    ColumnRef(const char* name) : name_(name ? name : "") {}
    ColumnRef(std::string_view name) : name_(name) {}
    ColumnRef(const std::string& name) : name_(name) {}
    ColumnRef(const String& name) : name_(name.str()) {}
    int number() const { return number_; }
    std::string_view name() const { return name_; }
    bool by_name() const { return number_ < 0; }

private:
    int number_ = -1;
    std::string_view name_;
};

enum class SaveAsType : std::uint8_t { Text, CSV, HTMLTable, XLSX };

class DataWindow;

struct DataWindowEvents {
    // The current row changed (SetRow, ScrollToRow, Retrieve, InsertRow/DeleteRow/Reset/Filter
    // moving or clamping it; also for every sharing instance whose current row moved).
    std::function<void(long currentrow)> rowfocuschanged;
    // A pending edit is accepted: 0 accept, 1 refuse and keep the edit, 2 refuse and let focus
    // move (the item keeps its old value or what the handler itself wrote into it).
    std::function<int(long row, const std::string& column, const std::string& data)> itemchanged;
    // An edit was refused (not a valid value for the column, or itemchanged answered 1).
    // 3 drops the edit; any other answer keeps it pending.
    std::function<int(long row, const std::string& column, const std::string& data)> itemerror;
    // A statement of Update failed. 0 lets the default run: `show_error` with the error text.
    // 1 suppresses it. Everything stays pending either way.
    std::function<int(long sqldbcode, const std::string& sqlerrtext, const std::string& sqlsyntax,
                      Buffer buffer, long row)>
        dberror;
    // 1 cancels the retrieve; 2 keeps the rows already there (appends).
    std::function<int()> retrievestart;
    std::function<void(long rowcount)> retrieveend;
    // 1 cancels the update.
    std::function<int()> updatestart;
    std::function<void(long inserted, long updated, long deleted)> updateend;
    // The filter and sort dialogs: asked by Filter/Sort after SetFilter/SetSort got a null text,
    // with the criteria in force; nullopt: the user cancelled.
    std::function<std::optional<std::string>(const std::string& current)> ask_filter;
    std::function<std::optional<std::string>(const std::string& current)> ask_sort;
    // The file and format of SaveAs without arguments; nullopt: the user cancelled.
    std::function<std::optional<std::pair<std::string, SaveAsType>>()> ask_save_as;
    // A nested report's instance was just made (GetChild, child): whoever set this instance's
    // dialogs gives them to the nested one too.
    std::function<void(DataWindow& nested)> nested_report_made;
    // Rows or items of the (shared) row set changed, through this instance or a sharing one: the
    // control repaints. Called often (every SetItem); it must not change the rows itself.
    std::function<void()> data_changed;
    // What the instance shows changed while its rows stayed as they were: its definition (Modify,
    // unless it set the print job's properties alone; ModifyLayout, a new data object), its
    // current column, or the selection of rows (heard by every sharing instance). The control
    // lays itself out again; it must not change the instance.
    std::function<void()> view_changed;
    // Shows an error text to the user (the default of dberror); set by the control.
    std::function<void(const std::string& title, const std::string& text)> show_error;
    // The printed page a row starts on and the page count, for page() and pagecount() outside
    // painting (Describe's evaluate); set by whoever lays out pages. Unset: 1 of 1.
    std::function<std::pair<long, long>(long row)> print_page;
    // Run-time DataWindow properties Describe answers before the definition ("printer" …), by
    // lower-cased path after "datawindow."; nullopt leaves the path to the definition.
    std::function<std::optional<std::string>(std::string_view path)> runtime_property;
};

struct PrintPage {
    long page = 1;
    long count = 1;
};

struct SaveAsOptions {
    bool headings = true;    // first line: the <column>_t heading texts (the column name without one)
    bool formatted = false;  // values in the column object's display format instead of raw text
};

namespace detail {
struct Row;
struct Store;
class RowsContext;
}  // namespace detail

class DataWindow {
public:
    DataWindow();
    explicit DataWindow(Library library);
    ~DataWindow();
    DataWindow(const DataWindow&) = delete;
    DataWindow& operator=(const DataWindow&) = delete;

    // ---- definition -------------------------------------------------------------------------
    // Loads a data object from the library: rows are dropped, sharing ends, children are dropped.
    // An empty name leaves an empty instance. 1, or -1 when the object is unknown or does not parse.
    int SetDataObject(std::string_view name);
    void SetDefinition(Definition definition);
    const std::string& DataObject() const;
    const Definition& definition() const { return def_; }
    Definition& definition() { return def_; }
    const Library& library() const { return library_; }

    std::string Describe(std::string_view text) const;
    // Modify with expression texts checked against this instance's columns.
    std::string Modify(std::string_view text);
    std::string ModifyLayout(std::string_view text);

    DataWindowEvents& events() { return events_; }

    // ---- rows ---------------------------------------------------------------------------------
    long RowCount() const;  // primary buffer
    long FilteredCount() const;
    long DeletedCount() const;
    long ModifiedCount() const;  // DataModified and NewModified rows of primary and filter buffers
    long RowCount(Buffer b) const;

    // Before row `row` (0 or past the end appends); initial values set; status New. The new row's
    // number, or -1.
    long InsertRow(long row);
    // 0 deletes the current row. New/NewModified rows are dropped, others go to the Delete buffer.
    int DeleteRow(long row);
    // Drops every row of every buffer (of the shared set too) and the pending edit.
    int Reset();

    long GetRow() const;   // 0 when there is no row
    int SetRow(long row);  // -1 when out of range
    // Clamped: below 1 goes to the first row, past the end to the last. -1 when there is no row.
    int ScrollToRow(long row);

    // A row's identity: the same number wherever the row moves (inserts and deletes before it,
    // sort, filter, the Delete buffer) for as long as it lives; never 0, never given to another
    // row. 0 for a row that does not exist.
    std::uint64_t GetRowIdFromRow(long row, Buffer b = Buffer::Primary) const;
    // The row's number in buffer `b` now; 0 when it is not there.
    long GetRowFromRowId(std::uint64_t id, Buffer b = Buffer::Primary) const;

    int SelectRow(long row, bool select);  // 0: every row
    bool IsSelected(long row) const;
    long GetSelectedRow(long after) const;  // first selected row after `after`, 0 when none

    // ---- items --------------------------------------------------------------------------------
    Value GetItem(long row, ColumnRef column, Buffer b = Buffer::Primary, bool original = false) const;
    String GetItemString(long row, ColumnRef column, Buffer b = Buffer::Primary, bool original = false) const;
    std::optional<double> GetItemNumber(long row, ColumnRef column, Buffer b = Buffer::Primary) const;
    std::optional<Decimal> GetItemDecimal(long row, ColumnRef column, Buffer b = Buffer::Primary) const;
    std::optional<Date> GetItemDate(long row, ColumnRef column, Buffer b = Buffer::Primary) const;
    std::optional<DateTime> GetItemDateTime(long row, ColumnRef column, Buffer b = Buffer::Primary) const;
    std::optional<Time> GetItemTime(long row, ColumnRef column, Buffer b = Buffer::Primary) const;

    // Converts to the column's type (texts are read as the type; numbers between numeric types;
    // dates and datetimes into each other; null to a null of the column's type) and marks the item
    // modified. A value that does not convert is refused with -1 and nothing changes. Never raises
    // itemchanged.
    int SetItem(long row, ColumnRef column, const Value& value, Buffer b = Buffer::Primary);

    RowStatus GetItemStatus(long row, ColumnRef column,
                            Buffer b = Buffer::Primary) const;  // column 0: the row
    int SetItemStatus(long row, ColumnRef column, Buffer b, RowStatus status);
    int ResetUpdate();  // every flag cleared, the Delete buffer emptied

    int column_number(ColumnRef column) const;  // 1-based, 0 when there is no such column

    // ---- edit and the item-changed protocol ------------------------------------------------------
    int SetColumn(ColumnRef column);
    int GetColumn() const;
    std::string GetColumnName() const;
    // The control feeds the edit text of the current row and column; it becomes pending.
    int SetText(std::string_view text);
    // The edit text of a cell with an edit mask, with the mask's own reading of it: its value, or
    // nullopt when the mask refuses the text (half typed, no such date). That verdict stands when
    // the edit is accepted; the text is not read again.
    int set_masked_text(std::string_view text, std::optional<Value> value);
    std::string GetText() const;
    bool edit_pending() const { return edit_.pending; }
    // Whether the pending edit belongs to this row (its number now) and column: an edit that was
    // refused stays with its own cell when the current row moves on.
    bool edit_pending_at(long row, int column) const;
    // Validates the pending edit, offers it to itemchanged and stores it: 1 (also without an edit,
    // and after itemchanged answered 2), -1 when refused (the edit stays pending). Inside the
    // itemchanged handler of the same edit it stores the text at once and returns 1.
    int AcceptText();

    // ---- sharing ------------------------------------------------------------------------------
    // This instance's rows become `secondary`'s rows too (the secondary's own rows are dropped).
    // -1 when the two definitions have different column types.
    int ShareData(DataWindow& secondary);
    // A secondary leaves the share with no rows; on the primary every secondary leaves.
    int ShareDataOff();
    bool shares_with(const DataWindow& other) const;

    // ---- filter, sort, find, groups -------------------------------------------------------------
    // A null text makes the next Filter ask events().ask_filter; "" is no filter. -1 for an
    // expression that does not compile (the criteria in force stay).
    int SetFilter(const String& expression);
    int Filter();
    // A null text makes the next Sort ask events().ask_sort; "" is no sort.
    int SetSort(const String& criteria);
    int Sort();
    // First row from start to end (backwards when start > end) where the expression is true;
    // 0 when none, a negative number when the expression does not compile.
    long Find(std::string_view expression, long start, long end) const;
    int GroupCalc();
    // Value of an expression on a primary row (Describe's evaluate).
    std::optional<Value> Evaluate(std::string_view expression, long row) const;
    // The printed page of a row (events().print_page); 1 of 1 without one.
    PrintPage print_page(long row) const;

    // ---- copying -----------------------------------------------------------------------------------
    // Rows start..end of `from` copied into `target` before row `before` (past the end appends).
    // Copies arrive as new rows (NewModified when they hold a value).
    int RowsCopy(long start, long end, Buffer from, DataWindow& target, long before, Buffer to);
    // As RowsCopy, then the rows leave this instance. Within one instance the rows keep their
    // status (moving into the Delete buffer deletes them).
    int RowsMove(long start, long end, Buffer from, DataWindow& target, long before, Buffer to);

    // ---- children -------------------------------------------------------------------------------
    // A drop-down DataWindow of a column or a nested report, by name. 1, or -1 without one.
    int GetChild(std::string_view name, DataWindow*& child);
    DataWindow* child(std::string_view name);
    // The instance of the nested report `name` when one was made (child() makes it, or replaces
    // one whose definition was replaced), else nullptr; never makes or replaces one.
    const DataWindow* nested_report(std::string_view name) const;
    // The DataWindow whose nested report this one is (nullptr for others).
    DataWindow* parent() const { return parent_; }
    // The drop-down child of a column, retrieved through this instance's transaction the first
    // time it is needed (no script involved). nullptr for a column without a drop-down.
    DataWindow* dropdown(ColumnRef column);
    // The value a drop-down or code-table column shows for a row (the item itself otherwise).
    Value lookup_display(long row, int column) const;

    // ---- database -----------------------------------------------------------------------------------
    int SetTransObject(Transaction& transaction);
    Transaction* transaction() const { return txn_; }
    // Arguments bound by position to the definition's arguments (converted to their types; missing
    // ones are null). The number of primary rows, or -1. A composite retrieves its nested reports
    // that have a data source, each with the arguments its report object names (1 or -1).
    long Retrieve(std::span<const Value> args = {});
    long Retrieve(std::initializer_list<Value> args) {
        return Retrieve(std::span<const Value>(args.begin(), args.size()));
    }
    // A refusal of the embedded database while writing names the field as this window shows it:
    // by its "<column>_t" heading, else by the label beside its edit (see database.cpp), else
    // without a name; never by the database's name for it.
    int Update(bool accept = true, bool resetflags = true);

    // ---- Save As -----------------------------------------------------------------------------------
    int SaveAs(const std::string& path, SaveAsType type, SaveAsOptions options = {});
    // Asks events().ask_save_as for the file and format, then writes; -1 without the hook or
    // when the user cancelled.
    int SaveAs();
    // Why the last SaveAs did not write its file, in the words the user is told:
    // "无法写入文件：<path>：\n<the system's reason>". Empty after a SaveAs that wrote its file, one
    // the user cancelled, and one with nothing to write (no data object, no file name).
    const std::string& save_as_failure() const { return save_as_failure_; }
    // The text the writers put in a cell: raw default text or the display format.
    std::string cell_text(long row, int column, bool formatted) const;
    std::string heading(int column) const;

    // Counter that changes with every change of rows or items of the shared set.
    std::uint64_t generation() const;
    // Changes with the rows of this instance or of any of its children (nested reports).
    std::uint64_t deep_generation() const;
    // Changes whenever the definition of this instance or of a nested report inside it may have
    // changed (another data object, a Modify): objects and nested reports read from it before
    // may be gone.
    std::uint64_t definition_stamp() const { return definition_stamp_; }

    // ---- for the layout and the renderer ---------------------------------------------------------
    // The item unpacked into a small per-thread cache; a typeless null outside the primary
    // buffer's rows and columns. The reference holds until the next item() of the thread: copy
    // the value to keep it longer.
    const Value& item(long row, int column) const;
    // The primary buffer as expressions see it (property expressions, computed fields): valid
    // until the instance's rows are shared, unshared or its data object changes.
    std::unique_ptr<EvalContext> context() const;
    // The rows of the group of `level` (1 = outermost) that holds `row`, after GroupCalc.
    RowRange group_range(int level, long row) const;

private:
    friend class detail::RowsContext;
    struct Edit {
        bool pending = false;
        std::string text;
        bool masked = false;              // the value below is the edit mask's reading of the text
        std::optional<Value> mask_value;  // nullopt: the mask refused the text
        // Inside itemchanged of this edit:
        bool in_handler = false;
        bool accepted_inside = false;
        bool handler_wrote = false;
        std::uint64_t row_id = 0;  // the edited row, whatever its number becomes
        int column = 0;
    };

    using RowList = std::vector<std::unique_ptr<detail::Row>>;
    RowList& rows(Buffer b);
    const RowList& rows(Buffer b) const;
    detail::Row* row_at(long row, Buffer b) const;
    long row_number(std::uint64_t id) const;  // in the primary buffer, 0 when not there
    void touch();
    // Raises view_changed on this instance, or on every instance of the share group.
    void view_touched(bool share_group = false);
    void sync_current();  // every instance of the share group
    void set_current(long row, bool notify);
    void detach_from_store();
    void new_store();
    std::optional<Value> convert_for(int column, const Value& v) const;
    std::optional<Value> parse_text(int column, std::string_view text) const;
    // The pending edit's value for its column: the mask's verdict, else its text read.
    std::optional<Value> edit_value() const;
    Value initial_value(int column) const;
    void write_item(detail::Row& r, int column, Value v);
    int copy_rows(long start, long end, Buffer from, DataWindow& target, long before, Buffer to, bool move);
    int apply_filter();
    void apply_sort();
    long raise_dberror(Transaction& t, const std::string& sql, Buffer b, long row);

    Library library_;
    Definition def_;
    std::shared_ptr<detail::Store> store_;
    Transaction* txn_ = nullptr;
    DataWindowEvents events_;
    long current_ = 0;
    int current_column_ = 0;
    bool ask_filter_ = false;  // SetFilter got null: the next Filter asks
    bool ask_sort_ = false;
    Edit edit_;
    std::map<std::string, std::unique_ptr<DataWindow>, std::less<>> children_;
    // A nested report's child: its definition is the parent's nested definition, kept equal both
    // ways (a Modify on either side is seen on the other).
    DataWindow* parent_ = nullptr;
    std::string parent_key_;
    void definition_changed();
    // A new definition_stamp() for this instance and the reports it is nested in.
    void definition_touched();
    std::uint64_t definition_stamp_ = 0;
    long retrieve_nested();
    void sync_children_from_definition();
    std::map<std::string, bool, std::less<>> child_auto_retrieved_;
    // Prepared statements of retrieve and update, by text, for the transaction they were made on.
    struct StatementCache;
    std::unique_ptr<StatementCache> statements_;
    std::string save_as_failure_;
    struct GroupCache;
    mutable std::unique_ptr<GroupCache> groups_;
};

std::string_view status_name(RowStatus s);

}  // namespace rt::dw

// Filter, sort, find, groups, Describe/Modify with the evaluate hook, children and display lookups.
#include <algorithm>
#include <cstdint>

#include "runtime/dw/data/caches.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/rows.h"
#include "runtime/dw/expr/sort.h"
#include "runtime/dw/model/edit_style.h"
#include "runtime/value/strings.h"

namespace rt::dw {

using detail::DefinitionSchema;
using detail::Row;
using detail::RowsContext;

namespace {

// An absent criteria text and the text "?" both count as no criteria and give an empty string; any
// other text comes back as it is.
std::string criteria(const std::optional<std::string>& t) {
    if (!t || *t == "?") return {};
    return *t;
}

// Returns the first Column object, in the definition's object order, that shows the given column
// number, or nullptr when no object shows it.
const Object* column_object(const Definition& d, int column) {
    for (const Object& o : d.objects())
        if (o.kind == ObjectKind::Column && o.column == column) return &o;
    return nullptr;
}

// Gives the word that Describe's expression-type hook answers for a compiled expression's type;
// any type not listed here gives "!".
std::string_view type_word(ValueType t) {
    switch (t) {
        case ValueType::String: return "char";
        case ValueType::Long: return "long";
        case ValueType::Integer: return "int";
        case ValueType::Decimal: return "decimal";
        case ValueType::Double: return "number";
        case ValueType::Boolean: return "boolean";
        case ValueType::Date: return "date";
        case ValueType::Time: return "time";
        case ValueType::DateTime: return "datetime";
        default: return "!";
    }
}

}  // namespace

// ---- expression views ---------------------------------------------------------------------------

namespace detail {

// A column name is looked up first, so a column wins over an object of the same name; a Compute
// object yields its expression text, and any other name leaves the default NameInfo.
NameInfo DefinitionSchema::resolve(std::string_view name) const {
    NameInfo info;
    if (int n = d_.column_number(name); n > 0) {
        info.kind = NameInfo::Kind::Column;
        info.column = n;
        info.type = d_.column(n).value_type();
        return info;
    }
    if (const Object* o = d_.object(name); o && o->kind == ObjectKind::Compute) {
        info.kind = NameInfo::Kind::Computed;
        info.expression = std::string(o->props.value("expression"));
    }
    return info;
}

// Only numbers from 1 to the column count resolve to a column; every other number returns the
// default NameInfo.
NameInfo DefinitionSchema::resolve_number(int n) const {
    NameInfo info;
    if (n >= 1 && n <= d_.column_count()) {
        info.kind = NameInfo::Kind::Column;
        info.column = n;
        info.type = d_.column(n).value_type();
    }
    return info;
}

// A row outside the list, or a column below 1, gets a shared static empty Value, so the returned
// reference stays valid after the call.
const Value& RowsContext::item(long row, int column) const {
    static const Value none;
    if (row < 1 || row > static_cast<long>(rows_.size()) || column < 1) return none;
    return rows_[static_cast<std::size_t>(row - 1)]->item_ref(column);
}

// Copies the item into the caller's scratch and returns a reference to it, so that scratch must
// outlive the reference; an out-of-range row or a column below 1 empties it.
const Value& RowsContext::item_at(long row, int column, Value& scratch) const {
    if (row < 1 || row > static_cast<long>(rows_.size()) || column < 1) {
        scratch = Value();
    } else {
        // Scans read the rows in order, each row's items in a block of its own: asking early for
        // the rows and blocks a little ahead keeps a scan from waiting on memory at every row.
        const std::size_t i = static_cast<std::size_t>(row - 1);
        // The bounds checks keep each hint inside rows_: at row 100 of 110 (i = 99), row object
        // 115 is not asked for (115 ≥ 110), but the cells of index 107 are.
        if (i + 16 < rows_.size()) __builtin_prefetch(rows_[i + 16].get());
        if (i + 8 < rows_.size()) __builtin_prefetch(rows_[i + 8]->cells.data());
        scratch = rows_[i]->item(column);
    }
    return scratch;
}

// Only the primary buffer has a current row; a context over another list, such as the filtered
// rows, answers 0.
long RowsContext::current_row() const {
    return primary_ ? dw_.GetRow() : 0;
}

std::string RowsContext::describe(std::string_view request) const {
    return dw_.Describe(request);
}

// In the primary buffer the value goes through the dropdown or code-table lookup; other buffers
// give the raw item.
Value RowsContext::lookup_display(int column, long row) const {
    if (primary_) return dw_.lookup_display(row, column);
    return item(row, column);
}

// Other buffers report no generation.
std::optional<std::uint64_t> RowsContext::generation() const {
    if (!primary_) return std::nullopt;
    return dw_.generation();
}

// print_page already clamps its answers to at least 1; non-primary contexts always say page 1 of
// 1.
long RowsContext::page() const {
    return primary_ ? dw_.print_page(page_row_).page : 1;
}

long RowsContext::page_count() const {
    return primary_ ? dw_.print_page(page_row_).count : 1;
}

// Returns the first and last rows of the group holding `row` at `level`. The group starts for
// every level are computed together and cached on the DataWindow, keyed by its generation. A
// non-primary buffer, a level out of range or an empty buffer gives the whole range {1, n}.
RowRange RowsContext::group_range(int level, long row) const {
    const long n = row_count();
    const auto& groups = dw_.def_.groups();
    if (!primary_ || level < 1 || level > static_cast<int>(groups.size()) || n == 0) return {1, n};
    auto& cache = dw_.groups_;
    if (!cache || cache->generation != dw_.generation()) {
        if (!cache) cache = std::make_unique<DataWindow::GroupCache>();
        cache->generation = dw_.generation();
        // Every level's start list is cleared, because all of them are rebuilt at once.
        cache->starts.assign(groups.size(), {});
        DefinitionSchema schema(dw_.def_);
        // Keys of each level: its own "by" items after those of the outer levels.
        std::vector<std::vector<Expression>> keys(groups.size());
        // Groups are indexed by their level number. A level that no group claims keeps nullptr and
        // so inherits only the outer levels' keys.
        std::vector<const Group*> by_level(groups.size(), nullptr);
        for (const Group& g : groups)
            if (g.level >= 1 && g.level <= static_cast<int>(groups.size()))
                by_level[static_cast<std::size_t>(g.level - 1)] = &g;
        for (std::size_t l = 0; l < groups.size(); ++l) {
            if (l > 0) keys[l] = keys[l - 1];
            if (!by_level[l]) continue;
            for (const std::string& b : by_level[l]->by) {
                // A "by" item that does not compile is left out of the keys without an error.
                auto e = Expression::compile(b, schema);
                if (e) keys[l].push_back(*e);
            }
        }
        // Row 1 always starts a group, and row r starts one when any key differs from row r-1.
        // With keys [dept, city] and rows (A,x), (A,x), (A,y), (B,y), the starts are 1, 3, 4.
        // Because the keys are cumulative, an inner level breaks wherever an outer one does; a
        // level with no keys is one group.
        for (std::size_t l = 0; l < groups.size(); ++l) {
            auto& starts = cache->starts[l];
            starts.push_back(1);
            for (long r = 2; r <= n; ++r) {
                for (const Expression& k : keys[l]) {
                    if (sort_compare(k.evaluate(*this, r - 1), k.evaluate(*this, r)) != 0) {
                        starts.push_back(r);
                        break;
                    }
                }
            }
        }
    }
    const auto& starts = cache->starts[static_cast<std::size_t>(level - 1)];
    // upper_bound finds the first start after `row`, and the start before it begins the group.
    // With starts {1,3,4} and n = 4: row 2 gives {1,2}, row 3 gives {3,3}, row 4 gives {4,4}.
    auto it = std::upper_bound(starts.begin(), starts.end(), row);
    const long first = it == starts.begin() ? 1 : *(it - 1);
    const long last = it == starts.end() ? n : *it - 1;
    return {first, last};
}

}  // namespace detail

// Each of these builds a short-lived context over the primary buffer; only the group cache
// persists between calls.
const Value& DataWindow::item(long row, int column) const {
    return RowsContext(*this, store_->primary, true).item(row, column);
}

std::unique_ptr<EvalContext> DataWindow::context() const {
    return std::make_unique<RowsContext>(*this, store_->primary, true);
}

RowRange DataWindow::group_range(int level, long row) const {
    return RowsContext(*this, store_->primary, true).group_range(level, row);
}

// ---- filter and sort ------------------------------------------------------------------------------

int DataWindow::SetFilter(const String& expression) {
    // A null expression leaves the filter text as it is and makes the next Filter() ask for it
    // through the ask_filter event.
    if (expression.is_null()) {
        ask_filter_ = true;
        return 1;
    }
    const std::string& text = expression.str();
    // Blank or whitespace-only text clears the filter without compiling. Any other text must
    // compile against the columns, or the call returns -1 and changes nothing.
    if (!fn::Trim(String(text)).str().empty()) {
        DefinitionSchema schema(def_);
        if (!Expression::compile(text, schema)) return -1;
    }
    ask_filter_ = false;
    def_.set_filter(text);
    definition_changed();
    return 1;
}

// Runs the stored filter. With no criteria, every row put aside earlier goes back to the end of
// the primary buffer, in its order.
int DataWindow::apply_filter() {
    const std::string text = criteria(def_.table().filter);
    RowList& primary = store_->primary;
    RowList& filtered = store_->filter;
    if (fn::Trim(String(text)).str().empty()) {
        for (auto& r : filtered) primary.push_back(std::move(r));
        filtered.clear();
        return 1;
    }
    DefinitionSchema schema(def_);
    auto e = Expression::compile(text, schema);
    if (!e) return -1;
    RowList keep, out;
    // Every row is judged before any row moves: the expression may read other rows of the buffer
    // (an aggregate such as avg(qty for all)).
    const auto sort_out = [&](RowList& list, bool is_primary) {
        // Only Tri::True passes, so a false or unknown result puts the row aside. The filtered
        // list is judged as non-primary: no current row, raw display values, and page 1.
        std::vector<bool> pass(list.size());
        {
            RowsContext ctx(*this, list, is_primary);
            for (std::size_t i = 0; i < list.size(); ++i)
                pass[i] = e->test(ctx, static_cast<long>(i + 1)) == Tri::True;
        }
        for (std::size_t i = 0; i < list.size(); ++i) (pass[i] ? keep : out).push_back(std::move(list[i]));
    };
    sort_out(primary, true);
    // Rows put aside earlier come back after the rows that stayed, in their own order.
    sort_out(filtered, false);
    // Rows leaving for the filter buffer lose their selection.
    for (auto& r : out) r->selected = false;
    primary = std::move(keep);
    filtered = std::move(out);
    return 1;
}

// The ask flag is cleared before asking, so a refused or failed ask is not repeated. A missing
// handler, a null answer or text that SetFilter rejects gives -1 before any row moves.
int DataWindow::Filter() {
    if (ask_filter_) {
        ask_filter_ = false;
        if (!events_.ask_filter) return -1;
        const std::optional<std::string> answer = events_.ask_filter(criteria(def_.table().filter));
        if (!answer || SetFilter(String(*answer)) < 0) return -1;
    }
    const int rc = apply_filter();
    if (rc < 0) return rc;
    touch();
    sync_current();
    return 1;
}

// Works like SetFilter, but every text, blank or not, must pass SortKeys::parse; a null text only
// sets up an ask at the next Sort().
int DataWindow::SetSort(const String& criteria_text) {
    if (criteria_text.is_null()) {
        ask_sort_ = true;
        return 1;
    }
    DefinitionSchema schema(def_);
    if (!SortKeys::parse(criteria_text.str(), schema)) return -1;
    ask_sort_ = false;
    def_.set_sort(criteria_text.str());
    definition_changed();
    return 1;
}

// Leaves the order alone when the keys are missing or empty. Otherwise `order` lists 1-based row
// numbers, and the k-th entry becomes the k-th row: order {3,1,2} puts old row 3 first.
void DataWindow::apply_sort() {
    const std::string text = criteria(def_.table().sort);
    DefinitionSchema schema(def_);
    auto keys = SortKeys::parse(text, schema);
    if (!keys || keys->empty()) return;
    RowList& primary = store_->primary;
    std::vector<long> order;
    {
        RowsContext ctx(*this, primary, true);
        order = keys->order(ctx);
    }
    RowList sorted;
    sorted.reserve(primary.size());
    for (long r : order) sorted.push_back(std::move(primary[static_cast<std::size_t>(r - 1)]));
    primary = std::move(sorted);
}

// The criteria in force, whether just asked for or already stored, are parsed again; if they fail,
// the call returns -1 before anything moves.
int DataWindow::Sort() {
    if (ask_sort_) {
        ask_sort_ = false;
        if (!events_.ask_sort) return -1;
        const std::optional<std::string> answer = events_.ask_sort(criteria(def_.table().sort));
        if (!answer || SetSort(String(*answer)) < 0) return -1;
    }
    DefinitionSchema schema(def_);
    if (!SortKeys::parse(criteria(def_.table().sort), schema)) return -1;
    apply_sort();
    touch();
    return 1;
}

// Returns -1 when the expression does not compile and 0 when there are no rows. Otherwise the
// compiled expression's find searches the primary rows from start to end.
long DataWindow::Find(std::string_view expression, long start, long end) const {
    DefinitionSchema schema(def_);
    auto e = Expression::compile(expression, schema);
    if (!e) return -1;
    const long n = RowCount();
    if (n == 0) return 0;
    // A search that starts past the last row finds nothing (it does not turn round).
    if (start > n && end >= start) return 0;
    RowsContext ctx(*this, store_->primary, true);
    return e->find(ctx, start, end);
}

// Drops the group cache, so the next group_range recomputes even when the generation has not
// changed.
int DataWindow::GroupCalc() {
    groups_.reset();
    touch();
    return 1;
}

// `row` is also the page row, so page() and page_count() inside the expression use that row's
// page. A compile failure gives nullopt.
std::optional<Value> DataWindow::Evaluate(std::string_view expression, long row) const {
    DefinitionSchema schema(def_);
    auto e = Expression::compile(expression, schema);
    if (!e) return std::nullopt;
    RowsContext ctx(*this, store_->primary, true);
    ctx.set_page_row(row);
    return e->evaluate(ctx, row);
}

// Without a handler the default PrintPage comes back; a handler's answer is clamped to at least 1,
// so {0, 0} becomes {1, 1}.
PrintPage DataWindow::print_page(long row) const {
    if (!events_.print_page) return {};
    const auto [page, count] = events_.print_page(row);
    return {std::max(1L, page), std::max(1L, count)};
}

// ---- Describe and Modify --------------------------------------------------------------------------

std::string DataWindow::Describe(std::string_view text) const {
    // The evaluate hook answers "!" when the expression does not compile and an empty string for a
    // null result; the type hook answers "!" when it does not compile.
    DescribeHooks hooks;
    hooks.runtime_property = events_.runtime_property;
    hooks.evaluate = [this](std::string_view expression, long row) -> std::string {
        auto v = Evaluate(expression, row);
        if (!v) return "!";
        return v->is_null() ? std::string() : v->to_string().str();
    };
    hooks.expression_type = [this](std::string_view expression) -> std::string {
        DefinitionSchema schema(def_);
        auto e = Expression::compile(expression, schema);
        if (!e) return "!";
        return std::string(type_word(e->type()));
    };
    return def_.describe(text, hooks);
}

namespace {

// Modify stores an expression only when it compiles against the instance's columns.
ModifyOptions checked_against(const Definition& def) {
    // The check captures `def` by reference, so these options must not outlive it. The check
    // returns nullopt when the expression compiles and the compiler's error text when it does not.
    ModifyOptions options;
    options.check_expression = [&def](std::string_view expression) -> std::optional<std::string> {
        DefinitionSchema schema(def);
        auto e = Expression::compile(expression, schema);
        if (e) return std::nullopt;
        return e.error().text();
    };
    return options;
}

}  // namespace

// The page serial is compared before and after to tell shown changes from print-job ones.
// definition_changed runs whatever def_.modify answered, and its answer is returned unchanged.
std::string DataWindow::Modify(std::string_view text) {
    const std::uint64_t pages = def_.page_serial();
    std::string answer = def_.modify(text, checked_against(def_));
    // The print job's own properties (where the pages go, how many times) change nothing shown:
    // the groups and the views' pages stay.
    const bool shown = def_.page_serial() != pages;
    if (shown) groups_.reset();
    definition_changed();
    if (shown) view_touched();
    return answer;
}

// A layout change always touches the views but keeps the group cache.
std::string DataWindow::ModifyLayout(std::string_view text) {
    std::string answer = def_.modify_layout(text, checked_against(def_));
    definition_changed();
    view_touched();
    return answer;
}

// Stamps this DataWindow and every ancestor up the parent_ chain with a fresh generation.
void DataWindow::definition_touched() {
    for (DataWindow* d = this; d; d = d->parent_) d->definition_stamp_ = detail::fresh_generation();
}

void DataWindow::definition_changed() {
    definition_touched();
    // A nested report's child and the composite's nested definition are one: write it back.
    if (parent_) {
        // The nested definition is written back only when its serial still matches, meaning it was
        // not replaced, and its contents differ; the parent's view is then touched.
        Definition* nested = parent_->def_.report(parent_key_);
        if (nested && nested->serial() == def_.serial() && !(*nested == def_)) {
            *nested = def_;
            parent_->view_touched();
        }
    }
    sync_children_from_definition();
}

// Only children whose parent_ is this are refreshed; dropdown children have no parent link. A
// serial mismatch means the report was replaced, and child() makes a new child for it, so it is
// skipped here. A refreshed child is restamped, drops its groups and passes the change on to its
// own children.
void DataWindow::sync_children_from_definition() {
    for (auto& [key, c] : children_) {
        if (c->parent_ != this) continue;
        const Definition* nested = def_.report(key);
        if (!nested || nested->serial() != c->def_.serial() || *nested == c->def_) continue;
        c->def_ = *nested;
        c->definition_touched();
        c->groups_.reset();
        c->sync_children_from_definition();
        c->view_touched();
    }
}

// ---- children -----------------------------------------------------------------------------------

DataWindow* DataWindow::child(std::string_view name) {
    // Keys are lower-cased, so child names match without regard to case. Only a column with a
    // dddw.name or a Report object can have a child.
    const std::string key = ascii_lower(name);
    const Object* o = def_.object(name);
    if (!o) return nullptr;
    std::string dddw;
    if (o->kind == ObjectKind::Column) dddw = std::string(o->props.value("dddw.name"));
    const Definition* nested = o->kind == ObjectKind::Report ? def_.report(name) : nullptr;
    if (dddw.empty() && !nested) return nullptr;

    auto it = children_.find(key);
    if (it != children_.end()) {
        // A nested report replaced by Modify gets a fresh child.
        if (!nested || it->second->definition().serial() == nested->serial()) {
            if (nested && !(*nested == it->second->def_)) sync_children_from_definition();
            return it->second.get();
        }
        children_.erase(it);
        child_auto_retrieved_.erase(key);
    }
    // A new child shares the library. A nested child gets its parent link, and a dropdown child
    // loads its data object by name. If the load fails, nullptr comes back and nothing is stored.
    // The notification is sent after the child is stored.
    auto c = std::make_unique<DataWindow>(library_);
    if (nested) {
        c->SetDefinition(*nested);
        c->parent_ = this;
        c->parent_key_ = key;
    } else if (c->SetDataObject(dddw) < 0) {
        return nullptr;
    }
    if (txn_) c->SetTransObject(*txn_);
    DataWindow* p = c.get();
    children_.emplace(key, std::move(c));
    if (nested && events_.nested_report_made) events_.nested_report_made(*p);
    return p;
}

// Answers only nested-report children; a dropdown child of that name gives nullptr.
const DataWindow* DataWindow::nested_report(std::string_view name) const {
    const auto it = children_.find(ascii_lower(name));
    return it != children_.end() && it->second->parent_ == this ? it->second.get() : nullptr;
}

int DataWindow::GetChild(std::string_view name, DataWindow*& out) {
    out = child(name);
    return out ? 1 : -1;
}

// The child key is the column object's name, or the column's name when the object has none. The
// auto-retrieve runs at most once per key, and only with a transaction, an empty child and a
// retrieve statement. The flag is set before Retrieve, and operator[] records the key even when
// the flag stays false.
DataWindow* DataWindow::dropdown(ColumnRef column) {
    const int c = column_number(column);
    if (c == 0) return nullptr;
    const Object* o = column_object(def_, c);
    if (!o || o->props.value("dddw.name").empty()) return nullptr;
    const std::string name = o->name.empty() ? def_.column(c).name : o->name;
    DataWindow* ch = child(name);
    if (!ch) return nullptr;
    const std::string key = ascii_lower(name);
    if (!child_auto_retrieved_[key] && txn_ && ch->RowCount() == 0 && !ch->def_.table().retrieve.empty()) {
        child_auto_retrieved_[key] = true;
        if (ch->transaction() == nullptr) ch->SetTransObject(*txn_);
        ch->Retrieve();
    }
    return ch;
}

// Returns the raw value when no column object shows the column. For a dropdown, the display item
// comes from the first child row whose data column equals the value as Tri::True. The raw value
// comes back when the child or either named column is missing, or no row matches.
Value DataWindow::lookup_display(long row, int column) const {
    const Row* r = row_at(row, Buffer::Primary);
    if (!r || column < 1 || column > def_.column_count()) return Value();
    const Value v = r->item(column);
    const Object* o = column_object(def_, column);
    if (!o) return v;
    if (!o->props.value("dddw.name").empty()) {
        // dropdown may create and retrieve the child, hence the const_cast.
        DataWindow* ch = const_cast<DataWindow*>(this)->dropdown(column);
        if (!ch) return v;
        const int data = ch->column_number(o->props.value("dddw.datacolumn"));
        const int display = ch->column_number(o->props.value("dddw.displaycolumn"));
        if (data == 0 || display == 0) return v;
        for (long i = 1; i <= ch->RowCount(); ++i) {
            const Row* candidate = ch->row_at(i, Buffer::Primary);
            if (equals(candidate->item(data), v) == Tri::True) return candidate->item(display);
        }
        return v;
    }
    // A code table: "display<TAB>value/display<TAB>value/".
    std::string_view values = o->props.value("values");
    // A null value or an empty code table returns the value as it is; otherwise the value's string
    // form is compared with each entry's data, and the first match gives its display text.
    if (values.empty() || v.is_null()) return v;
    const std::string item = v.to_string().str();
    for (const CodeValue& entry : parse_code_table(values))
        if (entry.data == item) return Value(entry.display);
    return v;
}

}  // namespace rt::dw

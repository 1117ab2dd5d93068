// Internal: rows, the shared row set, and the expression views of a DataWindow's rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/expr/expression.h"

namespace rt::dw::detail {

// What an edited row remembers: the values as retrieved (or as last saved), for the WHERE clause
// of Update, and which items changed since. Made at the first change, so that retrieving rows
// costs one copy of the values only.
struct RowChanges {
    std::vector<Value> original;
    std::vector<std::uint8_t> modified;
};

struct Row {
    Row();
    std::uint64_t id;  // unique for the life of the process: what a pending edit refers to
    std::vector<Value> items;
    std::unique_ptr<RowChanges> changes;
    bool is_new = false;
    bool selected = false;

    bool modified(int column) const {
        return changes && changes->modified[static_cast<std::size_t>(column - 1)] != 0;
    }
    bool any_modified() const;
    const Value& original(int column) const {
        const auto i = static_cast<std::size_t>(column - 1);
        return changes ? changes->original[i] : items[i];
    }
    RowChanges& track();  // the change record, made on first use
    void clear_changes() { changes.reset(); }
    RowStatus status() const;
    std::unique_ptr<Row> clone() const;
};

// A generation number never handed out before, by any row set: caches keyed by it (aggregates,
// group boundaries) cannot mistake one row set for another, even when an instance moves to another
// set by ShareData.
std::uint64_t fresh_generation();

// One set of rows, shared by every instance of a share group.
struct Store {
    std::vector<std::unique_ptr<Row>> primary, filter, deleted;
    std::vector<DataWindow*> members;  // members[0] is the primary of the share
    std::uint64_t generation = fresh_generation();
};

// Names of a definition for the expression compiler: its columns and computed fields.
class DefinitionSchema final : public Schema {
public:
    explicit DefinitionSchema(const Definition& d) : d_(d) {}
    NameInfo resolve(std::string_view name) const override;
    NameInfo resolve_number(int n) const override;
    int group_count() const override { return static_cast<int>(d_.groups().size()); }

private:
    const Definition& d_;
};

// One buffer of a DataWindow in its current order, as the expression evaluator sees it.
class RowsContext final : public EvalContext {
public:
    RowsContext(const DataWindow& dw, const std::vector<std::unique_ptr<Row>>& rows, bool primary)
        : dw_(dw), rows_(rows), primary_(primary) {}
    long row_count() const override { return static_cast<long>(rows_.size()); }
    const Value& item(long row, int column) const override;
    long current_row() const override;
    RowRange group_range(int level, long row) const override;
    std::string describe(std::string_view request) const override;
    Value lookup_display(int column, long row) const override;
    std::optional<std::uint64_t> generation() const override;
    long page() const override;
    long page_count() const override;
    // The row whose printed page page() and pagecount() answer.
    void set_page_row(long row) { page_row_ = row; }

private:
    long page_row_ = 0;
    const DataWindow& dw_;
    const std::vector<std::unique_ptr<Row>>& rows_;
    bool primary_;
};

}  // namespace rt::dw::detail

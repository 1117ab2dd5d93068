// A small in-memory table that serves as both the compile-time schema and the evaluation context
// of the expression tests: columns in order (numbered from 1), computed fields by name, rows of
// values, and the page, group and describe answers a DataWindow would give.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/dw/expr/expression.h"
#include "support/print_values.h"

namespace rt::dw::test {

// One object answers both compile-time name lookups (Schema) and evaluation queries (EvalContext).
// Adding columns or rows, setting items, clearing rows and setting groups each raise generation_.
// Computed fields, the current row, page, describe answers and display texts leave it unchanged.
class Table : public Schema, public EvalContext {
public:
    struct Column {
        std::string name;
        ValueType type;
    };

    // Columns are numbered from 1 in the order they are added.
    void add_column(std::string name, ValueType type) {
        columns_.push_back({std::move(name), type});
        ++generation_;
    }
    // The name is stored lower-cased so that lookups ignore ASCII case. Adding the same name again
    // replaces its expression.
    void add_computed(std::string name, std::string expression) {
        computed_[lower(name)] = std::move(expression);
    }
    void add_row(std::vector<Value> row) {
        rows_.push_back(std::move(row));
        ++generation_;
    }
    void clear_rows() {
        rows_.clear();
        ++generation_;
    }
    void set_item(long row, int column, Value v) {
        // Row and column are 1-based, and at() throws std::out_of_range outside the table.
        rows_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1)) = std::move(v);
        ++generation_;
    }
    void set_current_row(long r) { current_ = r; }
    void set_page(long page, long count) {
        page_ = page;
        page_count_ = count;
    }
    void set_describe(std::string request, std::string answer) {
        describe_[lower(request)] = std::move(answer);
    }
    void set_groups(int level, std::vector<RowRange> ranges) {
        // This replaces all ranges of that level. group_count counts the levels set, not the
        // highest level number.
        groups_[level] = std::move(ranges);
        ++generation_;
    }
    void set_display(int column, std::string code, std::string text) {
        display_[{column, std::move(code)}] = std::move(text);
    }
    const std::vector<Column>& columns() const { return columns_; }
    // This is a linear, ASCII case-insensitive search where the first match wins. A result of 0
    // means no such column, and resolve relies on that as false.
    int column_number(std::string_view name) const {
        for (std::size_t i = 0; i < columns_.size(); ++i)
            if (lower(columns_[i].name) == lower(name)) return static_cast<int>(i) + 1;
        return 0;
    }

    // Schema
    NameInfo resolve(std::string_view name) const override {
        // A column shadows a computed field of the same name. An unknown name returns the
        // default-constructed NameInfo.
        NameInfo info;
        if (const int n = column_number(name)) {
            info.kind = NameInfo::Kind::Column;
            info.column = n;
            info.type = columns_[static_cast<std::size_t>(n - 1)].type;
        } else if (auto it = computed_.find(lower(name)); it != computed_.end()) {
            info.kind = NameInfo::Kind::Computed;
            info.expression = it->second;
        }
        return info;
    }
    NameInfo resolve_number(int n) const override {
        NameInfo info;
        // Numbers outside 1 to the column count give the default NameInfo.
        if (n >= 1 && n <= static_cast<int>(columns_.size())) {
            info.kind = NameInfo::Kind::Column;
            info.column = n;
            info.type = columns_[static_cast<std::size_t>(n - 1)].type;
        }
        return info;
    }
    int group_count() const override { return static_cast<int>(groups_.size()); }

    // EvalContext
    long row_count() const override { return static_cast<long>(rows_.size()); }
    const Value& item(long row, int column) const override {
        // Rows and columns are 1-based here too. Out-of-range access throws.
        return rows_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
    }
    long current_row() const override { return current_; }
    long page() const override { return page_; }
    long page_count() const override { return page_count_; }
    RowRange group_range(int level, long row) const override {
        // The first range of the level that contains row is returned. Rows in no range, or levels
        // never set, get the base class answer.
        if (auto it = groups_.find(level); it != groups_.end())
            for (const RowRange& r : it->second)
                if (row >= r.first && row <= r.last) return r;
        return EvalContext::group_range(level, row);
    }
    std::string describe(std::string_view request) const override {
        auto it = describe_.find(lower(request));
        // A request with no answer set gives "!".
        return it == describe_.end() ? "!" : it->second;
    }
    Value lookup_display(int column, long row) const override {
        // The item is converted to text. A null item gives a null string, and a code with no
        // display text set is shown as the code itself.
        const String code = item(row, column).to_string();
        if (code.is_null()) return Value::null(ValueType::String);
        auto it = display_.find({column, code.str()});
        return it == display_.end() ? Value(code) : Value(it->second);
    }
    std::optional<std::uint64_t> generation() const override { return generation_; }

private:
    // Only ASCII letters change, so bytes of multi-byte UTF-8 characters pass through untouched.
    static std::string lower(std::string_view s) {
        std::string r(s);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return r;
    }

    std::vector<Column> columns_;
    std::map<std::string, std::string> computed_;
    std::vector<std::vector<Value>> rows_;
    // current_ 0 means no current row until set_current_row is called, and the page answers
    // default to page 1 of 1.
    long current_ = 0, page_ = 1, page_count_ = 1;
    std::map<std::string, std::string> describe_;
    std::map<int, std::vector<RowRange>> groups_;
    std::map<std::pair<int, std::string>, std::string> display_;
    std::uint64_t generation_ = 1;
};

}  // namespace rt::dw::test

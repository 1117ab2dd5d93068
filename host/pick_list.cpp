#include "host/pick_list.h"

#include <cctype>

#include "runtime/dw/expr/expression.h"
#include "runtime/sql/transaction.h"

namespace host {
namespace {

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

class ListSchema : public rt::dw::Schema {
public:
    explicit ListSchema(const PickList& list) : list_(list) {}
    rt::dw::NameInfo resolve(std::string_view name) const override {
        return resolve_number(list_.column_index(name) + 1);
    }
    rt::dw::NameInfo resolve_number(int n) const override {
        rt::dw::NameInfo info;
        if (n < 1 || n > static_cast<int>(list_.columns().size())) return info;
        info.kind = rt::dw::NameInfo::Kind::Column;
        info.column = n;
        info.type = list_.columns()[static_cast<size_t>(n - 1)].type;
        return info;
    }

private:
    const PickList& list_;
};

// All loaded rows, before filtering.
class AllRows : public rt::dw::EvalContext {
public:
    explicit AllRows(const std::vector<std::vector<rt::Value>>& rows) : rows_(rows) {}
    long row_count() const override { return static_cast<long>(rows_.size()); }
    const rt::Value& item(long row, int column) const override {
        return rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
    }

private:
    const std::vector<std::vector<rt::Value>>& rows_;
};

// One assignment "name.property=value" of a Modify text; the value quoted with ' or " (with ~
// escapes) or bare up to the next blank. Answers false at the end of the text.
bool next_assignment(std::string_view text, size_t& i, std::string& target, std::string& value) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) return false;
    const size_t eq = text.find('=', i);
    if (eq == std::string_view::npos) {
        i = text.size();
        return false;
    }
    target.assign(text.substr(i, eq - i));
    while (!target.empty() && std::isspace(static_cast<unsigned char>(target.back()))) target.pop_back();
    i = eq + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    value.clear();
    if (i < text.size() && (text[i] == '\'' || text[i] == '"')) {
        const char quote = text[i++];
        while (i < text.size() && text[i] != quote) {
            if (text[i] == '~' && i + 1 < text.size()) ++i;
            value.push_back(text[i++]);
        }
        ++i;  // the closing quote
    } else {
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) value.push_back(text[i++]);
    }
    return true;
}

}  // namespace

int PickList::load(rt::Transaction& sqlca, std::string_view select) {
    columns_.clear();
    headings_.clear();
    rows_.clear();
    visible_.clear();
    rt::Statement st = sqlca.prepare(select);
    if (!st.valid()) return static_cast<int>(sqlca.SQLCode);
    if (st.execute() != 0) return static_cast<int>(sqlca.SQLCode);
    for (int c = 0; c < st.column_count(); ++c) {
        columns_.push_back(st.column(c));
        headings_.push_back(st.column(c).name);
    }
    while (st.next()) {
        std::vector<rt::Value> row;
        row.reserve(columns_.size());
        for (int c = 0; c < st.column_count(); ++c) row.push_back(st.get(c));
        rows_.push_back(std::move(row));
    }
    if (sqlca.SQLCode == -1) return -1;
    for (size_t r = 0; r < rows_.size(); ++r) visible_.push_back(r);
    sqlca.SQLCode = 0;
    return 0;
}

bool PickList::apply_filter(std::string_view filter) {
    visible_.clear();
    for (size_t r = 0; r < rows_.size(); ++r) visible_.push_back(r);
    size_t first = filter.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return true;
    const ListSchema schema(*this);
    const auto compiled = rt::dw::Expression::compile(filter, schema);
    if (!compiled) return false;
    const AllRows all(rows_);
    visible_.clear();
    for (size_t r = 0; r < rows_.size(); ++r)
        if (compiled->test(all, static_cast<long>(r + 1)) == rt::Tri::True) visible_.push_back(r);
    return true;
}

void PickList::apply_modify(std::string_view modify) {
    size_t i = 0;
    std::string target, value;
    while (next_assignment(modify, i, target, value)) {
        const size_t dot = target.rfind('.');
        if (dot == std::string::npos || !same_name(target.substr(dot + 1), "text")) continue;
        const std::string object = target.substr(0, dot);
        if (object.size() < 3 || !same_name(object.substr(object.size() - 2), "_t")) continue;
        const int c = column_index(object.substr(0, object.size() - 2));
        if (c >= 0) headings_[static_cast<size_t>(c)] = value;
    }
}

const rt::Value& PickList::item(long r, int c) const {
    return rows_[visible_[static_cast<size_t>(r - 1)]][static_cast<size_t>(c)];
}

std::string PickList::item_text(long r, int c) const {
    const rt::String s = item(r, c).to_string();
    return s.is_null() ? std::string() : s.str();
}

int PickList::column_index(std::string_view name) const {
    for (size_t c = 0; c < columns_.size(); ++c)
        if (same_name(columns_[c].name, name)) return static_cast<int>(c);
    return -1;
}

std::string PickList::answer(long r, std::string_view code_column, std::string_view name_column) const {
    if (r < 1 || r > row_count()) return {};
    const int code = column_index(code_column);
    const int name = name_column.empty() ? -1 : column_index(name_column);
    return (code >= 0 ? item_text(r, code) : std::string()) + "^" + (name >= 0 ? item_text(r, name) : std::string());
}

}  // namespace host

// Runs the expression case files in tests/fixtures/expr/*.test.
//
// A file sets up a table and then lists cases; blank lines separate them. Set-up lines:
//   columns NAME TYPE, NAME TYPE, ...      a new table (types as type_name(): string, long, ...)
//   row CELL, CELL, ...                     a row; a cell is a constant expression or null
//   set ROW COLUMN = CELL                   change one item
//   computed NAME = EXPRESSION              a computed field
//   current N | page N of M | clock yyyy-mm-dd hh:mm:ss
//   describe REQUEST = ANSWER               what describe() answers
//   group LEVEL: A-B, C-D                   the row ranges of a group level
//   display COLUMN: CODE=TEXT, ...          what lookupdisplay() shows for codes of a column
// Cases: a header line, the expression on the next line, "----", then what is expected:
//   eval [row N]   the value as "TYPE TEXT" (strings in double quotes) or "null TYPE"
//   eval each      one such line per row
//   error          the compile error text ("message at position n")
//   find A B       the row found from A to B (0: none)
//   filter         the rows whose condition is true, or "none"
//   sort           the rows in sorted order, or "error: TEXT"
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "runtime/dw/expr/sort.h"
#include "runtime/dw/expr/table_context.h"
#include "runtime/value/strings.h"
#include "support/case_file.h"

namespace rt::dw {
namespace {

using test::Table;

std::string trim(std::string_view s) {
    return std::string(rt::trim(s, " \t\r"));
}

// Splits at commas outside quotes and parentheses.
std::vector<std::string> split_list(std::string_view s) {
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (char c : s) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(trim(cur));
    return out;
}

std::optional<ValueType> type_from_name(std::string_view n) {
    for (auto t :
         {ValueType::String, ValueType::Long, ValueType::Integer, ValueType::Decimal, ValueType::Double,
          ValueType::Boolean, ValueType::Date, ValueType::Time, ValueType::DateTime, ValueType::Any})
        if (type_name(t) == n) return t;
    return std::nullopt;
}

std::string shown(const Value& v) {
    if (v.is_null()) return "null " + std::string(type_name(v.type()));
    if (v.type() == ValueType::String) return "string \"" + v.as_string() + "\"";
    return std::string(type_name(v.type())) + " " + v.to_string().str();
}

class NoNames final : public Schema {
public:
    NameInfo resolve(std::string_view) const override { return {}; }
    NameInfo resolve_number(int) const override { return {}; }
};

class NoRows final : public EvalContext {
public:
    long row_count() const override { return 0; }
    const Value& item(long, int) const override { return v_; }

private:
    Value v_;
};

// A cell of a row line: a constant expression converted to the column type.
std::optional<Value> cell(const std::string& text, ValueType t) {
    if (text == "null") return Value::null(t);
    auto c = Expression::compile(text, NoNames{});
    if (!c) return std::nullopt;
    const Value v = c->evaluate(NoRows{}, 0);
    switch (t) {
        case ValueType::String: return Value(v.to_string());
        case ValueType::Long: return Value(static_cast<std::int32_t>(*v.to_decimal()->to_int64()));
        case ValueType::Integer: return Value(static_cast<std::int16_t>(*v.to_decimal()->to_int64()));
        case ValueType::Decimal: return Value(*v.to_decimal());
        case ValueType::Double: return Value(*v.to_double());
        case ValueType::Date:
            if (v.type() == ValueType::String) return Value(*Date::parse(v.as_string()));
            return v;
        case ValueType::DateTime:
            if (v.type() == ValueType::String) return Value(*DateTime::parse(v.as_string()));
            return v;
        case ValueType::Time:
            if (v.type() == ValueType::String) return Value(*Time::parse(v.as_string()));
            return v;
        default: return v;
    }
}

bool is_case(std::string_view header) {
    return header == "eval" || header.starts_with("eval ") || header == "error" ||
           header.starts_with("find ") || header == "filter" || header == "sort";
}

const support::CaseFormat kFormat =
    support::CaseFormat::blank_line_blocks([](std::string_view h) { return !is_case(h); }, true, 1);

// Applies one set-up line to the table; the error text when the line is wrong.
std::string setup(std::unique_ptr<Table>& table, const std::string& l) {
    const std::size_t sp = l.find(' ');
    const std::string word = l.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : trim(l.substr(sp + 1));
    if (word == "columns") {
        table = std::make_unique<Table>();
        for (const std::string& c : split_list(rest)) {
            const std::size_t b = c.find(' ');
            const auto t = type_from_name(trim(c.substr(b + 1)));
            if (!t) return "unknown type in " + c;
            table->add_column(c.substr(0, b), *t);
        }
    } else if (word == "row") {
        std::vector<Value> row;
        const auto cells = split_list(rest);
        if (cells.size() != table->columns().size())
            return "row has " + std::to_string(cells.size()) + " cells";
        for (std::size_t k = 0; k < cells.size(); ++k) {
            auto v = cell(cells[k], table->columns()[k].type);
            if (!v) return "bad cell " + cells[k];
            row.push_back(std::move(*v));
        }
        table->add_row(std::move(row));
    } else if (word == "set") {
        std::istringstream s(rest);
        long r = 0;
        std::string col, eq;
        s >> r >> col >> eq;
        std::string text;
        std::getline(s, text);
        const int c = table->column_number(col);
        if (!c) return "bad set line";
        auto v = cell(trim(text), table->columns()[static_cast<std::size_t>(c - 1)].type);
        if (!v) return "bad set line";
        table->set_item(r, c, *v);
    } else if (word == "computed") {
        const std::size_t eq = rest.find('=');
        table->add_computed(trim(rest.substr(0, eq)), trim(rest.substr(eq + 1)));
    } else if (word == "current") {
        table->set_current_row(std::stol(rest));
    } else if (word == "page") {
        std::istringstream s(rest);
        long p = 0, n = 0;
        std::string of;
        s >> p >> of >> n;
        table->set_page(p, n);
    } else if (word == "clock") {
        Clock::pin(DateTime::parse(rest));
    } else if (word == "describe") {
        const std::size_t eq = rest.find(" = ");
        table->set_describe(trim(rest.substr(0, eq)), rest.substr(eq + 3));
    } else if (word == "group") {
        const std::size_t colon = rest.find(':');
        std::vector<RowRange> ranges;
        for (const std::string& r : split_list(rest.substr(colon + 1))) {
            const std::size_t dash = r.find('-');
            ranges.push_back({std::stol(r.substr(0, dash)), std::stol(r.substr(dash + 1))});
        }
        table->set_groups(std::stoi(rest.substr(0, colon)), std::move(ranges));
    } else if (word == "display") {
        const std::size_t colon = rest.find(':');
        const int c = table->column_number(trim(rest.substr(0, colon)));
        for (const std::string& pair : split_list(rest.substr(colon + 1))) {
            const std::size_t eq = pair.find('=');
            table->set_display(c, trim(pair.substr(0, eq)), trim(pair.substr(eq + 1)));
        }
    } else {
        return "unknown line: " + l;
    }
    return {};
}

// What the case's header asks of the expression, as the expected lines write it.
std::vector<std::string> answer(const Table& table, const std::string& head, const std::string& text) {
    if (head == "sort") {
        auto keys = SortKeys::parse(text, table);
        if (!keys) return {"error: " + keys.error().text()};
        std::string got;
        for (long r : keys->order(table)) got += (got.empty() ? "" : " ") + std::to_string(r);
        return {got};
    }
    auto compiled = Expression::compile(text, table);
    if (head == "error") return {compiled ? "compiled" : compiled.error().text()};
    if (!compiled) return {"does not compile: " + compiled.error().text()};
    const Expression& e = *compiled;
    if (head.starts_with("find ")) {
        std::istringstream s(head.substr(5));
        long a = 0, b = 0;
        s >> a >> b;
        return {std::to_string(e.find(table, a, b))};
    }
    if (head == "filter") {
        std::string got;
        for (long r = 1; r <= table.row_count(); ++r)
            if (e.test(table, r) == Tri::True) got += (got.empty() ? "" : " ") + std::to_string(r);
        return {got.empty() ? "none" : got};
    }
    if (head == "eval each") {
        std::vector<std::string> got;
        for (long r = 1; r <= table.row_count(); ++r) got.push_back(shown(e.evaluate(table, r)));
        return got;
    }
    long row = 1;
    if (head.starts_with("eval row ")) row = std::stol(head.substr(9));
    return {shown(e.evaluate(table, row))};
}

// One test per case; the file's set-up lines before it build its table.
class ExpressionCases : public testing::TestWithParam<support::CaseBlock> {
protected:
    void TearDown() override { Clock::pin(std::nullopt); }
};

TEST_P(ExpressionCases, AnswersAsWritten) {
    const support::CaseBlock& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.where() << ": " << c.error;
    auto table = std::make_unique<Table>();
    for (const support::CaseBlock& b : support::read_case_file(c.path, kFormat)) {
        if (b.index >= c.index) break;
        if (is_case(b.header)) continue;
        const std::string error = setup(table, b.header);
        ASSERT_TRUE(error.empty()) << b.where() << ": " << error;
    }
    const std::string text = c.text_lines();
    EXPECT_EQ(answer(*table, c.header, text), c.expected) << c.where() << ": " << c.header << "\n" << text;
}

INSTANTIATE_TEST_SUITE_P(File, ExpressionCases,
                         testing::ValuesIn(support::only(support::read_case_files("expr", ".test", kFormat),
                                                         [](const support::CaseBlock& b) {
                                                             return is_case(b.header);
                                                         })),
                         support::case_name);

}  // namespace
}  // namespace rt::dw

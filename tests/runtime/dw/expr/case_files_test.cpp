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

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/dw/expr/sort.h"
#include "runtime/dw/expr/table_context.h"

namespace rt::dw {
namespace {

using test::Table;

std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return std::string(s);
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

class CaseFile {
public:
    explicit CaseFile(std::filesystem::path path) : path_(std::move(path)) {
        std::ifstream in(path_);
        for (std::string l; std::getline(in, l);) lines_.push_back(trim(l));
    }
    ~CaseFile() { Clock::pin(std::nullopt); }

    void run() {
        while (i_ < lines_.size()) {
            const std::string& l = lines_[i_];
            if (l.empty() || l.starts_with("#")) {
                ++i_;
                continue;
            }
            line_no_ = i_ + 1;
            if (l == "eval" || l.starts_with("eval ") || l == "error" || l.starts_with("find ") ||
                l == "filter" || l == "sort")
                run_case();
            else
                setup(l);
        }
    }

private:
    std::string where() const { return path_.filename().string() + ":" + std::to_string(line_no_); }

    void fail(const std::string& msg) { ADD_FAILURE() << where() << ": " << msg; }

    void setup(const std::string& l) {
        ++i_;
        const std::size_t sp = l.find(' ');
        const std::string word = l.substr(0, sp);
        const std::string rest = sp == std::string::npos ? "" : trim(l.substr(sp + 1));
        if (word == "columns") {
            table_ = std::make_unique<Table>();
            for (const std::string& c : split_list(rest)) {
                const std::size_t b = c.find(' ');
                const auto t = type_from_name(trim(c.substr(b + 1)));
                if (!t) return fail("unknown type in " + c);
                table_->add_column(c.substr(0, b), *t);
            }
        } else if (word == "row") {
            std::vector<Value> row;
            const auto cells = split_list(rest);
            if (cells.size() != table_->columns().size())
                return fail("row has " + std::to_string(cells.size()) + " cells");
            for (std::size_t k = 0; k < cells.size(); ++k) {
                auto v = cell(cells[k], table_->columns()[k].type);
                if (!v) return fail("bad cell " + cells[k]);
                row.push_back(std::move(*v));
            }
            table_->add_row(std::move(row));
        } else if (word == "set") {
            std::istringstream s(rest);
            long r = 0;
            std::string col, eq;
            s >> r >> col >> eq;
            std::string text;
            std::getline(s, text);
            const int c = table_->column_number(col);
            auto v = cell(trim(text), table_->columns()[static_cast<std::size_t>(c - 1)].type);
            if (!c || !v) return fail("bad set line");
            table_->set_item(r, c, *v);
        } else if (word == "computed") {
            const std::size_t eq = rest.find('=');
            table_->add_computed(trim(rest.substr(0, eq)), trim(rest.substr(eq + 1)));
        } else if (word == "current") {
            table_->set_current_row(std::stol(rest));
        } else if (word == "page") {
            std::istringstream s(rest);
            long p = 0, n = 0;
            std::string of;
            s >> p >> of >> n;
            table_->set_page(p, n);
        } else if (word == "clock") {
            Clock::pin(DateTime::parse(rest));
        } else if (word == "describe") {
            const std::size_t eq = rest.find(" = ");
            table_->set_describe(trim(rest.substr(0, eq)), rest.substr(eq + 3));
        } else if (word == "group") {
            const std::size_t colon = rest.find(':');
            std::vector<RowRange> ranges;
            for (const std::string& r : split_list(rest.substr(colon + 1))) {
                const std::size_t dash = r.find('-');
                ranges.push_back({std::stol(r.substr(0, dash)), std::stol(r.substr(dash + 1))});
            }
            table_->set_groups(std::stoi(rest.substr(0, colon)), std::move(ranges));
        } else if (word == "display") {
            const std::size_t colon = rest.find(':');
            const int c = table_->column_number(trim(rest.substr(0, colon)));
            for (const std::string& pair : split_list(rest.substr(colon + 1))) {
                const std::size_t eq = pair.find('=');
                table_->set_display(c, trim(pair.substr(0, eq)), trim(pair.substr(eq + 1)));
            }
        } else {
            fail("unknown line: " + l);
        }
    }

    void run_case() {
        const std::string head = lines_[i_++];
        if (i_ >= lines_.size()) return fail("case without expression");
        const std::string text = lines_[i_++];
        if (i_ >= lines_.size() || lines_[i_] != "----") return fail("expected ---- after the expression");
        ++i_;
        std::vector<std::string> expected;
        while (i_ < lines_.size() && !lines_[i_].empty()) expected.push_back(lines_[i_++]);
        const std::string exp1 = expected.empty() ? "" : expected.front();

        if (head == "sort") {
            auto keys = SortKeys::parse(text, *table_);
            if (!keys) {
                check("error: " + keys.error().text(), exp1, text);
                return;
            }
            std::string got;
            for (long r : keys->order(*table_)) got += (got.empty() ? "" : " ") + std::to_string(r);
            check(got, exp1, text);
            return;
        }
        auto compiled = Expression::compile(text, *table_);
        if (head == "error") {
            check(compiled ? "compiled" : compiled.error().text(), exp1, text);
            return;
        }
        if (!compiled) return fail(text + ": " + compiled.error().text());
        const Expression& e = *compiled;
        if (head.starts_with("find ")) {
            std::istringstream s(head.substr(5));
            long a = 0, b = 0;
            s >> a >> b;
            check(std::to_string(e.find(*table_, a, b)), exp1, text);
        } else if (head == "filter") {
            std::string got;
            for (long r = 1; r <= table_->row_count(); ++r)
                if (e.test(*table_, r) == Tri::True) got += (got.empty() ? "" : " ") + std::to_string(r);
            check(got.empty() ? "none" : got, exp1, text);
        } else if (head == "eval each") {
            std::vector<std::string> got;
            for (long r = 1; r <= table_->row_count(); ++r) got.push_back(shown(e.evaluate(*table_, r)));
            if (got != expected) {
                std::string g, x;
                for (const auto& s : got) g += "\n  " + s;
                for (const auto& s : expected) x += "\n  " + s;
                fail(text + "\n got:" + g + "\n expected:" + x);
            }
        } else {
            long row = 1;
            if (head.starts_with("eval row ")) row = std::stol(head.substr(9));
            check(shown(e.evaluate(*table_, row)), exp1, text);
        }
    }

    void check(const std::string& got, const std::string& expected, const std::string& text) {
        if (got != expected) fail(text + "\n got:      " + got + "\n expected: " + expected);
    }

    std::filesystem::path path_;
    std::vector<std::string> lines_;
    std::size_t i_ = 0, line_no_ = 0;
    std::unique_ptr<Table> table_ = std::make_unique<Table>();
};

TEST(ExpressionCaseFiles, EveryCaseHolds) {
    const std::filesystem::path dir = std::filesystem::path(QUOVANE_FIXTURES) / "expr";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".test") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no case files in " << dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        CaseFile(f).run();
    }
}

}  // namespace
}  // namespace rt::dw

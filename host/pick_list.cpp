/*
 * Runs any SELECT into memory and turns its result into a grid DataWindow. load must run first: it
 * fills columns_, the lowercased unique names_ and rows_. definition_text reads these to build a
 * definition with one table column, one header text and one detail column per result column. fill
 * parses that text, installs it and copies the rows in. pick_answer reads a chosen row back as its
 * code and name joined by a caret.
 */
#include "host/pick_list.h"

#include <algorithm>
#include <cctype>

#include "host/text_funcs.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/syntax/text.h"
#include "runtime/sql/transaction.h"

namespace host {
namespace {

// Accepts 1 to 40 characters, starting with a letter or underscore and containing only letters,
// digits or underscores. Any other name makes load fall back to a positional name.
bool plain_name(std::string_view s) {
    if (s.empty() || s.size() > 40 || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

const char* const kFont =
    "font.face=\"宋体\" font.height=\"-9\" font.weight=\"400\" font.family=\"2\" font.pitch=\"2\" "
    "font.charset=\"134\"";

}  // namespace

int PickList::load(rt::Transaction& sqlca, std::string_view select) {
    // All three lists are cleared first, so a failed load leaves an empty list rather than the
    // previous result.
    columns_.clear();
    names_.clear();
    rows_.clear();
    rt::Statement st = sqlca.prepare(select);
    // Prepare and execute failures return the transaction's SQLCode unchanged.
    if (!st.valid()) return static_cast<int>(sqlca.SQLCode);
    if (st.execute() != 0) return static_cast<int>(sqlca.SQLCode);
    for (int c = 0; c < st.column_count(); ++c) {
        columns_.push_back(st.column(c));
        std::string n = st.column(c).name;
        // Names are lowercased before the checks, so Code and code clash. For example, columns
        // Code, code and "item name" become code, column_2 and column_3.
        for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const bool taken = std::find(names_.begin(), names_.end(), n) != names_.end();
        names_.push_back(plain_name(n) && !taken ? n : "column_" + std::to_string(c + 1));
    }
    // Every row is kept in memory; no limit is applied.
    while (st.next()) {
        std::vector<rt::Value> row;
        row.reserve(columns_.size());
        for (int c = 0; c < st.column_count(); ++c) row.push_back(st.get(c));
        rows_.push_back(std::move(row));
    }
    // A fetch error ends the loop with SQLCode -1. Otherwise the code that next() left at the end
    // of the rows is reset to 0.
    if (sqlca.SQLCode == -1) return -1;
    sqlca.SQLCode = 0;
    return 0;
}

std::string PickList::definition_text() const {
    std::string table, objects;
    long x = 9;
    for (size_t c = 0; c < columns_.size(); ++c) {
        // The type of the values, as the result gives them.
        int width_chars = std::max(text_columns(names_[c]), 4);
        int scale = 0;
        rt::ValueType type = columns_[c].type;
        for (const auto& row : rows_) {
            const rt::Value& v = row[c];
            if (v.is_null()) continue;
            // A column declared Any or String takes the type of each non-null value until a
            // non-string type appears; from then on the type stays fixed.
            if (type == rt::ValueType::Any || type == rt::ValueType::String) type = v.type();
            // The decimal scale is the largest found among the values; for example, 1.5 and 2.25
            // give decimal(2).
            if (v.type() == rt::ValueType::Decimal) scale = std::max(scale, v.as_decimal().scale());
            width_chars = std::max(width_chars, text_columns(v.to_string().str()));
        }
        std::string dwtype;
        switch (type) {
            case rt::ValueType::Long:
            case rt::ValueType::Integer: dwtype = "long"; break;
            case rt::ValueType::Decimal: dwtype = "decimal(" + std::to_string(scale) + ")"; break;
            case rt::ValueType::Double: dwtype = "number"; break;
            case rt::ValueType::Date: dwtype = "date"; break;
            case rt::ValueType::DateTime: dwtype = "datetime"; break;
            case rt::ValueType::Time: dwtype = "time"; break;
            // Any other type, String included, becomes char sized to the widest heading or value
            // text.
            default: dwtype = "char(" + std::to_string(std::max(width_chars, 1)) + ")"; break;
        }
        // The width is 40 units per character plus 40, with characters capped at 60 and the width
        // at 2400. Ten characters give 440; sixty give 2440, which is capped to 2400.
        const long width = std::min(40L * std::min(width_chars, 60) + 40, 2400L);
        const std::string& n = names_[c];
        // The first column opens the table clause, and the return below adds the closing
        // parenthesis.
        table += (c == 0 ? "table(" : " ") + std::string("column=(type=") + dwtype +
                 " updatewhereclause=no name=" + n + " dbname=\"" + rt::dw::escape_text(n) + "\" )\n";
        // The heading shows the result's own name, escaped, while the object name uses the
        // normalized name with a _t suffix.
        objects += "text(band=header alignment=\"2\" text=\"" + rt::dw::escape_text(columns_[c].name) +
                   "\" border=\"6\" color=\"33554432\" x=\"" + std::to_string(x) +
                   "\" y=\"8\" height=\"56\" width=\"" + std::to_string(width) + "\" name=" + n + "_t " +
                   kFont + " background.mode=\"1\" background.color=\"536870912\" )\n";
        objects += "column(band=detail id=" + std::to_string(c + 1) +
                   " alignment=\"0\" tabsequence=0 border=\"0\" color=\"33554432\" x=\"" + std::to_string(x) +
                   "\" y=\"4\" height=\"64\" width=\"" + std::to_string(width) +
                   "\" format=\"[general]\" name=" + n + " " + kFont +
                   " background.mode=\"1\" background.color=\"536870912\" )\n";
        // Columns sit side by side with a 9-unit gap, starting at x 9.
        x += width + 9;
    }
    // With no columns, a single char(1) column keeps the table clause from being empty.
    if (columns_.empty())
        table = "table(column=(type=char(1) updatewhereclause=no name=column_1 dbname=\"column_1\" )\n";
    return "release 10;\n"
           "datawindow(units=0 color=1073741824 processing=1 grid.lines=0 selected.mouse=no )\n"
           "header(height=72 color=\"536870912\" )\n"
           "summary(height=0 color=\"536870912\" )\n"
           "footer(height=0 color=\"536870912\" )\n"
           "detail(height=72 color=\"536870912\" )\n" +
           table + " )\n" + objects;
}

int PickList::fill(rt::dw::DataWindow& dw) const {
    // The definition is parsed fresh from definition_text on each call; on a parse failure dw is
    // left untouched and -1 is returned.
    auto loaded = rt::dw::Definition::parse(definition_text(), {}, "pub_d_choose_code");
    if (!loaded.ok()) return -1;
    dw.SetDefinition(std::move(loaded.definition));
    for (const auto& row : rows_) {
        const long r = dw.InsertRow(0);
        for (size_t c = 0; c < row.size(); ++c)
            if (!row[c].is_null() && row[c].type() != rt::ValueType::Blob)
                dw.SetItem(r, static_cast<int>(c + 1), row[c]);
    }
    // Clears the change flags the inserts and SetItem calls set, so the rows look retrieved and
    // nothing is pending to save.
    dw.ResetUpdate();
    return 1;
}

std::string pick_answer(const rt::dw::DataWindow& dw, long r, std::string_view code_column,
                        std::string_view name_column) {
    auto text = [&](std::string_view column) -> std::string {
        if (column.empty() || dw.column_number(column) == 0) return {};
        const rt::String s = dw.GetItem(r, column).to_string();
        return s.is_null() ? std::string() : s.str();
    };
    // The caret is always present, so a row with neither piece gives "^".
    return text(code_column) + "^" + text(name_column);
}

}  // namespace host

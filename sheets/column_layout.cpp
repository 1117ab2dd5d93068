#include "sheets/column_layout.h"

#include "runtime/dw/expr/expression.h"
#include "runtime/sql/transaction.h"

namespace sheets {

namespace {

constexpr std::string_view kSelect =
    "SELECT DISTINCT column_code, head_name, head_code, print_flag, display_flag, masterdetail_flag, "
    "order_no, x, y, width, height, font, fontsize, other_property "
    "FROM sp_t_sys_sheet_detail_info WHERE main_name = ? AND template_name = ?";

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An object name as the definitions write it: a letter or underscore, then letters, digits and
// underscores. Anything else could not name an object and would change the meaning of the text.
bool is_object_name(const rt::String& s) {
    if (s.is_null() || s.str().empty()) return false;
    const std::string& t = s.str();
    if (!is_ascii_letter(t.front()) && t.front() != '_') return false;
    for (char c : t)
        if (!is_ascii_letter(c) && !is_digit(c) && c != '_') return false;
    return true;
}

// An optional minus sign and at least one digit.
bool is_whole_number(const rt::String& s) {
    if (s.is_null()) return false;
    std::string_view t = s.str();
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
    if (t.empty()) return false;
    for (char c : t)
        if (!is_digit(c)) return false;
    return true;
}

void assign_number(std::string& out, const rt::String& object, std::string_view property,
                   const rt::String& value) {
    if (!is_object_name(object) || !is_whole_number(value)) return;
    out += object.str();
    out += property;
    out += value.str();
    out += ' ';
}

}  // namespace

std::string layout_assignments(const ColumnLayoutRow& row, LayoutUse use) {
    const rt::String& flag = use == LayoutUse::Show ? row.display_flag : row.print_flag;
    std::string out;
    assign_number(out, row.column_code, ".Visible=", flag);
    assign_number(out, row.head_code, ".Visible=", flag);
    assign_number(out, row.column_code, ".X=", row.x);
    if (use == LayoutUse::Show) {
        assign_number(out, row.column_code, ".Width=", row.width);
        assign_number(out, row.head_code, ".X=", row.x);
    } else {
        assign_number(out, row.head_code, ".X=", row.x);
        assign_number(out, row.column_code, ".Width=", row.width);
    }
    assign_number(out, row.head_code, ".Width=", row.width);
    if (is_object_name(row.head_code) && !row.head_name.is_null())
        out += row.head_code.str() + ".Text='" + rt::dw::escape_text(row.head_name.str()) + "' ";
    return out;
}

std::string layout_assignments_by_object(const ColumnLayoutRow& row, const rt::String& flag) {
    std::string out;
    for (const rt::String* object : {&row.column_code, &row.head_code}) {
        assign_number(out, *object, ".Visible=", flag);
        assign_number(out, *object, ".X=", row.x);
        assign_number(out, *object, ".Width=", row.width);
    }
    if (is_object_name(row.head_code) && !row.head_name.is_null())
        out += row.head_code.str() + ".Text='" + rt::dw::escape_text(row.head_name.str()) + "' ";
    return out;
}

std::vector<ColumnLayoutRow> read_column_layout(rt::Transaction& sqlca, const rt::String& main_name,
                                                const rt::String& template_name) {
    std::vector<ColumnLayoutRow> rows;
    rt::Cursor sheetdw_cur(sqlca, std::string(kSelect));
    sheetdw_cur.open({rt::Value(main_name), rt::Value(template_name)});
    ColumnLayoutRow r;
    while (sheetdw_cur.fetch_into({r.column_code, r.head_name, r.head_code, r.print_flag, r.display_flag,
                                   r.masterdetail_flag, r.order_no, r.x, r.y, r.width, r.height, r.font,
                                   r.fontsize, r.other_property}) == 0) {
        rows.push_back(r);
    }
    sheetdw_cur.close();
    return rows;
}

}  // namespace sheets

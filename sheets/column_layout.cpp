/*
 * Reads a template's layout rows through one cursor and turns each row into one string of Modify
 * assignments. read_column_layout supplies the rows; layout_assignments or
 * layout_assignments_by_object is then applied per row. number_assignment and text_assignment
 * decide, assignment by assignment, which ones go into the string.
 */
#include "sheets/column_layout.h"

#include "runtime/dw/expr/modify_values.h"
#include "runtime/sql/transaction.h"

namespace sheets {

namespace {

// The select list's order must match the fetch_into list in read_column_layout, because the fetch
// fills targets by position; DISTINCT makes identical rows come back once.
constexpr std::string_view kSelect =
    "SELECT DISTINCT column_code, head_name, head_code, print_flag, display_flag, masterdetail_flag, "
    "order_no, x, y, width, height, font, fontsize, other_property "
    "FROM sp_t_sys_sheet_detail_info WHERE main_name = ? AND template_name = ?";

}  // namespace

using rt::dw::number_assignment;
using rt::dw::text_assignment;

std::string layout_assignments(const ColumnLayoutRow& row, LayoutUse use) {
    // Show reads display_flag and Print reads print_flag; the one flag sets the visibility of both
    // the column and its heading.
    const rt::String& flag = use == LayoutUse::Show ? row.display_flag : row.print_flag;
    std::string out;
    out += number_assignment(row.column_code, ".Visible=", flag);
    out += number_assignment(row.head_code, ".Visible=", flag);
    out += number_assignment(row.column_code, ".X=", row.x);
    // The two branches differ only in order; each produces the same two X and one object-width
    // assignments.
    if (use == LayoutUse::Show) {
        out += number_assignment(row.column_code, ".Width=", row.width);
        out += number_assignment(row.head_code, ".X=", row.x);
    } else {
        out += number_assignment(row.head_code, ".X=", row.x);
        out += number_assignment(row.column_code, ".Width=", row.width);
    }
    out += number_assignment(row.head_code, ".Width=", row.width);
    out += text_assignment(row.head_code, ".Text=", row.head_name);
    return out;
}

std::string layout_assignments_by_object(const ColumnLayoutRow& row, const rt::String& flag) {
    std::string out;
    // The column comes first, then the heading, each getting Visible, X and Width in turn before
    // the heading text is added.
    for (const rt::String* object : {&row.column_code, &row.head_code}) {
        out += number_assignment(*object, ".Visible=", flag);
        out += number_assignment(*object, ".X=", row.x);
        out += number_assignment(*object, ".Width=", row.width);
    }
    out += text_assignment(row.head_code, ".Text=", row.head_name);
    return out;
}

std::vector<ColumnLayoutRow> read_column_layout(rt::Transaction& sqlca, const rt::String& main_name,
                                                const rt::String& template_name) {
    std::vector<ColumnLayoutRow> rows;
    rt::Cursor sheetdw_cur(sqlca, std::string(kSelect));
    sheetdw_cur.open({rt::Value(main_name), rt::Value(template_name)});
    // One row object is reused for every fetch; push_back stores a copy, so each stored row is
    // separate from the next fetch.
    ColumnLayoutRow r;
    // The loop runs while the fetch returns 0; any other result, end of data or an error, stops it
    // and the rows read so far are returned.
    while (sheetdw_cur.fetch_into({r.column_code, r.head_name, r.head_code, r.print_flag, r.display_flag,
                                   r.masterdetail_flag, r.order_no, r.x, r.y, r.width, r.height, r.font,
                                   r.fontsize, r.other_property}) == 0) {
        rows.push_back(r);
    }
    // The cursor is closed after the loop, however the loop ended.
    sheetdw_cur.close();
    return rows;
}

}  // namespace sheets

// The stored column layout of a sheet's list: rows of sp_t_sys_sheet_detail_info under the
// sheet's title and template, turned into Modify assignments for the screen ("show") and for
// printing ("print").
//
// Per row, in this order: the object's and its heading's visibility, then X and width of both
// (show: object X, object width, heading X, heading width; print: object X, heading X, object
// width, heading width), then the heading text. Values are spliced safely: the heading text is
// escaped between single quotes, flags, X and width go in only when they are whole numbers and
// object names only when they are plain names; an assignment whose value or object name is null
// or fails these tests is left out, the row's other assignments stay.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/value/value.h"

namespace rt {
class Transaction;
}

namespace sheets {

// One row of sp_t_sys_sheet_detail_info, every column in the table's order: the one row type
// of the sheets' reader, the column set-up and the layout designer. The key is (main_name,
// template_name, dw_name, column_code, type_flag, oper_id); a template is every row of one
// main_name and template_name. The sheets' reader fills the fourteen columns from column_code
// to other_property (not color) and leaves the others null; the sheets apply column_code,
// head_name, head_code, print_flag, display_flag, x and width and carry the rest.
struct ColumnLayoutRow {
    rt::String main_name, template_name, dw_name, title_label;
    rt::String column_code, head_name, head_code, print_flag, display_flag, order_no;
    rt::String masterdetail_flag, modify_flag, type_flag;
    rt::String x, y, width, height, color, font, fontsize, other_property, oper_id;
};

enum class LayoutUse { Show, Print };

// The row's assignments, each followed by one blank.
std::string layout_assignments(const ColumnLayoutRow& row, LayoutUse use);

// The same assignments grouped object by object, as the query sheets apply their screen layout:
// the column's visibility (from `flag`), X and width, then the heading's, then the heading text.
std::string layout_assignments_by_object(const ColumnLayoutRow& row, const rt::String& flag);

// The rows of a title and template, every distinct row once, in the order the database returns
// them. A failed open or fetch ends the list with the rows read so far.
std::vector<ColumnLayoutRow> read_column_layout(rt::Transaction& sqlca, const rt::String& main_name,
                                                const rt::String& template_name);

}  // namespace sheets

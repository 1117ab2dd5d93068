// Column layout models of host windows, kept in the host's layout table sys_t_sheet_detail_info:
// applying a stored template to a DataWindow and writing a DataWindow's geometry back into it.
#include <string>

#include "framework/w_master_qv.h"
#include "host/host_context.h"
#include "host/uo_dw.h"
#include "runtime/dw/expr/modify_values.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dw_control.h"
#include "runtime/value/strings.h"

namespace framework {

namespace {

// Describe answers "!" or "?" instead of a value when it cannot give the object or property asked
// for.
bool is_error_mark(const std::string& answer) {
    return answer == "!" || answer == "?";
}

}  // namespace

int w_master_qv::wf_dw_model(const rt::String& is_sheetname, const rt::String& is_tempname,
                             rt::DataWindowControl& dw_check) {
    // ls_modify is what the DataWindow receives. ls_master holds the same pieces except the header
    // Resizeable ones, and it ends up in is_master_modi_str.
    std::string ls_modify;
    std::string ls_master;
    rt::Cursor sheetdw_cur(sqlca(*this),
                           "SELECT DISTINCT column_code, head_name, head_code, print_flag, display_flag, "
                           "masterdetail_flag, order_no, x, y, width, height, font, fontsize, other_property "
                           "FROM sys_t_sheet_detail_info WHERE main_name = ? AND template_name = ?");
    sheetdw_cur.open({rt::Value(is_sheetname), rt::Value(is_tempname)});
    rt::String column, head_name, head_code, print_flag, display_flag, masterdetail_flag, order_no, x, y,
        width, height, font, fontsize, other_property;
    while (sheetdw_cur.fetch_into({column, head_name, head_code, print_flag, display_flag, masterdetail_flag,
                                   order_no, x, y, width, height, font, fontsize, other_property}) == 0) {
        // Only rows whose masterdetail_flag is exactly "0" are applied. A null, "1" or " 0" is
        // skipped.
        if (masterdetail_flag.is_null() || masterdetail_flag.str() != "0") continue;
        // Stored values go in only where they cannot change what the Modify does.
        const std::string column_visible = rt::dw::number_assignment(column, ".Visible = ", display_flag);
        const std::string header_visible = rt::dw::number_assignment(head_code, ".Visible = ", display_flag);
        const std::string column_x = rt::dw::number_assignment(column, ".X = ", x);
        // The header is made resizable for every applied row, whatever the row holds. This piece
        // goes into ls_modify only.
        const std::string header_resizable =
            rt::dw::text_assignment(head_code, ".Resizeable = ", rt::String("1"));
        const std::string header_x = rt::dw::number_assignment(head_code, ".X = ", x);
        const std::string column_width = rt::dw::number_assignment(column, ".Width = ", width);
        const std::string header_width = rt::dw::number_assignment(head_code, ".Width = ", width);
        const std::string header_text = rt::dw::text_assignment(head_code, ".Text = ", head_name);
        ls_modify += column_visible + header_visible + column_x + header_resizable + header_x + column_width +
                     header_width + header_text;
        ls_master +=
            column_visible + header_visible + column_x + header_x + column_width + header_width + header_text;
    }
    sheetdw_cur.close();
    // This is set even when no row was applied, which leaves it empty, and then the layout is not
    // modified.
    is_master_modi_str = rt::String(ls_master);
    if (!ls_modify.empty()) dw_check.ModifyLayout(ls_modify);
    // The result does not show whether the cursor opened or whether any row was found.
    return 1;
}

bool w_master_qv::wf_save_model(const rt::String& is_sheetname, const rt::String& is_tempname, uo_dw& dw_1) {
    // It is cleared first, so a failed save leaves it empty instead of holding the previous model.
    is_master_modi_str = rt::String("");
    std::string ls_modify;
    const rt::String ls_dwname = dw_1.DataObject();
    // Index 0 of is_objects is never read. The loop stops at the shorter of ii_obj_count and the
    // vector, so a count of 5 with 4 entries visits 1 to 3.
    for (int i = 1; i <= dw_1.ii_obj_count && i < static_cast<int>(dw_1.is_objects.size()); ++i) {
        const std::string& n = dw_1.is_objects[static_cast<std::size_t>(i)];
        // The Describe answers are upper-cased so that the type and band compare in any case.
        const std::string type = rt::fn::Upper(rt::String(dw_1.Describe(n + ".Type"))).str();
        const std::string band = rt::fn::Upper(rt::String(dw_1.Describe(n + ".Band"))).str();
        const std::string upper_name = rt::fn::Upper(rt::String(n)).str();
        if (type != "COLUMN" && type != "COMPUTE") continue;
        if (band != "HEADER" && band != "DETAIL") continue;
        // Names containing ZELMO_NO or SPACE_NAME, in any case, are never saved.
        if (rt::contains(upper_name, "ZELMO_NO") || rt::contains(upper_name, "SPACE_NAME")) continue;
        const std::string ls_x = dw_1.Describe(n + ".X");
        const std::string ls_y = dw_1.Describe(n + ".Y");
        const std::string ls_width = dw_1.Describe(n + ".Width");
        const std::string ls_height = dw_1.Describe(n + ".Height");
        const std::string ls_visible = dw_1.Describe(n + ".Visible");
        // An object the DataWindow cannot describe is left out: its error marks are no geometry.
        if (is_error_mark(ls_x) || is_error_mark(ls_y) || is_error_mark(ls_width) ||
            is_error_mark(ls_height) || is_error_mark(ls_visible))
            continue;
        // The header object's geometry; a column without a header object stores none.
        const std::string h = n + "_t";
        // A column's header object is its name plus "_t"; for example, price gives price_t.
        const std::string hx = dw_1.Describe(h + ".X"), hy = dw_1.Describe(h + ".Y");
        const std::string hw = dw_1.Describe(h + ".Width"), hh = dw_1.Describe(h + ".Height");
        std::string ls_other;
        // All four header values must be valid. Otherwise other_property is written empty for this
        // column.
        if (!is_error_mark(hx) && !is_error_mark(hy) && !is_error_mark(hw) && !is_error_mark(hh))
            ls_other = h + ".X ='" + hx + "' " + h + ".Y='" + hy + "' " + h + ".Width ='" + hw + "' " + h +
                       ".Height ='" + hh + "' ";
        // The column's Visible, X, Y and Width follow the header's quoted geometry. Height goes
        // only to the table and Visible only into this text.
        ls_modify += ls_other + n + ".Visible = " + ls_visible + " " + n + ".X = " + ls_x + " " + n +
                     ".y = " + ls_y + " " + n + ".Width = " + ls_width + " ";
        // The row is matched on sheet, template, the DataWindow's DataObject and the column name.
        // No row is inserted for a column the template lacks.
        if (sqlca(*this).execute(
                "UPDATE sys_t_sheet_detail_info SET x = ?, y = ?, width = ?, height = ?, "
                "other_property = ? WHERE main_name = ? AND template_name = ? AND dw_name = ? "
                "AND column_code = ?",
                {rt::Value(ls_x), rt::Value(ls_y), rt::Value(ls_width), rt::Value(ls_height),
                 rt::Value(ls_other), rt::Value(is_sheetname), rt::Value(is_tempname), rt::Value(ls_dwname),
                 rt::Value(n)}) != 0) {
            // One failed row fails the whole save: nothing of it is kept.
            sqlca(*this).rollback();
            return false;
        }
    }
    // A refused COMMIT keeps nothing either.
    if (sqlca(*this).commit() != 0) {
        sqlca(*this).rollback();
        return false;
    }
    // Only a committed save becomes the stored model text.
    is_master_modi_str = rt::String(ls_modify);
    return true;
}

}  // namespace framework

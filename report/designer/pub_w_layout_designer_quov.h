// The layout designer: a modal dialog in which staff rearrange one report's objects (position,
// size, font, colour, border) and keep the result as a named template. The report shows in two
// panes: dw_1 the title block, dw_2 the body, with the splitter uo_hpanel between them when the
// title block is a DataWindow object of its own.
//
// Opened with "upper/lower/sheet/template/type" in Message.StringParm (parts by position, a
// missing part is empty). The type "单据" or "报表" sets the title block's height and what is
// read and saved besides the columns; any other type is the plain kind. OK saves and answers
// "1" (a failed save is told and the dialog stays open); Cancel, Esc and the close box answer
// nothing.
//
// Where things come from and go to:
//   - column rows are read from the host's layout table and saved into the module's (the sheets
//     read those), title, footer, logo and header-height rows live in the host's master table;
//     every value is bound (TemplateRepository). The module's rows are applied after the host's,
//     so the designer starts from what the report's sheet shows (headings, widths, hidden
//     columns of the column set-up);
//   - stored fragments and texts built from stored values reach the panes only through the
//     layout-only Modify, and every text put between quotes is escaped, so a stored or typed
//     value can change a look but never the report's data, SQL or objects;
//   - the save writes only what differs from what the panes showed when the template was
//     applied or last saved (a row, and its heading only when the heading was changed here), in
//     one transaction: a refused statement, or a save that found none of the report's column
//     rows, is rolled back and answers false.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/w_response_qv.h"
#include "host/pub_s_dwobject.h"
#include "host/pub_w_layout_designer_option.h"
#include "report/designer/template_repository.h"
#include "runtime/value/value.h"

class uo_cb;
class uo_cb_save;
class uo_cb_ok;
class uo_cb_cancel;
class uo_cb_del;
class uo_cb_help;
class uo_dw_pane;
class uo_dw_view_ff;
class uo_dw_input_gr;
class u_st_hpanel;
namespace rt {
class StaticText;
class Picture;
class DropDownPictureListBox;
class DataWindowControl;
}  // namespace rt

namespace designer {

class pub_w_layout_designer_quov : public framework::w_response_qv, public layout_designer_target {
public:
    static constexpr std::string_view rt_class = "pub_w_layout_designer_quov";
    std::string_view ClassName() const override { return rt_class; }
    pub_w_layout_designer_quov();

    long create() override;
    long open() override;
    // Empty: the size the opening sets stays.
    long resize(unsigned long sizetype, long newwidth, long newheight) override;

    // Why the last save answered false.
    enum class SaveFailure { None, Refused, NoColumnRows };

    // ---- the window's functions, in their order -------------------------------------------------
    // Stores both panes into the current template and commits; false (everything rolled back)
    // when a statement was refused or no column row of the report was found.
    bool wf_save_curr_temp();
    // Applies the current template's column rows, title, logo and header height to the panes.
    void wf_refresh();
    // The opening sequence, run once by open.
    void wf_init();
    // Objects shown in either pane become movable (and resizable where the pane allows it).
    void wf_design_mode();
    // The panes' backgrounds by report type.
    void wf_dwcolor();
    // Puts the object of the undo record back as it was when it was selected.
    void wf_undo();
    // Selects and marks the object under the pointer in `ad_dw`.
    void wf_change(uo_dw_pane& ad_dw);
    // Deletes the current template after its guards and a confirmation.
    void wf_del_temp();
    // Opens the property dialog on the current selection.
    void wf_option();
    // Applies the eight property texts of ist_object to its object.
    void wf_set_property() override;
    // Fills the template list for `as_sheetname` and selects is_tempname.
    void wf_ddlb_init(const rt::String& as_sheetname);
    // Reloads both panes from their definitions.
    bool wf_reset();

    pub_s_dwobject& option_object() override { return ist_object; }
    SaveFailure last_save_failure() const { return save_failure_; }

    // ---- control scripts -------------------------------------------------------------------------
    void cb_1_clicked();      // 保存
    void cb_2_clicked();      // 确定
    void cb_3_clicked();      // 取消
    void cb_4_clicked();      // 删除
    void cb_reset_clicked();  // 恢复
    void ddplb_tempname_selectionchanged();
    long dw_1_ue_dwkey();
    long dw_2_scrollhorizontal();

    // ---- controls, in creation order (owned by the window) ---------------------------------------
    uo_dw_view_ff* dw_1;
    rt::StaticText* st_2;
    uo_cb_save* cb_1;
    uo_cb_ok* cb_2;
    uo_cb_cancel* cb_3;
    uo_cb_del* cb_4;
    rt::DropDownPictureListBox* ddplb_tempname;
    uo_cb* cb_reset;
    uo_dw_input_gr* dw_2;
    uo_cb* cb_undo;
    uo_cb* cb_option;
    uo_cb_help* cb_help;
    u_st_hpanel* uo_hpanel;
    rt::StaticText* st_back;
    rt::Picture* p_1;

    rt::String is_sheetname{""};
    rt::String is_tempname{""};
    rt::String is_old_tempname{""};
    rt::String is_detail_modi_str{""};
    rt::String is_type{""};
    pub_s_dwobject ist_last_object, ist_object;

private:
    // One row the save writes: a column row of the module table or a master row.
    struct Write {
        std::string key;  // pane/DataWindow/object, or master/code
        bool column = false;
        DesignerColumnSave save;
        std::string code;
        bool title_text = false;
        std::string value;
    };
    // What the save would write for the panes as they are now.
    std::vector<Write> layout_writes();
    // Notes the panes as applied or saved, which the next save compares with.
    void take_baseline();
    // The DataWindow name of the lower pane's rows.
    rt::String lower_dw_name() const;

    SaveFailure save_failure_ = SaveFailure::None;
    std::map<std::string, Write> baseline_;
};

}  // namespace designer

// The column set-up dialog: lets staff choose, sheet by sheet, the columns to show on screen and
// the columns to print, and rename captions and headings. It works on the sheet's template "默认" whatever it
// is opened with, builds that template from the sheet's list definition when it has no rows, and saves the
// user's changes. It answers "1" only after a save that was committed; closed any other way (the
// control menu, Esc) it answers nothing, so the sheet keeps the layout it shows.
//
// Opened with "DATAOBJECT,TITLE,默认" in Message.StringParm; only the first two parts are read,
// and a missing part leaves its name empty.
#pragma once

#include <string>

#include "report/designer/template_builder.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"

namespace designer {

class w_page_setup_quov;

// The list of template rows; binds itself to the host's transaction when constructed.
class page_setup_list : public rt::DataWindowControl {
public:
    page_setup_list(w_page_setup_quov* w, std::string name);
    long constructor() override;
};

// A "全选" box: a click sets its flag on every row of the list.
class select_all_box : public rt::CheckBox {
public:
    select_all_box(w_page_setup_quov* w, std::string name, const char* column);
    long clicked() override;

private:
    w_page_setup_quov* window_;
    const char* column_;
};

class w_page_setup_quov : public rt::Response {
public:
    static constexpr std::string_view rt_class = "w_page_setup_quov";
    w_page_setup_quov();
    std::string_view ClassName() const override { return rt_class; }

    long open() override;

    // Counts the template's rows, builds it when it has none, lists it. True at its end.
    bool wf_postopen();
    // Accepts the edit in progress and stores the list's changes: committed with "保存成功!", or
    // rolled back with "数据保存错误!" and every edit kept in the list. True when stored.
    bool wf_save();
    // Rebuilds the template (main name, template name) from is_dataobject and ticks both boxes;
    // an unreadable definition or refused rows are told in a message.
    bool wf_createtmp(const rt::String& as_sheetname, const rt::String& as_tempname);

    // Sets `column` ("print_flag" or "display_flag") on every row: "1" when ticked, else "0".
    void select_all(const char* column, bool ticked);
    void cb_3_clicked();  // 保存
    void cb_2_clicked();  // 重设

    // Controls in creation order; owned by the window.
    select_all_box* cbx_2;  // prints all
    select_all_box* cbx_1;  // shows all
    rt::DataWindowControl* ld_dw;
    rt::CommandButton* cb_3;
    rt::CommandButton* cb_2;
    page_setup_list* dw_1;

    rt::String is_dataobject{""};
    rt::String is_sheetname{""};
    rt::String is_tempname{""};

    // The host services the template build calls; the program's gfunc unless a test sets others.
    HostServices host = host_services(*this);
};

}  // namespace designer

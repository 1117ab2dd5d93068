/*
 * Implements the sheet's print and column set-up commands. Printing accepts the pending edits,
 * switches the list to its print layout, fills the record from texts read only after that switch,
 * opens the preview with a copy of the record, and then restores the screen layout. Column set-up
 * stores the layout names before it opens the dialog and reacts only to the dialog's answer.
 */
#include "sheets/report_handover.h"

#include <QPointer>
#include <memory>

#include "host/host_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "sheets/pub_s_report_quov.h"

namespace sheets {

void fill_report_record(pub_s_report_quov& record, rt::Window& sheet, rt::DataWindowControl* grid,
                        const ReportTexts& texts, const char* rep_type) {
    record.rep_type = rt::String(rep_type);
    record.rep_name = sheet.Title;
    // The layout's print Modify text goes into the data-part Modify field, which the preview
    // applies after composing.
    record.is_detail_modi_str = texts.master_mod_str;
    record.dw_2 = grid;
    record.pwin = &sheet;
    record.sheetname = texts.sheetname;
    record.tempname = texts.tempname;
    record.ib_print_only = false;
    record.is_create = texts.create;
    record.is_destroy = texts.destroy;
}

void print_report(rt::Window& sheet, rt::DataWindowControl* form, rt::DataWindowControl* grid,
                  pub_s_report_quov& record, const ApplyLayout& wf_dwini,
                  const std::function<ReportTexts()>& texts) {
    if (!form || !grid) {
        rt::MessageBox(gvar(sheet).appname.str(), "无效的数据窗口！", rt::Icon::StopSign, rt::Buttons::OK);
        return;
    }
    grid->AcceptText();
    form->AcceptText();
    wf_dwini(rt::String("print"));
    fill_report_record(record, sheet, grid, texts());
    rt::SetPointer(rt::Pointer::HourGlass);
    // The preview keeps its own copy of the record.
    QPointer<rt::Window> w_report;
    // The preview gets a new copy of the record, so later changes to the sheet's record do not
    // reach a preview that is already open.
    rt::OpenSheetWithParm(w_report, rt::PowerObjectRef(std::make_shared<pub_s_report_quov>(record)),
                          "pub_w_report_preview_quov", sheet.sheet_frame(), 0, 1);
    wf_dwini(rt::String("show"));
}

std::string column_setup_parameter(const rt::String& dataobject, const rt::String& title) {
    // A null or empty data object and a null title each become one blank, but an empty title stays
    // empty: object d_x with title "" gives "d_x,,默认".
    const std::string object = dataobject.is_null() || dataobject.str().empty() ? " " : dataobject.str();
    const std::string name = title.is_null() ? " " : title.str();
    return object + "," + name + ",默认";
}

void column_setup(rt::Window& sheet, rt::DataWindowControl* grid, rt::String& is_sheetname,
                  rt::String& is_tempname, const ApplyLayout& wf_dwini) {
    const rt::String title = sheet.Title;
    const std::string ls_parm = column_setup_parameter(grid ? grid->DataObject() : rt::String(), title);
    is_sheetname = title.is_null() ? rt::String(" ") : title;
    is_tempname = rt::String("默认");
    QPointer<rt::Window> lw_setup;
    rt::OpenWithParm(lw_setup, rt::String(ls_parm), "w_page_setup_quov", &sheet);
    // The answer is read after the dialog closes; a null answer or any answer other than "1"
    // leaves the current layout as it is.
    const rt::String answer = rt::message().StringParm;
    if (!answer.is_null() && answer.str() == "1") wf_dwini(rt::String("show"));
}

}  // namespace sheets

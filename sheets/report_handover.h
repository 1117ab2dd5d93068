// The maintenance sheet's print and column set-up commands: both hand the list over to another
// window. Printing fills the sheet's report record and opens the report preview as a sheet with a
// copy of it (the preview has read the list and the record when the open returns, so the sheet's
// screen layout is applied again right afterwards). Column set-up opens the set-up dialog for the
// list under the sheet's title and the template "默认", and applies the stored layout again when
// the dialog answers "1" (it saved a changed layout).
#pragma once

#include <functional>
#include <string>

#include "runtime/value/value.h"

struct pub_s_report_quov;

namespace rt {
class DataWindowControl;
class Window;
}  // namespace rt

namespace sheets {

// The sheet's column layout function: "show" for the screen, "print" for printing.
using ApplyLayout = std::function<void(const rt::String& as_type)>;

// The sheet's texts the report record takes; read after the print layout has been applied, since
// that extends the print Modify text.
struct ReportTexts {
    rt::String master_mod_str;  // the print Modify text of the column layout
    rt::String sheetname;       // main name of the layout rows
    rt::String tempname;        // template name of the layout rows
    rt::String create;          // Modify texts passed on unchanged
    rt::String destroy;
};

// Fills the fields of the record that printing sets (the report type, "单据" for the maintenance
// sheets, the sheet's title as the report name, the list as the DataWindow to print, the sheet as
// the calling window, the layout names and Modify texts, no print-only mode); every other field
// keeps its value.
void fill_report_record(pub_s_report_quov& record, rt::Window& sheet, rt::DataWindowControl* grid,
                        const ReportTexts& texts, const char* rep_type = "单据");

// ue_print. `form` and `grid` null stand for controls that are not valid: then "无效的数据窗口！"
// titled with the host's application name, and nothing else. Otherwise the pending edits of both
// are accepted, the print layout applied, the record filled and the preview opened in the sheet's
// frame; then the screen layout is applied again. A preview that fails to open is not reported.
void print_report(rt::Window& sheet, rt::DataWindowControl* form, rt::DataWindowControl* grid,
                  pub_s_report_quov& record, const ApplyLayout& wf_dwini,
                  const std::function<ReportTexts()>& texts);

// The set-up dialog's parameter: the list's data object, a comma, the sheet's title, a comma and
// "默认". A missing data object or title is sent as one blank.
std::string column_setup_parameter(const rt::String& dataobject, const rt::String& title);

// ue_option: sets the layout names to the sheet's title (one blank when it has none) and "默认",
// opens the set-up dialog and waits for it, and on the answer "1" applies the screen layout again.
void column_setup(rt::Window& sheet, rt::DataWindowControl* grid, rt::String& is_sheetname,
                  rt::String& is_tempname, const ApplyLayout& wf_dwini);

}  // namespace sheets

/*
 * Implements the query sheet, made of the condition form dw_1, the result list dw_2 and the report
 * toolbar uo_1. open() chooses the kind from the opening text, binds both forms to the window's
 * transaction, ensures there is a condition row and lets the alarms retrieve at once. Enter or
 * ue_refresh reads the condition row again and retrieves dw_2 with arguments chosen from its data
 * object name. Column layouts stored under the sheet and template names go through wf_dwini, which
 * switches to the print layout around a preview and back to the show layout afterwards. A
 * double-click in dw_2 becomes drill-down steps, and a right-click pops up the layout menu.
 */
#include "queries/w_master_query_quov.h"

#include <QPointer>
#include <memory>

#include "commands/pub_m_sheet_layout_quov.h"
#include "commands/uo_report_toolbar_quov.h"
#include "framework/oper_grant.h"
#include "host/f_export_excel.h"
#include "host/host_context.h"
#include "queries/drill_down.h"
#include "queries/query_geometry.h"
#include "queries/query_kinds.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"
#include "sheets/column_layout.h"
#include "sheets/report_handover.h"
#include "sheets/shared_windows.h"
#include "sheets/sheet_geometry.h"
#include "shell/sp_m_frame.h"
#include "shell/w_main_quov.h"

namespace queries {

// query_list passes its events on to the owning sheet after the base handling.
query_list::query_list(w_master_query_quov* sheet, std::string name)
    : rt::DataWindowControl(sheet, std::move(name)), sheet_(sheet) {}

// The base handler runs first, and the sheet's answer becomes the event's return value.
long query_list::doubleclicked(long xpos, long ypos, long row, const rt::DwObject& dwo) {
    rt::DataWindowControl::doubleclicked(xpos, ypos, row, dwo);
    return sheet_->dw_2_doubleclicked(row, dwo);
}

long query_list::rbuttondown(long xpos, long ypos, long row, const rt::DwObject& dwo) {
    rt::DataWindowControl::rbuttondown(xpos, ypos, row, dwo);
    return sheet_->dw_2_rbuttondown();
}

w_master_query_quov::w_master_query_quov() {
    Width = 3447;
    Height = 2392;
    Title = rt::String("查询");
    set_menu(std::make_unique<sp_m_frame>());
    TitleBar = ControlMenu = MinBox = MaxBox = Resizable = true;
    WindowState = rt::WindowState::Maximized;
    BackColor = 67108864;  // the system button-face colour
    Icon = "AppIcon!";
    Center = true;

    uo_1 = new uo_report_toolbar_quov(this, "uo_1");
    uo_1->X = 37;
    uo_1->Y = 36;
    dw_2 = new query_list(this, "dw_2");
    dw_2->place(101, 1192, 2405, 768);
    dw_2->HScrollBar = true;
    dw_2->VScrollBar = true;
    dw_2->LiveScroll = true;
    dw_2->set_border(5);
    dw_1 = new rt::DataWindowControl(this, "dw_1");
    dw_1->place(73, 256, 2409, 400);
    dw_1->HScrollBar = true;
    dw_1->VScrollBar = true;
    dw_1->LiveScroll = true;
    dw_1->set_border(5);
    // Tab order: the condition form, the list, the toolbar.
    uo_1->TabOrder = 110;
    dw_2->TabOrder = 20;
    dw_1->TabOrder = 10;

    // Named events dispatch to the member handlers. key() raises "ue_refresh" by this name, so the
    // two spellings must match.
    declare_event("ue_refresh", [this] { ue_refresh(); });
    declare_event("ue_close", [this] { ue_close(); });
    declare_event("ue_print", [this] { ue_print(); });
    declare_event("ue_option", [this] { ue_option(); });
    declare_event("ue_key", [] {});  // declared without a script
    declare_event("ue_layout_design_quov", [this] { ue_layout_design_quov(); });
    declare_event("ue_dw_to_excel", [this] { ue_dw_to_excel(); });
}

long w_master_query_quov::open() {
    // The alarms' date: null, which their data objects read as the server's date plus 30 days.
    const rt::Value ldt_null = rt::Value::null(rt::ValueType::DateTime);
    const rt::String ls_parm = rt::message().StringParm;

    // A null parameter is looked up as an empty code, which matches no kind.
    const QueryKind* kind = find_query_kind(ls_parm.is_null() ? std::string_view() : ls_parm.str());
    // When there is no kind, both data objects and the "查询" title stay as designed.
    if (kind) {
        il_freeform_height = kind->form_height;
        dw_1->DataObject = rt::String(kind->condition);
        dw_2->DataObject = rt::String(kind->result);
        Title = rt::String(kind->title);
    }
    dw_1->SetTransObject(sqlca(*this));
    dw_2->SetTransObject(sqlca(*this));
    // Makes sure a condition row exists, so ue_refresh always has a row to read conditions from.
    if (dw_1->RowCount() == 0) dw_1->InsertRow(0);
    if (kind && kind->retrieves_on_open) {
        // A failed retrieval has shown the engine's error; the list is left empty.
        if (dw_2->Retrieve({ldt_null, rt::Value("%")}) < 0) dw_2->Reset();
    }
    // The sheet and template names key the stored column layouts that wf_dwini reads. The sheet
    // name is the kind's title just set, for example "索票查询".
    is_sheetname = Title();
    is_tempname = "默认";
    wf_dwini("show");
    // The window was laid out before the toolbar took its height and the kind its form height.
    resize(0, Width, Height);
    return 0;
}

long w_master_query_quov::resize(unsigned long, long, long) {
    // The layout follows the screen, not the size passed in, so the arguments are unused. Without
    // screen units nothing moves.
    const std::optional<sheets::ScreenUnits> screen = sheets::screen_in_units(pinned_screen_);
    if (!screen) return 0;
    QueryGeometryInput in;
    in.screen_width = screen->width;
    in.screen_height = screen->height;
    in.toolbar_height = uo_1->Height;
    in.form_height = dw_1->Height;
    // A positive value, taken from the kind in open(), overrides dw_1's current height.
    in.fixed_form_height = il_freeform_height;
    const QueryGeometry g = arrange_query_sheet(in);
    uo_1->X = g.toolbar_x;
    uo_1->Y = g.toolbar_y;
    sheets::place_form_and_list(*dw_1, g.form, *dw_2, g.list);
    return 0;
}

long w_master_query_quov::key(rt::KeyCode key, unsigned keyflags) {
    rt::Sheet::key(key, keyflags);
    // Enter triggers a refresh, after the base key handling has run.
    if (key == rt::KeyCode::Enter) TriggerEvent("ue_refresh");
    return 0;
}

void w_master_query_quov::ue_refresh() {
    // Commits the field being edited, so read_conditions sees the text as typed.
    dw_1->AcceptText();
    // If this row falls outside 1..RowCount, read_conditions returns conditions that are all null.
    const long ll_row = dw_1->GetRow();
    const std::optional<std::vector<rt::Value>> args =
        retrieval_arguments(dw_2->DataObject().str(), read_conditions(*dw_1, ll_row));
    if (!args) return;
    // A failed retrieval has shown the engine's error; no rows of an earlier one stay behind.
    if (dw_2->Retrieve(*args) < 0) dw_2->Reset();
}

void w_master_query_quov::ue_close() {
    rt::Close(this);
}

// Builds the show text and the print text from every stored row. display_flag chooses the
// per-object show assignments.
void w_master_query_quov::wf_dwini(const rt::String& as_type) {
    std::string show, print;
    for (const sheets::ColumnLayoutRow& row :
         sheets::read_column_layout(sqlca(*this), is_sheetname, is_tempname)) {
        show += sheets::layout_assignments_by_object(row, row.display_flag);
        print += sheets::layout_assignments(row, sheets::LayoutUse::Print);
    }
    // is_master_mod_str always keeps the print text, whichever type is applied. ue_print passes it
    // into the report record.
    is_master_mod_str = print;
    // Stored rows may change the list's layout and nothing else.
    dw_2->ModifyLayout(as_type == rt::String("print") ? print : show);
}

void w_master_query_quov::ue_print() {
    // Guards against a null control pointer. The message is titled with the application name.
    if (!dw_1 || !dw_2) {
        rt::MessageBox(gvar(*this).appname.str(), "无效的数据窗口！", rt::Icon::StopSign, rt::Buttons::OK);
        return;
    }
    dw_2->AcceptText();
    dw_1->AcceptText();
    // Switches dw_2 to the print layout so the report record captures it. The show layout comes
    // back once the preview has opened.
    wf_dwini(rt::String("print"));
    // The record as the maintenance sheets fill it, but as a report rather than a document.
    sheets::fill_report_record(str_report, *this, dw_2,
                               {is_master_mod_str, is_sheetname, is_tempname, is_create, is_destroy}, "报表");
    // The preview copies the rows and the print text while it opens, and keeps its own record.
    QPointer<rt::Window> w_report;
    rt::OpenSheetWithParm(w_report, rt::PowerObjectRef(std::make_shared<pub_s_report_quov>(str_report)),
                          "pub_w_report_preview_quov", sheet_frame(), 0, 1);
    wf_dwini(rt::String("show"));
}

void w_master_query_quov::ue_option() {
    // column_setup gets wf_dwini as a callback, so the setup can re-apply the stored layout with
    // the type it passes.
    sheets::column_setup(*this, dw_2, is_sheetname, is_tempname,
                         [this](const rt::String& t) { wf_dwini(t); });
}

void w_master_query_quov::ue_layout_design_quov() {
    const std::string object = dw_2->DataObject().str();
    // For example, "dw_query_grid_jh" with sheet "进货验收查询" and template "默认" gives
    // "dw_query_grid_jh/dw_query_grid_jh/进货验收查询/默认/报表".
    const rt::String ls_parm = rt::String(object + "/" + object + "/") + is_sheetname + rt::String("/") +
                               is_tempname + rt::String("/报表");
    QPointer<rt::Window> lw_designer;
    rt::OpenWithParm(lw_designer, ls_parm, "pub_w_layout_designer_quov", this);
    // Read after the designer call returns. Only "1" re-applies the show layout.
    const rt::String answer = rt::message().StringParm;
    if (!answer.is_null() && answer.str() == "1") wf_dwini(rt::String("show"));
}

void w_master_query_quov::ue_dw_to_excel() {
    // Exporting is the operator's right 9 on this sheet; a refusal has shown its message.
    if (!framework::oper_grant(this, framework::kRightExport)) return;
    f_export_excel(*dw_2);
}

long w_master_query_quov::dw_2_doubleclicked(long row, const rt::DwObject& dwo) {
    // Commits any pending edit before the cell value is read.
    dw_2->AcceptText();
    DrillDownInput in;
    const std::string dataobject = dw_2->DataObject().str();
    in.dataobject = dataobject;
    in.clicked = dwo.name;
    // Reads the header object named after the column plus "_t": clicking item_hg_no reads
    // "item_hg_no_t.text". Spaces are trimmed here and again in owner_prefix.
    in.header_text = rt::String(rt::trim(dw_2->Describe(dwo.name + "_t.text"), " "));
    // Only a column click on an existing row supplies a cell. Clicks on headers, empty space or
    // other objects leave it null, which drill_down treats as empty.
    if (row >= 1 && row <= dw_2->RowCount() && dwo.type == "column")
        in.cell = dw_2->GetItemString(row, dwo.name);
    // Steps run in the order drill_down gives them. A message step always comes alone.
    for (const DrillDownStep& step : drill_down(in)) {
        switch (step.kind) {
            case DrillDownStep::Kind::Message: rt::MessageBox("提示", step.target); break;
            case DrillDownStep::Kind::OpenShared:
                // Both picture windows are opened through open_shared_window, with this sheet as
                // the parent.
                sheets::open_shared_window(step.target, step.parm, this);
                break;
            case DrillDownStep::Kind::OpenSheet: {
                // A new receiving sheet on every call.
                QPointer<rt::Window> lw_sheet;
                // Prefers the global main frame and falls back to this sheet's own frame when
                // there is none.
                rt::Frame* frame = w_main_quov::global();
                rt::OpenSheetWithParm(lw_sheet, step.parm, step.target, frame ? frame : sheet_frame(), 0, 2);
                break;
            }
        }
    }
    return 0;
}

long w_master_query_quov::dw_2_rbuttondown() {
    // The menu object is owned here and destroyed when the handler returns.
    auto lm_edit = std::make_unique<pub_m_sheet_layout_quov>();
    rt::Window* frame = ParentWindow();
    // The menu opens at the pointer position as the parent window measures it, or as this window
    // measures it when there is no parent.
    const long x = frame ? frame->PointerX() : PointerX();
    const long y = frame ? frame->PointerY() : PointerY();
    lm_edit->m_edit->PopMenu(x, y);
    return 0;
}

}  // namespace queries

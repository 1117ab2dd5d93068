#include "sheets/w_master_quov.h"

#include <memory>

#include "commands/uo_sheet_toolbar_quov.h"
#include "host/host_context.h"
#include "runtime/dw/layout/screen_layout.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "sheets/column_layout.h"
#include "sheets/delete_question.h"
#include "sheets/header_sort.h"
#include "sheets/report_handover.h"
#include "sheets/sheet_geometry.h"
#include "shell/sp_m_frame.h"

namespace sheets {

namespace {

// Writes the rows of a DataWindow and ends the write: a failed one is rolled back, a sound one
// committed, and the outcome told. A COMMIT the database refuses is a failure too. The rows'
// flags are cleared only once the write is committed, so nothing of a refused save stops being
// pending.
void write_rows(rt::DataWindowControl& dw, const char* failed_text, const char* done_text) {
    const int rc = dw.Update(true, false);
    rt::Transaction& t = sqlca(dw);
    if (rc >= 0 && t.SQLCode >= 0 && t.commit() == 0) {
        dw.ResetUpdate();
        rt::MessageBox("提示", done_text);
        return;
    }
    t.rollback();
    rt::MessageBox("提示", failed_text);
}

// The column of the first field a person types into on `dw`: the detail column object with the
// lowest tab order above 0; 0 when there is none.
int first_field(const rt::DataWindowControl& dw) {
    int column = 0;
    long long best = 0;
    for (const rt::dw::Object& o : dw.definition().objects()) {
        if (o.kind != rt::dw::ObjectKind::Column || o.column < 1) continue;
        if (rt::dw::object_band(o) != rt::dw::BandKind::Detail) continue;
        const long long tab = o.number("tabsequence", 0);
        if (tab > 0 && (column == 0 || tab < best)) {
            column = o.column;
            best = tab;
        }
    }
    return column;
}

}  // namespace

sheet_grid::sheet_grid(w_master_quov* sheet, std::string name)
    : rt::DataWindowControl(sheet, std::move(name)), sheet_(sheet) {}

long sheet_grid::itemfocuschanged(long row, const rt::DwObject& dwo) {
    rt::DataWindowControl::itemfocuschanged(row, dwo);
    return sheet_->dw_grid_itemfocuschanged(row, dwo);
}

long sheet_grid::rowfocuschanged(long currentrow) {
    rt::DataWindowControl::rowfocuschanged(currentrow);
    return sheet_->dw_grid_rowfocuschanged(currentrow);
}

long sheet_grid::doubleclicked(long xpos, long ypos, long row, const rt::DwObject& dwo) {
    rt::DataWindowControl::doubleclicked(xpos, ypos, row, dwo);
    return sheet_->dw_grid_doubleclicked(xpos, ypos, row, dwo);
}

long sheet_grid::rbuttondown(long xpos, long ypos, long row, const rt::DwObject& dwo) {
    rt::DataWindowControl::rbuttondown(xpos, ypos, row, dwo);
    return sheet_->dw_grid_rbuttondown(xpos, ypos, row, dwo);
}

sheet_form::sheet_form(w_master_quov* sheet, std::string name)
    : rt::DataWindowControl(sheet, std::move(name)), sheet_(sheet) {}

long sheet_form::itemchanged(long row, const rt::DwObject& dwo, const std::string& text) {
    rt::DataWindowControl::itemchanged(row, dwo, text);
    return sheet_->dw_freeform_itemchanged(row, dwo, text);
}

long sheet_form::editchanged(long row, const rt::DwObject& dwo, const std::string& text) {
    rt::DataWindowControl::editchanged(row, dwo, text);
    return sheet_->dw_freeform_editchanged(row, dwo, text);
}

long sheet_form::buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) {
    rt::DataWindowControl::buttonclicked(row, actionreturncode, dwo);
    return sheet_->dw_freeform_buttonclicked(row, actionreturncode, dwo);
}

long sheet_form::rowfocuschanged(long currentrow) {
    rt::DataWindowControl::rowfocuschanged(currentrow);
    return sheet_->dw_freeform_rowfocuschanged(currentrow);
}

w_master_quov::w_master_quov() {
    Width = 2770;
    Height = 1948;
    Title = rt::String("基本档案");
    set_menu(std::make_unique<sp_m_frame>());
    TitleBar = ControlMenu = MinBox = MaxBox = Resizable = true;
    WindowState = rt::WindowState::Maximized;
    BackColor = 67108864;  // the system button-face colour
    Icon = "AppIcon!";
    Center = true;

    uo_1 = new uo_sheet_toolbar_quov(this, "uo_1");
    uo_1->X = 78;
    uo_1->Y = 20;
    dw_condition = new rt::DataWindowControl(this, "dw_condition");
    dw_condition->place(133, 220, 2318, 120);
    dw_condition->LiveScroll = true;
    dw_condition->set_border(5);
    dw_freeform = new sheet_form(this, "dw_freeform");
    dw_freeform->place(101, 360, 2377, 720);
    dw_freeform->set_border(5);
    // A form taller than its strip scrolls: without a bar its lower fields are out of reach.
    dw_freeform->VScrollBar = true;
    dw_grid = new sheet_grid(this, "dw_grid");
    dw_grid->place(110, 1328, 2373, 400);
    dw_grid->HScrollBar = true;
    dw_grid->VScrollBar = true;
    dw_grid->LiveScroll = true;
    dw_grid->set_border(5);
    uo_1->TabOrder = 150;
    dw_condition->TabOrder = 10;
    dw_freeform->TabOrder = 20;
    dw_grid->TabOrder = 10;

    declare_event("ue_new", [this] { ue_new(); });
    declare_event("ue_delsheet", [this] { ue_delsheet(); });
    declare_event("ue_save", [this] { ue_save(); });
    declare_event("ue_refresh", [this] { ue_refresh(); });
    declare_event("ue_confirm", [this] { ue_confirm(); });
    declare_event("ue_retrieve", [this] { ue_retrieve(); });
    declare_event("ue_option", [this] { ue_option(); });
    declare_event("ue_browse", [this] { ue_browse(); });
    declare_event("ue_print", [this] { ue_print(); });
    declare_event("ue_close", [this] { ue_close(); });
    // Declared without a script: triggered by name they do nothing.
    declare_event("ue_preview", [] {});
    declare_event("ue_select", [] {});
    declare_event("ue_sheet", [] {});
}

void w_master_quov::bind_controls() {
    dw_grid->SetTransObject(sqlca(*this));
    dw_freeform->SetTransObject(sqlca(*this));
    dw_freeform->Reset();
    dw_freeform->InsertRow(0);
    dw_grid->InsertRow(0);
    // The list now shows the form's buffer; the row inserted into the list before is dropped.
    dw_freeform->ShareData(*dw_grid);
}

long w_master_quov::open() {
    is_show_head = "0";
    bind_controls();
    // The window was shown, and laid out, before the controls' constructors ran (the toolbar
    // takes its height there): lay it out again with the heights now in force.
    resize(0, Width, Height);
    return 0;
}

long w_master_quov::resize(unsigned long, long, long) {
    const std::optional<ScreenUnits> screen = screen_in_units(pinned_screen_);
    if (!screen) return 0;
    SheetGeometryInput in;
    in.screen_width = screen->width;
    in.screen_height = screen->height;
    in.toolbar_height = uo_1->Height;
    in.show_head = is_show_head == rt::String("1");
    in.condition_height = dw_condition->Height;
    in.freeform_height = dw_freeform->Height;
    in.fixed_freeform_height = il_freeform_height;
    const SheetGeometry g = arrange_sheet(in);
    uo_1->X = g.toolbar_x;
    uo_1->Y = g.toolbar_y;
    dw_condition->X = g.condition.x;
    dw_condition->Y = g.condition.y;
    dw_condition->Height = g.condition.height;
    dw_condition->Width = g.condition.width;
    place_form_and_list(*dw_freeform, g.freeform, *dw_grid, g.grid);
    return 0;
}

void w_master_quov::ue_new() {
    const long n = dw_grid->RowCount();
    long untouched = 0;  // a new row nobody typed into yet serves as the new record
    for (long i = 1; i <= n; ++i)
        if (dw_grid->GetItemStatus(i, 0, rt::dw::Buffer::Primary) == rt::dw::RowStatus::New) untouched = i;
    if (untouched == 0) {
        dw_grid->InsertRow(0);
        untouched = dw_freeform->RowCount();
    }
    dw_freeform->ScrollToRow(untouched);
    // The cursor waits in the new row's first field, so that what is typed next goes there.
    if (const int first = first_field(*dw_freeform); first > 0) {
        dw_freeform->SetColumn(first);
        if (QWidget* edit = dw_freeform->edit_widget())
            edit->setFocus(Qt::OtherFocusReason);
        else
            dw_freeform->SetFocus();
    }
}

void w_master_quov::ue_delsheet() {
    if (dw_grid->GetRow() < 1) return;
    const std::optional<DeleteQuestion> q = delete_question(dw_grid->DataObject().str());
    if (!q) return;
    const rt::String key = dw_grid->GetItemString(dw_grid->GetRow(), q->key_column);
    if (rt::MessageBox("提示", delete_question_text(*q, key), rt::Icon::Question, rt::Buttons::YesNo) != 1)
        return;
    dw_grid->DeleteRow(dw_grid->GetRow());
    if (dw_grid->RowCount() == 0) dw_grid->InsertRow(0);
}

// The pending edits of the form and the list are accepted before anything is written. A refused
// one has shown its item error: the command stops there, writing and reporting nothing.
bool w_master_quov::accept_edits() {
    return dw_freeform->AcceptText() == 1 && dw_grid->AcceptText() == 1;
}

void w_master_quov::ue_save() {
    if (!accept_edits()) return;
    if (wf_checknull() < 0) return;
    if (dw_grid->ModifiedCount() + dw_grid->DeletedCount() <= 0) return;
    // A save fails when the update says so or leaves an error in sqlca: nothing of it may be
    // committed, and the rows stay pending for a second try.
    write_rows(*dw_grid, "保存失败", "保存成功");
}

void w_master_quov::ue_refresh() {
    const long n = dw_grid->Retrieve();
    if (n == 0) {
        dw_grid->InsertRow(0);
        rt::MessageBox("提示", "无符合条件记录");
    }
}

void w_master_quov::ue_confirm() {
    if (!accept_edits()) return;
    if (wf_checknull() < 0) return;
    if (dw_freeform->DataObject() != rt::String("dw_in_freeform")) return;
    // Without a current row there is nothing to approve: nothing is written or reported.
    const long row = dw_freeform->GetRow();
    if (row <= 0) return;
    dw_freeform->SetItem(row, "approve_flag", rt::Value("1"));
    dw_freeform->AcceptText();
    write_rows(*dw_freeform, "审核失败", "审核成功");
}

void w_master_quov::ue_retrieve() {
    dw_grid->Retrieve();
}

void w_master_quov::ue_browse() {
    dw_grid->Modify("datawindow.print.preview=true");
}

void w_master_quov::ue_option() {
    column_setup(*this, dw_grid, is_sheetname, is_tempname, [this](const rt::String& t) { wf_dwini(t); });
}

void w_master_quov::ue_print() {
    print_report(
        *this, dw_freeform, dw_grid, str_report, [this](const rt::String& t) { wf_dwini(t); },
        [this] {
            return ReportTexts{is_master_mod_str, is_sheetname, is_tempname, is_create, is_destroy};
        });
}

void w_master_quov::ue_close() {
    rt::Close(this);
}

int w_master_quov::wf_dwini(const rt::String& as_type) {
    std::string is_master_modi_str;
    std::string print = is_master_mod_str.str();
    for (const ColumnLayoutRow& row : read_column_layout(sqlca(*this), is_sheetname, is_tempname)) {
        is_master_modi_str += layout_assignments(row, LayoutUse::Show);
        print += layout_assignments(row, LayoutUse::Print);
    }
    is_master_mod_str = print;
    // The texts come from stored rows: they may change the list's layout and nothing else.
    const std::string ls_str =
        dw_grid->ModifyLayout(as_type == rt::String("print") ? print : is_master_modi_str);
    (void)ls_str;
    return 1;
}

int w_master_quov::wf_checknull() {
    return 1;
}

long w_master_quov::dw_grid_itemfocuschanged(long row, const rt::DwObject&) {
    dw_freeform->ScrollToRow(row);
    return 0;
}

long w_master_quov::dw_grid_doubleclicked(long, long, long row, const rt::DwObject& dwo) {
    return dw_grid_ue_dwsort(dwo, row);
}

long w_master_quov::dw_grid_ue_dwsort(const rt::DwObject& dwo, long row) {
    header_dwsort(*dw_grid, dwo.name, row, is_pre_sort_name);
    return 0;
}

}  // namespace sheets

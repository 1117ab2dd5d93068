/*
 * Runs the column set-up dialog from open to close. open splits the parameter into the DataWindow
 * name and the sheet title, fixes the template to the working one, and wf_postopen builds that
 * template through build_template when the repository counts no rows, then retrieves it into dw_1.
 * The two select-all boxes write a flag column on every listed row, and 重设 rebuilds and re-lists
 * the template. 保存 closes the dialog with "1" only after wf_save has committed.
 */
#include "report/designer/w_page_setup_quov.h"

#include "host/host_context.h"
#include "report/designer/template_repository.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"

namespace designer {

namespace {

void dialog_font(rt::Control& c) {
    c.set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
}

// Puts "、" between names and none before the first, so {"a", "b"} gives "a、b"; an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += "、";
        out += n;
    }
    return out;
}

}  // namespace

page_setup_list::page_setup_list(w_page_setup_quov* w, std::string name)
    : rt::DataWindowControl(w, std::move(name)) {}

long page_setup_list::constructor() {
    rt::DataWindowControl::constructor();
    // Binding the list in its constructor makes every later Retrieve and Update of dw_1 go through
    // the host's transaction.
    SetTransObject(sqlca(*this));
    return 0;
}

select_all_box::select_all_box(w_page_setup_quov* w, std::string name, const char* column)
    : rt::CheckBox(w, std::move(name)), window_(w), column_(column) {}

long select_all_box::clicked() {
    // Checked already holds the state after the click, so ticking writes "1" and unticking writes
    // "0" into column_ of every row.
    window_->select_all(column_, Checked);
    return 0;
}

w_page_setup_quov::w_page_setup_quov() {
    Title = rt::String("设置");
    Width = 2281;
    Height = 1432;
    ControlMenu = true;
    Icon = "AppIcon!";
    Center = true;
    BackColor = 67108864;  // the system button-face colour

    cbx_2 = new select_all_box(this, "cbx_2", "print_flag");
    cbx_2->place(1737, 1252, 219, 60);
    cbx_1 = new select_all_box(this, "cbx_1", "display_flag");
    cbx_1->place(1522, 1252, 219, 60);
    // Both boxes share the caption, colours and font, so they are set once here.
    for (rt::CheckBox* b : {static_cast<rt::CheckBox*>(cbx_2), static_cast<rt::CheckBox*>(cbx_1)}) {
        b->Text = rt::String("全选");
        b->set_colors(33554432, 67108864);  // window text on button face
        dialog_font(*b);
    }
    // Never shown; its only use is being handed to build_template in wf_createtmp.
    ld_dw = new rt::DataWindowControl(this, "ld_dw");
    ld_dw->place(91, 1276, 347, 60);
    ld_dw->Visible = false;
    cb_3 = new rt::CommandButton(this, "cb_3");
    cb_3->place(969, 1236, 402, 84);
    cb_3->Text = rt::String("保存");
    dialog_font(*cb_3);
    cb_3->extend_event("clicked", [this] { cb_3_clicked(); });
    cb_2 = new rt::CommandButton(this, "cb_2");
    cb_2->place(270, 1236, 402, 84);
    cb_2->Text = rt::String("重设");
    dialog_font(*cb_2);
    cb_2->extend_event("clicked", [this] { cb_2_clicked(); });
    dw_1 = new page_setup_list(this, "dw_1");
    dw_1->place(55, 44, 2149, 1168);
    dw_1->VScrollBar = true;
    dw_1->LiveScroll = true;
    dw_1->set_border(5);
    // A refused save is told by wf_save's own message; the runtime's database-error box would
    // come first and say it twice.
    dw_1->extend_event("dberror", [] { return 1L; });
    dw_1->DataObject = rt::String("pub_d_sheet_dw_detail_quov");
}

long w_page_setup_quov::open() {
    rt::Response::open();
    // A null StringParm reads as empty, leaving both names empty. Example: "d_x,Sales,默认" gives
    // is_dataobject "d_x" and is_sheetname "Sales", while "d_x,Sales" leaves is_sheetname empty
    // because the second find fails.
    std::string ls_parm = rt::message().StringParm.is_null() ? std::string() : rt::message().StringParm.str();
    std::size_t comma = ls_parm.find(',');
    if (comma != std::string::npos) {
        is_dataobject = rt::String(ls_parm.substr(0, comma));
        ls_parm.erase(0, comma + 1);
        comma = ls_parm.find(',');
        if (comma != std::string::npos) is_sheetname = rt::String(ls_parm.substr(0, comma));
    }
    is_tempname = rt::String(std::string(kWorkingTemplate));
    wf_postopen();
    return 0;
}

bool w_page_setup_quov::wf_postopen() {
    TemplateRepository repository(sqlca(*this));
    // A failed count also answers 0 and so leads to a build; the list is retrieved whether or not
    // the build worked.
    if (repository.count_rows(is_sheetname, is_tempname) == 0) wf_createtmp(is_sheetname, is_tempname);
    dw_1->Retrieve({rt::Value(is_sheetname), rt::Value(is_tempname)});
    return true;
}

bool w_page_setup_quov::wf_createtmp(const rt::String& as_sheetname, const rt::String& as_tempname) {
    TemplateRepository repository(sqlca(*this));
    // From both callers, as_sheetname and as_tempname equal is_sheetname and is_tempname, so the
    // template is rebuilt for the same title the list shows.
    const BuildResult result = build_template(
        *ld_dw, repository, BuildRequest{as_sheetname, as_tempname, is_dataobject, is_sheetname}, host);
    if (!result.built) {
        rt::MessageBox("提示", "无法读取数据窗口 " + is_dataobject.str() + " 的定义，列设置未改变");
        return false;
    }
    // The boxes are ticked after any build that read the definition, even one with refused
    // columns; they are never set from the rows' flags.
    cbx_1->Checked = true;
    cbx_2->Checked = true;
    if (!result.refused.empty()) rt::MessageBox("提示", "以下列未能写入列设置：" + joined(result.refused));
    return true;
}

void w_page_setup_quov::select_all(const char* column, bool ticked) {
    const rt::String flag(ticked ? "1" : "0");
    // Rows are numbered from 1, and an empty list writes nothing.
    for (long row = 1; row <= dw_1->RowCount(); ++row) dw_1->SetItem(row, column, rt::Value(flag));
}

bool w_page_setup_quov::wf_save() {
    // A rejected value in the cell being edited stops the save here without a message from this
    // window.
    if (dw_1->AcceptText() != 1) return false;
    rt::Transaction& t = sqlca(*this);
    // Flags are cleared only once the write is committed, so a refused save leaves every edit
    // pending for another try.
    if (dw_1->Update(true, false) == 1 && t.commit() == 0) {
        dw_1->ResetUpdate();
        rt::MessageBox("提示", "保存成功!");
        return true;
    }
    rt::MessageBox("提示", "数据保存错误!", rt::Icon::Information);
    t.rollback();
    return false;
}

void w_page_setup_quov::cb_3_clicked() {
    // Only a stored save closes the dialog; after a failed one it stays open with the edits still
    // in the list.
    if (wf_save()) rt::CloseWithReturn(this, rt::String("1"));
}

void w_page_setup_quov::cb_2_clicked() {
    // 重设 rebuilds even when the template already has rows, then lists whatever the database holds,
    // including when the build failed.
    wf_createtmp(is_sheetname, is_tempname);
    dw_1->Retrieve({rt::Value(is_sheetname), rt::Value(is_tempname)});
}

}  // namespace designer

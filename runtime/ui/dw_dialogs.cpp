#include "runtime/ui/dw_dialogs.h"

#include <QPointer>
#include <algorithm>
#include <cctype>
#include <memory>

#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"

namespace rt {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

DwFilterDialog::DwFilterDialog(const dw::Definition& def, const std::string& current,
                               std::shared_ptr<std::optional<std::string>> answer)
    : answer_(std::move(answer)) {
    Title = String("过滤");
    Width = 1600;
    Height = 700;
    Center = true;
    sle_expression = new SingleLineEdit(this, "sle_expression");
    sle_expression->place(40, 60, 1500, 88);
    sle_expression->Text = String(current);
    ddlb_columns = new DropDownListBox(this, "ddlb_columns");
    ddlb_columns->place(40, 200, 800, 400);
    for (int c = 1; c <= def.column_count(); ++c) ddlb_columns->AddItem(String(def.column(c).name));
    ddlb_columns->extend_event("selectionchanged", [this] {
        const String col = ddlb_columns->Text;
        sle_expression->Text = String(String(sle_expression->Text).str() + col.str());
    });
    cb_ok = new CommandButton(this, "cb_ok");
    cb_ok->place(900, 500, 300, 100);
    cb_ok->Text = String("确定");
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] {
        *answer_ = String(sle_expression->Text).str();
        Close(this);
    });
    cb_cancel = new CommandButton(this, "cb_cancel");
    cb_cancel->place(1240, 500, 300, 100);
    cb_cancel->Text = String("取消");
    cb_cancel->Cancel = true;
    cb_cancel->extend_event("clicked", [this] { Close(this); });
}

DwSortDialog::DwSortDialog(const dw::Definition& def, const std::string& current,
                           std::shared_ptr<std::optional<std::string>> answer)
    : answer_(std::move(answer)) {
    Title = String("排序");
    Width = 1600;
    Height = 800;
    Center = true;
    ddlb_column = new DropDownListBox(this, "ddlb_column");
    ddlb_column->place(40, 60, 700, 400);
    for (int c = 1; c <= def.column_count(); ++c) ddlb_column->AddItem(String(def.column(c).name));
    cbx_ascending = new CheckBox(this, "cbx_ascending");
    cbx_ascending->place(780, 60, 400, 80);
    cbx_ascending->Text = String("升序");
    cbx_ascending->Checked = true;
    cb_add = new CommandButton(this, "cb_add");
    cb_add->place(1240, 60, 300, 100);
    cb_add->Text = String("添加");
    cb_add->extend_event("clicked", [this] {
        const std::string col = String(ddlb_column->Text).str();
        if (!col.empty()) lb_sort->AddItem(String(col + (bool(cbx_ascending->Checked) ? " A" : " D")));
    });
    lb_sort = new DropDownListBox(this, "lb_sort");
    lb_sort->place(40, 200, 1100, 400);
    // The criteria in force, one entry per sort column.
    std::string item;
    for (char ch : current + ",") {
        if (ch == ',') {
            const auto b = item.find_first_not_of(' ');
            if (b != std::string::npos)
                lb_sort->AddItem(String(item.substr(b, item.find_last_not_of(' ') - b + 1)));
            item.clear();
        } else {
            item += ch;
        }
    }
    cb_remove = new CommandButton(this, "cb_remove");
    cb_remove->place(1240, 200, 300, 100);
    cb_remove->Text = String("删除");
    cb_remove->extend_event("clicked", [this] {
        const int i = lb_sort->currentIndex();
        if (i >= 0) lb_sort->DeleteItem(i + 1);
    });
    cb_ok = new CommandButton(this, "cb_ok");
    cb_ok->place(900, 600, 300, 100);
    cb_ok->Text = String("确定");
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] {
        std::string criteria;
        for (int i = 1; i <= lb_sort->TotalItems(); ++i)
            criteria += (i > 1 ? ", " : "") + lb_sort->text_of(i).str();
        *answer_ = criteria;
        Close(this);
    });
    cb_cancel = new CommandButton(this, "cb_cancel");
    cb_cancel->place(1240, 600, 300, 100);
    cb_cancel->Text = String("取消");
    cb_cancel->Cancel = true;
    cb_cancel->extend_event("clicked", [this] { Close(this); });
}

namespace {

template <class Dialog>
std::optional<std::string> ask(DataWindowControl& control, const std::string& current) {
    auto answer = std::make_shared<std::optional<std::string>>();
    auto* w = new Dialog(control.definition(), current, answer);
    if (open_window(w, control.parent_window(), nullptr, 0) != 1) {
        delete w;
        return std::nullopt;
    }
    return *answer;
}

}  // namespace

std::optional<std::string> ask_filter(DataWindowControl& control, const std::string& current) {
    return ask<DwFilterDialog>(control, current);
}

std::optional<std::string> ask_sort(DataWindowControl& control, const std::string& current) {
    return ask<DwSortDialog>(control, current);
}

std::optional<std::pair<std::string, dw::SaveAsType>> save_as_choice(DataWindowControl&) {
    const auto choice = app().dialogs().GetFileSaveName(
        "另存为",
        "文本文件 (*.txt),*.txt,CSV (*.csv),*.csv,HTML (*.htm;*.html),*.htm;*.html,Excel (*.xlsx),*.xlsx",
        "");
    if (!choice || choice->path.empty()) return std::nullopt;
    const std::string path = lower(choice->path);
    auto ends = [&](std::string_view ext) {
        return path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
    };
    dw::SaveAsType type = dw::SaveAsType::Text;
    if (ends(".csv"))
        type = dw::SaveAsType::CSV;
    else if (ends(".htm") || ends(".html"))
        type = dw::SaveAsType::HTMLTable;
    else if (ends(".xls") || ends(".xlsx"))
        type = dw::SaveAsType::XLSX;
    return std::make_pair(choice->path, type);
}

}  // namespace rt

/*
 * Builds the filter and sort response windows of a DataWindow control and the Save As file choice.
 * Each dialog's constructor places its controls in layout units and wires their events. OK writes
 * the result into an optional shared with the caller and then closes the window; Cancel closes it
 * and leaves the optional empty. The ask template opens a dialog over the control's parent window
 * and reads the shared answer afterwards, so the answer can still be read after the window has
 * closed. save_as_choice picks the save format from the chosen path's lowercased extension.
 */
#include "runtime/ui/dw_dialogs.h"

#include <QListWidget>
#include <QPointer>
#include <algorithm>
#include <memory>

#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"
#include "runtime/value/units.h"

namespace rt {

namespace {

// A plain list on a dialog's client area, placed in layout units.
QListWidget* make_list(Window* w, long x, long y, long width, long height) {
    // The list is parented to the client area, so Qt deletes it with the window. Each coordinate
    // is converted from layout units to pixels and rounded on its own.
    auto* list = new QListWidget(w->client_area());
    const Units u;
    list->setGeometry(u.px_x_round(x), u.px_y_round(y), u.px_x_round(width), u.px_y_round(height));
    return list;
}

StaticText* make_label(Window* w, const char* name, const char* text, long x, long y, long width) {
    auto* label = new StaticText(w, name);
    // Every label has the same fixed height of 64 layout units; only position and width vary.
    label->place(x, y, width, 64);
    label->Text = String(text);
    return label;
}

}  // namespace

DwFilterDialog::DwFilterDialog(const dw::Definition& def, const std::string& current,
                               std::shared_ptr<std::optional<std::string>> answer)
    : answer_(std::move(answer)) {
    Title = String("过滤");
    Width = 1600;
    Height = 900;
    Center = true;
    make_label(this, "st_expression", "过滤条件:", 40, 30, 600);
    sle_expression = new SingleLineEdit(this, "sle_expression");
    sle_expression->place(40, 100, 1500, 88);
    sle_expression->Text = String(current);
    make_label(this, "st_columns", "列:", 40, 220, 600);
    // A double-click on a column appends its name to the expression.
    lb_columns = make_list(this, 40, 290, 800, 440);
    for (int c = 1; c <= def.column_count(); ++c) lb_columns->addItem(qs(def.column(c).name));
    // The name is appended with no separator: an expression "qty > " plus a double-click on a
    // column "price" gives "qty > price".
    QObject::connect(lb_columns, &QListWidget::itemDoubleClicked, [this](QListWidgetItem* item) {
        sle_expression->Text = String(String(sle_expression->Text).str() + item->text().toStdString());
    });
    cb_ok = new CommandButton(this, "cb_ok");
    cb_ok->place(900, 630, 300, 100);
    cb_ok->Text = String("确定");
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] {
        *answer_ = String(sle_expression->Text).str();
        Close(this);
    });
    cb_cancel = new CommandButton(this, "cb_cancel");
    cb_cancel->place(1240, 630, 300, 100);
    cb_cancel->Text = String("取消");
    cb_cancel->Cancel = true;
    cb_cancel->extend_event("clicked", [this] { Close(this); });
}

DwSortDialog::DwSortDialog(const dw::Definition& def, const std::string& current,
                           std::shared_ptr<std::optional<std::string>> answer)
    : answer_(std::move(answer)) {
    Title = String("排序");
    Width = 1600;
    Height = 900;
    Center = true;
    make_label(this, "st_column", "列:", 40, 30, 400);
    ddlb_column = new DropDownListBox(this, "ddlb_column");
    ddlb_column->place(40, 100, 700, 88);
    for (int c = 1; c <= def.column_count(); ++c) ddlb_column->AddItem(String(def.column(c).name));
    // The first column is preselected so Add works at once; a definition with no columns leaves
    // nothing selected.
    if (def.column_count() > 0) ddlb_column->SelectItem(1);
    cbx_ascending = new CheckBox(this, "cbx_ascending");
    cbx_ascending->place(780, 104, 400, 80);
    cbx_ascending->Text = String("升序");
    cbx_ascending->Checked = true;
    cb_add = new CommandButton(this, "cb_add");
    cb_add->place(1240, 94, 300, 100);
    cb_add->Text = String("添加");
    cb_add->extend_event("clicked", [this] {
        const std::string col = String(ddlb_column->Text).str();
        // An empty column text is ignored. A checked box adds " A", an unchecked one " D", so
        // "qty" unchecked becomes "qty D". Duplicates are not checked, so the same column can be
        // added twice.
        if (!col.empty()) lb_sort->addItem(qs(col + (bool(cbx_ascending->Checked) ? " A" : " D")));
    });
    make_label(this, "st_sort", "排序列:", 40, 220, 400);
    lb_sort = make_list(this, 40, 290, 1100, 440);
    // The criteria in force, one entry per sort column.
    std::string item;
    // The extra trailing comma flushes the last piece. Each piece is trimmed of spaces and blank
    // pieces are skipped, so " name A, ,qty D" lists "name A" and "qty D".
    for (char ch : current + ",") {
        if (ch == ',') {
            const auto b = item.find_first_not_of(' ');
            if (b != std::string::npos)
                lb_sort->addItem(qs(item.substr(b, item.find_last_not_of(' ') - b + 1)));
            item.clear();
        } else {
            item += ch;
        }
    }
    cb_remove = new CommandButton(this, "cb_remove");
    cb_remove->place(1240, 290, 300, 100);
    cb_remove->Text = String("删除");
    // With no current row, takeItem gets -1 and returns null, and deleting null does nothing.
    cb_remove->extend_event("clicked", [this] { delete lb_sort->takeItem(lb_sort->currentRow()); });
    cb_ok = new CommandButton(this, "cb_ok");
    cb_ok->place(900, 760, 300, 100);
    cb_ok->Text = String("确定");
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] {
        std::string criteria;
        for (int i = 0; i < lb_sort->count(); ++i)
            criteria += (i > 0 ? ", " : "") + lb_sort->item(i)->text().toStdString();
        *answer_ = criteria;
        Close(this);
    });
    cb_cancel = new CommandButton(this, "cb_cancel");
    cb_cancel->place(1240, 760, 300, 100);
    cb_cancel->Text = String("取消");
    cb_cancel->Cancel = true;
    cb_cancel->extend_event("clicked", [this] { Close(this); });
}

namespace {

// The answer is held by both the dialog and this function, so it can still be read here after the
// window has closed.
template <class Dialog>
std::optional<std::string> ask(DataWindowControl& control, const dw::Definition& def,
                               const std::string& current) {
    auto answer = std::make_shared<std::optional<std::string>>();
    auto* w = new Dialog(def, current, answer);
    // Any return other than 1 counts as a failed open: the dialog is deleted here and the result
    // is nullopt, the same as Cancel.
    if (open_window(w, control.parent_window(), nullptr, 0) != 1) {
        delete w;
        return std::nullopt;
    }
    // This is still nullopt when the window was closed without OK.
    return *answer;
}

}  // namespace

// The two-argument forms use the control's own definition; the three-argument forms take a nested
// report's definition.
std::optional<std::string> ask_filter(DataWindowControl& control, const std::string& current) {
    return ask<DwFilterDialog>(control, control.definition(), current);
}

std::optional<std::string> ask_sort(DataWindowControl& control, const std::string& current) {
    return ask<DwSortDialog>(control, control.definition(), current);
}

std::optional<std::string> ask_filter(DataWindowControl& control, const dw::Definition& def,
                                      const std::string& current) {
    return ask<DwFilterDialog>(control, def, current);
}

std::optional<std::string> ask_sort(DataWindowControl& control, const dw::Definition& def,
                                    const std::string& current) {
    return ask<DwSortDialog>(control, def, current);
}

std::optional<std::pair<std::string, dw::SaveAsType>> save_as_choice(DataWindowControl&) {
    // The filter string lists pairs of description and pattern, separated by commas; the initial
    // file name is empty.
    const auto choice = app().dialogs().GetFileSaveName(
        "另存为",
        "文本文件 (*.txt),*.txt,CSV (*.csv),*.csv,HTML (*.htm;*.html),*.htm;*.html,Excel (*.xlsx),*.xlsx",
        "");
    // A cancelled dialog and an empty path are handled the same way.
    if (!choice || choice->path.empty()) return std::nullopt;
    // Only a lowercased copy is used for matching; the returned path keeps its case, so
    // "Report.CSV" gives CSV with "Report.CSV".
    const std::string path = ascii_lower(choice->path);
    auto ends = [&](std::string_view ext) {
        return path.size() >= ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0;
    };
    // Any other extension, or none at all, falls back to Text. ".xls" maps to XLSX along with
    // ".xlsx".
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

/*
 * Keeps uo_dw's object list in step with its DataWindow and runs the number-entry dialog:
 * uf_cal_reponse opens w_cal_reponse on the current cell's text, the close hook copies the answer
 * out, and a non-empty answer is written to the cell.
 */
#include "host/uo_dw.h"

#include <memory>

#include "host/host_context.h"
#include "host/uo_cb.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

uo_dw::uo_dw(rt::Container* parent, std::string name) : rt::DataWindowControl(parent, std::move(name)) {}

int uo_dw::SetDataObject(std::string_view name) {
    const int rc = rt::DataWindowControl::SetDataObject(name);
    // The objects are listed again even when the load fails, so is_objects follows whatever the
    // control now holds.
    uf_list_objects();
    return rc;
}

long uo_dw::constructor() {
    uf_list_objects();
    return 0;
}

long uo_dw::buttonclicked(long, long, const rt::DwObject&) {
    return 0;
}

void uo_dw::uf_list_objects() {
    // Reset to the one unused slot first, so a list "a\tb" gives is_objects {"", "a", "b"} and
    // ii_obj_count 2.
    is_objects.assign(1, "");
    const std::string list = Describe("datawindow.objects");
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t tab = list.find('\t', start);
        const std::string name =
            list.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        // Empty names from doubled tabs and Describe's "!" and "?" answers are skipped.
        if (!name.empty() && name != "!" && name != "?") is_objects.push_back(name);
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    ii_obj_count = static_cast<int>(is_objects.size()) - 1;
}

int uo_dw::uf_cal_reponse(const std::string& column) {
    const long row = GetRow();
    if (row < 1 || column_number(column) == 0) return -1;
    auto* w = new w_cal_reponse(GetItemString(row, column).opt().value_or(""));
    // The close hook copies the answer here while the dialog still exists; after open_window
    // returns only this copy is read.
    auto answer = std::make_shared<std::string>();
    w->on_closed([w, answer] { *answer = w->answer(); });
    rt::open_window(w, parent_window(), nullptr, 0);
    if (answer->empty()) return 0;
    SetItem(row, column, rt::Value(*answer));
    return 1;
}

w_cal_reponse::w_cal_reponse(const std::string& start) {
    Title = rt::String("输入数字");
    Width = 1100;
    Height = 420;
    Center = true;

    sle_value = new rt::SingleLineEdit(this, "sle_value");
    sle_value->place(40, 40, 1000, 88);
    sle_value->Text = rt::String(start);

    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(480, 180, 265, 96);
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] { wf_ok(); });

    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(775, 180, 265, 96);
    cb_cancel->extend_event("clicked", [this] { rt::Close(this); });
}

void w_cal_reponse::wf_ok() {
    const rt::String text = rt::fn::Trim(sle_value->Text());
    // A null text after Trim, or any text IsNumber rejects, keeps the dialog open with focus back
    // on the field.
    if (text.is_null() || !rt::fn::IsNumber(text).value_or(false)) {
        rt::MessageBox(gvar(*this).appname.str(), "请输入数字", rt::Icon::Exclamation);
        sle_value->SetFocus();
        return;
    }
    answer_ = text.str();
    rt::Close(this);
}

#include "sheets/w_base_browse_quov.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <string>

#include "commands/pub_m_sheet_edit_quov.h"
#include "commands/uo_sheet_toolbar_quov.h"
#include "host/host_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/message.h"
#include "runtime/ui/open.h"
#include "sheets/browse_mode.h"
#include "sheets/lookups.h"
#include "sheets/picture_buttons.h"
#include "sheets/required_keys.h"

namespace sheets {

w_base_browse_quov::w_base_browse_quov() {
    declare_event("ue_query", [this] { ue_query(); });
}

long w_base_browse_quov::open() {
    w_master_quov::open();
    const rt::String ls_parm = rt::message().StringParm;
    is_show_head = "0";
    uo_1->cb_confirm->Visible = false;

    const BrowseMode mode = browse_mode(ls_parm);
    if (!mode.title.is_null()) Title = mode.title;
    dw_freeform->DataObject = rt::String(mode.freeform_object);
    dw_grid->DataObject = rt::String(mode.grid_object);
    if (mode.freeform_height > 0) il_freeform_height = mode.freeform_height;
    if (mode.confirm_visible) uo_1->cb_confirm->Visible = true;

    // The new data objects are bound again: one empty row, shared from the form to the list.
    bind_controls();

    if (const std::optional<std::string> filter = receiving_sheet_filter(ls_parm)) {
        dw_grid->SetTransObject(sqlca(*this));
        dw_freeform->SetTransObject(sqlca(*this));
        dw_grid->Retrieve();
        dw_grid->SetFilter(rt::String(*filter));
        dw_grid->Filter();
    }

    is_sheetname = Title();
    is_tempname = "默认";
    wf_dwini("show");
    // Laid out again now that the mode has given the form its height.
    resize(0, Width, Height);
    return 0;
}

void w_base_browse_quov::ue_query() {
    // The find dialog's own window variable: an open dialog is brought to the front instead of
    // a second one being opened.
    static QPointer<rt::Window> pub_w_dw_find_quov;
    rt::OpenWithParm(pub_w_dw_find_quov, rt::Parm(rt::PowerObjectRef(static_cast<QObject*>(dw_grid))),
                     "pub_w_dw_find_quov", this);
}

int w_base_browse_quov::wf_checknull() {
    dw_freeform->AcceptText();
    const long ll_row = dw_freeform->GetRow();
    const auto keys = required_keys(dw_freeform->DataObject().str());
    const auto form_item = [this](long row, std::string_view column) {
        return dw_freeform->GetItemString(row, column);
    };
    const auto list_item = [this](long row, std::string_view column) {
        return dw_grid->GetItemString(row, column);
    };
    // Without a current row (a receiving sheet whose number matched no line) the list decides.
    std::optional<std::string_view> empty;
    // The empty row a delete of the last record leaves behind is not written: nothing to check.
    const auto untouched = [this](long row) {
        return dw_grid->GetItemStatus(row, 0, rt::dw::Buffer::Primary) == rt::dw::RowStatus::New;
    };
    if (ll_row > 0) empty = first_empty_key(keys, ll_row, ll_row, form_item, untouched);
    if (!empty) empty = first_empty_key(keys, 1, dw_grid->RowCount(), list_item, untouched);
    if (empty) {
        rt::MessageBox("提示", std::string(*empty));
        return -1;
    }
    return 1;
}

long w_base_browse_quov::dw_grid_rowfocuschanged(long currentrow) {
    dw_freeform->ScrollToRow(currentrow);
    return 0;
}

long w_base_browse_quov::dw_grid_rbuttondown(long, long, long, const rt::DwObject&) {
    auto lm_edit = std::make_unique<pub_m_sheet_edit_quov>();
    rt::Window* frame = ParentWindow();
    const long x = frame ? frame->PointerX() : PointerX();
    const long y = frame ? frame->PointerY() : PointerY();
    lm_edit->m_edit->PopMenu(x, y);
    return 0;
}

long w_base_browse_quov::dw_freeform_itemchanged(long row, const rt::DwObject& dwo, const std::string& text) {
    return form_itemchanged(host::Context::of(*this), *dw_freeform, *dw_grid, row, dwo.name, text);
}

long w_base_browse_quov::dw_freeform_buttonclicked(long, long, const rt::DwObject& dwo) {
    dw_freeform->AcceptText();  // the control's accept, which also shows the item's value again
    picture_button_clicked(*dw_freeform, dwo.name, this);
    return 0;
}

long w_base_browse_quov::dw_freeform_rowfocuschanged(long currentrow) {
    apply_approval_lock(*dw_freeform, currentrow, *uo_1);
    return 0;
}

}  // namespace sheets

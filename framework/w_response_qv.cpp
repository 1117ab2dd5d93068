/*
 * Implements the module's dialog base: a modal window that keeps the size it opens with. The
 * constructor turns off the minimise box, the maximise box and resizing, and binds the five hook
 * names to the virtual hooks. open records the current size in il_maxh and il_maxw and centres the
 * dialog, and resize then restores that size after any change. Two helpers write DataWindow items
 * and read them back as text.
 */
#include "framework/w_response_qv.h"

#include "host/host_context.h"
#include "runtime/dw/data/datawindow.h"

namespace framework {

w_response_qv::w_response_qv() : w_master_qv(rt::WindowType::Response) {
    MinBox = false;
    MaxBox = false;
    Resizable = false;
    // Each lambda calls through the virtual hook, so triggering an event by name reaches an heir's
    // override.
    declare_event("ue_insert", [this] { ue_insert(); });
    declare_event("ue_update", [this] { ue_update(); });
    declare_event("ue_delete", [this] { ue_delete(); });
    declare_event("ue_save", [this] { ue_save(); });
    declare_event("ue_setup", [this] { ue_setup(); });
}

long w_response_qv::open() {
    // In place of the root's open: a dialog reads no edition code.
    il_maxh = Height;
    il_maxw = Width;
    wf_move_center();
    return 0;
}

long w_response_qv::resize(unsigned long, long, long) {
    // Before open has recorded the opening size (the window is shown first) there is nothing to
    // snap back to.
    if (snapping_) return 0;
    // Setting Height or Width below can raise resize again, and the flag makes that nested call
    // return at once.
    snapping_ = true;
    // A recorded size of 0 means no snapping. For example, a dialog opened at 400×300 and dragged
    // to 500×350 is set back to 400×300.
    if (il_maxh() > 0) Height = il_maxh();
    if (il_maxw() > 0) Width = il_maxw();
    snapping_ = false;
    return 0;
}

long w_response_qv::key(rt::KeyCode key, unsigned keyflags) {
    w_master_qv::key(key, keyflags);
    // Help keys are handled only after the window is open.
    if (is_open()) help_keys();
    return 0;
}

int w_response_qv::wf_closecheck(rt::dw::DataWindow& adw_check) {
    // A refused pending edit makes the check answer 0, as if nothing had changed.
    if (adw_check.AcceptText() != 1) return 0;
    // For example, 2 modified rows and 0 deleted rows answer 1.
    return adw_check.ModifiedCount() + adw_check.DeletedCount() > 0 ? 1 : 0;
}

int w_response_qv::wf_dwdata_set(rt::dw::DataWindow& adw_update, long al_row, const rt::String& as_column,
                                 const rt::String& as_data) {
    if (!as_data.is_null() && !as_data.str().empty() && !as_column.is_null())
        adw_update.SetItem(al_row, as_column.str(), rt::Value(as_data));
    return 1;
}

rt::String w_response_qv::wf_dwdata_get(rt::dw::DataWindow& adw_update, long al_row,
                                        const rt::String& as_column) {
    if (al_row < 1 || as_column.is_null() || as_column.str().empty()) return rt::String("");
    return gfunc(*this).pub_f_str2str(adw_update.GetItemString(al_row, as_column.str()));
}

}  // namespace framework

// The module's dialog class: a modal window that keeps the size it opens with (it cannot be
// dragged larger and snaps back after any change), opens centred in the frame, offers help on F1
// and hooks for the dialog button bar's Save, Setup and Delete words.
//
// Heirs (the find dialog, the page set-up dialog, the layout designer):
//   - extend open: call w_response_qv::open() first, so the opening size is recorded and the
//     dialog centred, then do their own work;
//   - may replace resize with their own (an empty one keeps the dialog freely sizable within the
//     limits the heir sets in il_minw … il_maxh);
//   - close through ue_close (override it to answer the opener before closing);
//   - add their own operations after wf_dwdata_get.
#pragma once

#include "framework/w_master_qv.h"

namespace framework {

class w_response_qv : public w_master_qv {
public:
    static constexpr std::string_view rt_class = "w_response_qv";
    std::string_view ClassName() const override { return rt_class; }
    w_response_qv();

    long open() override;
    long resize(unsigned long sizetype, long newwidth, long newheight) override;
    long key(rt::KeyCode key, unsigned keyflags) override;

    // Hooks that the dialog button bar and heirs trigger by name; empty here.
    virtual void ue_insert() {}
    virtual void ue_update() {}
    virtual void ue_delete() {}
    virtual void ue_save() {}
    virtual void ue_setup() {}
    // Does nothing; kept for heirs.
    void wf_tabcolor_set() {}
    // 1 when `adw_check` holds changes not yet saved (after accepting the pending edit), else 0;
    // 0 too when the pending edit is refused.
    int wf_closecheck(rt::dw::DataWindow& adw_check);
    // Writes `as_data` into the item unless it is empty or null. Always 1.
    int wf_dwdata_set(rt::dw::DataWindow& adw_update, long al_row, const rt::String& as_column,
                      const rt::String& as_data);
    // The item as text, "" for a null item, a row below 1 or an empty column name.
    rt::String wf_dwdata_get(rt::dw::DataWindow& adw_update, long al_row, const rt::String& as_column);

private:
    bool snapping_ = false;
};

}  // namespace framework

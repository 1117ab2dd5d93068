// The five-mode maintenance sheet behind the goods, supplier, manufacturer, inspection and
// receiving entries of the main menu. The open parameter's first character fixes the mode for
// the sheet's life: title, the form's and the list's data objects, the form height and whether
// the approve button shows; "I" followed by a receiving sheet number lists only that sheet's
// unapproved lines. On top of its ancestor it checks required keys, keeps the form following the
// list's current row, gives the list its right-click menu and offers the find command ue_query.
#pragma once

#include "sheets/w_master_quov.h"

namespace sheets {

class w_base_browse_quov : public w_master_quov {
public:
    static constexpr std::string_view rt_class = "w_base_browse_quov";
    w_base_browse_quov();
    std::string_view ClassName() const override { return rt_class; }

    long open() override;
    // Opens the find dialog over the list; nothing comes back from it.
    virtual void ue_query();
    // The key columns of the form's current row, then of every row the list shows, must hold a
    // value: the first empty one is told and stops the save or approval with -1.
    int wf_checknull() override;

    long dw_grid_rowfocuschanged(long currentrow) override;
    long dw_grid_rbuttondown(long xpos, long ypos, long row, const rt::DwObject& dwo) override;
    // The form's item checks (look-ups and duplicate checks), certificate picture buttons and
    // the approval lock of receiving lines.
    long dw_freeform_itemchanged(long row, const rt::DwObject& dwo, const std::string& text) override;
    long dw_freeform_buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) override;
    long dw_freeform_rowfocuschanged(long currentrow) override;
};

}  // namespace sheets

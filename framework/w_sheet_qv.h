// The module's class of sheets opened inside the frame. It declares the events the right-click
// command menus trigger by name on the active sheet (empty hooks here), exports the focused list
// under the export right, can take the full-screen form, offers help on F1, and tells the host
// frame's sheet counter when it closes.
//
// Heirs (the report preview):
//   - extend open: call w_sheet_qv::open() first (it loads the edition code is_ver);
//   - may replace closequery with their own, which then does not report to the sheet counter;
//   - may give resize a script of their own (the root's does nothing);
//   - override the hooks (ue_print, ue_query …) they serve, and add operations after
//     wf_fullscreen_sheet.
#pragma once

#include "framework/w_master_qv.h"

namespace framework {

class w_sheet_qv : public w_master_qv {
public:
    static constexpr std::string_view rt_class = "w_sheet_qv";
    std::string_view ClassName() const override { return rt_class; }
    w_sheet_qv();

    long key(rt::KeyCode key, unsigned keyflags) override;
    // Reports the closing to the host frame (-1 to its sheet counter); never refuses the close.
    long closequery() override;

    // Hooks triggered by name by the command menus' words; empty here.
    virtual long ue_move(long xpos, long ypos);
    virtual void ue_print() {}
    virtual void ue_insert() {}
    virtual void ue_delete() {}
    virtual void ue_update() {}
    virtual void ue_query() {}
    virtual void ue_filter() {}
    virtual void ue_selectdate() {}
    virtual void ue_approve() {}
    virtual void ue_other1() {}
    virtual void ue_other2() {}
    virtual void ue_other3() {}
    virtual void ue_other4() {}
    // Save As (the user picks file and format) of the DataWindow that has the focus, under the
    // export right; the application folder is made current again afterwards.
    virtual void ue_dw_saveas();
    // The same through the host's Excel export.
    virtual void ue_dw_to_excel();
    // When the host asks for full-screen sheets: no system menu, maximised.
    void wf_fullscreen_sheet();

private:
    enum class Export { SaveAs, Excel };
    void export_focused(Export how);
};

}  // namespace framework

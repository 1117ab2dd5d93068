// The query sheet behind the report drop-down of the main menu: five ledger queries and two
// licence-expiry alarms. The opening code chooses the kind for the sheet's life (title, condition
// form, result list, form height); the alarms retrieve as they open, the queries on refresh
// (the toolbar's refresh button, or Enter). The sheet derives from the plain sheet: no Esc, F1 or
// F12 keys, no tracking limits and no right check on opening.
//
// Bands, top to bottom: the report toolbar `uo_1`, the one-row condition form `dw_1` (no database
// source) and the result list `dw_2` on the host's sqlca. A double-click in the list drills down
// to certificate pictures and receiving sheets; a right-click offers layout design and export.
#pragma once

#include <QSize>
#include <optional>
#include <string_view>

#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"
#include "sheets/pub_s_report_quov.h"

class uo_report_toolbar_quov;

namespace queries {

class w_master_query_quov;

// The result list: its double-click and right-click are scripts of the sheet.
class query_list : public rt::DataWindowControl {
public:
    query_list(w_master_query_quov* sheet, std::string name);
    long doubleclicked(long xpos, long ypos, long row, const rt::DwObject& dwo) override;
    long rbuttondown(long xpos, long ypos, long row, const rt::DwObject& dwo) override;

private:
    w_master_query_quov* sheet_;
};

class w_master_query_quov : public rt::Sheet {
public:
    static constexpr std::string_view rt_class = "w_master_query_quov";
    w_master_query_quov();
    std::string_view ClassName() const override { return rt_class; }

    // Controls in creation order; owned by the window.
    uo_report_toolbar_quov* uo_1;
    query_list* dw_2;
    rt::DataWindowControl* dw_1;

    long il_freeform_height = 0;        // the kind's condition form height (layout units), 0 until open
    rt::String is_sheetname = "";       // main name of the column layout rows: the title after open
    rt::String is_tempname = "";        // their template: "默认" after open
    rt::String is_master_mod_str = "";  // the print text of the last wf_dwini
    pub_s_report_quov str_report;       // refilled by every ue_print
    rt::String is_create = "";          // passed on to the preview, never set
    rt::String is_destroy = "";

    long open() override;
    // Lays the bands out by the size of the screen; the arguments are not read.
    long resize(unsigned long sizetype, long newwidth, long newheight) override;
    // Enter refreshes. (An Enter that the toolbar's default button takes never gets here.)
    long key(rt::KeyCode key, unsigned keyflags) override;

    // User events, declared under their names.
    virtual void ue_refresh();
    virtual void ue_close();
    virtual void ue_print();
    virtual void ue_option();
    virtual void ue_layout_design_quov();
    virtual void ue_dw_to_excel();

    // Applies the stored column layout of is_sheetname / is_tempname to dw_2: "print" the print
    // flags, anything else the screen flags. Keeps this call's print text in is_master_mod_str.
    void wf_dwini(const rt::String& as_type);

    // Scripts of dw_2.
    virtual long dw_2_doubleclicked(long row, const rt::DwObject& dwo);
    virtual long dw_2_rbuttondown();

    // The screen size the layout follows, in pixels; pinned by tests, else the primary screen's.
    void pin_screen_size(std::optional<QSize> pixels) { pinned_screen_ = pixels; }

private:
    std::optional<QSize> pinned_screen_;
};

}  // namespace queries

// The generic maintenance sheet: a command toolbar, a form and a list over one shared row
// buffer (the form is the primary of the share), and the commands every maintenance sheet has:
// add, delete, save, refresh, approve and close. It knows no table of its own; its heir chooses
// the data objects when it opens.
//
// Commands arrive as user events triggered by name, without arguments, from the toolbar `uo_1`
// and the list's right-click menu. Every database call runs on the host's `sqlca`. Pending rows
// live in the shared buffer until ue_save; ue_refresh and ue_close drop them without asking.
#pragma once

#include <QSize>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"
#include "sheets/pub_s_report_quov.h"

class uo_sheet_toolbar_quov;

namespace sheets {

class w_master_quov;

// The sheet's list: its events are scripts of the sheet.
class sheet_grid : public rt::DataWindowControl {
public:
    sheet_grid(w_master_quov* sheet, std::string name);
    long itemfocuschanged(long row, const rt::DwObject& dwo) override;
    long rowfocuschanged(long currentrow) override;
    long doubleclicked(long xpos, long ypos, long row, const rt::DwObject& dwo) override;
    long rbuttondown(long xpos, long ypos, long row, const rt::DwObject& dwo) override;

private:
    w_master_quov* sheet_;
};

// The sheet's form: its events are scripts of the sheet.
class sheet_form : public rt::DataWindowControl {
public:
    sheet_form(w_master_quov* sheet, std::string name);
    long itemchanged(long row, const rt::DwObject& dwo, const std::string& text) override;
    long editchanged(long row, const rt::DwObject& dwo, const std::string& text) override;
    long buttonclicked(long row, long actionreturncode, const rt::DwObject& dwo) override;
    long rowfocuschanged(long currentrow) override;

private:
    w_master_quov* sheet_;
};

class w_master_quov : public rt::Sheet {
public:
    static constexpr std::string_view rt_class = "w_master_quov";
    w_master_quov();
    std::string_view ClassName() const override { return rt_class; }

    // Controls in creation order (the window's control list); owned by the window.
    uo_sheet_toolbar_quov* uo_1;
    rt::DataWindowControl* dw_condition;  // a condition area the module never uses: no data object, height 0
    sheet_form* dw_freeform;
    sheet_grid* dw_grid;

    // "1" keeps dw_condition at its height in the layout; anything else collapses it.
    rt::String is_show_head = "";
    // The form's height in the layout when greater than 0 (layout units); set per mode.
    long il_freeform_height = 0;
    long il_grid_height = 0;  // declared; nothing reads or writes it
    // Main name and template of the column layout rows: the sheet's title and "默认".
    rt::String is_sheetname = "";
    rt::String is_tempname = "";
    // Print Modify text built by wf_dwini; grows by one set of print assignments per call.
    rt::String is_master_mod_str = "";
    // The report record ue_print fills and hands to the preview (which keeps a copy).
    pub_s_report_quov str_report;
    rt::String is_create = "";
    rt::String is_destroy = "";
    rt::String is_pre_sort_name = "";  // direction of the last header sort

    long open() override;
    // Lays the strips out by the size of the screen; the arguments are not read.
    long resize(unsigned long sizetype, long newwidth, long newheight) override;

    // User events, declared under their names.
    virtual void ue_new();
    virtual void ue_delsheet();
    virtual void ue_save();
    virtual void ue_refresh();
    virtual void ue_confirm();
    virtual void ue_retrieve();
    virtual void ue_option();  // column set-up dialog hand-over
    virtual void ue_browse();
    virtual void ue_print();  // report preview hand-over
    virtual void ue_close();

    // Applies the stored column layout of is_sheetname / is_tempname to the list: "print" the
    // accumulated print text, anything else this call's show text. Returns 1.
    int wf_dwini(const rt::String& as_type);
    // Required-field hook of ue_save and ue_confirm: 1 lets them go on, a negative value stops
    // them (the check has shown its own message). Here: always 1.
    virtual int wf_checknull();

    // Scripts of the list and the form. The sheet's own handling: the form follows the list's
    // item focus; a double-click hands the clicked object and row to ue_dwsort.
    virtual long dw_grid_itemfocuschanged(long row, const rt::DwObject& dwo);
    virtual long dw_grid_rowfocuschanged(long) { return 0; }
    virtual long dw_grid_doubleclicked(long xpos, long ypos, long row, const rt::DwObject& dwo);
    virtual long dw_grid_rbuttondown(long, long, long, const rt::DwObject&) { return 0; }
    // The list's header sort: a double-click on a column heading.
    virtual long dw_grid_ue_dwsort(const rt::DwObject& dwo, long row);
    virtual long dw_freeform_itemchanged(long, const rt::DwObject&, const std::string&) { return 0; }
    virtual long dw_freeform_editchanged(long, const rt::DwObject&, const std::string&) { return 0; }
    virtual long dw_freeform_buttonclicked(long, long, const rt::DwObject&) { return 0; }
    virtual long dw_freeform_rowfocuschanged(long) { return 0; }

    // The screen size the layout follows, in pixels; pinned by tests, else the primary screen's.
    void pin_screen_size(std::optional<QSize> pixels) { pinned_screen_ = pixels; }

protected:
    // Accepts the pending edits of the form and the list; false when one is refused.
    bool accept_edits();
    // Binds both controls to sqlca, starts them with one empty row and shares the form's buffer
    // with the list.
    void bind_controls();

private:
    std::optional<QSize> pinned_screen_;
};

}  // namespace sheets

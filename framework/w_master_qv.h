// The root of the module's window framework. Dialogs derive from w_response_qv and report sheets
// from w_sheet_qv, both heirs of this class; host windows may derive from it directly.
//
// What every heir gets:
//   - tracking limits: il_minw, il_minh, il_maxw, il_maxh (layout units, 0 or less: no limit);
//     assigning one applies all four to the window at once, so the next drag obeys them;
//   - keys: Esc triggers ue_close (an heir's override is the one that runs), F12 opens the host's
//     sign-in window with "2" unless it is open already; both read the key state, not the key;
//   - open reads the host database's edition code into is_ver (an heir that replaces open, as
//     the dialog class does, does not);
//   - services: centring, the operator-right check, and public functions for host windows (help,
//     reference checks before deletes, opening a document window, row selection, column layout
//     models kept in the host's layout table).
//
// Extending: override the system events (open, key, resize …) and call this class's member first
// to extend it, or leave the call out to replace it; override ue_close to change how the window
// closes. Heirs declare their own events by name in their constructors.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "runtime/ui/events.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"

class n_cst_help;
class nvo_winhelp;
class uo_dw;

namespace rt {
class DataWindowControl;
namespace dw {
class DataWindow;
}
}  // namespace rt

namespace framework {

class w_master_qv : public rt::Window {
public:
    static constexpr std::string_view rt_class = "w_master_qv";
    std::string_view ClassName() const override { return rt_class; }
    explicit w_master_qv(rt::WindowType type = rt::WindowType::Main);
    ~w_master_qv() override;

    // Tracking limits in layout units; 0 or less: no limit on that side.
    rt::Field<long> il_minw{0};
    rt::Field<long> il_minh{0};
    rt::Field<long> il_maxw{0};
    rt::Field<long> il_maxh{0};
    // The grant string of the last right lookup.
    rt::String is_grant_str = "";
    // The help registration made by wf_sethelp(true); none until then.
    std::unique_ptr<n_cst_help> inv_help;
    // Modify text of the last layout model applied or saved (wf_dw_model, wf_save_model); heirs
    // may keep their own layout text here too.
    rt::String is_master_modi_str = "";
    // The host database's edition: characters 7 to 9 of its DataBase_Version, lower case.
    rt::String is_ver = "";

    // ---- system events ---------------------------------------------------------------------------
    long key(rt::KeyCode key, unsigned keyflags) override;
    long open() override;
    long resize(unsigned long sizetype, long newwidth, long newheight) override;

    // ---- the class's own operations, in declaration order ------------------------------------
    // Closes the window; the one way the framework closes a window (Esc, dialog buttons).
    virtual void ue_close();
    // Centres the window in its frame's client area.
    void wf_move_center();
    // May the signed-in operator use right `ai_grant` on the function of `aw_check`? Refusals are
    // said in a message box; a refused right 1 closes `aw_check`.
    bool wf_oper_grant(rt::Window* aw_check, int ai_grant);
    // Switches the help registration on (true) or off (false): 1 switched, 0 already so,
    // -1 for a null switch.
    int wf_sethelp(std::optional<bool> ab_switch);
    // 1 when master record `as_data` of kind `as_check` is still used by business data (or the
    // kind is unknown, or a check could not run), 0 when it may be deleted.
    int wf_data_relation(const rt::String& as_check, const rt::String& as_data);
    // Opens the host document window for document number `as_sheetno` as a sheet of this window's
    // parent (the frame), through the document type table sys_t_sheet_no.
    void wf_open_sheet(const rt::String& as_sheetno);
    // Placeholder kept for host windows: always 1.
    int wf_data_security(rt::dw::DataWindow* adw_check, const rt::String& as_orgisql);
    // Runs after right 1 was granted through a grant string; heirs may replace it.
    virtual bool wf_fleet_display();
    // Placeholder kept for host windows: always 1.
    int wf_security_utility(rt::dw::DataWindow* adw_check, const rt::String& as_orgisql,
                            const rt::String& as_special_string, const rt::String& as_replace_table,
                            const rt::String& as_replace_column);
    // Selection of a list on a click on `row`, by the mouse and key state now (see the .cpp).
    int wf_dw_select(rt::DataWindowControl& adw_check, const rt::String& is_more_select, long row,
                     long il_lastclickedrow);
    // Applies the layout template (`is_sheetname`, `is_tempname`) of the host's layout table to
    // `dw_check`: visibility, position, width and header text. Always 1.
    int wf_dw_model(const rt::String& is_sheetname, const rt::String& is_tempname,
                    rt::DataWindowControl& dw_check);
    // Writes the geometry of `dw_1`'s columns into the template's existing rows; false when an
    // update failed (nothing of the save is kept then).
    bool wf_save_model(const rt::String& is_sheetname, const rt::String& is_tempname, uo_dw& dw_1);
    // Placeholder kept for host windows: always true.
    bool wf_fleet_dwdisplay(rt::dw::DataWindow* ldw_check);

protected:
    // A help object for one key event; tests give their own to see which help was asked for.
    virtual std::unique_ptr<nvo_winhelp> new_winhelp();
    // F1 alone, with Shift or with Ctrl, for heirs that offer help on F1.
    void help_keys();

private:
    void apply_limits();
};

}  // namespace framework

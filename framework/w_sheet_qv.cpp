/*
 * Implements the base class for sheets opened in the frame. The constructor binds each menu word
 * to its virtual hook, so a trigger by name reaches an heir's override. closequery lowers the host
 * frame's sheet count without refusing the close. Both export hooks go through export_focused,
 * which checks the export right, acts only on a DataWindow control that has the focus, and then
 * makes the application folder current again. wf_fullscreen_sheet applies only when the host asks
 * for full-screen sheets.
 */
#include "framework/w_sheet_qv.h"

#include <QDir>

#include "framework/oper_grant.h"
#include "host/f_export_excel.h"
#include "host/host_context.h"
#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/control.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"

namespace framework {

w_sheet_qv::w_sheet_qv() : w_master_qv(rt::WindowType::Main) {
    // ue_move takes a position, so the name-triggered call passes 0, 0 and hands its result back.
    declare_event("ue_move", [this] { return ue_move(0, 0); });
    declare_event("ue_print", [this] { ue_print(); });
    declare_event("ue_insert", [this] { ue_insert(); });
    declare_event("ue_delete", [this] { ue_delete(); });
    declare_event("ue_update", [this] { ue_update(); });
    declare_event("ue_query", [this] { ue_query(); });
    declare_event("ue_filter", [this] { ue_filter(); });
    declare_event("ue_selectdate", [this] { ue_selectdate(); });
    declare_event("ue_approve", [this] { ue_approve(); });
    declare_event("ue_other1", [this] { ue_other1(); });
    declare_event("ue_other2", [this] { ue_other2(); });
    declare_event("ue_other3", [this] { ue_other3(); });
    declare_event("ue_other4", [this] { ue_other4(); });
    declare_event("ue_dw_saveas", [this] { ue_dw_saveas(); });
    declare_event("ue_dw_to_excel", [this] { ue_dw_to_excel(); });
}

long w_sheet_qv::ue_move(long, long) {
    return 0;
}

long w_sheet_qv::key(rt::KeyCode key, unsigned keyflags) {
    // The root handles the key first, and the help keys are added only once the sheet is open.
    w_master_qv::key(key, keyflags);
    if (is_open()) help_keys();
    return 0;
}

long w_sheet_qv::closequery() {
    // Passing -1 lowers the frame's count by one, and returning 0 lets the close go ahead.
    sys_main_frame(*this).wf_sheetcount(-1);
    return 0;
}

void w_sheet_qv::ue_dw_saveas() {
    export_focused(Export::SaveAs);
}

void w_sheet_qv::ue_dw_to_excel() {
    export_focused(Export::Excel);
}

void w_sheet_qv::export_focused(Export how) {
    // Without the export right the method returns at once, and the current folder is left as it
    // is.
    if (!wf_oper_grant(this, kRightExport)) return;
    // When the focus is not on a DataWindow control, nothing is exported, but the folder below is
    // still reset.
    if (auto* dw = dynamic_cast<rt::DataWindowControl*>(rt::GetFocus())) {
        if (how == Export::SaveAs) {
            // A failure is told with its reason, as the export tells its own; a cancel is not one.
            if (dw->SaveAs() != 1 && !dw->save_as_failure().empty())
                rt::MessageBox(gvar(*this).apptitle.str(), dw->save_as_failure(), rt::Icon::StopSign);
        } else
            f_export_excel(*dw);
    }
    // The file dialogs may have changed the current folder.
    QDir::setCurrent(rt::qs(gvar(*this).appdir.str()));
}

void w_sheet_qv::wf_fullscreen_sheet() {
    if (!gvar(*this).fullscreen) return;
    // The style is read from the outer window, so the bit is removed while every other style bit
    // is kept.
    const long style = gefunc(*this).getwindowlong(outer(), pub_u_external_func::kStyleIndex);
    // The system-menu bit is cleared, whether or not it was set.
    gefunc(*this).setwindowlonga(outer(), pub_u_external_func::kStyleIndex,
                                 style & ~pub_u_external_func::kSysMenu);
    WindowState = rt::WindowState::Maximized;
}

}  // namespace framework

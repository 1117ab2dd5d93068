/*
 * Implements the root window's own behaviour: default geometry, tracking limits that follow their
 * fields, the Esc and F12 keys, and reading the database edition on open. The constructor hooks
 * each limit field so that every later change calls apply_limits. wf_oper_grant hands its work to
 * oper_grant, with hooks back into this window. help_keys builds a fresh help object for each F1
 * press through the overridable new_winhelp.
 */
#include "framework/w_master_qv.h"

#include <span>

#include "framework/oper_grant.h"
#include "host/host_context.h"
#include "host/nvo_winhelp.h"
#include "host/sys_w_login.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

namespace framework {

w_master_qv::w_master_qv(rt::WindowType type) : rt::Window(type) {
    Title = rt::String("Untitled");
    X = 846;
    Y = 372;
    Width = 2057;
    Height = 1228;
    for (rt::Field<long>* limit : {&il_minw, &il_minh, &il_maxw, &il_maxh})
        limit->on_change([this] { apply_limits(); });
    declare_event("ue_close", [this] { ue_close(); });
}

w_master_qv::~w_master_qv() = default;

void w_master_qv::apply_limits() {
    // The window converts each limit on its own axis and ignores values of 0 or less.
    set_tracking_limits(il_minw, il_minh, il_maxw, il_maxh);
}

long w_master_qv::key(rt::KeyCode, unsigned) {
    // Both checks read the live key state rather than the key argument, so each runs on its own
    // within one key event.
    if (rt::KeyDown(rt::KeyCode::Escape)) TriggerEvent("ue_close");
    if (rt::KeyDown(rt::KeyCode::F12) && sys_w_login::instance() == nullptr) {
        QPointer<sys_w_login> login;
        rt::OpenWithParm(login, rt::Parm(rt::String("2")));
    }
    return 0;
}

long w_master_qv::open() {
    // The status is not examined: a failed read or a missing row leaves the code as it was.
    sqlca(*this).select_into(
        "SELECT LOWER ( RTRIM ( LTRIM ( ISNULL ( sys_var_value , '' ) ) ) ) FROM sys_t_system WHERE "
        "sys_var_id "
        "='DataBase_Version' ",
        std::span<const rt::Value>{}, {is_ver});
    // Mid is 1-based, so a stored "abcdefghijk" gives "ghi". The query has already lower-cased and
    // trimmed the value.
    is_ver = rt::fn::Mid(is_ver, 7, 3);
    return 0;
}

long w_master_qv::resize(unsigned long, long, long) {
    return 0;
}

void w_master_qv::ue_close() {
    rt::Close(this);
}

void w_master_qv::wf_move_center() {
    center();
}

bool w_master_qv::wf_oper_grant(rt::Window* aw_check, int ai_grant) {
    OperGrantHooks hooks;
    hooks.grant_str = &is_grant_str;
    // Because the call is virtual, oper_grant reaches an heir's wf_fleet_display when the heir
    // overrides it.
    hooks.fleet_display = [this] { wf_fleet_display(); };
    return oper_grant(aw_check, ai_grant, hooks);
}

bool w_master_qv::wf_fleet_display() {
    return true;
}

int w_master_qv::wf_data_security(rt::dw::DataWindow*, const rt::String&) {
    return 1;
}

int w_master_qv::wf_security_utility(rt::dw::DataWindow*, const rt::String&, const rt::String&,
                                     const rt::String&, const rt::String&) {
    return 1;
}

bool w_master_qv::wf_fleet_dwdisplay(rt::dw::DataWindow*) {
    return true;
}

std::unique_ptr<nvo_winhelp> w_master_qv::new_winhelp() {
    return std::make_unique<nvo_winhelp>();
}

void w_master_qv::help_keys() {
    if (!rt::KeyDown(rt::KeyCode::F1)) return;
    const std::unique_ptr<nvo_winhelp> help = new_winhelp();
    const rt::String helpfile = gvar(*this).helpfile;
    // Shift is tested before Ctrl, so Shift+Ctrl+F1 asks for help on the window's Tag.
    if (rt::KeyDown(rt::KeyCode::Shift))
        help->helpkey(this, helpfile, Tag);
    else if (rt::KeyDown(rt::KeyCode::Control))
        help->helpfinder(helpfile);
    else
        help->helpcontents(helpfile);
}

}  // namespace framework

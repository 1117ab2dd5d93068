/*
 * Builds the sign-in window and checks the typed operator code and password through host::sign_in.
 * open records the window for instance(), fills in the current operator's code and puts the focus
 * on the password. wf_sign_in reports a refusal and stays open; on acceptance it updates
 * gvar.operinfo, calls on_signed_in and closes.
 */
#include "host/sys_w_login.h"

#include "host/host_context.h"
#include "host/operator_sign_in.h"
#include "host/uo_cb.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"

namespace {
QPointer<sys_w_login> g_open_login;
}

sys_w_login::sys_w_login() {
    Title = rt::String("操作员登录");
    Width = 1450;
    Height = 620;
    Center = true;

    st_oper = new rt::StaticText(this, "st_oper");
    st_oper->Text = rt::String("操作员编码:");
    st_oper->place(60, 80, 380, 72);
    sle_oper = new rt::SingleLineEdit(this, "sle_oper");
    sle_oper->place(460, 72, 900, 88);
    // Operator codes are limited to 10 characters.
    sle_oper->Limit = 10;

    st_password = new rt::StaticText(this, "st_password");
    st_password->Text = rt::String("密码:");
    st_password->place(60, 220, 380, 72);
    sle_password = new rt::SingleLineEdit(this, "sle_password");
    sle_password->place(460, 212, 900, 88);
    sle_password->setEchoMode(QLineEdit::Password);

    cb_ok = new uo_cb_ok(this, "cb_ok");
    cb_ok->place(740, 380, 265, 96);
    cb_ok->Default = true;
    cb_ok->extend_event("clicked", [this] { wf_sign_in(); });
    cb_cancel = new uo_cb_cancel(this, "cb_cancel");
    cb_cancel->place(1060, 380, 265, 96);
    cb_cancel->extend_event("clicked", [this] { rt::Close(this); });
}

sys_w_login* sys_w_login::instance() {
    return g_open_login && g_open_login->is_open() ? g_open_login.data() : nullptr;
}

long sys_w_login::open() {
    g_open_login = this;
    // When no host context is found, the code field is left as it is.
    if (const host::Context* h = host::Context::find(context())) sle_oper->Text = h->gvar.operinfo.operid;
    // The focus starts in the password field, after the filled-in code.
    sle_password->setFocus();
    return 0;
}

void sys_w_login::wf_sign_in() {
    host::Context& h = host::Context::of(*this);
    const std::string oper = sle_oper->Text().str();
    // The typed password goes straight from the field to the hash comparison.
    const host::SignInResult r = host::sign_in(h.sqlca, oper, sle_password->text().toStdString());
    // Cleared right after the check, whether or not it passed, so a retry starts with an empty
    // field.
    sle_password->clear();
    if (r.status != host::SignInStatus::Accepted) {
        // UnknownOperator and PasswordMustBeReset get their own texts; every other refusal is
        // reported as a wrong password.
        const char* text = r.status == host::SignInStatus::UnknownOperator ? "没有这个操作员！"
                           : r.status == host::SignInStatus::PasswordMustBeReset
                               ? "该操作员的密码需要重新设置，请与系统管理员联系！"
                               : "密码不正确！";
        h.app.dialogs().MessageBox(h.gvar.apptitle.str(), text, rt::Icon::Exclamation, rt::Buttons::OK, 1);
        return;
    }
    // gvar.operinfo is set before on_signed_in runs, so the callback already sees the new
    // operator.
    h.gvar.operinfo = r.oper;
    signed_in_ = true;
    // on_signed_in may be unset; the window closes either way.
    if (on_signed_in) on_signed_in(r.oper);
    rt::Close(this);
}

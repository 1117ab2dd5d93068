// The host's sign-in window. It asks for an operator code and a password and checks them against
// sa_t_operator_i (host/operator_sign_in.h). On success the signed-in operator becomes
// gvar.operinfo and the window closes; a wrong code or password is said in a message box and the
// window stays open with the password field cleared. The password field never shows what is
// typed, and the password is neither kept nor logged.
//
// The module opens it with the parameter "2" (sign in again, as another operator); the code field
// then starts with the current operator. Nothing is answered in the message object.
#pragma once

#include <QPointer>
#include <functional>

#include "host/pub_s_operinfo.h"
#include "runtime/ui/window.h"

class uo_cb_ok;
class uo_cb_cancel;
namespace rt {
class SingleLineEdit;
class StaticText;
}  // namespace rt

class sys_w_login : public rt::Response {
public:
    static constexpr std::string_view rt_class = "sys_w_login";
    std::string_view ClassName() const override { return rt_class; }

    sys_w_login();
    long open() override;

    // The open sign-in window, or nullptr (the module opens it only when none is open).
    static sys_w_login* instance();

    // Checks the fields; closes on success.
    void wf_sign_in();
    bool signed_in() const { return signed_in_; }
    // Called with the operator after a successful sign-in, before the window closes.
    std::function<void(const pub_s_operinfo&)> on_signed_in;

    rt::StaticText* st_oper;
    rt::SingleLineEdit* sle_oper;
    rt::StaticText* st_password;
    rt::SingleLineEdit* sle_password;
    uo_cb_ok* cb_ok;
    uo_cb_cancel* cb_cancel;

private:
    bool signed_in_ = false;
};

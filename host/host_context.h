// What the host application hands to the module: the shared transaction `sqlca`, the global
// settings `gvar` and the function objects `gfunc` and `gefunc`.
//
// A host context is built over one transaction and one runtime context (rt::AppContext). The
// launcher builds one over its connected transaction; a test may build several, each over its own
// runtime context and in-memory database. Every window belongs to the runtime context it was
// created in, and so to the host context built over that one: module code reaches the globals of
// its own window by naming the window (or a control on it) as the accessors' argument:
//
//     sqlca(*this).commit();                  // in a window's or a control's member function
//     gvar(*this).apptitle                    // the window's own global settings
//     gfunc(*dw_1).pub_f_xsubs(…)             // through one of the window's controls
//
// Code tied to no window (a repository, a function object the launcher calls) is handed its
// context or its transaction by its caller. The forms without an argument answer the current
// context: the one over the runtime's current context (rt::AppContext::current(); the newest of
// those built over it when a test built two). They remain for tests and for the few places that no
// window reaches.
#pragma once

#include <string>

#include "host/pub_u_external_func.h"
#include "host/pub_u_func.h"
#include "host/pub_u_global.h"
#include "host/sys_w_main_frame.h"

namespace rt {
class AppContext;
class Control;
class Transaction;
class Window;
}  // namespace rt

namespace host {

class Context {
public:
    Context(rt::Transaction& sqlca, rt::AppContext& app);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    rt::Transaction& sqlca;  // not owned: the launcher (or the test) owns the connection
    rt::AppContext& app;     // not owned: message object, dialogs, class registry
    pub_u_global gvar;
    pub_u_func gfunc;
    pub_u_external_func gefunc;
    sys_w_main_frame main_frame;     // the host frame's functions, on the frame open in `app`
    std::string last_export_folder;  // where the last Excel export was written ("" before the first)

    // The host context built over `app` (the newest living one, should a test have built two over
    // it). There must be one.
    static Context& of(const rt::AppContext& app);
    // The host context of the runtime context `w` was created in.
    static Context& of(const rt::Window& w);
    // The host context of the window `c` is on; the current one for a control on no window.
    static Context& of(const rt::Control& c);
    // The host context built over `app`, or nullptr when there is none.
    static Context* find(const rt::AppContext& app);
    // The host context over the runtime's current context.
    static Context& current();
    // True when the runtime has a current context and a host context is built over it.
    static bool has_current();
};

}  // namespace host

// The host's globals as module code names them: gvar(*this).apptitle, gfunc(*this).pub_f_xsubs(…),
// sqlca(*this).commit(); of the host context of the window given (or of the window the control
// given is on). Without an argument: of the current host context.
pub_u_global& gvar();
pub_u_global& gvar(const rt::Window& w);
pub_u_global& gvar(const rt::Control& c);
pub_u_func& gfunc();
pub_u_func& gfunc(const rt::Window& w);
pub_u_func& gfunc(const rt::Control& c);
pub_u_external_func& gefunc();
pub_u_external_func& gefunc(const rt::Window& w);
pub_u_external_func& gefunc(const rt::Control& c);
rt::Transaction& sqlca();
rt::Transaction& sqlca(const rt::Window& w);
rt::Transaction& sqlca(const rt::Control& c);
sys_w_main_frame& sys_main_frame();
sys_w_main_frame& sys_main_frame(const rt::Window& w);
sys_w_main_frame& sys_main_frame(const rt::Control& c);

// What the host application hands to the module: the shared transaction `sqlca`, the global
// settings `gvar` and the function objects `gfunc` and `gefunc`.
//
// The launcher builds one Context over its connected transaction and the runtime's AppContext and
// makes it current; windows created by class name reach it through the accessors below, as the
// runtime's windows reach the message object through rt::app(). A test may build its own Context
// (over an in-memory database); the newest context is the current one until it is destroyed.
#pragma once

#include "host/pub_u_external_func.h"
#include "host/pub_u_func.h"
#include "host/pub_u_global.h"
#include "host/sys_w_main_frame.h"

namespace rt {
class AppContext;
class Transaction;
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
    sys_w_main_frame main_frame;  // the host frame's functions, on the frame that is open

    // The newest of the contexts not yet destroyed, whatever order they go in.
    static Context& current();
    static bool has_current();
};

}  // namespace host

// The host's globals as module code names them: gvar().apptitle, gfunc().pub_f_xsubs(…),
// sqlca().commit(). All of the current host context.
pub_u_global& gvar();
pub_u_func& gfunc();
pub_u_external_func& gefunc();
rt::Transaction& sqlca();
sys_w_main_frame& sys_main_frame();

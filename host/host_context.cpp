#include "host/host_context.h"

#include <cassert>

namespace host {
namespace {
Context* g_current = nullptr;
}

Context::Context(rt::Transaction& sqlca_, rt::AppContext& app_)
    : sqlca(sqlca_), app(app_), gfunc(*this), gefunc(), previous_(g_current) {
    g_current = this;
}

Context::~Context() {
    if (g_current == this) g_current = previous_;
}

Context& Context::current() {
    assert(g_current && "no host context: the launcher (or the test) builds one first");
    return *g_current;
}

bool Context::has_current() {
    return g_current != nullptr;
}

}  // namespace host

pub_u_global& gvar() {
    return host::Context::current().gvar;
}
pub_u_func& gfunc() {
    return host::Context::current().gfunc;
}
pub_u_external_func& gefunc() {
    return host::Context::current().gefunc;
}
rt::Transaction& sqlca() {
    return host::Context::current().sqlca;
}
sys_w_main_frame& sys_main_frame() {
    return host::Context::current().main_frame;
}

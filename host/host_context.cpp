#include "host/host_context.h"

#include <cassert>
#include <vector>

namespace host {
namespace {

// The living contexts, oldest first.
std::vector<Context*>& living() {
    static std::vector<Context*> all;
    return all;
}

}  // namespace

Context::Context(rt::Transaction& sqlca_, rt::AppContext& app_)
    : sqlca(sqlca_), app(app_), gfunc(*this), gefunc() {
    living().push_back(this);
}

Context::~Context() {
    std::erase(living(), this);
}

Context& Context::current() {
    assert(!living().empty() && "no host context: the launcher (or the test) builds one first");
    return *living().back();
}

bool Context::has_current() {
    return !living().empty();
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

/*
 * Keeps a process-wide list of the living host contexts: each Context adds itself when built and
 * removes itself when destroyed, and every lookup by runtime context scans that list newest first,
 * so a later context over the same rt::AppContext hides an older one until it is destroyed. The
 * window and control forms of Context::of go through the runtime context the window belongs to,
 * and the forms without an argument go through rt::AppContext::current(). The free accessors gvar,
 * gfunc, gefunc, sqlca and sys_main_frame all forward to these lookups and share their behaviour.
 * A lookup that finds no context ends the process through no_context.
 */
#include "host/host_context.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/control.h"
#include "runtime/ui/window.h"

namespace host {
namespace {

// The living contexts, oldest first.
std::vector<Context*>& living() {
    // A function-local static is built on first use, so the list exists whenever a Context is
    // built, whatever the order of static initialisation; it holds pointers it does not own.
    static std::vector<Context*> all;
    return all;
}

// Module code asked for a host context where none is built: a fault of the program's set-up, never
// of the user's input, so it stops here with the reason rather than later on a dangling reference.
[[noreturn]] void no_context(const char* why) {
    std::fprintf(stderr, "quovane: %s\n", why);
    std::abort();
}

}  // namespace

// gfunc is handed this context while gefunc, main_frame and last_export_folder are still unbuilt,
// since members are built in declaration order; main_frame is built over the same runtime context
// as `app`.
Context::Context(rt::Transaction& sqlca_, rt::AppContext& app_)
    : sqlca(sqlca_), app(app_), gfunc(*this), gefunc(), main_frame(app_) {
    // The context is listed only after all its members are built, so find never answers a
    // half-built one.
    living().push_back(this);
}

Context::~Context() {
    // std::erase removes every entry equal to this pointer; after that, lookups over the same
    // runtime context fall back to an older context built over it, or abort when there is none.
    std::erase(living(), this);
}

Context* Context::find(const rt::AppContext& app) {
    const std::vector<Context*>& all = living();
    // The scan runs backwards, so the newest context wins: with A and then B built over one
    // runtime context, find answers B, and after B is destroyed it answers A.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (&(*it)->app == &app) return *it;
    return nullptr;
}

Context& Context::of(const rt::AppContext& app) {
    Context* found = find(app);
    if (!found)
        no_context("no host context over this runtime context: the launcher (or the test) builds one first");
    return *found;
}

Context& Context::of(const rt::Window& w) {
    return of(w.context());
}

Context& Context::of(const rt::Control& c) {
    // A control on a window resolves through that window's runtime context; a control on no window
    // falls back to current(), which aborts when there is no current host context.
    if (const rt::Window* w = c.parent_window()) return of(*w);
    return current();
}

Context& Context::current() {
    if (!rt::AppContext::has_current()) no_context("no runtime context, so no host context");
    // current() aborts in either of two cases: when the runtime has no current context, or,
    // through of(), when no host context is built over it.
    return of(rt::AppContext::current());
}

bool Context::has_current() {
    // Unlike current(), this check never aborts, so callers can test it before calling any
    // accessor without an argument.
    return rt::AppContext::has_current() && find(rt::AppContext::current()) != nullptr;
}

}  // namespace host

using host::Context;

// Every accessor below forwards to Context::current() or Context::of() and shares their abort on a
// missing context; each returned reference is into that context and is valid only while it lives.
pub_u_global& gvar() {
    return Context::current().gvar;
}
pub_u_global& gvar(const rt::Window& w) {
    return Context::of(w).gvar;
}
pub_u_global& gvar(const rt::Control& c) {
    return Context::of(c).gvar;
}
pub_u_func& gfunc() {
    return Context::current().gfunc;
}
pub_u_func& gfunc(const rt::Window& w) {
    return Context::of(w).gfunc;
}
pub_u_func& gfunc(const rt::Control& c) {
    return Context::of(c).gfunc;
}
pub_u_external_func& gefunc() {
    return Context::current().gefunc;
}
pub_u_external_func& gefunc(const rt::Window& w) {
    return Context::of(w).gefunc;
}
pub_u_external_func& gefunc(const rt::Control& c) {
    return Context::of(c).gefunc;
}
rt::Transaction& sqlca() {
    return Context::current().sqlca;
}
rt::Transaction& sqlca(const rt::Window& w) {
    return Context::of(w).sqlca;
}
rt::Transaction& sqlca(const rt::Control& c) {
    return Context::of(c).sqlca;
}
sys_w_main_frame& sys_main_frame() {
    return Context::current().main_frame;
}
sys_w_main_frame& sys_main_frame(const rt::Window& w) {
    return Context::of(w).main_frame;
}
sys_w_main_frame& sys_main_frame(const rt::Control& c) {
    return Context::of(c).main_frame;
}

/*
 * Keeps a stack of what runs now, one entry per live RunningEvent, newest at the back, and runs
 * named events through it. TriggerEvent pushes an entry for the event's object, calls the class
 * handler and then the instance extension, and pops the entry on return. PostEvent defers a
 * trigger to the event loop and checks that the target still lives first.
 */
#include "runtime/ui/events.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

namespace rt {

namespace {

struct Running {
    // A QPointer reads null once its object is deleted, so running_for skips entries whose object
    // is gone.
    QPointer<QObject> on;
    int level;
    std::vector<std::function<void()>> at_end;
};

std::vector<Running>& running() {
    static std::vector<Running> list;
    return list;
}

void (*end_hook)() = nullptr;

}  // namespace

RunningEvent::RunningEvent(QObject* on) {
    running().push_back({on, QThread::currentThread()->loopLevel(), {}});
}

RunningEvent::~RunningEvent() {
    // The callbacks are moved out and the entry popped before any runs, so each sees the list
    // without it, and one that begins a new event pushes onto a valid vector.
    const std::vector<std::function<void()>> then = std::move(running().back().at_end);
    running().pop_back();
    for (const std::function<void()>& f : then) f();
    if (end_hook) end_hook();
}

bool RunningEvent::running_from(int level) {
    // Levels never fall from an entry to the ones inside it.
    return !running().empty() && running().back().level >= level;
}

bool RunningEvent::running_for(const std::function<bool(QObject*)>& covers) {
    for (const Running& r : running())
        if (r.on && covers(r.on.data())) return true;
    return false;
}

void RunningEvent::on_end(void (*f)()) {
    end_hook = f;
}

bool RunningEvent::at_end(std::function<void()> f) {
    if (running().empty()) return false;
    running().back().at_end.push_back(std::move(f));
    return true;
}

long EventTarget::TriggerEvent(std::string_view name) {
    auto it = events_.find(name);
    if (it == events_.end()) return -1;
    const RunningEvent running_now(event_object());
    // Copies: a handler may redeclare or extend events of its own object while it runs.
    Handler cls = it->second.cls;
    Handler instance = it->second.instance;
    long rv = cls ? cls() : 0;
    if (instance) {
        // Saved and restored so a nested TriggerEvent on the same object leaves the outer
        // extension's AncestorReturnValue intact.
        const long saved = ancestor_rv_;
        ancestor_rv_ = rv;
        rv = instance();
        ancestor_rv_ = saved;
    }
    return rv;
}

void EventTarget::PostEvent(std::string_view name) {
    // Only a weak reference is captured: once the object is destroyed the lock yields null, and
    // the destructor sets the flag false first, so `this` is never touched after deletion.
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(0, [this, alive, n = std::string(name)] {
        const auto a = alive.lock();
        if (a && *a && takes_posted_events()) TriggerEvent(n);
    });
}

bool EventTarget::declares_event(std::string_view name) const {
    return events_.find(name) != events_.end();
}

void EventTarget::declare_event(std::string name, Handler h) {
    events_[std::move(name)].cls = std::move(h);
}

void EventTarget::extend_event(std::string name, Handler h) {
    events_[std::move(name)].instance = std::move(h);
}

}  // namespace rt

// Events by name and script-style properties, shared by windows, controls, user objects and menus.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class QObject;

namespace rt {

// What of the runtime runs now on the GUI thread: each event run by TriggerEvent and each modal
// call of the Qt dialog service (a message box, a response window's run …), from its start to its
// end, with the object it runs for (a window, a control's widget, the window whose menu an item is
// in; none for an object of no window) and the level of Qt's nested event loops it began at
// (QThread::loopLevel). The windows read it: a close a job put off waits until every event begun
// at the job's loop level or deeper has returned, and a closed window is deleted only once nothing
// runs for it or for anything in it. Entries nest, the newest innermost.
class RunningEvent {
public:
    explicit RunningEvent(QObject* on);
    ~RunningEvent();
    RunningEvent(const RunningEvent&) = delete;
    RunningEvent& operator=(const RunningEvent&) = delete;

    // Whether something began at event-loop level `level` or deeper and runs still.
    static bool running_from(int level);
    // Whether something runs for an object that `covers` answers true for.
    static bool running_for(const std::function<bool(QObject* on)>& covers);
    // `f` is called each time an entry ends, after it has left the list (one hook, the windows').
    static void on_end(void (*f)());
    // Runs `f` as the innermost entry running now ends (however it ends: a return, an
    // exception), once it has left the list; false, and nothing, when none runs. For what a
    // script opens and should close before its event returns.
    static bool at_end(std::function<void()> f);
};

// An object whose events are reached by name. A class declares each event it handles in its
// constructor, usually as a lambda that calls a virtual member, so that a descendant's override
// runs in its place; a descendant that wants the ancestor's script first calls the base member
// at the top of its override. An instance may extend an event (a script written on one control
// of a window): the extension runs after the class's handler and can read its result through
// AncestorReturnValue().
class EventTarget {
public:
    using Handler = std::function<long()>;

    EventTarget() : alive_(std::make_shared<bool>(true)) {}
    EventTarget(const EventTarget&) = delete;
    EventTarget& operator=(const EventTarget&) = delete;
    virtual ~EventTarget() { *alive_ = false; }

    // Runs the event now. A name that is not declared does nothing and returns -1 (no error);
    // otherwise the event's return value (0 for events without one).
    long TriggerEvent(std::string_view name);
    // Runs the event once, after the event that is running now has returned (through the event
    // loop). Posting to an undeclared name does nothing when it comes due, and a post to an
    // object that is gone or no longer takes events (a closed window) is dropped.
    void PostEvent(std::string_view name);

    bool declares_event(std::string_view name) const;
    // The class handler's result while an instance extension runs.
    long AncestorReturnValue() const { return ancestor_rv_; }

    // Declares or replaces the class's handler of an event.
    void declare_event(std::string name, Handler h);
    template <class F>
    requires std::is_void_v<std::invoke_result_t<F>>
    void declare_event(std::string name, F f) {
        declare_event(std::move(name), Handler([f = std::move(f)]() mutable -> long {
                          f();
                          return 0;
                      }));
    }
    // Adds the instance's script to an event; it runs after the class's handler. Declares the
    // event when the class does not.
    void extend_event(std::string name, Handler h);
    template <class F>
    requires std::is_void_v<std::invoke_result_t<F>>
    void extend_event(std::string name, F f) {
        extend_event(std::move(name), Handler([f = std::move(f)]() mutable -> long {
                         f();
                         return 0;
                     }));
    }

protected:
    // Whether posted events may still run on this object.
    virtual bool takes_posted_events() const { return true; }
    // The Qt object its events run for (RunningEvent), or nullptr.
    virtual QObject* event_object() { return nullptr; }

private:
    struct Entry {
        Handler cls;
        Handler instance;
    };
    std::map<std::string, Entry, std::less<>> events_;
    long ancestor_rv_ = 0;
    std::shared_ptr<bool> alive_;
};

// A property written like a script property (`cb_save->Enabled = false;`): reading and writing
// go through the owner's getter and setter, so the screen follows every assignment.
template <class T>
class Prop {
public:
    Prop(std::function<T()> get, std::function<void(const T&)> set)
        : get_(std::move(get)), set_(std::move(set)) {}
    Prop(const Prop&) = delete;
    Prop& operator=(const Prop& other) {
        set_(other.get_());
        return *this;
    }
    Prop& operator=(const T& v) {
        set_(v);
        return *this;
    }
    operator T() const { return get_(); }
    T operator()() const { return get_(); }

private:
    std::function<T()> get_;
    std::function<void(const T&)> set_;
};

// A plain stored property with a change hook.
template <class T>
class Field {
public:
    explicit Field(T init = T{}, std::function<void()> changed = {})
        : v_(std::move(init)), changed_(std::move(changed)) {}
    Field(const Field&) = delete;
    Field& operator=(const T& v) {
        v_ = v;
        if (changed_) changed_();
        return *this;
    }
    operator const T&() const { return v_; }
    const T& operator()() const { return v_; }
    void on_change(std::function<void()> f) { changed_ = std::move(f); }

private:
    T v_;
    std::function<void()> changed_;
};

}  // namespace rt

// A clerk who goes on using the program while its jobs run, and what the jobs may not do meanwhile.
//
// The clerk acts through the window system, as a person does: mouse clicks at random places of the
// windows' buttons, lists and pages, keys in a window, close requests of a window (the window
// system's close, not a call on the window). A seeded generator chooses what and when; a timer with
// no interval gives it a turn whenever events run, so within every step of a job that runs events
// and between the jobs, also within a job that one of its own clicks began.
//
// Message boxes are the test's to answer (support::JobDialogs clicks the script's answer): the clerk
// leaves them alone, but goes on acting in their event loops.
//
// JobRules watches every job as it begins and ends (the dialog service's jobs, and the host's
// progress display of an import, which is no job of the dialog service) and notes each fault:
//   - a job begun while another runs;
//   - a window open when a job began that is closed or destroyed before the job's end;
//   - input the clerk sent during a job that reached a window other than the job's box;
//   - a job's display that left the screen after showing, before its job's end;
//   - a job's display off the screen while the job says what the test requires it shown for
//     (shown_while: a print's wait for its server's answer, say).
// It keeps the texts the jobs' displays were seen on the screen with. Closes the clerk asked of a
// held window during a job are listed for the test to see carried out once the jobs are over.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTabBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/progress_display.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/window.h"
#include "support/box_deadline.h"
#include "support/job_dialogs.h"
#include "support/real_input.h"

namespace clerk_test {

// A widget as a failure names it.
using support::describe;

// A click as support::mouse_click makes it, whose release goes only to a window still there: the
// events run between the press and the release may carry out a close asked during a job, and the
// window goes with it.
inline void click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    const QPointer<QWindow> win(support::detail::window_of(w));
    const QPointF local = QPointF(w->mapTo(w->window(), p));
    const QPointF global = QPointF(w->mapToGlobal(p));
    qt_handleMouseEvent(win, local, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier,
                        support::detail::next_timestamp(1000));
    if (win)
        qt_handleMouseEvent(win, local, global, button, button, QEvent::MouseButtonPress, Qt::NoModifier,
                            support::detail::next_timestamp(1));
    QCoreApplication::processEvents();
    if (win)
        qt_handleMouseEvent(win, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease,
                            Qt::NoModifier, support::detail::next_timestamp(1));
    QCoreApplication::processEvents();
}

inline void click(QWidget* w) {
    click(w, w->rect().center());
}

class JobRules final : public QObject {
public:
    explicit JobRules(support::JobDialogs& dialogs) : dialogs_(dialogs) {
        dialogs_.on_begin = [this](const std::string& title, rt::JobBox* box) { begin(title, box, nullptr); };
        dialogs_.on_end = [this] { end_dialog_job(); };
        // Installed before any job's guard: the guard's filter, installed as a job begins, comes
        // first, and what reaches this one has passed it.
        qApp->installEventFilter(this);
    }
    ~JobRules() override {
        qApp->removeEventFilter(this);
        dialogs_.on_begin = {};
        dialogs_.on_end = {};
    }
    JobRules(const JobRules&) = delete;
    JobRules& operator=(const JobRules&) = delete;

    std::vector<std::string> faults;
    // Jobs begun so far.
    int begun = 0;
    // What a job that says it (its display's text) must show on the screen, or nothing.
    std::function<bool(const std::string& text)> shown_while;
    // The texts the jobs' displays were seen on the screen with, each once, in order.
    std::vector<std::string> seen_shown;

    bool running() const { return !jobs_.empty(); }
    std::string running_job() const { return jobs_.empty() ? std::string() : jobs_.back().what; }
    // Whether a running job holds `w` (it was open when the job began).
    bool holds(const rt::Window* w) const {
        for (const Job& job : jobs_)
            for (const Held& h : job.held)
                if (h.window == w) return true;
        return false;
    }
    // The clerk sends input (nested, when a job it began lets it act again).
    void acting(bool on) { acting_ += on ? 1 : -1; }

    // What must hold at every moment of a running job.
    void check() {
        for (Job& job : jobs_) {
            check_held(job, "while it ran");
            QWidget* display = job.display;
            const auto* box = dynamic_cast<const rt::JobBox*>(display);
            const std::string text = box ? box->text().toStdString() : std::string();
            if (display && display->isVisible()) {
                job.shown = true;
                if (std::find(seen_shown.begin(), seen_shown.end(), text) == seen_shown.end())
                    seen_shown.push_back(text);
            } else if (job.shown && !job.display_fault) {
                job.display_fault = true;
                fault("the display of the job “" + job.what + "” left the screen before the job's end");
            } else if (shown_while && shown_while(text) && !job.display_fault) {
                job.display_fault = true;
                fault("the display of the job “" + job.what + "” was not on the screen while it said “" +
                      text + "”");
            }
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                // The import's progress display: a job from its showing to its destruction.
                if (auto* display = dynamic_cast<host::ProgressDisplay*>(receiver);
                    display && !displays_.contains(display)) {
                    displays_.insert(display);
                    begin("导入（进度显示）", display, display);
                    QObject::connect(display, &QObject::destroyed, this, [this, display] {
                        displays_.erase(display);
                        end_display_job(display);
                    });
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::Shortcut:
                if (acting_ > 0 && running() && !to_a_job_box(receiver))
                    fault("the clerk's input (" + input_name(event->type()) + ") reached " +
                          describe(receiver) + " while the job “" + running_job() + "” ran");
                break;
            default: break;
        }
        return false;
    }

private:
    struct Held {
        QPointer<rt::Window> window;
        std::string name;
    };
    struct Job {
        std::string what;
        std::vector<Held> held;
        QPointer<QWidget> display;
        const void* id = nullptr;  // the host's progress display that stands for the job, or none
        bool shown = false;
        bool display_fault = false;
        bool held_fault = false;
    };

    static std::string input_name(QEvent::Type t) {
        switch (t) {
            case QEvent::MouseButtonPress: return "mouse press";
            case QEvent::MouseButtonRelease: return "mouse release";
            case QEvent::MouseButtonDblClick: return "double click";
            case QEvent::KeyPress: return "key press";
            case QEvent::KeyRelease: return "key release";
            case QEvent::Wheel: return "wheel";
            case QEvent::ContextMenu: return "context menu";
            case QEvent::Shortcut: return "shortcut";
            default: return "event " + std::to_string(t);
        }
    }

    static bool to_a_job_box(QObject* receiver) {
        for (QObject* at = receiver; at; at = at->parent()) {
            if (at->isWidgetType())
                return dynamic_cast<rt::JobBox*>(static_cast<QWidget*>(at)->window()) != nullptr;
            if (at->isWindowType()) {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->windowHandle() == at) return dynamic_cast<rt::JobBox*>(top) != nullptr;
                return false;
            }
        }
        return false;
    }

    void fault(std::string what) { faults.push_back(std::move(what)); }

    void begin(const std::string& what, QWidget* display, const void* id) {
        ++begun;
        if (!jobs_.empty()) fault("the job “" + what + "” began while “" + jobs_.back().what + "” ran");
        Job job{what, {}, display, id};
        for (QWidget* w : QApplication::allWidgets())
            if (auto* window = dynamic_cast<rt::Window*>(w); window && window->is_open())
                job.held.push_back({window, describe(window)});
        jobs_.push_back(std::move(job));
    }
    void check_held(Job& job, const char* when) {
        for (const Held& h : job.held) {
            if (job.held_fault || (h.window && h.window->is_open())) continue;
            job.held_fault = true;
            fault(h.name + " went " + when + " the job “" + job.what + "” (it was open as the job began)");
        }
    }
    void end(std::size_t at) {
        Job& job = jobs_[at];
        check_held(job, "before the end of");
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void end_dialog_job() {
        for (std::size_t i = jobs_.size(); i-- > 0;)
            if (!jobs_[i].id) return end(i);
    }
    void end_display_job(const void* id) {
        for (std::size_t i = jobs_.size(); i-- > 0;)
            if (jobs_[i].id == id) return end(i);
    }

    support::JobDialogs& dialogs_;
    std::vector<Job> jobs_;  // running, the first outermost
    std::set<const void*> displays_;
    int acting_ = 0;
};

class Clerk final : public QObject {
public:
    Clerk(JobRules& rules, std::uint32_t seed) : rules_(rules), random_(seed) {
        turns_.setInterval(0);
        QObject::connect(&turns_, &QTimer::timeout, this, [this] { turn(); });
    }

    // What the clerk leaves alone (a widget, or a whole window when given its top-level widget).
    std::function<bool(QWidget*)> spare;
    // While set, the clerk acts only within jobs: the test's own input that begins a job goes
    // through undisturbed (a window the clerk closed between a press and its release would be gone
    // under the test's click).
    bool quiet = false;

    // Closes asked of a window a running job held that did not close at once.
    std::vector<QPointer<rt::Window>> closes_waiting;
    // What it did, in order.
    std::vector<std::string> done;

    void start() {
        stopped_ = false;
        start_ = std::chrono::steady_clock::now();
        turns_.start();
    }
    void stop() {
        stopped_ = true;
        turns_.stop();
    }

    // What it did, a line each, for a failure's message.
    std::string story() const {
        std::string out;
        for (const std::string& s : done) out += "  " + s + "\n";
        return out;
    }

private:
    // In what share of its turns the clerk acts: during a job, between the jobs (percent).
    static constexpr int kDuringJobs = 60;
    static constexpr int kBetweenJobs = 25;

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void turn() {
        rules_.check();
        if (stopped_) return;
        // A pop-up menu its right click opened between the jobs (a window's own, run in a loop of
        // its own) is dismissed first, as a person dismisses it.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            note("Esc on the pop-up " + describe(popup));
            support::key_click(popup, Qt::Key_Escape);
            return;
        }
        if (quiet && !rules_.running()) return;
        // Within an act (its clicks run events) the clerk acts again only in a job that the act
        // began.
        if (!begun_at_act_.empty() && !(rules_.running() && rules_.begun > begun_at_act_.back())) return;
        if (below(100) >= (rules_.running() ? kDuringJobs : kBetweenJobs)) return;
        // Started again, the timer is one the event loop is not running now, so that it gives the
        // clerk turns within a job that this very act begins.
        turns_.start();
        begun_at_act_.push_back(rules_.begun);
        rules_.acting(true);
        act();
        rules_.acting(false);
        begun_at_act_.pop_back();
        rules_.check();
    }

    bool left_alone(QWidget* w) const {
        return !w || qobject_cast<QMessageBox*>(w->window()) || (spare && (spare(w) || spare(w->window())));
    }

    // What a click may land on: buttons, lists and pages, edits, tabs, sheets, windows.
    std::vector<QWidget*> clickable() const {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::allWidgets()) {
            if (!w->isVisible() || !w->window()->isVisible() || left_alone(w)) continue;
            if (qobject_cast<QMenu*>(w->window()) || qobject_cast<QMenuBar*>(w)) continue;
            auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
            if (qobject_cast<QAbstractButton*>(w) || (area && area->viewport() == w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QTabBar*>(w) || qobject_cast<QMdiSubWindow*>(w) ||
                dynamic_cast<rt::Window*>(w) || w->isWindow())
                out.push_back(w);
        }
        return out;
    }
    std::vector<QWidget*> windows() const {
        std::vector<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMenu*>(w) && !left_alone(w)) out.push_back(w);
        return out;
    }

    void note(const std::string& what) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        const std::string during =
            rules_.running() ? " during “" + rules_.running_job() + "”" : " between jobs";
        done.push_back(std::to_string(ms.count()) + " ms: " + what + during);
        // As it happens too, for a run that does not live to tell it.
        if (std::getenv("QUOVANE_CLERK_VERBOSE")) std::fprintf(stderr, "clerk: %s\n", done.back().c_str());
    }

    void act() {
        const int kind = below(100);
        if (kind < 55) {
            const std::vector<QWidget*> targets = clickable();
            if (targets.empty()) return;
            QWidget* w = targets[static_cast<std::size_t>(below(static_cast<int>(targets.size())))];
            const QPoint at(below(std::max(1, w->width())), below(std::max(1, w->height())));
            const Qt::MouseButton button = below(10) == 0 ? Qt::RightButton : Qt::LeftButton;
            note(std::string(button == Qt::RightButton ? "right click on " : "click on ") + describe(w));
            click(w, at, button);
            return;
        }
        const std::vector<QWidget*> targets = windows();
        if (targets.empty()) return;
        QWidget* top = targets[static_cast<std::size_t>(below(static_cast<int>(targets.size())))];
        if (kind < 85) {
            struct Key {
                int key;
                Qt::KeyboardModifiers mods;
                const char* name;
            };
            static const Key keys[] = {
                {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
                {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
                {Qt::Key_Down, Qt::NoModifier, "Down"},
                {Qt::Key_Right, Qt::NoModifier, "Right"},
                {Qt::Key_Tab, Qt::NoModifier, "Tab"},
                {Qt::Key_Space, Qt::NoModifier, "Space"},
                {Qt::Key_Return, Qt::NoModifier, "Return"},
                {Qt::Key_Escape, Qt::NoModifier, "Esc"},
                {Qt::Key_A, Qt::NoModifier, "a"},
                {Qt::Key_F4, Qt::ControlModifier, "Ctrl+F4"},
            };
            const Key& k = keys[below(static_cast<int>(std::size(keys)))];
            note(std::string("key ") + k.name + " in " + describe(top));
            support::key_click(top, k.key, k.mods);
            return;
        }
        auto* window = dynamic_cast<rt::Window*>(top);
        const QPointer<rt::Window> held = window && rules_.holds(window) ? window : nullptr;
        note("close request of " + describe(top));
        support::close_request(top);
        if (held && held->is_open()) closes_waiting.push_back(held);
    }

    JobRules& rules_;
    std::mt19937 random_;
    QTimer turns_;
    bool stopped_ = true;
    std::vector<int> begun_at_act_;  // the jobs begun as each act under way began
    std::chrono::steady_clock::time_point start_;
};

}  // namespace clerk_test

// What a running job keeps from the windows under it (see job_guard.h).
#include "runtime/ui/job_guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "runtime/ui/window.h"

namespace rt {

namespace {

// The person's input: what a click, a key, the wheel, a touch, a pen or a drop brings.
bool is_input(QEvent::Type t) {
    switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        default: return false;
    }
}

// The widget an event for `receiver` is meant for: the receiver itself, the widget a top-level
// window of the window system stands for, or the nearest widget above an action or shortcut.
QWidget* widget_of(QObject* receiver) {
    for (QObject* at = receiver; at; at = at->parent()) {
        if (at->isWidgetType()) return static_cast<QWidget*>(at);
        if (at->isWindowType()) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == at) return top;
            return nullptr;
        }
    }
    return nullptr;
}

bool within(const QWidget* w, const QWidget* box) {
    return w && box && (w == box || box->isAncestorOf(w));
}

// Every window of the program that is open now.
std::vector<Window*> open_windows() {
    std::vector<Window*> out;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* window = dynamic_cast<Window*>(w); window && window->is_open()) out.push_back(window);
    return out;
}

// The modal boxes on the screen now.
std::vector<QPointer<QWidget>> standing_modals() {
    std::vector<QPointer<QWidget>> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isModal() && w->isVisible()) out.emplace_back(w);
    return out;
}

// The guards up, the first one outermost, and the one filter of the application's events that acts
// for them all while any is up.
class InputGate final : public QObject {
public:
    std::vector<JobGuard*> guards;

    void add(JobGuard* g) {
        if (guards.empty()) qApp->installEventFilter(this);
        guards.push_back(g);
    }
    void remove(JobGuard* g) {
        std::erase(guards, g);
        if (!guards.empty()) return;
        qApp->removeEventFilter(this);
        // Presses dropped and not let go before the last job's end: their releases come to the
        // widgets as they would without a job (a widget that had no press ignores it).
        dropped_ = {};
        for (auto& [context, fn] : std::exchange(waiting, {}))
            if (context) QTimer::singleShot(0, context.data(), std::move(fn));
    }

    // What waits for the jobs' end (after_jobs).
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event == letting_go_) return false;
        const QEvent::Type t = event->type();
        if (is_input(t)) return !reaches_a_job(receiver) && !ends_an_earlier_press(receiver, event);
        // Another window of the program made active (a click on it, the window manager's doing)
        // hands the focus back to the job's box, as a modal box keeps it.
        if (t == QEvent::WindowActivate && receiver->isWidgetType() && !reaches_a_job(receiver)) {
            if (QWidget* box = shown_box()) {
                QTimer::singleShot(0, box, [box = QPointer<QWidget>(box)] {
                    if (box && box->isVisible()) box->activateWindow();
                });
            }
        }
        return false;
    }

private:
    // The box of the innermost job that shows one.
    QWidget* shown_box() const {
        for (auto it = guards.rbegin(); it != guards.rend(); ++it)
            if (QWidget* box = (*it)->box(); box && box->isVisible()) return box;
        return nullptr;
    }
    bool reaches_a_job(QObject* receiver) const {
        const QWidget* target = widget_of(receiver);
        if (!target) return false;
        for (const JobGuard* g : guards)
            if (within(target, g->box())) return true;
        // A modal box raised while the jobs run (a message a script shows from an event of a job)
        // takes its answer; one that stood when any of them began is under that job.
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !within(target, modal)) return false;
        return std::none_of(guards.begin(), guards.end(),
                            [modal](const JobGuard* g) { return g->stood_before(modal); });
    }

    // Input the jobs drop, other than what reaches them: presses are noted, and the releases of
    // presses noted are dropped. True for what ends an input begun before the jobs (a release of a
    // button or a key pressed then): it goes on, to a widget that lets go without acting on it.
    bool ends_an_earlier_press(QObject* receiver, QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                dropped_.buttons |= static_cast<QMouseEvent*>(event)->button();
                return false;
            case QEvent::NonClientAreaMouseButtonPress:
            case QEvent::NonClientAreaMouseButtonDblClick:
                dropped_.frame_buttons |= static_cast<QMouseEvent*>(event)->button();
                return false;
            case QEvent::MouseButtonRelease: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (!earlier(dropped_.buttons, e->button())) return false;
                // A window of the window system passes it on to the widget that has the press; the
                // widget gets it off itself.
                if (!receiver->isWidgetType()) return true;
                let_go(static_cast<QWidget*>(receiver), *e);
                return false;
            }
            case QEvent::NonClientAreaMouseButtonRelease:
                return earlier(dropped_.frame_buttons, static_cast<QMouseEvent*>(event)->button());
            case QEvent::ShortcutOverride:  // a press a shortcut may take: no KeyPress follows then
            case QEvent::KeyPress: {
                // A key held since before the job repeats its press: its release ends the earlier one.
                auto* e = static_cast<QKeyEvent*>(event);
                if (!e->isAutoRepeat()) dropped_.keys.insert(e->key());
                return false;
            }
            case QEvent::KeyRelease: {
                auto* e = static_cast<QKeyEvent*>(event);
                if (e->isAutoRepeat() || dropped_.keys.erase(e->key()) > 0) return false;
                if (auto* b = qobject_cast<QAbstractButton*>(receiver); b && b->isDown()) b->setDown(false);
                return true;
            }
            case QEvent::TouchBegin: dropped_.touch = true; return false;
            case QEvent::TouchEnd:
            case QEvent::TouchCancel: return !std::exchange(dropped_.touch, false);
            case QEvent::TabletPress:
                dropped_.pen_buttons |= static_cast<QTabletEvent*>(event)->button();
                return false;
            case QEvent::TabletRelease:
                return earlier(dropped_.pen_buttons, static_cast<QTabletEvent*>(event)->button());
            default: return false;
        }
    }

    // Whether the release of `b` ends a press from before the jobs: not one of the presses noted
    // in `dropped`, which it takes off the list.
    static bool earlier(Qt::MouseButtons& dropped, Qt::MouseButton b) {
        const bool noted = dropped.testFlag(b);
        dropped &= ~b;
        return !noted;
    }

    // Delivers the release `e` to `w` away from it, as when the person slides off a widget before
    // letting go: a button lets go without a click, a list without choosing, a scroll bar stops.
    void let_go(QWidget* w, const QMouseEvent& e) {
        const QPointF away(-1, -1);
        QMouseEvent release(QEvent::MouseButtonRelease, away, w->mapTo(w->window(), away),
                            w->mapToGlobal(away), e.button(), e.buttons(), e.modifiers(), e.pointingDevice());
        letting_go_ = &release;
        QCoreApplication::sendEvent(w, &release);
        letting_go_ = nullptr;
    }

public:
    const QEvent* letting_go() const { return letting_go_; }

private:
    struct Dropped {
        Qt::MouseButtons buttons, frame_buttons, pen_buttons;
        std::set<int> keys;
        bool touch = false;
    };
    Dropped dropped_;
    const QEvent* letting_go_ = nullptr;
};

InputGate& gate() {
    static auto* g = new InputGate;
    return *g;
}

}  // namespace

JobGuard::JobGuard()
    : hold_(std::make_unique<WindowHold>(open_windows())), modals_before_(standing_modals()) {
    gate().add(this);
}

JobGuard::~JobGuard() {
    gate().remove(this);
    // The closes asked for meanwhile are carried out from the event loop, once the event that began
    // the job has returned to it.
    hold_.reset();
}

void JobGuard::admit(QWidget* box) {
    box_ = box;
}

bool JobGuard::lets_go(const QEvent& e) {
    return &e == gate().letting_go();
}

bool JobGuard::stood_before(const QWidget* modal) const {
    return std::any_of(modals_before_.begin(), modals_before_.end(),
                       [modal](const QPointer<QWidget>& m) { return m == modal; });
}

bool job_running() {
    return !gate().guards.empty();
}

void after_jobs(QObject* context, std::function<void()> fn) {
    if (!job_running()) {
        QTimer::singleShot(0, context, std::move(fn));
        return;
    }
    gate().waiting.emplace_back(context, std::move(fn));
}

}  // namespace rt

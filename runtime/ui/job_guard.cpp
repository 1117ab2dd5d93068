// What a running job keeps from the windows under it (see job_guard.h).
#include "runtime/ui/job_guard.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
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
        for (auto& [context, fn] : std::exchange(waiting, {}))
            if (context) QTimer::singleShot(0, context.data(), std::move(fn));
    }

    // What waits for the jobs' end (after_jobs).
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (is_input(t)) return !reaches_a_job(receiver);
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
        // A modal box raised while a job runs (a message a script shows from an event of the job)
        // takes its answer.
        const QWidget* modal = QApplication::activeModalWidget();
        return modal && modal != guards.front()->modal_before() && within(target, modal);
    }
};

InputGate& gate() {
    static auto* g = new InputGate;
    return *g;
}

}  // namespace

JobGuard::JobGuard()
    : hold_(std::make_unique<WindowHold>(open_windows())), modal_before_(QApplication::activeModalWidget()) {
    gate().add(this);
}

JobGuard::~JobGuard() {
    gate().remove(this);
    // The closes asked for meanwhile are carried out from the event loop, once the job's code has
    // returned.
    hold_.reset();
}

void JobGuard::admit(QWidget* box) {
    box_ = box;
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

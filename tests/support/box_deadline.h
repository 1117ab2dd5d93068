// A message box that a test's dialog service answers with a person's click, watched until it has
// gone: one still on the screen after a while fails the test, saying what stood there, and is
// ended, so that the test goes on instead of standing in the box's event loop until the run's own
// limit. Should that loop run nothing any more (a filter of the program that drops every event, a
// handler that never returns), a thread of the deadline's own ends the run with a failure a while
// later, saying what the program's thread last saw. Also how a failure names a widget, and what
// stands on the screen around a box.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/ui/window.h"

namespace support {

// A widget as a failure names it: its class (a window's own), its name, text or title, its window.
inline std::string describe(const QObject* o) {
    if (!o) return "(gone)";
    std::string out = o->metaObject()->className();
    QString name = o->objectName();
    const auto* widget = qobject_cast<const QWidget*>(o);
    if (widget && widget->isWindow() && name.isEmpty()) name = widget->windowTitle();
    if (const auto* b = qobject_cast<const QAbstractButton*>(o); b && !b->text().isEmpty()) name = b->text();
    if (const auto* t = qobject_cast<const QToolButton*>(o); t && t->defaultAction())
        name = t->defaultAction()->text();
    if (const auto* w = dynamic_cast<const rt::Window*>(o)) {
        out = std::string(w->ClassName());
        name = QString::fromStdString(w->Title().str());
    }
    if (!name.isEmpty()) out += " “" + name.toStdString() + "”";
    if (widget && widget->window() != widget) out += " in " + describe(widget->window());
    return out;
}

// What stands on the screen around `box`, a line each: its text and buttons, the active modal
// widget, the active window, the focus widget and the pop-up.
inline std::string what_stands(const QMessageBox& box) {
    std::string buttons;
    for (QAbstractButton* b : box.buttons()) {
        if (!buttons.empty()) buttons += ", ";
        buttons += b->text().toStdString();
    }
    const auto named = [](const QObject* o) { return o ? describe(o) : std::string("none"); };
    return "  its text: " + box.text().toStdString() + "\n  its buttons: " + buttons +
           "\n  the active modal widget: " + named(QApplication::activeModalWidget()) +
           "\n  the active window: " + named(QApplication::activeWindow()) +
           "\n  the focus widget: " + named(QApplication::focusWidget()) +
           "\n  the pop-up: " + named(QApplication::activePopupWidget()) + "\n";
}

// How long a box's deadline waits, past its bound, for the box's event loop to act on it before it
// takes the loop for stalled and ends the run: long enough for a starved processor to run a late
// timer, short beside the run's own limit.
inline constexpr std::chrono::seconds kStalledAfter{10};

// Watches `box`, on the screen now, from its own event loop: should it still stand once `within`
// has passed, the test fails, saying what stood on the screen and what was done to answer it, and
// the box is ended as its close box ends it (the program reads the answer of its cancelling
// button). Made by what answers the box and living as long as the box's wait at least (the call
// that shows it holds it, or the test), it ends with its owner.
//
// The loop may run nothing at all any more, its timer included. A thread of the deadline's own
// then ends the process with a failure `stalled_after` past the bound, its report on stderr: it
// reads no widget (only the program's thread may), but what that thread noted as it last looked
// (as the box showed, was answered or made active). What finds the box from the loop (a timer, a
// look) finds nothing in a loop that runs nothing: the deadline is then set before the call that
// shows the box, and told the box once it is found (watch); until then its bound runs from its
// setting. The thread ends as the box goes or the deadline does.
class BoxDeadline final : public QObject {
public:
    // Set before the box shows: the box is told by watch().
    explicit BoxDeadline(std::chrono::milliseconds within,
                         std::chrono::milliseconds stalled_after = kStalledAfter)
        : within_(within), stalled_after_(stalled_after), set_(std::chrono::steady_clock::now()) {
        if (const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info())
            test_ = std::string(t->test_suite_name()) + "." + t->name();
        until_ = set_ + within_ + stalled_after_;
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { expire(); });
        thread_ = std::thread([this] { watch_the_loop(); });
    }
    BoxDeadline(QMessageBox* box, std::chrono::milliseconds within,
                std::chrono::milliseconds stalled_after = kStalledAfter)
        : BoxDeadline(within, stalled_after) {
        watch(box);
    }
    ~BoxDeadline() override {
        end_watch();
        thread_.join();
    }
    BoxDeadline(const BoxDeadline&) = delete;
    BoxDeadline& operator=(const BoxDeadline&) = delete;

    // The box, on the screen now: its bound runs from here.
    void watch(QMessageBox* box) {
        if (!box || box == watched_) return;
        box_ = box;
        watched_ = box;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            shown_ = std::chrono::steady_clock::now();
            until_ = shown_ + within_ + stalled_after_;
            title_ = box->windowTitle().toStdString();
            found_ = true;
        }
        changed_.notify_all();
        look();
        box->installEventFilter(this);
        QObject::connect(box, &QObject::destroyed, this, [this] { end_watch(); });
        timer_.start(within_);
    }

    // What was done to answer it, now (once it is watched): "“确定” clicked", say.
    void tried(const std::string& what) {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            done_ += what + " " + std::to_string(since(shown_)) + " ms after it showed; ";
        }
        look();
    }
    void clicked(const QAbstractButton* button) {
        tried(button ? "“" + button->text().toStdString() + "” clicked" : std::string("no button to click"));
    }

protected:
    // Compared by address alone: the box may be in its destructor already.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o != watched_) return false;
        if (e->type() == QEvent::Hide) end_watch();
        // Looked at from the loop, with the box whole (or gone).
        if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate)
            QTimer::singleShot(0, this, [this] { look(); });
        return false;
    }

private:
    static long long since(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
            .count();
    }

    // The first line of a failure: what stood how long, what was tried. Under mutex_.
    std::string stood() const {
        return "the message box “" + title_ + "” still stood " + std::to_string(within_.count()) +
               " ms after it showed (" + (done_.empty() ? "no answer tried; " : done_) + "it took no answer)";
    }

    // Notes, for the watching thread, what stands on the screen now.
    void look() {
        if (!box_) return;
        std::string seen = what_stands(*box_);
        const std::lock_guard<std::mutex> hold(mutex_);
        seen_ = std::move(seen);
        seen_at_ = since(shown_);
    }

    void end_watch() {
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            over_ = true;
        }
        changed_.notify_all();
    }

    void expire() {
        std::string first;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            if (over_) return;
            over_ = true;  // acted on here: the watching thread leaves it
            first = stood();
        }
        changed_.notify_all();
        if (!box_ || !box_->isVisible()) return;
        ADD_FAILURE() << first << ", and was ended:\n" << what_stands(*box_);
        box_->reject();
    }

    // The watching thread: nothing, unless the program's thread has neither seen the box go nor
    // acted on it by the bound.
    void watch_the_loop() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            const auto until = until_;
            if (changed_.wait_until(hold, until, [&] { return over_ || until_ != until; })) {
                if (over_) return;
                continue;  // the box was found: its own bound
            }
            break;
        }
        std::string report = "\n" + (test_.empty() ? std::string("a test") : test_) + ": ";
        if (found_) {
            report += stood() + ", and its event loop had not acted on it " +
                      std::to_string(
                          std::chrono::duration_cast<std::chrono::milliseconds>(until_ - shown_).count()) +
                      " ms after it showed: the loop runs nothing, and the run ends here with a failure.\n"
                      "What stood " +
                      std::to_string(seen_at_) +
                      " ms after it showed, as the program's thread last looked:\n" + seen_;
        } else {
            report +=
                "the message box awaited had not been seen by its event loop " +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(until_ - set_).count()) +
                " ms after its deadline was set: the loop runs nothing, and the run ends here with a "
                "failure.\n";
        }
        std::fflush(stdout);
        std::fputs(report.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    QPointer<QMessageBox> box_;
    const QObject* watched_ = nullptr;  // the box, whose events the filter looks at
    const std::chrono::milliseconds within_;
    const std::chrono::milliseconds stalled_after_;
    const std::chrono::steady_clock::time_point set_;
    std::string test_;  // the test's full name
    QTimer timer_;
    // Shared with the watching thread.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::steady_clock::time_point shown_;  // when the box was found
    std::chrono::steady_clock::time_point until_;  // when a loop that acted on nothing is taken for stalled
    bool found_ = false;                           // the box is known (watch)
    bool over_ = false;  // the box went, or the program's thread acted on it, or the deadline ends
    std::string title_;  // the box's title
    std::string done_;   // what was done to answer it
    std::string seen_;   // what stood on the screen as the program's thread last looked
    long long seen_at_ = 0;
    std::thread thread_;
};

}  // namespace support

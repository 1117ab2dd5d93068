// A message box that a test's dialog service answers with a person's click, watched until it has
// gone: one still on the screen after a while fails the test, saying what stood there, and is
// ended, so that the test goes on instead of standing in the box's event loop until the run's own
// limit. Also how a failure names a widget, and what stands on the screen around a box.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <chrono>
#include <string>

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

// Watches `box`, on the screen now, from its own event loop: should it still stand once `within`
// has passed, the test fails, saying what stood on the screen and what was done to answer it, and
// the box is ended as its close box ends it (the program reads the answer of its cancelling
// button). Made by what answers the box and living as long as the box's wait at least (the call
// that shows it holds it, or the test), it ends with its owner.
class BoxDeadline final : public QObject {
public:
    BoxDeadline(QMessageBox* box, std::chrono::milliseconds within)
        : box_(box), within_(within), shown_(std::chrono::steady_clock::now()) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { expire(); });
        timer_.start(within_);
    }
    BoxDeadline(const BoxDeadline&) = delete;
    BoxDeadline& operator=(const BoxDeadline&) = delete;

    // What was done to answer it, now: "“确定” clicked", say.
    void tried(const std::string& what) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown_);
        done_ += what + " " + std::to_string(ms.count()) + " ms after it showed; ";
    }
    void clicked(const QAbstractButton* button) {
        tried(button ? "“" + button->text().toStdString() + "” clicked" : std::string("no button to click"));
    }

private:
    void expire() {
        if (!box_ || !box_->isVisible()) return;
        ADD_FAILURE() << "the message box “" << box_->windowTitle().toStdString() << "” still stood "
                      << within_.count() << " ms after it showed ("
                      << (done_.empty() ? "no answer tried; " : done_)
                      << "it took no answer), and was ended:\n"
                      << what_stands(*box_);
        box_->reject();
    }

    QPointer<QMessageBox> box_;
    std::chrono::milliseconds within_;
    std::chrono::steady_clock::time_point shown_;
    std::string done_;
    QTimer timer_;
};

}  // namespace support

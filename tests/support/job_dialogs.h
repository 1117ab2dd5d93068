// A dialog service for tests of what a person does while a job runs: each job shows the program's
// own box (rt::QtDialogs: the box with its bar and 取消, its guard holding the windows and dropping
// the person's input elsewhere), and each message box is the program's own too, shown in its own
// event loop as the program shows it: whatever runs in that loop (a timer, a close put off by a
// job, the clerk's turns) runs there as it would for a person, and the test answers the box a
// moment later by a click on the button the script names (rt::ScriptedDialogs' message_answers, the
// default button when none is queued); a box still on the screen `give_up` after it showed fails
// the test, saying what stood there, and is ended (support::BoxDeadline). Every other dialog is
// scripted (file dialogs, print dialogs, response windows, pop-up menus). It counts the jobs that
// live and tells the test as each begins, says what it is doing and ends, and as each message box
// is about to be answered, so that a test can see what the windows went through from a job's first
// step to the end of the event that began it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/ui/dialogs.h"
#include "support/box_deadline.h"
#include "support/program_boxes.h"
#include "support/real_input.h"
#include "support/wait.h"

namespace support {

class JobDialogs final : public ProgramBoxes {
public:
    // A job begins (its box made, not shown yet), says what it does now, ends (its box still up,
    // its windows still held: before anything of the job is undone).
    std::function<void(const std::string& title, rt::JobBox* box)> on_begin;
    std::function<void(const std::string& text)> on_text;
    std::function<void()> on_end;
    // A message box is on the screen, its answer about to be clicked (its text).
    std::function<void(const std::string& text)> on_message;

    // How long a message box stays on the screen, its event loop running, before it is answered;
    // how long it may stand at most before the test gives up on it.
    std::chrono::milliseconds answer_after{100};
    std::chrono::milliseconds give_up{kGiveUp};

    // Jobs living now; jobs begun; jobs begun while another lived.
    int live() const { return live_; }
    int begun() const { return begun_; }
    int nested() const { return nested_; }

    // The calls the scripted part answered (ModuleDbTestOver::messages reads them).
    const std::vector<rt::ScriptedDialogs::Call>& calls() const { return scripted.calls(); }
    void clear() { scripted.clear(); }

    // Recorded among calls() with the script's answer, which is then clicked in the program's box.
    int MessageBox(const std::string& title, const std::string& text, rt::Icon icon, rt::Buttons buttons,
                   int default_button) override {
        const int answer = scripted.MessageBox(title, text, icon, buttons, default_button);
        const Answering answering(*this, text, standard_button(buttons, answer));
        return qt.MessageBox(title, text, icon, buttons, default_button);
    }

protected:
    std::unique_ptr<rt::JobProgress> make_job(const std::string& title, const std::string& text, int total,
                                              rt::JobGuard&) override {
        nested_ += live_ > 0;
        ++live_;
        ++begun_;
        // The Qt service's own job (a guard of its own inside this one's, which changes nothing),
        // and the box it made for it.
        const std::set<rt::JobBox*> before = boxes();
        auto job = std::make_unique<Counted>(*this, qt.begin_job(title, text, total));
        rt::JobBox* box = nullptr;
        for (rt::JobBox* b : boxes())
            if (!before.contains(b)) box = b;
        if (on_begin) on_begin(title, box);
        return job;
    }

private:
    // The button of `buttons` that answers `answer` (counted from 1, as MessageBox answers).
    static QMessageBox::StandardButton standard_button(rt::Buttons buttons, int answer) {
        using B = QMessageBox;
        std::vector<B::StandardButton> list;
        switch (buttons) {
            case rt::Buttons::OK: list = {B::Ok}; break;
            case rt::Buttons::OKCancel: list = {B::Ok, B::Cancel}; break;
            case rt::Buttons::YesNo: list = {B::Yes, B::No}; break;
            case rt::Buttons::YesNoCancel: list = {B::Yes, B::No, B::Cancel}; break;
            case rt::Buttons::RetryCancel: list = {B::Retry, B::Cancel}; break;
            case rt::Buttons::AbortRetryIgnore: list = {B::Abort, B::Retry, B::Ignore}; break;
        }
        const bool within = answer >= 1 && answer <= static_cast<int>(list.size());
        return within ? list[static_cast<std::size_t>(answer - 1)] : list.back();
    }

    // While it lives, the next message box shown (the one the Qt service shows now: nothing runs
    // between its making and its showing) is answered by a click on `button` once it has been on
    // the screen for answer_after, from within its own event loop, and watched until give_up (the
    // deadline set from here, so that it also ends a loop that runs nothing).
    class Answering final : public QObject {
    public:
        Answering(JobDialogs& owner, std::string text, QMessageBox::StandardButton button)
            : owner_(owner), text_(std::move(text)), button_(button), deadline_(owner.give_up) {
            qApp->installEventFilter(this);
        }
        ~Answering() override { qApp->removeEventFilter(this); }

    protected:
        bool eventFilter(QObject* receiver, QEvent* event) override {
            auto* box = event->type() == QEvent::Show ? qobject_cast<QMessageBox*>(receiver) : nullptr;
            if (!box) return false;
            qApp->removeEventFilter(this);
            // The answer's timer and the deadline are this object's, which the call that shows the
            // box holds: they end with the call, whatever became of the box.
            deadline_.watch(box);
            QTimer::singleShot(owner_.answer_after, this, [this, box = QPointer<QMessageBox>(box)] {
                if (owner_.on_message) owner_.on_message(text_);
                if (!box) return;
                QAbstractButton* b = box->button(button_);
                deadline_.clicked(b);
                if (b) support::mouse_click(b);
            });
            return false;
        }

    private:
        JobDialogs& owner_;
        std::string text_;
        QMessageBox::StandardButton button_;
        BoxDeadline deadline_;
    };

    static std::set<rt::JobBox*> boxes() {
        std::set<rt::JobBox*> out;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* box = dynamic_cast<rt::JobBox*>(w)) out.insert(box);
        return out;
    }

    class Counted final : public rt::JobProgress {
    public:
        Counted(JobDialogs& owner, std::unique_ptr<rt::JobProgress> display)
            : owner_(owner), display_(std::move(display)) {}
        ~Counted() override {
            --owner_.live_;
            if (owner_.on_end) owner_.on_end();
            display_.reset();
        }
        bool step(int done, int total) override { return display_->step(done, total); }
        void set_text(const std::string& text) override {
            display_->set_text(text);
            if (owner_.on_text) owner_.on_text(text);
        }

    private:
        JobDialogs& owner_;
        std::unique_ptr<rt::JobProgress> display_;
    };

    int live_ = 0;
    int begun_ = 0;
    int nested_ = 0;
};

}  // namespace support

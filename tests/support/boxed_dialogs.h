// A dialog service for tests of what the windows go through around the program's own boxes: each
// job shows the Qt service's box (its guard holding the windows), and each message box is the Qt
// service's own, run in its own event loop and answered there by a click on its default button once
// it is on the screen, as a person answers it (a box still there `give_up` after it showed fails
// the test, saying what stood on the screen, and is ended: support::BoxDeadline); the other dialogs
// (file dialogs, pop-ups, and response windows unless `modal_responses`) are scripted. The test
// hears as each job begins and as each message box shows, so that it can act at those moments and
// see the program as the box found it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/dialogs.h"
#include "support/box_deadline.h"
#include "support/program_boxes.h"
#include "support/real_input.h"
#include "support/wait.h"

namespace support {

class BoxedDialogs final : public ProgramBoxes {
public:
    // A job begins; a message box is on the screen, before its answer.
    std::function<void(const std::string& title)> on_job;
    std::function<void(const std::string& title, const std::string& text)> on_box;

    // The message boxes answered, a "messagebox" call each (as ModuleDbTestOver::messages reads
    // them); the scripted dialogs' calls are `scripted.calls()`.
    const std::vector<rt::ScriptedDialogs::Call>& calls() const { return calls_; }
    void clear() {
        calls_.clear();
        scripted.clear();
    }

    // How long a message box may stand at most before the test gives up on it.
    std::chrono::milliseconds give_up{kGiveUp};

    int MessageBox(const std::string& title, const std::string& text, rt::Icon icon, rt::Buttons buttons,
                   int default_button) override {
        // Looks every 20 ms for the box, until the test gives up on it: a box that never shows is
        // no wait. The deadline is set before the call, so that a loop that runs nothing (not even
        // the look) ends the run too. The look and the deadline end with this call.
        QTimer look;
        look.setInterval(20);
        const auto give_up_at = std::chrono::steady_clock::now() + give_up;
        BoxDeadline deadline(give_up);
        QObject::connect(&look, &QTimer::timeout, &look, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                if (std::chrono::steady_clock::now() > give_up_at) look.stop();
                return;
            }
            look.stop();
            deadline.watch(box);
            if (on_box) on_box(title, text);
            QAbstractButton* answer = box->defaultButton();
            if (!answer && !box->buttons().isEmpty()) answer = box->buttons().front();
            deadline.clicked(answer);
            if (answer) mouse_click(answer);
        });
        look.start();
        const int answer = qt.MessageBox(title, text, icon, buttons, default_button);
        calls_.push_back({"messagebox", title, text, icon, buttons, default_button, answer});
        return answer;
    }

protected:
    std::unique_ptr<rt::JobProgress> make_job(const std::string& title, const std::string& text, int total,
                                              rt::JobGuard&) override {
        // The Qt service's own job, a guard of its own inside this one's (which changes nothing).
        std::unique_ptr<rt::JobProgress> job = qt.begin_job(title, text, total);
        if (on_job) on_job(title);
        return job;
    }

private:
    std::vector<rt::ScriptedDialogs::Call> calls_;
};

}  // namespace support

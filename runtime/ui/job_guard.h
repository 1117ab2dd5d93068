// A job that runs events while it works (a print, pages laid out, a list copied for the preview, an
// export, an import) owns the program until it ends. Events keep the windows painting, but what
// they could also carry, a click on the window the job works on, a key, a close, must not reach the
// job's objects under it:
//   - every window open when the job began is held (WindowHold): a close asked meanwhile, by the
//     close box, a script, the frame's exit, waits for the job's end and is carried out then;
//   - no input of the person reaches any window but the job's own box (admit) or a modal box raised
//     after the job began (a message an event shows); the rest is dropped, as a modal box drops
//     what comes to the windows it covers. This holds from the job's first step, also before its
//     box shows and while it is hidden.
// Guards nest; each job has its own. What events would begin while a job runs, other than the
// job's own work (a page layout a refresh or a resize asks for), waits for the jobs' end
// (after_jobs): no job begins inside another.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace rt {

class WindowHold;

class JobGuard {
public:
    JobGuard();
    ~JobGuard();
    JobGuard(const JobGuard&) = delete;
    JobGuard& operator=(const JobGuard&) = delete;

    // The job's box: the person's input to it goes through, and while it is on the screen it stays
    // the active window of the program.
    void admit(QWidget* box);

    // The job's box, if admitted.
    QWidget* box() const { return box_; }
    // The modal box that stood when the job began, if any.
    QWidget* modal_before() const { return modal_before_; }

private:
    std::unique_ptr<WindowHold> hold_;
    QPointer<QWidget> box_;
    QPointer<QWidget> modal_before_;
};

// Whether a job runs now (a guard is up).
bool job_running();

// Runs `fn` from the event loop once no job runs any more (posted at once when none runs), unless
// `context` has gone by then.
void after_jobs(QObject* context, std::function<void()> fn);

}  // namespace rt

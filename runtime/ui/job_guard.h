// A job that runs events while it works (a print, pages laid out, a list copied for the preview, an
// export, an import) owns the program until it ends. Events keep the windows painting, but what
// they could also carry, a click on the window the job works on, a key, a close, must not reach the
// job's objects under it:
//   - every window open when the job began is held (WindowHold): a close asked meanwhile, by the
//     close box, a script, the frame's exit, waits for the job's end and for the event that began
//     the job to return to its event loop, and is carried out then;
//   - no input of the person reaches any window but the job's own box (admit) or a modal box raised
//     after the job began (a message an event shows); the rest is dropped, as a modal box drops
//     what comes to the windows it covers. This holds from the job's beginning, also before its
//     box shows and while it is hidden. A modal box that stood when any of the running jobs began
//     takes nothing: it is under that job.
//   - what ends an input begun before the job (the release of a mouse button or a key pressed
//     then, the job begun on the press, say) still reaches its widget, which lets go without
//     acting on it: a mouse button's release comes as if the person had slid off the widget first,
//     and a push button held down by a key is let up before that key's release reaches it. The
//     release of a press the job dropped is dropped too.
// Guards nest; each job has its own. A report's pages are never laid out or printed inside another
// job: a page layout asked for while a job runs (a refresh, a resize, a script's call) is put off
// until the jobs' end (after_jobs), and a Print asked for meanwhile answers -1. The other jobs
// (an Excel export, the host's progress display, the preview's copy of a list, a line print's
// look-up and sending) do not wait: begun by an event that runs during a job (a posted event, a
// click in a box raised meanwhile), each runs inside it under a guard of its own, and the input
// reaches the box of any of them. The take-back at the program's end begins after the program's
// event loop has returned, when no job runs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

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
    // Whether `modal` is a modal box that stood when the job began.
    bool stood_before(const QWidget* modal) const;

    // Whether `e` is the release a guard hands a widget so that it lets go of a press made before
    // the job: the widget ends what the press began (a drag, a resize) without acting on it.
    static bool lets_go(const QEvent& e);

private:
    std::unique_ptr<WindowHold> hold_;
    QPointer<QWidget> box_;
    std::vector<QPointer<QWidget>> modals_before_;
};

// Whether a job runs now (a guard is up).
bool job_running();

// Runs `fn` from the event loop once no job runs any more (posted at once when none runs), unless
// `context` has gone by then.
void after_jobs(QObject* context, std::function<void()> fn);

}  // namespace rt

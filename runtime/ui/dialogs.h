// Every dialog a person answers goes through one Dialogs service: message boxes, beeps, file
// and print dialogs, the busy pointer, pop-up menus and the modal run of response windows.
// QtDialogs shows them; ScriptedDialogs (tests) records every call and answers from queues.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/print/job_progress.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace rt {

class Window;
class MenuItem;
class JobGuard;

enum class Icon { Information, StopSign, Exclamation, Question, None };
enum class Buttons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

struct FileChoice {
    std::string path;  // full path
    std::string name;  // file name only
};

// What the print dialog asks: every page of the document or a range of them, and how many copies.
// The caller sets the document's pages and the choice to start from; the dialog leaves the
// person's choice (a range within the document's pages, at least one copy).
struct PrintChoice {
    int min_page = 1;
    int max_page = 1;
    bool page_range = false;  // false: every page
    int from_page = 1;
    int to_page = 1;
    int copies = 1;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The cancel dialog of a job of `total` steps (JobProgress); a service without one never
    // cancels. The program's service is also the one print jobs of the print layer show
    // (set_job_progress_maker, installed as the first context is made). From here to the
    // display's end the job is guarded (JobGuard): the windows open now are held, and the person's
    // input reaches the job's box alone.
    std::unique_ptr<JobProgress> begin_job(const std::string& title, const std::string& text, int total);

    // Returns the number of the chosen button, counted from 1 in the order of `buttons`
    // (OK 1; OK 1 Cancel 2; Yes 1 No 2; Yes 1 No 2 Cancel 3).
    virtual int MessageBox(const std::string& title, const std::string& text, Icon icon = Icon::Information,
                           Buttons buttons = Buttons::OK, int default_button = 1) = 0;
    virtual void Beep(int times) = 0;
    // `filter`: pairs of description and pattern, "Text files (*.txt),*.txt". `folder`: where the
    // dialog starts; empty leaves it to the platform.
    virtual std::optional<FileChoice> GetFileOpenName(const std::string& title, const std::string& filter,
                                                      const std::string& folder = {}) = 0;
    virtual std::optional<FileChoice> GetFileSaveName(const std::string& title, const std::string& filter,
                                                      const std::string& suggested) = 0;
    // The print dialog: pages and copies; false when cancelled. It asks the print server nothing,
    // so a server that does not answer cannot hold it.
    virtual bool PrintDialog(PrintChoice& choice) = 0;
    virtual void set_busy(bool busy) = 0;

    // Runs a response window that has opened, until it closes. Returns when it is closed.
    virtual void run_response(Window& w) = 0;
    // Shows the visible items under `menu` at `global` (screen pixels) and answers the chosen
    // leaf, or nullptr when dismissed. Runs nothing: the caller runs the item's clicked.
    virtual MenuItem* choose_popup(MenuItem& menu, QPoint global) = 0;

protected:
    // The display of a job begun under `guard` (begin_job); a box of its own is admitted to the
    // guard. The default shows nothing and never cancels.
    virtual std::unique_ptr<JobProgress> make_job(const std::string& title, const std::string& text,
                                                  int total, JobGuard& guard);
};

// The window a dialog is raised from owns it: the dialog stands over that window's top-level
// window, and when the dialog closes that window is active again with the focus where it was (on
// the nearest widget still there when the focused one went away meanwhile, as a DataWindow's edit
// control does). Without this the window system gives the focus back to whatever comes first in
// the frame, which may be another sheet. A modal box shown since (the next message of the same
// event) keeps the activation while it stands; the window is active again once that box, and any
// shown in its place, has gone, unless another window has taken the activation by then or the
// owner of a later dialog has taken it back. The window raised from is the one holding the focus,
// unless a DialogOwnerScope names another.
class DialogOwner {
public:
    DialogOwner();
    ~DialogOwner();
    DialogOwner(const DialogOwner&) = delete;
    DialogOwner& operator=(const DialogOwner&) = delete;

    // The top-level window the dialog belongs to; nullptr when nothing is open.
    QWidget* parent() const;
    // The window it was raised from, or nullptr.
    Window* window() const;

private:
    QPointer<Window> owner_;
    std::vector<QPointer<QWidget>> focus_chain_;  // the focus widget, then its parents up to owner_
};

// While it lives, the dialogs raised belong to `owner` instead of the window holding the focus: for
// a window that asks about itself when another window's click reached it (the question stands
// over it, and it is active again afterwards with the focus where it last had it). Scopes nest.
class DialogOwnerScope {
public:
    explicit DialogOwnerScope(Window& owner);
    ~DialogOwnerScope();
    DialogOwnerScope(const DialogOwnerScope&) = delete;
    DialogOwnerScope& operator=(const DialogOwnerScope&) = delete;

private:
    QPointer<Window> previous_;
};

// The least width, in pixels, of a message box whose title is `title`: the whole title fits in its
// title bar.
int title_width(const QWidget& box, const std::string& title);

// The box of a job in the Qt service (QtDialogs::begin_job): its text, a bar and 取消. It shows half
// a second into its job (at once when the job's end is not known) and stays on the screen, the only
// window that takes the person's input, until the job has ended, also while the job waits on another
// program or takes back what it did. 取消, Esc and the close box cancel the job; the box then says
// what the job still does until it ends (its 取消 done with). The job's display deletes it at the
// job's end; should the window it stands over (its Qt parent) be deleted first, the box goes with
// it and the display makes another.
class JobBox final : public QDialog {
public:
    JobBox(const std::string& title, const std::string& text, QWidget* parent);

    void set_text(const std::string& text);
    QString text() const;
    // `done` of `total` (`total` 0: a bar that only shows the job is going on).
    void set_progress(int done, int total);
    bool cancelled() const { return cancelled_; }
    // Cancels the job, as 取消 does.
    void cancel();
    QPushButton* cancel_button() const { return cancel_; }
    QProgressBar* bar() const { return bar_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

// The Qt service. Its modal calls (message boxes, file and print dialogs, pop-up menus, a response
// window's run) each run an event loop of their own: while one runs it counts as an event running
// for the window it belongs to (RunningEvent), so that window is not deleted meanwhile, and a close
// a job put off waits for the call's end.
class QtDialogs final : public Dialogs {
public:
    int MessageBox(const std::string& title, const std::string& text, Icon icon, Buttons buttons,
                   int default_button) override;
    void Beep(int times) override;
    std::optional<FileChoice> GetFileOpenName(const std::string& title, const std::string& filter,
                                              const std::string& folder = {}) override;
    std::optional<FileChoice> GetFileSaveName(const std::string& title, const std::string& filter,
                                              const std::string& suggested) override;
    bool PrintDialog(PrintChoice& choice) override;
    void set_busy(bool busy) override;
    void run_response(Window& w) override;
    MenuItem* choose_popup(MenuItem& menu, QPoint global) override;

protected:
    std::unique_ptr<JobProgress> make_job(const std::string& title, const std::string& text, int total,
                                          JobGuard& guard) override;

private:
    int busy_depth_ = 0;
};

// For tests: no call waits for a person.
class ScriptedDialogs final : public Dialogs {
public:
    struct Call {
        std::string
            kind;  // "messagebox", "beep", "open", "save", "print", "busy", "response", "popup", "job"
        std::string title;
        // Message text; for "popup" the visible item texts joined by '\n'; for "open" the filter,
        // followed by '\n' and the start folder when one was given.
        std::string text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::OK;
        int default_button = 0;
        int answer = 0;
    };

    // Answers of the next message boxes; with none queued the default button is answered.
    std::deque<int> message_answers;
    // Answers of the next file dialogs; std::nullopt is a cancel; with none queued, a cancel.
    std::deque<std::optional<FileChoice>> file_answers;
    std::deque<bool> print_answers;  // default: cancel
    // Acts for the person in the next print dialogs before they answer (pages, copies).
    std::deque<std::function<void(PrintChoice&)>> print_drivers;
    // Acts for the person in the next response windows; a window still open after its driver
    // (or with none queued) is closed with no answer.
    std::deque<std::function<void(Window&)>> response_drivers;
    // Names of the items to choose in the next pop-up menus (member name or text); "" dismisses.
    std::deque<std::string> popup_choices;
    // The next job is cancelled when it is about to start step `cancel_job_after + 1` (after
    // that many steps were done); unset, no job is cancelled. Each job records a call "job"
    // (title, text) whose answer is the steps done when it ended; its text is the last one the
    // job showed.
    std::optional<int> cancel_job_after;
    // Acts for the person while the next jobs run, one driver for each job: called before each
    // step with the steps done so far (input to a window behind the progress display, say).
    std::deque<std::function<void(int done)>> job_drivers;

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

    int MessageBox(const std::string& title, const std::string& text, Icon icon, Buttons buttons,
                   int default_button) override;
    void Beep(int times) override;
    std::optional<FileChoice> GetFileOpenName(const std::string& title, const std::string& filter,
                                              const std::string& folder = {}) override;
    std::optional<FileChoice> GetFileSaveName(const std::string& title, const std::string& filter,
                                              const std::string& suggested) override;
    bool PrintDialog(PrintChoice& choice) override;
    void set_busy(bool busy) override;
    void run_response(Window& w) override;
    MenuItem* choose_popup(MenuItem& menu, QPoint global) override;

protected:
    std::unique_ptr<JobProgress> make_job(const std::string& title, const std::string& text, int total,
                                          JobGuard& guard) override;

private:
    std::vector<Call> calls_;
};

// Script-style calls on the current context's dialog service.
int MessageBox(const std::string& title, const std::string& text, Icon icon = Icon::Information,
               Buttons buttons = Buttons::OK, int default_button = 1);
void Beep(int times);

enum class Pointer { Arrow, HourGlass };
// The application's pointer until the running event has returned (the hour-glass while a long
// script runs); Arrow ends it at once.
void SetPointer(Pointer p);

}  // namespace rt

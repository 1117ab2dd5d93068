#include "host/program_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "host/display_lost.h"
#include "host/host_context.h"
#include "host/pub_u_global.h"
#include "runtime/print/print_progress.h"
#include "runtime/print/print_server.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/events.h"
#include "runtime/ui/job_guard.h"
#include "runtime/ui/window.h"

namespace host {
namespace {

using std::chrono::milliseconds;
namespace ps = rt::print_server;

// The signals that ask the program to end.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// How often a close put off by what stands in its way (a modal box, a job) is tried again.
constexpr milliseconds kCloseRetry(100);
// How often the end's wait keeps its box painted.
constexpr milliseconds kEndStep(30);

// The pipe a signal's handler writes the signal's number into (the one thing it does, which is
// safe in a handler), read by the event loop. Made once and never closed: a handler still running
// on another thread never writes into a descriptor the system has meanwhile given to a file.
struct SignalPipe {
    int read = -1;
    int write = -1;
};

SignalPipe& signal_pipe() {
    static SignalPipe pipe = [] {
        SignalPipe made;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) made = {ends[0], ends[1]};
        return made;
    }();
    return pipe;
}

// The pipe's writing end as the handler reads it.
std::atomic<int> signal_pipe_in{-1};

void note_end_signal(int signal) {
    const int saved = errno;
    const int fd = signal_pipe_in.load(std::memory_order_relaxed);
    const auto number = static_cast<unsigned char>(signal);
    if (fd >= 0) (void)!::write(fd, &number, 1);
    errno = saved;
}

// How often a close put off has been tried again (close_retries); the event loop's thread's.
int& close_retries() {
    static int retries = 0;
    return retries;
}

// While it lives, SIGTERM, SIGHUP and SIGINT close the frame from the event loop as its close box
// does (QWidget::close, then the window's own close: the windows' closequery). Whatever stands in
// the way of the close box is left to the clerk: a modal box or a question, a job, an event of the
// program that runs (its own event loop, a job's steps). The close is tried again every kCloseRetry
// and carried out once they are over and the program's own event loop runs again: closed from
// inside them, the frame's windows would be freed under the event that raised them. A pop-up open
// as the signal comes (a menu dropped open) is only closed; one the clerk opens later is the
// clerk's. So the close runs here, whole: signals that come while it runs (while a question of its
// closequery stands, say) are part of it, whenever the loop reads them, and once its closequery has
// refused the signals are spent: a later close by the clerk ends the program as if none had come. A
// signal the program was started to ignore (a shell's background job, nohup) is left so.
class EndSignals {
public:
    explicit EndSignals(rt::Window& frame) : frame_(&frame) {
        const SignalPipe& pipe = signal_pipe();
        retry_.setSingleShot(true);
        retry_.setInterval(kCloseRetry);
        QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] {
            ++close_retries();
            close_frame();
        });
        if (pipe.read < 0) return;
        (void)read_signals();  // what came while no run was listening
        signal_pipe_in = pipe.write;
        notifier_ = std::make_unique<QSocketNotifier>(pipe.read, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
            if (read_signals()) ask_close();
        });
        struct sigaction action {};
        action.sa_handler = note_end_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
            sigaction(kEndSignals[i], nullptr, &earlier_[i]);
            caught_[i] = earlier_[i].sa_handler != SIG_IGN;
            if (caught_[i]) sigaction(kEndSignals[i], &action, nullptr);
        }
        installed_ = true;
    }
    ~EndSignals() {
        if (!installed_) return;
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            if (caught_[i]) sigaction(kEndSignals[i], &earlier_[i], nullptr);
    }
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // The first signal that came and was not spent on a refused close; 0 for none.
    int signal() const { return signal_; }

private:
    // Empties the pipe; true when a signal had come.
    bool read_signals() {
        bool any = false;
        unsigned char numbers[32];
        for (;;) {
            const ssize_t n = ::read(signal_pipe().read, numbers, sizeof numbers);
            if (n <= 0) return any;
            if (signal_ == 0 && installed_) signal_ = numbers[0];
            any = installed_;
        }
    }

    // Whether the frame may be closed now: the program's own event loop runs, and nothing of the
    // program stands or runs inside it (a box's own loop runs on for a moment after the box has
    // left the screen; a job's steps run events at any level).
    static bool free_to_close() {
        return QThread::currentThread()->loopLevel() <= 1 && !QApplication::activeModalWidget() &&
               !QApplication::activePopupWidget() && !rt::job_running() && !rt::RunningEvent::running_from(0);
    }

    // A signal came: the pop-ups open now (a menu dropped open and the submenus over it, a list's
    // drop-down) are closed, once, and the close begins. A signal while a close waits or runs is
    // part of that close: a pop-up the clerk opens meanwhile (in a print options window that
    // stands, say) is left to the clerk, and so is one that refuses to close.
    void ask_close() {
        if (!frame_ || !frame_->is_open() || closing_ || retry_.isActive()) return;
        while (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
            if (QApplication::activePopupWidget() == menu) break;
        }
        close_frame();
    }

    void close_frame() {
        if (!frame_ || !frame_->is_open() || closing_) return;
        if (!free_to_close()) {
            if (!retry_.isActive()) retry_.start();
            return;
        }
        retry_.stop();
        closing_ = true;
        frame_->QWidget::close();
        // What came while the close ran is part of it, read now or later.
        (void)read_signals();
        closing_ = false;
        if (frame_ && frame_->is_open()) signal_ = 0;  // refused: the signals are spent
    }

    QPointer<rt::Window> frame_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer retry_;
    struct sigaction earlier_[std::size(kEndSignals)] = {};
    bool caught_[std::size(kEndSignals)] = {};
    bool installed_ = false;
    bool closing_ = false;  // the frame's close runs (a question of its closequery may stand)
    int signal_ = 0;
};

// Says on stderr what the end could not take back; "" says nothing.
void say_left(const std::string& words) {
    if (!words.empty()) std::fprintf(stderr, "quovane: %s\n", words.c_str());
}

// The end's take-back, on a thread of its own: the event loop's thread keeps its box painted
// meanwhile, and an exit() in the middle of it (a display gone) can still wait for its answer.
class EndTakeBack {
public:
    EndTakeBack() : state_(std::make_shared<State>()) {
        std::thread([state = state_] {
            ps::TakeBacksLeft left = ps::finish_take_backs([&state] {
                ++state->asks;
                state->asking = true;
                return !state->stop;
            });
            const std::lock_guard<std::mutex> hold(state->lock);
            state->left = std::move(left);
            state->answered = true;
            state->changed.notify_all();
        }).detach();
    }

    // Waits at most `most` for the answer (finish_take_backs is bounded itself); true once it came.
    bool wait(milliseconds most) {
        std::unique_lock<std::mutex> hold(state_->lock);
        return state_->changed.wait_for(hold, most, [this] { return state_->answered; });
    }
    void wait() {
        std::unique_lock<std::mutex> hold(state_->lock);
        state_->changed.wait(hold, [this] { return state_->answered; });
    }
    // Whether the print server is being asked (no answer at once).
    bool asking() const { return state_->asking; }
    // How often the print server's client has asked whether to wait on.
    int asks() const { return state_->asks; }
    // Stops the wait: those not answered yet are left.
    void stop() { state_->stop = true; }
    // The answer, once it came (wait): its words said on stderr the first time.
    const ps::TakeBacksLeft& left() {
        if (!said_.exchange(true)) say_left(state_->left.words);
        return state_->left;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool answered = false;
        ps::TakeBacksLeft left;
        std::atomic<bool> asking{false};
        std::atomic<int> asks{0};
        std::atomic<bool> stop{false};
    };
    std::shared_ptr<State> state_;
    std::atomic<bool> said_{false};
};

// What the last end's wait did once its box stood (last_end_wait); the event loop's thread's.
EndWaitSteps& end_wait_steps() {
    static EndWaitSteps steps;
    return steps;
}

}  // namespace

void finish_printing(Context& host) {
    auto run = std::make_shared<EndTakeBack>();
    // An exit() from here on (a display gone under the end's box) waits for the answer.
    watch_exits_in_end([run] {
        run->wait();
        (void)run->left();
    });
    {
        // Past a moment the box shows that the program waits; its 取消 stops the wait.
        std::optional<rt::LookupWait> shown;
        ps::Waiting step;
        EndWaitSteps counted;
        int asks_when_shown = -1;
        while (!run->wait(kEndStep)) {
            if (!run->asking()) continue;
            if (!shown) {
                shown.emplace([&host] {
                    return host.app.dialogs().begin_job(host.gvar.apptitle.str(), rt::kTakingBackText, 0);
                });
                step = shown->waiting();
            }
            const bool go_on = step();
            if (shown->shown()) {
                if (asks_when_shown < 0) asks_when_shown = run->asks();
                ++counted.steps;
            }
            if (!go_on) run->stop();
        }
        if (asks_when_shown >= 0) counted.asks = run->asks() - asks_when_shown;
        end_wait_steps() = counted;
    }
    const ps::TakeBacksLeft& left = run->left();
    watch_exits_in_end({});
    if (left.words.empty()) return;
    host.app.dialogs().MessageBox(host.gvar.apptitle.str(), left.words, rt::Icon::Exclamation,
                                  rt::Buttons::OK, 1);
}

EndWaitSteps last_end_wait() {
    return end_wait_steps();
}

int close_retries_so_far() {
    return close_retries();
}

ProgramEnd run_program(Context& host, rt::Window& frame) {
    const EndSignals caught(frame);
    watch_exits_in_event_loop();
    const int code = QCoreApplication::exec();
    // The signals stay caught through the end: a second one does not cut its take-back short.
    finish_printing(host);
    return {code, caught.signal()};
}

void end_by_signal(int signal) {
    std::fflush(nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace host

// The program's end as host::run_program runs it for app/main.cpp, on a frame opened by the real
// launch: SIGTERM, SIGHUP and SIGINT close the frame as its close box does (its closequery, a close
// put off by a question or a job, carried out at the next re-check once that is over), a second
// signal while the first is handled or its close runs changes nothing, a refused close spends the
// signal, and the end takes back the print jobs the clerk cancelled, showing that it waits (its box
// running its events as often as the print server's client asks whether to wait on) and telling
// what is left; an exit() inside the event loop, as Qt's own when the display is lost, still takes
// them back and says on stderr what is left. The order of what the clerk and the signals do is
// driven by the events themselves, not by timers racing each other.
#include "host/program_end.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMenu>
#include <QMessageBox>
#include <QPoint>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/display_lost.h"
#include "host/host_context.h"
#include "host/launcher.h"
#include "runtime/print/job_progress.h"
#include "runtime/print/print_progress.h"
#include "runtime/print/print_server.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/scripted_print_server.h"
#include "support/wait.h"

namespace {

using support::ScriptedPrintServer;
using ServerReply = ScriptedPrintServer::Reply;
namespace ps = rt::print_server;

// The module's frame as far as its end goes: its closequery answers as the test says (after a
// question in a real message box, say).
class ending_frame : public rt::Frame {
public:
    static constexpr std::string_view rt_class = "w_main_quov";
    std::string_view ClassName() const override { return rt_class; }
    explicit ending_frame(std::function<long()> closequery) : closequery_(std::move(closequery)) {}
    long closequery() override { return closequery_(); }

private:
    std::function<long()> closequery_;
};

// A print server that takes job 5 and never answers its document, so that the clerk's cancel
// leaves the job to be taken back later; it hangs up on every question about the job until the
// program's end has begun (the frame is gone), then takes it back once the test lets it answer
// (let_answer, after the end's box has shown, say), or stays silent.
class EndPrintServer {
public:
    explicit EndPrintServer(bool answers_at_end) : answers_at_end_(answers_at_end) {}
    void end_begins() { ending_ = true; }
    void let_answer() { answer_ = true; }
    ScriptedPrintServer& server() { return server_; }
    // The operations heard after the clerk's cancel.
    std::vector<ipp_op_t> asked_at_end() const {
        std::vector<ipp_op_t> out;
        const std::vector<ScriptedPrintServer::Request> heard = server_.requests();
        for (std::size_t i = heard_before_end_; i < heard.size(); ++i) out.push_back(heard[i].operation);
        return out;
    }
    // The clerk's cancel while the answer to the document is awaited. The program's question for
    // the default queue, asked in the background as it starts, is answered first: it is no part of
    // what the end asks, however late a busy machine runs the thread that asks it.
    void leave_a_take_back() {
        (void)support::eventually([] { return !ps::learning_default(); }, support::kGiveUp);
        QByteArray bytes(3000, 'x');
        QBuffer document(&bytes);
        document.open(QIODevice::ReadOnly);
        // Once the server has the whole document. Whether that stops the sending as its last part
        // goes or the wait for the answer is the sending thread's race: either way job 5 is left to
        // take back.
        (void)ps::submit("office", "报表", ps::kPdf, document, [this](std::int64_t, std::int64_t) {
            for (const ScriptedPrintServer::Request& r : server_.requests())
                if (r.operation == IPP_OP_SEND_DOCUMENT && !r.cut) return false;
            return true;
        });
        heard_before_end_ = server_.requests().size();
    }

    // How long the answer at the end waits for let_answer at most: within the client's bound on a
    // take-back's answer (3 s), so that it is still heard.
    static constexpr std::chrono::milliseconds answer_within{2000};

private:
    const bool answers_at_end_;
    std::atomic<bool> ending_{false};
    std::atomic<bool> answer_{false};
    std::size_t heard_before_end_ = 0;
    ScriptedPrintServer server_{[this](const ScriptedPrintServer::Request& r) {
        switch (r.operation) {
            case IPP_OP_CREATE_JOB: return ServerReply::job(5);
            case IPP_OP_SEND_DOCUMENT: return ServerReply::silence();
            case IPP_OP_GET_JOB_ATTRIBUTES:
                if (!ending_) return ServerReply::hang_up();
                if (!answers_at_end_) return ServerReply::silence();
                // The server's thread waits: nothing else is asked of it meanwhile.
                (void)support::eventually([this] { return answer_.load(); }, answer_within);
                return ServerReply::job_state(IPP_JSTATE_PENDING);
            // Hung up on too before the end: whether the clerk's cancel comes as the document's last
            // part goes (the server asked to cancel the job) or once it has gone (asked what became
            // of it) is the sending thread's race, and either way the job is left to the end.
            case IPP_OP_CANCEL_JOB: return ending_ ? ServerReply::answer() : ServerReply::hang_up();
            default: return ServerReply::queue("office");
        }
    }};
};

// The signals that ask the program's end.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Five times the 100 ms after which the program tries again a close that something standing in its
// way put off: a close not carried out by then waited past its next re-check. Timers fire in the
// order they fall due however busy the machine is, so a re-check due before it comes first.
constexpr std::chrono::milliseconds kPromptClose{500};

class TheProgramsEnd : public testing::Test {
protected:
    QTemporaryDir dir_;
    rt::ScriptedDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    host::LaunchOptions options_;
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;
    rt::Window* frame_ = nullptr;
    QPointer<rt::Window> frame_alive_;
    int closequeries_ = 0;
    // Answers the frame's closequery: 0 closes, 1 refuses.
    std::function<long()> answer_closequery_ = [] { return 0L; };
    struct sigaction earlier_[std::size(kEndSignals)] = {};

    TheProgramsEnd() {
        // The end's signals as a program started from a desktop finds them, whatever this process
        // was started with (a shell's background job ignores SIGINT, and the end leaves an ignored
        // signal ignored).
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            sigaction(kEndSignals[i], &plain, &earlier_[i]);
    }
    void SetUp() override {
        // What earlier cases of this process left to take back is no part of these ends.
        (void)ps::finish_take_backs();
        ASSERT_TRUE(dir_.isValid());
        ASSERT_FALSE(host::complete_options(options_, dir_.filePath(QStringLiteral("data")).toStdString()));
        registry_.add({"w_main_quov", "window", [this] {
                           return static_cast<rt::Window*>(new ending_frame([this] {
                               ++closequeries_;
                               return answer_closequery_();
                           }));
                       }});
    }
    ~TheProgramsEnd() override {
        for (rt::Window* w : app_.open_windows()) rt::Close(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
            sigaction(kEndSignals[i], &earlier_[i], nullptr);
    }

    void launch() {
        ASSERT_FALSE(host::launch(options_, "/opt/quovane", sqlca_, app_, host_, frame_));
        frame_alive_ = frame_;
        host_->gvar.apptitle = rt::String("食品安全台账");
    }
    // The program from its frame to its end. A loop that never ends is ended with 9, after minutes:
    // every end here takes seconds at most, the end's take-back included.
    host::ProgramEnd run() {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &guard, [] { QCoreApplication::exit(9); });
        guard.start(std::chrono::minutes(2));
        return host::run_program(*host_, *frame_);
    }
    void relaunch_later() {
        host_.reset();
        sqlca_.disconnect();
    }
    static void send(int signal) { ::kill(::getpid(), signal); }
    bool frame_open() const { return frame_alive_ && frame_alive_->is_open(); }
};

// Each signal closes the frame through its closequery; the end then takes back the job the clerk
// cancelled, its box saying so while the server is awaited (its 取消 stops the wait), and tells what
// it could not, within the end's bound.
TEST_F(TheProgramsEnd, ASignalClosesTheFrameAndTheEndTakesBackWhatWasLeft) {
    struct Case {
        const char* name;
        int signal;
        bool server_answers;  // once the end's box has shown
        bool second_signal_while_waiting;
        bool clerk_cancels_the_wait;
    };
    const Case cases[] = {
        {"SIGTERM, the server takes the job back", SIGTERM, true, false, false},
        {"SIGHUP, the server stays silent", SIGHUP, false, false, false},
        {"SIGINT (a terminal's Ctrl+C), the server takes the job back", SIGINT, true, false, false},
        {"SIGTERM, another SIGTERM while the end waits", SIGTERM, true, true, false},
        {"SIGTERM, the clerk's 取消 while the end waits", SIGTERM, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)ps::finish_take_backs();  // nothing of the case before
        EndPrintServer printing(c.server_answers);
        ASSERT_TRUE(printing.server().listening());
        ASSERT_NO_FATAL_FAILURE(launch());
        printing.leave_a_take_back();
        QObject owner;  // what the case connects and starts goes with it
        QObject::connect(frame_, &QObject::destroyed, &owner, [&printing] { printing.end_begins(); });
        QTimer::singleShot(0, &owner, [&c] { send(c.signal); });
        bool sent_again = false;
        dialogs_.job_drivers.clear();
        // The end's box: its first step (where the clerk may cancel) comes once the server has heard
        // the end's question, which it answers from then on; another signal may come meanwhile.
        dialogs_.job_drivers.push_back([&](int) {
            (void)support::eventually([&printing] { return !printing.asked_at_end().empty(); },
                                      std::chrono::milliseconds(ps::kConnectMs));
            printing.let_answer();
            if (c.second_signal_while_waiting && !std::exchange(sent_again, true)) send(SIGTERM);
        });
        dialogs_.cancel_job_after = c.clerk_cancels_the_wait ? std::optional<int>(0) : std::nullopt;
        dialogs_.clear();
        closequeries_ = 0;
        QElapsedTimer clock;
        clock.start();
        const host::ProgramEnd end = run();
        const qint64 took = clock.elapsed();
        EXPECT_EQ(end.code, 0);
        EXPECT_EQ(end.signal, c.signal);
        EXPECT_EQ(closequeries_, 1);
        EXPECT_FALSE(frame_open());
        EXPECT_EQ(sent_again, c.second_signal_while_waiting);
        // The end asked the server about the job once the frame had gone.
        const std::vector<ipp_op_t> asked = printing.asked_at_end();
        std::string said;
        for (ipp_op_t op : asked) said += std::string(" ") + ippOpString(op);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), IPP_OP_GET_JOB_ATTRIBUTES) << said;
        EXPECT_EQ(asked.back() == IPP_OP_CANCEL_JOB, c.server_answers) << said;
        // Past a moment of waiting a box said so.
        const std::vector<rt::ScriptedDialogs::Call> calls = dialogs_.calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].kind, "job");
        EXPECT_EQ(calls[0].title, "食品安全台账");
        EXPECT_EQ(calls[0].text, rt::kTakingBackText);
        if (c.server_answers) {
            EXPECT_EQ(calls.size(), 1u);
        } else {
            ASSERT_EQ(calls.size(), 2u);
            EXPECT_EQ(calls[1].kind, "messagebox");
            EXPECT_EQ(calls[1].title, "食品安全台账");
            EXPECT_EQ(calls[1].icon, rt::Icon::Exclamation);
            EXPECT_EQ(
                calls[1].text,
                "打印服务器“" + printing.server().socket() +
                    "”没有应答，已取消的打印任务 office-5 没有撤销。该任务可能仍会打印，请查看打印机“office”"
                    "的打印队列。");
        }
        // Within the end's bound, however slow the machine, and the clerk's 取消 ends the wait within
        // a few of the client's asks whether to wait on (the bound is some two hundred).
        EXPECT_LT(took, 3 * ps::kFinishTakeBacksMs);
        if (c.clerk_cancels_the_wait) {
            EXPECT_LT(host::last_end_wait().asks, 10);
        }
        relaunch_later();
    }
    dialogs_.cancel_job_after.reset();
}

// The end's box runs its events, where the clerk's 取消 is seen, as often as the print server's
// client asks whether to wait on, so that a 取消 stops the wait at once, not a while later: while
// the box stands for some steps, the client asks a few times a step at most (a step of the box may
// take longer than an ask on a busy machine).
TEST_F(TheProgramsEnd, TheEndsBoxTakesTheClerksInputAsOftenAsTheServerIsAsked) {
    EndPrintServer printing(true);
    ASSERT_TRUE(printing.server().listening());
    ASSERT_NO_FATAL_FAILURE(launch());
    printing.leave_a_take_back();
    QObject owner;
    QObject::connect(frame_, &QObject::destroyed, &owner, [&printing] { printing.end_begins(); });
    constexpr int kSteps = 8;
    int steps = 0;
    dialogs_.job_drivers.clear();
    dialogs_.job_drivers.push_back([&](int) {
        if (++steps == kSteps) printing.let_answer();
    });
    QTimer::singleShot(0, &owner, [] { send(SIGTERM); });
    const host::ProgramEnd end = run();
    EXPECT_EQ(end.signal, SIGTERM);
    const std::vector<ipp_op_t> asked = printing.asked_at_end();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), IPP_OP_CANCEL_JOB);
    // The server answers at the box's eighth step, or sooner on a machine too busy to step it that
    // often: the asks are counted against the steps the box took meanwhile.
    const host::EndWaitSteps wait = host::last_end_wait();
    EXPECT_GE(wait.steps, 2);
    EXPECT_LE(wait.asks, 3 * wait.steps + 3) << wait.steps << " steps of the box";
}

// The frame's closequery decides as it does for the clerk's close box: a refusal keeps the program
// running and spends the signal (a later close by the clerk ends the program as if no signal had
// come), and a signal that comes while its question stands is part of that close, whether the
// program reads it then or only once the question has been answered: it starts no close of its own.
TEST_F(TheProgramsEnd, TheFramesClosequeryDecidesAsForTheClerk) {
    struct Case {
        const char* name;
        bool read_while_the_question_stands;  // the SIGHUP; else in the pass that answers it
        bool clerk_closes_then;               // else another SIGTERM closes the frame
    };
    const Case cases[] = {
        {"a SIGHUP read while 退出吗？ stands, then SIGTERM", true, false},
        {"a SIGHUP read once 退出吗？ is answered, then SIGTERM", false, false},
        {"a SIGHUP read once 退出吗？ is answered, then the clerk's close box", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(launch());
        QObject owner;
        bool closed_again = false;  // the test has asked the second close
        int closes_unasked = 0;     // closes that neither a new signal nor the clerk asked
        bool open_after_refusal = false;
        // From the program's own loop once the refusal has returned: what the pipe holds is read
        // first (a close it started would start here), then the frame is closed once more.
        const auto then = [&] {
            QCoreApplication::processEvents();
            open_after_refusal = frame_open();
            closed_again = true;
            if (c.clerk_closes_then)
                frame_->QWidget::close();
            else
                send(SIGTERM);
        };
        answer_closequery_ = [&]() -> long {
            if (closequeries_ > 1) {
                if (closed_again) return 0;
                ++closes_unasked;
                return 1;
            }
            QMessageBox question(QMessageBox::Question, QStringLiteral("食品安全台账"),
                                 QStringLiteral("退出吗？"), QMessageBox::Yes | QMessageBox::No);
            QTimer::singleShot(0, &question, [&] {
                send(SIGHUP);
                if (c.read_while_the_question_stands) QCoreApplication::processEvents();
                question.done(QMessageBox::No);
            });
            question.exec();
            QTimer::singleShot(0, &owner, then);
            return 1;
        };
        closequeries_ = 0;
        QTimer::singleShot(0, &owner, [] { send(SIGTERM); });
        const host::ProgramEnd end = run();
        EXPECT_EQ(closes_unasked, 0) << "the SIGHUP sent while 退出吗？ stood started a close of its own";
        EXPECT_TRUE(open_after_refusal);
        EXPECT_EQ(closequeries_, 2 + closes_unasked);
        EXPECT_EQ(end.code, 0);
        EXPECT_EQ(end.signal, c.clerk_closes_then ? 0 : SIGTERM);
        EXPECT_FALSE(frame_open());
        answer_closequery_ = [] { return 0L; };
        relaunch_later();
    }
}

// A signal that comes while something runs under the frame in an event loop of its own (a question,
// a job) closes the frame only once that is over and its event has returned: never inside it, where
// the frame's windows would be freed under the event that runs. Then the close is carried out at
// the program's next re-check, not a while later.
TEST_F(TheProgramsEnd, ASignalWaitsForWhatRunsUnderTheFrame) {
    const auto for_a_while = [](const std::function<void()>& step) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 500) {
            step();
            QThread::msleep(10);
        }
    };
    struct Case {
        const char* name;
        std::function<void()> runs;  // sends the signal in its midst
    };
    const Case cases[] = {
        {"a question",
         [] {
             QMessageBox question(QMessageBox::Question, QStringLiteral("食品安全台账"),
                                  QStringLiteral("保存修改吗？"), QMessageBox::Yes | QMessageBox::No);
             QTimer::singleShot(0, &question, [&question] {
                 send(SIGTERM);
                 QCoreApplication::processEvents();  // read while the question stands
                 question.done(QMessageBox::Yes);
                 // The box's loop runs on for what is due as it goes; a signal among it too.
                 send(SIGTERM);
                 QCoreApplication::processEvents();
             });
             question.exec();
         }},
        {"a job",
         [this, &for_a_while] {
             const std::unique_ptr<rt::JobProgress> job = app_.dialogs().begin_job("分页", "正在分页…", 0);
             send(SIGTERM);
             for_a_while([&job] {
                 job->step(0, 0);
                 QCoreApplication::processEvents();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(launch());
        closequeries_ = 0;
        QObject owner;
        bool open_when_over = false;
        bool open_past_a_recheck = false;
        QTimer::singleShot(0, &owner, [&] {
            c.runs();
            open_when_over = frame_open();
            QTimer::singleShot(kPromptClose, &owner, [&] { open_past_a_recheck = frame_open(); });
        });
        const host::ProgramEnd end = run();
        EXPECT_TRUE(open_when_over);
        EXPECT_FALSE(open_past_a_recheck) << "the close came later than the program's next re-check";
        EXPECT_EQ(closequeries_, 1);
        EXPECT_EQ(end.code, 0);
        EXPECT_EQ(end.signal, SIGTERM);
        EXPECT_FALSE(frame_open());
        relaunch_later();
    }
}

// A pop-up open as a signal comes (a menu dropped open, a list's drop-down) is closed, once, and the
// close waits for the response window that stands (print options, page set-up) and the clerk in it:
// a drop-down the clerk opens there afterwards stays open across the close's re-checks, however
// many, until the clerk closes it.
TEST_F(TheProgramsEnd, ASignalClosesOnlyThePopUpOpenAsItComes) {
    ASSERT_NO_FATAL_FAILURE(launch());
    // Runs the events until `done` holds, within the support's bound; whether it came to hold.
    const auto events_until = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > std::chrono::milliseconds(support::kGiveUp).count()) return false;
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return true;
    };
    constexpr int kRetries = 5;
    bool shown_at_signal = false;
    bool closed_by_signal = false;
    bool retried = false;
    bool later_open = false;
    QObject owner;
    QTimer::singleShot(0, &owner, [&] {
        QDialog response(frame_);
        response.setWindowTitle(QStringLiteral("打印"));
        auto* list = new QComboBox(&response);
        list->addItems({QStringLiteral("全部"), QStringLiteral("奇数页"), QStringLiteral("偶数页")});
        QTimer::singleShot(0, &response, [&] {
            list->showPopup();
            shown_at_signal = events_until([] { return QApplication::activePopupWidget() != nullptr; });
            send(SIGHUP);
            closed_by_signal = events_until([] { return QApplication::activePopupWidget() == nullptr; });
            // The clerk goes on choosing in the window that stands.
            list->showPopup();
            const int before = host::close_retries_so_far();
            retried = events_until([&] {
                return host::close_retries_so_far() >= before + kRetries ||
                       !QApplication::activePopupWidget();
            });
            later_open = QApplication::activePopupWidget() != nullptr;
            list->hidePopup();
            response.done(QDialog::Accepted);
        });
        response.exec();
    });
    const host::ProgramEnd end = run();
    EXPECT_TRUE(shown_at_signal);
    EXPECT_TRUE(closed_by_signal) << "the drop-down open as the signal came stayed open";
    EXPECT_TRUE(retried) << "the close was not tried again while the window stood";
    EXPECT_TRUE(later_open) << "the drop-down the clerk opened later was closed under the clerk";
    EXPECT_EQ(end.signal, SIGHUP);
    EXPECT_FALSE(frame_open());
}

// A menu dropped open with a submenu over it as a signal comes: the signal closes both, and the
// close goes on without the clerk (a menu left standing under its closed submenu would hold it off
// until the clerk dismissed the menu).
TEST_F(TheProgramsEnd, ASignalClosesAMenuAndTheSubmenuOverIt) {
    ASSERT_NO_FATAL_FAILURE(launch());
    QMenu menu;
    QMenu* submenu = menu.addMenu(QStringLiteral("打印"));
    submenu->addAction(QStringLiteral("打印预览"));
    menu.addAction(QStringLiteral("退出"));
    bool both_open = false;
    bool left_open = false;
    QObject owner;
    QTimer::singleShot(0, &owner, [&] {
        menu.popup(QPoint(20, 20));
        submenu->popup(QPoint(120, 40));
        both_open = menu.isVisible() && QApplication::activePopupWidget() == submenu;
        send(SIGHUP);
    });
    // Menus that stay open hold the close off for good: the test ends them itself in the end, and
    // fails.
    QTimer giving_up;
    giving_up.setSingleShot(true);
    QObject::connect(&giving_up, &QTimer::timeout, &giving_up, [&] {
        left_open = QApplication::activePopupWidget() != nullptr;
        submenu->close();
        menu.close();
    });
    giving_up.start(support::kGiveUp);
    const host::ProgramEnd end = run();
    EXPECT_TRUE(both_open);
    EXPECT_FALSE(left_open) << "the menu under the submenu stayed open, and the close waited for the clerk";
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(end.signal, SIGHUP);
    EXPECT_FALSE(frame_open());
}

// Qt's own exit(1) when the X display goes away ends the process wherever its events run: in the
// event loop, where no window can be shown any more, or while the end's box waits. Either way
// stderr says first that the display went, the job the clerk cancelled is asked to go, what is left
// is said, and the program ends with its status for a lost display.
TEST(TheProgramsEndWithoutADisplay, AnExitStillTakesBackAndSaysWhatIsLeft) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sanitizer's leak report would change the exit code: an exit() leaves the program's objects.
    const std::string sanitizer = qEnvironmentVariable("ASAN_OPTIONS").toStdString();
    qputenv("ASAN_OPTIONS", QByteArray::fromStdString(sanitizer + ":detect_leaks=0"));
    for (const bool in_the_end : {false, true}) {
        SCOPED_TRACE(in_the_end ? "while the end's box waits" : "inside the event loop");
        EXPECT_EXIT(
            {
                QTemporaryDir dir;
                rt::ScriptedDialogs dialogs;
                rt::ClassRegistry registry;
                rt::AppContext app(dialogs, registry);
                host::LaunchOptions options;
                (void)host::complete_options(options, dir.filePath(QStringLiteral("data")).toStdString());
                rt::Transaction sqlca;
                std::unique_ptr<host::Context> context;
                rt::Window* frame = nullptr;
                EndPrintServer printing(false);
                if (host::launch(options, "/opt/quovane", sqlca, app, context, frame)) std::exit(3);
                printing.leave_a_take_back();
                printing.end_begins();
                // The data folder goes first: the exit leaves it otherwise.
                const auto exit_now = [&dir] {
                    dir.remove();
                    std::exit(1);
                };
                if (in_the_end) {
                    dialogs.job_drivers.push_back([&exit_now](int) { exit_now(); });
                    QTimer::singleShot(100, frame, [frame] { frame->QWidget::close(); });
                } else {
                    QTimer::singleShot(100, frame, exit_now);
                }
                (void)host::run_program(*context, *frame);
                std::exit(4);
            },
            testing::ExitedWithCode(host::kExitDisplayLost),
            "quovane: 与显示.*的连接已断开，程序无法再显示窗口，已退出。\n.*"
            "quovane: 打印服务器“.*”没有应答，已取消的打印任务 office-5 没有撤销。该任务可能仍会打印");
    }
    qputenv("ASAN_OPTIONS", QByteArray::fromStdString(sanitizer));
}

}  // namespace

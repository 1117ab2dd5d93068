// The program's end as host::run_program runs it for app/main.cpp, on a frame opened by the real
// launch: SIGTERM and SIGHUP close the frame as its close box does (its closequery, a close put
// off by a question or a job), a second signal while the first is handled changes nothing, and the
// end takes back the print jobs the clerk cancelled, showing that it waits and telling what is
// left; an exit() inside the event loop, as Qt's own when the display is lost, still takes them
// back and says on stderr what is left.
#include "host/program_end.h"

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// program's end has begun (the frame is gone), then takes it back after `answer_after`, or stays
// silent.
class EndPrintServer {
public:
    explicit EndPrintServer(bool answers_at_end) : answers_at_end_(answers_at_end) {}
    void end_begins() { ending_ = true; }
    ScriptedPrintServer& server() { return server_; }
    // The operations heard after the clerk's cancel.
    std::vector<ipp_op_t> asked_at_end() const {
        std::vector<ipp_op_t> out;
        const std::vector<ScriptedPrintServer::Request> heard = server_.requests();
        for (std::size_t i = heard_before_end_; i < heard.size(); ++i) out.push_back(heard[i].operation);
        return out;
    }
    // The clerk's cancel while the answer to the document is awaited.
    void leave_a_take_back() {
        QByteArray bytes(3000, 'x');
        QBuffer document(&bytes);
        document.open(QIODevice::ReadOnly);
        const ps::Submission sent =
            ps::submit("office", "报表", ps::kPdf, document,
                       [this](std::int64_t, std::int64_t) { return server_.operations().size() < 2; });
        EXPECT_EQ(sent.job, 5);
        heard_before_end_ = server_.requests().size();
    }

    static constexpr std::chrono::milliseconds answer_after{1200};

private:
    const bool answers_at_end_;
    std::atomic<bool> ending_{false};
    std::size_t heard_before_end_ = 0;
    ScriptedPrintServer server_{[this](const ScriptedPrintServer::Request& r) {
        switch (r.operation) {
            case IPP_OP_CREATE_JOB: return ServerReply::job(5);
            case IPP_OP_SEND_DOCUMENT: return ServerReply::silence();
            case IPP_OP_GET_JOB_ATTRIBUTES:
                if (!ending_) return ServerReply::hang_up();
                if (!answers_at_end_) return ServerReply::silence();
                return ServerReply::answer(
                    IPP_STATUS_OK,
                    [](ipp_t* a) {
                        ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
                    },
                    answer_after);
            case IPP_OP_CANCEL_JOB: return ServerReply::answer();
            default: return ServerReply::queue("office");
        }
    }};
};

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
    }

    void launch() {
        ASSERT_FALSE(host::launch(options_, "/opt/quovane", sqlca_, app_, host_, frame_));
        frame_alive_ = frame_;
        host_->gvar.apptitle = rt::String("食品安全台账");
    }
    // The program from its frame to its end; a loop still running after 20 s is ended with 9.
    host::ProgramEnd run() {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(9); });
        guard.start(20000);
        return host::run_program(*host_, *frame_);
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
        bool server_answers;
        bool second_signal_while_waiting;
        bool clerk_cancels_the_wait;
    };
    const Case cases[] = {
        {"SIGTERM, the server takes the job back", SIGTERM, true, false, false},
        {"SIGHUP, the server stays silent", SIGHUP, false, false, false},
        {"SIGTERM, another SIGTERM while the end waits", SIGTERM, true, true, false},
        {"SIGTERM, the clerk's 取消 while the end waits", SIGTERM, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndPrintServer printing(c.server_answers);
        ASSERT_TRUE(printing.server().listening());
        ASSERT_NO_FATAL_FAILURE(launch());
        printing.leave_a_take_back();
        QObject::connect(frame_, &QObject::destroyed, [&printing] { printing.end_begins(); });
        QTimer::singleShot(0, [&c] { send(c.signal); });
        bool sent_again = false;
        if (c.second_signal_while_waiting)
            dialogs_.job_drivers.push_back([&sent_again](int) {
                if (!std::exchange(sent_again, true)) send(SIGTERM);
            });
        if (c.clerk_cancels_the_wait) dialogs_.cancel_job_after = 0;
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
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), IPP_OP_GET_JOB_ATTRIBUTES);
        EXPECT_EQ(asked.back() == IPP_OP_CANCEL_JOB, c.server_answers);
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
        EXPECT_LT(took, c.clerk_cancels_the_wait ? 2000 : ps::kFinishTakeBacksMs + 2000);
        host_.reset();
        sqlca_.disconnect();
    }
}

// The frame's closequery decides as it does for the clerk's close box: a refusal keeps the program
// running, and a signal that comes while its question stands starts no second close.
TEST_F(TheProgramsEnd, TheFramesClosequeryDecidesAsForTheClerk) {
    ASSERT_NO_FATAL_FAILURE(launch());
    int questions = 0;
    answer_closequery_ = [&questions] {
        // The question stands a while, and another signal comes meanwhile.
        QMessageBox question(QMessageBox::Question, QStringLiteral("食品安全台账"),
                             QStringLiteral("退出吗？"), QMessageBox::Yes | QMessageBox::No);
        QTimer::singleShot(50, &question, [] { send(SIGHUP); });
        QTimer::singleShot(400, &question, [&question] { question.done(QMessageBox::No); });
        question.exec();
        return ++questions == 1 ? 1L : 0L;
    };
    bool open_after_refusal = false;
    QTimer::singleShot(0, [] { send(SIGTERM); });
    QTimer::singleShot(1200, [&] {
        open_after_refusal = frame_open();
        send(SIGTERM);
    });
    const host::ProgramEnd end = run();
    EXPECT_TRUE(open_after_refusal);
    EXPECT_EQ(closequeries_, 2);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.signal, SIGTERM);
    EXPECT_FALSE(frame_open());
}

// A signal that comes while something runs under the frame in an event loop of its own (a question,
// a job) closes the frame only once that is over and its event has returned: never inside it, where
// the frame's windows would be freed under the event that runs.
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
             QTimer::singleShot(0, &question, [] { send(SIGTERM); });
             QTimer::singleShot(500, &question, [&question] {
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
        bool open_when_over = false;
        QTimer::singleShot(0, frame_, [&] {
            c.runs();
            open_when_over = frame_open();
        });
        const host::ProgramEnd end = run();
        EXPECT_TRUE(open_when_over);
        EXPECT_EQ(closequeries_, 1);
        EXPECT_EQ(end.code, 0);
        EXPECT_EQ(end.signal, SIGTERM);
        EXPECT_FALSE(frame_open());
        host_.reset();
        sqlca_.disconnect();
    }
}

// Qt's own exit(1) when the X display goes away ends the process wherever its events run: in the
// event loop, where no window can be shown any more, or while the end's box waits. Either way the
// job the clerk cancelled is asked to go, and what is left is said on stderr.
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
                    QTimer::singleShot(100, exit_now);
                }
                (void)host::run_program(*context, *frame);
                std::exit(4);
            },
            testing::ExitedWithCode(1),
            "quovane: 打印服务器“.*”没有应答，已取消的打印任务 office-5 没有撤销。该任务可能仍会打印");
    }
    qputenv("ASAN_OPTIONS", QByteArray::fromStdString(sanitizer));
}

}  // namespace

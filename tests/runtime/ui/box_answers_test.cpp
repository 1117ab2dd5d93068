// The tests' dialog services that answer the program's message boxes with a person's click
// (support::JobDialogs, support::BoxedDialogs) never stand for ever in a box that takes no click:
// the test fails once the bound it set has passed, saying what stood on the screen, and the box is
// ended so that the test goes on; and when the box's event loop runs nothing any more, the run ends
// with a failure a while later (support::BoxDeadline).
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/translations.h"
#include "runtime/ui/window.h"
#include "support/box_deadline.h"
#include "support/boxed_dialogs.h"
#include "support/events.h"
#include "support/job_dialogs.h"
#include "support/program_boxes.h"
#include "support/real_input.h"
#include "support/wait.h"

namespace rt::test {
namespace {

// A program whose message boxes take no click: every press and release on a box is dropped.
class ClickDropper final : public QObject {
public:
    ClickDropper() { qApp->installEventFilter(this); }
    ~ClickDropper() override { qApp->removeEventFilter(this); }
    ClickDropper(const ClickDropper&) = delete;
    ClickDropper& operator=(const ClickDropper&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
            t != QEvent::MouseButtonDblClick)
            return false;
        auto* w = qobject_cast<QWidget*>(receiver);
        return w && qobject_cast<QMessageBox*>(w->window());
    }
};

// Each service, the time it gives a box set short: the failure it reports, and the box ended with
// the answer of its cancelling button.
TEST(BoxAnswers, ABoxThatTakesNoClickFailsTheTestSayingWhatStoodOnTheScreen) {
    ASSERT_TRUE(install_qt_chinese());
    constexpr std::chrono::milliseconds kShort{500};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<support::ProgramBoxes>()> make;
    };
    const Case cases[] = {
        {"JobDialogs",
         [&] {
             auto s = std::make_unique<support::JobDialogs>();
             s->give_up = kShort;
             return s;
         }},
        {"BoxedDialogs",
         [&] {
             auto s = std::make_unique<support::BoxedDialogs>();
             s->give_up = kShort;
             return s;
         }},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<support::ProgramBoxes> service = c.make();
        ClassRegistry registry;
        AppContext ctx(*service, registry);
        QPointer<Frame> frame;
        ASSERT_EQ(Open(frame), 1) << c.name;
        frame->Title = String("食品安全台账");
        frame->activateWindow();
        support::flush_events();
        const ClickDropper dropper;
        testing::TestPartResultArray failures;
        int answer = 0;
        {
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            answer = service->MessageBox("提示", "导入商品档案成功", Icon::Information, Buttons::OKCancel, 1);
        }
        EXPECT_EQ(answer, 2) << c.name << ": the box was not ended as its close box ends it";
        ASSERT_EQ(failures.size(), 1) << c.name;
        // The failure's message after gtest's own first line, with what depends on when the
        // window system's activation of the box landed left out (the time of the click, the
        // active window and the focus widget, which a starved processor may not have made the
        // box's yet), but not whether it was said.
        std::string message = failures.GetTestPartResult(0).message();
        message.erase(0, message.find('\n') + 1);
        const auto leave_out = [&message](const std::string& after, const std::string& until) {
            const std::string::size_type at = message.find(after);
            if (at == std::string::npos) return;
            const std::string::size_type from = at + after.size();
            const std::string::size_type to = message.find(until, from);
            if (to != from && to != std::string::npos) message.replace(from, to - from, "…");
        };
        leave_out(" clicked ", " ms");
        leave_out("\n  the active window: ", "\n");
        leave_out("\n  the focus widget: ", "\n");
        EXPECT_EQ(message,
                  "the message box “提示” still stood 500 ms after it showed (“确定” clicked … ms after it "
                  "showed; it took no answer), and was ended:\n"
                  "  its text: 导入商品档案成功\n"
                  "  its buttons: 确定, 取消\n"
                  "  the active modal widget: QMessageBox “提示”\n"
                  "  the active window: …\n"
                  "  the focus widget: …\n"
                  "  the pop-up: none\n")
            << c.name;
        Close(frame);
        support::flush_events();
    }
}

// Set in the environment of this program run again for the case below: the run plays the part of
// a program whose event loop runs nothing, from the moment the variable names.
constexpr char kStalledLoop[] = "QUOVANE_STALLED_BOX_LOOP";

// Every event the application delivers is dropped, timers' included: a loop that runs nothing, as
// under a filter of the program that takes every event for the person's input.
class EventSink final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent*) override { return true; }
};

// A box watched by a deadline set before it shows, the loop running nothing from `when` on: "after
// the click" (the box found from its loop and clicked), or "before the box showed" (the look that
// would find it never runs). The deadline's thread ends the process; should the box's call return
// instead, that is said and the process ends in a way the test tells apart.
[[noreturn]] void play_the_stalled_loop(const QByteArray& when) {
    if (!install_qt_chinese()) std::fputs("no Chinese translation of Qt's words\n", stderr);
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("导入商品档案成功"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    EventSink sink;
    support::BoxDeadline deadline(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    if (when == "before the box showed") qApp->installEventFilter(&sink);
    QTimer::singleShot(0, &box, [&] {
        deadline.watch(&box);
        qApp->installEventFilter(&sink);
        deadline.clicked(box.button(QMessageBox::Ok));
        support::mouse_click(box.button(QMessageBox::Ok));
    });
    box.exec();
    std::fputs("the box's call returned\n", stderr);
    std::fflush(nullptr);
    std::_Exit(3);
}

// A box whose event loop runs nothing any more never fires the timer that ends it: a thread of its
// deadline ends the run a while past the bound instead, with a failure that says what stood as the
// program's thread last looked, or that the box was never seen. The program plays its part in this
// test program run again for this case alone, the wait for its end bounded.
TEST(BoxAnswers, ABoxWhoseLoopRunsNothingEndsTheRunWithAFailureSayingWhatStood) {
    if (const QByteArray when = qgetenv(kStalledLoop); !when.isEmpty()) play_the_stalled_loop(when);
    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(self->test_suite_name()) + "." + self->name();
    struct Case {
        const char* when;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"after the click",
         {"\n" + name + ": the message box “提示” still stood 300 ms after it showed (“确定” clicked ",
          "it took no answer), and its event loop had not acted on it 600 ms after it showed: the loop runs "
          "nothing, and the run ends here with a failure.\n",
          "  its text: 导入商品档案成功\n"
          "  its buttons: 确定, 取消\n"
          "  the active modal widget: QMessageBox “提示”\n"}},
        {"before the box showed",
         {"\n" + name +
          ": the message box awaited had not been seen by its event loop 600 ms after its deadline was set: "
          "the loop runs nothing, and the run ends here with a failure.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // What the run leaves in the temporary folder as it is ended (its settings' folder) goes
        // with the case's.
        const QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kStalledLoop), QString::fromLatin1(c.when));
        env.insert(QStringLiteral("TMPDIR"), folder.path());
        // This case alone, whatever a runner dealt this process's cases into or wrote them to.
        for (const char* v : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_OUTPUT"})
            env.remove(QString::fromLatin1(v));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QString::fromStdString("--gtest_filter=" + name)});
        const int limit = static_cast<int>(std::chrono::milliseconds(support::kGiveUp).count());
        ASSERT_TRUE(run.waitForStarted(limit));
        const bool ended = run.waitForFinished(limit);
        if (!ended) {
            run.kill();
            run.waitForFinished(limit);
        }
        const std::string said = run.readAll().toStdString();
        ASSERT_TRUE(ended) << "the run stood in the box's loop " << limit << " ms, and was killed:\n" << said;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << said;
        EXPECT_EQ(run.exitCode(), EXIT_FAILURE) << said;
        for (const std::string& part : c.said) EXPECT_THAT(said, testing::HasSubstr(part));
        EXPECT_THAT(said, testing::Not(testing::HasSubstr("[       OK ]")));
    }
}

}  // namespace
}  // namespace rt::test

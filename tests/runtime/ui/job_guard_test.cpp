// A job that runs events (a print waiting on its server, pages laid out) owns the program until it
// ends, whatever the person does meanwhile through the window system: the job's box, once shown,
// stays until the job's end, also while the job waits with its bar full and after its 取消; clicks
// and keys reach no other window, from the job's first step on (before its box shows too); and a
// close asked meanwhile, by a window's close box, a script or the frame's exit, waits for the job's
// end and is carried out then.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <chrono>
#include <memory>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/events.h"
#include "support/real_input.h"

namespace rt::test {
namespace {

// A window with a button and an edit, noting what the person's input did there.
class w_clerk : public Sheet {
public:
    w_clerk() {
        Width = 1600;
        Height = 800;
        cb_1 = new CommandButton(this, "cb_1");
        cb_1->Text = "打印";
        cb_1->place(20, 20, 400, 100);
        sle_1 = new SingleLineEdit(this, "sle_1");
        sle_1->place(20, 200, 600, 100);
        cb_1->extend_event("clicked", [this] { ++clicks; });
    }
    long key(KeyCode, unsigned) override {
        ++keys;
        return 0;
    }
    CommandButton* cb_1;
    SingleLineEdit* sle_1;
    int clicks = 0;
    int keys = 0;
};

// The program's own dialog service, so that jobs show the Qt box.
class JobGuardTest : public ::testing::Test {
protected:
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx{qt, registry};

    ~JobGuardTest() override { support::close_windows(ctx); }

    QPointer<w_clerk> open_clerk_window() {
        QPointer<w_clerk> w;
        EXPECT_EQ(Open(w), 1);
        w->outer()->activateWindow();
        support::flush_events();
        return w;
    }
    // What the person does on `w`: a click on its button, a typed letter.
    static void act_on(w_clerk& w) {
        support::mouse_click(w.cb_1);
        support::mouse_click(w.sle_1);
        support::key_click(w.sle_1, Qt::Key_A);
    }
};

JobBox* shown_box() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<JobBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// Steps `job` at `done` of `total` until its box shows (the box waits half a second).
JobBox* step_until_shown(JobProgress& job, int done, int total) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!shown_box() && std::chrono::steady_clock::now() < until) {
        job.step(done, total);
        QThread::msleep(10);
    }
    return shown_box();
}

TEST_F(JobGuardTest, InputInTheJobsFirstHalfSecondReachesNoWindow) {
    const QPointer<w_clerk> w = open_clerk_window();
    ASSERT_TRUE(w);
    // Input works before the job.
    act_on(*w);
    ASSERT_EQ(w->clicks, 1);
    const QString typed = w->sle_1->text();
    ASSERT_FALSE(typed.isEmpty());

    std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在打印", 10);
    EXPECT_TRUE(job->step(0, 10));
    ASSERT_EQ(shown_box(), nullptr);  // within its first half second
    act_on(*w);
    EXPECT_TRUE(job->step(1, 10));
    EXPECT_EQ(w->clicks, 1);
    EXPECT_EQ(w->sle_1->text(), typed);
    ASSERT_EQ(shown_box(), nullptr);
    job.reset();

    // And again after it.
    act_on(*w);
    EXPECT_EQ(w->clicks, 2);
    EXPECT_NE(w->sle_1->text(), typed);
}

// A print's box through its pages, the wait for the server's answer (the bar full) and, after its
// 取消, the take-back: on the screen at every step from its showing to the job's end, and the only
// window the person reaches.
TEST_F(JobGuardTest, TheBoxStaysOnTheScreenFromItsShowingToItsJobsEnd) {
    const QPointer<w_clerk> w = open_clerk_window();
    ASSERT_TRUE(w);
    std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在打印", 4);
    for (int page = 0; page < 4; ++page) EXPECT_TRUE(job->step(page, 4));
    const QPointer<JobBox> box = step_until_shown(*job, 4, 4);
    ASSERT_TRUE(box);
    int hidden = 0;
    job->set_text("已发送到打印机“office”，正在等待打印服务器应答…");
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(job->step(4, 4));
        hidden += !box->isVisible();
        if (i == 10) act_on(*w);
    }
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(w->clicks, 0);

    // Keys meant for the window before it (Return, a space) do not cancel the job; Esc does.
    support::key_click(box, Qt::Key_Return);
    support::key_click(box, Qt::Key_Space);
    EXPECT_TRUE(job->step(4, 4));
    EXPECT_FALSE(box->cancelled());

    // 取消, clicked as a person clicks it: the job is told, the box stays while the job takes
    // back what it sent, its 取消 done with.
    support::mouse_click(box->cancel_button());
    EXPECT_FALSE(job->step(4, 4));
    job->set_text("正在撤回打印任务…");
    for (int i = 0; i < 30; ++i) {
        job->step(4, 4);
        hidden += !box->isVisible();
    }
    EXPECT_EQ(hidden, 0);
    EXPECT_FALSE(box->cancel_button()->isEnabled());
    EXPECT_EQ(box->text(), QStringLiteral("正在撤回打印任务…"));
    // Its close box cancels too, and closes nothing before the job's end.
    EXPECT_FALSE(support::close_request(box));
    EXPECT_TRUE(box->isVisible());
    job.reset();
    EXPECT_EQ(shown_box(), nullptr);
}

// Esc in the box cancels its job, as 取消 does; the box stays until the job ends.
TEST_F(JobGuardTest, EscInTheBoxCancelsTheJob) {
    std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在打印", 0);
    const QPointer<JobBox> box = step_until_shown(*job, 0, 0);
    ASSERT_TRUE(box);
    support::key_click(box, Qt::Key_Escape);
    EXPECT_FALSE(job->step(0, 0));
    EXPECT_TRUE(box->isVisible());
    job.reset();
    EXPECT_EQ(shown_box(), nullptr);
}

TEST_F(JobGuardTest, ACloseAskedDuringAJobIsCarriedOutAfterIt) {
    QPointer<Frame> frame;
    ASSERT_EQ(Open(frame), 1);
    QPointer<w_clerk> sheet;
    ASSERT_EQ(OpenSheet(sheet, frame), 1);
    const QPointer<w_clerk> by_close_box = open_clerk_window();
    const QPointer<w_clerk> by_script = open_clerk_window();
    ASSERT_TRUE(sheet && by_close_box && by_script);

    std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在打印", 0);
    EXPECT_TRUE(job->step(0, 0));
    // A window opened while the job runs is not the job's: it closes at once.
    QPointer<w_clerk> opened_meanwhile;
    ASSERT_EQ(Open(opened_meanwhile), 1);
    EXPECT_EQ(Close(opened_meanwhile), 1);
    support::flush_events();
    EXPECT_TRUE(opened_meanwhile.isNull());

    support::close_request(by_close_box);
    EXPECT_EQ(Close(by_script), 1);
    EXPECT_EQ(Close(frame), 1);
    for (int i = 0; i < 5; ++i) job->step(0, 0);
    support::flush_events();
    for (const QPointer<w_clerk>& w : {sheet, by_close_box, by_script}) {
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->is_open());
    }
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->is_open());

    job.reset();
    support::flush_events();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(by_close_box.isNull());
    EXPECT_TRUE(by_script.isNull());
}

}  // namespace
}  // namespace rt::test

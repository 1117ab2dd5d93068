// A job that runs events (a print waiting on its server, pages laid out) owns the program until it
// ends, whatever the person does meanwhile through the window system: the job's box, once shown,
// stays until the job's end, also while the job waits with its bar full and after its 取消; clicks
// and keys reach no other window, from the job's beginning on (before its box shows, and while it
// is hidden, too), and what ends a press made before the job reaches its widget once, letting it go;
// and a close asked meanwhile, by a window's close box, a script or the frame's exit, waits for the
// job's end and is carried out then.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/box_deadline.h"
#include "support/events.h"
#include "support/platform.h"
#include "support/real_input.h"
#include "support/wait.h"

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
        if (on_key) on_key();
        return 0;
    }
    CommandButton* cb_1;
    SingleLineEdit* sle_1;
    int clicks = 0;
    int keys = 0;
    std::function<void()> on_key;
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

// Input while the job's box is not on the screen: before its first step (the box shows at a step,
// half a second into a job with a known end), and while something has hidden it.
TEST_F(JobGuardTest, InputWhileTheJobsBoxIsNotOnTheScreenReachesNoWindow) {
    const QPointer<w_clerk> w = open_clerk_window();
    ASSERT_TRUE(w);
    // Input works before the job.
    act_on(*w);
    ASSERT_EQ(w->clicks, 1);
    ASSERT_FALSE(w->sle_1->text().isEmpty());
    struct Case {
        const char* what;
        std::function<void(JobProgress&)> take_off;  // what keeps the job's box off the screen
    };
    const Case cases[] = {
        {"before the job's first step", [](JobProgress&) {}},
        {"hidden after it showed",
         [](JobProgress& job) {
             QWidget* box = step_until_shown(job, 0, 10);
             ASSERT_NE(box, nullptr);
             box->hide();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int clicks = w->clicks;
        const QString typed = w->sle_1->text();
        std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在打印", 10);
        ASSERT_NO_FATAL_FAILURE(c.take_off(*job));
        ASSERT_EQ(shown_box(), nullptr);
        act_on(*w);
        EXPECT_EQ(w->clicks, clicks);
        EXPECT_EQ(w->sle_1->text(), typed);
        EXPECT_TRUE(job->step(1, 10));
        job.reset();

        // And again after it.
        act_on(*w);
        EXPECT_EQ(w->clicks, clicks + 1);
        EXPECT_NE(w->sle_1->text(), typed);
    }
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

// An outer job shows a message box (an event of it does); in the box's own loop an inner job begins.
// During the inner job the box, standing before it, takes no click; after it, the box, raised during
// the outer job, takes its answer again.
TEST_F(JobGuardTest, AModalBoxThatStoodWhenANestedJobBeganTakesNothingDuringIt) {
    std::unique_ptr<JobProgress> outer = ctx.dialogs().begin_job("导出", "正在导出", 0);
    EXPECT_TRUE(outer->step(0, 0));
    bool box_there = false;
    bool answered_during_inner = true;
    QObject clerk;  // the test's timer goes with it
    // A box that takes no answer ends the test's wait; set before the call, it also ends a loop that
    // runs nothing (not even the timer below).
    support::BoxDeadline deadline(support::kGiveUp);
    QTimer::singleShot(0, &clerk, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        box_there = box && !box->buttons().isEmpty();
        if (!box_there) return;
        deadline.watch(box);
        {
            std::unique_ptr<JobProgress> inner = ctx.dialogs().begin_job("分页", "正在分页…", 0);
            inner->step(0, 0);
            support::mouse_click(box->buttons().front());
            inner->step(0, 0);
            answered_during_inner = box->clickedButton() != nullptr || !box->isVisible();
        }
        deadline.clicked(box->buttons().front());
        support::mouse_click(box->buttons().front());
    });
    EXPECT_EQ(ctx.dialogs().MessageBox("提示", "已输出到：goods.xlsx", Icon::Information, Buttons::OK, 1), 1);
    EXPECT_TRUE(box_there);
    EXPECT_FALSE(answered_during_inner);
    outer.reset();
}

// Counts the events of one type that reach a widget (through its own event filters, after the
// application's).
class ReachSpy final : public QObject {
public:
    ReachSpy(QObject* on, QEvent::Type type) : type_(type) { on->installEventFilter(this); }
    int seen = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        seen += e->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
};

// A job begun on a press: the release, during the job, lets the widget go (a push button up again,
// the program's own record of the keys and buttons held), and is no click. The widget gets that
// one release: a mouse button's as if the pointer had slid off it, and the person's own release
// after it no more.
TEST_F(JobGuardTest, AJobBegunOnAPressLetsItGoAtItsReleaseWithoutActing) {
    const QPointer<w_clerk> w = open_clerk_window();
    ASSERT_TRUE(w);
    QWindow* window = w->outer()->window()->windowHandle();
    const QPointF at = QPointF(w->cb_1->mapTo(w->outer()->window(), w->cb_1->rect().center()));
    const QPointF global = QPointF(w->cb_1->mapToGlobal(w->cb_1->rect().center()));
    int stamp = 100000;
    struct Case {
        const char* what;
        KeyCode held;
        QWidget* pressed;  // the widget that has the press
        QEvent::Type release_type;
        std::function<void()> press, release;
    };
    const std::vector<Case> cases = {
        {"the mouse on a push button", KeyCode::LeftButton, w->cb_1, QEvent::MouseButtonRelease,
         [&] {
             qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                                 Qt::NoModifier, stamp += 1000);
         },
         [&] {
             qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                                 Qt::NoModifier, stamp += 10);
         }},
        {"a key in the window", KeyCode::F12, w.data(), QEvent::KeyRelease,
         [&] {
             w->setFocus();
             qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
         },
         [&] { qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool job_ran = false;
        ReachSpy releases(c.pressed, c.release_type);
        // The press's job: the person lets go between two of its steps.
        const auto job = [&] {
            job_ran = true;
            std::unique_ptr<JobProgress> j = ctx.dialogs().begin_job("打印", "正在打印", 0);
            j->step(0, 0);
            c.release();
            j->step(0, 0);
        };
        const QMetaObject::Connection on_press = QObject::connect(w->cb_1, &QPushButton::pressed, job);
        w->on_key = job;
        const int clicks = w->clicks;
        c.press();
        QObject::disconnect(on_press);
        w->on_key = nullptr;
        support::flush_events();
        EXPECT_TRUE(job_ran);
        EXPECT_EQ(releases.seen, 1);
        EXPECT_FALSE(w->cb_1->isDown());
        EXPECT_EQ(w->clicks, clicks);
        EXPECT_FALSE(KeyDown(c.held));
    }
    // The button takes the next click as ever.
    support::mouse_click(w->cb_1);
    EXPECT_EQ(w->clicks, 1);
}

// The window the job's box stands over is deleted while the job runs: the box is not deleted twice,
// and a box stands on the screen again to the job's end.
TEST_F(JobGuardTest, TheBoxOutlivesTheWindowItStoodOver) {
    auto* over = new QWidget;
    over->resize(400, 300);
    over->show();
    over->activateWindow();
    support::flush_events();
    SUPPORT_PLATFORM_DID(QApplication::activeWindow() == over, "the window was not made active");
    std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在打印", 0);
    const QPointer<JobBox> first = step_until_shown(*job, 0, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentWidget(), over);
    delete over;
    EXPECT_TRUE(first.isNull());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(job->step(0, 0));
    EXPECT_NE(shown_box(), nullptr);
    job.reset();
    EXPECT_EQ(shown_box(), nullptr);
}

}  // namespace
}  // namespace rt::test

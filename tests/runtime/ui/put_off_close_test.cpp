// A close asked while a job works is carried out once the event that began the job has returned to
// the event loop it came from: never inside the job's code, never inside a message box that event
// shows after the job (the clerk reads the job's outcome first, with the window still there), and
// for a job begun in a response window's own loop, in that loop (no deadlock); a close that comes
// due only as a loop deeper than the job's ends, at the program's next look, in the job's loop. A
// window closed while an event of it still runs in an outer loop (its menu item's, say) is deleted
// only once that event has returned. The person's acts come through the window system: a click on
// the menu bar and its drop-down, the frame's close box, the message box's button.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMenuBar>
#include <QPointer>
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
#include "runtime/ui/menu.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/boxed_dialogs.h"
#include "support/events.h"
#include "support/real_input.h"

namespace rt::test {
namespace {

using Steady = std::chrono::steady_clock;

// What the test saw, in order.
using Seen = std::vector<std::string>;

// A sheet's menu: 文件 ▸ 打印, whose script the test gives.
class m_put_off : public Menu {
public:
    struct m_print_t : MenuItem {
        using MenuItem::MenuItem;
        long clicked() override {
            if (script) script();
            return 0;
        }
        std::function<void()> script;
    };
    m_put_off() {
        m_file = new MenuItem(this, "m_file");
        m_file->Text = "文件(&F)";
        m_print = new m_print_t(m_file, "m_print");
        m_print->Text = "打印(&P)";
    }
    MenuItem* m_file;
    m_print_t* m_print;
};

class w_put_off_sheet : public Sheet {
public:
    w_put_off_sheet() {
        Title = "商品档案";
        Width = 1600;
        Height = 900;
        set_menu(std::make_unique<m_put_off>());
    }
    m_put_off& items() { return static_cast<m_put_off&>(*menu()); }
};

// A response window with a button whose script the test gives.
class w_put_off_response : public Response {
public:
    w_put_off_response() {
        Title = "导入";
        Width = 1200;
        Height = 600;
        cb_go = new CommandButton(this, "cb_go");
        cb_go->Text = "导入";
        cb_go->place(40, 40, 400, 100);
        cb_go->extend_event("clicked", [this] {
            if (script) script();
        });
    }
    CommandButton* cb_go;
    std::function<void()> script;
};

// Jobs in the program's own box, message boxes in theirs, answered by a click.
class PutOffClose : public ::testing::Test {
protected:
    support::BoxedDialogs dialogs;
    ClassRegistry registry;
    AppContext ctx{dialogs, registry};

    QPointer<Frame> frame;
    QPointer<w_put_off_sheet> sheet;

    ~PutOffClose() override { support::close_windows(ctx); }

    // A frame, active, with the sheet in it.
    void open_sheet_in_frame() {
        ASSERT_EQ(Open(frame), 1);
        ASSERT_EQ(OpenSheet(sheet, frame), 1);
        frame->outer()->activateWindow();
        support::flush_events();
        ASSERT_TRUE(frame->menu_bar()->isVisible());
    }

    // A job that waits, as a print awaits the server's answer; 300 ms into it the person closes `w`
    // through the window system (its close box), and it goes on a few steps more. Whether the close
    // was asked (within 5 s).
    bool job_closing(QWidget* w) {
        bool asked = false;
        QTimer clerk;
        clerk.setSingleShot(true);
        QObject::connect(&clerk, &QTimer::timeout, &clerk, [&] {
            support::close_request(w);
            asked = true;
        });
        clerk.start(300);
        std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在等待打印服务器应答…", 0);
        const Steady::time_point end = Steady::now() + std::chrono::seconds(5);
        while (!asked && Steady::now() < end) {
            job->step(0, 0);
            QThread::msleep(5);
        }
        for (int i = 0; i < 5; ++i) job->step(0, 0);
        return asked;
    }

    // 文件 ▸ 打印 of `sheet`'s menu on `frame`'s menu bar, chosen by the person.
    static void choose_print(Frame& frame, w_put_off_sheet& sheet) {
        ASSERT_TRUE(support::choose_from_menu_bar(frame.menu_bar(), sheet.items().m_file->action(),
                                                  sheet.items().m_print->action()))
            << "the drop-down did not open";
    }
};

TEST_F(PutOffClose, TheFramesCloseBoxDuringAJobWaitsForTheEventThatBeganIt) {
    ASSERT_NO_FATAL_FAILURE(open_sheet_in_frame());

    Seen seen;
    const auto state = [&] {
        return std::string(frame && frame->is_open() ? "frame open" : "frame closed") +
               (sheet ? "" : ", sheet deleted");
    };
    bool close_asked = false;
    dialogs.on_box = [&](const std::string&, const std::string&) {
        seen.push_back("outcome shown: " + state());
    };
    sheet->items().m_print->script = [&] {
        close_asked = job_closing(frame);
        seen.push_back("job ended: " + state());
        MessageBox("打印", "打印完成。");
        seen.push_back("outcome answered: " + state());
    };
    choose_print(*frame, *sheet);
    support::flush_events();
    seen.push_back("after the event: " + state());

    EXPECT_TRUE(close_asked);
    EXPECT_EQ(seen, (Seen{"job ended: frame open", "outcome shown: frame open",
                          "outcome answered: frame open", "after the event: frame closed, sheet deleted"}));
    EXPECT_TRUE(frame.isNull());
}

// A job begun in a response window's own event loop: the response's close, asked during the job, is
// carried out in that loop once the click has returned, and the Open that ran it returns.
TEST_F(PutOffClose, AResponseClosedDuringAJobInItsOwnLoopClosesInThatLoop) {
    dialogs.modal_responses = true;
    QPointer<w_put_off_response> response;
    Seen seen;
    // What ends the response should its close never come: the test fails rather than hangs.
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, &stuck, [&] {
        seen.push_back("never closed");
        if (response) Close(response);
    });
    stuck.start(10000);
    QObject clerk;  // the test's timers go with it
    QTimer::singleShot(0, &clerk, [&] {
        ASSERT_TRUE(response);
        response->outer()->activateWindow();
        response->script = [&] {
            const bool asked = job_closing(response);
            seen.push_back(std::string(asked ? "closed during the job" : "not closed") +
                           ", job ended: " + (response && response->is_open() ? "open" : "closed"));
        };
        support::mouse_click(response->cb_go);
    });
    const int level = QThread::currentThread()->loopLevel();
    ASSERT_EQ(Open(response), 1);
    seen.push_back("Open returned");
    EXPECT_EQ(QThread::currentThread()->loopLevel(), level);
    EXPECT_EQ(seen, (Seen{"closed during the job, job ended: open", "Open returned"}));
    support::flush_events();
    EXPECT_TRUE(response.isNull());
}

// The job's close comes due while a loop of Qt's own runs deeper than the job's (a context menu's,
// say, which the runtime does not see): it waits for that loop's end, which tells nothing, so the
// program looks again every little while and carries the close out in the job's own loop at its
// next look. Judged by the loop that carried it out: the job's loop ends by itself fifty turns of a
// 20 ms timer after the deeper one ended, a second and more, five times the program's while between
// looks; a busy machine only makes the turns longer.
TEST_F(PutOffClose, ACloseDueOnceADeeperLoopHasEndedIsCarriedOutInTheJobsLoopAtItsNextLook) {
    ASSERT_EQ(Open(sheet), 1);
    // Shared with the sheet's close event, which a close carried out late runs after the test.
    struct Turns {
        int turns = 0;             // of the timer, in either loop
        int deeper_began = -1;     // the turn the deeper loop began at
        int deeper_ended = -1;     // and ended at
        int closed_at_level = -1;  // the event-loop level the close ran at
    };
    const auto t = std::make_shared<Turns>();
    sheet->extend_event("close", [t] { t->closed_at_level = QThread::currentThread()->loopLevel(); });
    const int job_level = QThread::currentThread()->loopLevel() + 1;
    QEventLoop job_loop, deeper;
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(20);
    QObject::connect(&turn, &QTimer::timeout, &turn, [&] {
        ++t->turns;
        if (deeper.isRunning()) {
            if (t->turns - t->deeper_began >= 5) deeper.quit();
        } else if (t->deeper_ended >= 0 && (t->closed_at_level >= 0 || t->turns - t->deeper_ended >= 50)) {
            job_loop.quit();
        }
    });
    turn.start();
    QTimer::singleShot(0, &job_loop, [&] {
        {
            std::unique_ptr<JobProgress> job = ctx.dialogs().begin_job("打印", "正在打印", 0);
            job->step(0, 0);
            EXPECT_EQ(Close(sheet), 1);
            job->step(0, 0);
        }
        EXPECT_EQ(t->closed_at_level, -1) << "closed inside the job";
        t->deeper_began = t->turns;
        deeper.exec();
        EXPECT_EQ(t->closed_at_level, -1) << "closed inside the deeper loop";
        t->deeper_ended = t->turns;
    });
    job_loop.exec();
    turn.stop();
    EXPECT_EQ(t->closed_at_level, job_level) << "not carried out in the job's loop within its fifty turns";
    EXPECT_TRUE(sheet.isNull() || !sheet->is_open());
}

// A sheet closed while the message box its own menu item shows is up (by a script of a timer, as
// the program's end closes its windows): it closes, but it and its menu stay until the item's
// event has returned.
TEST_F(PutOffClose, AWindowClosedUnderItsRunningEventIsDeletedOnceTheEventHasReturned) {
    ASSERT_NO_FATAL_FAILURE(open_sheet_in_frame());

    Seen seen;
    QObject timers;  // the test's timers go with it
    const auto state = [&] {
        if (!sheet) return std::string("sheet deleted");
        return std::string(sheet->is_open() ? "sheet open" : "sheet closed");
    };
    dialogs.on_box = [&](const std::string&, const std::string&) {
        support::flush_events();
        seen.push_back("in the box: " + state());
    };
    sheet->items().m_print->script = [&] {
        QTimer::singleShot(0, &timers, [&] { Close(sheet); });
        MessageBox("打印", "打印完成。");
        seen.push_back("box answered: " + state());
    };
    choose_print(*frame, *sheet);
    support::flush_events();
    seen.push_back("after the event: " + state());
    EXPECT_EQ(seen, (Seen{"in the box: sheet closed", "box answered: sheet closed",
                          "after the event: sheet deleted"}));
}

}  // namespace
}  // namespace rt::test

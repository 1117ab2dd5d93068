// The frame closed through the window system while a print from the preview's 打印并返回 waits for a
// late answer of the print server: the close waits. The job ends, the clerk is told what became of
// it in a message box over a frame still open (the queue is paused: the job waits there), the preview
// goes as 打印并返回 says, and once the menu's event has returned the frame closes. The message box
// is the program's own, answered through its own event loop; nothing is freed under the event.
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "preview/preview_fixture.h"
#include "report/pagesetup/pagesetup.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "runtime/print/printers.h"
#include "support/boxed_dialogs.h"
#include "support/print_server.h"
#include "support/print_server_relay.h"
#include "support/real_input.h"

namespace {

using preview::pub_w_report_preview_quov;

class FrameClosedDuringAPrint : public PreviewTestOver<support::BoxedDialogs> {
protected:
    void SetUp() override {
        PreviewTestOver::SetUp();
        if (HasFatalFailure()) return;
        pagesetup::register_classes(registry_);
        rt::set_pdf_default_printer("");
        server_ = std::make_unique<support::PrintServer>(std::vector<std::string>{"office"});
        ASSERT_TRUE(server_->running()) << "the test's print server did not start: " << server_->failure();
        ASSERT_TRUE(server_->pause("office")) << server_->failure();
        relay_ = std::make_unique<support::PrintServerRelay>(server_->socket());
        ASSERT_TRUE(relay_->listening());
        relay_->hold_answers(std::chrono::milliseconds(1500));
        goods(80);
        caller_list();
        preview_ = open_preview(record());
        ASSERT_NE(preview_, nullptr);
        menu_ = dynamic_cast<pagesetup::pub_m_preview_quov*>(preview_->preview_menu());
        ASSERT_NE(menu_, nullptr);
    }
    void TearDown() override {
        relay_.reset();
        server_.reset();
        PreviewTestOver::TearDown();
    }

    std::unique_ptr<support::PrintServer> server_;
    std::unique_ptr<support::PrintServerRelay> relay_;
    pub_w_report_preview_quov* preview_ = nullptr;
    pagesetup::pub_m_preview_quov* menu_ = nullptr;
};

TEST_F(FrameClosedDuringAPrint, TheFrameClosesOnceThePrintsEventHasReturned) {
    const QPointer<rt::Frame> frame(frame_);
    const QPointer<pub_w_report_preview_quov> preview(preview_);
    const std::vector<QToolBar*> bars = menu_->toolbars();
    ASSERT_FALSE(bars.empty());
    const QPointer<QWidget> print_and_return(
        bars[0]->widgetForAction(menu_->ms_printandreturn->tool_action()));
    ASSERT_TRUE(print_and_return);
    frame_->outer()->activateWindow();
    flush();

    std::vector<std::string> seen;
    const auto state = [&] {
        return std::string(frame && frame->is_open() ? "frame open" : "frame closed") +
               (preview ? preview->is_open() ? ", preview open" : ", preview closed" : ", preview deleted");
    };
    // Once the server has the whole document and its answer is awaited: the frame's close box.
    bool close_asked = false;
    QTimer clerk;
    clerk.setInterval(20);
    QObject::connect(&clerk, &QTimer::timeout, [&] {
        if (close_asked || relay_->requests(IPP_OP_SEND_DOCUMENT) == 0) return;
        close_asked = true;
        support::close_request(frame);
        seen.push_back("close asked: " + state());
    });
    dialogs_.on_job = [&](const std::string&) { clerk.start(); };
    dialogs_.on_box = [&](const std::string&, const std::string&) { seen.push_back("told: " + state()); };
    support::mouse_click(print_and_return);
    clerk.stop();
    flush();
    seen.push_back("after the event: " + state());

    EXPECT_EQ(seen, (std::vector<std::string>{"close asked: frame open, preview open",
                                              "told: frame open, preview open",
                                              "after the event: frame closed, preview deleted"}));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"食品安全台账: 打印任务已送到打印机“office”，但打印机已暂停，"
                                       "任务在队列中等待打印机恢复：Paused"});
    EXPECT_TRUE(frame.isNull());
    ASSERT_EQ(server_->jobs().size(), 1u);
    EXPECT_EQ(server_->jobs()[0].queue, "office");
}

}  // namespace

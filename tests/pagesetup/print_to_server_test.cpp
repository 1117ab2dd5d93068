// The preview menu's print commands against a print server of the test's own, as a clerk uses them
// in a store: the report arrives at the queue as one job named after it, with the preview's pages;
// a job the server does not take, a queue gone before OK and a default queue removed are told with
// the server's reason, and the preview stays open; a job a stopped queue holds is told as waiting.
// The frame closed during a print waits for the print's event. Against a server that never answers,
// the preview opens and a print is told within the bound.
#include <gmock/gmock.h>

#include <QAction>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/pub_w_print_options.h"
#include "preview/preview_fixture.h"
#include "report/pagesetup/pagesetup.h"
#include "report/pagesetup/pub_m_preview_quov.h"
#include "runtime/print/printers.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/pdf_text.h"
#include "support/boxed_dialogs.h"
#include "support/print_options.h"
#include "support/print_server.h"
#include "support/print_server_relay.h"
#include "support/real_input.h"
#include "support/silent_print_server.h"

namespace {

using preview::pub_w_report_preview_quov;

// Over scripted dialogs (ServerPrintMenu), or the program's own boxes.
template <class DialogService>
class ServerPrintMenuOver : public PreviewTestOver<DialogService> {
protected:
    using Base = PreviewTestOver<DialogService>;
    using Base::dialogs_;
    using Base::flush;
    using Base::registry_;

    void SetUp() override {
        Base::SetUp();
        if (this->HasFatalFailure()) return;
        pagesetup::register_classes(registry_);
        // The machine of a store: a print server whose default queue is a printer.
        rt::set_pdf_default_printer("");
        server_ = std::make_unique<support::PrintServer>(std::vector<std::string>{"office", "counter"});
        ASSERT_TRUE(server_->running()) << "the test's print server did not start: " << server_->failure();
        this->goods(80);
        this->caller_list();
        preview_ = this->open_preview(this->record());
        ASSERT_NE(preview_, nullptr);
        menu_ = dynamic_cast<pagesetup::pub_m_preview_quov*>(preview_->preview_menu());
        ASSERT_NE(menu_, nullptr);
    }
    void TearDown() override {
        server_.reset();
        Base::TearDown();
    }

    // 打印(P)… with the print options answered by choosing `printer` and OK; `before_ok` runs
    // between the two.
    void print_on(const std::string& printer, std::function<void()> before_ok = {}) {
        dialogs_.response_drivers.push_back([printer, before_ok](rt::Window& d) {
            auto& options = dynamic_cast<pub_w_print_options&>(d);
            EXPECT_TRUE(support::wait_for_queue_list(options));
            options.ddlb_printer->SelectItem(rt::String(printer));
            if (before_ok) before_ok();
            options.wf_print();
        });
        menu_->ms_print->action()->trigger();
        flush();
    }

    std::unique_ptr<support::PrintServer> server_;
    pub_w_report_preview_quov* preview_ = nullptr;
    pagesetup::pub_m_preview_quov* menu_ = nullptr;
};

using ServerPrintMenu = ServerPrintMenuOver<rt::ScriptedDialogs>;

TEST_F(ServerPrintMenu, TheReportArrivesAsOneJobNamedAfterItWithThePreviewsPages) {
    ASSERT_TRUE(rt::test::pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    rt::DataWindowControl* report = preview_->dw_report;
    struct Case {
        const char* what;
        const char* orientation;
        bool landscape;
    };
    const Case cases[] = {{"as it opened", "2", false}, {"landscape after the page set-up", "1", true}};
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report->Modify(std::string("DataWindow.Print.Orientation=") + c.orientation);
        const long pages = report->print_document().page_count();
        dialogs_.clear();
        print_on("默认打印机");
        EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
        const auto jobs = server_->jobs();
        ASSERT_EQ(jobs.size(), seen + 1);
        seen = jobs.size();
        EXPECT_EQ(jobs.back().queue, "office");
        EXPECT_EQ(jobs.back().name, "商品档案");
        const std::string pdf = support::document_file(jobs.back(), dir_);
        ASSERT_EQ(rt::test::pdf_pages(pdf), pages);
        const QSizeF size = rt::test::pdf_page_size(pdf, 1);
        EXPECT_EQ(size.width() > size.height(), c.landscape);
        // Every row, the first on the first page and the last on the last.
        EXPECT_THAT(rt::test::pdf_page_text(pdf, 1), testing::HasSubstr("69000001"));
        EXPECT_THAT(rt::test::pdf_page_text(pdf, static_cast<int>(pages)), testing::HasSubstr("69000080"));
        EXPECT_TRUE(rt::IsValid(preview_));
    }
    // The queue chosen by name; print and return then closes the preview.
    print_on("counter");
    ASSERT_EQ(server_->jobs().size(), seen + 1);
    EXPECT_EQ(server_->jobs().back().queue, "counter");
    QPointer<pub_w_report_preview_quov> alive(preview_);
    menu_->ms_printandreturn->action()->trigger();
    flush();
    EXPECT_EQ(server_->jobs().size(), seen + 2);
    EXPECT_FALSE(alive);
}

TEST_F(ServerPrintMenu, AJobThatDoesNotReachThePrinterIsToldAndThePreviewStays) {
    const std::string failed = "食品安全台账: 打印失败，报表没有打印完成。请检查打印机后重试。\n";
    struct Case {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"print and return to a queue that rejects jobs",
         [&] {
             ASSERT_TRUE(server_->reject("office")) << server_->failure();
             menu_->ms_printandreturn->action()->trigger();
             flush();
         },
         {failed + "打印机“office”不接受打印任务：Rejecting Jobs"}},
        {"print on a queue deleted before OK",
         [&] {
             ASSERT_TRUE(server_->accept("office")) << server_->failure();
             print_on("counter",
                      [&] { EXPECT_TRUE(server_->remove_queue("counter")) << server_->failure(); });
         },
         {failed + "找不到打印机“counter”：The printer or class does not exist."}},
        {"print on the default printer removed while the program runs",
         [&] {
             ASSERT_TRUE(server_->remove_queue("office")) << server_->failure();
             print_on("默认打印机");
         },
         {failed + "没有默认打印机：No default printer."}},
        {"a print the clerk cancels: nothing said",
         [&] {
             ASSERT_TRUE(server_->add_queue("office")) << server_->failure();
             dialogs_.cancel_job_after = 1;
             print_on("office");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_.clear();
        c.act();
        EXPECT_EQ(messages(), c.messages);
        for (const auto& call : dialogs_.calls()) {
            if (call.kind == "messagebox") {
                EXPECT_EQ(call.icon, rt::Icon::Exclamation);
            }
        }
        ASSERT_TRUE(rt::IsValid(preview_));
    }
    EXPECT_TRUE(server_->jobs().empty());
}

TEST_F(ServerPrintMenu, AJobAStoppedQueueHoldsIsToldAsWaiting) {
    ASSERT_TRUE(server_->pause("office")) << server_->failure();
    const std::string waits =
        "食品安全台账: 打印任务已送到打印机“office”，但打印机已暂停，任务在队列中等待打印机恢复：Paused";
    dialogs_.clear();
    print_on("默认打印机");
    EXPECT_EQ(messages(), std::vector<std::string>{waits});
    for (const auto& call : dialogs_.calls()) {
        if (call.kind == "messagebox") {
            EXPECT_EQ(call.icon, rt::Icon::Information);
        }
    }
    EXPECT_TRUE(rt::IsValid(preview_));
    // Print and return tells it too, and the preview goes.
    dialogs_.clear();
    QPointer<pub_w_report_preview_quov> alive(preview_);
    menu_->ms_printandreturn->action()->trigger();
    flush();
    EXPECT_EQ(messages(), std::vector<std::string>{waits});
    EXPECT_FALSE(alive);
    EXPECT_EQ(server_->jobs().size(), 2u);
}

// ---- the frame closed during a print ---------------------------------------------------------------

// The program's own job box and message boxes, the message boxes answered through their own loop.
using BoxedPrintMenu = ServerPrintMenuOver<support::BoxedDialogs>;

// The frame closed through the window system while a print from 打印并返回 waits for a late answer
// of the server: the close waits. The job ends, the clerk is told what became of it in a message box
// over a frame still open (the queue is paused: the job waits there), the preview goes as 打印并返回
// says, and once the menu's event has returned the frame closes; nothing is freed under the event.
TEST_F(BoxedPrintMenu, TheFrameClosedDuringAPrintClosesOnceThePrintsEventHasReturned) {
    ASSERT_TRUE(server_->pause("office")) << server_->failure();
    support::PrintServerRelay relay(server_->socket());
    ASSERT_TRUE(relay.listening());
    // The server answers the document once the clerk has closed the frame.
    relay.hold_answers_until_released();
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
    QObject::connect(&clerk, &QTimer::timeout, &clerk, [&] {
        if (close_asked || relay.requests(IPP_OP_SEND_DOCUMENT) == 0) return;
        close_asked = true;
        support::close_request(frame);
        seen.push_back("close asked: " + state());
        relay.release_answers();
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

// ---- a print server that never answers -------------------------------------------------------------

// A print on each printer a clerk may choose, the default one and one by its name: each waits out
// the program's bound, a case of its own.
class SilentServerMenu : public PreviewTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server_.listening());
        pagesetup::register_classes(registry_);
        rt::set_pdf_default_printer("");
        goods(80);
        caller_list();
    }

    support::SilentPrintServer server_{support::SilentPrintServer::Kind::Socket};
};

TEST_P(SilentServerMenu, ThePreviewOpensAndAPrintIsToldWithinTheBound) {
    using Clock = std::chrono::steady_clock;
    const std::string failed = "食品安全台账: 打印失败，报表没有打印完成。请检查打印机后重试。\n打印服务器“" +
                               server_.address() + "”没有应答。";
    Clock::time_point start = Clock::now();
    auto* preview = open_preview(record());
    EXPECT_LT(Clock::now() - start, support::kLongestPrintWait);
    ASSERT_NE(preview, nullptr);
    auto* menu = dynamic_cast<pagesetup::pub_m_preview_quov*>(preview->preview_menu());
    ASSERT_NE(menu, nullptr);
    preview->dw_report->Modify(std::string("DataWindow.Printer='") + GetParam() + "'");
    dialogs_.clear();
    start = Clock::now();
    menu->ms_printandreturn->action()->trigger();
    flush();
    EXPECT_LT(Clock::now() - start, support::kLongestPrintWait);
    EXPECT_EQ(messages(), std::vector<std::string>{failed});
    EXPECT_TRUE(rt::IsValid(preview));
}

INSTANTIATE_TEST_SUITE_P(Printers, SilentServerMenu, testing::Values("", "counter"),
                         [](const testing::TestParamInfo<const char*>& printer) {
                             return *printer.param ? std::string(printer.param) : std::string("default");
                         });

}  // namespace

// A report printed from its preview, as a clerk prints it (a click on the toolbar's 打印, the options
// answered with a queue and OK), to a print server that has the whole document at once but answers
// two seconds later at the earliest, and not before the clerk has done all this test plays. The job
// shows the program's own box; the rest of the dialogs are scripted.
// Whatever the clerk does while the answer is awaited, the box stays on the screen from its showing
// to the print's end, clicks and keys on the preview reach nothing, and a close of the preview's
// window waits for the print and is carried out after it; the server has the job.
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
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "support/job_dialogs.h"
#include "support/print_options.h"
#include "support/print_server.h"
#include "support/print_server_relay.h"
#include "support/real_input.h"

namespace {

using preview::pub_w_report_preview_quov;

// How long the server's answer to the document is held at least once the whole document came.
constexpr std::chrono::milliseconds kAnswerDelay(2000);
// Samples of the box on the screen after the clerk's last act, before the server may answer.
constexpr int kSamplesAfterActing = 10;

class LateAnswerPrint : public PreviewTestOver<support::JobDialogs> {
protected:
    void SetUp() override {
        PreviewTestOver::SetUp();
        if (HasFatalFailure()) return;
        pagesetup::register_classes(registry_);
        rt::set_pdf_default_printer("");
        server_ = std::make_unique<support::PrintServer>(std::vector<std::string>{"office"});
        ASSERT_TRUE(server_->running()) << "the test's print server did not start: " << server_->failure();
        relay_ = std::make_unique<support::PrintServerRelay>(server_->socket());
        ASSERT_TRUE(relay_->listening());
        relay_->hold_answers_until_released(kAnswerDelay);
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

    // The toolbar button of `item`.
    QWidget* button(rt::MenuItem* item) const {
        const std::vector<QToolBar*> bars = menu_->toolbars();
        return bars.empty() ? nullptr : bars[0]->widgetForAction(item->tool_action());
    }

    std::unique_ptr<support::PrintServer> server_;
    std::unique_ptr<support::PrintServerRelay> relay_;
    pub_w_report_preview_quov* preview_ = nullptr;
    pagesetup::pub_m_preview_quov* menu_ = nullptr;
};

TEST_F(LateAnswerPrint, TheBoxStaysAndThePreviewWaitsForThePrintsEnd) {
    const QPointer<pub_w_report_preview_quov> preview(preview_);
    const QPointer<rt::DataWindowControl> report(preview_->dw_report);
    ASSERT_GT(report->print_document().page_count(), 1);
    const long page = report->preview_page();
    const QPointer<QWidget> print(button(menu_->ms_print));
    const QPointer<QWidget> next(button(menu_->ms_nextpage));
    const QPointer<QWidget> quit(button(menu_->m_close));
    ASSERT_TRUE(print && next && quit);
    report->setFocus();  // a key in the preview's window goes to its pages
    dialogs_.scripted.response_drivers.push_back([](rt::Window& d) {
        auto& options = dynamic_cast<pub_w_print_options&>(d);
        EXPECT_TRUE(support::wait_for_queue_list(options));
        options.ddlb_printer->SelectItem(rt::String("office"));
        options.wf_print();
    });

    // What the clerk sees of each job, sampled every 20 ms: its box from its showing to the job's
    // end, the preview, the page; and whether the server had been let answer when the job ended.
    struct Job {
        QPointer<QWidget> box;
        bool shown = false;
        int samples_shown = 0;
        int samples_hidden = 0;  // after its showing
    };
    std::vector<Job> jobs;
    bool preview_open_throughout = true;
    bool preview_open_at_end = false;
    long page_at_end = -1;
    bool released = false;
    bool released_at_end = false;
    dialogs_.on_begin = [&](const std::string&, rt::JobBox* box) { jobs.push_back({box}); };
    dialogs_.on_end = [&] {
        released_at_end = released;
        preview_open_at_end = preview && preview->is_open();
        page_at_end = report ? report->preview_page() : -1;
    };
    // Once the server has the whole document and the box has shown, the clerk, one thing a sample:
    // ▶, the next page's key, 退出, Esc, and a close of the preview's window. A sheet's window is its
    // frame's: its own close box is a click, dropped as the other clicks are. The server answers
    // kSamplesAfterActing samples later (kAnswerDelay after the document at the earliest).
    const std::vector<std::function<void()>> clerk = {
        [&] { support::mouse_click(next); },      [&] { support::key_click(report, Qt::Key_PageDown); },
        [&] { support::mouse_click(quit); },      [&] { support::key_click(report, Qt::Key_Escape); },
        [&] { support::close_request(preview); },
    };
    std::size_t acted = 0;
    int samples_after_acting = 0;
    QTimer sampler;
    sampler.setInterval(20);
    QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
        if (dialogs_.live() == 0 || jobs.empty()) return;
        Job& job = jobs.back();
        if (job.box && job.box->isVisible()) {
            job.shown = true;
            ++job.samples_shown;
        } else if (job.shown) {
            ++job.samples_hidden;
        }
        if (!preview || !preview->is_open()) preview_open_throughout = false;
        const bool waiting = relay_->requests(IPP_OP_SEND_DOCUMENT) > 0;
        if (!waiting || !job.shown || released) return;
        if (acted < clerk.size()) {
            if (preview && report) clerk[acted++]();
        } else if (++samples_after_acting == kSamplesAfterActing) {
            relay_->release_answers();
            released = true;
        }
    });
    sampler.start();
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    support::mouse_click(print);
    const std::chrono::steady_clock::duration took = std::chrono::steady_clock::now() - start;
    sampler.stop();
    dialogs_.on_begin = {};
    dialogs_.on_end = {};

    EXPECT_EQ(acted, clerk.size()) << "the clerk did not get to act while the answer was awaited";
    EXPECT_TRUE(released_at_end) << "the job ended before the server answered";
    EXPECT_GE(took, kAnswerDelay);
    ASSERT_FALSE(jobs.empty());
    // The print's job, and a look-up's before it should the server be slow to find the queue.
    for (const Job& job : jobs)
        EXPECT_EQ(job.samples_hidden, 0) << "the job's box left the screen before the job's end ("
                                         << job.samples_shown << " samples on it)";
    EXPECT_TRUE(jobs.back().shown);
    EXPECT_GT(jobs.back().samples_shown, 10);  // samples over the wait, not one or two
    EXPECT_EQ(page_at_end, page);
    EXPECT_TRUE(preview_open_throughout);
    EXPECT_TRUE(preview_open_at_end);
    EXPECT_TRUE(messages().empty()) << testing::PrintToString(messages());
    // The close asked meanwhile, carried out once the print has ended.
    flush();
    EXPECT_TRUE(preview.isNull());
    const std::vector<support::PrintServer::Job> printed = server_->jobs();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].queue, "office");
    EXPECT_EQ(printed[0].name, "商品档案");
}

}  // namespace

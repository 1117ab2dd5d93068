// A print's waits on the print server, as the clerk sees them in the job's progress display: the
// look-up of the printer against a server that does not answer shows the display after a moment
// (正在连接打印服务器…), whose cancel ends the print unprinted at once and is no failure; a stopped queue
// is said in the display as the job starts; and a line print job's sending shows in the dialog
// service's progress display as a report's does.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dw_fixture.h"
#include "print_event_report.h"
#include "runtime/print/print_job.h"
#include "runtime/print/print_progress.h"
#include "runtime/print/printers.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// The progress displays the scripted dialog service was asked for so far.
std::vector<ScriptedDialogs::Call> job_displays(const ScriptedDialogs& dialogs) {
    std::vector<ScriptedDialogs::Call> out;
    for (const auto& c : dialogs.calls())
        if (c.kind == "job") out.push_back(c);
    return out;
}

class SilentLookUpTest : public UiTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.listening());
        add_control_fixtures();
        holder = new Response();
        holder->Title = String("商品报表");
        report = new PrintEventReport(holder, &log);
        ASSERT_EQ(report->SetDataObject("ctl_print_report"), 1);
    }
    void TearDown() override {
        delete holder;
        set_pdf_default_printer({});
    }

    support::SilentPrintServer server{support::SilentPrintServer::Kind::Socket};
    QTemporaryDir dir;
    Log log;
    Response* holder = nullptr;
    PrintEventReport* report = nullptr;
};

TEST_F(SilentLookUpTest, TheLookUpShowsTheJobsDisplayWhoseCancelEndsThePrintUnprintedAtOnce) {
    const std::string stand_in = dir.filePath(QStringLiteral("stand-in.pdf")).toStdString();
    struct Case {
        const char* what;
        const char* printer;
        bool pdf_stand_in;
        bool cancel;
    };
    const Case cases[] = {
        {"a printer by name, cancelled", "office", false, true},
        {"the default printer with a PDF standing in, cancelled: nothing goes to the PDF", "", true, true},
        {"a printer by name, waited for", "office", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(report->Modify(std::string("DataWindow.Printer='") + c.printer + "'"), "");
        set_pdf_default_printer(c.pdf_stand_in ? stand_in : std::string());
        dialogs.clear();
        log.clear();
        if (c.cancel) dialogs.cancel_job_after = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(report->Print(true), -1);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(report->print_cancelled(), c.cancel);
        EXPECT_EQ(report->print_failure(), c.cancel ? "" : "打印服务器“" + server.address() + "”没有应答。");
        EXPECT_LT(took, c.cancel ? std::chrono::seconds(3) : std::chrono::seconds(15));
        const auto shown = job_displays(dialogs);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "商品报表");
        EXPECT_EQ(shown[0].text, kConnectingText);
        EXPECT_TRUE(log.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(stand_in)));
    }
}

class ServerWaitTest : public UiTest {
protected:
    void SetUp() override {
        server = std::make_unique<support::PrintServer>(std::vector<std::string>{"office", "dotmatrix"});
        ASSERT_TRUE(server->running()) << "the test's print server did not start: " << server->failure();
        add_control_fixtures();
        holder = new Response();
        holder->Title = String("商品报表");
        dw::DataWindow* body = nullptr;
        make_three_page_report(holder, &log, report, body);
    }
    void TearDown() override {
        delete holder;
        set_print_job_settings({});
        server.reset();
    }

    std::unique_ptr<support::PrintServer> server;
    Log log;
    Response* holder = nullptr;
    PrintEventReport* report = nullptr;
};

// The queue's state is known as the job opens: the display says the job will wait in a stopped
// queue before the first page, and the clerk is told again once it is sent.
TEST_F(ServerWaitTest, AStoppedQueueIsSaidInTheDisplayAsTheJobStarts) {
    ASSERT_TRUE(server->pause("office")) << server->failure();
    // The first text of the job's display (a slow look-up may show a display of its own first).
    std::string first_text;
    for (int display = 0; display < 2; ++display)
        dialogs.job_drivers.push_back([&](int) {
            const std::string shown = job_displays(dialogs).back().text;
            if (first_text.empty() && shown.starts_with("正在打印")) first_text = shown;
        });
    EXPECT_EQ(report->Print(true), 1) << report->print_failure();
    EXPECT_EQ(first_text,
              "正在打印 商品报表\n打印机“office”已暂停，打印任务将在队列中等待打印机恢复：Paused");
    EXPECT_EQ(report->print_notice(),
              "打印任务已送到打印机“office”，但打印机已暂停，任务在队列中等待打印机恢复：Paused");
    ASSERT_EQ(server->jobs().size(), 1u);
    EXPECT_EQ(server->jobs()[0].state, IPP_JSTATE_PENDING);
}

// The print layer's line jobs show their sending in the dialog service's progress display.
TEST_F(ServerWaitTest, ALineJobsSendingShowsInTheProgressDisplay) {
    set_print_job_settings({PrintJobBackend::Raw, "dotmatrix"});
    const long job = PrintOpen("销售单");
    ASSERT_GT(job, 0) << print_job_failure();
    ASSERT_EQ(Print(job, "第一行"), 1);
    ASSERT_EQ(PrintClose(job), 1) << print_job_failure();
    const auto shown = job_displays(dialogs);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "销售单");
    EXPECT_EQ(shown.back().text, "正在发送到打印机“dotmatrix”… 已发送 1 KB，共 1 KB");
    // Cancelled there: nothing reaches the queue, and it is no failure.
    const long cancelled = PrintOpen("销售单");
    ASSERT_EQ(Print(cancelled, "第一行"), 1);
    dialogs.cancel_job_after = 0;
    EXPECT_EQ(PrintClose(cancelled), -1);
    EXPECT_TRUE(print_job_cancelled());
    EXPECT_EQ(print_job_failure(), "");
    EXPECT_EQ(server->jobs().size(), 1u);
}

}  // namespace
}  // namespace rt::test

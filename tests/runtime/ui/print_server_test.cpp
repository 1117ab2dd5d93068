// Printing to the queues of a print server of the test's own (support::PrintServer): a report
// reaches its queue as one PDF named after it, with the pages of its layout; a queue that takes no
// jobs is told before anything is painted; a job the server does not take answers -1 with the
// server's reason and leaves nothing on the server; a stopped queue takes the job, which the clerk
// is told waits, from the job's start in its display; the sending shows on the job's display, whose
// Cancel takes the job back; a line print job's sending shows in the dialog service's display as a
// report's does. Against a server that never answers (support::SilentPrintServer) a print ends
// within the bound, told as such, and the look-up of the printer shows the job's display, whose
// cancel ends it at once. And the test programs themselves reach no printer of the machine, even
// with a print server that has a default queue.
#include "runtime/print/print_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dw_fixture.h"
#include "pdf_text.h"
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

class ServerPrintTest : public UiTest {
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

    QTemporaryDir dir;
    std::unique_ptr<support::PrintServer> server;
    Log log;
    Response* holder = nullptr;
    PrintEventReport* report = nullptr;
};

TEST_F(ServerPrintTest, AReportReachesItsQueueAsOnePdfNamedAfterItWithThePagesOfItsLayout) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    struct Case {
        const char* what;
        std::string modify;
        const char* queue;
        const char* name;
        int pages;
        const char* first_footer;
    };
    const Case cases[] = {
        {"the default queue; the job named after the report's window", "", "office", "商品报表", 3,
         "第 1页 共 3页"},
        {"a queue set and a document name",
         "DataWindow.Printer='dotmatrix' DataWindow.Print.DocumentName='供应商档案'", "dotmatrix",
         "供应商档案", 3, "第 1页 共 3页"},
        {"two copies of a range, in one job",
         "DataWindow.Printer='' DataWindow.Print.DocumentName='' DataWindow.Print.Copies=2 "
         "DataWindow.Print.Page.Range='2-3'",
         "office", "商品报表", 4, "第 2页 共 3页"},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(report->Modify(c.modify), "");
        log.clear();
        // A print that failed ends the case with its reason: there is no job to look at.
        ASSERT_EQ(report->Print(false), 1) << report->print_failure();
        EXPECT_EQ(report->print_failure(), "");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), "printend " + std::to_string(c.pages));
        const auto jobs = server->jobs();
        ASSERT_EQ(jobs.size(), seen + 1);
        seen = jobs.size();
        const auto& job = jobs.back();
        EXPECT_EQ(job.queue, c.queue);
        EXPECT_EQ(job.name, c.name);
        EXPECT_EQ(job.format, "application/pdf");
        const std::string pdf = support::document_file(job, dir);
        EXPECT_EQ(pdf_pages(pdf), c.pages);
        EXPECT_EQ(pdf_title(pdf), c.name);
        EXPECT_NE(pdf_page_text(pdf, 1).find(c.first_footer), std::string::npos) << pdf_page_text(pdf, 1);
    }
    EXPECT_EQ(report->print_notice(), "");
    // A stopped queue takes the job and holds it until it is started; the clerk is told.
    ASSERT_TRUE(server->pause("dotmatrix")) << server->failure();
    ASSERT_EQ(report->Modify("DataWindow.Printer='dotmatrix' DataWindow.Print.Copies=1"), "");
    EXPECT_EQ(report->Print(false), 1) << report->print_failure();
    EXPECT_EQ(report->print_notice(),
              "打印任务已送到打印机“dotmatrix”，但打印机已暂停，任务在队列中等待打印机恢复：Paused");
    ASSERT_EQ(server->jobs().size(), seen + 1);
    EXPECT_EQ(server->jobs().back().queue, "dotmatrix");
    EXPECT_EQ(server->jobs().back().state, IPP_JSTATE_PENDING);
}

TEST_F(ServerPrintTest, AJobTheServerDoesNotTakeAnswersMinusOneWithItsReasonAndLeavesNoJob) {
    const Log painted = {"printstart 3", "printpage 1 1", "printpage 2 1", "printpage 3 1", "printend 0"};
    struct Case {
        const char* what;
        std::function<void()> arrange;  // in order: each case starts where the one before left
        std::string failure;
        Log events;
    };
    const std::vector<Case> cases = {
        {"a queue that rejects jobs: told before anything is painted",
         [&] { ASSERT_TRUE(server->reject("office")) << server->failure(); },
         "打印机“office”不接受打印任务：Rejecting Jobs",
         {}},
        {"a queue that stops taking jobs while the pages are painted: told as the job goes",
         [&] {
             ASSERT_TRUE(server->accept("office")) << server->failure();
             report->at_printstart = [&] { EXPECT_TRUE(server->reject("office")) << server->failure(); };
         },
         "打印机“office”不接受打印任务：Destination \"office\" is not accepting jobs.", painted},
        {"a queue that is not there",
         [&] {
             report->at_printstart = {};
             ASSERT_TRUE(server->accept("office")) << server->failure();
             report->Modify("DataWindow.Printer='gone'");
         },
         "找不到打印机“gone”：The printer or class does not exist.",
         {}},
        {"the queue removed while the pages are painted",
         [&] {
             report->Modify("DataWindow.Printer=''");
             report->at_printstart = [&] {
                 EXPECT_TRUE(server->remove_queue("office")) << server->failure();
             };
         },
         "找不到打印机“office”：The printer or class does not exist.", painted},
        {"no default queue left",
         [&] { report->at_printstart = {}; },
         "没有默认打印机：No default printer.",
         {}},
        {"the print server is down: not told as a missing printer",
         [&] {
             report->Modify("DataWindow.Printer='dotmatrix'");
             server->stop();
         },
         "无法连接打印服务器“" + server->socket() + "”。",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const std::size_t before = server->running() ? server->jobs().size() : 0;
        log.clear();
        EXPECT_EQ(report->Print(false), -1);
        EXPECT_EQ(report->print_failure(), c.failure);
        EXPECT_FALSE(report->print_cancelled());
        EXPECT_EQ(log, c.events);
        if (server->running()) {
            EXPECT_EQ(server->jobs().size(), before);
        }
    }
}

TEST_F(ServerPrintTest, ACancelledJobReachesNoQueueAndIsNoFailure) {
    dialogs.cancel_job_after = 1;
    EXPECT_EQ(report->Print(true), -1);
    EXPECT_TRUE(report->print_cancelled());
    EXPECT_EQ(report->print_failure(), "");
    EXPECT_EQ(log, (Log{"printstart 3", "printpage 1 1", "printend 0"}));
    EXPECT_TRUE(server->jobs().empty());
}

TEST_F(ServerPrintTest, TheSendingShowsOnTheJobsDisplayWhoseCancelTakesTheJobBack) {
    const auto shown = [&] {
        const auto& calls = dialogs.calls();
        const auto job =
            std::find_if(calls.rbegin(), calls.rend(), [](const auto& c) { return c.kind == "job"; });
        return job == calls.rend() ? std::string() : job->text;
    };
    // After its three pages the display tells the sending, to its end, and then the wait for the
    // server's answer.
    std::vector<std::string> texts;
    dialogs.job_drivers.push_back([&](int) { texts.push_back(shown()); });
    EXPECT_EQ(report->Print(true), 1) << report->print_failure();
    ASSERT_EQ(server->jobs().size(), 1u);
    const std::string kb = std::to_string((server->jobs()[0].document.size() + 1023) / 1024) + " KB";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "正在发送到打印机“office”… 已发送 0 KB，共 " + kb),
              texts.end());
    EXPECT_EQ(shown(), "已发送到打印机“office”，正在等待打印服务器应答…");
    // Cancelled as the sending starts: nothing more reaches the queue, and it is no failure.
    dialogs.cancel_job_after = 3;
    log.clear();
    EXPECT_EQ(report->Print(true), -1);
    EXPECT_TRUE(report->print_cancelled());
    EXPECT_EQ(report->print_failure(), "");
    EXPECT_EQ(log, (Log{"printstart 3", "printpage 1 1", "printpage 2 1", "printpage 3 1", "printend 0"}));
    EXPECT_EQ(server->jobs().size(), 1u);
}

// The queue's state is known as the job opens: the display says the job will wait in a stopped
// queue before the first page, and the clerk is told again once it is sent.
TEST_F(ServerPrintTest, AStoppedQueueIsSaidInTheDisplayAsTheJobStarts) {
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
TEST_F(ServerPrintTest, ALineJobsSendingShowsInTheProgressDisplay) {
    set_print_job_settings({PrintJobBackend::Raw, "dotmatrix"});
    const long job = PrintOpen("销售单");
    ASSERT_GT(job, 0) << print_job_failure();
    ASSERT_EQ(Print(job, "第一行"), 1);
    ASSERT_EQ(PrintClose(job), 1) << print_job_failure();
    const auto shown = job_displays(dialogs);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, "销售单");
    EXPECT_EQ(shown.back().text, "已发送到打印机“dotmatrix”，正在等待打印服务器应答…");
    // Cancelled there: nothing reaches the queue, and it is no failure.
    const long cancelled = PrintOpen("销售单");
    ASSERT_EQ(Print(cancelled, "第一行"), 1);
    dialogs.cancel_job_after = 0;
    EXPECT_EQ(PrintClose(cancelled), -1);
    EXPECT_TRUE(print_job_cancelled());
    EXPECT_EQ(print_job_failure(), "");
    EXPECT_EQ(server->jobs().size(), 1u);
}

// ---- a print server that never answers ------------------------------------------------------------

class SilentServerPrintTest : public UiTest {
protected:
    using Took = std::chrono::steady_clock::duration;
    // By the program's own bounds on a request: what waits on this server's answer takes
    // kAnswerBound at least; a print that gives up within the bounds ends before
    // support::kLongestPrintWait, which only a wait the clock does not end reaches.
    static constexpr Took kAnswerBound = std::chrono::milliseconds(print_server::kAnswerMs);
    static constexpr Took kWithinTheBounds = support::kLongestPrintWait;

    void SetUp() override {
        ASSERT_TRUE(server.listening());
        add_control_fixtures();
        holder = new Response();
        report = new PrintEventReport(holder, &log);
        ASSERT_EQ(report->SetDataObject("ctl_print_report"), 1);
    }
    void TearDown() override {
        delete holder;
        set_print_job_settings({});
    }

    support::SilentPrintServer server{support::SilentPrintServer::Kind::Socket};
    Log log;
    Response* holder = nullptr;
    PrintEventReport* report = nullptr;
};

// A report printed on the default printer, or on a printer by its name: each waits out the
// program's bound, a case of its own.
struct SilentServerPrinter {
    const char* what;
    const char* printer;  // nullptr: the report's own, the default printer
    bool prompt;          // Print's argument
};

class SilentServerPrintOn : public SilentServerPrintTest,
                            public testing::WithParamInterface<SilentServerPrinter> {};

TEST_P(SilentServerPrintOn, APrintEndsWithinTheBoundToldAsAServerThatDoesNotAnswer) {
    const SilentServerPrinter& c = GetParam();
    if (c.printer) report->Modify(std::string("DataWindow.Printer='") + c.printer + "'");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(report->Print(c.prompt) == -1 ? report->print_failure() : "printed",
              "打印服务器“" + server.address() + "”没有应答。");
    EXPECT_LT(std::chrono::steady_clock::now() - start, kWithinTheBounds);
    EXPECT_TRUE(log.empty());
}

INSTANTIATE_TEST_SUITE_P(Printers, SilentServerPrintOn,
                         testing::Values(SilentServerPrinter{"DefaultPrinter", nullptr, false},
                                         SilentServerPrinter{"PrinterByName", "office", true}),
                         [](const testing::TestParamInfo<SilentServerPrinter>& p) {
                             return std::string(p.param.what);
                         });

// Asked twice (the first ask may set a look-up going): neither waits until the program gives up on
// the server's answer.
TEST_F(SilentServerPrintTest, DescribingThePrinterDoesNotWaitOnTheServer) {
    for (int ask = 1; ask <= 2; ++ask) {
        SCOPED_TRACE(ask);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(report->Describe("DataWindow.Printer"), "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, kAnswerBound);
    }
}

// The look-up of the printer shows the job's display after a moment (正在连接打印服务器…); its cancel
// ends the print at once, unprinted and untold, with no print event, and never on the PDF standing in.
TEST_F(SilentServerPrintTest, TheLookUpShowsTheJobsDisplayWhoseCancelEndsThePrintUnprintedAtOnce) {
    const QTemporaryDir dir;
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
        // Cancelled, it ends before the server's answer could have been given up on.
        EXPECT_LT(took, c.cancel ? kAnswerBound : kWithinTheBounds);
        const auto shown = job_displays(dialogs);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "quovane");
        EXPECT_EQ(shown[0].text, kConnectingText);
        EXPECT_TRUE(log.empty());
        EXPECT_FALSE(QFile::exists(QString::fromStdString(stand_in)));
    }
    set_pdf_default_printer({});
}

// ---- no test reaches the machine's printers ---------------------------------------------------

TEST(PrintIsolation, TheTestProgramReachesNoPrinter) {
    EXPECT_EQ(print_server::default_queue(), "");
    EXPECT_TRUE(print_server::queue_names().empty());
    EXPECT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty());
    EXPECT_EQ(QPrinterInfo::defaultPrinterName(), QString());
    EXPECT_EQ(default_printer(), "");
}

TEST(PrintIsolation, ATestProgramStartedAgainstALiveServerSendsItNothing) {
    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << "the test's print server did not start: " << server.failure();
    // The server and its queue named every way a machine may name them: the environment, a
    // printer variable, the machine's client configuration and the user's own options.
    QTemporaryDir home;
    const auto write = [&](const QString& file, const std::string& text) {
        ASSERT_TRUE(QDir(home.path()).mkpath(QFileInfo(home.filePath(file)).path()));
        QFile f(home.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    };
    write(QStringLiteral(".cups/lpoptions"), "Default office\n");
    write(QStringLiteral("etc-cups/lpoptions"), "Default office\n");
    write(QStringLiteral("etc-cups/client.conf"), "ServerName " + server.socket() + "\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), QString::fromStdString(server.socket()));
    env.insert(QStringLiteral("CUPS_SERVERROOT"), home.filePath(QStringLiteral("etc-cups")));
    env.insert(QStringLiteral("PRINTER"), QStringLiteral("office"));
    env.insert(QStringLiteral("HOME"), home.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PrintIsolation.TheTestProgramReachesNoPrinter:"
                                "DwPrint.TheLauncherPdfPrinterTakesTheJob")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string out = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 2 tests."), std::string::npos) << out;
    EXPECT_TRUE(server.jobs().empty());
}

}  // namespace
}  // namespace rt::test

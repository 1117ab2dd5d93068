// Line print jobs on the queues of a print server of the test's own (support::PrintServer): they
// reach a queue whole as GBK text or as one PDF, named after the job; one that cannot is told why;
// a stopped queue takes the job, which the clerk is told waits. Against a server that never answers
// (support::SilentPrintServer) a job ends within the bound, told as such.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/print/print_job.h"
#include "runtime/ui/pdf_text.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"

namespace rt::test {
namespace {

class LineJobServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<support::PrintServer>(std::vector<std::string>{"office", "dotmatrix"});
        ASSERT_TRUE(server->running()) << "the test's print server did not start: " << server->failure();
    }
    void TearDown() override {
        set_print_job_settings({});
        server.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<support::PrintServer> server;
};

TEST_F(LineJobServerTest, LineJobsReachTheirQueueWholeUnderTheirNames) {
    ASSERT_TRUE(pdf_tools()) << "poppler-utils (pdfinfo, pdftotext) must be installed";
    // Raw: the text as GBK bytes, each print call ending its line, the page gaps as written.
    set_print_job_settings({PrintJobBackend::Raw, "dotmatrix"});
    const std::vector<std::string> lines = {
        "销售单",   "序号 商品名称  数量", "1    苹果      2.000", "第1页    数量小计:2",
        "\r\n\n\n", "RMB大写:￥贰元正"};
    long job = PrintOpen("销售单 XS0001");
    ASSERT_GT(job, 0) << print_job_failure();
    std::string bytes;
    for (const std::string& line : lines) {
        ASSERT_EQ(Print(job, line), 1);
        bytes += raw_print_bytes(line);
    }
    ASSERT_EQ(PrintClose(job), 1) << print_job_failure();
    // Rendered on the default queue: the lines painted into one PDF.
    set_print_job_settings({PrintJobBackend::Rendered, {}});
    job = PrintOpen("对账单");
    ASSERT_GT(job, 0) << print_job_failure();
    ASSERT_EQ(Print(job, "对账单标题"), 1);
    ASSERT_EQ(Print(job, "item 1001"), 1);
    ASSERT_EQ(PrintClose(job), 1) << print_job_failure();
    // A job opened without a name goes by the program's.
    set_print_job_settings({PrintJobBackend::Raw, {}});
    job = PrintOpen();
    ASSERT_EQ(Print(job, "x"), 1);
    ASSERT_EQ(PrintClose(job), 1) << print_job_failure();

    const auto jobs = server->jobs();
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0].queue, "dotmatrix");
    EXPECT_EQ(jobs[0].name, "销售单 XS0001");
    EXPECT_EQ(jobs[0].format, "application/vnd.cups-raw");
    EXPECT_EQ(jobs[0].document, bytes);
    EXPECT_NE(jobs[0].document.find("\xB5\xDA"
                                    "1\xD2\xB3"),
              std::string::npos);  // 第1页 in GBK
    EXPECT_EQ(jobs[1].queue, "office");
    EXPECT_EQ(jobs[1].name, "对账单");
    EXPECT_EQ(jobs[1].format, "application/pdf");
    const std::string pdf = support::document_file(jobs[1], dir);
    EXPECT_EQ(pdf_title(pdf), "对账单");
    EXPECT_NE(pdf_page_text(pdf, 1).find("对账单标题"), std::string::npos);
    EXPECT_EQ(jobs[2].queue, "office");
    EXPECT_EQ(jobs[2].name, "quovane");
    EXPECT_EQ(jobs[2].document, "x\r\n");
}

TEST_F(LineJobServerTest, ALineJobThatCannotReachItsQueueSaysWhy) {
    // A queue that does not exist: no job opens.
    set_print_job_settings({PrintJobBackend::Raw, "nosuch"});
    EXPECT_EQ(PrintOpen("销售单"), -1);
    EXPECT_EQ(print_job_failure(), "找不到打印机“nosuch”：The printer or class does not exist.");
    // A queue that stops taking jobs while the job is filled: its close fails.
    set_print_job_settings({PrintJobBackend::Raw, "dotmatrix"});
    long job = PrintOpen("销售单");
    ASSERT_GT(job, 0);
    ASSERT_EQ(Print(job, "第一行"), 1);
    ASSERT_TRUE(server->reject("dotmatrix")) << server->failure();
    EXPECT_EQ(PrintClose(job), -1);
    EXPECT_EQ(print_job_failure(),
              "打印机“dotmatrix”不接受打印任务：Destination \"dotmatrix\" is not accepting jobs.");
    EXPECT_FALSE(print_job_cancelled());
    // A queue that takes no jobs: no job opens.
    EXPECT_EQ(PrintOpen("销售单"), -1);
    EXPECT_EQ(print_job_failure(), "打印机“dotmatrix”不接受打印任务：Rejecting Jobs");
    // The rendered job with no default queue left.
    ASSERT_TRUE(server->remove_queue("office")) << server->failure();
    set_print_job_settings({PrintJobBackend::Rendered, {}});
    EXPECT_EQ(PrintOpen("对账单"), -1);
    EXPECT_EQ(print_job_failure(), "没有默认打印机：No default printer.");
    EXPECT_TRUE(server->jobs().empty());
}

TEST_F(LineJobServerTest, ALineJobOnAStoppedQueueIsSentAndTheClerkIsToldItWaits) {
    ASSERT_TRUE(server->pause("dotmatrix")) << server->failure();
    ASSERT_TRUE(server->pause("office")) << server->failure();
    const std::string waits =
        "打印任务已送到打印机“QUEUE”，但打印机已暂停，任务在队列中等待打印机恢复：Paused";
    const struct {
        PrintJobSettings settings;
        const char* queue;
    } cases[] = {{{PrintJobBackend::Raw, "dotmatrix"}, "dotmatrix"},
                 {{PrintJobBackend::Rendered, {}}, "office"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        set_print_job_settings(c.settings);
        const long job = PrintOpen("销售单");
        ASSERT_GT(job, 0) << print_job_failure();
        ASSERT_EQ(Print(job, "第一行"), 1);
        EXPECT_EQ(PrintClose(job), 1) << print_job_failure();
        std::string told = waits;
        told.replace(told.find("QUEUE"), 5, c.queue);
        EXPECT_EQ(print_job_notice(), told);
    }
    EXPECT_EQ(server->jobs().size(), 2u);
}

// ---- a print server that never answers ------------------------------------------------------------

// A job against a server that never answers; each a case of its own, so that their waits on the
// bound can run side by side.
struct SilentServerJob {
    const char* name;
    PrintJobSettings settings;
    friend void PrintTo(const SilentServerJob& job, std::ostream* out) { *out << job.name; }
};

class LineJobSilentServer : public ::testing::TestWithParam<SilentServerJob> {};

TEST_P(LineJobSilentServer, AJobEndsWithinTheBoundToldAsAServerThatDoesNotAnswer) {
    const support::SilentPrintServer server(support::SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(server.listening());
    set_print_job_settings(GetParam().settings);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PrintOpen("销售单"), -1);
    EXPECT_EQ(print_job_failure(), "打印服务器“" + server.address() + "”没有应答。");
    EXPECT_LT(std::chrono::steady_clock::now() - start, support::kLongestPrintWait);
    set_print_job_settings({});
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, LineJobSilentServer,
    ::testing::Values(SilentServerJob{"ADotMatrixJob", {PrintJobBackend::Raw, "dotmatrix"}},
                      SilentServerJob{"ALineJobOnTheDefaultPrinter", {PrintJobBackend::Rendered, {}}}),
    [](const ::testing::TestParamInfo<SilentServerJob>& job) { return job.param.name; });

}  // namespace
}  // namespace rt::test

// The print server's requests against servers as a store meets them: one that takes the connection
// and never answers, one that is not there, one that stops while a document goes to it, and queues
// that refuse jobs or hold them. No request waits on the server past its bound, the person can
// stop a sending, and each outcome is told in words for a clerk.
#include "runtime/print/print_server.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/print/print_device.h"
#include "runtime/print/printers.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"

namespace rt::print_server {
namespace {

using Clock = std::chrono::steady_clock;
using support::SilentPrintServer;

// The longest a clerk may wait on a print server that does not answer.
constexpr auto kLongestWait = std::chrono::seconds(15);

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

QPageLayout a4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

// A document of `size` bytes whose reads (on the thread that sends it) first call `before_read`
// with the bytes read so far, then wait `pause`.
class Document : public QIODevice {
public:
    explicit Document(qint64 size, std::function<void(qint64)> before_read = {},
                      std::chrono::milliseconds pause = {})
        : size_(size), before_read_(std::move(before_read)), pause_(pause) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return size_; }
    qint64 read_so_far() const { return read_; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (before_read_) before_read_(read_);
        if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
        const qint64 n = std::min(max, size_ - read_);
        std::memset(data, 'x', static_cast<std::size_t>(n));
        read_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const qint64 size_;
    std::atomic<qint64> read_{0};
    std::function<void(qint64)> before_read_;
    std::chrono::milliseconds pause_;
};

// ---- a server that never answers ------------------------------------------------------------------

TEST(SilentPrintServer, EveryRequestEndsWithinItsBoundSayingTheServerDoesNotAnswer) {
    struct Case {
        const char* what;
        SilentPrintServer::Kind kind;
        std::function<std::string()> ask;  // the failure told
    };
    const std::vector<Case> cases = {
        {"the default queue, as a print asks for it", SilentPrintServer::Kind::Socket,
         [] { return find_queue({}).failure; }},
        {"the default queue on a server reached over TCP", SilentPrintServer::Kind::Tcp,
         [] { return find_queue({}).failure; }},
        {"a queue by its name", SilentPrintServer::Kind::Socket, [] { return find_queue("office").failure; }},
        {"a print on the default printer", SilentPrintServer::Kind::Socket,
         [] {
             std::string why;
             EXPECT_EQ(PrintDevice::open({}, {}, a4(), "报表", why), nullptr);
             return why;
         }},
        {"a job handed over", SilentPrintServer::Kind::Socket,
         [] {
             QBuffer bytes;
             bytes.setData("x\r\n");
             bytes.open(QIODevice::ReadOnly);
             const Submission sent = submit("office", "销售单", kRaw, bytes);
             EXPECT_EQ(sent.id, 0);
             return sent.failure;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SilentPrintServer server(c.kind);
        ASSERT_TRUE(server.listening());
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(c.ask(), "打印服务器“" + server.address() + "”没有应答。");
        EXPECT_LT(since(start), kLongestWait);
    }
}

TEST(SilentPrintServer, WhatIsShownBeforeAPrintDoesNotWaitOnIt) {
    SilentPrintServer server(SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(server.listening());
    // The default printer a preview shows as it opens: the first ask waits a second at most, the
    // next ones not at all while the server is asked in the background.
    Clock::time_point start = Clock::now();
    EXPECT_EQ(default_printer(), "");
    EXPECT_LT(since(start), std::chrono::seconds(3));
    start = Clock::now();
    EXPECT_EQ(default_printer(), "");
    EXPECT_LT(since(start), std::chrono::milliseconds(500));
    // The queues of the print options dialog: none, after the bound.
    start = Clock::now();
    EXPECT_TRUE(queue_names().empty());
    EXPECT_LT(since(start), kLongestWait);
}

TEST(UnreachablePrintServer, IsToldAsSuchAndNotAsAMissingPrinter) {
    // The test main points the print system at a socket where no server listens.
    const std::string told = "无法连接打印服务器“" + address() + "”。";
    EXPECT_EQ(find_queue({}).fault, Fault::Unreachable);
    EXPECT_EQ(find_queue({}).failure, told);
    EXPECT_EQ(find_queue("office").failure, told);
    std::string why;
    EXPECT_EQ(PrintDevice::open({}, {}, a4(), "报表", why), nullptr);
    EXPECT_EQ(why, told);
}

// ---- a print server of the test's own ----------------------------------------------------------------

class QueueTest : public testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<support::PrintServer>(std::vector<std::string>{"office", "dotmatrix"});
        ASSERT_TRUE(server->running()) << "the test's print server did not start: " << server->failure();
    }
    void TearDown() override { server.reset(); }

    std::unique_ptr<support::PrintServer> server;
};

TEST_F(QueueTest, AQueuesStateIsKnownBeforeAJobAndARefusalIsToldAtOnce) {
    struct Case {
        const char* what;
        std::function<void()> arrange;  // in order: each case starts where the one before left
        const char* queue;
        bool accepting;
        bool stopped;
        const char* message;
        const char* refused;  // the device's failure; "" when it opens
    };
    const std::vector<Case> cases = {
        {"a queue that takes jobs", [] {}, "office", true, false, "", ""},
        {"a queue that rejects jobs", [&] { ASSERT_TRUE(server->reject("office")) << server->failure(); },
         "office", false, false, "Rejecting Jobs", "打印机“office”不接受打印任务：Rejecting Jobs"},
        {"the default queue, rejecting", [] {}, "", false, false, "Rejecting Jobs",
         "打印机“office”不接受打印任务：Rejecting Jobs"},
        {"a stopped queue: it still takes jobs",
         [&] { ASSERT_TRUE(server->pause("dotmatrix")) << server->failure(); }, "dotmatrix", true, true,
         "Paused", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        const Lookup found = find_queue(c.queue);
        ASSERT_TRUE(found.queue) << found.failure;
        EXPECT_EQ(found.queue->name, *c.queue ? c.queue : "office");
        EXPECT_EQ(found.queue->accepting, c.accepting);
        EXPECT_EQ(found.queue->stopped, c.stopped);
        EXPECT_EQ(found.queue->message, c.message);
        std::string why;
        const auto device = PrintDevice::open(c.queue, {}, a4(), "报表", why);
        EXPECT_EQ(device != nullptr, !*c.refused);
        EXPECT_EQ(why, c.refused);
    }
    EXPECT_TRUE(server->jobs().empty());
}

TEST_F(QueueTest, AStoppedQueueTakesTheJobAndTheClerkIsToldItWaits) {
    ASSERT_TRUE(server->pause("dotmatrix")) << server->failure();
    QBuffer bytes;
    bytes.setData("第一行\r\n");
    bytes.open(QIODevice::ReadOnly);
    const Submission sent = submit("dotmatrix", "销售单", kRaw, bytes);
    EXPECT_GT(sent.id, 0) << sent.failure;
    EXPECT_EQ(sent.failure, "");
    EXPECT_EQ(sent.notice,
              "打印任务已送到打印机“dotmatrix”，但打印机已暂停，任务在队列中等待打印机恢复：Paused");
    ASSERT_EQ(server->jobs().size(), 1u);
    EXPECT_EQ(server->jobs()[0].state, IPP_JSTATE_PENDING);
    // A queue that prints tells nothing more.
    bytes.seek(0);
    EXPECT_EQ(submit("office", "销售单", kRaw, bytes).notice, "");
}

TEST_F(QueueTest, AServerThatStopsWhileTheDocumentGoesEndsTheJobWithinTheBound) {
    // Stopped once the first part went: what follows fills the connection and waits there.
    Document document(8 * 1024 * 1024, [this](qint64 read) {
        if (read > 0 && read <= 32 * 1024) server->suspend();
    });
    int progress_steps = 0;
    const Clock::time_point start = Clock::now();
    const Submission sent = submit("office", "商品报表", kPdf, document, [&](std::int64_t, std::int64_t) {
        ++progress_steps;
        return true;
    });
    const auto took = since(start);
    server->resume();
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(sent.fault, Fault::NoAnswer);
    EXPECT_EQ(sent.failure, "打印服务器“" + server->socket() + "”没有应答。");
    EXPECT_LT(took, kLongestWait);
    EXPECT_LT(document.read_so_far(), document.size());
    // The caller heard of the sending all the while (its window kept answering).
    EXPECT_GE(progress_steps, static_cast<int>(took / std::chrono::milliseconds(200)));
}

TEST_F(QueueTest, ACancelledSendingTakesTheJobBackAndSendsNothingMore) {
    // A document that goes slowly, cancelled once part of it went.
    Document document(4 * 1024 * 1024, {}, std::chrono::milliseconds(20));
    std::int64_t sent_when_cancelled = 0;
    const Submission ended =
        submit("office", "商品报表", kPdf, document, [&](std::int64_t sent, std::int64_t total) {
            EXPECT_EQ(total, 4 * 1024 * 1024);
            if (sent < 256 * 1024) return true;
            sent_when_cancelled = sent;
            return false;
        });
    EXPECT_EQ(ended.id, 0);
    EXPECT_EQ(ended.fault, Fault::Cancelled);
    EXPECT_EQ(ended.failure, "");
    EXPECT_GT(sent_when_cancelled, 0);
    EXPECT_LT(document.read_so_far(), sent_when_cancelled + 2 * 32 * 1024 + 1);
    EXPECT_TRUE(server->jobs().empty());
}

TEST_F(QueueTest, TheDefaultQueuesPaperIsKnownWithoutAskingAgain) {
    ASSERT_TRUE(server->set_default_paper("office", "iso_a5_148x210mm")) << server->failure();
    const auto paper = known_default_paper();
    ASSERT_TRUE(paper);
    EXPECT_EQ(*paper, std::make_pair(148.0, 210.0));
    // Known now: a layout asks again without waiting, even on a server that hangs meanwhile.
    ASSERT_TRUE(server->suspend());
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(known_default_paper(), paper);
    EXPECT_EQ(known_default_queue(), "office");
    EXPECT_LT(since(start), std::chrono::milliseconds(500));
    server->resume();
}

TEST_F(QueueTest, TheDefaultQueueIsTheOneTheEnvironmentNamesElseTheServers) {
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".cups")));
    const QByteArray own_home = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const auto lpoptions = [&](const std::string& text) {
        QFile f(home.filePath(QStringLiteral(".cups/lpoptions")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), static_cast<qint64>(text.size()));
    };
    struct Case {
        const char* what;
        std::function<void()> arrange;  // in order: each case starts where the one before left
        const char* named;              // the default printer as named
        const char* queue;              // its queue on the server
    };
    const std::vector<Case> cases = {
        {"the server's", [] {}, "office", "office"},
        {"the user's lpoptions, an instance",
         [&] { lpoptions("# the clerk's own\nDefault dotmatrix/draft sides=one-sided\n"); },
         "dotmatrix/draft", "dotmatrix"},
        {"PRINTER before lpoptions", [] { qputenv("PRINTER", "office"); }, "office", "office"},
        {"PRINTER=lp names none", [] { qputenv("PRINTER", "lp"); }, "dotmatrix/draft", "dotmatrix"},
        {"LPDEST before PRINTER",
         [] {
             qputenv("PRINTER", "dotmatrix");
             qputenv("LPDEST", "office");
         },
         "office", "office"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(known_default_queue(), c.named);
        const Lookup found = find_queue({});
        ASSERT_TRUE(found.queue) << found.failure;
        EXPECT_EQ(found.queue->name, c.queue);
    }
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    // The instances lpoptions defines are offered beside their queue.
    lpoptions("Dest office/draft\n");
    EXPECT_EQ(queue_names(), (std::vector<std::string>{"dotmatrix", "office", "office/draft"}));
    qputenv("HOME", own_home);
}

}  // namespace
}  // namespace rt::print_server

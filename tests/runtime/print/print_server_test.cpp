// The print server's requests against servers as a store meets them: one that takes the connection
// and never answers, one that answers a byte at a time, one behind encryption that never starts,
// one that is not there, one that stops while a document goes to it or before it answers, and
// queues that refuse jobs or hold them. No request waits on the server past its bound, whatever
// the server sends; a wait can be watched and abandoned; the person can stop a sending; a job that
// may still print is told so; and each outcome is told in words for a clerk.
#include "runtime/print/print_server.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/print/print_device.h"
#include "runtime/print/printers.h"
#include "support/print_server.h"
#include "support/silent_print_server.h"
#include "support/wait.h"

namespace rt::print_server {
namespace {

using Clock = std::chrono::steady_clock;
using support::SilentPrintServer;

using support::kLongestPrintWait;
// A call that waited on a server that takes the connection and does not answer would wait out the
// bound of an answer at least; one that never waits on the server ends before it, however busy the
// machine.
constexpr auto kNoWait = std::chrono::milliseconds(kAnswerMs);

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

// ---- servers that never finish an answer ------------------------------------------------------------

// What a request came to: its fault where the call tells one, and its words.
struct Told {
    std::optional<Fault> fault;
    std::string failure;
};

using support::eventually;

TEST(UnansweringPrintServer, EveryRequestEndsWithinItsBoundSayingTheServerDoesNotAnswer) {
    using Kind = SilentPrintServer::Kind;
    using Answer = SilentPrintServer::Answer;
    struct Server {
        const char* what;
        Kind kind;
        Answer answer;
        http_encryption_t encryption;
    };
    const std::vector<Server> servers = {
        {"a server that takes the connection and never answers", Kind::Socket, Answer::Never,
         HTTP_ENCRYPTION_IF_REQUESTED},
        {"the same reached over TCP", Kind::Tcp, Answer::Never, HTTP_ENCRYPTION_IF_REQUESTED},
        {"a server that answers a byte every 100 ms, forever", Kind::Socket, Answer::Trickle,
         HTTP_ENCRYPTION_IF_REQUESTED},
        {"the same reached over TCP", Kind::Tcp, Answer::Trickle, HTTP_ENCRYPTION_IF_REQUESTED},
        {"encryption required, the server silent", Kind::Tcp, Answer::Never, HTTP_ENCRYPTION_REQUIRED},
        {"encryption required, the server trickling", Kind::Tcp, Answer::Trickle, HTTP_ENCRYPTION_REQUIRED},
        {"encryption from the start, the server silent", Kind::Tcp, Answer::Never, HTTP_ENCRYPTION_ALWAYS},
    };
    struct Ask {
        const char* what;
        std::function<Told()> ask;
    };
    const std::vector<Ask> asks = {
        {"the default queue, as a print asks for it",
         [] {
             const Lookup found = find_queue({});
             return Told{found.fault, found.failure};
         }},
        {"a queue by its name",
         [] {
             const Lookup found = find_queue("office");
             return Told{found.fault, found.failure};
         }},
        {"the queue list of the print options",
         [] {
             const QueueList list = list_queues();
             EXPECT_TRUE(list.names.empty());
             return Told{list.fault, list.failure};
         }},
        {"a print on the default printer",
         [] {
             std::string why;
             EXPECT_EQ(PrintDevice::open({}, {}, a4(), "报表", why), nullptr);
             return Told{std::nullopt, why};
         }},
        {"a job handed over",
         [] {
             QBuffer bytes;
             bytes.setData("x\r\n");
             bytes.open(QIODevice::ReadOnly);
             const Submission sent = submit("office", "销售单", kRaw, bytes);
             EXPECT_EQ(sent.id, 0);
             return Told{sent.fault, sent.failure};
         }},
    };
    // Each pair on a thread of its own (the print server and the encryption are the thread's), all
    // at once.
    std::vector<std::thread> runs;
    for (const Server& s : servers)
        for (const Ask& a : asks)
            runs.emplace_back([&s, &a] {
                SCOPED_TRACE(std::string(s.what) + ": " + a.what);
                SilentPrintServer server(s.kind, s.answer);
                ASSERT_TRUE(server.listening());
                cupsSetEncryption(s.encryption);
                const Clock::time_point start = Clock::now();
                const Told told = a.ask();
                EXPECT_LT(since(start), kLongestPrintWait);
                EXPECT_EQ(told.fault.value_or(Fault::NoAnswer), Fault::NoAnswer);
                EXPECT_EQ(told.failure, "打印服务器“" + server.address() + "”没有应答。");
            });
    for (std::thread& run : runs) run.join();
}

TEST(UnansweringPrintServer, AWaitOnItCanBeWatchedAndAbandoned) {
    SilentPrintServer server(SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(server.listening());
    const std::thread::id own = std::this_thread::get_id();
    // Abandoned: the call answers at once as cancelled, telling nothing.
    int heard = 0;
    Clock::time_point start = Clock::now();
    const Lookup found = find_queue("office", [&] {
        EXPECT_EQ(std::this_thread::get_id(), own);
        return ++heard < 4;
    });
    auto took = since(start);
    EXPECT_EQ(found.fault, Fault::Cancelled);
    EXPECT_EQ(found.failure, "");
    EXPECT_EQ(heard, 4);
    EXPECT_GE(took, std::chrono::milliseconds(60));
    EXPECT_LT(took, kNoWait);
    // Asked in the background: told once, on another thread, within the bound (waited for below,
    // while the same server is asked in the foreground).
    std::promise<std::pair<QueueList, std::thread::id>> told;
    const Clock::time_point asked = Clock::now();
    list_queues_async([&told](QueueList l) { told.set_value({std::move(l), std::this_thread::get_id()}); });
    EXPECT_LT(since(asked), kNoWait);
    auto answer = told.get_future();
    // Watched to its end: heard every few hundredths of a second (as often as a clock of the
    // test's own ticks every tenth), then told why.
    heard = 0;
    support::Ticker tenths(std::chrono::milliseconds(100));
    tenths.start();
    start = Clock::now();
    const QueueList list = list_queues([&] {
        ++heard;
        return true;
    });
    took = since(start);
    tenths.stop();
    EXPECT_EQ(list.fault, Fault::NoAnswer);
    EXPECT_EQ(list.failure, "打印服务器“" + server.address() + "”没有应答。");
    EXPECT_LT(took, kLongestPrintWait);
    EXPECT_GE(heard, tenths.ticks());
    ASSERT_EQ(answer.wait_until(asked + kLongestPrintWait), std::future_status::ready);
    const auto [later, on] = answer.get();
    EXPECT_NE(on, own);
    EXPECT_EQ(later.fault, Fault::NoAnswer);
    EXPECT_EQ(later.failure, "打印服务器“" + server.address() + "”没有应答。");
}

TEST(UnansweringPrintServer, WhatIsShownBeforeAPrintDoesNotWaitOnIt) {
    SilentPrintServer server(SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(server.listening());
    // The default printer a preview shows as it opens, and what is known of it: never waited for,
    // not even the first time.
    for (int ask = 1; ask <= 2; ++ask) {
        SCOPED_TRACE(ask);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(default_printer(), "");
        EXPECT_EQ(known_default().state, KnownDefault::State::Unknown);
        EXPECT_FALSE(no_printer_known());
        EXPECT_LT(since(start), kNoWait);
    }
    // The queues of the print options dialog: none, after the bound.
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(queue_names().empty());
    EXPECT_LT(since(start), kLongestPrintWait);
}

TEST(SlowPrintServer, AnAnswerWhoseBodyComesLateIsHeardWhole) {
    // A busy server sends the head of its answer, then its body a little later.
    SilentPrintServer server(SilentPrintServer::Kind::Socket, SilentPrintServer::Answer::Pause);
    ASSERT_TRUE(server.listening());
    const Lookup found = find_queue({});
    ASSERT_TRUE(found.queue) << found.failure;
    EXPECT_EQ(found.queue->name, "office");
    EXPECT_EQ(found.fault, Fault::None);
    EXPECT_EQ(find_queue("office").failure, "");
    EXPECT_EQ(list_queues().names, std::vector<std::string>{"office"});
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

TEST(PrintServerAddress, IsItsSocketItsHostOrItsHostAndPort) {
    const struct {
        const char* server;
        const char* named;
    } cases[] = {{"/run/cups/cups.sock", "/run/cups/cups.sock"},
                 {"printhost", "printhost"},
                 {"printhost:631", "printhost"},
                 {"printhost:8631", "printhost:8631"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        cupsSetServer(c.server);
        EXPECT_EQ(address(), c.named);
    }
    cupsSetServer(nullptr);
    // In a message: a server on the default port, here a listener of the test's own on it, at a
    // loopback address of its own (the machine's print server listens on 127.0.0.1:631, and so may
    // another run of this test).
    std::unique_ptr<SilentPrintServer> server;
    std::string host;
    for (int last = 2; last < 255 && !(server && server->listening()); ++last) {
        host = "127.0.0." + std::to_string(last);
        server = std::make_unique<SilentPrintServer>(SilentPrintServer::Kind::Tcp,
                                                     SilentPrintServer::Answer::Never, IPP_PORT, host);
        if (server->error() == EACCES) GTEST_SKIP() << "only the superuser listens on port 631";
    }
    ASSERT_TRUE(server->listening()) << "port 631 is taken on every loopback address tried: "
                                     << std::strerror(server->error());
    EXPECT_EQ(find_queue("office").failure, "打印服务器“" + host + "”没有应答。");
}

// ---- what is known of the default queue ---------------------------------------------------------------

// A socket file at `path`, bound and not listening: it refuses connections until it listens. -1
// when it cannot be made.
int bound_socket_file(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(KnownDefault, IsLearnedInTheBackgroundAndNoneOnlyWhereThereIsNoPrinter) {
    using State = KnownDefault::State;
    // A socket file that refuses connections: bound, never listening.
    QTemporaryDir dir;
    const std::string refusing = dir.filePath(QStringLiteral("refusing.sock")).toStdString();
    const int socket_file = bound_socket_file(refusing);
    ASSERT_GE(socket_file, 0);
    // A TCP port that refuses connections, as a server elsewhere that is down.
    const int port_taken = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in tcp_address{};
    tcp_address.sin_family = AF_INET;
    tcp_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(tcp_address);
    ASSERT_EQ(::bind(port_taken, reinterpret_cast<sockaddr*>(&tcp_address), sizeof(tcp_address)), 0);
    ASSERT_EQ(::getsockname(port_taken, reinterpret_cast<sockaddr*>(&tcp_address), &size), 0);
    const std::string down = "127.0.0.1:" + std::to_string(ntohs(tcp_address.sin_port));

    struct Case {
        const char* what;
        std::function<std::unique_ptr<SilentPrintServer>()> serve;  // on the case's thread
        State state;
    };
    const std::vector<Case> cases = {
        {"no print server on this computer: its socket is not there", [] { return nullptr; }, State::None},
        {"a socket of this computer that refuses",
         [&] {
             cupsSetServer(refusing.c_str());
             return nullptr;
         },
         State::None},
        {"a server elsewhere that cannot be reached",
         [&] {
             cupsSetServer(down.c_str());
             return nullptr;
         },
         State::Unknown},
        {"a server that does not answer",
         [] { return std::make_unique<SilentPrintServer>(SilentPrintServer::Kind::Socket); }, State::Unknown},
        {"a server that trickles its answer",
         [] {
             return std::make_unique<SilentPrintServer>(SilentPrintServer::Kind::Tcp,
                                                        SilentPrintServer::Answer::Trickle);
         },
         State::Unknown},
    };
    std::vector<std::thread> runs;
    for (const Case& c : cases)
        runs.emplace_back([&c] {
            SCOPED_TRACE(c.what);
            const auto server = c.serve();
            const Clock::time_point start = Clock::now();
            learn_default();
            (void)known_default();
            EXPECT_LT(since(start), kNoWait);
            // Once the ask has ended, within its bounds, what it came to shows.
            EXPECT_TRUE(eventually([] { return !learning_default(); }, kLongestPrintWait));
            if (server) {
                EXPECT_TRUE(server->given_up(kLongestPrintWait));
            }
            EXPECT_EQ(known_default().state, c.state);
            EXPECT_EQ(known_default().queue, "");
            EXPECT_EQ(no_printer_known(), c.state == State::None);
            cupsSetServer(nullptr);
        });
    for (std::thread& run : runs) run.join();
    ::close(socket_file);
    ::close(port_taken);
}

// A till that starts before its print server: "none" lasts only until the server's socket listens.
TEST(KnownDefault, APrintServerThatStartsAfterTheAskIsNoLongerNone) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("late.sock")).toStdString();
    const int late = bound_socket_file(path);
    ASSERT_GE(late, 0);
    cupsSetServer(path.c_str());
    learn_default();
    EXPECT_TRUE(eventually([] { return no_printer_known(); }, kLongestPrintWait));
    // The server starts: it takes connections (and, here, never answers).
    ASSERT_EQ(::listen(late, SOMAXCONN), 0);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(no_printer_known());
    EXPECT_EQ(known_default().state, KnownDefault::State::Unknown);
    EXPECT_LT(since(start), kNoWait);
    cupsSetServer(nullptr);
    ::close(late);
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
    support::Ticker fifths(std::chrono::milliseconds(200));
    fifths.start();
    const Clock::time_point start = Clock::now();
    const Submission sent = submit("office", "商品报表", kPdf, document, [&](std::int64_t, std::int64_t) {
        ++progress_steps;
        return true;
    });
    const auto took = since(start);
    fifths.stop();
    server->resume();
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(sent.fault, Fault::NoAnswer);
    EXPECT_EQ(sent.failure, "打印服务器“" + server->socket() + "”没有应答。");
    EXPECT_LT(took, kLongestPrintWait);
    EXPECT_LT(document.read_so_far(), document.size());
    // The caller heard of the sending all the while (its window kept answering): as often as a
    // clock of the test's own ticks every fifth of a second.
    EXPECT_GE(progress_steps, fifths.ticks());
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

TEST_F(QueueTest, AWholeDocumentWhoseAnswerDoesNotComeIsToldAsAJobThatMayStillPrint) {
    // The server stops once it has read the whole document, before its end is marked: the
    // document is whole, and neither its answer nor anything about the job is heard.
    constexpr qint64 kSize = 64 * 1024;
    Document document(kSize, [this](qint64 read) {
        if (read < kSize) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        server->suspend();
    });
    int taking_back = 0;
    support::Ticker while_taken_back(std::chrono::milliseconds(150));
    const Clock::time_point start = Clock::now();
    const Submission sent =
        submit("office", "商品报表", kPdf, document, [&](std::int64_t done, std::int64_t) {
            if (done == kTakingBack && ++taking_back == 1) while_taken_back.start();
            return true;
        });
    const auto took = since(start);
    while_taken_back.stop();
    server->resume();
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(sent.fault, Fault::MayStillPrint);
    ASSERT_GT(sent.job, 0);
    EXPECT_EQ(sent.failure, "打印服务器“" + server->socket() + "”没有应答，打印任务 office-" +
                                std::to_string(sent.job) +
                                " 可能仍会打印。重试之前请先查看打印机“office”的打印队列。");
    EXPECT_LT(took, kLongestPrintWait);
    // The display went on while the job was asked for (two asks of kTakeBackMs): as often as a
    // clock of the test's own ticked meanwhile every 150 ms.
    EXPECT_GE(taking_back, while_taken_back.ticks());
    EXPECT_GT(while_taken_back.ticks(), 0);
    // And so it was: the server goes on with the job.
    EXPECT_TRUE(eventually(
        [&] {
            const auto jobs = server->jobs();
            return std::any_of(jobs.begin(), jobs.end(),
                               [&](const auto& j) { return j.id == sent.job && j.name == "商品报表"; });
        },
        kLongestPrintWait));
}

TEST_F(QueueTest, ACancelledJobTheServerDoesNotAnswerForIsTakenBackOnceItAnswersAgain) {
    // The server stops as the document begins to go; the clerk cancels while it hangs.
    Document document(8 * 1024 * 1024, [this](qint64 read) {
        if (read > 0 && read <= 32 * 1024) server->suspend();
    });
    int shown = 0, taking_back = 0;
    support::Ticker while_taken_back(std::chrono::milliseconds(150));
    const Clock::time_point start = Clock::now();
    const Submission sent =
        submit("office", "商品报表", kPdf, document, [&](std::int64_t done, std::int64_t) {
            if (done == kTakingBack) {
                if (++taking_back == 1) while_taken_back.start();
                return true;
            }
            return ++shown < 10;
        });
    const auto took = since(start);
    while_taken_back.stop();
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(sent.fault, Fault::Cancelled);
    EXPECT_EQ(sent.failure, "");
    ASSERT_GT(sent.job, 0);
    EXPECT_EQ(sent.notice, "打印服务器“" + server->socket() + "”没有应答，已取消的打印任务 office-" +
                               std::to_string(sent.job) +
                               " 将在打印服务器恢复应答后撤销；若到退出程序时仍未撤销，会另行提示；"
                               "程序未及提示就结束时（如注销或关机），请查看打印机“office”的打印队列。");
    EXPECT_LT(took, kLongestPrintWait);
    EXPECT_GE(taking_back, while_taken_back.ticks());
    EXPECT_GT(while_taken_back.ticks(), 0);
    server->resume();
    EXPECT_TRUE(eventually([&] { return server->jobs().empty(); }, kLongestPrintWait));
}

TEST_F(QueueTest, TheDefaultPaperIsPaperAReportCanBeLaidOutOn) {
    struct Case {
        const char* what;
        const char* media;
        double width, length;  // 0: no paper
    };
    const std::vector<Case> cases = {
        {"ISO A5", "iso_a5_148x210mm", 148, 210},
        {"US letter, in inches", "na_letter_8.5x11in", 215.9, 279.4},
        {"a till's receipt, a custom size", "custom_receipt_80x200mm", 80, 200},
        {"ISO A0, the largest sheet", "iso_a0_841x1189mm", 841, 1189},
        {"a custom size of metres", "custom_huge_2000x3000mm", 0, 0},
        {"a label no report fits on", "custom_tiny_20x15mm", 0, 0},
        {"a name that is no paper", "no-such-paper", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(server->set_default_paper("office", c.media)) << server->failure();
        const Lookup found = find_queue({});
        ASSERT_TRUE(found.queue) << found.failure;
        EXPECT_NEAR(found.queue->paper_width_mm, c.width, 0.01);
        EXPECT_NEAR(found.queue->paper_length_mm, c.length, 0.01);
        // What the layout of a report takes as the printer's paper.
        const auto known = known_default_paper();
        EXPECT_EQ(known.has_value(), c.width > 0);
        EXPECT_NEAR(known.value_or(std::make_pair(0.0, 0.0)).first, c.width, 0.01);
    }
    // Without a paper the queue prints all the same.
    QBuffer bytes;
    bytes.setData("第一行\r\n");
    bytes.open(QIODevice::ReadOnly);
    const Submission sent = submit("office", "销售单", kRaw, bytes);
    EXPECT_GT(sent.id, 0) << sent.failure;
    std::string why;
    EXPECT_NE(PrintDevice::open({}, {}, a4(), "报表", why), nullptr) << why;
}

TEST_F(QueueTest, WhatIsKnownOfTheDefaultQueueIsTheServersAnswer) {
    learn_default();
    EXPECT_TRUE(
        eventually([] { return known_default().state == KnownDefault::State::Queue; }, kLongestPrintWait));
    EXPECT_EQ(known_default().queue, "office");
    EXPECT_EQ(default_printer(), "office");
    EXPECT_FALSE(no_printer_known());
    // A server without a default queue: none, and so no printer.
    support::PrintServer bare({});
    ASSERT_TRUE(bare.running()) << bare.failure();
    learn_default();
    EXPECT_TRUE(
        eventually([] { return known_default().state == KnownDefault::State::None; }, kLongestPrintWait));
    EXPECT_EQ(default_printer(), "");
    EXPECT_TRUE(no_printer_known());
    // Unless a PDF file stands in.
    set_pdf_default_printer("/tmp/报表.pdf");
    EXPECT_FALSE(no_printer_known());
    set_pdf_default_printer("");
}

TEST_F(QueueTest, TheDefaultQueuesPaperIsKnownWithoutAskingAgain) {
    ASSERT_TRUE(server->set_default_paper("office", "iso_a5_148x210mm")) << server->failure();
    // Learned in the background, as the program starts.
    learn_default();
    ASSERT_TRUE(
        eventually([] { return known_default().state == KnownDefault::State::Queue; }, kLongestPrintWait));
    const auto paper = known_default_paper();
    ASSERT_TRUE(paper);
    EXPECT_EQ(*paper, std::make_pair(148.0, 210.0));
    // Known now: a layout asks again without waiting, even on a server that hangs meanwhile.
    ASSERT_TRUE(server->suspend());
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(known_default_paper(), paper);
    EXPECT_EQ(known_default_queue(), "office");
    EXPECT_LT(since(start), kNoWait);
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
        // The server's answer is learned in the background; the environment's naming is known.
        learn_default();
        EXPECT_TRUE(eventually([&c] { return known_default_queue() == c.named; }, kLongestPrintWait));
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

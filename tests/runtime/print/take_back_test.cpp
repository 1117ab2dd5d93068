// What the print server's take-back of a job promises: a job the server may have whole is never
// told as taken back on the server's silence or its "no such job", a cancel once the whole document
// went is told as a job that may still print, a document cut short is cancelled on the server
// before its connection is cut (and told where the server printed it all the same), jobs cancelled
// while the server hangs are taken back once it answers, and the program's end asks once more,
// within its deadline, and tells what is left. Against servers scripted answer by answer, silent
// ones, and a private server stopped with the whole document or handed a cut document.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_take_back.h"
#include "support/print_server.h"
#include "support/print_server_relay.h"
#include "support/scripted_print_server.h"
#include "support/silent_print_server.h"
#include "support/wait.h"

namespace take_back_test {
namespace {

namespace ps = rt::print_server;
using Clock = std::chrono::steady_clock;
using support::ScriptedPrintServer;
using Reply = ScriptedPrintServer::Reply;
using support::SilentPrintServer;

using support::kLongestPrintWait;

std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

using support::eventually;

// A few kilobytes of a document, sent whole at once.
class SmallDocument {
public:
    SmallDocument() : bytes_(3000, 'x'), device_(&bytes_) { device_.open(QIODevice::ReadOnly); }
    QIODevice& device() { return device_; }

private:
    QByteArray bytes_;
    QBuffer device_;
};

// A long document that goes a part every 20 ms, counting what was read; with `unreadable_from`, one
// that cannot be read on from there (a spool file on a failing disk).
class SlowDocument : public QIODevice {
public:
    explicit SlowDocument(qint64 unreadable_from = 0) : unreadable_from_(unreadable_from) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    qint64 size() const override { return 8 * 1024 * 1024; }
    qint64 read_so_far() const { return read_; }

protected:
    qint64 readData(char* data, qint64 max) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (unreadable_from_ > 0 && read_ >= unreadable_from_) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min(max, size() - read_);
        std::memset(data, 'x', static_cast<std::size_t>(n));
        read_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const qint64 unreadable_from_;
    std::atomic<qint64> read_{0};
};

// Where a document is cut short in these tests: well into it, long before its end.
constexpr qint64 kCutAt = 256 * 1024;

// A progress that stops the sending once kCutAt of the document went.
ps::Progress cancel_part_way() {
    return [](std::int64_t sent, std::int64_t) { return sent < kCutAt; };
}

// What a scripted server heard, in order, by the operations' names: "Cancel-Job (purge)" for a
// purge, "Send-Document (cut)" for a request whose connection ended before it was whole.
std::vector<std::string> heard_in_order(const ScriptedPrintServer& server) {
    std::vector<std::string> out;
    for (const ScriptedPrintServer::Request& r : server.requests())
        out.push_back(std::string(ippOpString(r.operation)) + (r.purge ? " (purge)" : "") +
                      (r.cut ? " (cut)" : ""));
    return out;
}

bool heard(const ScriptedPrintServer& server, ipp_op_t operation) {
    const auto ops = server.operations();
    return std::find(ops.begin(), ops.end(), operation) != ops.end();
}

// A progress that stops the sending once `server` has heard the whole document.
ps::Progress cancel_once_whole(const ScriptedPrintServer& server) {
    return [&server](std::int64_t, std::int64_t) { return !heard(server, IPP_OP_SEND_DOCUMENT); };
}

// Prints a small document as "报表" to the queue "office" of the server in use; with `cancel`, the
// clerk cancels once `server` has heard the whole of it.
ps::Submission print_small(const ScriptedPrintServer& server, bool cancel) {
    SmallDocument document;
    return ps::submit("office", "报表", ps::kPdf, document.device(),
                      cancel ? cancel_once_whole(server) : ps::Progress());
}

// The take-backs earlier cases of this process left in the background (jobs on servers that are
// gone), which the program's end would otherwise name too.
void forget_earlier_take_backs() {
    (void)ps::finish_take_backs();
}

std::string may_still_print(const std::string& trouble, int job) {
    return trouble + "，打印任务 office-" + std::to_string(job) +
           " 可能仍会打印。重试之前请先查看打印机“office”的打印队列。";
}

std::string cancelled_too_late(const std::string& address, int job) {
    return "取消时打印任务 office-" + std::to_string(job) + " 已全部送到打印服务器“" + address +
           "”，可能仍会打印。请查看打印机“office”的打印队列。";
}

std::string cut_job_printed(const char* start, const std::string& address, int job) {
    return start + std::string("打印任务 office-") + std::to_string(job) + (*start ? " 尚未" : " 没有") +
           "全部送到打印服务器“" + address +
           "”，服务器却已将送到的部分作为完成的任务，可能打印出了不完整的报表。请查看打印机“office”。";
}

// ---- what a job's take-back makes of the server's answers -------------------------------------

TEST(TakeBackAnswers, AJobTheServerMayHaveWholeIsNeverToldAsTakenBack) {
    const std::string internal = ippErrorString(IPP_STATUS_ERROR_INTERNAL);
    struct Case {
        const char* what;
        Reply document;                 // the answer to Send-Document
        bool cancel_once_whole;         // the clerk's cancel, once the server has the whole document
        std::vector<Reply> job_states;  // the answers to Get-Job-Attributes, one a round
        Reply cancel;                   // the answer to Cancel-Job (a purge is always answered)
        ps::Fault fault;
        std::function<std::string(const std::string& address)> failure;
        std::vector<ipp_op_t> asked;  // after Create-Job and Send-Document
    };
    using O = std::vector<ipp_op_t>;
    const auto lost = [](const std::string& a) { return "打印服务器“" + a + "”中断了连接"; };
    const std::vector<Case> cases = {
        {"the answer to a whole document lost, the job unknown to a server that keeps no finished jobs",
         Reply::hang_up(),
         false,
         {Reply::answer(IPP_STATUS_ERROR_NOT_FOUND)},
         Reply::answer(),
         ps::Fault::MayStillPrint,
         [&](const std::string& a) { return may_still_print(lost(a), 7); },
         O{IPP_OP_GET_JOB_ATTRIBUTES}},
        {"the same, the job printed",
         Reply::hang_up(),
         false,
         {Reply::job_state(IPP_JSTATE_COMPLETED)},
         Reply::answer(),
         ps::Fault::None,
         [](const std::string&) { return std::string(); },
         O{IPP_OP_GET_JOB_ATTRIBUTES}},
        {"the same, the job ended by the server unprinted",
         Reply::hang_up(),
         false,
         {Reply::job_state(IPP_JSTATE_ABORTED)},
         Reply::answer(),
         ps::Fault::Lost,
         [&](const std::string& a) { return lost(a) + "。"; },
         O{IPP_OP_GET_JOB_ATTRIBUTES, IPP_OP_CANCEL_JOB}},
        {"the clerk's cancel after the whole document, the job unknown",
         Reply::silence(),
         true,
         {Reply::answer(IPP_STATUS_ERROR_NOT_FOUND)},
         Reply::answer(),
         ps::Fault::MayStillPrint,
         [](const std::string& a) { return cancelled_too_late(a, 7); },
         O{IPP_OP_GET_JOB_ATTRIBUTES}},
        {"the clerk's cancel after the whole document, the job taken back",
         Reply::silence(),
         true,
         {Reply::job_state(IPP_JSTATE_PENDING)},
         Reply::answer(),
         ps::Fault::Cancelled,
         [](const std::string&) { return std::string(); },
         O{IPP_OP_GET_JOB_ATTRIBUTES, IPP_OP_CANCEL_JOB, IPP_OP_CANCEL_JOB}},
        {"a refused document whose job ends between the question and the cancel: asked again",
         Reply::answer(IPP_STATUS_ERROR_INTERNAL),
         false,
         {Reply::job_state(IPP_JSTATE_PROCESSING), Reply::job_state(IPP_JSTATE_CANCELED)},
         Reply::answer(IPP_STATUS_ERROR_NOT_POSSIBLE),
         ps::Fault::Refused,
         [&](const std::string&) { return "打印机“office”没有接受打印任务：" + internal; },
         O{IPP_OP_GET_JOB_ATTRIBUTES, IPP_OP_CANCEL_JOB, IPP_OP_GET_JOB_ATTRIBUTES, IPP_OP_CANCEL_JOB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> rounds{0};
        ScriptedPrintServer server([&c, &rounds](const ScriptedPrintServer::Request& r) {
            switch (r.operation) {
                case IPP_OP_CREATE_JOB: return Reply::job(7);
                case IPP_OP_SEND_DOCUMENT: return c.document;
                case IPP_OP_GET_JOB_ATTRIBUTES: {
                    const int round = rounds++;
                    return c.job_states[std::min<std::size_t>(round, c.job_states.size() - 1)];
                }
                case IPP_OP_CANCEL_JOB: return r.purge ? Reply::answer() : c.cancel;
                default: return Reply::queue("office");
            }
        });
        ASSERT_TRUE(server.listening());
        const ps::Submission sent = print_small(server, c.cancel_once_whole);
        EXPECT_EQ(sent.fault, c.fault);
        EXPECT_EQ(sent.job, 7);
        EXPECT_EQ(sent.id, c.fault == ps::Fault::None ? 7 : 0);
        EXPECT_EQ(sent.failure, c.failure(server.socket()));
        EXPECT_EQ(sent.notice, "");
        std::vector<ipp_op_t> asked = server.operations();
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked[0], IPP_OP_CREATE_JOB);
        EXPECT_EQ(asked[1], IPP_OP_SEND_DOCUMENT);
        EXPECT_EQ(std::vector<ipp_op_t>(asked.begin() + 2, asked.end()), c.asked);
    }
}

TEST(TakeBackAnswers, TheQueuesStateAfterAJobItTookIsWaitedForASecondAtMost) {
    // The slow server tells the state inside the bound of an answer: a print that waited for it as
    // for any answer would hear it and tell the stopped queue. A second's wait ends long before,
    // with time to spare for a busy machine.
    constexpr auto kSlowState = std::chrono::milliseconds(ps::kAnswerMs - 1000);
    constexpr auto kASecondAtMost = std::chrono::seconds(3);
    static_assert(kASecondAtMost < kSlowState);
    struct Case {
        const char* what;
        Reply state;
        const char* notice;
    };
    const std::vector<Case> cases = {
        {"a stopped queue, told at once", Reply::queue("office", true),
         "打印任务已送到打印机“office”，但打印机已暂停，任务在队列中等待打印机恢复：Paused"},
        {"a server slow to tell the queue's state", Reply::queue("office", true, kSlowState), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrintServer server([&c](const ScriptedPrintServer::Request& r) {
            if (r.operation == IPP_OP_CREATE_JOB) return Reply::job(3);
            if (r.operation == IPP_OP_SEND_DOCUMENT) return Reply::answer();
            return c.state;
        });
        ASSERT_TRUE(server.listening());
        const Clock::time_point start = Clock::now();
        const ps::Submission sent = print_small(server, false);
        EXPECT_LT(since(start), kASecondAtMost);
        EXPECT_EQ(sent.id, 3) << sent.failure;
        EXPECT_EQ(sent.notice, c.notice);
        EXPECT_EQ(server.operations().back(), IPP_OP_GET_PRINTER_ATTRIBUTES);
    }
}

// Every answer the server gives is freed, whatever the print comes to (the answers alive are
// counted by the type that holds them).
TEST(TakeBackAnswers, EveryAnswerIsFreedWhateverThePrintComesTo) {
    const int before = ps::detail::Answer::alive();
    struct Case {
        const char* what;
        Reply create, document;
        bool cancel_once_whole;
        ps::Fault fault;
    };
    const std::vector<Case> cases = {
        {"a job taken", Reply::job(1), Reply::answer(), false, ps::Fault::None},
        {"a job refused", Reply::answer(IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS), Reply::answer(), false,
         ps::Fault::Refused},
        {"a document refused", Reply::job(2), Reply::answer(IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED),
         false, ps::Fault::Refused},
        {"a job cancelled", Reply::job(3), Reply::silence(), true, ps::Fault::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrintServer server([&c](const ScriptedPrintServer::Request& r) {
            switch (r.operation) {
                case IPP_OP_CREATE_JOB: return c.create;
                case IPP_OP_SEND_DOCUMENT: return c.document;
                case IPP_OP_GET_JOB_ATTRIBUTES: return Reply::job_state(IPP_JSTATE_PENDING);
                case IPP_OP_CANCEL_JOB: return Reply::answer();
                default: return Reply::queue("office");
            }
        });
        ASSERT_TRUE(server.listening());
        const ps::Submission sent = print_small(server, c.cancel_once_whole);
        EXPECT_EQ(sent.fault, c.fault) << sent.failure;
    }
    // Answers of requests of other threads (a default learnt in the background) are freed too. An
    // earlier case's take-back that ends meanwhile frees its answer as well: fewer than before is
    // no leak.
    EXPECT_TRUE(
        eventually([before] { return ps::detail::Answer::alive() <= before; }, std::chrono::seconds(10)))
        << ps::detail::Answer::alive() - before << " answers never freed";
}

// ---- a document cut short -----------------------------------------------------------------------

// A server may take the end of a connection cut in the middle of a document for the document's end,
// and print what it has: before the sending's connection is cut, the server is asked to cancel the
// job; and where the take-back finds such a job printed all the same, the clerk is told that part
// of it may be on paper.
TEST(CutDocument, TheServerIsAskedToCancelTheJobBeforeItsDocumentIsCut) {
    struct Case {
        const char* what;
        qint64 unreadable_from;  // 0: the clerk cancels once kCutAt went
        Reply cancel;            // the answer to the Cancel-Job asked before the cut
        ipp_jstate_t state;      // the job's state the take-back hears
        ps::Fault fault;
        std::function<std::string(const std::string&address)> failure, notice;
        std::vector<std::string> heard;  // after Create-Job
    };
    const auto none = [](const std::string&) { return std::string(); };
    const std::string cancel = ippOpString(IPP_OP_CANCEL_JOB), cut = "Send-Document (cut)",
                      state = ippOpString(IPP_OP_GET_JOB_ATTRIBUTES), purge = cancel + " (purge)";
    const std::vector<Case> cases = {
        {"the clerk's cancel, the job cancelled",
         0,
         Reply::answer(),
         IPP_JSTATE_CANCELED,
         ps::Fault::Cancelled,
         none,
         none,
         {cancel, cut, state, purge}},
        {"the clerk's cancel, the job printed all the same",
         0,
         Reply::answer(),
         IPP_JSTATE_COMPLETED,
         ps::Fault::MayStillPrint,
         [](const std::string& a) { return cut_job_printed("取消时", a, 7); },
         none,
         {cancel, cut, state}},
        {"a document that cannot be read on, the job printed all the same",
         kCutAt,
         Reply::answer(),
         IPP_JSTATE_COMPLETED,
         ps::Fault::MayStillPrint,
         [](const std::string& a) { return cut_job_printed("", a, 7); },
         none,
         {cancel, cut, state}},
        {"a document that cannot be read on, the job cancelled",
         kCutAt,
         Reply::answer(),
         IPP_JSTATE_CANCELED,
         ps::Fault::None,
         [](const std::string&) { return std::string("打印文档无法读出：Input/output error"); },
         none,
         {cancel, cut, state, purge}},
        // Not asked again at once: taken back in the background once the server answers.
        {"the clerk's cancel, which the server does not answer",
         0,
         Reply::silence(),
         IPP_JSTATE_COMPLETED,
         ps::Fault::Cancelled,
         none,
         [](const std::string& a) {
             return "打印服务器“" + a +
                    "”没有应答，已取消的打印任务 office-7 "
                    "将在打印服务器恢复应答后撤销；若到退出程序时仍未撤销，会另行提示；"
                    "程序未及提示就结束时（如注销或关机），请查看打印机“office”的打印队列。";
         },
         {cancel, cut}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrintServer server([&c](const ScriptedPrintServer::Request& r) {
            switch (r.operation) {
                case IPP_OP_CREATE_JOB: return Reply::job(7);
                case IPP_OP_GET_JOB_ATTRIBUTES: return Reply::job_state(c.state);
                case IPP_OP_CANCEL_JOB: return r.purge ? Reply::answer() : c.cancel;
                default: return Reply::answer();
            }
        });
        ASSERT_TRUE(server.listening());
        SlowDocument document(c.unreadable_from);
        const ps::Submission sent = ps::submit("office", "报表", ps::kPdf, document,
                                               c.unreadable_from > 0 ? ps::Progress() : cancel_part_way());
        EXPECT_EQ(sent.id, 0);
        EXPECT_EQ(sent.job, 7);
        EXPECT_EQ(sent.fault, c.fault);
        EXPECT_EQ(sent.failure, c.failure(server.socket()));
        EXPECT_EQ(sent.notice, c.notice(server.socket()));
        // The server notes the cut as it next looks at its connections.
        (void)eventually([&] { return heard_in_order(server).size() > c.heard.size(); }, kLongestPrintWait);
        const std::vector<std::string> heard = heard_in_order(server);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), ippOpString(IPP_OP_CREATE_JOB));
        EXPECT_EQ(std::vector<std::string>(heard.begin() + 1, heard.end()), c.heard);
    }
    // The job the server did not answer about is no later case's.
    forget_earlier_take_backs();
}

// The same against a real server, which takes a connection cut between two chunks of the document
// (passed on by the relay as cut inside the next one's size line) for the document's end.
TEST(CutDocument, ACancelWhileTheDocumentGoesLeavesTheServerNothingToPrint) {
    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << server.failure();
    support::PrintServerRelay relay(server.socket());
    ASSERT_TRUE(relay.listening());
    relay.pass_cuts_inside_a_size_line();
    SlowDocument document;
    const ps::Submission sent = ps::submit("office", "商品报表", ps::kPdf, document, cancel_part_way());
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(sent.fault, ps::Fault::Cancelled);
    EXPECT_EQ(sent.failure, "");
    EXPECT_EQ(sent.notice, "");
    EXPECT_GT(sent.job, 0);
    EXPECT_LT(document.read_so_far(), document.size());
    EXPECT_EQ(relay.requests(IPP_OP_SEND_DOCUMENT), 0);
    // Taken back: nothing printed, nothing left.
    EXPECT_TRUE(server.jobs().empty());
}

// ---- a private server, stopped or hanging ------------------------------------------------------

TEST(WholeDocument, ACancelAfterItsLastByteIsToldAsAJobThatMayStillPrint) {
    forget_earlier_take_backs();
    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << server.failure();
    // The server stops with the whole document, before it can answer.
    support::PrintServerRelay relay(server.socket());
    ASSERT_TRUE(relay.listening());
    std::atomic<bool> whole{false};
    relay.when_document_whole([&] {
        server.suspend();
        whole = true;
    });
    SmallDocument document;
    // The clerk cancels while the answer is awaited.
    const ps::Submission sent = ps::submit("office", "商品报表", ps::kPdf, document.device(),
                                           [&](std::int64_t, std::int64_t) { return !whole; });
    server.resume();
    ASSERT_TRUE(whole);
    EXPECT_EQ(sent.id, 0);
    EXPECT_EQ(sent.fault, ps::Fault::MayStillPrint);
    ASSERT_GT(sent.job, 0);
    EXPECT_EQ(sent.failure, cancelled_too_late(relay.socket(), sent.job));
    EXPECT_EQ(sent.notice, "");
    // And so it does.
    EXPECT_TRUE(eventually(
        [&] {
            const auto jobs = server.jobs();
            return std::any_of(jobs.begin(), jobs.end(), [&](const auto& j) {
                return j.id == sent.job && j.state == IPP_JSTATE_COMPLETED;
            });
        },
        kLongestPrintWait));
    // Its take-back in the background finds it printed: nothing is left for the program's end.
    EXPECT_TRUE(ps::finish_take_backs().jobs.empty());
}

TEST(LateTakeBack, JobsCancelledWhileTheServerHangsAreAllTakenBackOnceItAnswers) {
    support::PrintServer server({"office"});
    ASSERT_TRUE(server.running()) << server.failure();
    // Two jobs on their way at once, each on a thread of its own.
    constexpr int kJobs = 2;
    std::atomic<bool> cancel{false};
    std::vector<std::unique_ptr<SlowDocument>> documents;
    std::vector<ps::Submission> sent(kJobs);
    std::vector<std::thread> sending;
    for (int i = 0; i < kJobs; ++i) documents.push_back(std::make_unique<SlowDocument>());
    for (int i = 0; i < kJobs; ++i)
        sending.emplace_back([&, i] {
            cupsSetServer(server.socket().c_str());
            sent[i] = ps::submit("office", "报表" + std::to_string(i), ps::kPdf, *documents[i],
                                 [&](std::int64_t, std::int64_t) { return !cancel; });
        });
    // The server hangs once both documents are under way, and the clerk cancels them.
    const bool going = eventually(
        [&] {
            return std::all_of(documents.begin(), documents.end(),
                               [](const auto& d) { return d->read_so_far() > 64 * 1024; });
        },
        kLongestPrintWait);
    server.suspend();
    cancel = true;
    for (std::thread& t : sending) t.join();
    ASSERT_TRUE(going);
    for (const ps::Submission& s : sent) {
        EXPECT_EQ(s.fault, ps::Fault::Cancelled);
        ASSERT_GT(s.job, 0);
        EXPECT_EQ(s.notice, "打印服务器“" + server.socket() + "”没有应答，已取消的打印任务 office-" +
                                std::to_string(s.job) +
                                " 将在打印服务器恢复应答后撤销；若到退出程序时仍未撤销，会另行提示；"
                                "程序未及提示就结束时（如注销或关机），请查看打印机“office”的打印队列。");
    }
    EXPECT_NE(sent[0].job, sent[1].job);
    server.resume();
    EXPECT_TRUE(eventually([&] { return server.jobs().empty(); }, kLongestPrintWait));
}

// ---- the program's end -------------------------------------------------------------------------

TEST(ProgramsEnd, JobsStillToTakeBackAreAskedOnceMoreAndThoseLeftAreToldWithinTheBound) {
    // Two servers that do not answer about the cancelled job; at the program's end one of them
    // takes it back, the other stays silent.
    std::atomic<bool> ending{false};
    const auto script = [&ending](int job, bool answers_at_end) {
        return [&ending, job, answers_at_end](const ScriptedPrintServer::Request& r) {
            switch (r.operation) {
                case IPP_OP_CREATE_JOB: return Reply::job(job);
                case IPP_OP_SEND_DOCUMENT: return Reply::silence();
                case IPP_OP_GET_JOB_ATTRIBUTES:
                    if (!ending) return Reply::hang_up();
                    return answers_at_end ? Reply::job_state(IPP_JSTATE_PENDING) : Reply::silence();
                case IPP_OP_CANCEL_JOB: return Reply::answer();
                default: return Reply::queue("office");
            }
        };
    };
    forget_earlier_take_backs();
    ScriptedPrintServer answering(script(7, true));
    ScriptedPrintServer silent(script(8, false));
    ASSERT_TRUE(answering.listening() && silent.listening());
    for (const ScriptedPrintServer* server : {&answering, &silent}) {
        server->use();
        const ps::Submission sent = print_small(*server, true);
        EXPECT_EQ(sent.fault, ps::Fault::MayStillPrint);
    }
    ending = true;
    const Clock::time_point start = Clock::now();
    const ps::TakeBacksLeft left = ps::finish_take_backs();
    // The silent server's take-back ends by its own bound: the end's deadline, twice as long, is not
    // waited out.
    EXPECT_LT(since(start), std::chrono::milliseconds(ps::kFinishTakeBacksMs));
    EXPECT_EQ(left.jobs, std::vector<std::string>{"office-8"});
    EXPECT_EQ(left.words,
              "打印服务器“" + silent.socket() +
                  "”没有应答，已取消的打印任务 office-8 没有撤销。该任务可能仍会打印，请查看打印机“office”"
                  "的打印队列。");
    const std::vector<ScriptedPrintServer::Request> asked = answering.requests();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[asked.size() - 2].operation, IPP_OP_CANCEL_JOB);
    EXPECT_EQ(asked.back().operation, IPP_OP_CANCEL_JOB);
    EXPECT_TRUE(asked.back().purge);
    // Nothing is left after it.
    EXPECT_EQ(ps::finish_take_backs().words, "");
    cupsSetServer(nullptr);
}

// The end's take-back is held to one deadline, however many jobs are left and whatever their
// servers do, and the program hears of the wait all the while (to keep a box on the screen).
TEST(ProgramsEnd, TheTakeBackEndsByItsDeadlineWhateverTheServersDo) {
    forget_earlier_take_backs();
    // Every answer comes half a take-back's bound after its question, and a job's take-back asks
    // five times (the job prints and cannot be cancelled at the first cancel; asked again, it is
    // cancelled, then purged): the fifth answer comes later than the deadline however fast the
    // machine, and no answer is late for its bound however busy.
    std::mutex counting;
    std::map<int, int> cancels;  // by job
    ScriptedPrintServer slow([&](const ScriptedPrintServer::Request& r) {
        Reply reply = Reply::answer();
        if (r.operation == IPP_OP_GET_JOB_ATTRIBUTES) {
            reply = Reply::job_state(IPP_JSTATE_PROCESSING);
        } else if (r.operation == IPP_OP_CANCEL_JOB && !r.purge) {
            const std::lock_guard<std::mutex> hold(counting);
            if (cancels[r.job]++ == 0) reply = Reply::answer(IPP_STATUS_ERROR_NOT_POSSIBLE);
        }
        reply.after = std::chrono::milliseconds(ps::detail::kTakeBackMs / 2);
        return reply;
    });
    static_assert(5 * (ps::detail::kTakeBackMs / 2) > ps::kFinishTakeBacksMs);
    ASSERT_TRUE(slow.listening());
    const ps::detail::Server at_slow = ps::detail::Server::current();
    SilentPrintServer trickling(SilentPrintServer::Kind::Socket, SilentPrintServer::Answer::Trickle);
    ASSERT_TRUE(trickling.listening());
    const ps::detail::Server at_trickling = ps::detail::Server::current();
    SilentPrintServer silent(SilentPrintServer::Kind::Tcp);
    ASSERT_TRUE(silent.listening());
    const ps::detail::Server at_silent = ps::detail::Server::current();
    for (int job = 1; job <= 3; ++job) ps::detail::take_back_later(at_slow, "office", job);
    ps::detail::take_back_later(at_trickling, "office", 4);
    ps::detail::take_back_later(at_silent, "office", 5);
    int heard = 0;
    support::Ticker tenths(std::chrono::milliseconds(100));
    tenths.start();
    const Clock::time_point start = Clock::now();
    const ps::TakeBacksLeft left = ps::finish_take_backs([&heard] {
        ++heard;
        return true;
    });
    const auto took = since(start);
    tenths.stop();
    // The slow server's take-backs would need five answers: the deadline ends them.
    EXPECT_GE(took, std::chrono::milliseconds(ps::kFinishTakeBacksMs));
    EXPECT_EQ(left.jobs,
              (std::vector<std::string>{"office-1", "office-2", "office-3", "office-4", "office-5"}));
    // And no later: the program hears of the wait once every kWaitingEvery at most, and once more as
    // each ask ends, so it heard no more than the deadline holds. (A busy machine only makes it hear
    // less; a wait that went on past the deadline heard more on a machine at its usual pace.)
    EXPECT_LE(heard, ps::kFinishTakeBacksMs / ps::detail::kWaitingEvery.count() + 5 + 1);
    // All the while: as often as a clock of the test's own ticked every tenth of a second.
    EXPECT_GE(heard, tenths.ticks());
    cupsSetServer(nullptr);
}

TEST(ProgramsEnd, AWaitStoppedByTheProgramLeavesTheJobsNotAnsweredYet) {
    forget_earlier_take_backs();
    int heard = 0;
    const auto five_times = [&heard] { return ++heard < 5; };
    // With nothing to take back nothing waits.
    EXPECT_EQ(ps::finish_take_backs(five_times).words, "");
    EXPECT_EQ(heard, 0);
    SilentPrintServer silent(SilentPrintServer::Kind::Socket);
    ASSERT_TRUE(silent.listening());
    ps::detail::take_back_later(ps::detail::Server::current(), "office", 9);
    const Clock::time_point start = Clock::now();
    const ps::TakeBacksLeft left = ps::finish_take_backs(five_times);
    // At once: a wait that went on would end by the silent server's take-back's bound.
    EXPECT_LT(since(start), std::chrono::milliseconds(ps::detail::kTakeBackMs / 2));
    EXPECT_EQ(heard, 5);
    EXPECT_EQ(left.jobs, std::vector<std::string>{"office-9"});
    EXPECT_EQ(left.words,
              "打印服务器“" + silent.address() +
                  "”没有应答，已取消的打印任务 office-9 没有撤销。该任务可能仍会打印，请查看打印机“office”"
                  "的打印队列。");
    cupsSetServer(nullptr);
}

}  // namespace
}  // namespace take_back_test

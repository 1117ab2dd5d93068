// The sending of a job (see print_server.h: submit): one document on a thread of its own, heard by
// its caller's Progress, and settled through the take-back when it does not get there.
#include <cups/cups.h>

#include <QIODevice>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_take_back.h"
#include "runtime/print/print_server_watch.h"
#include "runtime/print/print_server_words.h"

namespace rt::print_server {

namespace detail {

namespace {

// How often the caller of a submission hears of it (Progress).
constexpr Millis kProgressEvery(50);
// The part of a document written at a time.
constexpr std::size_t kChunk = 32 * 1024;
// How long the queue's state is waited for once the server has taken a job: it only adds a notice
// (a stopped queue holds the job), and the clerk has the job's outcome already.
constexpr int kStateAskMs = 1000;

// One document on its way to a queue, shared by submit()'s caller and the thread that sends it
// (run()): the caller reads `sent`, stops the sending, and may stop waiting for a sender stuck
// where no cut reaches (let_go(): the document is not read any more).
//
// A document cut short must not reach the server as a whole one: a server may take the end of a
// connection cut in the right place for the end of the document, and print what it has. So while
// the document goes, a stop (the person's, or the sender's own for a document it cannot read) is
// carried out by asking the server to cancel the job first, on a connection of its own, and the
// sending's connection is cut only once the server answered, or did not within a take-back's
// bounds (cancel_then_cut). The person's stop asks on a thread of its own, so that a sender held in
// a write the server does not take is cut all the same.
class Sending : public std::enable_shared_from_this<Sending> {
public:
    Sending(Server server, std::string queue, std::string title, const char* format, QIODevice& document)
        : server_(std::move(server)),
          queue_(std::move(queue)),
          title_(std::move(title)),
          format_(format),
          document_(&document) {}

    Watch watch;
    std::atomic<std::int64_t> sent{0};
    // The sending has stopped and the job is being taken back or asked for.
    std::atomic<bool> taking_back{false};

    // On the sending thread.
    void run() {
        Submission out = outcome();
        {
            const std::lock_guard<std::mutex> hold(lock_);
            result_ = std::move(out);
        }
        watch.finish();
    }
    // On the caller's thread: the person stops the sending.
    void stop() {
        bool ask = false;
        {
            const std::lock_guard<std::mutex> hold(body_lock_);
            watch.stop();
            ask = body_going_ && !cancelling_;
            if (ask) cancelling_ = true;
        }
        if (ask) std::thread([self = shared_from_this()] { self->cancel_then_cut(); }).detach();
    }
    // Once the watch is over.
    Submission result() {
        const std::lock_guard<std::mutex> hold(lock_);
        return std::move(*result_);
    }
    // The caller goes: the sender reads no more of the document.
    void let_go() {
        const std::lock_guard<std::mutex> hold(document_lock_);
        document_ = nullptr;
    }
    // The caller's answer for a sender it stops waiting for (a name look-up or a connect that no
    // cut reaches): told from what the sender has done so far.
    Submission left_behind() {
        watch.abandon();
        let_go();
        const int job = created_;
        Submission out;
        out.job = job;
        if (job > 0 && whole_) {
            // A cancel cannot take back what the server may have whole: tried all the same.
            out.fault = Fault::MayStillPrint;
            if (watch.stopped()) {
                take_back_later(server_, queue_, job);
                out.failure = cancelled_too_late(server_, queue_, job);
            } else {
                out.failure = may_still_print(Fault::NoAnswer, server_, queue_, job);
            }
        } else if (watch.stopped()) {
            out.fault = Fault::Cancelled;
            if (job > 0) {
                take_back_later(server_, queue_, job);
                out.notice = taken_back_later(Fault::NoAnswer, server_, queue_, job);
            }
        } else {
            if (job > 0) take_back_later(server_, queue_, job);
            out.fault = Fault::NoAnswer;
            out.failure = trouble(Fault::NoAnswer, server_);
        }
        return out;
    }

private:
    static Submission failed(Fault fault, std::string why) {
        Submission s;
        s.fault = fault;
        if (fault != Fault::Cancelled) s.failure = std::move(why);
        return s;
    }
    // Why the request just made on `c` came to nothing.
    Submission trouble_on(const Connection& c) const {
        if (c.fault() == Fault::NotFound || c.fault() == Fault::Refused)
            return failed(c.fault(), job_refused(queue_, c.status()));
        return failed(c.fault(), trouble(c.fault(), server_));
    }
    Submission refused(const Status& status) const {
        return failed(status.code == IPP_STATUS_ERROR_NOT_FOUND ? Fault::NotFound : Fault::Refused,
                      job_refused(queue_, status));
    }

    // The next part of the document: its size, 0 at its end, kGone once the caller has gone, or
    // -1 when it cannot be read (`why` saying why).
    static constexpr qint64 kGone = -2;
    qint64 read(char* into, std::size_t size, std::string& why) {
        const std::lock_guard<std::mutex> hold(document_lock_);
        if (!document_) return kGone;
        const qint64 n = document_->read(into, static_cast<qint64>(size));
        if (n < 0) why = document_->errorString().toStdString();
        return n;
    }

    // Asks the server to cancel the job within a take-back's bounds, then cuts the sending's
    // connection; on the thread of the person's stop, or on the sending thread.
    void cancel_then_cut() {
        const Server server = server_;
        const std::string queue = queue_;
        const int job = created_;
        const Fault heard = watched<Fault>(
            Waiting{}, [server, queue, job](Watch& w) { return ask_to_cancel(w, server, queue, job); },
            [](Fault fault) { return fault; });
        const std::lock_guard<std::mutex> hold(body_lock_);
        watch.cut_for_stop();
        cancel_heard_ = heard;
        cancel_done_ = true;
        body_changed_.notify_all();
    }
    // On the sending thread: the document ends part-way, with `out`. The server is asked to cancel
    // the job before the connection `c` is cut (where the person's stop has not asked already);
    // the clock does not cut it meanwhile.
    Submission cut_short(Connection& c, Submission out) {
        c.restart(kConnectMs + kTakeBackMs + static_cast<int>(kGrace.count()));
        bool ask = false;
        {
            const std::lock_guard<std::mutex> hold(body_lock_);
            ask = !cancelling_;
            cancelling_ = true;
        }
        if (ask) cancel_then_cut();
        body_over();
        return out;
    }
    // On the sending thread, once the document has stopped going, whole or not: a cancel asked
    // meanwhile has ended, and its cut with it, before the connection is used again.
    void body_over() {
        std::unique_lock<std::mutex> hold(body_lock_);
        body_going_ = false;
        body_changed_.wait(hold, [this] { return !cancelling_ || cancel_done_; });
    }
    // Why the server did not answer the cancel asked as the document stopped; none where it did,
    // or none was asked.
    std::optional<Fault> cancel_unheard() {
        const std::lock_guard<std::mutex> hold(body_lock_);
        if (!cancel_done_ || cancel_heard_ == Fault::None) return std::nullopt;
        return cancel_heard_;
    }

    // The whole submission: the job sent, or settled when it did not get there.
    Submission outcome() {
        Submission out = send();
        body_over();
        const int job = created_;
        out.job = job;
        if (out.id > 0 || job <= 0) return out;
        // The job is on the server without its whole document, or its answer was not heard.
        taking_back = true;
        const bool stopped = out.fault == Fault::Cancelled;
        // Only a whole document whose answer went unheard (the server silent, or the clerk's cancel
        // cutting the wait for it) may print.
        const bool may_print = whole_ && (out.fault == Fault::NoAnswer || out.fault == Fault::Lost ||
                                          out.fault == Fault::Cancelled);
        // A server that did not answer the cancel asked as the document stopped is not asked again
        // now: the job is left to the take-back in the background.
        const std::optional<Fault> unheard = cancel_unheard();
        Settled settled = unheard ? Settled{Fate::Unknown, *unheard} : settle(watch, server_, queue_, job);
        // Asked once more on a fresh connection: a retry of the clerk's must be a knowing one.
        if (settled.fate == Fate::Unknown && may_print && !stopped)
            settled = settle(watch, server_, queue_, job);
        // A server that knows no such job has ended it; if it had the whole document, perhaps by
        // printing it.
        if (settled.fate == Fate::Gone || (settled.fate == Fate::Missing && !may_print)) return out;
        if (settled.fate == Fate::Printed && !whole_) {
            // The server took what it had for the whole document: part of it may be on paper.
            out.fault = Fault::MayStillPrint;
            out.failure = cut_job_printed(stopped, server_, queue_, job);
            out.notice.clear();
            return out;
        }
        if (settled.fate == Fate::Printed) {
            Submission printed;
            printed.id = printed.job = job;
            return printed;
        }
        // The caller has answered for a sender it stopped waiting for.
        if (watch.abandoned()) return out;
        if (may_print) {
            // The clerk's cancel is still carried out once the server answers, where it can be.
            if (stopped && settled.fate == Fate::Unknown) take_back_later(server_, queue_, job);
            out.failure = stopped ? cancelled_too_late(server_, queue_, job)
                                  : may_still_print(out.fault, server_, queue_, job);
            out.fault = Fault::MayStillPrint;
            return out;
        }
        // A job cancelled, or without its whole document, goes once the server answers again.
        take_back_later(server_, queue_, job);
        if (stopped)
            out.notice = taken_back_later(settled.fault == Fault::Refused ? Fault::NoAnswer : settled.fault,
                                          server_, queue_, job);
        return out;
    }

    // The server's answer to a document it answered before having it all.
    Submission answered_early(Connection& c, const std::string& resource) {
        const Answer answer = c.answer(resource);
        if (!answer) return trouble_on(c);
        const Status status = status_of(answer);
        return refused(status.code > kLastSuccess ? status
                                                  : Status{IPP_STATUS_ERROR_INTERNAL, "early answer"});
    }

    Submission send() {
        const std::string resource = queue_resource(queue_);
        Connection c(server_, watch);
        if (!c.open()) return trouble_on(c);
        if (watch.stopped()) return failed(Fault::Cancelled, {});
        // The server's answer to Create-Job is awaited in full: a job created behind a stop could
        // not be taken back.
        Request create = new_request(IPP_OP_CREATE_JOB, queue_, server_);
        ippAddString(create.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title_.c_str());
        Status status;
        int created = 0;
        {
            const Answer answer = c.ask(std::move(create), resource);
            if (!answer) return trouble_on(c);
            status = status_of(answer);
            ipp_attribute_t* id = ippFindAttribute(answer.get(), "job-id", IPP_TAG_INTEGER);
            created = id ? ippGetInteger(id, 0) : 0;
        }
        if (status.code > kLastSuccess) return refused(status);
        if (created <= 0) return refused({IPP_STATUS_ERROR_INTERNAL, "no job-id"});
        created_ = created;
        if (watch.stopped()) return failed(Fault::Cancelled, {});

        Request document = new_request(IPP_OP_SEND_DOCUMENT, queue_, server_);
        ippAddInteger(document.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", created);
        ippAddString(document.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                     title_.c_str());
        ippAddString(document.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     format_.c_str());
        ippAddBoolean(document.get(), IPP_TAG_OPERATION, "last-document", 1);
        {
            // From here a stop asks the server to cancel the job before the connection is cut.
            const std::lock_guard<std::mutex> hold(body_lock_);
            if (watch.stopped()) return failed(Fault::Cancelled, {});
            body_going_ = true;
        }
        c.restart();
        const http_status_t started =
            cupsSendRequest(c.http(), document.get(), resource.c_str(), CUPS_LENGTH_VARIABLE);
        document.reset();
        if (started == HTTP_STATUS_OK && !watch.due()) return answered_early(c, resource);
        if (started != HTTP_STATUS_CONTINUE) {
            c.failed(started);
            return trouble_on(c);
        }
        std::array<char, kChunk> chunk;
        for (;;) {
            if (watch.stopped()) return cut_short(c, failed(Fault::Cancelled, {}));
            std::string why;
            const qint64 n = read(chunk.data(), chunk.size(), why);
            if (n == kGone) return cut_short(c, failed(Fault::Cancelled, {}));
            if (n < 0) return cut_short(c, failed(Fault::None, "打印文档无法读出：" + why));
            if (n == 0) break;
            c.restart();
            const http_status_t wrote = cupsWriteRequestData(c.http(), chunk.data(), static_cast<size_t>(n));
            if (wrote == HTTP_STATUS_OK && !watch.due()) return answered_early(c, resource);
            if (wrote != HTTP_STATUS_CONTINUE) {
                // Cut by the person's stop, once the server was asked to cancel the job.
                if (watch.stopped()) return cut_short(c, failed(Fault::Cancelled, {}));
                c.failed(wrote);
                return trouble_on(c);
            }
            sent += n;
        }
        bool cancel_asked = false;
        {
            // All of it is on its way: from here the server may print it, whatever it answers, and
            // the person's stop cuts the wait for its answer at once.
            const std::lock_guard<std::mutex> hold(body_lock_);
            whole_ = true;
            body_going_ = false;
            c.stoppable(true);
            cancel_asked = cancelling_;
        }
        // The person stopped it as its last part went, and the server is asked to cancel the job:
        // what became of it is the take-back's to ask.
        if (cancel_asked) return cut_short(c, failed(Fault::Cancelled, {}));
        c.restart();
        Status taken;
        {
            const Answer answer = c.answer(resource);
            if (!answer) return trouble_on(c);
            taken = status_of(answer);
        }
        if (taken.code > kLastSuccess) return refused(taken);
        if (httpGetState(c.http()) != HTTP_STATE_WAITING) httpFlush(c.http());

        // The job is the server's now; a stopped queue holds it, which the clerk is told, where the
        // server says so within kStateAskMs.
        Submission done;
        done.id = done.job = created;
        c.stoppable(false);
        Request state = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, queue_, server_);
        ask_for_state(state);
        if (const Answer now = c.ask(std::move(state), "/", kStateAskMs)) {
            if (status_of(now).code <= kLastSuccess) {
                const Queue q = queue_of(now, queue_);
                if (q.stopped) done.notice = paused_notice(q);
            }
        }
        return done;
    }

    const Server server_;
    const std::string queue_;
    const std::string title_;
    const std::string format_;
    std::atomic<int> created_{0};
    std::atomic<bool> whole_{false};
    // The document's way, and the cancel a stop asks of the server while it goes.
    std::mutex body_lock_;
    std::condition_variable body_changed_;
    bool body_going_ = false;  // the Send-Document request has begun and its end not gone
    bool cancelling_ = false;  // the server is asked to cancel the job (cancel_then_cut)
    bool cancel_done_ = false;
    Fault cancel_heard_ = Fault::None;
    std::mutex document_lock_;
    QIODevice* document_;  // null once the caller has gone
    std::mutex lock_;
    std::optional<Submission> result_;
};

}  // namespace

}  // namespace detail

Submission submit(const std::string& queue, const std::string& title, const char* format, QIODevice& document,
                  const Progress& progress) {
    const std::int64_t total = std::max<qint64>(0, document.size() - document.pos());
    if (progress && !progress(0, total)) {
        Submission none;
        none.fault = Fault::Cancelled;
        return none;
    }
    auto sending = std::make_shared<detail::Sending>(detail::Server::current(), detail::split(queue).name,
                                                     title, format, document);
    std::thread([sending] { sending->run(); }).detach();
    // However this call ends (a progress that throws included), the sender reads no more of the
    // document once it has returned.
    struct LetGo {
        detail::Sending& sending;
        ~LetGo() { sending.let_go(); }
    } let_go{*sending};
    bool stopped = false;
    for (;;) {
        const detail::Watch::Step step = sending->watch.step(detail::Clock::now() + detail::kProgressEvery);
        if (step == detail::Watch::Step::Over) break;
        if (step == detail::Watch::Step::Stuck) return sending->left_behind();
        if (!progress) continue;
        // Once stopped or failed, what is left is taking the job back: the display says so.
        if (stopped || sending->taking_back)
            (void)progress(kTakingBack, total);
        else if (!progress(sending->sent.load(), total)) {
            stopped = true;
            sending->stop();
        }
    }
    // The display ends on what went.
    if (progress && !stopped && !sending->taking_back) progress(sending->sent.load(), total);
    return sending->result();
}

}  // namespace rt::print_server

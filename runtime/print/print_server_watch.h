// The print server's clock (see print_server.h): each request runs on a thread of its own while
// the asking thread holds it to the clock. libcups' own timeout hears only silence, so a server that
// trickles its answer a byte at a time, or an encrypted connection set up inside the connect, would
// hold a wait of libcups' for as long as the server likes; the watch cuts the connection at its
// deadline whatever the server sends. Internal to runtime/print.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "runtime/print/print_server.h"

namespace rt::print_server::detail {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// How long a request whose connection was cut may take to end before its waiter stops waiting for
// it: a name look-up or a connect in progress cannot be cut.
constexpr Millis kGrace(1000);
// How often a waiting caller hears of a request (Waiting).
constexpr Millis kWaitingEvery(30);

// The clock's bound on a request, shared by the thread that runs it and the thread that waits for
// it. The runner moves the deadline as the request goes on (kConnectMs to open a connection,
// encryption included; then the bound of each answer, moved on by every part of a document the
// server takes) and holds the socket of its connection here. The waiter cuts the connection when
// the deadline passes, or the person stops: shutting the socket down ends any read or write the
// runner is in at once, however the server trickles its bytes. The socket is held as a duplicate
// of its own, so that a descriptor libcups has closed and the system has given to another file is
// never shut down.
class Watch {
public:
    enum class Cut { None, Deadline, Stop };
    enum class Step { Over, Running, Expired, Stuck };

    Watch() = default;
    ~Watch() {
        if (socket_ >= 0) ::close(socket_);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // ---- the runner's side

    // A connection begins, kConnectMs from now to open; a cut of the connection before is
    // forgotten (a stop that cut the sending does not cut the job's take-back).
    void begin() {
        const std::lock_guard<std::mutex> hold(lock_);
        cut_ = Cut::None;
        stoppable_ = false;
        deadline_ = Clock::now() + Millis(kConnectMs);
        changed_.notify_all();
    }
    // The deadline is `ms` from now: a request went, or a part of a document.
    void bound(int ms) {
        const std::lock_guard<std::mutex> hold(lock_);
        deadline_ = Clock::now() + Millis(ms);
        changed_.notify_all();
    }
    // The connection's socket is `fd` now (-1 for none).
    void hold(int fd) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (socket_ >= 0) ::close(socket_);
        socket_ = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        if (socket_ >= 0 && cut_ != Cut::None) ::shutdown(socket_, SHUT_RDWR);
    }
    // Whether the person's stop cuts the connection (not while the server creates a job, whose
    // number is needed to take it back).
    void stoppable(bool can) {
        const std::lock_guard<std::mutex> hold(lock_);
        stoppable_ = can;
    }
    Cut cut() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return cut_;
    }
    // Whether the connection is to end: cut, or past its deadline.
    bool due() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return cut_ != Cut::None || Clock::now() >= deadline_;
    }
    // Whether the person stopped a sending (it stays so).
    bool stopped() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return stop_;
    }
    // Whether the waiter has gone: nothing more is to begin.
    bool abandoned() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return abandoned_;
    }
    void finish() {
        const std::lock_guard<std::mutex> hold(lock_);
        over_ = true;
        changed_.notify_all();
    }

    // ---- the waiter's side

    // Waits until `until` at most, or until the runner is over; cuts the connection when its
    // deadline passes (Expired, once), and tells a runner that has not ended kGrace after a cut
    // (Stuck).
    Step step(Clock::time_point until) {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (over_) return Step::Over;
            const Clock::time_point now = Clock::now();
            if (cut_ == Cut::None && now >= deadline_) {
                cut_now(Cut::Deadline, now);
                return Step::Expired;
            }
            if (cut_ != Cut::None && now >= cut_at_ + kGrace) return Step::Stuck;
            if (now >= until) return Step::Running;
            changed_.wait_until(hold, std::min(until, cut_ == Cut::None ? deadline_ : cut_at_ + kGrace));
        }
    }
    // The person stops a sending: the connection is cut now where that is allowed, else the runner
    // stops after the answer it waits for.
    void stop() {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        if (stoppable_ && cut_ == Cut::None) cut_now(Cut::Stop, Clock::now());
    }
    // The waiter goes: the connection is cut and nothing more begins.
    void abandon() {
        const std::lock_guard<std::mutex> hold(lock_);
        abandoned_ = true;
        if (cut_ == Cut::None) cut_now(Cut::Stop, Clock::now());
    }

private:
    void cut_now(Cut why, Clock::time_point now) {
        cut_ = why;
        cut_at_ = now;
        if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    Clock::time_point deadline_ = Clock::now() + Millis(kConnectMs);
    Clock::time_point cut_at_;
    int socket_ = -1;
    Cut cut_ = Cut::None;
    bool stoppable_ = false;
    bool stop_ = false;
    bool abandoned_ = false;
    bool over_ = false;
};

// One request on a thread of its own, `ask(Watch&)`, held to the clock by the thread that started
// it: watched() waits for one, finish_take_backs for several side by side. The runner ends by
// itself, soon after its connection is cut or, stuck in a name look-up or a connect, when that
// ends; what it shares with its waiter outlives both.
template <class Answer>
class Asking {
public:
    template <class Ask>
    explicit Asking(Ask ask) : call_(std::make_shared<Call>()) {
        std::thread([call = call_, ask = std::move(ask)]() mutable {
            Answer answer = ask(call->watch);
            {
                const std::lock_guard<std::mutex> hold(call->lock);
                call->answer = std::move(answer);
            }
            call->watch.finish();
        }).detach();
    }

    // Waits until `until` at most, cutting the connection at its deadline. True once the request
    // has ended: with its answer, or without one where the clock ended it (its deadline passed, or
    // the runner did not end after a cut; it is abandoned then). False while it runs.
    bool wait(Clock::time_point until) {
        switch (call_->watch.step(until)) {
            case Watch::Step::Over: {
                const std::lock_guard<std::mutex> hold(call_->lock);
                answer_ = std::move(call_->answer);
                return true;
            }
            case Watch::Step::Expired:
            case Watch::Step::Stuck: call_->watch.abandon(); return true;
            case Watch::Step::Running: break;
        }
        return false;
    }
    // Once wait() said the request ended: its answer, none where the clock ended it.
    std::optional<Answer>& answer() { return answer_; }
    // The waiter goes: the connection is cut and nothing more begins.
    void abandon() { call_->watch.abandon(); }

private:
    struct Call {
        Watch watch;
        std::mutex lock;
        std::optional<Answer> answer;
    };
    std::shared_ptr<Call> call_;
    std::optional<Answer> answer_;
};

// Runs `ask(Watch&)` on a thread of its own and waits for its answer; with `waiting`, calls it
// every kWaitingEvery meanwhile. At the deadline the connection is cut and `unanswered(NoAnswer)`
// answers at once; a `waiting` that says stop does the same with Fault::Cancelled.
template <class Answer, class Ask, class Unanswered>
Answer watched(const Waiting& waiting, Ask ask, Unanswered unanswered) {
    Asking<Answer> asking(std::move(ask));
    for (;;) {
        const Clock::time_point until = waiting ? Clock::now() + kWaitingEvery : Clock::time_point::max();
        if (asking.wait(until)) {
            if (asking.answer()) return std::move(*asking.answer());
            return unanswered(Fault::NoAnswer);
        }
        if (!waiting()) {
            asking.abandon();
            return unanswered(Fault::Cancelled);
        }
    }
}

}  // namespace rt::print_server::detail

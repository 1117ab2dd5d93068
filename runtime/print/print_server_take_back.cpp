// Taking back a job that did not get there (see print_server_take_back.h).
#include "runtime/print/print_server_take_back.h"

#include <cups/cups.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_watch.h"
#include "runtime/print/print_server_words.h"

namespace rt::print_server {

namespace detail {

namespace {

// How often a cancelled job the server did not answer about is asked to go again.
constexpr std::chrono::seconds kTakeBackAgainEvery(3);

}  // namespace

Settled settle(Watch& watch, const Server& server, const std::string& queue, int job) {
    Connection c(server, watch);
    if (!c.open()) return {Fate::Unknown, c.fault()};
    const auto purge = [&] {
        Request request = job_request(IPP_OP_CANCEL_JOB, queue, job, server);
        ippAddBoolean(request.get(), IPP_TAG_OPERATION, "purge-job", 1);
        (void)c.ask(std::move(request), "/jobs/", kTakeBackMs);
    };
    // A job that ends between the question and the cancel is asked for again.
    for (int round = 0; round < 2; ++round) {
        Request request = job_request(IPP_OP_GET_JOB_ATTRIBUTES, queue, job, server);
        static const char* const wanted[] = {"job-state"};
        ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                      wanted);
        const Answer answer = c.ask(std::move(request), "/jobs/", kTakeBackMs);
        if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused)
            return {Fate::Unknown, c.fault()};
        const Status status = answer ? status_of(answer) : c.status();
        ipp_attribute_t* a = answer ? ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM) : nullptr;
        const int state = a ? ippGetInteger(a, 0) : 0;
        if (status.code == IPP_STATUS_ERROR_NOT_FOUND) return {Fate::Missing, Fault::None};
        if (status.code > kLastSuccess || state == 0) return {Fate::Unknown, Fault::Refused};
        if (state == IPP_JSTATE_COMPLETED) return {Fate::Printed, Fault::None};
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            purge();
            return {Fate::Gone, Fault::None};
        }
        // Waiting or printing: cancelled without purging, so that a job that has just printed is
        // refused rather than wiped from the list.
        const Answer cancel =
            c.ask(job_request(IPP_OP_CANCEL_JOB, queue, job, server), "/jobs/", kTakeBackMs);
        if (!cancel && c.fault() != Fault::NotFound && c.fault() != Fault::Refused)
            return {Fate::Unknown, c.fault()};
        const Status cancelled = cancel ? status_of(cancel) : c.status();
        if (cancelled.code <= kLastSuccess) {
            purge();
            return {Fate::Gone, Fault::None};
        }
        if (cancelled.code == IPP_STATUS_ERROR_NOT_FOUND) return {Fate::Missing, Fault::None};
        if (cancelled.code != IPP_STATUS_ERROR_NOT_POSSIBLE) return {Fate::Unknown, Fault::Refused};
    }
    return {Fate::Unknown, Fault::Refused};
}

namespace {

// Jobs the clerk cancelled, or that did not get there whole, whose take-back the server did not
// answer: each asked to go again kTakeBackAgainEvery after it was left or last asked, on a thread
// of their own, until the server answers about it or the program ends (finish_take_backs). The
// thread ends when none is left. Never destroyed (the thread may outlive the statics).
struct LateTakeBacks {
    struct Due {
        LateTakeBack job;
        Clock::time_point at;  // when it is asked next
    };
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Due> jobs;
    bool running = false;
};

LateTakeBacks& late_take_backs() {
    static auto* late = new LateTakeBacks;
    return *late;
}

bool same_job(const LateTakeBack& a, const LateTakeBack& b) {
    return a.job == b.job && a.server.address() == b.server.address();
}

// Settles `job`, within the bounds of a take-back.
Settled settle_now(const LateTakeBack& job) {
    return watched<Settled>(
        Waiting{}, [job](Watch& watch) { return settle(watch, job.server, job.queue, job.job); },
        [](Fault fault) {
            return Settled{Fate::Unknown, fault};
        });
}

void take_back_again() {
    LateTakeBacks& late = late_take_backs();
    std::unique_lock<std::mutex> hold(late.lock);
    for (;;) {
        if (late.jobs.empty()) {
            late.running = false;
            return;
        }
        Clock::time_point next = late.jobs.front().at;
        for (const LateTakeBacks::Due& d : late.jobs) next = std::min(next, d.at);
        if (Clock::now() < next) {
            late.changed.wait_until(hold, next);
            continue;
        }
        std::vector<LateTakeBack> due;
        for (const LateTakeBacks::Due& d : late.jobs)
            if (d.at <= next) due.push_back(d.job);
        hold.unlock();
        for (const LateTakeBack& job : due) {
            const Fate fate = settle_now(job).fate;
            const std::lock_guard<std::mutex> again(late.lock);
            // Unless finish_take_backs has taken it meanwhile.
            const auto it =
                std::find_if(late.jobs.begin(), late.jobs.end(),
                             [&job](const LateTakeBacks::Due& d) { return same_job(d.job, job); });
            if (it == late.jobs.end()) continue;
            if (fate == Fate::Unknown)
                it->at = Clock::now() + kTakeBackAgainEvery;
            else
                late.jobs.erase(it);
        }
        hold.lock();
    }
}

}  // namespace

void take_back_later(const Server& server, const std::string& queue, int job) {
    LateTakeBacks& late = late_take_backs();
    const std::lock_guard<std::mutex> hold(late.lock);
    const LateTakeBack left{server, queue, job};
    for (const LateTakeBacks::Due& d : late.jobs)
        if (same_job(d.job, left)) return;
    late.jobs.push_back({left, Clock::now() + kTakeBackAgainEvery});
    late.changed.notify_all();
    if (late.running) return;
    late.running = true;
    std::thread(take_back_again).detach();
}

}  // namespace detail

TakeBacksLeft finish_take_backs(const Waiting& waiting) {
    using namespace detail;
    std::vector<LateTakeBack> jobs;
    {
        // The thread in the background finds none left, and ends.
        LateTakeBacks& late = late_take_backs();
        const std::lock_guard<std::mutex> hold(late.lock);
        for (const LateTakeBacks::Due& d : late.jobs) jobs.push_back(d.job);
        late.jobs.clear();
        late.changed.notify_all();
    }
    // Side by side, all under one deadline: the program's end waits kFinishTakeBacksMs at most,
    // however many jobs are left and whatever their servers do.
    const Clock::time_point deadline = Clock::now() + Millis(kFinishTakeBacksMs);
    std::vector<Asking<Settled>> asks;
    asks.reserve(jobs.size());
    for (const LateTakeBack& job : jobs)
        asks.emplace_back([job](Watch& watch) { return settle(watch, job.server, job.queue, job.job); });
    std::vector<std::optional<Settled>> settled(jobs.size());
    std::size_t running = jobs.size();
    while (running > 0 && Clock::now() < deadline) {
        // The first still running is waited for a moment, the others looked at as they stand.
        const Clock::time_point until = std::min(deadline, Clock::now() + kWaitingEvery);
        bool waited = false;
        for (std::size_t i = 0; i < asks.size(); ++i) {
            if (settled[i]) continue;
            if (asks[i].wait(waited ? Clock::time_point() : until)) {
                settled[i] = asks[i].answer().value_or(Settled{Fate::Unknown, Fault::NoAnswer});
                --running;
            }
            waited = true;
        }
        if (running > 0 && waiting && !waiting()) break;
    }
    std::vector<LeftJob> left;
    TakeBacksLeft out;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Not answered in time: its connection is cut, and it is told as left.
        if (!settled[i]) {
            asks[i].abandon();
            settled[i] = Settled{Fate::Unknown, Fault::NoAnswer};
        }
        if (settled[i]->fate != Fate::Unknown) continue;
        const Fault fault = settled[i]->fault == Fault::Refused ? Fault::NoAnswer : settled[i]->fault;
        left.push_back({jobs[i].server, jobs[i].queue, jobs[i].job, fault});
        out.jobs.push_back(job_name(jobs[i].queue, jobs[i].job));
    }
    out.words = not_taken_back(left);
    return out;
}

}  // namespace rt::print_server

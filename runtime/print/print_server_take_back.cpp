// Taking back a job that did not get there (see print_server_take_back.h).
#include "runtime/print/print_server_take_back.h"

#include <cups/cups.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_watch.h"

namespace rt::print_server::detail {

namespace {

// Each answer while a job is taken back, or asked for after its answer went unheard, is waited for
// this long at most: the clerk has waited already.
constexpr int kTakeBackMs = 3000;
// How often a cancelled job the server did not answer about is asked to go again.
constexpr std::chrono::seconds kTakeBackAgainEvery(3);

}  // namespace

Settled settle(Watch& watch, const Server& server, const std::string& queue, int job) {
    Connection c(server, watch);
    if (!c.open()) return {Fate::Unknown, c.fault()};
    const auto purge = [&] {
        ipp_t* request = job_request(IPP_OP_CANCEL_JOB, queue, job, server);
        ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
        ippDelete(c.ask(request, "/jobs/", kTakeBackMs));
    };
    // A job that ends between the question and the cancel is asked for again.
    for (int round = 0; round < 2; ++round) {
        ipp_t* request = job_request(IPP_OP_GET_JOB_ATTRIBUTES, queue, job, server);
        static const char* const wanted[] = {"job-state"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                      wanted);
        ipp_t* answer = c.ask(request, "/jobs/", kTakeBackMs);
        if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused)
            return {Fate::Unknown, c.fault()};
        const Status status = answer ? status_of(answer) : c.status();
        ipp_attribute_t* a = answer ? ippFindAttribute(answer, "job-state", IPP_TAG_ENUM) : nullptr;
        const int state = a ? ippGetInteger(a, 0) : 0;
        ippDelete(answer);
        if (status.code == IPP_STATUS_ERROR_NOT_FOUND) return {Fate::Gone, Fault::None};
        if (status.code > kLastSuccess || state == 0) return {Fate::Unknown, Fault::Refused};
        if (state == IPP_JSTATE_COMPLETED) return {Fate::Printed, Fault::None};
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            purge();
            return {Fate::Gone, Fault::None};
        }
        // Waiting or printing: cancelled without purging, so that a job that has just printed is
        // refused rather than wiped from the list.
        answer = c.ask(job_request(IPP_OP_CANCEL_JOB, queue, job, server), "/jobs/", kTakeBackMs);
        if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused)
            return {Fate::Unknown, c.fault()};
        const Status cancelled = answer ? status_of(answer) : c.status();
        ippDelete(answer);
        if (cancelled.code <= kLastSuccess) {
            purge();
            return {Fate::Gone, Fault::None};
        }
        if (cancelled.code == IPP_STATUS_ERROR_NOT_FOUND) return {Fate::Gone, Fault::None};
        if (cancelled.code != IPP_STATUS_ERROR_NOT_POSSIBLE) return {Fate::Unknown, Fault::Refused};
    }
    return {Fate::Unknown, Fault::Refused};
}

namespace {

// Jobs the clerk cancelled, or that did not get there whole, whose take-back the server did not
// answer: asked to go again every kTakeBackAgainEvery, on a thread of their own, until the server
// answers about them or the program ends. Never destroyed (the thread may outlive the statics).
struct LateTakeBack {
    Server server;
    std::string queue;
    int job = 0;
};

struct LateTakeBacks {
    std::mutex lock;
    std::vector<LateTakeBack> jobs;
    bool running = false;
};

LateTakeBacks& late_take_backs() {
    static auto* late = new LateTakeBacks;
    return *late;
}

void take_back_again() {
    LateTakeBacks& late = late_take_backs();
    for (;;) {
        std::this_thread::sleep_for(kTakeBackAgainEvery);
        std::vector<LateTakeBack> now;
        {
            const std::lock_guard<std::mutex> hold(late.lock);
            if (late.jobs.empty()) {
                late.running = false;
                return;
            }
            now = late.jobs;
        }
        for (const LateTakeBack& job : now) {
            const Settled settled = watched<Settled>(
                Waiting{}, [job](Watch& watch) { return settle(watch, job.server, job.queue, job.job); },
                [](Fault fault) {
                    return Settled{Fate::Unknown, fault};
                });
            if (settled.fate == Fate::Unknown) continue;
            const std::lock_guard<std::mutex> hold(late.lock);
            std::erase_if(late.jobs, [&job](const LateTakeBack& j) {
                return j.job == job.job && j.server.address() == job.server.address();
            });
        }
    }
}

}  // namespace

void take_back_later(const Server& server, const std::string& queue, int job) {
    LateTakeBacks& late = late_take_backs();
    const std::lock_guard<std::mutex> hold(late.lock);
    for (const LateTakeBack& j : late.jobs)
        if (j.job == job && j.server.address() == server.address()) return;
    late.jobs.push_back({server, queue, job});
    if (late.running) return;
    late.running = true;
    std::thread(take_back_again).detach();
}

}  // namespace rt::print_server::detail

// What the print server's outcomes are called in words for a clerk (see print_server.h): a server
// that cannot be reached or does not answer, named by its address; a queue that refuses jobs or is
// not there, with the server's own reason; a job that may still print or is taken back later, by its
// queue and number; a queue that holds the job. Internal to runtime/print.
#pragma once

#include <string>
#include <vector>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"

namespace rt::print_server::detail {

// What went wrong between the program and the server, in words for a clerk, without the full stop.
std::string trouble_clause(Fault fault, const Server& server);
// The same as a sentence; "" for a refusal, which the request's own words tell, and for a cancel.
std::string trouble(Fault fault, const Server& server);
// A job as the clerk finds it in the queue's list.
std::string job_name(const std::string& queue, int job);
// A job whose answer went unheard after its whole document: it may still print, so a retry must be a
// knowing one.
std::string may_still_print(Fault fault, const Server& server, const std::string& queue, int job);
// A job the clerk cancelled once its whole document had gone: it may still print.
std::string cancelled_too_late(const Server& server, const std::string& queue, int job);
// A job whose document went only in part (the clerk cancelled it, or the sending failed) that the
// server completed all the same: what it had may be on paper, a report cut short.
std::string cut_job_printed(bool cancelled, const Server& server, const std::string& queue, int job);
// A cancelled job the server did not answer about, taken back once it answers, and told at the
// program's end if it still is not; where the program ends without a word (its display gone), the
// clerk is to look at the queue.
std::string taken_back_later(Fault fault, const Server& server, const std::string& queue, int job);

// A cancelled job not taken back as the program ends, and why.
struct LeftJob {
    Server server;
    std::string queue;
    int job = 0;
    Fault fault = Fault::NoAnswer;
};
// The jobs `left`, by server, and the queues to look at; "" when none is left.
std::string not_taken_back(const std::vector<LeftJob>& left);
// Why `queue` did not take a job, by the server's status.
std::string job_refused(const std::string& queue, const Status& status);
// Why no job can go to `queue`, which does not accept jobs.
std::string refusal(const Queue& queue);
// A job a stopped queue holds until the queue goes on.
std::string paused_notice(const Queue& queue);

}  // namespace rt::print_server::detail

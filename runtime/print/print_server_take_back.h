// Taking back a job that did not get there (see print_server.h): the server asked what became of
// it, a job still waiting cancelled, and a job the server did not answer about asked to go again in
// the background. Internal to runtime/print.
#pragma once

#include <string>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_watch.h"

namespace rt::print_server::detail {

// Each answer while a job is taken back, or asked for after its answer went unheard, is waited for
// this long at most: the clerk has waited already.
constexpr int kTakeBackMs = 3000;

// What became of a job that is to go.
enum class Fate {
    Gone,     // taken back, or ended without printing
    Printed,  // the server printed it before it could be taken back
    // The server knows no such job: taken back or ended without printing, or printed, where the
    // server keeps no finished jobs (its history off or full, a printer's own server).
    Missing,
    Unknown,  // the server did not answer, or would not take it back
};

struct Settled {
    Fate fate = Fate::Unknown;
    Fault fault = Fault::None;  // why it is not known
};

// Settles job `job` of `queue` on a connection of its own, each answer within kTakeBackMs: the
// job's state is asked first (a job the server has printed is not taken back, and not told as
// lost), then a job still waiting or printing is cancelled, and a job that has ended without
// printing is purged from the server's list.
Settled settle(Watch& watch, const Server& server, const std::string& queue, int job);

// A job to take back once the server answers about it.
struct LateTakeBack {
    Server server;
    std::string queue;
    int job = 0;
};

// Job `job` of `queue` is asked to go again every few seconds, on a thread of its own, until the
// server answers about it, or until finish_take_backs.
void take_back_later(const Server& server, const std::string& queue, int job);

}  // namespace rt::print_server::detail

// What the look-ups and the default learnt in the background both stand on (see print_server.h):
// a queue asked of the server under the clock, and what its answers told of the server's default
// queue, remembered by server. Internal to runtime/print.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_watch.h"

namespace rt::print_server::detail {

// A look-up's answer, and what it tells of the server's default queue.
struct Asked {
    Lookup found;
    bool no_default = false;   // the server answered that it has no default queue
    bool nobody_here = false;  // no print server listens on this computer
};

// A look-up that came to nothing for `fault`, told of `server`.
Lookup not_looked_up(Fault fault, const Server& server);

// The server's name of the queue `queue` as the program names it ("office/draft" is "office"); ""
// for the default one becomes the queue the environment names, if any. Read on the asking thread.
std::string queue_to_ask(const std::string& queue);

// The queue `name` ("" for the server's default) asked of `server` under the clock, `asked` naming
// it in the clerk's words (see print_server.h: Lookup); with `waiting`, see Waiting.
Asked ask_queue(const Server& server, const std::string& name, const std::string& asked,
                const Waiting& waiting);

// The server's default queue as last learnt of `server`.
struct DefaultAnswer {
    KnownDefault::State state = KnownDefault::State::Unknown;
    std::string queue;
    double paper_width_mm = 0, paper_length_mm = 0;
    bool nobody_here = false;               // None because no print server listened on this computer
    bool asking = false;                    // an ask runs in the background
    std::optional<Clock::time_point> when;  // of the last answer
};

// Notes what an ask for the default queue (or the queue the environment names) came to.
void remember_default(const Server& server, const Asked& asked);
// What is remembered of the servers' default queues, by server address. Never destroyed: an ask
// in the background may end after the program's statics are gone.
struct KnownDefaults {
    std::mutex lock;
    std::map<std::string, DefaultAnswer> of;
};
KnownDefaults& known_defaults();

}  // namespace rt::print_server::detail

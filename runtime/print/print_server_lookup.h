// The print server's look-ups (see print_server.h): a queue and its state, the default queue, and
// the list of queues, each asked under the clock. Internal to runtime/print.
#pragma once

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

// The queue `name` ("" for the server's default), or as `asked` for the clerk's words; on the
// thread of a request.
Asked look_up(Watch& watch, const Server& server, const std::string& name, const std::string& asked);

}  // namespace rt::print_server::detail

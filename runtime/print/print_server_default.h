// What is known of the server's default queue and paper without waiting (see print_server.h):
// learnt in the background as the program starts, and again when the answer is half a minute old.
// Internal to runtime/print.
#pragma once

#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_lookup.h"

namespace rt::print_server::detail {

// Notes what an ask for the default queue (or the queue the environment names) came to.
void remember_default(const Server& server, const Asked& asked);

}  // namespace rt::print_server::detail

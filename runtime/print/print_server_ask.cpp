// A queue asked of the server, and the default remembered (see print_server_ask.h).
#include "runtime/print/print_server_ask.h"

#include <cups/cups.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_environment.h"
#include "runtime/print/print_server_watch.h"
#include "runtime/print/print_server_words.h"

namespace rt::print_server::detail {

Lookup not_looked_up(Fault fault, const Server& server) {
    Lookup out;
    out.fault = fault;
    out.failure = trouble(fault, server);
    return out;
}

namespace {

// The queue `name` ("" for the server's default), or as `asked` for the clerk's words; on the
// thread of a request.
Asked look_up(Watch& watch, const Server& server, const std::string& name, const std::string& asked) {
    Asked out;
    Connection c(server, watch);
    if (!c.open()) {
        out.found = not_looked_up(c.fault(), server);
        // Only a server on this computer, reached through its socket file, can be "nobody here":
        // the file is missing (ENOENT) or nothing listens on it (ECONNREFUSED). A remote server
        // that cannot be reached tells nothing of its default.
        out.nobody_here = server.local() && c.fault() == Fault::Unreachable &&
                          (c.error() == ENOENT || c.error() == ECONNREFUSED);
        return out;
    }
    // An empty name asks for the server's default with no printer-uri; a named queue is asked for
    // its attributes.
    Request request = name.empty() ? new_request(IPP_OP_CUPS_GET_DEFAULT, {}, server)
                                   : new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, name, server);
    ask_for_state(request);
    const Answer answer = c.ask(std::move(request), "/");
    // NotFound and Refused go on to the status check below with the status the connection kept.
    // Other faults, such as a cut, a loss or no answer, are reported as they stand.
    if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused) {
        out.found = not_looked_up(c.fault(), server);
        return out;
    }
    // With no answer, the refusal's status is the one Connection::failed recorded from libcups.
    const Status status = answer ? status_of(answer) : c.status();
    if (status.code > kLastSuccess) {
        out.found.fault = status.code == IPP_STATUS_ERROR_NOT_FOUND ? Fault::NotFound : Fault::Refused;
        out.found.failure =
            (asked.empty() ? std::string("没有默认打印机：") : "找不到打印机“" + asked + "”：") + status.text;
        // Only an ask for the default with a not-found answer means the server has no default; a
        // missing named queue says nothing of it.
        out.no_default = name.empty() && status.code == IPP_STATUS_ERROR_NOT_FOUND;
        return out;
    }
    out.found.queue = queue_of(answer, name);
    // The queue is there, but no job can go to it.
    if (!out.found.queue->accepting) {
        out.found.fault = Fault::Refused;
        out.found.failure = refusal(*out.found.queue);
    }
    return out;
}

}  // namespace

// "office/draft" asks "office"; an empty queue takes the environment's default, and if that is
// empty too the result stays "", so the server's own default is asked.
std::string queue_to_ask(const std::string& queue) {
    return split(queue.empty() ? environment_default() : queue).name;
}

Asked ask_queue(const Server& server, const std::string& name, const std::string& asked,
                const Waiting& waiting) {
    // The request's lambda copies its arguments, so its thread holds its own; the second builds a
    // failed Lookup from a fault alone.
    return watched<Asked>(
        waiting, [server, name, asked](Watch& watch) { return look_up(watch, server, name, asked); },
        [&server](Fault fault) { return Asked{not_looked_up(fault, server)}; });
}

KnownDefaults& known_defaults() {
    static auto* known = new KnownDefaults;
    return *known;
}

void remember_default(const Server& server, const Asked& asked) {
    KnownDefaults& k = known_defaults();
    const std::lock_guard<std::mutex> hold(k.lock);
    DefaultAnswer& d = k.of[server.address()];
    const Lookup& found = asked.found;
    // A remote server that cannot be reached leaves Unknown; a local socket with no listener, or a
    // not-found default, gives None.
    d.state = found.queue                             ? KnownDefault::State::Queue
              : asked.no_default || asked.nobody_here ? KnownDefault::State::None
                                                      : KnownDefault::State::Unknown;
    d.nobody_here = !found.queue && !asked.no_default && asked.nobody_here;
    d.queue = found.queue ? found.queue->name : std::string();
    d.paper_width_mm = found.queue ? found.queue->paper_width_mm : 0;
    d.paper_length_mm = found.queue ? found.queue->paper_length_mm : 0;
    // Every outcome is stamped, Unknown included.
    d.when = Clock::now();
}

}  // namespace rt::print_server::detail

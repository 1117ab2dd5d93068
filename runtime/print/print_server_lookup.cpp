// The print server's look-ups of a queue and its list of queues (see print_server.h), each asked
// under the clock.
#include <cups/cups.h>

#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_ask.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_environment.h"
#include "runtime/print/print_server_watch.h"
#include "runtime/print/print_server_words.h"

namespace rt::print_server {

namespace detail {

namespace {

// Asks the server for the name of every queue with one request; each name is followed by the
// instances lpoptions defines for it, so a queue "office" with instance "draft" gives "office"
// then "office/draft". With no answer, only the fault and its words are set, and the list is
// empty.
QueueList queue_list(Watch& watch, const Server& server, const Instances& instances) {
    QueueList out;
    Connection c(server, watch);
    Request request = new_request(IPP_OP_CUPS_GET_PRINTERS, {}, server);
    static const char* const wanted[] = {"printer-name"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                  wanted);
    // The server's list of queues is asked of its root resource.
    const Answer answer = c.ask(std::move(request), "/");
    if (!answer) {
        out.fault = c.fault();
        out.failure = trouble(c.fault(), server);
        return out;
    }
    // Each printer-name attribute of the answer is visited, one per queue.
    for (ipp_attribute_t* a = ippFindAttribute(answer.get(), "printer-name", IPP_TAG_ZERO); a;
         a = ippFindNextAttribute(answer.get(), "printer-name", IPP_TAG_ZERO)) {
        const char* name = ippGetString(a, 0, nullptr);
        // A name that is missing or empty is skipped, with its instances.
        if (!name || !*name) continue;
        out.names.emplace_back(name);
        if (const auto it = instances.find(name); it != instances.end())
            for (const std::string& instance : it->second)
                out.names.push_back(std::string(name) + "/" + instance);
    }
    return out;
}

// The queue list, asked under the clock; `instances` read on the thread that asked for it.
QueueList list_of(const Server& server, const Instances& instances, const Waiting& waiting) {
    // The first function does the asking; the second builds a list with no names from a fault
    // alone.
    return watched<QueueList>(
        waiting, [server, instances](Watch& watch) { return queue_list(watch, server, instances); },
        [&server](Fault fault) {
            QueueList out;
            out.fault = fault;
            out.failure = trouble(fault, server);
            return out;
        });
}

}  // namespace

}  // namespace detail

std::string default_queue() {
    const Lookup found = find_queue({});
    return found.queue ? found.queue->name : std::string();
}

QueueList list_queues(const Waiting& waiting) {
    // The lpoptions instances are read here, on the calling thread, before the look-up starts.
    return detail::list_of(detail::Server::current(), detail::lpoptions_instances(), waiting);
}

void list_queues_async(std::function<void(QueueList)> done) {
    // The server and the instances are taken on the calling thread; `done` is called on the new
    // thread.
    std::thread([server = detail::Server::current(), instances = detail::lpoptions_instances(),
                 done = std::move(done)] {
        done(detail::list_of(server, instances, {}));
    }).detach();
}

std::vector<std::string> queue_names() {
    return list_queues().names;
}

Lookup find_queue(const std::string& queue, const Waiting& waiting) {
    const detail::Server server = detail::Server::current();
    detail::Asked asked = detail::ask_queue(server, detail::queue_to_ask(queue), queue, waiting);
    // Only a look-up of the default queue is remembered for known_default(); a cancelled one tells
    // nothing of the default.
    if (queue.empty() && asked.found.fault != Fault::Cancelled) detail::remember_default(server, asked);
    return std::move(asked.found);
}

}  // namespace rt::print_server

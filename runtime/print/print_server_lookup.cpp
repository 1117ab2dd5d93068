// The print server's look-ups and its list of queues (see print_server_lookup.h).
#include "runtime/print/print_server_lookup.h"

#include <cups/cups.h>

#include <cerrno>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_default.h"
#include "runtime/print/print_server_environment.h"
#include "runtime/print/print_server_watch.h"
#include "runtime/print/print_server_words.h"

namespace rt::print_server {

namespace detail {

Lookup not_looked_up(Fault fault, const Server& server) {
    Lookup out;
    out.fault = fault;
    out.failure = trouble(fault, server);
    return out;
}

// The queue `name` ("" for the server's default), or as `asked` for the clerk's words; on the
// thread of a request.
Asked look_up(Watch& watch, const Server& server, const std::string& name, const std::string& asked) {
    Asked out;
    Connection c(server, watch);
    if (!c.open()) {
        out.found = not_looked_up(c.fault(), server);
        out.nobody_here = server.local() && c.fault() == Fault::Unreachable &&
                          (c.error() == ENOENT || c.error() == ECONNREFUSED);
        return out;
    }
    Request request = name.empty() ? new_request(IPP_OP_CUPS_GET_DEFAULT, {}, server)
                                   : new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, name, server);
    ask_for_state(request);
    const Answer answer = c.ask(std::move(request), "/");
    if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused) {
        out.found = not_looked_up(c.fault(), server);
        return out;
    }
    const Status status = answer ? status_of(answer) : c.status();
    if (status.code > kLastSuccess) {
        out.found.fault = status.code == IPP_STATUS_ERROR_NOT_FOUND ? Fault::NotFound : Fault::Refused;
        out.found.failure =
            (asked.empty() ? std::string("没有默认打印机：") : "找不到打印机“" + asked + "”：") + status.text;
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

namespace {

// The queue `queue` ("" for the default one), asked under the clock.
Asked ask_queue(const Server& server, const std::string& queue, const Waiting& waiting) {
    const std::string name = split(queue.empty() ? environment_default() : queue).name;
    return watched<Asked>(
        waiting, [server, name, queue](Watch& watch) { return look_up(watch, server, name, queue); },
        [&server](Fault fault) { return Asked{not_looked_up(fault, server)}; });
}

QueueList queue_list(Watch& watch, const Server& server, const Instances& instances) {
    QueueList out;
    Connection c(server, watch);
    Request request = new_request(IPP_OP_CUPS_GET_PRINTERS, {}, server);
    static const char* const wanted[] = {"printer-name"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                  wanted);
    const Answer answer = c.ask(std::move(request), "/");
    if (!answer) {
        out.fault = c.fault();
        out.failure = trouble(c.fault(), server);
        return out;
    }
    for (ipp_attribute_t* a = ippFindAttribute(answer.get(), "printer-name", IPP_TAG_ZERO); a;
         a = ippFindNextAttribute(answer.get(), "printer-name", IPP_TAG_ZERO)) {
        const char* name = ippGetString(a, 0, nullptr);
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
    return detail::list_of(detail::Server::current(), detail::lpoptions_instances(), waiting);
}

void list_queues_async(std::function<void(QueueList)> done) {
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
    detail::Asked asked = detail::ask_queue(server, queue, waiting);
    if (queue.empty() && asked.found.fault != Fault::Cancelled) detail::remember_default(server, asked);
    return std::move(asked.found);
}

}  // namespace rt::print_server

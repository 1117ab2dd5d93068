// What is known of the default queue (see print_server_default.h).
#include "runtime/print/print_server_default.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_environment.h"
#include "runtime/print/print_server_lookup.h"
#include "runtime/print/print_server_watch.h"

namespace rt::print_server {

namespace detail {

namespace {

// How long a known default queue counts as fresh.
constexpr std::chrono::seconds kFreshFor(30);

// The server's default queue as last learned, by server address. Never destroyed: an ask in the
// background may end after the program's statics are gone.
struct DefaultAnswer {
    KnownDefault::State state = KnownDefault::State::Unknown;
    std::string queue;
    double paper_width_mm = 0, paper_length_mm = 0;
    bool nobody_here = false;               // None because no print server listened on this computer
    bool asking = false;                    // an ask runs in the background
    std::optional<Clock::time_point> when;  // of the last answer
};

struct KnownDefaults {
    std::mutex lock;
    std::map<std::string, DefaultAnswer> of;
};

KnownDefaults& known_defaults() {
    static auto* known = new KnownDefaults;
    return *known;
}

}  // namespace

// Notes what an ask for the default queue (or the queue the environment names) came to.
void remember_default(const Server& server, const Asked& asked) {
    KnownDefaults& k = known_defaults();
    const std::lock_guard<std::mutex> hold(k.lock);
    DefaultAnswer& d = k.of[server.address()];
    const Lookup& found = asked.found;
    d.state = found.queue                             ? KnownDefault::State::Queue
              : asked.no_default || asked.nobody_here ? KnownDefault::State::None
                                                      : KnownDefault::State::Unknown;
    d.nobody_here = !found.queue && !asked.no_default && asked.nobody_here;
    d.queue = found.queue ? found.queue->name : std::string();
    d.paper_width_mm = found.queue ? found.queue->paper_width_mm : 0;
    d.paper_length_mm = found.queue ? found.queue->paper_length_mm : 0;
    d.when = Clock::now();
}

namespace {

// What is known of the default queue of `server`; the server is asked in the background when
// nothing is known or what is known is older than kFreshFor. Never waits.
DefaultAnswer default_answer(const Server& server) {
    KnownDefaults& k = known_defaults();
    const std::lock_guard<std::mutex> hold(k.lock);
    DefaultAnswer& d = k.of[server.address()];
    // A print server that did not listen when asked may have started since (a till that came up
    // before its print server): once its socket takes connections the answer is out of date. Asked
    // of the socket itself, which answers at once.
    if (d.state == KnownDefault::State::None && d.nobody_here) {
        const int error = socket_file_error(server.host);
        if (error == 0 || error == EAGAIN) {
            d.state = KnownDefault::State::Unknown;
            d.nobody_here = false;
            d.when.reset();
        }
    }
    if ((!d.when || Clock::now() - *d.when >= kFreshFor) && !d.asking) {
        d.asking = true;
        std::thread([server, name = split(environment_default()).name] {
            const Asked asked = watched<Asked>(
                Waiting{}, [server, name](Watch& watch) { return look_up(watch, server, name, {}); },
                [&server](Fault fault) { return Asked{not_looked_up(fault, server)}; });
            remember_default(server, asked);
            KnownDefaults& known = known_defaults();
            const std::lock_guard<std::mutex> done(known.lock);
            known.of[server.address()].asking = false;
        }).detach();
    }
    return d;
}

}  // namespace

}  // namespace detail

void learn_default() {
    (void)detail::default_answer(detail::Server::current());
}

bool learning_default() {
    detail::KnownDefaults& k = detail::known_defaults();
    const std::lock_guard<std::mutex> hold(k.lock);
    const auto it = k.of.find(detail::Server::current().address());
    return it != k.of.end() && it->second.asking;
}

KnownDefault known_default() {
    KnownDefault out;
    if (std::string named = detail::environment_default(); !named.empty()) {
        out.state = KnownDefault::State::Queue;
        out.queue = std::move(named);
        return out;
    }
    const detail::DefaultAnswer d = detail::default_answer(detail::Server::current());
    out.state = d.state;
    out.queue = d.queue;
    return out;
}

std::string known_default_queue() {
    if (std::string named = detail::environment_default(); !named.empty()) return named;
    return detail::default_answer(detail::Server::current()).queue;
}

std::optional<std::pair<double, double>> known_default_paper() {
    const detail::DefaultAnswer d = detail::default_answer(detail::Server::current());
    if (d.paper_width_mm <= 0 || d.paper_length_mm <= 0) return std::nullopt;
    return std::make_pair(d.paper_width_mm, d.paper_length_mm);
}

}  // namespace rt::print_server

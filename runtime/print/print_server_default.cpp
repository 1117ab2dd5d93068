// What is known of the server's default queue and paper without waiting (see print_server.h):
// learnt in the background as the program starts, and again when the answer is half a minute old.
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_ask.h"
#include "runtime/print/print_server_connection.h"
#include "runtime/print/print_server_environment.h"
#include "runtime/print/print_server_watch.h"

namespace rt::print_server {

namespace detail {

namespace {

// How long a known default queue counts as fresh.
constexpr std::chrono::seconds kFreshFor(30);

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
        std::thread([server, name = queue_to_ask({})] {
            remember_default(server, ask_queue(server, name, {}, Waiting{}));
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

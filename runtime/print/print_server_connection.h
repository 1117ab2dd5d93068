// The print server's connections and requests (see print_server.h): IPP requests of our own on
// connections of our own, never libcups' default connection, whose destination functions wait on
// the server with bounds of their own (half a minute to connect, no bound on an answer) and, finding
// nothing, ask the network for printers as well. A connection is opened and used on a request's own
// thread, under its Watch. Also what the server is (Server, taken on the asking thread) and how its
// answers are read (status, queue state, paper). Internal to runtime/print.
#pragma once

#include <cups/cups.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_watch.h"

namespace rt::print_server::detail {

// Answers up to this status are successes (0x0000 to 0x00ff in IPP's numbering).
constexpr int kLastSuccess = 0x00ff;

// Where requests go. libcups keeps the server, its port, the encryption and the user per thread
// (a test sets its server for its own thread), so they are taken on the asking thread and handed
// to any other.
struct Server {
    std::string host;
    int port = IPP_PORT;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;
    std::string user;

    static Server current() { return {cupsServer(), ippPort(), cupsEncryption(), cupsUser()}; }
    std::string address() const {
        if (local() || port == IPP_PORT) return host;
        return host + ":" + std::to_string(port);
    }
    // A server on this computer, reached through a socket file.
    bool local() const { return host.starts_with('/'); }
};

// A queue as named in the program: the server's queue, and an instance lpoptions defines of it.
struct QueueName {
    std::string name, instance;
};

QueueName split(const std::string& queue);

// A request of the program's own, freed with its holder unless it is handed to libcups.
struct FreeIpp {
    void operator()(ipp_t* message) const { ippDelete(message); }
};
using Request = std::unique_ptr<ipp_t, FreeIpp>;

// An answer of the server's, freed with its holder. Answers are held by nothing else, and those
// alive are counted: a test sees an answer that is never freed.
class Answer {
public:
    Answer() = default;
    explicit Answer(ipp_t* answer) : answer_(answer) {
        if (answer_) ++count();
    }
    ~Answer() { free(); }
    Answer(Answer&& other) noexcept : answer_(std::exchange(other.answer_, nullptr)) {}
    Answer& operator=(Answer&& other) noexcept {
        if (this != &other) {
            free();
            answer_ = std::exchange(other.answer_, nullptr);
        }
        return *this;
    }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    ipp_t* get() const { return answer_; }
    explicit operator bool() const { return answer_ != nullptr; }

    // The answers alive in the process.
    static int alive() { return count().load(); }

private:
    void free() {
        if (!answer_) return;
        ippDelete(answer_);
        answer_ = nullptr;
        --count();
    }
    static std::atomic<int>& count() {
        static std::atomic<int> alive{0};
        return alive;
    }

    ipp_t* answer_ = nullptr;
};

// An answer's status and the server's words for it.
struct Status {
    ipp_status_t code = IPP_STATUS_OK;
    std::string text;
};
Status status_of(const Answer& answer);

// Why a connection to the socket file `path` fails, as the system says it (0 when it does not).
// libcups' connect does not keep it.
int socket_file_error(const std::string& path);

// A connection of the unit's own, on the thread that runs a request under `watch`. It opens plain,
// then turns encrypted as a step of its own where the server settings ask for encryption, both
// within kConnectMs: a server that took the connection and does not finish the encryption is one
// that does not answer, not one that cannot be reached.
class Connection {
public:
    Connection(const Server& server, Watch& watch);
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return http_ != nullptr; }
    http_t* http() const { return http_; }
    // Why a connection to a socket file could not be opened (an errno).
    int error() const { return error_; }
    // Whether the person's stop cuts the connection (see Watch::stoppable).
    void stoppable(bool can) { watch_.stoppable(can); }
    // The bound starts again, `ms` from now: a request goes, or a part of a document went. libcups
    // may have opened the connection anew meanwhile, so its socket is taken again.
    void restart(int ms = kAnswerMs) {
        watch_.bound(ms);
        if (http_) watch_.hold(httpGetFd(http_));
    }

    // Sends `request` and waits for the answer, `bound_ms` at most; none when none came, fault()
    // and status() saying why.
    Answer ask(Request request, const std::string& resource, int bound_ms = kAnswerMs) {
        if (!http_) return Answer();
        restart(bound_ms);
        // libcups frees the request.
        Answer answer(cupsDoRequest(http_, request.release(), resource.c_str()));
        if (!answer) failed(httpGetStatus(http_));
        return answer;
    }
    // The answer to a request sent in parts (cupsSendRequest), within the bound as it stands; none
    // when none came, fault() and status() saying why.
    Answer answer(const std::string& resource) {
        Answer answer(cupsGetResponse(http_, resource.c_str()));
        if (!answer) failed(httpGetStatus(http_));
        return answer;
    }

    // Notes why a request or a write with the HTTP status `status` came to nothing.
    Fault failed(http_status_t status);

    Fault fault() const { return fault_; }
    // A refusal's status (fault() NotFound or Refused).
    const Status& status() const { return status_; }

private:
    // Why the watch cut the connection, if it did.
    Fault cut_fault() const {
        switch (watch_.cut()) {
            case Watch::Cut::Deadline: return Fault::NoAnswer;
            case Watch::Cut::Stop: return Fault::Cancelled;
            case Watch::Cut::None: break;
        }
        return Fault::None;
    }
    void close() {
        watch_.hold(-1);
        if (http_) httpClose(http_);
        http_ = nullptr;
    }
    // libcups asks after kLibcupsWaitSeconds of silence whether to go on waiting.
    static int keep_waiting(http_t*, void* data) {
        return static_cast<Connection*>(data)->watch_.due() ? 0 : 1;
    }

    Watch& watch_;
    http_t* http_ = nullptr;
    int error_ = 0;
    Fault fault_ = Fault::None;
    Status status_;
};

std::string queue_resource(const std::string& name);
Request new_request(ipp_op_t op, const std::string& queue, const Server& server);
// A request about job `job` of `queue`.
Request job_request(ipp_op_t op, const std::string& queue, int job, const Server& server);
// Asks for the queue's name, state and default paper only.
void ask_for_state(const Request& request);
// The paper a media name stands for, in millimetres, portrait; none for a name that is not paper
// or a size no report is laid out on (kSmallestPaperMm, kLargestPaperMm).
std::optional<std::pair<double, double>> paper_of(const char* media);
// The queue an answer about a queue describes, named `asked` where the answer names none.
Queue queue_of(const Answer& answer, const std::string& asked);

}  // namespace rt::print_server::detail

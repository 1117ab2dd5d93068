// The print server through libcups (see print_server.h). Requests are IPP requests of our own on
// connections of our own: libcups' default connection and its destination functions wait on the
// server with bounds of their own (half a minute to connect, no bound on an answer), and a lookup
// that finds nothing asks the network for printers as well.
#include "runtime/print/print_server.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <QIODevice>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace rt::print_server {

namespace {

using Clock = std::chrono::steady_clock;

// Answers up to this status are successes (0x0000 to 0x00ff in IPP's numbering).
constexpr int kLastSuccess = 0x00ff;
// How often a wait looks at its bound and at a cancel, in seconds.
constexpr double kTickSeconds = 0.2;
// Taking a job back after a failure waits this long at most: the clerk has waited already.
constexpr int kTakeBackMs = 3000;
// The part of a document written at a time.
constexpr std::size_t kChunk = 32 * 1024;
// How often the caller of a submission hears of its progress.
constexpr std::chrono::milliseconds kProgressEvery(50);
// How long a known default queue counts as fresh, and how long the first answer is waited for.
constexpr std::chrono::seconds kFreshFor(30);
constexpr std::chrono::milliseconds kFirstAnswerWait(1000);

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
        if (host.starts_with('/') || port == IPP_PORT) return host;
        return host + ":" + std::to_string(port);
    }
};

struct QueueName {
    std::string name, instance;
};

QueueName split(const std::string& queue) {
    const auto slash = queue.find('/');
    if (slash == std::string::npos) return {queue, {}};
    return {queue.substr(0, slash), queue.substr(slash + 1)};
}

// ---- words --------------------------------------------------------------------------------------

// An answer's status and the server's words for it.
struct Status {
    ipp_status_t code = IPP_STATUS_OK;
    std::string text;
};

Status status_of(ipp_t* answer) {
    const ipp_status_t code = ippGetStatusCode(answer);
    ipp_attribute_t* message = ippFindAttribute(answer, "status-message", IPP_TAG_ZERO);
    const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
    return {code, text && *text ? text : ippErrorString(code)};
}

// What went wrong between the program and the server, in words for a clerk; "" for a refusal,
// which the request's own words tell.
std::string trouble(Fault fault, const Server& server) {
    switch (fault) {
        case Fault::Unreachable: return "无法连接打印服务器“" + server.address() + "”。";
        case Fault::NoAnswer: return "打印服务器“" + server.address() + "”没有应答。";
        case Fault::Lost: return "打印服务器“" + server.address() + "”中断了连接。";
        default: return {};
    }
}

// Why `queue` did not take a job, by the server's status.
std::string job_refused(const std::string& queue, const Status& status) {
    if (status.code == IPP_STATUS_ERROR_NOT_FOUND) return "找不到打印机“" + queue + "”：" + status.text;
    if (status.code == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        return "打印机“" + queue + "”不接受打印任务：" + status.text;
    return "打印机“" + queue + "”没有接受打印任务：" + status.text;
}

// Why no job can go to `queue`, which does not accept jobs.
std::string refusal(const Queue& queue) {
    return "打印机“" + queue.name + "”不接受打印任务" + (queue.message.empty() ? "。" : "：" + queue.message);
}

std::string paused_notice(const Queue& queue) {
    const std::string said = queue.message.empty() ? "。" : "：" + queue.message;
    return "打印任务已送到打印机“" + queue.name + "”，但打印机已暂停，任务在队列中等待打印机恢复" + said;
}

// ---- the connection -----------------------------------------------------------------------------

// A request never waits for a password typed at a terminal: a server that asks for one is refused.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// A connection of the unit's own: it opens within kConnectMs, and every wait on the server ends
// `bound_ms` after the request went or the server last took a part of a document, or at the next
// tick after `cancel` was set where a cancel is allowed.
class Connection {
public:
    explicit Connection(const Server& server, const std::atomic<bool>* cancel = nullptr,
                        int bound_ms = kAnswerMs)
        : cancel_(cancel), bound_(bound_ms) {
        cupsSetPasswordCB2(no_password, nullptr);
        errno = 0;
        http_ = httpConnect2(server.host.c_str(), server.port, nullptr, AF_UNSPEC, server.encryption, 1,
                             kConnectMs, nullptr);
        if (!http_) {
            fault_ = errno == ETIMEDOUT ? Fault::NoAnswer : Fault::Unreachable;
            return;
        }
        httpSetTimeout(http_, kTickSeconds, &Connection::keep_waiting, this);
    }
    ~Connection() {
        if (http_) httpClose(http_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return http_ != nullptr; }
    http_t* http() const { return http_; }
    // Whether the person's cancel ends a wait (not while the server creates a job, whose number
    // is needed to take it back).
    void allow_cancel(bool allow) { cancellable_ = allow; }
    // The bound starts again: a request goes, or a part of a document went.
    void restart() { since_ = Clock::now(); }

    // Sends `request` (which it takes) and waits for the answer; nullptr when none came, fault()
    // and status() saying why.
    ipp_t* ask(ipp_t* request, const std::string& resource) {
        if (!http_) {
            ippDelete(request);
            return nullptr;
        }
        restart();
        ipp_t* answer = cupsDoRequest(http_, request, resource.c_str());
        if (!answer) failed(httpGetStatus(http_));
        return answer;
    }

    // Notes why a request or a write with the HTTP status `status` came to nothing.
    Fault failed(http_status_t status) {
        if (cancelled_)
            fault_ = Fault::Cancelled;
        else if (timed_out_)
            fault_ = Fault::NoAnswer;
        else if (status >= HTTP_STATUS_MULTIPLE_CHOICES) {
            fault_ = cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? Fault::NotFound : Fault::Refused;
            const char* text = cupsLastErrorString();
            status_ = {cupsLastError(), text && *text ? text : ippErrorString(cupsLastError())};
        } else
            fault_ = Fault::Lost;
        return fault_;
    }

    Fault fault() const { return fault_; }
    // A refusal's status (fault() NotFound or Refused).
    const Status& status() const { return status_; }

private:
    static int keep_waiting(http_t*, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (self->cancellable_ && self->cancel_ && self->cancel_->load()) {
            self->cancelled_ = true;
            return 0;
        }
        if (Clock::now() - self->since_ >= std::chrono::milliseconds(self->bound_)) {
            self->timed_out_ = true;
            return 0;
        }
        return 1;
    }

    http_t* http_ = nullptr;
    const std::atomic<bool>* cancel_;
    int bound_;
    bool cancellable_ = true;
    Clock::time_point since_ = Clock::now();
    bool timed_out_ = false;
    bool cancelled_ = false;
    Fault fault_ = Fault::None;
    Status status_;
};

// ---- requests -----------------------------------------------------------------------------------

std::string queue_resource(const std::string& name) {
    return "/printers/" + name;
}

ipp_t* new_request(ipp_op_t op, const std::string& queue, const Server& server) {
    ipp_t* request = ippNewRequest(op);
    if (!queue.empty()) {
        std::array<char, HTTP_MAX_URI> uri{};
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                         "localhost", server.port, "/printers/%s", queue.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.data());
    }
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 server.user.c_str());
    return request;
}

// Asks for the queue's name, state and default paper only.
void ask_for_state(ipp_t* request) {
    static const char* const wanted[] = {"printer-name", "printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message", "media-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
}

Queue queue_of(ipp_t* answer, const std::string& asked) {
    Queue q;
    ipp_attribute_t* a = ippFindAttribute(answer, "printer-name", IPP_TAG_ZERO);
    const char* name = a ? ippGetString(a, 0, nullptr) : nullptr;
    q.name = name && *name ? name : asked;
    if ((a = ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)))
        q.accepting = ippGetBoolean(a, 0);
    if ((a = ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM)))
        q.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if ((a = ippFindAttribute(answer, "printer-state-message", IPP_TAG_ZERO))) {
        const char* said = ippGetString(a, 0, nullptr);
        if (said) q.message = said;
    }
    if ((a = ippFindAttribute(answer, "media-default", IPP_TAG_ZERO))) {
        const char* media = ippGetString(a, 0, nullptr);
        pwg_media_t* size = media ? pwgMediaForPWG(media) : nullptr;
        if (!size && media) size = pwgMediaForLegacy(media);
        if (!size && media) size = pwgMediaForPPD(media);
        if (size && size->width > 0 && size->length > 0) {
            // In hundredths of a millimetre.
            q.paper_width_mm = std::min(size->width, size->length) / 100.0;
            q.paper_length_mm = std::max(size->width, size->length) / 100.0;
        }
    }
    return q;
}

// ---- what the environment names -----------------------------------------------------------------

// The lpoptions files, the user's first (which names the default before the machine's).
std::vector<std::string> lpoptions_files() {
    std::vector<std::string> files;
    if (const char* home = std::getenv("HOME"); home && *home)
        files.push_back(std::string(home) + "/.cups/lpoptions");
    const char* root = std::getenv("CUPS_SERVERROOT");
    files.push_back(std::string(root && *root ? root : "/etc/cups") + "/lpoptions");
    return files;
}

// Each line of an lpoptions file as its keyword and its first word ("Default office/draft …").
template <class Visit>
void read_lpoptions(const std::string& file, Visit visit) {
    std::ifstream in(file);
    std::string keyword, first;
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const auto key_end = line.find_first_of(" \t", start);
        if (key_end == std::string::npos) continue;
        const auto value = line.find_first_not_of(" \t", key_end);
        if (value == std::string::npos) continue;
        keyword = line.substr(start, key_end - start);
        for (char& c : keyword) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        first = line.substr(value, line.find_first_of(" \t\r", value) - value);
        visit(keyword, first);
    }
}

// The default queue the environment names, read as libcups reads it: LPDEST, else PRINTER (but
// "lp", the old name of whatever printer), else the first Default line of the user's lpoptions,
// else of the machine's.
std::string environment_default() {
    if (const char* dest = std::getenv("LPDEST"); dest && *dest) return dest;
    if (const char* printer = std::getenv("PRINTER");
        printer && *printer && std::string_view(printer) != "lp")
        return printer;
    for (const std::string& file : lpoptions_files()) {
        std::string named;
        read_lpoptions(file, [&](const std::string& keyword, const std::string& first) {
            if (named.empty() && keyword == "default") named = first;
        });
        if (!named.empty()) return named;
    }
    return {};
}

// The instances lpoptions defines, by queue.
std::map<std::string, std::vector<std::string>> lpoptions_instances() {
    std::map<std::string, std::vector<std::string>> instances;
    for (const std::string& file : lpoptions_files())
        read_lpoptions(file, [&](const std::string& keyword, const std::string& first) {
            if (keyword != "dest" && keyword != "default") return;
            const QueueName q = split(first);
            if (q.instance.empty()) return;
            auto& list = instances[q.name];
            if (std::find(list.begin(), list.end(), q.instance) == list.end()) list.push_back(q.instance);
        });
    return instances;
}

// ---- look-ups -----------------------------------------------------------------------------------

Lookup look_up(const Server& server, const std::string& queue) {
    const bool the_default = queue.empty();
    const std::string name = split(the_default ? environment_default() : queue).name;
    Lookup out;
    Connection c(server);
    if (!c.open()) {
        out.fault = c.fault();
        out.failure = trouble(c.fault(), server);
        return out;
    }
    ipp_t* request = name.empty() ? new_request(IPP_OP_CUPS_GET_DEFAULT, {}, server)
                                  : new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, name, server);
    ask_for_state(request);
    ipp_t* answer = c.ask(request, "/");
    if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused) {
        out.fault = c.fault();
        out.failure = trouble(c.fault(), server);
        return out;
    }
    const Status status = answer ? status_of(answer) : c.status();
    if (status.code > kLastSuccess) {
        ippDelete(answer);
        out.fault = status.code == IPP_STATUS_ERROR_NOT_FOUND ? Fault::NotFound : Fault::Refused;
        out.failure =
            (the_default ? std::string("没有默认打印机：") : "找不到打印机“" + queue + "”：") + status.text;
        return out;
    }
    out.queue = queue_of(answer, name);
    ippDelete(answer);
    // The queue is there, but no job can go to it.
    if (!out.queue->accepting) {
        out.fault = Fault::Refused;
        out.failure = refusal(*out.queue);
    }
    return out;
}

// The server's default queue as last learned, by server address. Never destroyed: an ask in the
// background may end after the program's statics are gone.
struct DefaultAnswer {
    std::string queue;
    double paper_width_mm = 0, paper_length_mm = 0;
    bool known = false;   // the server was asked and the ask came to an end
    bool asking = false;  // an ask runs in the background
    bool waited = false;  // a caller waited for the first answer
    Clock::time_point when;
};

struct KnownDefaults {
    std::mutex lock;
    std::condition_variable told;
    std::map<std::string, DefaultAnswer> of;
};

KnownDefaults& known_defaults() {
    static auto* known = new KnownDefaults;
    return *known;
}

void remember_default(const Server& server, const Lookup& found) {
    KnownDefaults& k = known_defaults();
    {
        const std::lock_guard<std::mutex> hold(k.lock);
        DefaultAnswer& d = k.of[server.address()];
        d.queue = found.queue ? found.queue->name : std::string();
        d.paper_width_mm = found.queue ? found.queue->paper_width_mm : 0;
        d.paper_length_mm = found.queue ? found.queue->paper_length_mm : 0;
        d.known = true;
        d.when = Clock::now();
    }
    k.told.notify_all();
}

// What is known of the default queue of `server`. The server is asked in the background when
// nothing is known or what is known is older than kFreshFor; only the first ask for a server is
// waited for, once, kFirstAnswerWait at most.
DefaultAnswer default_answer(const Server& server) {
    KnownDefaults& k = known_defaults();
    std::unique_lock<std::mutex> hold(k.lock);
    DefaultAnswer& d = k.of[server.address()];
    const bool first_ask = !d.known && !d.asking && !d.waited;
    if ((!d.known || Clock::now() - d.when >= kFreshFor) && !d.asking) {
        d.asking = true;
        std::thread([server] {
            remember_default(server, look_up(server, {}));
            KnownDefaults& known = known_defaults();
            const std::lock_guard<std::mutex> done(known.lock);
            known.of[server.address()].asking = false;
        }).detach();
    }
    if (first_ask) {
        d.waited = true;
        k.told.wait_for(hold, kFirstAnswerWait, [&d] { return d.known; });
    }
    return d;
}

// ---- sending ------------------------------------------------------------------------------------

// One document on its way to a queue. run() may go on a thread of its own: the caller's thread
// reads `sent` and sets `cancel`.
class Sending {
public:
    Sending(Server server, std::string queue, std::string title, const char* format, QIODevice& document)
        : server_(std::move(server)),
          queue_(std::move(queue)),
          title_(std::move(title)),
          format_(format),
          document_(document) {}

    std::atomic<bool> cancel{false};
    std::atomic<std::int64_t> sent{0};

    Submission run() {
        int created = 0;
        Submission out = send(created);
        // A job the server holds without its whole document is taken back.
        if (out.id <= 0 && created > 0) take_back(created);
        return out;
    }

private:
    static Submission failed(Fault fault, std::string why) {
        Submission s;
        s.fault = fault;
        if (fault != Fault::Cancelled) s.failure = std::move(why);
        return s;
    }
    // Why the request just made on `c` came to nothing.
    Submission trouble_on(const Connection& c) const {
        if (c.fault() == Fault::NotFound || c.fault() == Fault::Refused)
            return failed(c.fault(), job_refused(queue_, c.status()));
        return failed(c.fault(), trouble(c.fault(), server_));
    }
    Submission refused(const Status& status) const {
        return failed(status.code == IPP_STATUS_ERROR_NOT_FOUND ? Fault::NotFound : Fault::Refused,
                      job_refused(queue_, status));
    }

    Submission send(int& created) {
        const std::string resource = queue_resource(queue_);
        Connection c(server_, &cancel);
        if (!c.open()) return trouble_on(c);
        if (cancel) return failed(Fault::Cancelled, {});
        // The server's answer to Create-Job is awaited in full: a job created behind a cancel
        // could not be taken back.
        c.allow_cancel(false);
        ipp_t* create = new_request(IPP_OP_CREATE_JOB, queue_, server_);
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title_.c_str());
        ipp_t* answer = c.ask(create, resource);
        if (!answer) return trouble_on(c);
        const Status status = status_of(answer);
        ipp_attribute_t* id = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER);
        created = id ? ippGetInteger(id, 0) : 0;
        ippDelete(answer);
        if (status.code > kLastSuccess) return refused(status);
        if (created <= 0) return refused({IPP_STATUS_ERROR_INTERNAL, "no job-id"});
        c.allow_cancel(true);
        if (cancel) return failed(Fault::Cancelled, {});

        ipp_t* document = new_request(IPP_OP_SEND_DOCUMENT, queue_, server_);
        ippAddInteger(document, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", created);
        ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title_.c_str());
        ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format_);
        ippAddBoolean(document, IPP_TAG_OPERATION, "last-document", 1);
        c.restart();
        const http_status_t started =
            cupsSendRequest(c.http(), document, resource.c_str(), CUPS_LENGTH_VARIABLE);
        ippDelete(document);
        if (started != HTTP_STATUS_CONTINUE) {
            c.failed(started);
            return trouble_on(c);
        }
        std::array<char, kChunk> chunk;
        for (;;) {
            if (cancel) return failed(Fault::Cancelled, {});
            const qint64 n = document_.read(chunk.data(), static_cast<qint64>(chunk.size()));
            if (n < 0)
                return failed(Fault::None, "打印文档无法读出：" + document_.errorString().toStdString());
            if (n == 0) break;
            c.restart();
            const http_status_t wrote = cupsWriteRequestData(c.http(), chunk.data(), static_cast<size_t>(n));
            if (wrote != HTTP_STATUS_CONTINUE) {
                c.failed(wrote);
                return trouble_on(c);
            }
            sent += n;
        }
        c.restart();
        answer = cupsGetResponse(c.http(), resource.c_str());
        if (!answer) {
            c.failed(httpGetStatus(c.http()));
            return trouble_on(c);
        }
        const Status taken = status_of(answer);
        ippDelete(answer);
        if (taken.code > kLastSuccess) return refused(taken);
        if (httpGetState(c.http()) != HTTP_STATE_WAITING) httpFlush(c.http());

        // The job is the server's now; a stopped queue holds it, which the clerk is told.
        Submission done;
        done.id = created;
        c.allow_cancel(false);
        ipp_t* state = new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, queue_, server_);
        ask_for_state(state);
        if (ipp_t* now = c.ask(state, "/")) {
            if (status_of(now).code <= kLastSuccess) {
                const Queue q = queue_of(now, queue_);
                if (q.stopped) done.notice = paused_notice(q);
            }
            ippDelete(now);
        }
        return done;
    }

    // Cancels and purges job `id`, on a connection of its own (the sending one may be broken).
    void take_back(int id) const {
        Connection c(server_, nullptr, kTakeBackMs);
        ipp_t* request = new_request(IPP_OP_CANCEL_JOB, queue_, server_);
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
        ippDelete(c.ask(request, "/jobs/"));
    }

    const Server server_;
    const std::string queue_;
    const std::string title_;
    const char* const format_;
    QIODevice& document_;
};

QueueList queue_list(const Server& server);

}  // namespace

std::string address() {
    return Server::current().address();
}

std::string known_default_queue() {
    if (std::string named = environment_default(); !named.empty()) return named;
    return default_answer(Server::current()).queue;
}

std::optional<std::pair<double, double>> known_default_paper() {
    const DefaultAnswer d = default_answer(Server::current());
    if (d.paper_width_mm <= 0 || d.paper_length_mm <= 0) return std::nullopt;
    return std::make_pair(d.paper_width_mm, d.paper_length_mm);
}

std::string default_queue() {
    const Lookup found = find_queue({});
    return found.queue ? found.queue->name : std::string();
}

void learn_default() {
    (void)default_answer(Server::current());
}

KnownDefault known_default() {
    KnownDefault out;
    if (std::string named = environment_default(); !named.empty()) {
        out.state = KnownDefault::State::Queue;
        out.queue = std::move(named);
        return out;
    }
    const DefaultAnswer d = default_answer(Server::current());
    if (!d.known) return out;
    out.state = d.queue.empty() ? KnownDefault::State::None : KnownDefault::State::Queue;
    out.queue = d.queue;
    return out;
}

std::vector<std::string> queue_names() {
    return list_queues().names;
}

void list_queues_async(std::function<void(QueueList)> done) {
    const Server server = Server::current();
    std::thread([server, done = std::move(done)] { done(queue_list(server)); }).detach();
}

QueueList list_queues(const Waiting&) {
    return queue_list(Server::current());
}

namespace {

QueueList queue_list(const Server& server) {
    Connection c(server);
    ipp_t* request = new_request(IPP_OP_CUPS_GET_PRINTERS, {}, server);
    static const char* const wanted[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    ipp_t* answer = c.ask(request, "/");
    QueueList out;
    std::vector<std::string>& names = out.names;
    if (!answer) {
        out.fault = c.fault();
        out.failure = trouble(c.fault(), server);
        return out;
    }
    const auto instances = lpoptions_instances();
    for (ipp_attribute_t* a = ippFindAttribute(answer, "printer-name", IPP_TAG_ZERO); a;
         a = ippFindNextAttribute(answer, "printer-name", IPP_TAG_ZERO)) {
        const char* name = ippGetString(a, 0, nullptr);
        if (!name || !*name) continue;
        names.emplace_back(name);
        if (const auto it = instances.find(name); it != instances.end())
            for (const std::string& instance : it->second)
                names.push_back(std::string(name) + "/" + instance);
    }
    ippDelete(answer);
    return out;
}

}  // namespace

Lookup find_queue(const std::string& queue, const Waiting&) {
    const Server server = Server::current();
    Lookup found = look_up(server, queue);
    if (queue.empty()) remember_default(server, found);
    return found;
}

Submission submit(const std::string& queue, const std::string& title, const char* format, QIODevice& document,
                  const Progress& progress) {
    Sending sending(Server::current(), split(queue).name, title, format, document);
    if (!progress) return sending.run();
    const std::int64_t total = std::max<qint64>(0, document.size() - document.pos());
    if (!progress(0, total)) {
        Submission none;
        none.fault = Fault::Cancelled;
        return none;
    }
    std::mutex lock;
    std::condition_variable ended;
    bool over = false;
    Submission out;
    std::thread worker([&] {
        Submission s = sending.run();
        {
            const std::lock_guard<std::mutex> hold(lock);
            out = std::move(s);
            over = true;
        }
        ended.notify_one();
    });
    // Should the progress throw, the sending is stopped before the stack it uses goes.
    struct Join {
        std::thread& worker;
        Sending& sending;
        ~Join() {
            sending.cancel = true;
            worker.join();
        }
    } join{worker, sending};
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            if (ended.wait_for(hold, kProgressEvery, [&over] { return over; })) break;
        }
        // Once cancelled, the display has gone; what is left is taking the job back.
        if (!sending.cancel && !progress(sending.sent.load(), total)) sending.cancel = true;
    }
    // The display ends on what went.
    if (!sending.cancel) progress(sending.sent.load(), total);
    return out;
}

}  // namespace rt::print_server

// The print server through libcups (see print_server.h). Requests are IPP requests of our own on
// connections of our own: libcups' default connection and its destination functions wait on the
// server with bounds of their own (half a minute to connect, no bound on an answer), and a lookup
// that finds nothing asks the network for printers as well.
//
// Each request runs on a thread of its own while the asking thread holds it to the clock (Watch):
// libcups' own timeout hears only silence, so a server that trickles its answer a byte at a time,
// or an encrypted connection set up inside the connect, would hold a wait of libcups' for as long
// as the server likes.
#include "runtime/print/print_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QIODevice>
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace rt::print_server {

namespace {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Answers up to this status are successes (0x0000 to 0x00ff in IPP's numbering).
constexpr int kLastSuccess = 0x00ff;
// Each answer while a job is taken back, or asked for after its answer went unheard, is waited for
// this long at most: the clerk has waited already.
constexpr int kTakeBackMs = 3000;
// How long libcups itself waits on a silent socket before it asks whether to go on. The clock's
// bound is kept by the watch; this only has to be no shorter than an answer may pause between its
// parts (libcups reads the rest of an IPP answer within this and gives up after it, unasked).
constexpr double kLibcupsWaitSeconds = kAnswerMs / 1000.0;
// How long a request whose connection was cut may take to end before its waiter stops waiting for
// it: a name look-up or a connect in progress cannot be cut.
constexpr Millis kGrace(1000);
// How often a waiting caller hears of a request (Waiting), and of a submission (Progress).
constexpr Millis kWaitingEvery(30);
constexpr Millis kProgressEvery(50);
// How long a known default queue counts as fresh.
constexpr std::chrono::seconds kFreshFor(30);
// How often a cancelled job the server did not answer about is asked to go again.
constexpr std::chrono::seconds kTakeBackAgainEvery(3);
// The part of a document written at a time.
constexpr std::size_t kChunk = 32 * 1024;
// A default paper is taken only where a report can be laid out on it: each side from a label's
// 25 mm (a till's receipt roll is 57 mm wide) to the 1189 mm of ISO A0's long side, the largest
// sheet a store prints on. Sizes beyond are a roll's length or a custom size of metres set by
// mistake, which would become every report's page.
constexpr double kSmallestPaperMm = 25;
constexpr double kLargestPaperMm = 1189;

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

// What went wrong between the program and the server, in words for a clerk, without the full stop.
std::string trouble_clause(Fault fault, const Server& server) {
    switch (fault) {
        case Fault::Unreachable: return "无法连接打印服务器“" + server.address() + "”";
        case Fault::Lost: return "打印服务器“" + server.address() + "”中断了连接";
        default: return "打印服务器“" + server.address() + "”没有应答";
    }
}

// The same as a sentence; "" for a refusal, which the request's own words tell, and for a cancel.
std::string trouble(Fault fault, const Server& server) {
    if (fault != Fault::Unreachable && fault != Fault::NoAnswer && fault != Fault::Lost) return {};
    return trouble_clause(fault, server) + "。";
}

// A job as the clerk finds it in the queue's list.
std::string job_name(const std::string& queue, int job) {
    return queue + "-" + std::to_string(job);
}

std::string may_still_print(Fault fault, const Server& server, const std::string& queue, int job) {
    return trouble_clause(fault, server) + "，打印任务 " + job_name(queue, job) +
           " 可能仍会打印。重试之前请先查看打印机“" + queue + "”的打印队列。";
}

std::string taken_back_later(Fault fault, const Server& server, const std::string& queue, int job) {
    return trouble_clause(fault, server) + "，已取消的打印任务 " + job_name(queue, job) +
           " 将在打印服务器恢复应答后撤销。";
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

// ---- the watch ----------------------------------------------------------------------------------

// The clock's bound on a request, shared by the thread that runs it and the thread that waits for
// it. The runner moves the deadline as the request goes on (kConnectMs to open a connection,
// encryption included; then the bound of each answer, moved on by every part of a document the
// server takes) and holds the socket of its connection here. The waiter cuts the connection when
// the deadline passes, or the person stops: shutting the socket down ends any read or write the
// runner is in at once, however the server trickles its bytes. The socket is held as a duplicate
// of its own, so that a descriptor libcups has closed and the system has given to another file is
// never shut down.
class Watch {
public:
    enum class Cut { None, Deadline, Stop };
    enum class Step { Over, Running, Expired, Stuck };

    Watch() = default;
    ~Watch() {
        if (socket_ >= 0) ::close(socket_);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // ---- the runner's side

    // A connection begins, kConnectMs from now to open; a cut of the connection before is
    // forgotten (a stop that cut the sending does not cut the job's take-back).
    void begin() {
        const std::lock_guard<std::mutex> hold(lock_);
        cut_ = Cut::None;
        stoppable_ = false;
        deadline_ = Clock::now() + Millis(kConnectMs);
        changed_.notify_all();
    }
    // The deadline is `ms` from now: a request went, or a part of a document.
    void bound(int ms) {
        const std::lock_guard<std::mutex> hold(lock_);
        deadline_ = Clock::now() + Millis(ms);
        changed_.notify_all();
    }
    // The connection's socket is `fd` now (-1 for none).
    void hold(int fd) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (socket_ >= 0) ::close(socket_);
        socket_ = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
        if (socket_ >= 0 && cut_ != Cut::None) ::shutdown(socket_, SHUT_RDWR);
    }
    // Whether the person's stop cuts the connection (not while the server creates a job, whose
    // number is needed to take it back).
    void stoppable(bool can) {
        const std::lock_guard<std::mutex> hold(lock_);
        stoppable_ = can;
    }
    Cut cut() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return cut_;
    }
    // Whether the connection is to end: cut, or past its deadline.
    bool due() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return cut_ != Cut::None || Clock::now() >= deadline_;
    }
    // Whether the person stopped a sending (it stays so).
    bool stopped() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return stop_;
    }
    // Whether the waiter has gone: nothing more is to begin.
    bool abandoned() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return abandoned_;
    }
    void finish() {
        const std::lock_guard<std::mutex> hold(lock_);
        over_ = true;
        changed_.notify_all();
    }

    // ---- the waiter's side

    // Waits until `until` at most, or until the runner is over; cuts the connection when its
    // deadline passes (Expired, once), and tells a runner that has not ended kGrace after a cut
    // (Stuck).
    Step step(Clock::time_point until) {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            if (over_) return Step::Over;
            const Clock::time_point now = Clock::now();
            if (cut_ == Cut::None && now >= deadline_) {
                cut_now(Cut::Deadline, now);
                return Step::Expired;
            }
            if (cut_ != Cut::None && now >= cut_at_ + kGrace) return Step::Stuck;
            if (now >= until) return Step::Running;
            changed_.wait_until(hold, std::min(until, cut_ == Cut::None ? deadline_ : cut_at_ + kGrace));
        }
    }
    // The person stops a sending: the connection is cut now where that is allowed, else the runner
    // stops after the answer it waits for.
    void stop() {
        const std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
        if (stoppable_ && cut_ == Cut::None) cut_now(Cut::Stop, Clock::now());
    }
    // The waiter goes: the connection is cut and nothing more begins.
    void abandon() {
        const std::lock_guard<std::mutex> hold(lock_);
        abandoned_ = true;
        if (cut_ == Cut::None) cut_now(Cut::Stop, Clock::now());
    }

private:
    void cut_now(Cut why, Clock::time_point now) {
        cut_ = why;
        cut_at_ = now;
        if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
    }

    mutable std::mutex lock_;
    std::condition_variable changed_;
    Clock::time_point deadline_ = Clock::now() + Millis(kConnectMs);
    Clock::time_point cut_at_;
    int socket_ = -1;
    Cut cut_ = Cut::None;
    bool stoppable_ = false;
    bool stop_ = false;
    bool abandoned_ = false;
    bool over_ = false;
};

// Runs `ask(Watch&)` on a thread of its own and waits for its answer; with `waiting`, calls it
// every kWaitingEvery meanwhile. At the deadline the connection is cut and `unanswered(NoAnswer)`
// answers at once; a `waiting` that says stop does the same with Fault::Cancelled. The runner ends
// by itself, soon after the cut or, stuck in a name look-up or a connect, when that ends.
template <class Answer, class Ask, class Unanswered>
Answer watched(const Waiting& waiting, Ask ask, Unanswered unanswered) {
    struct Call {
        Watch watch;
        std::mutex lock;
        std::optional<Answer> answer;
    };
    auto call = std::make_shared<Call>();
    std::thread([call, ask = std::move(ask)]() mutable {
        Answer answer = ask(call->watch);
        {
            const std::lock_guard<std::mutex> hold(call->lock);
            call->answer = std::move(answer);
        }
        call->watch.finish();
    }).detach();
    for (;;) {
        const Clock::time_point until = waiting ? Clock::now() + kWaitingEvery : Clock::time_point::max();
        switch (call->watch.step(until)) {
            case Watch::Step::Over: {
                const std::lock_guard<std::mutex> hold(call->lock);
                return std::move(*call->answer);
            }
            case Watch::Step::Expired:
            case Watch::Step::Stuck: call->watch.abandon(); return unanswered(Fault::NoAnswer);
            case Watch::Step::Running:
                if (!waiting()) {
                    call->watch.abandon();
                    return unanswered(Fault::Cancelled);
                }
                break;
        }
    }
}

// ---- the connection -----------------------------------------------------------------------------

// A request never waits for a password typed at a terminal: a server that asks for one is refused.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// Why a connection to the socket file `path` fails, as the system says it (0 when it does not).
// libcups' connect does not keep it.
int socket_file_error(const std::string& path) {
    sockaddr_un a{};
    if (path.size() >= sizeof(a.sun_path)) return ENAMETOOLONG;
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return errno;
    const int error = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A connection of the unit's own, on the thread that runs a request under `watch`. It opens plain,
// then turns encrypted as a step of its own where the server settings ask for encryption, both
// within kConnectMs: a server that took the connection and does not finish the encryption is one
// that does not answer, not one that cannot be reached.
class Connection {
public:
    Connection(const Server& server, Watch& watch) : watch_(watch) {
        watch_.begin();
        if (watch_.abandoned()) {
            fault_ = Fault::Cancelled;
            return;
        }
        cupsSetPasswordCB2(no_password, nullptr);
        const bool encrypt =
            server.encryption == HTTP_ENCRYPTION_REQUIRED || server.encryption == HTTP_ENCRYPTION_ALWAYS;
        // A connect that takes its time outlasts the deadline, so that the watch tells it.
        http_ = httpConnect2(server.host.c_str(), server.port, nullptr, AF_UNSPEC,
                             encrypt ? HTTP_ENCRYPTION_IF_REQUESTED : server.encryption, 1,
                             kConnectMs + static_cast<int>(kGrace.count() / 2), nullptr);
        if (!http_) {
            fault_ = cut_fault();
            if (fault_ == Fault::None) fault_ = watch_.due() ? Fault::NoAnswer : Fault::Unreachable;
            if (server.local()) error_ = socket_file_error(server.host);
            return;
        }
        watch_.hold(httpGetFd(http_));
        httpSetTimeout(http_, kLibcupsWaitSeconds, &Connection::keep_waiting, this);
        if (watch_.abandoned()) {
            fault_ = Fault::Cancelled;
            close();
            return;
        }
        if (encrypt) {
            if (httpEncryption(http_, server.encryption) != 0) {
                fault_ = cut_fault();
                if (fault_ == Fault::None)
                    fault_ = watch_.due()                ? Fault::NoAnswer
                             : httpError(http_) == EPIPE ? Fault::Lost
                                                         : Fault::Unreachable;
                close();
                return;
            }
            // Encryption from the start opens the connection anew.
            watch_.hold(httpGetFd(http_));
        }
    }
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

    // Sends `request` (which it takes) and waits for the answer, `bound_ms` at most; nullptr when
    // none came, fault() and status() saying why.
    ipp_t* ask(ipp_t* request, const std::string& resource, int bound_ms = kAnswerMs) {
        if (!http_) {
            ippDelete(request);
            return nullptr;
        }
        restart(bound_ms);
        ipp_t* answer = cupsDoRequest(http_, request, resource.c_str());
        if (!answer) failed(httpGetStatus(http_));
        return answer;
    }

    // Notes why a request or a write with the HTTP status `status` came to nothing.
    Fault failed(http_status_t status) {
        fault_ = cut_fault();
        if (fault_ != Fault::None) return fault_;
        if (watch_.due())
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

// A request about job `job` of `queue`.
ipp_t* job_request(ipp_op_t op, const std::string& queue, int job, const Server& server) {
    ipp_t* request = new_request(op, queue, server);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    return request;
}

// Asks for the queue's name, state and default paper only.
void ask_for_state(ipp_t* request) {
    static const char* const wanted[] = {"printer-name", "printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message", "media-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(wanted)), nullptr, wanted);
}

// The paper a media name stands for, in millimetres, portrait; none for a name that is not paper
// or a size no report is laid out on (kSmallestPaperMm, kLargestPaperMm).
std::optional<std::pair<double, double>> paper_of(const char* media) {
    if (!media || !*media) return std::nullopt;
    pwg_media_t* size = pwgMediaForPWG(media);
    if (!size) size = pwgMediaForLegacy(media);
    if (!size) size = pwgMediaForPPD(media);
    if (!size) return std::nullopt;
    // In hundredths of a millimetre.
    const double width = std::min(size->width, size->length) / 100.0;
    const double length = std::max(size->width, size->length) / 100.0;
    if (width < kSmallestPaperMm || length > kLargestPaperMm) return std::nullopt;
    return std::make_pair(width, length);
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
        if (const auto paper = paper_of(ippGetString(a, 0, nullptr))) {
            q.paper_width_mm = paper->first;
            q.paper_length_mm = paper->second;
        }
    }
    return q;
}

// ---- what the environment names -----------------------------------------------------------------
// Read on the asking thread: the environment is the process's, and a thread of a request must not
// read it while the program changes it.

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

using Instances = std::map<std::string, std::vector<std::string>>;

// The instances lpoptions defines, by queue.
Instances lpoptions_instances() {
    Instances instances;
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

// A look-up's answer, and what it tells of the server's default queue.
struct Asked {
    Lookup found;
    bool no_default = false;   // the server answered that it has no default queue
    bool nobody_here = false;  // no print server listens on this computer
};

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
    ipp_t* request = name.empty() ? new_request(IPP_OP_CUPS_GET_DEFAULT, {}, server)
                                  : new_request(IPP_OP_GET_PRINTER_ATTRIBUTES, name, server);
    ask_for_state(request);
    ipp_t* answer = c.ask(request, "/");
    if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused) {
        out.found = not_looked_up(c.fault(), server);
        return out;
    }
    const Status status = answer ? status_of(answer) : c.status();
    if (status.code > kLastSuccess) {
        ippDelete(answer);
        out.found.fault = status.code == IPP_STATUS_ERROR_NOT_FOUND ? Fault::NotFound : Fault::Refused;
        out.found.failure =
            (asked.empty() ? std::string("没有默认打印机：") : "找不到打印机“" + asked + "”：") + status.text;
        out.no_default = name.empty() && status.code == IPP_STATUS_ERROR_NOT_FOUND;
        return out;
    }
    out.found.queue = queue_of(answer, name);
    ippDelete(answer);
    // The queue is there, but no job can go to it.
    if (!out.found.queue->accepting) {
        out.found.fault = Fault::Refused;
        out.found.failure = refusal(*out.found.queue);
    }
    return out;
}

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
    ipp_t* request = new_request(IPP_OP_CUPS_GET_PRINTERS, {}, server);
    static const char* const wanted[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
    ipp_t* answer = c.ask(request, "/");
    if (!answer) {
        out.fault = c.fault();
        out.failure = trouble(c.fault(), server);
        return out;
    }
    for (ipp_attribute_t* a = ippFindAttribute(answer, "printer-name", IPP_TAG_ZERO); a;
         a = ippFindNextAttribute(answer, "printer-name", IPP_TAG_ZERO)) {
        const char* name = ippGetString(a, 0, nullptr);
        if (!name || !*name) continue;
        out.names.emplace_back(name);
        if (const auto it = instances.find(name); it != instances.end())
            for (const std::string& instance : it->second)
                out.names.push_back(std::string(name) + "/" + instance);
    }
    ippDelete(answer);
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

// ---- what is known of the default queue ---------------------------------------------------------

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

// ---- taking a job back --------------------------------------------------------------------------

// What became of a job that is to go.
enum class Fate {
    Gone,     // taken back, or ended without printing
    Printed,  // the server printed it before it could be taken back
    Unknown,  // the server did not answer, or would not take it back
};

struct Settled {
    Fate fate = Fate::Unknown;
    Fault fault = Fault::None;  // why it is not known
};

// Settles job `job` of `queue` on a connection of its own, each answer within kTakeBackMs: the
// job's state is asked first (a job the server has printed is not taken back, and not told as
// lost), then a job still waiting or printing is cancelled, and a job that has ended without
// printing is purged from the server's list.
Settled settle(Watch& watch, const Server& server, const std::string& queue, int job) {
    Connection c(server, watch);
    if (!c.open()) return {Fate::Unknown, c.fault()};
    const auto purge = [&] {
        ipp_t* request = job_request(IPP_OP_CANCEL_JOB, queue, job, server);
        ippAddBoolean(request, IPP_TAG_OPERATION, "purge-job", 1);
        ippDelete(c.ask(request, "/jobs/", kTakeBackMs));
    };
    // A job that ends between the question and the cancel is asked for again.
    for (int round = 0; round < 2; ++round) {
        ipp_t* request = job_request(IPP_OP_GET_JOB_ATTRIBUTES, queue, job, server);
        static const char* const wanted[] = {"job-state"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                      wanted);
        ipp_t* answer = c.ask(request, "/jobs/", kTakeBackMs);
        if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused)
            return {Fate::Unknown, c.fault()};
        const Status status = answer ? status_of(answer) : c.status();
        ipp_attribute_t* a = answer ? ippFindAttribute(answer, "job-state", IPP_TAG_ENUM) : nullptr;
        const int state = a ? ippGetInteger(a, 0) : 0;
        ippDelete(answer);
        if (status.code == IPP_STATUS_ERROR_NOT_FOUND) return {Fate::Gone, Fault::None};
        if (status.code > kLastSuccess || state == 0) return {Fate::Unknown, Fault::Refused};
        if (state == IPP_JSTATE_COMPLETED) return {Fate::Printed, Fault::None};
        if (state == IPP_JSTATE_CANCELED || state == IPP_JSTATE_ABORTED) {
            purge();
            return {Fate::Gone, Fault::None};
        }
        // Waiting or printing: cancelled without purging, so that a job that has just printed is
        // refused rather than wiped from the list.
        answer = c.ask(job_request(IPP_OP_CANCEL_JOB, queue, job, server), "/jobs/", kTakeBackMs);
        if (!answer && c.fault() != Fault::NotFound && c.fault() != Fault::Refused)
            return {Fate::Unknown, c.fault()};
        const Status cancelled = answer ? status_of(answer) : c.status();
        ippDelete(answer);
        if (cancelled.code <= kLastSuccess) {
            purge();
            return {Fate::Gone, Fault::None};
        }
        if (cancelled.code == IPP_STATUS_ERROR_NOT_FOUND) return {Fate::Gone, Fault::None};
        if (cancelled.code != IPP_STATUS_ERROR_NOT_POSSIBLE) return {Fate::Unknown, Fault::Refused};
    }
    return {Fate::Unknown, Fault::Refused};
}

// Jobs the clerk cancelled, or that did not get there whole, whose take-back the server did not
// answer: asked to go again every kTakeBackAgainEvery, on a thread of their own, until the server
// answers about them or the program ends. Never destroyed (the thread may outlive the statics).
struct LateTakeBack {
    Server server;
    std::string queue;
    int job = 0;
};

struct LateTakeBacks {
    std::mutex lock;
    std::vector<LateTakeBack> jobs;
    bool running = false;
};

LateTakeBacks& late_take_backs() {
    static auto* late = new LateTakeBacks;
    return *late;
}

void take_back_again() {
    LateTakeBacks& late = late_take_backs();
    for (;;) {
        std::this_thread::sleep_for(kTakeBackAgainEvery);
        std::vector<LateTakeBack> now;
        {
            const std::lock_guard<std::mutex> hold(late.lock);
            if (late.jobs.empty()) {
                late.running = false;
                return;
            }
            now = late.jobs;
        }
        for (const LateTakeBack& job : now) {
            const Settled settled = watched<Settled>(
                Waiting{}, [job](Watch& watch) { return settle(watch, job.server, job.queue, job.job); },
                [](Fault fault) {
                    return Settled{Fate::Unknown, fault};
                });
            if (settled.fate == Fate::Unknown) continue;
            const std::lock_guard<std::mutex> hold(late.lock);
            std::erase_if(late.jobs, [&job](const LateTakeBack& j) {
                return j.job == job.job && j.server.address() == job.server.address();
            });
        }
    }
}

void take_back_later(const Server& server, const std::string& queue, int job) {
    LateTakeBacks& late = late_take_backs();
    const std::lock_guard<std::mutex> hold(late.lock);
    for (const LateTakeBack& j : late.jobs)
        if (j.job == job && j.server.address() == server.address()) return;
    late.jobs.push_back({server, queue, job});
    if (late.running) return;
    late.running = true;
    std::thread(take_back_again).detach();
}

// ---- sending ------------------------------------------------------------------------------------

// One document on its way to a queue, shared by submit()'s caller and the thread that sends it
// (run()): the caller reads `sent`, stops the sending, and may stop waiting for a sender stuck
// where no cut reaches (let_go(): the document is not read any more).
class Sending {
public:
    Sending(Server server, std::string queue, std::string title, const char* format, QIODevice& document)
        : server_(std::move(server)),
          queue_(std::move(queue)),
          title_(std::move(title)),
          format_(format),
          document_(&document) {}

    Watch watch;
    std::atomic<std::int64_t> sent{0};
    // The sending has stopped and the job is being taken back or asked for.
    std::atomic<bool> taking_back{false};

    // On the sending thread.
    void run() {
        Submission out = outcome();
        {
            const std::lock_guard<std::mutex> hold(lock_);
            result_ = std::move(out);
        }
        watch.finish();
    }
    // Once the watch is over.
    Submission result() {
        const std::lock_guard<std::mutex> hold(lock_);
        return std::move(*result_);
    }
    // The caller goes: the sender reads no more of the document.
    void let_go() {
        const std::lock_guard<std::mutex> hold(document_lock_);
        document_ = nullptr;
    }
    // The caller's answer for a sender it stops waiting for (a name look-up or a connect that no
    // cut reaches): told from what the sender has done so far.
    Submission left_behind() {
        watch.abandon();
        let_go();
        const int job = created_;
        Submission out;
        out.job = job;
        if (watch.stopped()) {
            out.fault = Fault::Cancelled;
            if (job > 0) {
                take_back_later(server_, queue_, job);
                out.notice = taken_back_later(Fault::NoAnswer, server_, queue_, job);
            }
        } else if (job > 0 && whole_) {
            out.fault = Fault::MayStillPrint;
            out.failure = may_still_print(Fault::NoAnswer, server_, queue_, job);
        } else {
            if (job > 0) take_back_later(server_, queue_, job);
            out.fault = Fault::NoAnswer;
            out.failure = trouble(Fault::NoAnswer, server_);
        }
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

    // The next part of the document: its size, 0 at its end, kGone once the caller has gone, or
    // -1 when it cannot be read (`why` saying why).
    static constexpr qint64 kGone = -2;
    qint64 read(char* into, std::size_t size, std::string& why) {
        const std::lock_guard<std::mutex> hold(document_lock_);
        if (!document_) return kGone;
        const qint64 n = document_->read(into, static_cast<qint64>(size));
        if (n < 0) why = document_->errorString().toStdString();
        return n;
    }

    // The whole submission: the job sent, or settled when it did not get there.
    Submission outcome() {
        Submission out = send();
        const int job = created_;
        out.job = job;
        if (out.id > 0 || job <= 0) return out;
        // The job is on the server without its whole document, or its answer was not heard.
        taking_back = true;
        const bool stopped = out.fault == Fault::Cancelled;
        // Only a whole document whose answer went unheard may print.
        const bool may_print = whole_ && (out.fault == Fault::NoAnswer || out.fault == Fault::Lost);
        Settled settled = settle(watch, server_, queue_, job);
        // Asked once more on a fresh connection: a retry of the clerk's must be a knowing one.
        if (settled.fate == Fate::Unknown && may_print && !stopped)
            settled = settle(watch, server_, queue_, job);
        if (settled.fate == Fate::Gone) return out;
        if (settled.fate == Fate::Printed) {
            Submission printed;
            printed.id = printed.job = job;
            return printed;
        }
        // The caller has answered for a sender it stopped waiting for.
        if (watch.abandoned()) return out;
        if (may_print && !stopped) {
            out.failure = may_still_print(out.fault, server_, queue_, job);
            out.fault = Fault::MayStillPrint;
            return out;
        }
        // A job cancelled, or without its whole document, goes once the server answers again.
        take_back_later(server_, queue_, job);
        if (stopped)
            out.notice = taken_back_later(settled.fault == Fault::Refused ? Fault::NoAnswer : settled.fault,
                                          server_, queue_, job);
        return out;
    }

    // The server's answer to a document it answered before having it all.
    Submission answered_early(Connection& c, const std::string& resource) {
        ipp_t* answer = cupsGetResponse(c.http(), resource.c_str());
        if (!answer) {
            c.failed(httpGetStatus(c.http()));
            return trouble_on(c);
        }
        const Status status = status_of(answer);
        ippDelete(answer);
        return refused(status.code > kLastSuccess ? status
                                                  : Status{IPP_STATUS_ERROR_INTERNAL, "early answer"});
    }

    Submission send() {
        const std::string resource = queue_resource(queue_);
        Connection c(server_, watch);
        if (!c.open()) return trouble_on(c);
        if (watch.stopped()) return failed(Fault::Cancelled, {});
        // The server's answer to Create-Job is awaited in full: a job created behind a stop could
        // not be taken back.
        ipp_t* create = new_request(IPP_OP_CREATE_JOB, queue_, server_);
        ippAddString(create, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title_.c_str());
        ipp_t* answer = c.ask(create, resource);
        if (!answer) return trouble_on(c);
        const Status status = status_of(answer);
        ipp_attribute_t* id = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER);
        const int created = id ? ippGetInteger(id, 0) : 0;
        ippDelete(answer);
        if (status.code > kLastSuccess) return refused(status);
        if (created <= 0) return refused({IPP_STATUS_ERROR_INTERNAL, "no job-id"});
        created_ = created;
        c.stoppable(true);
        if (watch.stopped()) return failed(Fault::Cancelled, {});

        ipp_t* document = new_request(IPP_OP_SEND_DOCUMENT, queue_, server_);
        ippAddInteger(document, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", created);
        ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, title_.c_str());
        ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                     format_.c_str());
        ippAddBoolean(document, IPP_TAG_OPERATION, "last-document", 1);
        c.restart();
        const http_status_t started =
            cupsSendRequest(c.http(), document, resource.c_str(), CUPS_LENGTH_VARIABLE);
        ippDelete(document);
        if (started == HTTP_STATUS_OK && !watch.due()) return answered_early(c, resource);
        if (started != HTTP_STATUS_CONTINUE) {
            c.failed(started);
            return trouble_on(c);
        }
        std::array<char, kChunk> chunk;
        for (;;) {
            if (watch.stopped()) return failed(Fault::Cancelled, {});
            std::string why;
            const qint64 n = read(chunk.data(), chunk.size(), why);
            if (n == kGone) return failed(Fault::Cancelled, {});
            if (n < 0) return failed(Fault::None, "打印文档无法读出：" + why);
            if (n == 0) break;
            c.restart();
            const http_status_t wrote = cupsWriteRequestData(c.http(), chunk.data(), static_cast<size_t>(n));
            if (wrote == HTTP_STATUS_OK && !watch.due()) return answered_early(c, resource);
            if (wrote != HTTP_STATUS_CONTINUE) {
                c.failed(wrote);
                return trouble_on(c);
            }
            sent += n;
        }
        // All of it is on its way: from here the server may print it, whatever it answers.
        whole_ = true;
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
        done.id = done.job = created;
        c.stoppable(false);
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

    const Server server_;
    const std::string queue_;
    const std::string title_;
    const std::string format_;
    std::atomic<int> created_{0};
    std::atomic<bool> whole_{false};
    std::mutex document_lock_;
    QIODevice* document_;  // null once the caller has gone
    std::mutex lock_;
    std::optional<Submission> result_;
};

}  // namespace

std::string address() {
    return Server::current().address();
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
    out.state = d.state;
    out.queue = d.queue;
    return out;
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

QueueList list_queues(const Waiting& waiting) {
    return list_of(Server::current(), lpoptions_instances(), waiting);
}

void list_queues_async(std::function<void(QueueList)> done) {
    std::thread([server = Server::current(), instances = lpoptions_instances(), done = std::move(done)] {
        done(list_of(server, instances, {}));
    }).detach();
}

std::vector<std::string> queue_names() {
    return list_queues().names;
}

Lookup find_queue(const std::string& queue, const Waiting& waiting) {
    const Server server = Server::current();
    Asked asked = ask_queue(server, queue, waiting);
    if (queue.empty() && asked.found.fault != Fault::Cancelled) remember_default(server, asked);
    return std::move(asked.found);
}

Submission submit(const std::string& queue, const std::string& title, const char* format, QIODevice& document,
                  const Progress& progress) {
    const std::int64_t total = std::max<qint64>(0, document.size() - document.pos());
    if (progress && !progress(0, total)) {
        Submission none;
        none.fault = Fault::Cancelled;
        return none;
    }
    auto sending = std::make_shared<Sending>(Server::current(), split(queue).name, title, format, document);
    std::thread([sending] { sending->run(); }).detach();
    // However this call ends (a progress that throws included), the sender reads no more of the
    // document once it has returned.
    struct LetGo {
        Sending& sending;
        ~LetGo() { sending.let_go(); }
    } let_go{*sending};
    bool stopped = false;
    for (;;) {
        const Watch::Step step = sending->watch.step(Clock::now() + kProgressEvery);
        if (step == Watch::Step::Over) break;
        if (step == Watch::Step::Stuck) return sending->left_behind();
        if (!progress) continue;
        // Once stopped or failed, what is left is taking the job back: the display says so.
        if (stopped || sending->taking_back)
            (void)progress(kTakingBack, total);
        else if (!progress(sending->sent.load(), total)) {
            stopped = true;
            sending->watch.stop();
        }
    }
    // The display ends on what went.
    if (progress && !stopped && !sending->taking_back) progress(sending->sent.load(), total);
    return sending->result();
}

}  // namespace rt::print_server

// The print server's connections and requests (see print_server_connection.h).
#include "runtime/print/print_server_connection.h"

#include <cups/cups.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "runtime/print/print_server.h"
#include "runtime/print/print_server_watch.h"

namespace rt::print_server {

namespace detail {

namespace {

// How long libcups itself waits on a silent socket before it asks whether to go on. The clock's
// bound is kept by the watch; this only has to be no shorter than an answer may pause between its
// parts (libcups reads the rest of an IPP answer within this and gives up after it, unasked).
constexpr double kLibcupsWaitSeconds = kAnswerMs / 1000.0;

// A default paper is taken only where a report can be laid out on it: each side from a label's
// 25 mm (a till's receipt roll is 57 mm wide) to the 1189 mm of ISO A0's long side, the largest
// sheet a store prints on. Sizes beyond are a roll's length or a custom size of metres set by
// mistake, which would become every report's page.
constexpr double kSmallestPaperMm = 25;
constexpr double kLargestPaperMm = 1189;

// A request never waits for a password typed at a terminal: a server that asks for one is refused.
const char* no_password(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

}  // namespace

QueueName split(const std::string& queue) {
    const auto slash = queue.find('/');
    if (slash == std::string::npos) return {queue, {}};
    return {queue.substr(0, slash), queue.substr(slash + 1)};
}

Status status_of(const Answer& answer) {
    const ipp_status_t code = ippGetStatusCode(answer.get());
    ipp_attribute_t* message = ippFindAttribute(answer.get(), "status-message", IPP_TAG_ZERO);
    const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
    return {code, text && *text ? text : ippErrorString(code)};
}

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

Connection::Connection(const Server& server, Watch& watch) : watch_(watch) {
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

Fault Connection::failed(http_status_t status) {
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

std::string queue_resource(const std::string& name) {
    return "/printers/" + name;
}

Request new_request(ipp_op_t op, const std::string& queue, const Server& server) {
    Request request(ippNewRequest(op));
    if (!queue.empty()) {
        std::array<char, HTTP_MAX_URI> uri{};
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                         "localhost", server.port, "/printers/%s", queue.c_str());
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.data());
    }
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 server.user.c_str());
    return request;
}

// A request about job `job` of `queue`.
Request job_request(ipp_op_t op, const std::string& queue, int job, const Server& server) {
    Request request = new_request(op, queue, server);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    return request;
}

// Asks for the queue's name, state and default paper only.
void ask_for_state(const Request& request) {
    static const char* const wanted[] = {"printer-name", "printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message", "media-default"};
    ippAddStrings(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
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

Queue queue_of(const Answer& answer, const std::string& asked) {
    ipp_t* const message = answer.get();
    Queue q;
    ipp_attribute_t* a = ippFindAttribute(message, "printer-name", IPP_TAG_ZERO);
    const char* name = a ? ippGetString(a, 0, nullptr) : nullptr;
    q.name = name && *name ? name : asked;
    if ((a = ippFindAttribute(message, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)))
        q.accepting = ippGetBoolean(a, 0);
    if ((a = ippFindAttribute(message, "printer-state", IPP_TAG_ENUM)))
        q.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
    if ((a = ippFindAttribute(message, "printer-state-message", IPP_TAG_ZERO))) {
        const char* said = ippGetString(a, 0, nullptr);
        if (said) q.message = said;
    }
    if ((a = ippFindAttribute(message, "media-default", IPP_TAG_ZERO))) {
        if (const auto paper = paper_of(ippGetString(a, 0, nullptr))) {
            q.paper_width_mm = paper->first;
            q.paper_length_mm = paper->second;
        }
    }
    return q;
}

}  // namespace detail

std::string address() {
    return detail::Server::current().address();
}

}  // namespace rt::print_server

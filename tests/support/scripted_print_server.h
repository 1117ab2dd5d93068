// A print server of a test's own that answers each IPP request as the test's script says, for the
// answers a real server gives only by chance: a job that ends between two questions, a server that
// keeps no finished jobs, one that hangs up once it has a whole document, one slow to answer one
// kind of request. It listens on a Unix socket in a temporary folder, reads each request whole (its
// body by its Content-Length or in chunks), hands the script its operation and job, and does as the
// script answers: an IPP answer (a status and the attributes the script adds), now or after a
// while; silence; or a hang-up. Every request heard is kept, in order, and so is a request whose
// connection ended before it was whole (a document cut short), marked so. While it lives, the
// requests of the thread that made it go to it (use() points another thread at it); its thread
// ends with the object, and no wait in it is longer than a poll of 20 ms.
#pragma once

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/local_listener.h"

namespace support {

class ScriptedPrintServer {
public:
    using Clock = std::chrono::steady_clock;

    // A request as the script hears it.
    struct Request {
        ipp_op_t operation = IPP_OP_CUPS_NONE;
        int job = 0;            // its job-id, 0 for none
        bool purge = false;     // a Cancel-Job that asks to purge the job
        std::size_t bytes = 0;  // of its body, the document included (for a cut one, what came)
        bool cut = false;       // its connection ended before the request was whole
    };

    // What the script does with a request.
    struct Reply {
        enum class Kind { Answer, Silence, HangUp };
        Kind kind = Kind::Answer;
        ipp_status_t status = IPP_STATUS_OK;
        std::function<void(ipp_t*)> attributes;  // adds the answer's attributes
        std::chrono::milliseconds after{0};      // the answer waits this long

        static Reply answer(ipp_status_t status = IPP_STATUS_OK, std::function<void(ipp_t*)> attributes = {},
                            std::chrono::milliseconds after = {}) {
            return {Kind::Answer, status, std::move(attributes), after};
        }
        // An answer with the job's number, as to Create-Job.
        static Reply job(int id) {
            return answer(IPP_STATUS_OK, [id](ipp_t* a) {
                ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", id);
                ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_HELD);
            });
        }
        // An answer with the job's state, as to Get-Job-Attributes.
        static Reply job_state(ipp_jstate_t state) {
            return answer(IPP_STATUS_OK, [state](ipp_t* a) {
                ippAddInteger(a, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", state);
            });
        }
        // An answer describing the queue `name`, idle or stopped, as to Get-Printer-Attributes.
        static Reply queue(const std::string& name, bool stopped = false,
                           std::chrono::milliseconds after = {}) {
            return answer(
                IPP_STATUS_OK,
                [name, stopped](ipp_t* a) {
                    ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.c_str());
                    ippAddBoolean(a, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
                    ippAddInteger(a, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state",
                                  stopped ? IPP_PSTATE_STOPPED : IPP_PSTATE_IDLE);
                    if (stopped)
                        ippAddString(a, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-state-message", nullptr,
                                     "Paused");
                },
                after);
        }
        static Reply silence() { return {Kind::Silence, IPP_STATUS_OK, {}, {}}; }
        static Reply hang_up() { return {Kind::HangUp, IPP_STATUS_OK, {}, {}}; }
    };

    using Script = std::function<Reply(const Request&)>;

    explicit ScriptedPrintServer(Script script) : script_(std::move(script)) {
        const std::string path = dir_.filePath(QStringLiteral("cups.sock")).toStdString();
        if (!dir_.isValid() || (fd_ = listen_at(path)) < 0) return;
        socket_ = path;
        serving_ = std::thread([this] { serve(); });
        use();
    }
    ~ScriptedPrintServer() {
        if (fd_ >= 0) cupsSetServer(nullptr);
        ending_ = true;
        if (serving_.joinable()) serving_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    ScriptedPrintServer(const ScriptedPrintServer&) = delete;
    ScriptedPrintServer& operator=(const ScriptedPrintServer&) = delete;

    bool listening() const { return fd_ >= 0; }
    // The socket, as the program's messages name the server.
    const std::string& socket() const { return socket_; }
    // The calling thread's print requests go here.
    void use() const {
        if (fd_ >= 0) cupsSetServer(socket_.c_str());
    }
    // The requests heard so far, in order.
    std::vector<Request> requests() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return heard_;
    }
    // Their operations alone.
    std::vector<ipp_op_t> operations() const {
        std::vector<ipp_op_t> out;
        for (const Request& r : requests()) out.push_back(r.operation);
        return out;
    }

private:
    struct Client {
        int fd = -1;
        std::string in;   // read, not yet a whole request
        std::string out;  // to write
        Clock::time_point out_at;
        bool continued = false;  // "100 Continue" sent for the request being read
        bool hang_up = false;
    };

    // The place just after the end of the first whole request in `in` (npos when it is not whole
    // yet), and its body, decoded (of a request in chunks not whole yet, its whole chunks).
    static std::size_t whole_request(const std::string& in, std::string& body, bool& expects_continue) {
        const std::size_t head_end = in.find("\r\n\r\n");
        if (head_end == std::string::npos) return std::string::npos;
        std::string head = in.substr(0, head_end + 2);
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expects_continue = head.find("expect: 100-continue") != std::string::npos;
        std::size_t at = head_end + 4;
        body.clear();
        if (head.find("transfer-encoding: chunked") != std::string::npos) {
            for (;;) {
                const std::size_t line_end = in.find("\r\n", at);
                if (line_end == std::string::npos) return std::string::npos;
                const std::size_t size = std::strtoul(in.c_str() + at, nullptr, 16);
                at = line_end + 2;
                if (size == 0) {
                    // Trailer lines up to an empty one.
                    for (;;) {
                        const std::size_t end = in.find("\r\n", at);
                        if (end == std::string::npos) return std::string::npos;
                        const bool last = end == at;
                        at = end + 2;
                        if (last) return at;
                    }
                }
                if (in.size() < at + size + 2) return std::string::npos;
                body.append(in, at, size);
                at += size + 2;
            }
        }
        const std::size_t length_at = head.find("content-length:");
        const std::size_t length =
            length_at == std::string::npos ? 0 : std::strtoul(head.c_str() + length_at + 15, nullptr, 10);
        if (in.size() < at + length) return std::string::npos;
        body.assign(in, at, length);
        return at + length;
    }

    // The request an IPP body holds.
    static Request read_request(const std::string& body, int& request_id) {
        Request r;
        r.bytes = body.size();
        struct Reader {
            const std::string* body;
            std::size_t at = 0;
        } reader{&body};
        ipp_t* ipp = ippNew();
        const ipp_state_t state = ippReadIO(
            &reader,
            [](void* from, ipp_uchar_t* into, size_t size) -> ssize_t {
                auto* rd = static_cast<Reader*>(from);
                const std::size_t n = std::min(size, rd->body->size() - rd->at);
                std::memcpy(into, rd->body->data() + rd->at, n);
                rd->at += n;
                return static_cast<ssize_t>(n);
            },
            1, nullptr, ipp);
        if (state != IPP_STATE_ERROR) {
            r.operation = ippGetOperation(ipp);
            request_id = ippGetRequestId(ipp);
            if (ipp_attribute_t* a = ippFindAttribute(ipp, "job-id", IPP_TAG_INTEGER))
                r.job = ippGetInteger(a, 0);
            if (ipp_attribute_t* a = ippFindAttribute(ipp, "purge-job", IPP_TAG_BOOLEAN))
                r.purge = ippGetBoolean(a, 0);
        }
        ippDelete(ipp);
        return r;
    }

    // The HTTP answer to a request, with the script's IPP answer.
    static std::string answer_bytes(const Reply& reply, int request_id) {
        ipp_t* answer = ippNew();
        ippSetVersion(answer, 2, 0);
        ippSetStatusCode(answer, reply.status);
        ippSetRequestId(answer, request_id);
        ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
        ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
                     "en");
        if (reply.attributes) reply.attributes(answer);
        std::string body;
        ippWriteIO(
            &body,
            [](void* into, ipp_uchar_t* data, size_t size) -> ssize_t {
                static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), size);
                return static_cast<ssize_t>(size);
            },
            1, nullptr, answer);
        ippDelete(answer);
        return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    // The requests whole in `c`'s input, answered as the script says.
    void answer(Client& c) {
        for (;;) {
            std::string body;
            bool expects_continue = false;
            const std::size_t end = whole_request(c.in, body, expects_continue);
            if (end == std::string::npos) {
                // A client that waits to be told to send its body is told so, once.
                if (expects_continue && !c.continued) {
                    c.out += "HTTP/1.1 100 Continue\r\n\r\n";
                    c.continued = true;
                }
                return;
            }
            c.in.erase(0, end);
            c.continued = false;
            int request_id = 1;
            const Request request = read_request(body, request_id);
            {
                const std::lock_guard<std::mutex> hold(lock_);
                heard_.push_back(request);
            }
            const Reply reply = script_(request);
            if (reply.kind == Reply::Kind::HangUp) {
                c.hang_up = true;
                return;
            }
            if (reply.kind == Reply::Kind::Silence) continue;
            c.out += answer_bytes(reply, request_id);
            c.out_at = std::max(c.out_at, Clock::now() + reply.after);
        }
    }

    // A request the client's end of the connection cut short, kept as far as it came.
    void note_cut(Client& c) {
        std::string body;
        bool expects_continue = false;
        if (c.in.empty() || whole_request(c.in, body, expects_continue) != std::string::npos || body.empty())
            return;
        int request_id = 1;
        Request request = read_request(body, request_id);
        request.cut = true;
        c.in.clear();
        const std::lock_guard<std::mutex> hold(lock_);
        heard_.push_back(request);
    }

    void serve() {
        std::vector<Client> clients;
        char buffer[64 * 1024];
        while (!ending_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd >= 0) clients.push_back({fd, {}, {}, Clock::now(), false, false});
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                Client& c = clients[i - 1];
                const ssize_t n = ::recv(c.fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
                if (n <= 0) {
                    c.hang_up = true;
                    note_cut(c);
                    continue;
                }
                c.in.append(buffer, static_cast<std::size_t>(n));
                answer(c);
            }
            const Clock::time_point now = Clock::now();
            std::erase_if(clients, [now](Client& c) {
                while (!c.out.empty() && now >= c.out_at) {
                    const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n <= 0) break;
                    c.out.erase(0, static_cast<std::size_t>(n));
                }
                if (!c.hang_up) return false;
                ::close(c.fd);
                return true;
            });
        }
        for (const Client& c : clients) ::close(c.fd);
    }

    Script script_;
    QTemporaryDir dir_;
    std::string socket_;
    int fd_ = -1;
    mutable std::mutex lock_;
    std::vector<Request> heard_;
    std::atomic<bool> ending_{false};
    std::thread serving_;
};

}  // namespace support

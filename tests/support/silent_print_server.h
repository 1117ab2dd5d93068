// Print servers of a test's own that answer badly, as a hung or overloaded server, one behind a
// link that drops what it is sent, one (or a proxy) that sends its answer a byte at a time, or a
// busy one that stalls in the middle of an answer:
// - Answer::Never: a socket that listens and never accepts. The system completes each connection
//   and takes what is written into its buffers; no answer ever comes.
// - Answer::Trickle: connections are accepted and read, and each is answered one byte every
//   100 ms, forever: the start of an HTTP answer, then a header line that never ends. The client
//   never waits long for its next byte and never has an answer.
// - Answer::Pause: every request is answered as a server with one queue, `office`, would answer
//   it (the queue, idle and taking jobs, and nothing else), but the answer's body comes 300 ms
//   after its head, as from a server that was busy between the two.
// Either on a Unix socket in a temporary folder, or over TCP on a loopback address (127.0.0.1
// unless another is asked for; a free port, or the one asked for). While it lives, this thread's
// print requests go to it. given_up() tells when the clients that came have cut their connections,
// so that a test can wait for a request's end instead of for the clock. kLongestPrintWait bounds a
// test's wait on what such a server holds up.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/print/print_server.h"

namespace support {

// What a test allows a wait on a print server that does not answer before it calls the wait
// endless: three times the longest the program's own bounds let it last (a connect, a document's
// answer and the two answers of the job's take-back, the take-back's bounds shorter than
// kAnswerMs). A wait the clock ends never comes near it, however busy the machine or slow the
// build; one the clock does not end runs past it (libcups waits for ever on a server that sends a
// byte now and then). A passing test never waits it out.
inline constexpr std::chrono::milliseconds kLongestPrintWait =
    3 * std::chrono::milliseconds(rt::print_server::kConnectMs + 3 * rt::print_server::kAnswerMs);

class SilentPrintServer {
public:
    enum class Kind { Socket, Tcp };
    enum class Answer { Never, Trickle, Pause };

    // `port` 0 takes a free one; `host` is a loopback address (both Tcp only).
    explicit SilentPrintServer(Kind kind, Answer answer = Answer::Never, int port = 0,
                               const std::string& host = "127.0.0.1") {
        if (kind == Kind::Socket) {
            const std::string path = dir_.filePath(QStringLiteral("cups.sock")).toStdString();
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            if (!dir_.isValid() || path.size() >= sizeof(a.sun_path)) return;
            std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
            fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
                close();
                return;
            }
            address_ = path;
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            if (::inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
                error_ = EINVAL;
                return;
            }
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            socklen_t size = sizeof(a);
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
                ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
                close();
                return;
            }
            // As the program names a server: the default port goes without its number.
            port_ = ntohs(a.sin_port);
            address_ = port_ == IPP_PORT ? host : host + ":" + std::to_string(port_);
        }
        if (::listen(fd_, SOMAXCONN) != 0) {
            close();
            return;
        }
        if (answer != Answer::Never) answerer_ = std::thread([this, answer] { serve(answer); });
        cupsSetServer(kind == Kind::Socket ? address_.c_str() : (host + ":" + std::to_string(port_)).c_str());
    }
    ~SilentPrintServer() {
        if (fd_ >= 0) cupsSetServer(nullptr);
        ending_ = true;
        if (answerer_.joinable()) answerer_.join();
        close();
    }
    SilentPrintServer(const SilentPrintServer&) = delete;
    SilentPrintServer& operator=(const SilentPrintServer&) = delete;

    bool listening() const { return fd_ >= 0; }
    // Why it does not listen: the system's error of the step that failed.
    int error() const { return error_; }
    // The server as the program's messages name it: the socket's path, or host[:port].
    const std::string& address() const { return address_; }

    // Waits until a client has come and every client that came has cut its connection, `within` at
    // most: true when so. A server that never accepts takes the connections in meanwhile to see
    // them end, reading what they send and answering nothing, which their clients cannot tell
    // from a queue of connections nobody takes.
    bool given_up(std::chrono::milliseconds within) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point until = Clock::now() + within;
        if (answerer_.joinable()) {
            while (!(came_ > 0 && gone_ == came_)) {
                if (Clock::now() >= until) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return true;
        }
        std::vector<int> open;
        int came = 0;
        char bytes[4096];
        while (!(came > 0 && open.empty()) && Clock::now() < until) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (int fd : open) fds.push_back({fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            for (std::size_t i = 1; i < fds.size(); ++i)
                if (fds[i].revents && cut(::recv(fds[i].fd, bytes, sizeof(bytes), MSG_DONTWAIT))) {
                    ::close(fds[i].fd);
                    open.erase(std::find(open.begin(), open.end(), fds[i].fd));
                }
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(fd_, nullptr, nullptr);
                if (fd >= 0) {
                    open.push_back(fd);
                    ++came;
                }
            }
        }
        for (int fd : open) ::close(fd);
        return came > 0 && open.empty();
    }

private:
    void close() {
        error_ = errno;
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Whether a read of what a client sent (`read` its result) found the connection cut.
    static bool cut(ssize_t read) {
        return read == 0 || (read < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    // The body of every answer of a Pause server: IPP, the request's success and the queue.
    static std::string queue_answer() {
        ipp_t* answer = ippNew();
        ippSetVersion(answer, 2, 0);
        ippSetStatusCode(answer, IPP_STATUS_OK);
        ippSetRequestId(answer, 1);
        ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
        ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr,
                     "en");
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "office");
        ippAddBoolean(answer, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        std::string bytes;
        ippWriteIO(
            &bytes,
            [](void* into, ipp_uchar_t* data, size_t size) -> ssize_t {
                static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), size);
                return static_cast<ssize_t>(size);
            },
            1, nullptr, answer);
        ippDelete(answer);
        return bytes;
    }

    // Accepts, reads what clients send and answers them as `answer` says, until the server goes.
    void serve(Answer answer) {
        using Clock = std::chrono::steady_clock;
        const std::string body = queue_answer();
        const std::string head =
            answer == Answer::Trickle
                ? "HTTP/1.1 200 OK\r\nX-Wait: "
                : "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n";
        struct Client {
            int fd;
            std::size_t said = 0;          // bytes of the answer sent
            bool asked = false;            // a request came
            Clock::time_point body_after;  // Pause: when the body goes
            bool gone = false;             // the client cut the connection
        };
        std::vector<Client> clients;
        char request[4096];
        Clock::time_point next_byte = Clock::now();
        while (!ending_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (const Client& c : clients) fds.push_back({c.fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 20);
            const Clock::time_point now = Clock::now();
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept(fd_, nullptr, nullptr);
                if (fd >= 0) {
                    clients.push_back({fd, 0, false, {}, false});
                    ++came_;
                }
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                Client& c = clients[i - 1];
                const ssize_t read = ::recv(c.fd, request, sizeof(request), MSG_DONTWAIT);
                if (cut(read)) {
                    c.gone = true;
                    continue;
                }
                if (read < 0 || c.asked) continue;
                // A request's first bytes: a Pause server sends the head of its answer now.
                c.asked = true;
                if (answer != Answer::Pause) continue;
                (void)::send(c.fd, head.data(), head.size(), MSG_NOSIGNAL);
                c.said = head.size();
                c.body_after = now + std::chrono::milliseconds(300);
            }
            for (Client& c : clients) {
                if (c.gone) continue;
                if (answer == Answer::Pause) {
                    if (c.asked && c.said == head.size() && now >= c.body_after) {
                        (void)::send(c.fd, body.data(), body.size(), MSG_NOSIGNAL);
                        // Ready for the next request on the same connection.
                        c.said = 0;
                        c.asked = false;
                    }
                } else if (now >= next_byte) {
                    const char byte = c.said < head.size() ? head[c.said] : 'x';
                    if (::send(c.fd, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1) ++c.said;
                }
            }
            if (answer == Answer::Trickle && now >= next_byte)
                next_byte = now + std::chrono::milliseconds(100);
            clients.erase(std::remove_if(clients.begin(), clients.end(),
                                         [this](const Client& c) {
                                             if (!c.gone) return false;
                                             ::close(c.fd);
                                             ++gone_;
                                             return true;
                                         }),
                          clients.end());
        }
        for (const Client& c : clients) ::close(c.fd);
    }

    QTemporaryDir dir_;
    int fd_ = -1;
    int error_ = 0;
    int port_ = 0;
    std::string address_;
    std::atomic<bool> ending_{false};
    std::atomic<int> came_{0};  // clients accepted, and those of them that cut their connection
    std::atomic<int> gone_{0};
    std::thread answerer_;
};

}  // namespace support

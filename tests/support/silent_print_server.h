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
// Either on a Unix socket in a temporary folder, or over TCP on 127.0.0.1 (a free port, or the one
// asked for). While it lives, this thread's print requests go to it.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace support {

class SilentPrintServer {
public:
    enum class Kind { Socket, Tcp };
    enum class Answer { Never, Trickle, Pause };

    // `port` 0 takes a free one (Tcp only).
    explicit SilentPrintServer(Kind kind, Answer answer = Answer::Never, int port = 0) {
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
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
            address_ = port_ == IPP_PORT ? "127.0.0.1" : "127.0.0.1:" + std::to_string(port_);
        }
        if (::listen(fd_, SOMAXCONN) != 0) {
            close();
            return;
        }
        if (answer != Answer::Never) answerer_ = std::thread([this, answer] { serve(answer); });
        cupsSetServer(kind == Kind::Socket ? address_.c_str()
                                           : ("127.0.0.1:" + std::to_string(port_)).c_str());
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
    // The server as the program's messages name it: the socket's path, or 127.0.0.1[:port].
    const std::string& address() const { return address_; }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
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
                if (fd >= 0) clients.push_back({fd, 0, false, {}});
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                Client& c = clients[i - 1];
                if (::recv(c.fd, request, sizeof(request), MSG_DONTWAIT) <= 0 || c.asked) continue;
                // A request's first bytes: a Pause server sends the head of its answer now.
                c.asked = true;
                if (answer != Answer::Pause) continue;
                (void)::send(c.fd, head.data(), head.size(), MSG_NOSIGNAL);
                c.said = head.size();
                c.body_after = now + std::chrono::milliseconds(300);
            }
            for (Client& c : clients) {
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
        }
        for (const Client& c : clients) ::close(c.fd);
    }

    QTemporaryDir dir_;
    int fd_ = -1;
    int port_ = 0;
    std::string address_;
    std::atomic<bool> ending_{false};
    std::thread answerer_;
};

}  // namespace support

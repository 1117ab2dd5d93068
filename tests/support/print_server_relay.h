// A relay between the program and a print server of the test's own (support::PrintServer): the
// program's requests go to the relay's socket, and the relay passes every byte on to the server's
// socket and every byte of the server's answers back, unchanged. What it adds is timing, around the
// moment a document is whole, which a test cannot reach from outside:
// - when_document_whole(hook): once the whole body of a Send-Document or Print-Job request has
//   come from the program, `hook` runs (on the relay's thread) before its last bytes go on. With
//   `[&] { server.suspend(); }` the server stops holding the whole document and answers nothing
//   until it is resumed, when it prints the job.
// - hold_answers(delay): the server's answer to such a request is held for `delay` after the
//   request's end came from the program, then passed on: a server slow to answer once it has the
//   document. Other operations can be named instead (a Get-Printer-Attributes, say).
//   hold_answers_until_released(at_least) holds it until the test calls release_answers() as well:
//   a server that answers once the test has done what it does while the answer is awaited, however
//   long that takes on a busy machine (the program's own bound on the answer still runs).
// - pass_cuts_inside_a_size_line(): a connection the program ends between two chunks of a request's
//   body reaches the server as one cut inside the next chunk's size line (its first digit passed on
//   before the end), as when a cut lands in the middle of the program's write of that line. A server
//   may take such an end for the body's end, and what it has for the whole document; a program's cut
//   between chunks is where the person's cancel lands, so a test meets that case every time rather
//   than once in hundreds.
// A request's body ends as HTTP says: after its Content-Length, or, sent in chunks (as the program
// sends documents, of a length not known in advance), at its chunk of length 0 and the empty line
// after it. While the relay lives, this thread's print requests go to it; after, to the server.
// Its thread ends with the object, and no wait in it is longer than a poll of 20 ms.
#pragma once

#include <cups/cups.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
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
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/local_listener.h"

namespace support {

class PrintServerRelay {
public:
    using Clock = std::chrono::steady_clock;

    // Relays to the print server listening on `server_socket`.
    explicit PrintServerRelay(std::string server_socket) : server_(std::move(server_socket)) {
        const std::string path = dir_.filePath(QStringLiteral("relay.sock")).toStdString();
        if (!dir_.isValid() || (fd_ = listen_at(path)) < 0) return;
        socket_ = path;
        relaying_ = std::thread([this] { relay(); });
        cupsSetServer(socket_.c_str());
    }
    ~PrintServerRelay() {
        if (fd_ >= 0) cupsSetServer(server_.c_str());
        ending_ = true;
        if (relaying_.joinable()) relaying_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    PrintServerRelay(const PrintServerRelay&) = delete;
    PrintServerRelay& operator=(const PrintServerRelay&) = delete;

    bool listening() const { return fd_ >= 0; }
    // The relay's socket, where this thread's requests go: the server's address in messages.
    const std::string& socket() const { return socket_; }

    // `hook` runs once the whole body of each Send-Document or Print-Job request has come, before
    // its last bytes go on to the server.
    void when_document_whole(std::function<void()> hook) {
        const std::lock_guard<std::mutex> hold(lock_);
        hook_ = std::move(hook);
    }
    // The server's answer to each request of `operations` waits `delay` after the request's end.
    void hold_answers(std::chrono::milliseconds delay,
                      std::vector<ipp_op_t> operations = {IPP_OP_SEND_DOCUMENT, IPP_OP_PRINT_JOB}) {
        const std::lock_guard<std::mutex> hold(lock_);
        delay_ = delay;
        held_ = std::move(operations);
    }
    // The server's answer to each Send-Document or Print-Job request waits `at_least` after the
    // request's end, and until release_answers().
    void hold_answers_until_released(std::chrono::milliseconds at_least = {}) {
        hold_answers(at_least);
        until_released_ = true;
    }
    // Held answers go on once their delay is over, from now on.
    void release_answers() { released_ = true; }
    // A connection the program ends between two chunks of a body reaches the server as one cut
    // inside the next chunk's size line.
    void pass_cuts_inside_a_size_line() { cut_inside_size_line_ = true; }
    // Requests of `operation` whose end has come from the program (and gone on to the server).
    int requests(ipp_op_t operation) const {
        const std::lock_guard<std::mutex> hold(lock_);
        return static_cast<int>(std::count(ended_.begin(), ended_.end(), operation));
    }

private:
    // One way of a connection: bytes read from `from`, waiting to be written to `to`.
    struct Way {
        int from = -1, to = -1;
        std::string pending;
        bool ended = false;    // `from` said no more
        bool shut = false;     // and `to` was told so
        bool holding = false;  // what is read waits until `due` (and the release, with `until_released`)
        Clock::time_point due;
        bool until_released = false;
    };

    // What is known of the requests on a connection, read from the program's bytes as they pass.
    struct Requests {
        enum class Part { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer };
        Part part = Part::Head;
        std::string line;      // the head, or the line being read
        bool chunked = false;  // the body comes in chunks
        std::size_t left = 0;  // bytes of the body (Length) or the chunk (ChunkData) to come
        std::string ipp;       // the body's first bytes, up to the operation's code
        int operation = -1;    // the request's IPP operation, once known
        std::string withheld;  // read, not passed on yet
    };

    struct Link {
        Way up, down;  // program → server, server → program
        Requests requests;
    };

    // Reads the program's next byte into `r`; true when it ends a request.
    static bool request_step(Requests& r, char c) {
        switch (r.part) {
            case Requests::Part::Head:
                r.line += c;
                if (!r.line.ends_with("\r\n\r\n")) return false;
                r.ipp.clear();
                r.operation = -1;
                r.chunked = contains(r.line, "transfer-encoding: chunked");
                r.left = r.chunked ? 0 : content_length(r.line);
                r.line.clear();
                r.part = r.chunked ? Requests::Part::ChunkSize : Requests::Part::Length;
                if (r.chunked || r.left > 0) return false;
                r.part = Requests::Part::Head;
                return true;
            case Requests::Part::Length:
                body(r, c);
                if (--r.left > 0) return false;
                r.part = Requests::Part::Head;
                return true;
            case Requests::Part::ChunkSize:
                r.line += c;
                if (!r.line.ends_with("\r\n")) return false;
                r.left = std::strtoul(r.line.c_str(), nullptr, 16);
                r.line.clear();
                r.part = r.left == 0 ? Requests::Part::Trailer : Requests::Part::ChunkData;
                return false;
            case Requests::Part::ChunkData:
                body(r, c);
                if (--r.left == 0) r.part = Requests::Part::ChunkEnd;
                return false;
            case Requests::Part::ChunkEnd:
                r.line += c;
                if (!r.line.ends_with("\r\n")) return false;
                r.line.clear();
                r.part = Requests::Part::ChunkSize;
                return false;
            case Requests::Part::Trailer:
                r.line += c;
                if (!r.line.ends_with("\r\n")) return false;
                const bool end = r.line == "\r\n";
                r.line.clear();
                if (end) r.part = Requests::Part::Head;
                return end;
        }
        return false;
    }
    // A byte of a request's body: its IPP operation is in the third and fourth.
    static void body(Requests& r, char c) {
        if (r.ipp.size() >= 4) return;
        r.ipp += c;
        if (r.ipp.size() == 4)
            r.operation = (static_cast<unsigned char>(r.ipp[2]) << 8) | static_cast<unsigned char>(r.ipp[3]);
    }
    static bool contains(std::string head, const std::string& what) {
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return head.find(what) != std::string::npos;
    }
    static std::size_t content_length(std::string head) {
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto at = head.find("content-length:");
        return at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    }

    // Writes what `way` may write now; false when `to` is gone.
    bool flush(Way& way, Clock::time_point now) const {
        if (way.holding && (now < way.due || (way.until_released && !released_))) return true;
        way.holding = false;
        while (!way.pending.empty()) {
            const ssize_t n =
                ::send(way.to, way.pending.data(), way.pending.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
            way.pending.erase(0, static_cast<std::size_t>(n));
        }
        if (way.ended && !way.shut) {
            ::shutdown(way.to, SHUT_WR);
            way.shut = true;
        }
        return true;
    }

    // The program's bytes, passed on; at a request's end the hook runs before its last bytes go (a
    // chunk's size line may be the body's last, so it waits until it is read whole: the server must
    // not see the body's end before the hook has run), and the answer is held.
    void from_program(Link& link, const char* data, std::size_t size) {
        Requests& r = link.requests;
        for (std::size_t i = 0; i < size; ++i) {
            r.withheld += data[i];
            if (!request_step(r, data[i])) {
                // A chunk's size line is withheld while it is read (the body's last chunk, of
                // size 0, until the request's end), never the end of the chunk before it.
                const bool in_size_line = r.part == Requests::Part::ChunkSize && !r.line.empty();
                if (!in_size_line && r.part != Requests::Part::Trailer) {
                    link.up.pending += r.withheld;
                    r.withheld.clear();
                }
                continue;
            }
            std::string last = std::move(r.withheld);
            r.withheld.clear();
            if (!r.chunked) {
                link.up.pending += last.substr(0, last.size() - 1);
                last.erase(0, last.size() - 1);
            }
            const int operation = r.operation;
            std::function<void()> hook;
            bool held = false;
            std::chrono::milliseconds delay{};
            {
                const std::lock_guard<std::mutex> hold(lock_);
                if (operation == IPP_OP_SEND_DOCUMENT || operation == IPP_OP_PRINT_JOB) hook = hook_;
                held = std::find(held_.begin(), held_.end(), operation) != held_.end();
                delay = delay_;
            }
            (void)flush(link.up, Clock::now());
            if (hook) hook();
            link.up.pending += last;
            if (held) {
                link.down.holding = true;
                link.down.due = Clock::now() + delay;
                link.down.until_released = until_released_;
            }
            const std::lock_guard<std::mutex> hold(lock_);
            ended_.push_back(static_cast<ipp_op_t>(operation));
        }
    }

    // Reads what `way` has to read; at its end, what was withheld goes on all the same.
    void read(Link& link, Way& way) {
        char buffer[64 * 1024];
        const ssize_t n = ::recv(way.from, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            way.ended = true;
            if (&way != &link.up) return;
            Requests& r = link.requests;
            const bool between_chunks = r.part == Requests::Part::ChunkSize && r.line.empty();
            way.pending += std::exchange(r.withheld, {});
            if (between_chunks && cut_inside_size_line_) way.pending += '8';
        } else if (&way == &link.up) {
            from_program(link, buffer, static_cast<std::size_t>(n));
        } else {
            way.pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    void relay() {
        std::vector<std::unique_ptr<Link>> links;
        while (!ending_) {
            std::vector<pollfd> fds{{fd_, POLLIN, 0}};
            for (const auto& l : links) {
                // A way that has ended is left out (a negative descriptor), or its hang-up would wake
                // the poll at once, again and again.
                fds.push_back({l->up.ended ? -1 : l->up.from, POLLIN, 0});
                fds.push_back({l->down.ended ? -1 : l->down.from, POLLIN, 0});
            }
            ::poll(fds.data(), fds.size(), 20);
            const Clock::time_point now = Clock::now();
            if (fds[0].revents & POLLIN) {
                const int program = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (program >= 0) {
                    const int server = connect_server();
                    if (server < 0) {
                        ::close(program);
                    } else {
                        auto l = std::make_unique<Link>();
                        l->up.from = l->down.to = program;
                        l->up.to = l->down.from = server;
                        links.push_back(std::move(l));
                    }
                }
            }
            for (std::size_t i = 0; i + 1 < fds.size() && i / 2 < links.size(); i += 2) {
                Link& l = *links[i / 2];
                if (fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) read(l, l.up);
                if (fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) read(l, l.down);
            }
            std::erase_if(links, [this, now](const std::unique_ptr<Link>& l) {
                const bool up = flush(l->up, now), down = flush(l->down, now);
                // Both ways over and written, or one of the ends gone.
                if (up && down && !(l->up.shut && l->down.shut)) return false;
                ::close(l->up.from);
                ::close(l->up.to);
                return true;
            });
        }
        for (const auto& l : links) {
            ::close(l->up.from);
            ::close(l->up.to);
        }
    }

    int connect_server() const {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (server_.size() >= sizeof(a.sun_path)) return -1;
        std::memcpy(a.sun_path, server_.c_str(), server_.size() + 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    const std::string server_;
    QTemporaryDir dir_;
    std::string socket_;
    int fd_ = -1;
    mutable std::mutex lock_;
    std::function<void()> hook_;
    std::chrono::milliseconds delay_{0};
    std::vector<ipp_op_t> held_;
    std::vector<ipp_op_t> ended_;
    std::atomic<bool> until_released_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> cut_inside_size_line_{false};
    std::atomic<bool> ending_{false};
    std::thread relaying_;
};

}  // namespace support

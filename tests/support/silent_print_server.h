// A print server that takes connections and never answers, as a hung or overloaded server, or one
// behind a link that drops what it is sent: a socket that listens and never accepts, either a Unix
// socket in a temporary folder or TCP on 127.0.0.1. The system completes each connection and takes
// what is written into its buffers; no answer ever comes. While it lives, this thread's print
// requests go to it.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <string>

namespace support {

class SilentPrintServer {
public:
    enum class Kind { Socket, Tcp };

    explicit SilentPrintServer(Kind kind) {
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
            socklen_t size = sizeof(a);
            fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
                ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
                close();
                return;
            }
            address_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
        }
        if (::listen(fd_, SOMAXCONN) != 0) {
            close();
            return;
        }
        cupsSetServer(address_.c_str());
    }
    ~SilentPrintServer() {
        if (fd_ >= 0) cupsSetServer(nullptr);
        close();
    }
    SilentPrintServer(const SilentPrintServer&) = delete;
    SilentPrintServer& operator=(const SilentPrintServer&) = delete;

    bool listening() const { return fd_ >= 0; }
    // The server as the program's messages name it: the socket's path, or 127.0.0.1:port.
    const std::string& address() const { return address_; }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    QTemporaryDir dir_;
    int fd_ = -1;
    std::string address_;
};

}  // namespace support

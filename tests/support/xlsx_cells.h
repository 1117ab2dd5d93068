// Reads an .xlsx file back through openpyxl (tests/support/read_xlsx.py, run by the system Python
// that Debian's python3-openpyxl installs into), a reader independent of
// the program's writers: each cell's type as a spreadsheet program sees it, its number format and
// its value. Plain C++, usable from every test layer.
//
// Python with openpyxl takes a third of a second of processor time to start, far more than a test's
// workbook takes to read, so a test process starts the reader once, at its first file, and hands it
// every file after (read_xlsx.py --serve). The reader ends with the test process, which holds the
// only end of the connection it reads from; a process made by fork starts one of its own.
#pragma once

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/wait.h"

extern char** environ;

#ifndef QUOVANE_TEST_SUPPORT
#define QUOVANE_TEST_SUPPORT QUOVANE_FIXTURES "/../support"
#endif

namespace xlsx_cells {

struct Cell {
    char type = 0;       // 'n' number, 's' text, 'd' date or time, 'b' boolean
    std::string format;  // number format code ("General" for none)
    std::string value;   // numbers as Python prints them, dates "yyyy-mm-dd[ hh:mm:ss]", times "hh:mm:ss"
    friend bool operator==(const Cell&, const Cell&) = default;
};
using Sheet = std::map<std::pair<int, int>, Cell>;  // (row, column), 0-based

inline std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The reader of this process, started at its first file.
class Reader {
public:
    Reader() = default;
    ~Reader() { stop(); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The reader's lines for `path` up to its "END", or nullopt (and why in `why`) when there is
    // no reader or it gave no whole answer within a minute (it is then stopped, and the next file
    // starts another).
    std::optional<std::string> answer(const std::string& path, std::string& why) {
        if (owner_ != ::getpid()) {
            // Not this process's (a copy made by fork): left to the process that started it.
            connection_ = -1;
            pid_ = -1;
        }
        if (connection_ < 0 && !start(why)) return std::nullopt;
        const std::string asked = path + "\n";
        for (std::size_t sent = 0; sent < asked.size();) {
            const ssize_t n = ::send(connection_, asked.data() + sent, asked.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                why = "the reader took no file";
                stop();
                return std::nullopt;
            }
            sent += static_cast<std::size_t>(n);
        }
        std::string got;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (got.size() < 4 || got.compare(got.size() - 4, 4, "END\n") != 0 ||
               (got.size() > 4 && got[got.size() - 5] != '\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd ready{connection_, POLLIN, 0};
            char buffer[4096];
            const ssize_t n = left.count() > 0 && ::poll(&ready, 1, static_cast<int>(left.count())) > 0
                                  ? ::recv(connection_, buffer, sizeof buffer, 0)
                                  : -1;
            if (n <= 0) {
                why = "the reader gave no whole answer: " + got;
                stop();
                return std::nullopt;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        got.resize(got.size() - 4);
        return got;
    }

private:
    bool start(std::string& why) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            why = "no connection to a reader";
            return false;
        }
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, ends[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&files, ends[1], STDOUT_FILENO);
        std::string python = "/usr/bin/python3", script = QUOVANE_TEST_SUPPORT "/read_xlsx.py",
                    serve = "--serve";
        char* argv[] = {python.data(), script.data(), serve.data(), nullptr};
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, argv[0], &files, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        ::close(ends[1]);
        if (error != 0) {
            ::close(ends[0]);
            why = "python3 did not start";
            return false;
        }
        connection_ = ends[0];
        pid_ = pid;
        owner_ = ::getpid();
        return true;
    }
    // Closes the connection, which ends the reader, and waits a moment for its end.
    void stop() {
        if (connection_ >= 0) ::close(connection_);
        connection_ = -1;
        if (pid_ > 0) support::reap(pid_, std::chrono::seconds(10));
        pid_ = -1;
    }

    int connection_ = -1;
    pid_t pid_ = -1;
    pid_t owner_ = -1;
};

// The cells of the first worksheet, or nullopt when the file cannot be read.
inline std::optional<Sheet> read(const std::string& path) {
    static std::mutex one_at_a_time;
    static Reader reader;
    const std::lock_guard<std::mutex> hold(one_at_a_time);
    std::string why = "a path with a line break";
    const std::optional<std::string> answered =
        path.find('\n') == std::string::npos ? reader.answer(path, why) : std::nullopt;
    if (!answered || answered->starts_with("ERROR\t")) {
        std::fprintf(stderr, "read_xlsx.py failed: %s\n", answered ? answered->c_str() : why.c_str());
        return std::nullopt;
    }
    const std::string& output = *answered;
    Sheet sheet;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::vector<std::string> f;
        for (std::size_t from = at;;) {
            const std::size_t tab = output.find('\t', from);
            if (tab == std::string::npos || tab > end) {
                f.push_back(output.substr(from, end - from));
                break;
            }
            f.push_back(output.substr(from, tab - from));
            from = tab + 1;
        }
        if (f.size() != 5) return std::nullopt;
        sheet[{std::stoi(f[0]), std::stoi(f[1])}] =
            Cell{f[2].empty() ? '?' : f[2][0], unescape(f[3]), unescape(f[4])};
        at = end + 1;
    }
    return sheet;
}

}  // namespace xlsx_cells

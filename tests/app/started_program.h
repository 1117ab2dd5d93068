// A program started by a test of tests/app, watched from outside as a desktop session or a shell
// sees it: the program as built (app/quovane) on a data folder of its own, or this test program
// run again for a part of a case that needs a process of its own; without a display or on a desktop
// of the test's own (Xvfb, x_display.h). It is waited for as long as it lives and works, however
// slowly a busy machine starts it; its end, once asked, within several times the end's own bound.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/x_display.h"
#include "runtime/print/print_server.h"

extern char** environ;

namespace app_test {

// How long the program's end may take once asked: several times its own bound (the take-back of
// the print jobs), for the exit of a sanitizer build on a busy machine.
inline constexpr std::chrono::milliseconds kEndBound{10 * rt::print_server::kFinishTakeBacksMs};
// A program that has used no processor time for this long is stuck, not slow.
inline constexpr std::chrono::seconds kStuck{60};
// A start on a busy machine is waited for this long at most.
inline constexpr std::chrono::minutes kLongest{10};

// Variables of the environment a started program gets besides this process's: a value replaces
// this process's, nullopt leaves the variable out.
using Environment = std::map<std::string, std::optional<std::string>>;

// No display at all: none of the window system's variables.
inline const Environment kNoDisplay{
    {"QT_QPA_PLATFORM", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};

// A command line as it stands, the program first.
struct Command {
    std::vector<std::string> args;
};

// A program started with its stdout and stderr kept in files of the test's folder `dir`. It finds
// the end's signals as a desktop session hands them over, whatever this process was started with
// (a shell's background job ignores SIGINT).
class StartedProgram {
public:
    // The program as built, with `--data-dir DIR/data` and `more` options.
    explicit StartedProgram(const QTemporaryDir& dir, const std::vector<std::string>& more = {},
                            const Environment& env = {})
        : StartedProgram(dir, Command{built(dir, more)}, env) {}
    StartedProgram(const QTemporaryDir& dir, Command command, const Environment& env)
        : stdout_(dir.filePath(QStringLiteral("stdout")).toStdString()),
          stderr_(dir.filePath(QStringLiteral("stderr")).toStdString()) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, stdout_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t plain;
        sigemptyset(&plain);
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&plain, signal);
        posix_spawnattr_setsigdefault(&attributes, &plain);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::vector<char*> argv;
        for (std::string& a : command.args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (value) environment.push_back(name + "=" + *value);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &files, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
    }
    ~StartedProgram() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
        }
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // Whether it catches SIGTERM, SIGHUP and SIGINT (its frame is open): from /proc, its caught
    // signals.
    bool catches_end_signals() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            unsigned long long wanted = 0;
            for (int signal : {SIGTERM, SIGHUP, SIGINT}) wanted |= 1ull << (signal - 1);
            return (caught & wanted) == wanted;
        }
        return false;
    }
    void send(int signal) const { ::kill(pid_, signal); }

    // Whether `done` came to hold while the program lives and works: false once it has ended
    // (ended() then says so), when it has used no processor time for kStuck, or after kLongest.
    bool while_it_works(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        auto last_work = start;
        long long worked = -1;
        while (!done()) {
            if (reaped()) return false;
            const auto now = std::chrono::steady_clock::now();
            if (const long long t = processor_time(); t != worked) {
                worked = t;
                last_work = now;
            }
            if (now - last_work > kStuck || now - start > kLongest) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // Whether it ended by itself while it worked (its wait status then in status()).
    bool ends_by_itself() {
        (void)while_it_works([] { return false; });
        return ended_;
    }
    // Whether it ended within `most`; its wait status then in status().
    bool ends_within(std::chrono::milliseconds most) {
        const auto until = std::chrono::steady_clock::now() + most;
        while (!reaped()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    bool ended() const { return ended_; }
    int status() const { return status_; }
    // Whether it has ended with exit status `code`.
    bool exited_with(int code) const { return ended_ && WIFEXITED(status_) && WEXITSTATUS(status_) == code; }
    std::string said() const { return read(stderr_); }
    std::string printed() const { return read(stdout_); }
    // For a failure: whether it still runs or how it ended, and what it said.
    std::string told() const {
        std::string how = "it still runs";
        if (ended_ && WIFEXITED(status_)) how = "it exited with " + std::to_string(WEXITSTATUS(status_));
        if (ended_ && WIFSIGNALED(status_))
            how = "it was ended by signal " + std::to_string(WTERMSIG(status_));
        return how + "; stderr:\n" + said();
    }

private:
    static std::vector<std::string> built(const QTemporaryDir& dir, const std::vector<std::string>& more) {
        std::vector<std::string> args{QUOVANE_PROGRAM, "--data-dir",
                                      dir.filePath(QStringLiteral("data")).toStdString()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool reaped() {
        if (!ended_ && pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
        return ended_;
    }
    // Its processor time so far, in clock ticks (user and system; -1 when it cannot be read).
    long long processor_time() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(in, line);
        const std::size_t after_name = line.rfind(')');
        if (after_name == std::string::npos) return -1;
        std::istringstream fields(line.substr(after_name + 2));
        std::string field;
        long long user = 0;
        long long system = 0;
        // State is the 3rd field of the line, user and system time the 14th and 15th.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stoll(field);
            if (i == 15) system = std::stoll(field);
        }
        return user + system;
    }

    std::string stdout_;
    std::string stderr_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// A desktop of the test's own for the program: the window system's view of what it shows.
class OwnDesktop {
public:
    OwnDesktop() : server_(std::chrono::minutes(1)), desktop_(server_.display()) {
        std::ofstream(passed_over_.toStdString()) << "leak:libdbus-1.so\n";
    }

    // Whether Xvfb runs and takes the test's connection.
    bool ready() const { return desktop_.connected() && files_.isValid(); }
    // ":N".
    const std::string& display() const { return server_.display(); }
    // The server's process, for a test that ends it under the program.
    pid_t server() const { return server_.pid(); }
    // What puts the program on it. What a library of the desktop's keeps to the process's end (the
    // session bus's client) is no leak of the program's: a sanitizer build passes over it.
    Environment environment() const {
        const QByteArray earlier = qgetenv("LSAN_OPTIONS");
        return {{"DISPLAY", server_.display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"LSAN_OPTIONS", earlier.toStdString() + (earlier.isEmpty() ? "" : ":") +
                                     "suppressions=" + passed_over_.toStdString()}};
    }
    // Waits while `program` works until a window titled `title` is on the screen and `also` holds;
    // that window, or 0.
    xcb_window_t shown(
        StartedProgram& program, const std::string& title,
        const std::function<bool()>& also = [] { return true; }) {
        std::vector<xcb_window_t> found;
        const bool seen = program.while_it_works([&] {
            found = desktop_.shown_titled(title);
            return !found.empty() && also();
        });
        return seen ? found[0] : 0;
    }
    void ask_to_close(xcb_window_t w) { desktop_.ask_to_close(w); }

private:
    const x_display::Xvfb server_;
    x_display::Desktop desktop_;
    const QTemporaryDir files_;
    const QString passed_over_ = files_.filePath(QStringLiteral("desktop-leaks.supp"));
};

}  // namespace app_test

// The program as built (app/quovane), started on a data folder of its own, without a display or on
// a desktop of the test's own (Xvfb):
//   - ended by the signals a logout, a shutdown, `kill` or a terminal's Ctrl+C sends, it catches
//     them once its frame is open, runs its end and ends as the signal that asked the end ends a
//     program;
//   - closed by the clerk through the window system, it ends with 0;
//   - a start that fails says why, and on a desktop in a box that it waits for; without a display
//     it shows none and ends at once.
// What its end does (the frame's close, the take-back of the print jobs) is host::run_program's,
// tested in tests/host/program_end_test.cpp. The program is waited for as long as it lives and
// works, however slowly a busy machine starts it; its end, once asked, within several times the
// end's own bound.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/x_display.h"
#include "host/launcher.h"
#include "runtime/print/print_server.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;

// How long the program's end may take once asked: several times its own bound (the take-back of
// the print jobs), for the exit of a sanitizer build on a busy machine.
constexpr milliseconds kEndBound{10 * rt::print_server::kFinishTakeBacksMs};
// A program that has used no processor time for this long is stuck, not slow.
constexpr std::chrono::seconds kStuck{60};
// A start on a busy machine is waited for this long at most.
constexpr std::chrono::minutes kLongest{10};

// The program started with `--data-dir DIR` and `more` options, its stderr kept in a file of the
// folder, with `env` in its environment besides this process's. It finds the end's signals as a
// desktop session hands them over, whatever this process was started with (a shell's background
// job ignores SIGINT).
class StartedProgram {
public:
    explicit StartedProgram(const QTemporaryDir& dir, const std::vector<std::string>& more = {},
                            const std::map<std::string, std::string>& env = {})
        : data_(dir.filePath(QStringLiteral("data")).toStdString()),
          stderr_(dir.filePath(QStringLiteral("stderr")).toStdString()) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t plain;
        sigemptyset(&plain);
        for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&plain, signal);
        posix_spawnattr_setsigdefault(&attributes, &plain);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> args{QUOVANE_PROGRAM, "--data-dir", data_};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
        }
        for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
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
            std::this_thread::sleep_for(milliseconds(50));
        }
        return true;
    }
    // Whether it ended within `most`; its wait status then in status().
    bool ends_within(milliseconds most) {
        const auto until = std::chrono::steady_clock::now() + most;
        while (!reaped()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(milliseconds(20));
        }
        return true;
    }
    bool ended() const { return ended_; }
    int status() const { return status_; }
    std::string said() const {
        std::ifstream in(stderr_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // For a failure: whether it still runs, and what it said.
    std::string told() const {
        return (ended_ ? "it has ended; stderr:\n" : "it still runs; stderr:\n") + said();
    }

private:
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

    std::string data_;
    std::string stderr_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

TEST(TheProgramAsBuilt, EndsAsTheSignalThatAskedItsEndDid) {
    struct Case {
        const char* name;
        std::vector<int> sent;
        // The signals it may end by: of two pending at once, the system hands the lower-numbered
        // one over first, whichever was sent first, and that one asked the end.
        std::vector<int> ends_by;
    };
    const Case cases[] = {
        {"SIGTERM (a shutdown, kill)", {SIGTERM}, {SIGTERM}},
        {"SIGHUP (its terminal or session gone)", {SIGHUP}, {SIGHUP}},
        {"SIGINT (a terminal's Ctrl+C)", {SIGINT}, {SIGINT}},
        {"SIGTERM and SIGHUP at once, as systemd ends a session", {SIGTERM, SIGHUP}, {SIGTERM, SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StartedProgram program(dir);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(program.while_it_works([&program] { return program.catches_end_signals(); }))
            << "it did not catch the end's signals\n"
            << program.told();
        for (int signal : c.sent) program.send(signal);
        ASSERT_TRUE(program.ends_within(kEndBound)) << program.told();
        EXPECT_TRUE(WIFSIGNALED(program.status())) << program.told();
        EXPECT_THAT(c.ends_by, testing::Contains(WTERMSIG(program.status())));
    }
}

// A desktop of the test's own for the program: the window system's view of what it shows.
class OwnDesktop {
public:
    OwnDesktop() : server_(std::chrono::minutes(1)), desktop_(server_.display()) {
        std::ofstream(passed_over_.toStdString()) << "leak:libdbus-1.so\n";
    }

    // Whether Xvfb runs and takes the test's connection.
    bool ready() const { return desktop_.connected() && files_.isValid(); }
    // What puts the program on it. What a library of the desktop's keeps to the process's end (the
    // session bus's client) is no leak of the program's: a sanitizer build passes over it.
    std::map<std::string, std::string> environment() const {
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

// On a desktop: the frame's close box, through the window system, ends the program with 0 (no
// signal asked the end).
TEST(TheProgramAsBuilt, ClosedByTheClerkItEndsWithZero) {
    OwnDesktop desktop;
    ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    StartedProgram program(dir, {}, desktop.environment());
    ASSERT_TRUE(program.started());
    const xcb_window_t frame =
        desktop.shown(program, "Selbrin", [&] { return program.catches_end_signals(); });
    ASSERT_NE(frame, 0u) << "its frame did not show\n" << program.told();
    desktop.ask_to_close(frame);
    ASSERT_TRUE(program.ends_within(kEndBound)) << program.told();
    ASSERT_TRUE(WIFEXITED(program.status())) << program.told();
    EXPECT_EQ(WEXITSTATUS(program.status()), 0) << program.told();
}

// A start that fails (a wrong --db) says why on stderr and ends with its code; on a desktop it says
// so in a box too, titled 食品安全台账, and ends once the clerk has closed the box. Without a display
// there is nobody to answer a box: it shows none.
TEST(TheProgramAsBuilt, SaysWhyItCouldNotStartInABoxOnADesktopOnly) {
    const std::vector<std::string> wrong_db{"--db", "mysql:quovane"};
    const std::string why = "--db 应为 sqlite:路径 或 odbc:连接串";
    {
        SCOPED_TRACE("without a display");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StartedProgram program(dir, wrong_db, {{"QT_QPA_PLATFORM", "offscreen"}});
        ASSERT_TRUE(program.started());
        (void)program.while_it_works([] { return false; });
        EXPECT_TRUE(program.ended()) << "it did not end by itself (a box nobody can see?)\n"
                                     << program.told();
        EXPECT_TRUE(program.ended() && WIFEXITED(program.status()) &&
                    WEXITSTATUS(program.status()) == host::kExitUsage)
            << program.told();
        EXPECT_THAT(program.said(), testing::HasSubstr(why));
    }
    {
        SCOPED_TRACE("on a desktop");
        OwnDesktop desktop;
        ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StartedProgram program(dir, wrong_db, desktop.environment());
        ASSERT_TRUE(program.started());
        const xcb_window_t box = desktop.shown(program, host::kDefaultAppTitle);
        ASSERT_NE(box, 0u) << "no box showed\n" << program.told();
        EXPECT_THAT(program.said(), testing::HasSubstr(why));
        desktop.ask_to_close(box);
        ASSERT_TRUE(program.ends_within(kEndBound)) << program.told();
        ASSERT_TRUE(WIFEXITED(program.status())) << program.told();
        EXPECT_EQ(WEXITSTATUS(program.status()), host::kExitUsage);
    }
}

}  // namespace

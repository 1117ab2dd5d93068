// The program as built (app/quovane), started without a display on a data folder of its own and
// ended by the signals a logout, a shutdown or `kill` sends: it catches them once its frame is open,
// runs its end, and ends as the signal that asked the end ends a program, within a few seconds. What
// its end does (the frame's close, the take-back of the print jobs) is host::run_program's, tested
// in tests/host/program_end_test.cpp.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/wait.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;

// The program started with `--data-dir DIR`, its stderr kept in a file of the folder.
class StartedProgram {
public:
    explicit StartedProgram(const QTemporaryDir& dir)
        : data_(dir.filePath(QStringLiteral("data")).toStdString()),
          stderr_(dir.filePath(QStringLiteral("stderr")).toStdString()) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        std::string program = QUOVANE_PROGRAM;
        std::string option = "--data-dir";
        std::vector<char*> argv{program.data(), option.data(), data_.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &files, nullptr, argv.data(), environ) != 0) pid_ = -1;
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
    // Whether it catches SIGTERM and SIGHUP (its frame is open): from /proc, its caught signals.
    bool catches_end_signals() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            const unsigned long long wanted = (1ull << (SIGTERM - 1)) | (1ull << (SIGHUP - 1));
            return (caught & wanted) == wanted;
        }
        return false;
    }
    void send(int signal) const { ::kill(pid_, signal); }
    // Whether it ended within `most`; its wait status then in status().
    bool ends_within(milliseconds most) {
        ended_ = support::eventually([this] { return ::waitpid(pid_, &status_, WNOHANG) == pid_; }, most);
        return ended_;
    }
    int status() const { return status_; }
    std::string said() const {
        std::ifstream in(stderr_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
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
        {"SIGTERM and SIGHUP at once, as systemd ends a session", {SIGTERM, SIGHUP}, {SIGTERM, SIGHUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        StartedProgram program(dir);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(
            support::eventually([&program] { return program.catches_end_signals(); }, milliseconds(30000)))
            << program.said();
        for (int signal : c.sent) program.send(signal);
        ASSERT_TRUE(program.ends_within(milliseconds(10000))) << program.said();
        EXPECT_TRUE(WIFSIGNALED(program.status())) << program.said();
        EXPECT_THAT(c.ends_by, testing::Contains(WTERMSIG(program.status())));
    }
}

}  // namespace

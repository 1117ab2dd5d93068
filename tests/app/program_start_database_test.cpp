// The program as built, started by a user who may not write its database's folder or the database
// itself (made by another account, as a store's files often are): it ends with the database's exit
// code before any window and says on stderr what stands in its way, in the clerk's words, never that
// a sound file is damaged. Started under a limit on the size of its files, it says so too. Started
// with a display that shows nothing, so no box waits for an answer.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "runtime/sql/transaction.h"
#include "support/file_conditions.h"
#include "support/files.h"

extern char** environ;

namespace {

// A start on a busy machine (a sanitizer build among others) is waited for this long at most.
constexpr std::chrono::minutes kStartBound{5};

// How the program is started.
struct Start {
    // By a user other than the files' owner (support::kOtherUser when the tests run as the
    // superuser, else the tests' own user, whom the folder's bits then refuse), else by this user.
    bool other_user = true;
    // The limit on the size of every file it writes, as `ulimit -f` sets it in a shell, which leaves
    // the signal that a write past it sends as it ends a program.
    rlim_t file_size_limit = RLIM_INFINITY;
};

// How a start ended: its wait status (-1 when it did not end within kStartBound) and what it said
// on stderr.
struct Ended {
    int status = -1;
    std::string said;
};

// The program started on `data` as `how` says, its stderr kept in the file `said_file`.
Ended start_program(const std::string& data, const std::string& said_file, Start how = {}) {
    const int out = ::open(said_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return {};
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = QUOVANE_PROGRAM, option = "--data-dir", folder = data;
    char* argv[] = {program.data(), option.data(), folder.data(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(out, STDERR_FILENO) < 0) ::_exit(126);
        if (how.other_user && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(support::kOtherUser) != 0 ||
             ::setuid(support::kOtherUser) != 0))
            ::_exit(126);
        if (how.file_size_limit != RLIM_INFINITY) {
            const rlimit limit{how.file_size_limit, how.file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
                ::_exit(126);
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(out);
    const int status = child < 0 ? -1 : support::wait_for_child(child, kStartBound);
    return {status, support::read_file(said_file).value_or("")};
}

// Whether the start ended by itself, with an exit code: not held past kStartBound, not ended by a
// signal.
testing::AssertionResult ended_by_itself(const Ended& e) {
    if (e.status == -1)
        return testing::AssertionFailure()
               << "it did not end within " << kStartBound.count() << " minutes; stderr:\n"
               << e.said;
    if (!WIFEXITED(e.status))
        return testing::AssertionFailure()
               << "ended by signal " << (WIFSIGNALED(e.status) ? WTERMSIG(e.status) : 0) << "; stderr:\n"
               << e.said;
    return testing::AssertionSuccess();
}

TEST(TheProgramAsBuilt, TellsADatabaseFolderItMayNotWriteAsThatNeverAsDamage) {
    struct Case {
        const char* name;
        bool database;  // a sound database in WAL mode, as the program leaves it, is there
        std::string (*why)(const std::string& folder);
    };
    const Case cases[] = {
        {"a sound database", true,
         [](const std::string& folder) {
             return "无法写入数据库文件 " + folder +
                    "/quovane.db：没有写入的权限。\n"
                    "attempt to write a readonly database";
         }},
        {"no database yet", false,
         [](const std::string& folder) {
             return "无法在文件夹 " + folder +
                    " 中建立数据库文件：没有写入的权限。\nunable to open database file";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        support::open_to_others(dir.path().toStdString());
        const std::string data = dir.filePath(QStringLiteral("data")).toStdString();
        const std::string file = data + "/quovane.db";
        ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
        if (c.database) {
            rt::Transaction sqlca;
            ASSERT_EQ(sqlca.connect("sqlite:" + file), 0) << sqlca.SQLErrText;
            ASSERT_EQ(sqlca.execute_immediate("create table kept (k int)"), 0) << sqlca.SQLErrText;
            ASSERT_EQ(sqlca.commit(), 0);
            sqlca.disconnect();
            ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        }
        ASSERT_EQ(::chmod(data.c_str(), 0555), 0);
        const Ended ended = start_program(data, dir.filePath(QStringLiteral("stderr")).toStdString());
        ASSERT_TRUE(ended_by_itself(ended));
        const auto& [status, said] = ended;
        EXPECT_EQ(WEXITSTATUS(status), host::kExitDatabase) << said;
        EXPECT_THAT(
            said, testing::HasSubstr("quovane: 无法打开数据库 sqlite:" + file + "：\n" + c.why(data) + "\n"));
        EXPECT_THAT(said, testing::Not(testing::HasSubstr("损坏")));
        ::chmod(data.c_str(), 0755);
    }
}

// A ledger that this user may not write, in a folder the user may write: the start is refused as
// the one in a folder the user may not write is, before the frame opens, and the folder holds
// nothing of this user's after it, every file in it as it was.
TEST(TheProgramAsBuilt, RefusesALedgerItMayNotWriteBeforeAnyWindowAndLeavesItAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's files are made by the superuser only";
    struct Case {
        const char* name;
        bool leftovers;  // another user's program, killed, left its WAL and shared memory
        const char* refused;
    };
    const Case cases[] = {
        {"another user's ledger", false, "无法写入数据库文件 %s：没有写入的权限。"},
        {"another user's WAL and shared memory beside a ledger the user may write", true,
         "无法写入数据库的日志文件 %s-wal：没有写入的权限。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        support::open_to_others(dir.path().toStdString());
        const std::string data = dir.filePath(QStringLiteral("data")).toStdString();
        const std::string file = data + "/quovane.db";
        ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
        {  // the ledger as the program leaves it, its tables made
            host::LaunchOptions options;
            ASSERT_FALSE(host::complete_options(options, data));
            rt::Transaction sqlca;
            ASSERT_FALSE(host::open_database(options, sqlca));
        }
        if (c.leftovers) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            EXPECT_EQ(
                sqlite3_exec(db, "insert into sys_t_system (sys_var_id, sys_var_value) values ('a', 'b')",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(db);
            ASSERT_EQ(::chown(file.c_str(), support::kOtherUser, support::kOtherUser), 0);
        }
        ASSERT_EQ(::chmod(data.c_str(), 01777), 0);
        const std::vector<std::string> before = support::folder_state(data);
        const Ended ended = start_program(data, dir.filePath(QStringLiteral("stderr")).toStdString());
        ASSERT_TRUE(ended_by_itself(ended));
        const auto& [status, said] = ended;
        EXPECT_EQ(WEXITSTATUS(status), host::kExitDatabase) << said;
        std::string refused = c.refused;
        refused.replace(refused.find("%s"), 2, file);
        EXPECT_THAT(said, testing::HasSubstr("quovane: 无法打开数据库 sqlite:" + file + "：\n" + refused +
                                             "\nattempt to write a readonly database\n"));
        EXPECT_EQ(support::folder_state(data), before);
    }
}

// A first start under a limit on the size of its files (ulimit -f) meets the limit as it makes the
// ledger: it ends saying so, with its exit code, instead of being ended by the signal without a word.
TEST(TheProgramAsBuilt, AFirstStartUnderAFileSizeLimitSaysSo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string data = dir.filePath(QStringLiteral("data")).toStdString();
    const Ended ended = start_program(data, dir.filePath(QStringLiteral("stderr")).toStdString(),
                                      {.other_user = false, .file_size_limit = 100 * 1024});
    ASSERT_TRUE(ended_by_itself(ended));
    const auto& [status, said] = ended;
    EXPECT_THAT(WEXITSTATUS(status), testing::AnyOf(host::kExitDatabase, host::kExitHostTables)) << said;
    EXPECT_THAT(
        said, testing::HasSubstr("文件超出了系统允许的大小，数据库文件 " + data +
                                 "/quovane.db 无法写入。请解除系统对文件大小的限制（ulimit -f）后再试。\n"));
}

}  // namespace

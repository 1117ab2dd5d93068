// The program as built, started by a user who may not write its database's folder (the folder and
// the database made by another account, as a store's files often are): it ends with the database's
// exit code and says on stderr what stands in its way, in the clerk's words, never that a sound
// file is damaged. Started without a display, so no box waits for an answer.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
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

// The program started on `data` by a user other than the files' owner (support::kOtherUser when
// the tests run as the superuser, else the tests' own user, whom the folder's bits then refuse),
// its stderr kept in `said`. Answers its wait status, or -1 when it did not end within kStartBound.
int start_as_other_user(const std::string& data, const std::string& said) {
    const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return -1;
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
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(support::kOtherUser) != 0 ||
                                 ::setuid(support::kOtherUser) != 0))
            ::_exit(126);
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    ::close(out);
    return child < 0 ? -1 : support::wait_for_child(child, kStartBound);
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
        const std::string said_file = dir.filePath(QStringLiteral("stderr")).toStdString();
        const int status = start_as_other_user(data, said_file);
        const std::string said = support::read_file(said_file).value_or("");
        ASSERT_NE(status, -1) << "it did not end within " << kStartBound.count() << " minutes; stderr:\n"
                              << said;
        ASSERT_TRUE(WIFEXITED(status)) << said;
        EXPECT_EQ(WEXITSTATUS(status), host::kExitDatabase) << said;
        EXPECT_THAT(
            said, testing::HasSubstr("quovane: 无法打开数据库 sqlite:" + file + "：\n" + c.why(data) + "\n"));
        EXPECT_THAT(said, testing::Not(testing::HasSubstr("损坏")));
        ::chmod(data.c_str(), 0755);
    }
}

}  // namespace

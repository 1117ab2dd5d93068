// The embedded database's refusals and failures in the clerk's words: SQLErrText says in Chinese what
// was refused (the field by the name a window gives its statement for it, else no field at all:
// never the database's name), SQLite's own text follows on a line of its own, SQLDBCode stays
// SQLite's number. A file this user may not write, or one another connection holds, is told as
// that, never as damage.
#include "runtime/sql/refusal_words.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/sql/busy_wait.h"
#include "runtime/sql/integrity.h"
#include "runtime/sql/transaction.h"
#include "support/file_conditions.h"

namespace {

using rt::sql::FileCheck;

// A folder of the test's own that another user may enter, removed with all it holds however its
// folders' bits were left.
class RefusalFolder {
public:
    RefusalFolder() {
        char name[] = "/tmp/quovane-refusals-XXXXXX";
        if (::mkdtemp(name)) path_ = name;
        support::open_to_others(path_);
    }
    ~RefusalFolder() {
        if (!path_.empty()) support::remove_folder_at(AT_FDCWD, path_.c_str());
    }
    RefusalFolder(const RefusalFolder&) = delete;
    RefusalFolder& operator=(const RefusalFolder&) = delete;

    std::string path(const std::string& name = {}) const { return name.empty() ? path_ : path_ + "/" + name; }

private:
    std::string path_;
};

// The tests' short wait for another connection's hold, for as long as it lives.
class ShortBusyWait {
public:
    ShortBusyWait() { rt::sql::detail::set_busy_wait(std::chrono::milliseconds(100)); }
    ~ShortBusyWait() { rt::sql::detail::set_busy_wait(std::chrono::milliseconds(0)); }
    ShortBusyWait(const ShortBusyWait&) = delete;
    ShortBusyWait& operator=(const ShortBusyWait&) = delete;
};

// A database file with one table and a row, left in WAL mode (as the program leaves its files) or
// in rollback-journal mode (as another program may), closed.
void make_refusal_database(const std::string& file, bool wal) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql =
        std::string(wal ? "PRAGMA journal_mode=WAL;" : "") +
        "CREATE TABLE t (k varchar(10) NOT NULL PRIMARY KEY); INSERT INTO t VALUES ('a');";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The check of `file`, then a connection to it, as one text: "sound", "damaged: …" or
// "not checked: …", then "connected" or what the connection met.
std::string check_and_connect(const std::string& file) {
    const FileCheck check = rt::sql::quick_check_file(file);
    std::string out = check.verdict == FileCheck::Verdict::Sound     ? "sound"
                      : check.verdict == FileCheck::Verdict::Damaged ? "damaged: " + check.problem
                                                                     : "not checked: " + check.problem;
    rt::Transaction t;
    out += t.connect("sqlite:" + file) == 0 ? "\nconnected" : "\nrefused: " + t.SQLErrText;
    return out;
}

TEST(RefusalWords, EveryRefusalOfAStatementIsToldInTheClerksWords) {
    RefusalFolder folder;
    const std::string file = folder.path("refusals.db");
    const ShortBusyWait short_wait;
    rt::Transaction t;
    ASSERT_EQ(t.connect("sqlite:" + file), 0) << t.SQLErrText;
    for (const char* ddl :
         {"create table supplier (code varchar(10) not null primary key, name varchar(40) not null, "
          "kind int null, constraint kind_known check (kind in (1, 2)))",
          "create table line (supplier varchar(10) not null references supplier (code), n int not null, "
          "primary key (supplier, n))",
          "insert into supplier (code, name, kind) values ('S1', '鲜丰', 1)",
          "insert into line (supplier, n) values ('S1', 1)"})
        ASSERT_EQ(t.execute_immediate(ddl), 0) << ddl << ": " << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);
    ASSERT_EQ(t.execute_immediate("PRAGMA foreign_keys = ON"), 0) << t.SQLErrText;

    // The names a window shows for the fields: every field of the supplier and the lines, or the
    // supplier's and the lines' supplier alone.
    const rt::sql::FieldHeading every_name = [](std::string_view table, std::string_view column) {
        if (table == "supplier") {
            return column == "name"   ? std::string("供应商名称")
                   : column == "code" ? std::string("供应商编号")
                                      : "";
        }
        return column == "supplier" ? std::string("供应商编号") : column == "n" ? std::string("行号") : "";
    };
    const rt::sql::FieldHeading some_names = [&](std::string_view table, std::string_view column) {
        return column == "n" ? std::string() : every_name(table, column);
    };
    struct Case {
        const char* name;
        const char* sql;
        const rt::sql::FieldHeading* names;  // the window's names for the fields; nullptr: none
        long code;                           // SQLDBCode: SQLite's primary code
        std::string told;
    };
    const std::vector<Case> cases = {
        {"an empty field, no names given: nameless", "insert into supplier (code) values ('S2')", nullptr, 19,
         "必填的内容不能为空。\nNOT NULL constraint failed: supplier.name"},
        {"an empty field by its name", "insert into supplier (code) values ('S2')", &every_name, 19,
         "“供应商名称”不能为空。\nNOT NULL constraint failed: supplier.name"},
        {"a key held by another record", "insert into supplier (code, name) values ('S1', 'x')", &every_name,
         19, "已有“供应商编号”相同的记录，不能重复。\nUNIQUE constraint failed: supplier.code"},
        {"a key held by another record, no names given: nameless",
         "insert into supplier (code, name) values ('S1', 'x')", nullptr, 19,
         "已有相同的记录，不能重复。\nUNIQUE constraint failed: supplier.code"},
        {"a key of two fields", "insert into line (supplier, n) values ('S1', 1)", &every_name, 19,
         "已有“供应商编号”、“行号”都相同的记录，不能重复。\nUNIQUE constraint failed: line.supplier, line.n"},
        {"a key of two fields, one without a name: nameless",
         "insert into line (supplier, n) values ('S1', 1)", &some_names, 19,
         "已有相同的记录，不能重复。\nUNIQUE constraint failed: line.supplier, line.n"},
        {"an empty field without a name: nameless", "insert into line (supplier) values ('S1')", &some_names,
         19, "必填的内容不能为空。\nNOT NULL constraint failed: line.n"},
        {"a check", "update supplier set kind = 7", nullptr, 19,
         "内容不符合数据库的检查规则。\nCHECK constraint failed: kind_known"},
        {"a reference to nothing", "insert into line (supplier, n) values ('S9', 1)", nullptr, 19,
         "这条记录引用的资料不存在，或者还有别的记录引用着它。\nFOREIGN KEY constraint failed"},
        {"a record others refer to", "delete from supplier", &every_name, 19,
         "这条记录引用的资料不存在，或者还有别的记录引用着它。\nFOREIGN KEY constraint failed"},
        {"a statement the database cannot read: its own text", "selec 1", &every_name, 1,
         "near \"selec\": syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named as a window's statement is: for this run only.
        rt::Statement st = t.prepare(c.sql);
        EXPECT_EQ(st.valid() ? st.execute({}, c.names ? *c.names : rt::sql::FieldHeading()) : -1, -1);
        EXPECT_EQ(t.SQLDBCode, c.code);
        EXPECT_EQ(t.SQLErrText, c.told);
        t.rollback();
    }
    {
        SCOPED_TRACE("the next statement without names");
        rt::Statement st = t.prepare("insert into supplier (code) values ('S2')");
        ASSERT_EQ(st.execute({}, every_name), -1);
        EXPECT_EQ(t.execute_immediate("insert into supplier (code) values ('S2')"), -1);
        EXPECT_EQ(t.SQLErrText, "必填的内容不能为空。\nNOT NULL constraint failed: supplier.name");
        t.rollback();
    }

    {
        SCOPED_TRACE("a full disk");
        ASSERT_EQ(t.execute_immediate("PRAGMA max_page_count = 1"), 0) << t.SQLErrText;
        EXPECT_EQ(t.execute_immediate("insert into supplier (code, name) values ('S3', '" +
                                      std::string(8000, 'x') + "')"),
                  -1);
        EXPECT_EQ(t.SQLDBCode, 13);
        EXPECT_EQ(t.SQLErrText, "磁盘已满，数据库文件 " + file +
                                    " 无法写入。请腾出磁盘空间后再试。\n"
                                    "database or disk is full");
        t.rollback();
        ASSERT_EQ(t.execute_immediate("PRAGMA max_page_count = 1073741823"), 0) << t.SQLErrText;
    }
    {
        SCOPED_TRACE("out of memory");
        const sqlite3_int64 before = sqlite3_hard_heap_limit64(sqlite3_memory_used() + 256 * 1024);
        const int rc = t.execute_immediate("select randomblob(4000000)");
        sqlite3_hard_heap_limit64(before);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(t.SQLDBCode, 7);
        EXPECT_EQ(t.SQLErrText, "内存不足，数据库无法完成这项操作。请关闭一些窗口后再试。\nout of memory");
    }
    {
        SCOPED_TRACE("another connection writing");
        rt::Transaction other;
        ASSERT_EQ(other.connect("sqlite:" + file), 0) << other.SQLErrText;
        ASSERT_EQ(other.execute_immediate("insert into supplier (code, name) values ('S4', '永辉')"), 0);
        EXPECT_EQ(t.execute_immediate("insert into supplier (code, name) values ('S5', '华联')"), -1);
        EXPECT_EQ(t.SQLDBCode, 5);
        EXPECT_EQ(t.SQLErrText, "数据库文件 " + file +
                                    " 正被另一个程序使用，等待 0.1 秒后仍未轮到本程序。请稍后再试。\n"
                                    "database is locked");
        other.rollback();
        EXPECT_EQ(t.execute_immediate("insert into supplier (code, name) values ('S5', '华联')"), 0)
            << t.SQLErrText;
        EXPECT_EQ(t.commit(), 0);
    }
}

// Failures that a test cannot bring about cheaply, told from what SQLite reports of them.
TEST(RefusalWords, FailuresOfTheSystemNameTheFileAndTheSystemsReason) {
    const std::string file = "/srv/ledger/quovane.db";
    struct Case {
        rt::sql::SqliteFailure failure;
        std::string words;
    };
    const std::vector<Case> cases = {
        {{SQLITE_IOERR_WRITE, "disk I/O error", EIO, file, {}},
         "读写数据库文件 /srv/ledger/quovane.db 时系统出错：读写磁盘时出错。"},
        {{SQLITE_IOERR_FSYNC, "disk I/O error", ENOSPC, file, {}},
         "读写数据库文件 /srv/ledger/quovane.db 时系统出错：磁盘已满。"},
        {{SQLITE_IOERR_NOMEM, "out of memory", 0, file, {}},
         "内存不足，数据库无法完成这项操作。请关闭一些窗口后再试。"},
        {{SQLITE_READONLY_DBMOVED, "attempt to write a readonly database", 0, file, {}},
         "数据库文件 /srv/ledger/quovane.db "
         "在程序使用期间被移动或删除了，程序不能再向其中写入。请重新启动程序。"},
        {{SQLITE_BUSY, "database is locked", 0, file, std::chrono::milliseconds(10000)},
         "数据库文件 /srv/ledger/quovane.db 正被另一个程序使用，等待 10 秒后仍未轮到本程序。请稍后再试。"},
        {{SQLITE_LOCKED, "database table is locked", 0, file, {}}, "数据库中的表正被使用，请稍后再试。"},
        {{SQLITE_CORRUPT, "database disk image is malformed", 0, file, {}},
         "数据库文件 /srv/ledger/quovane.db 已损坏。"},
        {{SQLITE_NOTADB, "file is not a database", 0, file, {}},
         "文件 /srv/ledger/quovane.db 不是数据库文件，或者已经损坏。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure.message);
        EXPECT_EQ(rt::sql::clerk_words(c.failure), c.words);
        EXPECT_EQ(rt::sql::told(c.failure), c.words + "\n" + c.failure.message);
    }
}

// A sound file that this user may not write, or whose folder this user may not write (made by
// another account, as a store's files often are), is never told as damaged: the check says it
// could not run and why, the connection is refused with the same words.
TEST(RefusalWords, AFileThisUserMayNotWriteIsToldAsThatNeverAsDamaged) {
    struct Case {
        const char* name;
        bool wal;  // the database's journal mode; no database at all when file_mode is 0
        unsigned file_mode;
        std::string (*expected)(const std::string& folder, const std::string& file);
    };
    const std::vector<Case> cases = {
        {"WAL, neither the file nor its folder writable", true, 0444,
         [](const std::string&, const std::string& file) {
             const std::string why = "无法写入数据库文件 " + file + "：没有写入的权限。\n";
             return "not checked: " + why + "attempt to write a readonly database\nrefused: " + why +
                    "attempt to write a readonly database";
         }},
        {"WAL, the file writable but not its folder", true, 0666,
         [](const std::string& folder, const std::string&) {
             const std::string why = "无法在数据库文件所在的文件夹 " + folder +
                                     " 中写入：没有写入的权限。数据库要在那里建立它的日志文件。\n";
             return "not checked: " + why + "attempt to write a readonly database\nrefused: " + why +
                    "attempt to write a readonly database";
         }},
        {"rollback journal, neither writable: readable, and sound", false, 0444,
         [](const std::string&, const std::string& file) {
             return "sound\nrefused: 无法写入数据库文件 " + file +
                    "：没有写入的权限。\nattempt to write a readonly database";
         }},
        {"no database yet in a folder this user may not write", false, 0,
         [](const std::string& folder, const std::string&) {
             return "sound\nrefused: 无法在文件夹 " + folder +
                    " 中建立数据库文件：没有写入的权限。\nunable to open database file";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusalFolder base;
        const std::string folder = base.path("shut");
        const std::string file = folder + "/quovane.db";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        if (c.file_mode != 0) {
            make_refusal_database(file, c.wal);
            ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0);
        }
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        const std::optional<std::string> said =
            support::said_as_other_user([&] { return check_and_connect(file); });
        ASSERT_TRUE(said) << "the attempt as another user did not run";
        EXPECT_EQ(*said, c.expected(folder, file));
        EXPECT_EQ(said->find("已损坏"), std::string::npos) << *said;
    }
}

// The same for a folder made unchangeable (chattr +i), which even the superuser may not write:
// tried where the file system and the test's rights allow the flag.
TEST(RefusalWords, AFolderNobodyMayChangeIsToldAsThat) {
    RefusalFolder base;
    const std::string folder = base.path("fixed");
    const std::string file = folder + "/quovane.db";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    make_refusal_database(file, true);
    std::string said;
    bool fixed = false;
    {
        const support::Unchangeable unchangeable(folder);
        ASSERT_TRUE(unchangeable.opened());
        fixed = unchangeable.set();
        if (fixed) said = check_and_connect(file);
    }
    if (!fixed)
        GTEST_SKIP() << "the folder could not be made unchangeable (chattr +i): the flag is a right of "
                        "the superuser, on some file systems only";
    const std::string why = "无法在数据库文件所在的文件夹 " + folder +
                            " 中写入：没有写入的权限。数据库要在那里建立它的日志文件。\n";
    EXPECT_EQ(said, "not checked: " + why + "unable to open database file\nrefused: " + why +
                        "unable to open database file");
}

// A write that the system's limit on a file's size stops (ulimit -f, with the signal it sends
// ignored, as the program ignores it) is told as that limit, the way a full disk is told: whichever
// of the database's files meets the limit, and whether or not SQLite kept the system's reason.
TEST(RefusalWords, AWriteStoppedByTheFileSizeLimitIsToldAsThat) {
    struct Case {
        const char* name;
        const char* journal_mode;
        rlim_t limit;
    };
    const Case cases[] = {
        {"the WAL meets the limit", "WAL", 100 * 1024},
        {"the shared memory cannot grow to its first size", "WAL", 20 * 1024},
        {"the file itself meets the limit, with a rollback journal", "DELETE", 100 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefusalFolder folder;
        const std::string file = folder.path("limited.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, (std::string("PRAGMA journal_mode=") + c.journal_mode).c_str(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        std::string said;
        {
            const support::FileSizeLimit limit(c.limit);
            int rc = sqlite3_exec(db, "CREATE TABLE t (v blob)", nullptr, nullptr, nullptr);
            for (int i = 0; rc == SQLITE_OK && i < 1000; ++i)
                rc = sqlite3_exec(db, "INSERT INTO t VALUES (randomblob(1000))", nullptr, nullptr, nullptr);
            ASSERT_NE(rc, SQLITE_OK) << "nothing stopped the writes";
            said = rt::sql::told(rt::sql::failure_of(db, std::chrono::milliseconds(0)));
        }
        sqlite3_close(db);
        EXPECT_EQ(said.substr(0, said.find('\n')),
                  "文件超出了系统允许的大小，数据库文件 " + file +
                      " 无法写入。请解除系统对文件大小的限制（ulimit -f）后再试。");
    }
}

// A file another connection holds (a rollback-journal database in an exclusive transaction) past
// the wait: told with the time waited, not as damage; once it lets go, the file is checked sound.
TEST(RefusalWords, AFileHeldPastTheWaitIsToldAsHeld) {
    RefusalFolder folder;
    const std::string file = folder.path("held.db");
    make_refusal_database(file, false);
    const ShortBusyWait short_wait;
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; INSERT INTO t VALUES ('b');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const std::string why =
        "数据库文件 " + file + " 正被另一个程序使用，等待 0.1 秒后仍未轮到本程序。请稍后再试。\n";
    EXPECT_EQ(check_and_connect(file),
              "not checked: " + why + "database is locked\nrefused: " + why + "database is locked");
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(check_and_connect(file), "sound\nconnected");
}

}  // namespace

// The launcher's steps: options, database, host tables, globals, the operator and the frame.
#include "host/launcher.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/default_paper.h"
#include "host/host_context.h"
#include "host/host_schema.h"
#include "host/password.h"
#include "host/pub_u_global.h"
#include "host/sys_w_login.h"
#include "host/uo_cb.h"
#include "runtime/dw/layout/print_setup.h"
#include "runtime/print/print_job.h"
#include "runtime/print/print_server.h"
#include "runtime/print/printers.h"
#include "runtime/sql/busy_wait.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "support/file_conditions.h"
#include "support/wait.h"

namespace {

std::string path_in(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromUtf8(name)).toStdString();
}

TEST(LaunchOptions, DefaultsLiveInTheDataFolder) {
    host::LaunchOptions o;
    ASSERT_FALSE(host::complete_options(o, "/data/q"));
    EXPECT_EQ(o.data_dir, "/data/q");
    EXPECT_EQ(o.db, "sqlite:/data/q/quovane.db");
    EXPECT_EQ(o.ini, "/data/q/quovane.ini");

    host::LaunchOptions given{"/elsewhere", "odbc:DSN=ledger", "/etc/q.ini", "1001"};
    ASSERT_FALSE(host::complete_options(given, "/data/q"));
    EXPECT_EQ(given.db, "odbc:DSN=ledger");
    EXPECT_EQ(given.ini, "/etc/q.ini");
}

TEST(LaunchOptions, RefusesADatabaseOfNoKnownKindWithoutShowingItsPassword) {
    const char* wrong[] = {"mysql:DSN=x;PWD=geheim", "sqlite:", "odbc:", "/tmp/x.db"};
    for (const char* db : wrong) {
        host::LaunchOptions o;
        o.db = db;
        const auto err = host::complete_options(o, "/data/q");
        ASSERT_TRUE(err) << db;
        EXPECT_EQ(err->exit_code, host::kExitUsage);
        EXPECT_EQ(err->message.find("geheim"), std::string::npos) << err->message;
    }
}

TEST(LaunchOptions, APdfPrinterOptionIsTheDefaultPrinterWithoutASystemOne) {
    host::LaunchOptions o;
    o.pdf_printer = "/tmp/报表.pdf";
    host::install_printing(o);
    EXPECT_EQ(rt::default_printer(), "PDF:/tmp/报表.pdf");
    o.pdf_printer.clear();
    host::install_printing(o);
    EXPECT_EQ(rt::default_printer(), "");
    EXPECT_TRUE(static_cast<bool>(rt::dw::paper_sources().stored));
}

// The paper the operator chose in the page set-up (stored as its paper function stores it) is what
// the launcher's source answers for reports printed on the operator's paper, read at each ask; with
// the printer's own default chosen it answers none, and the report takes the printer's paper.
TEST(LaunchOptions, TheStoredPaperSourceAnswersThePaperChosenLast) {
    struct Case {
        const char* name;
        int code, width, length;  // as handed to the paper function: tenths of a millimetre
        std::optional<rt::dw::PaperMm> answer;
    };
    const Case cases[] = {
        {"a custom paper", 256, 2410, 2794, rt::dw::PaperMm{241.0, 279.4}},
        {"another one, wider than long", 256, 2970, 1480, rt::dw::PaperMm{297.0, 148.0}},
        {"the printer's own default", 105, 0, 0, std::nullopt},
        {"a paper chosen again", 256, 1000, 1500, rt::dw::PaperMm{100.0, 150.0}},
    };
    host::install_printing(host::LaunchOptions{});
    const auto& stored = rt::dw::paper_sources().stored;
    ASSERT_TRUE(static_cast<bool>(stored));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::set_default_paper(c.code, c.width, c.length), 1);
        EXPECT_EQ(stored(), c.answer);
    }
    host::set_default_paper(105, 0, 0);
}

TEST(LaunchOptions, TheLinePrintOptionChoosesTheBackEndOfLinePrintJobs) {
    struct Case {
        const char* option;
        rt::PrintJobBackend backend;
        const char* queue;
    };
    const Case cases[] = {
        {"raw:lq-630k", rt::PrintJobBackend::Raw, "lq-630k"},
        {"raw", rt::PrintJobBackend::Raw, ""},
        {"rendered", rt::PrintJobBackend::Rendered, ""},
        {"", rt::PrintJobBackend::Rendered, ""},
    };
    for (const Case& c : cases) {
        host::LaunchOptions o;
        o.line_print = c.option;
        host::install_printing(o);
        EXPECT_EQ(rt::print_job_settings().backend, c.backend) << c.option;
        EXPECT_EQ(rt::print_job_settings().queue, c.queue) << c.option;
    }
}

// A print server that counts the connections it is asked for on its socket and answers none.
class CountingPrintServer {
public:
    CountingPrintServer() {
        const std::string path = dir_.filePath(QStringLiteral("cups.sock")).toStdString();
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (path.size() >= sizeof(a.sun_path)) return;
        std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd_, 16) != 0)
            return;
        cupsSetServer(path.c_str());
        listening_ = true;
        counter_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                if (const int c = ::accept(fd_, nullptr, nullptr); c >= 0) {
                    taken_.push_back(c);
                    ++connections_;
                }
            }
        });
    }
    ~CountingPrintServer() {
        stop_ = true;
        if (counter_.joinable()) counter_.join();
        for (const int c : taken_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
        if (listening_) cupsSetServer(nullptr);
    }
    CountingPrintServer(const CountingPrintServer&) = delete;
    CountingPrintServer& operator=(const CountingPrintServer&) = delete;

    bool listening() const { return listening_; }
    int connections() const { return connections_; }

private:
    QTemporaryDir dir_;
    int fd_ = -1;
    bool listening_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::vector<int> taken_;  // on the counting thread until it ends
    std::thread counter_;
};

// As the program starts, the print server is asked for its default queue in the background, so that
// the first preview knows it; the start waits for nothing.
TEST(LaunchOptions, ThePrintServerIsAskedForItsDefaultQueueInTheBackground) {
    CountingPrintServer server;
    ASSERT_TRUE(server.listening());
    const auto start = std::chrono::steady_clock::now();
    host::install_printing(host::LaunchOptions{});
    // A start that asked the server itself would wait out the bound of an answer at least (the
    // server takes the connection and never answers); one that leaves the ask to the background
    // returns before it, however busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(rt::print_server::kAnswerMs));
    EXPECT_TRUE(support::eventually([&server] { return server.connections() >= 1; }, support::kGiveUp));
}

TEST(RedactConnection, HidesEveryPasswordValue) {
    struct Case {
        const char* connection;
        const char* shown;
    };
    const Case cases[] = {
        {"odbc:DSN=ledger;UID=sa;PWD=s3cret", "odbc:DSN=ledger;UID=sa;PWD=***"},
        {"odbc:DSN=ledger;pwd=s3cret;UID=sa", "odbc:DSN=ledger;pwd=***;UID=sa"},
        {"odbc:Password=s3cret", "odbc:Password=***"},
        {"odbc:DRIVER={FreeTDS};SERVER=h;PWD={a;b=c};UID=sa",
         "odbc:DRIVER={FreeTDS};SERVER=h;PWD=***;UID=sa"},
        {"odbc: PWD = s3cret ;UID=sa", "odbc: PWD =***;UID=sa"},
        {"sqlite:/data/q/quovane.db", "sqlite:/data/q/quovane.db"},
        {"odbc:DSN=ledger", "odbc:DSN=ledger"},
        // "}}" inside braces is a brace of the value, not its end.
        {"odbc:DSN=x;PWD={ab}}cd;UID=tail};UID=sa", "odbc:DSN=x;PWD=***;UID=sa"},
        {"odbc:PWD={}}}}};UID=sa", "odbc:PWD=***;UID=sa"},
        {"odbc:PWD={never closed}};UID=sa", "odbc:PWD=***"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::redact_connection(c.connection), c.shown) << c.connection;
}

TEST(RedactConnection, DriverMessagesLoseThePasswordsTheyRepeat) {
    struct Case {
        const char* message;
        const char* connection;
        const char* shown;
    };
    const Case cases[] = {
        {"login failed for sa with s3cret", "odbc:DSN=x;UID=sa;PWD=s3cret", "login failed for sa with ***"},
        {"bad {a;b} and a;b", "odbc:PWD={a;b};UID=sa", "bad *** and ***"},
        {"s3cret s3cret", "odbc:Password=s3cret", "*** ***"},
        {"nothing secret", "odbc:DSN=x;PWD=", "nothing secret"},
        {"sqlite says no", "sqlite:/tmp/x.db", "sqlite says no"},
        {"wrong ab}cd;x for sa", "odbc:PWD={ab}}cd;x};UID=sa", "wrong *** for sa"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::scrub_secrets(c.message, c.connection), c.shown) << c.message;
}

TEST(LaunchOptions, PasswordFromTheEnvironmentJoinsAServerConnectionOnly) {
    struct Case {
        const char* connection;
        const char* password;
        const char* result;
    };
    const Case cases[] = {
        {"odbc:DSN=ledger;UID=sa", "s3cret", "odbc:DSN=ledger;UID=sa;PWD={s3cret}"},
        {"odbc:DSN=ledger;", "a;b}c", "odbc:DSN=ledger;PWD={a;b}}c}"},
        {"odbc:DSN=ledger;PWD=given", "other", "odbc:DSN=ledger;PWD=given"},
        {"odbc:DSN=ledger", "", "odbc:DSN=ledger"},
        {"sqlite:/data/q.db", "s3cret", "sqlite:/data/q.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        const std::string joined = host::with_password(c.connection, c.password);
        EXPECT_EQ(joined, c.result);
        if (*c.password) {
            EXPECT_EQ(host::redact_connection(joined).find(c.password), std::string::npos);
        }
    }
}

// A command line that does not parse is a usage error, told in the clerk's words: the options the
// program does not know, an option that needs a value given none, one that takes none given one.
TEST(LaunchOptions, WrongCommandLinesAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* says;  // nullptr: it parses
    };
    const Case cases[] = {
        {{"quovane", "--db", "sqlite:/tmp/x.db", "--oper", "1001"}, nullptr},
        {{"quovane", "--no-such-option"}, "未知选项：--no-such-option（--help 列出选项）"},
        {{"quovane", "--oper", "1001", "-x", "--data", "d"}, "未知选项：-x、--data（--help 列出选项）"},
        {{"quovane", "--db"}, "选项 --db 缺少值（--help 列出选项）"},
        {{"quovane", "--oper"}, "选项 --oper 缺少值（--help 列出选项）"},
        {{"quovane", "--help=yes"}, "选项 --help 不带值（--help 列出选项）"},
        {{"quovane", "stray"}, "多余的参数：stray"},
        {{"quovane", "--line-print", "rendered"}, nullptr},
        {{"quovane", "--line-print", "raw"}, nullptr},
        {{"quovane", "--line-print", "raw:lq-630k"}, nullptr},
        {{"quovane", "--line-print", "raw:"}, "--line-print 应为 rendered、raw 或 raw:队列名，而不是 raw:"},
        {{"quovane", "--line-print", "lpt1"}, "--line-print 应为 rendered、raw 或 raw:队列名，而不是 lpt1"},
        {{"quovane", "--line-print"}, "选项 --line-print 缺少值（--help 列出选项）"},
        {{"quovane", "--set-password", "1001"}, nullptr},
        {{"quovane", "--set-password"}, "选项 --set-password 缺少值（--help 列出选项）"},
        {{"quovane", "--set-password="}, "--set-password 需要操作员编码"},
        // An empty path would be the current folder, or quietly the default.
        {{"quovane", "--data-dir", ""}, "选项 --data-dir 的值不能为空（--help 列出选项）"},
        {{"quovane", "--data-dir="}, "选项 --data-dir 的值不能为空（--help 列出选项）"},
        {{"quovane", "--db", "", "--data-dir", "/tmp/d"}, "选项 --db 的值不能为空（--help 列出选项）"},
        {{"quovane", "--ini", ""}, "选项 --ini 的值不能为空（--help 列出选项）"},
        {{"quovane", "--pdf-printer", ""}, "选项 --pdf-printer 的值不能为空（--help 列出选项）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        host::LaunchOptions o;
        bool help = false;
        std::string text;
        const auto err = host::parse_arguments(c.args, o, help, text);
        ASSERT_EQ(!err, !c.says);
        if (err) {
            EXPECT_EQ(err->exit_code, host::kExitUsage);
            EXPECT_EQ(err->message, c.says);
        }
        EXPECT_FALSE(help);
    }
    host::LaunchOptions o;
    bool help = false;
    std::string text;
    ASSERT_FALSE(
        host::parse_arguments({"quovane", "--db", "odbc:DSN=x", "--ini", "/etc/q.ini"}, o, help, text));
    EXPECT_EQ(o.db, "odbc:DSN=x");
    EXPECT_EQ(o.ini, "/etc/q.ini");
    EXPECT_TRUE(o.set_password.empty());
    ASSERT_FALSE(host::parse_arguments({"quovane", "--set-password", "1001"}, o, help, text));
    EXPECT_EQ(o.set_password, "1001");
    ASSERT_FALSE(host::parse_arguments({"quovane", "--help"}, o, help, text));
    EXPECT_TRUE(help);
    EXPECT_NE(text.find("--db"), std::string::npos);
}

class OpenDatabase : public testing::Test {
protected:
    QTemporaryDir dir_;
    host::LaunchOptions options_;
    rt::Transaction sqlca_;
    std::vector<std::string> log_;

    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_FALSE(host::complete_options(options_, path_in(dir_, "data")));
        sqlca_.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    }
    int count_of(const std::string& prefix) const {
        int n = 0;
        for (const std::string& s : log_)
            n += s.rfind(prefix, 0) == 0 || s.find("\n" + prefix) != std::string::npos;
        return n;
    }
};

TEST_F(OpenDatabase, FreshFolderGetsEveryHostTable) {
    ASSERT_FALSE(host::open_database(options_, sqlca_));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path_in(dir_, "data/quovane.db"))));
    for (const host::HostTableDdl& t : host::kHostTables) {
        rt::Value n = rt::Value::null(rt::ValueType::Long);
        ASSERT_EQ(sqlca_.select_into("select count(*) from " + std::string(t.table), {}, {n}), 0) << t.table;
    }
    EXPECT_EQ(count_of("create table"), static_cast<int>(host::kHostTables.size()));
}

TEST_F(OpenDatabase, ExistingDatabaseKeepsItsTablesAndRows) {
    ASSERT_FALSE(host::open_database(options_, sqlca_));
    ASSERT_EQ(sqlca_.execute("insert into sys_t_system (sys_var_id, sys_var_value) values (?, ?)",
                             {rt::Value("markflag"), rt::Value("1")}),
              0);
    ASSERT_EQ(sqlca_.commit(), 0);
    sqlca_.disconnect();
    log_.clear();

    rt::Transaction again;
    again.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    ASSERT_FALSE(host::open_database(options_, again));
    EXPECT_EQ(count_of("create table"), 0);
    rt::String value;
    ASSERT_EQ(again.select_into("select sys_var_value from sys_t_system where sys_var_id = ?",
                                {rt::Value("markflag")}, {value}),
              0);
    EXPECT_EQ(value, "1");
}

TEST_F(OpenDatabase, RefusesAFileThatIsNotADatabase) {
    QDir().mkpath(QString::fromStdString(options_.data_dir));
    QFile junk(QString::fromStdString(path_in(dir_, "data/quovane.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();

    const auto err = host::open_database(options_, sqlca_);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
    EXPECT_NE(err->message.find(path_in(dir_, "data/quovane.db")), std::string::npos) << err->message;
    EXPECT_EQ(count_of("create table"), 0);
}

TEST_F(OpenDatabase, RefusesAFolderInPlaceOfTheDatabase) {
    options_.db = "sqlite:" + options_.data_dir;  // the data folder itself
    QDir().mkpath(QString::fromStdString(options_.data_dir));
    const auto err = host::open_database(options_, sqlca_);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
}

TEST_F(OpenDatabase, ServerConnectionCreatesNothingAndHidesThePassword) {
    const std::string file = path_in(dir_, "server.db");
    options_.db = "odbc:DRIVER=SQLite3;Database=" + file + ";PWD=s3cret";
    const auto opened = host::open_database(options_, sqlca_);
    ASSERT_FALSE(opened) << "the SQLite ODBC driver (libsqliteodbc) must be installed: " << opened->message;
    EXPECT_EQ(count_of("create table"), 0);
    EXPECT_EQ(count_of("select count(*) from sysobjects"), 0);

    rt::Transaction failing;
    options_.db = "odbc:DRIVER=NoSuchDriver;PWD=s3cret";
    const auto err = host::open_database(options_, failing);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
    EXPECT_EQ(err->message.find("s3cret"), std::string::npos) << err->message;
}

// A database file with one page overwritten. The host tables are made first, then a table of the
// data folder's own grows over a few pages, and one of those pages is overwritten after the file
// is closed; the first page (the catalogue) stays sound so that connecting still works.
class DamagedDatabase : public OpenDatabase {
protected:
    void SetUp() override {
        OpenDatabase::SetUp();
        ASSERT_FALSE(host::open_database(options_, sqlca_));
        ASSERT_EQ(sqlca_.execute_immediate("create table filler (k integer primary key, v varchar(200))"), 0);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(sqlca_.execute("insert into filler (k, v) values (?, ?)",
                                     {rt::Value(std::int32_t{i}), rt::Value(std::string(150, 'x'))}),
                      0);
        ASSERT_EQ(sqlca_.commit(), 0);
        sqlca_.disconnect();
        QFile f(QString::fromStdString(file()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 pages = f.size() / 4096;
        ASSERT_GE(pages, 6);
        f.seek((pages - 2) * 4096);
        f.write(QByteArray(4096, '\x5a'));
        f.close();
        bytes_ = contents();
        log_.clear();
    }
    std::string file() const { return options_.db.substr(7); }
    QByteArray contents() const {
        QFile f(QString::fromStdString(file()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray bytes_;
};

TEST_F(DamagedDatabase, ASmallDamagedFileIsRefusedAtStartAndLeftAsItWas) {
    const auto err = host::open_database(options_, sqlca_);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
    // The damage's words, then what the check found.
    EXPECT_TRUE(err->message.starts_with(
        "数据库文件 " + file() +
        " 已损坏，程序没有使用它，文件未作任何改动。请备份该文件后修复它或换用备份。\n"))
        << err->message;
    EXPECT_FALSE(sqlca_.connected());
    EXPECT_TRUE(log_.empty());
    EXPECT_EQ(contents(), bytes_);
}

TEST_F(DamagedDatabase, ALargeFileIsCheckedInTheBackgroundAndThenTakesNoWrite) {
    options_.check_at_start_bytes = 0;  // every file counts as large
    std::vector<std::string> told;
    sqlca_.set_damage_handler([&](const std::string& why) { told.push_back(why); });
    ASSERT_FALSE(host::open_database(options_, sqlca_));
    ASSERT_TRUE(host::check_database_in_background(options_, sqlca_));
    const auto start = std::chrono::steady_clock::now();
    while (!sqlca_.damaged() && std::chrono::steady_clock::now() - start < support::kGiveUp) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_TRUE(sqlca_.damaged());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("已损坏"), std::string::npos) << told[0];
    const QByteArray before = contents();
    EXPECT_EQ(sqlca_.execute("insert into sys_t_system (sys_var_id, sys_var_value) values ('a', 'b')", {}),
              -1);
    EXPECT_EQ(sqlca_.SQLErrText, told[0]);
    EXPECT_EQ(sqlca_.commit(), -1);
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    EXPECT_EQ(sqlca_.select_into("select count(*) from sys_t_system", {}, {n}), 0);  // reading goes on
    sqlca_.disconnect();
    EXPECT_EQ(contents(), before);
}

TEST_F(DamagedDatabase, AStatementThatMeetsTheDamageStopsEveryLaterWrite) {
    options_.check_at_start_bytes = 0;
    int told = 0;
    sqlca_.set_damage_handler([&](const std::string&) { ++told; });
    ASSERT_FALSE(host::open_database(options_, sqlca_));
    ASSERT_EQ(sqlca_.execute("insert into sys_t_system (sys_var_id, sys_var_value) values ('a', 'b')", {}),
              0);
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    EXPECT_EQ(sqlca_.select_into("select count(*) from filler where v <> ''", {}, {n}), -1);
    EXPECT_TRUE(sqlca_.damaged());
    EXPECT_EQ(told, 1);
    // The write pending when the damage showed is not committed, nor is any later one.
    EXPECT_EQ(sqlca_.commit(), -1);
    EXPECT_EQ(sqlca_.execute("insert into sys_t_system (sys_var_id, sys_var_value) values ('c', 'd')", {}),
              -1);
    sqlca_.disconnect();
    rt::Transaction again;
    ASSERT_EQ(again.connect(options_.db), 0);
    rt::Value rows = rt::Value::null(rt::ValueType::Long);
    ASSERT_EQ(again.select_into("select count(*) from sys_t_system", {}, {rows}), 0);
    EXPECT_EQ(rows.as_long(), 0);
}

// A sound database that the check cannot read. At start, another program holds it past the wait (a
// rollback-journal file in an exclusive transaction): the start is refused saying who holds the
// file and how long the program waited, the file left as it was. In the background check of a
// large file, the check runs out of memory: it marks nothing, and the writes go on.
class UncheckableDatabase : public OpenDatabase {
protected:
    void SetUp() override {
        OpenDatabase::SetUp();
        rt::sql::detail::set_busy_wait(std::chrono::milliseconds(100));
        QDir().mkpath(QString::fromStdString(options_.data_dir));
    }
    void TearDown() override {
        if (holder_) sqlite3_close_v2(holder_);
        rt::sql::detail::set_busy_wait(std::chrono::milliseconds(0));
    }
    std::string file() const { return options_.db.substr(7); }
    sqlite3* holder_ = nullptr;
};

TEST_F(UncheckableDatabase, AtStartItIsToldAsHeldNotAsDamaged) {
    ASSERT_EQ(sqlite3_open(file().c_str(), &holder_), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder_, "CREATE TABLE kept (k int)", nullptr, nullptr, nullptr), SQLITE_OK);
    QFile f(QString::fromStdString(file()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    ASSERT_EQ(
        sqlite3_exec(holder_, "BEGIN EXCLUSIVE; INSERT INTO kept VALUES (1);", nullptr, nullptr, nullptr),
        SQLITE_OK);

    const auto err = host::open_database(options_, sqlca_);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
    EXPECT_EQ(err->message, "无法打开数据库 " + options_.db + "：\n数据库文件 " + file() +
                                " 正被另一个程序使用，等待 0.1 秒后仍未轮到本程序。请稍后再试。\n"
                                "database is locked");
    EXPECT_FALSE(sqlca_.connected());
    EXPECT_TRUE(log_.empty());
    sqlite3_close_v2(holder_);
    holder_ = nullptr;
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    EXPECT_FALSE(host::open_database(options_, sqlca_));
}

// SQLite's allocations refused beyond what it holds now, while it lives.
class NoMoreDatabaseMemory {
public:
    NoMoreDatabaseMemory() : before_(sqlite3_hard_heap_limit64(sqlite3_memory_used())) {}
    ~NoMoreDatabaseMemory() { sqlite3_hard_heap_limit64(before_); }
    NoMoreDatabaseMemory(const NoMoreDatabaseMemory&) = delete;
    NoMoreDatabaseMemory& operator=(const NoMoreDatabaseMemory&) = delete;

private:
    sqlite3_int64 before_;
};

TEST_F(UncheckableDatabase, ABackgroundCheckThatCouldNotRunMarksNothingAndTheWritesGoOn) {
    options_.check_at_start_bytes = 0;  // every file counts as large
    ASSERT_FALSE(host::open_database(options_, sqlca_));
    std::vector<std::string> told;
    sqlca_.set_damage_handler([&](const std::string& why) { told.push_back(why); });
    bool checked = false;
    {
        const NoMoreDatabaseMemory no_memory;
        ASSERT_TRUE(host::check_database_in_background(options_, sqlca_, [&] { checked = true; }));
        const auto start = std::chrono::steady_clock::now();
        while (!checked && std::chrono::steady_clock::now() - start < support::kGiveUp) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
    ASSERT_TRUE(checked) << "the background check did not end";
    EXPECT_FALSE(sqlca_.damaged());
    EXPECT_EQ(told, std::vector<std::string>{});
    EXPECT_EQ(sqlca_.execute("insert into sys_t_system (sys_var_id, sys_var_value) values ('a', 'b')", {}), 0)
        << sqlca_.SQLErrText;
    EXPECT_EQ(sqlca_.commit(), 0) << sqlca_.SQLErrText;
}

// The files of a ledger at the start, as crashed programs and other users' programs leave them.
// Each is made from a sound ledger as the program leaves it: WAL mode, the host tables made, and a
// table of 2,000 rows of the test's own filling the last pages of the file, closed.
class LedgerFiles : public OpenDatabase {
protected:
    void SetUp() override {
        OpenDatabase::SetUp();
        ASSERT_FALSE(host::open_database(options_, sqlca_));
        sqlca_.disconnect();
        run("create table filler (k integer primary key, v varchar(200));"
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
            "insert into filler select i, printf('%0150d', i) from n;");
        log_.clear();
    }

public:
    std::string file() const { return options_.db.substr(7); }
    std::vector<std::string> folder() const { return support::folder_state(options_.data_dir); }

    // `sql` run on the file by a connection of its own, closed after.
    void run(const std::string& sql, bool leave_wal = false) const {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        if (leave_wal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // `sql` written as by a program that is killed after it: its frames stay in the WAL, and the
    // WAL and the shared-memory file stay beside the file.
    void leave_wal(const std::string& sql) const { run("PRAGMA wal_autocheckpoint=0;" + sql, true); }
    // The file and its journal as a program killed in the middle of writing `sql` leaves them: a
    // write in rollback-journal mode, too large for its cache, spilled into the file, the journal
    // hot beside it. Made on a copy in a folder of its own, whose files are then put in place.
    void leave_hot_journal(const std::string& sql) const {
        run("PRAGMA journal_mode=DELETE");
        const std::string work = path_in(dir_, "work");
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(work)));
        const std::string copy = work + "/quovane.db";
        std::filesystem::copy_file(file(), copy);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, ("PRAGMA cache_size=2; BEGIN;" + sql).c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        for (const char* ending : {"", "-journal"})
            std::filesystem::copy_file(copy + ending, file() + ending,
                                       std::filesystem::copy_options::overwrite_existing);
        sqlite3_close_v2(db);
        QDir(QString::fromStdString(work)).removeRecursively();
    }
    // One page near the file's end overwritten: a page of the filler's last rows.
    void damage() const {
        QFile f(QString::fromStdString(file()));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((f.size() / 4096 - 2) * 4096);
        f.write(QByteArray(4096, '\x5a'));
    }
    // The filler's row `k` as the ledger holds it now.
    std::string filler(int k) const {
        sqlite3* db = nullptr;
        std::string v;
        if (sqlite3_open_v2(file().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, ("select v from filler where k = " + std::to_string(k)).c_str(), -1,
                                   &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return v;
    }
};

// What a start said as another user than the ledger's owner: "opened", or the exit code and the
// message on the lines after it; nullopt when the start could not run as that user.
std::optional<std::string> start_as_other_user(const host::LaunchOptions& options) {
    return support::said_as_other_user([&] {
        rt::Transaction sqlca;
        const auto err = host::open_database(options, sqlca);
        const std::string said = err ? std::to_string(err->exit_code) + "\n" + err->message : "opened";
        sqlca.disconnect();
        return said;
    });
}

// A ledger this user may not write, in a folder the user may write, is refused at the start with
// the database's exit code and what stands in the way, before anything is read from it: the start
// leaves nothing of its own beside it. Several copies of the program on one ledger stay possible.
TEST_F(LedgerFiles, ALedgerThisUserMayNotWriteIsRefusedAndLeftAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's files are made by the superuser only";
    struct Case {
        const char* name;
        void (*make)(const LedgerFiles& t, const std::string& data, const std::string& file);
        const char* refused;  // the file named in the words (with the ending given) is not writable
        bool journal;         // the words name a journal file, not the ledger
    };
    const Case cases[] = {
        {"the user's own ledger made read-only",
         [](const LedgerFiles&, const std::string& data, const std::string& file) {
             ASSERT_EQ(::chown(data.c_str(), support::kOtherUser, support::kOtherUser), 0);
             ASSERT_EQ(::chown(file.c_str(), support::kOtherUser, support::kOtherUser), 0);
             ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
         },
         "", false},
        {"another user's ledger in a folder everybody may write",
         [](const LedgerFiles&, const std::string& data, const std::string&) {
             ASSERT_EQ(::chmod(data.c_str(), 01777), 0);
         },
         "", false},
        {"another user's WAL and shared memory beside a ledger the user may write",
         [](const LedgerFiles& t, const std::string& data, const std::string& file) {
             t.leave_wal("insert into sys_t_system (sys_var_id, sys_var_value) values ('a', 'b')");
             ASSERT_EQ(::chmod(data.c_str(), 01777), 0);
             ASSERT_EQ(::chown(file.c_str(), support::kOtherUser, support::kOtherUser), 0);
         },
         "-wal", true},
        {"a ledger the user may write, while another copy of the program uses it",
         [](const LedgerFiles&, const std::string& data, const std::string& file) {
             ASSERT_EQ(::chmod(data.c_str(), 01777), 0);
             ASSERT_EQ(::chown(file.c_str(), support::kOtherUser, support::kOtherUser), 0);
         },
         nullptr, false},
    };
    support::open_to_others(dir_.path().toStdString());
    const std::string data = options_.data_dir, file = this->file(), kept = path_in(dir_, "kept.db");
    std::filesystem::copy_file(file, kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* ending : {"", "-wal", "-shm"}) std::filesystem::remove(file + ending);
        std::filesystem::copy_file(kept, file);
        ::chown(data.c_str(), 0, 0);
        ::chmod(data.c_str(), 0755);
        c.make(*this, data, file);
        if (!c.refused) {
            // The other copy, the user's too, connected and holding its WAL and shared memory.
            const support::OtherUserProcess other([&] {
                static auto* connection = new rt::Transaction;
                return connection->connect(options_.db) == 0 ? 0 : 1;
            });
            ASSERT_EQ(other.answer(), 0);
            EXPECT_EQ(start_as_other_user(options_), "opened");
            continue;
        }
        const std::vector<std::string> before = folder();
        const std::optional<std::string> said = start_as_other_user(options_);
        ASSERT_TRUE(said) << "the start as another user did not run";
        const std::string named = file + c.refused;
        EXPECT_EQ(*said, "3\n无法打开数据库 " + options_.db + "：\n" +
                             (c.journal ? "无法写入数据库的日志文件 " : "无法写入数据库文件 ") + named +
                             "：没有写入的权限。\nattempt to write a readonly database");
        EXPECT_EQ(folder(), before);
    }
}

// The same for a ledger made unchangeable (chattr +i), which not even the superuser may write:
// tried where the file system and the test's rights allow the flag.
TEST_F(LedgerFiles, AnUnchangeableLedgerIsRefusedAndLeftAsItWas) {
    std::optional<host::LaunchError> err;
    std::vector<std::string> before, after;
    bool fixed = false;
    {
        const support::Unchangeable unchangeable(file());
        ASSERT_TRUE(unchangeable.opened());
        fixed = unchangeable.set();
        if (fixed) {
            before = folder();
            err = host::open_database(options_, sqlca_);
            after = folder();
        }
    }
    if (!fixed)
        GTEST_SKIP() << "the ledger could not be made unchangeable (chattr +i): the flag is a right of "
                        "the superuser, on some file systems only";
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
    EXPECT_EQ(err->message, "无法打开数据库 " + options_.db + "：\n无法写入数据库文件 " + file() +
                                "：没有写入的权限。\nattempt to write a readonly database");
    EXPECT_FALSE(sqlca_.connected());
    EXPECT_EQ(after, before);
}

// The damage check at the start changes nothing, whatever a crashed writer left beside the file: a
// damaged ledger is refused with every file as it was, byte for byte, and none made or removed; a
// hot journal whose file cannot be checked without rolling it back is told as that. A sound ledger
// starts, its WAL's frames or its journal taken up as SQLite takes them up.
TEST_F(LedgerFiles, TheStartsCheckChangesNothingBesideTheFile) {
    enum class Outcome { Damaged, HotJournal, Starts };
    struct Case {
        const char* name;
        void (*make)(const LedgerFiles& t);
        Outcome outcome;
        bool no_room = false;  // a limit on the size of a file below the ledger's size
    };
    static const std::string kUnfinished = "update filler set v = printf('%0150d', k + 1) where k <= 1000";
    static const std::string kFrames =
        "insert into sys_t_system (sys_var_id, sys_var_value) values ('kept', '1');"
        "create table more (x); insert into more values (randomblob(20000));";
    const Case cases[] = {
        {"a damaged ledger whose WAL holds a killed writer's committed frames",
         [](const LedgerFiles& t) {
             t.damage();
             t.leave_wal(kFrames);
         },
         Outcome::Damaged},
        {"the same without its shared-memory file",
         [](const LedgerFiles& t) {
             t.damage();
             t.leave_wal(kFrames);
             std::filesystem::remove(t.file() + "-shm");
         },
         Outcome::Damaged},
        {"a damaged ledger beside a shared-memory file without its WAL",
         [](const LedgerFiles& t) {
             t.damage();
             t.leave_wal(kFrames);
             std::filesystem::remove(t.file() + "-wal");
         },
         Outcome::Damaged},
        {"a damaged ledger with a hot journal",
         [](const LedgerFiles& t) {
             t.leave_hot_journal(kUnfinished);
             t.damage();
         },
         Outcome::Damaged},
        {"a damaged ledger as the program leaves it", [](const LedgerFiles& t) { t.damage(); },
         Outcome::Damaged},
        {"a hot journal, and no room for the check's copy",
         [](const LedgerFiles& t) { t.leave_hot_journal(kUnfinished); }, Outcome::HotJournal, true},
        {"a sound ledger with a hot journal", [](const LedgerFiles& t) { t.leave_hot_journal(kUnfinished); },
         Outcome::Starts},
        {"a sound ledger whose WAL ends in a torn frame",
         [](const LedgerFiles& t) {
             t.leave_wal(kFrames);
             t.leave_wal("insert into more values (randomblob(20000))");
             const std::string wal = t.file() + "-wal";
             std::filesystem::resize_file(wal, std::filesystem::file_size(wal) - 1000);
         },
         Outcome::Starts},
    };
    // The check's own temporary folder, watched: it goes when the check ends.
    const std::string temporary = path_in(dir_, "tmp");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(temporary)));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temporary));
    const std::string kept = path_in(dir_, "kept.db");
    std::filesystem::copy_file(file(), kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* ending : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file() + ending);
        std::filesystem::copy_file(kept, file());
        c.make(*this);
        const std::vector<std::string> before = folder();
        rt::Transaction sqlca;
        std::optional<host::LaunchError> err;
        {
            std::optional<support::FileSizeLimit> limit;
            if (c.no_room) limit.emplace(64 * 1024);
            err = host::open_database(options_, sqlca);
        }
        EXPECT_EQ(support::names_in_folder(temporary), std::vector<std::string>{});
        if (c.outcome == Outcome::Starts) {
            EXPECT_FALSE(err) << err->message;
            sqlca.disconnect();
            EXPECT_EQ(filler(1), std::string(149, '0') + "1") << "the unfinished write is undone";
            continue;
        }
        ASSERT_TRUE(err);
        EXPECT_EQ(err->exit_code, host::kExitDatabase);
        EXPECT_FALSE(sqlca.connected());
        if (c.outcome == Outcome::Damaged)
            EXPECT_TRUE(err->message.starts_with(
                "数据库文件 " + file() +
                " 已损坏，程序没有使用它，文件未作任何改动。请备份该文件后修复它或换用备份。\n"))
                << err->message;
        else
            EXPECT_EQ(err->message, "无法打开数据库 " + options_.db + "：\n数据库文件 " + file() +
                                        " 有一次没有完成的写入，留下了日志文件 " + file() +
                                        "-journal：要先用日志把文件恢复到那次写入之前，才能读取它。"
                                        "程序无法在临时文件夹 " +
                                        temporary +
                                        " 中复制它来检查：文件超出了允许的大小。\n"
                                        "attempt to write a readonly database");
        EXPECT_EQ(folder(), before);
    }
    if (tmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", tmpdir);
}

TEST(FillGlobals, DefaultsGiveTheAdministratorAndTheDataFolderIni) {
    QTemporaryDir dir;
    host::LaunchOptions o;
    ASSERT_FALSE(host::complete_options(o, path_in(dir, "data")));
    pub_u_global gvar;
    host::fill_globals(o, "/opt/quovane", gvar);
    EXPECT_EQ(gvar.initfile, rt::String(path_in(dir, "data/quovane.ini")));
    EXPECT_EQ(gvar.appdir, "/opt/quovane");
    EXPECT_EQ(gvar.helpfile, "/opt/quovane/help/index.html");
    EXPECT_EQ(gvar.operinfo.operrole, "管理员");
    // Boxes and the frame carry the application's own title, not the program file's name.
    EXPECT_EQ(gvar.apptitle, "食品安全台账");
    EXPECT_EQ(gvar.appname, "食品安全台账");
    EXPECT_EQ(gvar.customername, "");
    EXPECT_FALSE(gvar.operinfo.operid.str().empty());
    EXPECT_EQ(gvar.datemask, "yyyy-mm-dd");
    EXPECT_TRUE(gvar.gridline);
    EXPECT_FALSE(gvar.fullscreen);
}

TEST(FillGlobals, ReadsTheIniSection) {
    QTemporaryDir dir;
    host::LaunchOptions o;
    ASSERT_FALSE(host::complete_options(o, path_in(dir, "data")));
    QDir().mkpath(QString::fromStdString(o.data_dir));
    QFile ini(QString::fromStdString(o.ini));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(
        "[app_env]\napptitle=食品安全台账\ncustomername=一号店\nfullscreen=1\ngridline=0\n"
        "helpfile=/srv/help/ledger.html\nmoneymask=￥#,##0.00\n");
    ini.close();
    pub_u_global gvar;
    host::fill_globals(o, "/opt/quovane", gvar);
    EXPECT_EQ(gvar.apptitle, "食品安全台账");
    EXPECT_EQ(gvar.customername, "一号店");
    EXPECT_EQ(gvar.helpfile, "/srv/help/ledger.html");
    EXPECT_EQ(gvar.moneymask, "￥#,##0.00");
    EXPECT_TRUE(gvar.fullscreen);
    EXPECT_FALSE(gvar.gridline);
}

}  // namespace

namespace {

// A stand-in for the module's frame, registered only in the test's own class registry.
class w_main_quov : public rt::Frame {
public:
    static constexpr std::string_view rt_class = "w_main_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override {
        opened_with_apptitle = gvar().apptitle.str();
        return 0;
    }
    std::string opened_with_apptitle;
};

class Launch : public testing::Test {
protected:
    QTemporaryDir dir_;
    rt::ScriptedDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    host::LaunchOptions options_;
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;
    rt::Window* frame_ = nullptr;

    void SetUp() override { ASSERT_FALSE(host::complete_options(options_, path_in(dir_, "data"))); }
    ~Launch() override {
        for (rt::Window* w : app_.open_windows()) rt::Close(w);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::optional<host::LaunchError> launch() {
        return host::launch(options_, "/opt/quovane", sqlca_, app_, host_, frame_);
    }
    void add_operator(const char* id, const char* password) {
        ASSERT_EQ(
            sqlca_.execute(
                "insert into sa_t_operator_i (oper_id, oper_name, oper_type, oper_pw) values (?, ?, ?, ?)",
                {rt::Value(id), rt::Value("张三"), rt::Value("操作员"),
                 *password ? rt::Value(host::hash_password(password))
                           : rt::Value::null(rt::ValueType::String)}),
            0);
        ASSERT_EQ(sqlca_.commit(), 0);
    }
};

TEST_F(Launch, FreshFolderOpensAFrameForTheAdministrator) {
    ASSERT_FALSE(launch());
    ASSERT_NE(frame_, nullptr);
    EXPECT_TRUE(frame_->is_open());
    EXPECT_NE(dynamic_cast<rt::Frame*>(frame_), nullptr);
    EXPECT_EQ(frame_->Title(), gvar().apptitle);
    EXPECT_EQ(gvar().operinfo.operrole, "管理员");
    EXPECT_EQ(&sqlca(), &sqlca_);
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    EXPECT_EQ(sqlca_.select_into("select count(*) from sys_t_system", {}, {n}), 0);
}

// The frame's close box (or Alt+F4) ends the event loop with 0 once every window is closed.
TEST_F(Launch, ClosingTheFrameEndsTheProgramWithZero) {
    ASSERT_FALSE(launch());
    // Both timers are the test's and end with it: the close box as the loop begins, and the end of
    // a loop the close did not end.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &guard, [] { QCoreApplication::exit(9); });
    guard.start(support::kGiveUp);
    QTimer::singleShot(0, &guard, [frame = QPointer<QWidget>(frame_)] {
        if (frame) frame->close();
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(app_.open_windows().empty());
}

TEST_F(Launch, OpensTheModulesFrameWhenItIsRegistered) {
    registry_.add({"w_main_quov", "window", [] { return static_cast<rt::Window*>(new w_main_quov()); }});
    QFile ini(QString::fromStdString(options_.ini));
    QDir().mkpath(QString::fromStdString(options_.data_dir));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[app_env]\napptitle=食品安全台账\n");
    ini.close();
    ASSERT_FALSE(launch());
    auto* frame = dynamic_cast<w_main_quov*>(frame_);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->opened_with_apptitle, "食品安全台账");  // globals are filled before it opens
}

// The store's name comes from the INI file, else from the customer table's only row; with none (or
// with several rows, of which none is the store's own) it stays empty.
TEST_F(Launch, TheStoresNameComesFromTheIniElseTheCustomerRow) {
    struct Case {
        const char* name;
        std::vector<const char*> rows;
        const char* ini;
        const char* expected;
    };
    const Case cases[] = {
        {"no customer row", {}, nullptr, ""},
        {"one row", {"城东超市"}, nullptr, "城东超市"},
        {"several rows", {"城东超市", "城西超市"}, nullptr, ""},
        {"the INI file names it", {"城东超市"}, "一号店", "一号店"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(host::open_database(options_, sqlca_));
        ASSERT_EQ(sqlca_.execute("delete from sys_t_customer_i", {}), 0);
        for (const char* row : c.rows)
            ASSERT_EQ(sqlca_.execute("insert into sys_t_customer_i (name) values (?)", {rt::Value(row)}), 0);
        ASSERT_EQ(sqlca_.commit(), 0);
        QFile ini(QString::fromStdString(options_.ini));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (c.ini) ini.write(QByteArray("[app_env]\ncustomername=") + c.ini + "\n");
        ini.close();
        ASSERT_FALSE(launch());
        EXPECT_EQ(gvar().customername, c.expected);
        rt::Close(frame_);
        host_.reset();
        sqlca_.disconnect();
    }
}

TEST_F(Launch, SecondStartOnAnExistingFolderKeepsItsData) {
    ASSERT_FALSE(launch());
    add_operator("1002", "");
    rt::Close(frame_);
    host_.reset();
    sqlca_.disconnect();

    options_.oper = "1002";
    ASSERT_FALSE(launch());
    EXPECT_EQ(gvar().operinfo.operid, "1002");
    EXPECT_EQ(gvar().operinfo.opername, "张三");
    EXPECT_EQ(gvar().operinfo.operrole, "");
    EXPECT_TRUE(dialogs_.calls().empty());  // no password: no sign-in window
}

TEST_F(Launch, AnOperatorWithAPasswordSignsInFirst) {
    ASSERT_FALSE(host::open_database(options_, sqlca_));
    add_operator("1001", "zs-pw");
    options_.oper = "1001";

    dialogs_.response_drivers.push_back([](rt::Window& w) {
        auto& login = dynamic_cast<sys_w_login&>(w);
        EXPECT_EQ(login.sle_oper->Text(), "1001");
        login.sle_password->setText(QStringLiteral("zs-pw"));
        login.cb_ok->click();
    });
    ASSERT_FALSE(launch());
    EXPECT_EQ(gvar().operinfo.operid, "1001");
    EXPECT_NE(frame_, nullptr);

    rt::Close(frame_);
    host_.reset();
    dialogs_.response_drivers.push_back(
        [](rt::Window& w) { dynamic_cast<sys_w_login&>(w).cb_cancel->click(); });
    const auto err = launch();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitOperator);
    EXPECT_EQ(frame_, nullptr);
}

TEST_F(Launch, RefusesAnUnknownOperatorAndAnUnreadableDatabase) {
    options_.oper = "9999";
    auto err = launch();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitOperator);
    EXPECT_NE(err->message.find("9999"), std::string::npos);
    host_.reset();
    sqlca_.disconnect();

    QFile junk(QString::fromStdString(path_in(dir_, "junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(2048, '\x7f'));
    junk.close();
    options_.db = "sqlite:" + path_in(dir_, "junk.db");
    options_.oper.clear();
    err = launch();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
    EXPECT_EQ(frame_, nullptr);
}

// --set-password: the new password asked twice, stored hashed; the operator then signs in with it.
// Two entries that differ, an empty one or an input that ends early store nothing; an unknown
// operator or a role is refused before anything is asked. No message holds what was typed.
TEST_F(Launch, SetPasswordAsksTwiceAndStoresTheHash) {
    ASSERT_FALSE(host::open_database(options_, sqlca_));
    add_operator("1001", "old-pw");
    add_operator("1002", "");
    ASSERT_EQ(sqlca_.execute("insert into sa_t_operator_i (oper_id, oper_name, oper_type) values ('R01', "
                             "'管理员', '角色')",
                             {}),
              0);
    ASSERT_EQ(sqlca_.commit(), 0);
    struct Case {
        const char* name;
        const char* oper;
        std::vector<std::string> typed;
        int exit_code;  // 0: stored
        int asked;
    };
    const Case cases[] = {
        {"entries differ", "1001", {"new-pw", "new-pX"}, host::kExitPassword, 2},
        {"nothing typed", "1001", {""}, host::kExitPassword, 1},
        {"input ends after the first", "1001", {"new-pw"}, host::kExitPassword, 2},
        {"unknown operator", "9999", {"new-pw", "new-pw"}, host::kExitOperator, 0},
        {"a role", "R01", {"new-pw", "new-pw"}, host::kExitOperator, 0},
        {"an operator with a password", "1001", {"新-pw 1", "新-pw 1"}, 0, 2},
        {"an operator without one", "1002", {"li-pw", "li-pw"}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sqlca_.disconnect();
        options_.set_password = c.oper;
        std::size_t next = 0;
        int asked = 0;
        const auto e = host::set_operator_password(options_, sqlca_, [&](const std::string& prompt) {
            ++asked;
            EXPECT_NE(prompt.find("密码"), std::string::npos);
            return next < c.typed.size() ? std::optional<std::string>(c.typed[next++]) : std::nullopt;
        });
        EXPECT_EQ(e ? e->exit_code : 0, c.exit_code);
        EXPECT_EQ(asked, c.asked);
        if (e) {
            for (const std::string& t : c.typed) {
                if (!t.empty()) {
                    EXPECT_EQ(e->message.find(t), std::string::npos);
                }
            }
        }
        const std::string oper = *c.oper == 'R' || *c.oper == '9' ? "1001" : c.oper;
        rt::String pw;
        ASSERT_EQ(sqlca_.select_into("select oper_pw from sa_t_operator_i where oper_id = ?",
                                     {rt::Value(oper)}, {pw}),
                  0);
        const std::string expected = c.exit_code == 0 ? c.typed[0] : oper == "1001" ? "old-pw" : "";
        EXPECT_EQ(pw.str().rfind("$argon2id$", 0), 0u) << pw.str();
        EXPECT_TRUE(host::verify_password(pw.str(), expected));
    }
}

// The new password comes from a terminal with its echo off, or line by line from a pipe; the line
// end (Windows' too) is not part of it, and the prompts go where they are told, never the input.
TEST(ReadSecret, ReadsLineByLineFromAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const char input[] = "秘密 1\r\nsecond\nlast";
    ASSERT_EQ(write(fds[1], input, sizeof input - 1), static_cast<ssize_t>(sizeof input - 1));
    close(fds[1]);
    std::FILE* in = fdopen(fds[0], "r");
    ASSERT_NE(in, nullptr);
    char* shown = nullptr;
    std::size_t shown_size = 0;
    std::FILE* prompts = open_memstream(&shown, &shown_size);
    EXPECT_EQ(host::read_secret(in, prompts, "新密码："), "秘密 1");
    EXPECT_EQ(host::read_secret(in, prompts, "再输入一次："), "second");
    EXPECT_EQ(host::read_secret(in, prompts, "P3:"), "last");
    EXPECT_EQ(host::read_secret(in, prompts, "P4:"), std::nullopt);
    std::fclose(prompts);
    EXPECT_EQ(std::string(shown, shown_size), "新密码：再输入一次：P3:P4:");
    std::free(shown);
    std::fclose(in);
}

}  // namespace

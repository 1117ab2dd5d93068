// The launcher's steps before the frame opens: options, database, host tables, globals.
#include "host/launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "host/host_schema.h"
#include "host/pub_u_global.h"
#include "runtime/sql/transaction.h"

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

TEST(RedactConnection, HidesEveryPasswordValue) {
    struct Case {
        const char* connection;
        const char* shown;
    };
    const Case cases[] = {
        {"odbc:DSN=ledger;UID=sa;PWD=s3cret", "odbc:DSN=ledger;UID=sa;PWD=***"},
        {"odbc:DSN=ledger;pwd=s3cret;UID=sa", "odbc:DSN=ledger;pwd=***;UID=sa"},
        {"odbc:Password=s3cret", "odbc:Password=***"},
        {"odbc:DRIVER={FreeTDS};SERVER=h;PWD={a;b=c};UID=sa", "odbc:DRIVER={FreeTDS};SERVER=h;PWD=***;UID=sa"},
        {"odbc: PWD = s3cret ;UID=sa", "odbc: PWD =***;UID=sa"},
        {"sqlite:/data/q/quovane.db", "sqlite:/data/q/quovane.db"},
        {"odbc:DSN=ledger", "odbc:DSN=ledger"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::redact_connection(c.connection), c.shown) << c.connection;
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
        for (const std::string& s : log_) n += s.rfind(prefix, 0) == 0 || s.find("\n" + prefix) != std::string::npos;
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
    ASSERT_EQ(again.select_into("select sys_var_value from sys_t_system where sys_var_id = ?", {rt::Value("markflag")},
                                {value}),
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
    if (host::open_database(options_, sqlca_)) GTEST_SKIP() << "no SQLite ODBC driver here";
    EXPECT_EQ(count_of("create table"), 0);
    EXPECT_EQ(count_of("select count(*) from sysobjects"), 0);

    rt::Transaction failing;
    options_.db = "odbc:DRIVER=NoSuchDriver;PWD=s3cret";
    const auto err = host::open_database(options_, failing);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->exit_code, host::kExitDatabase);
    EXPECT_EQ(err->message.find("s3cret"), std::string::npos) << err->message;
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
    ini.write("[app_env]\napptitle=食品安全台账\ncustomername=一号店\nfullscreen=1\ngridline=0\n"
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

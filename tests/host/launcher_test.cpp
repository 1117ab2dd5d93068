// The launcher's steps: options, database, host tables, globals, the operator and the frame.
#include "host/launcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include "host/host_context.h"
#include "host/host_schema.h"
#include "host/password.h"
#include "host/pub_u_global.h"
#include "host/sys_w_login.h"
#include "host/uo_cb.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"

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
    if (!QPrinterInfo::defaultPrinterName().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    host::LaunchOptions o;
    o.pdf_printer = "/tmp/报表.pdf";
    host::install_printing(o);
    EXPECT_EQ(rt::DataWindowControl::default_printer(), "PDF:/tmp/报表.pdf");
    o.pdf_printer.clear();
    host::install_printing(o);
    EXPECT_EQ(rt::DataWindowControl::default_printer(), "");
    EXPECT_TRUE(static_cast<bool>(rt::dw::paper_sources().stored));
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
    };
    for (const Case& c : cases) EXPECT_EQ(host::scrub_secrets(c.message, c.connection), c.shown) << c.message;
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

}  // namespace

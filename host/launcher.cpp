#include "host/launcher.h"

#include <termios.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <thread>
#include <vector>

#include "host/default_paper.h"
#include "host/host_context.h"
#include "host/host_schema.h"
#include "host/operator_sign_in.h"
#include "host/pub_u_global.h"
#include "host/sys_w_login.h"
#include "runtime/dw/layout/print_setup.h"
#include "runtime/dw/render/qt_text.h"
#include "runtime/ini/ini.h"
#include "runtime/print/print_job.h"
#include "runtime/print/print_server.h"
#include "runtime/print/printers.h"
#include "runtime/sql/integrity.h"
#include "runtime/sql/sqlite_connection.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

namespace host {
namespace {

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && rt::ascii_iequal(s.substr(0, prefix.size()), prefix);
}

using rt::qs;

}  // namespace

namespace {

// The options the program takes: each long name, the name of its value in the help (none for an
// option without one), and what it is for in the help, in lines that fit a terminal of 80 columns.
struct OptionText {
    const char* name;
    const char* value;
    const char* help;
};

constexpr OptionText kOptionTexts[] = {
    {"data-dir", "文件夹", "数据文件夹，没有时新建；默认为用户的应用数据文件夹。"},
    {"db", "数据库",
     "数据库：sqlite:路径（默认为数据文件夹中的 quovane.db）或 odbc:连接串。\n"
     "服务器的密码可不写在连接串中，而放在环境变量 QUOVANE_DB_PASSWORD 中。"},
    {"ini", "路径", "主程序的 INI 文件；默认为数据文件夹中的 quovane.ini。"},
    {"oper", "操作员编码", "以该操作员身份使用；默认为系统管理员。"},
    {"pdf-printer", "路径", "打印服务器没有默认打印机时，报表打印到这个 PDF 文件。"},
    {"line-print", "方式",
     "行式打印任务：rendered（默认，画在默认打印机上）、raw 或 raw:队列名\n"
     "（GBK 纯文本送到打印服务器的默认队列或该队列，供针式打印机用）。"},
    {"set-password", "操作员编码", "两次询问该操作员的新密码并保存，不打开窗口，不需要显示。"},
};

// Where a usage error points the person.
constexpr const char* kSeeHelp = "（--help 列出选项）";

// The options an empty value would quietly turn into the current folder or into the option's
// default: refused, so that an empty shell variable (--data-dir "$DIR") never makes a new database
// where nobody looks for it, or prints into a folder.
constexpr const char* kNeverEmpty[] = {"data-dir", "db", "ini", "pdf-printer"};

// The help, all of it in the clerk's language (the option names and the words to type aside).
std::string help_text_for(const std::string& program) {
    std::string text = "用法：" + program + " [选项]\n零售门店的食品安全台账。\n\n选项：\n";
    text += "  -h, --help\n      显示本说明。\n";
    for (const OptionText& o : kOptionTexts) {
        text += std::string("  --") + o.name + " <" + o.value + ">\n";
        std::string_view help = o.help;
        while (!help.empty()) {
            const std::size_t line_end = help.find('\n');
            text += "      " + std::string(help.substr(0, line_end)) + "\n";
            help = line_end == std::string_view::npos ? std::string_view() : help.substr(line_end + 1);
        }
    }
    text +=
        "\n退出码：\n"
        "  0    正常结束\n"
        "  2    选项有误\n"
        "  3    数据库无法打开或已损坏\n"
        "  4    无法建立主程序的表\n"
        "  5    操作员不存在或取消了登录\n"
        "  6    主窗口无法打开（包括找不到显示）\n"
        "  7    密码没有保存\n"
        "  8    运行中与显示的连接断开了\n"
        "  129、130、143\n"
        "       因 SIGHUP、SIGINT、SIGTERM 结束\n";
    return text;
}

// Why the command line `args` does not parse, in the clerk's words: the options it does not know,
// an option that needs a value given none, one that takes none given one.
std::string usage_error(const QCommandLineParser& parser, const std::vector<std::string>& args) {
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        std::string names;
        for (const QString& n : unknown)
            names += (names.empty() ? "" : "、") + std::string(n.size() == 1 ? "-" : "--") + n.toStdString();
        return "未知选项：" + names + kSeeHelp;
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") break;
        if (!a.starts_with("--")) continue;
        const std::size_t equals = a.find('=');
        const std::string name = a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const auto known = std::find_if(std::begin(kOptionTexts), std::end(kOptionTexts),
                                        [&](const OptionText& o) { return name == o.name; });
        const bool takes_value = known != std::end(kOptionTexts);
        if (takes_value && equals == std::string::npos && i + 1 == args.size())
            return "选项 --" + name + " 缺少值" + kSeeHelp;
        if (!takes_value && equals != std::string::npos) return "选项 --" + name + " 不带值" + kSeeHelp;
    }
    return parser.errorText().toStdString() + kSeeHelp;
}

}  // namespace

std::optional<LaunchError> parse_arguments(const std::vector<std::string>& args, LaunchOptions& o, bool& help,
                                           std::string& help_text) {
    QCommandLineParser parser;
    const QCommandLineOption help_option(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    std::vector<QCommandLineOption> options;
    for (const OptionText& t : kOptionTexts)
        options.emplace_back(QString::fromLatin1(t.name), QString(), QString::fromUtf8(t.value));
    parser.addOption(help_option);
    for (const QCommandLineOption& option : options) parser.addOption(option);
    const auto value = [&](const char* name) { return parser.value(QString::fromLatin1(name)); };
    const auto given = [&](const char* name) { return parser.isSet(QString::fromLatin1(name)); };
    QStringList list;
    for (const std::string& a : args) list << QString::fromLocal8Bit(a.c_str());
    help = false;
    if (!parser.parse(list)) return LaunchError{kExitUsage, usage_error(parser, args)};
    if (!parser.positionalArguments().isEmpty())
        return LaunchError{
            kExitUsage,
            "多余的参数：" +
                redact_connection(parser.positionalArguments().join(QLatin1Char(' ')).toStdString())};
    if (parser.isSet(help_option)) {
        help = true;
        help_text = help_text_for(args.empty() ? std::string("quovane") : args[0]);
        return std::nullopt;
    }
    for (const char* name : kNeverEmpty)
        if (given(name) && value(name).isEmpty())
            return LaunchError{kExitUsage, std::string("选项 --") + name + " 的值不能为空" + kSeeHelp};
    if (given("data-dir")) o.data_dir = QDir(value("data-dir")).absolutePath().toStdString();
    o.db = value("db").toStdString();
    o.ini = value("ini").toStdString();
    o.oper = value("oper").toStdString();
    if (given("pdf-printer")) o.pdf_printer = QDir(value("pdf-printer")).absolutePath().toStdString();
    o.line_print = value("line-print").toStdString();
    o.set_password = value("set-password").toStdString();
    if (given("set-password") && o.set_password.empty())
        return LaunchError{kExitUsage, "--set-password 需要操作员编码"};
    if (!o.line_print.empty() && o.line_print != "rendered" && o.line_print != "raw" &&
        !(o.line_print.starts_with("raw:") && o.line_print.size() > 4))
        return LaunchError{kExitUsage,
                           "--line-print 应为 rendered、raw 或 raw:队列名，而不是 " + o.line_print};
    return std::nullopt;
}

std::optional<LaunchError> complete_options(LaunchOptions& o, const std::string& default_data_dir) {
    if (o.data_dir.empty()) o.data_dir = default_data_dir;
    const QString dir = QDir::cleanPath(qs(o.data_dir));
    if (o.db.empty()) o.db = "sqlite:" + QDir(dir).filePath(QStringLiteral("quovane.db")).toStdString();
    if (o.ini.empty()) o.ini = QDir(dir).filePath(QStringLiteral("quovane.ini")).toStdString();
    const bool sqlite = starts_with_ci(o.db, "sqlite:") && o.db.size() > 7;
    const bool odbc = starts_with_ci(o.db, "odbc:") && o.db.size() > 5;
    if (!sqlite && !odbc)
        return LaunchError{kExitUsage,
                           "--db 应为 sqlite:路径 或 odbc:连接串，而不是 " + redact_connection(o.db)};
    return std::nullopt;
}

namespace {

// The key/value pairs of a connection string: keys and values are separated by ';', a value in
// braces may hold ';' itself. `visit` gets the text before each value (key and '=') and the value.
struct ConnectionPart {
    std::string_view lead;   // up to and including '=' (or a piece without '=')
    std::string_view value;  // empty for a piece without '='
    bool secret = false;     // a PWD or PASSWORD value
};

std::vector<ConnectionPart> connection_parts(std::string_view connection) {
    std::vector<ConnectionPart> parts;
    size_t i = 0;
    while (i < connection.size()) {
        const size_t eq = connection.find('=', i);
        const size_t semi = connection.find(';', i);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            const size_t end = semi == std::string_view::npos ? connection.size() : semi + 1;
            parts.push_back({connection.substr(i, end - i), {}, false});
            i = end;
            continue;
        }
        std::string key = std::string(rt::trim(connection.substr(i, eq - i), " \t"));
        const size_t colon = key.find(':');  // "odbc:" stays in front of the first key
        if (colon != std::string::npos)
            key = std::string(rt::trim(std::string_view(key).substr(colon + 1), " \t"));
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        size_t value_end;
        if (eq + 1 < connection.size() && connection[eq + 1] == '{') {
            // Inside braces "}}" stands for one "}"; a single "}" closes the value.
            size_t close = eq + 2;
            while (close < connection.size()) {
                if (connection[close] == '}') {
                    if (close + 1 < connection.size() && connection[close + 1] == '}') {
                        close += 2;
                        continue;
                    }
                    break;
                }
                ++close;
            }
            value_end = close >= connection.size() ? connection.size() : close + 1;
        } else {
            value_end = semi == std::string_view::npos ? connection.size() : semi;
        }
        parts.push_back({connection.substr(i, eq + 1 - i), connection.substr(eq + 1, value_end - eq - 1),
                         key == "PWD" || key == "PASSWORD"});
        i = value_end;
    }
    return parts;
}

}  // namespace

std::string redact_connection(std::string_view connection) {
    std::string out;
    for (const ConnectionPart& p : connection_parts(connection)) {
        out.append(p.lead);
        if (p.secret)
            out += "***";
        else
            out.append(p.value);
    }
    return out;
}

std::string scrub_secrets(std::string text, std::string_view connection) {
    for (const ConnectionPart& p : connection_parts(connection)) {
        if (!p.secret) continue;
        std::string_view v = p.value;
        if (v.size() >= 2 && v.front() == '{' && v.back() == '}') v = v.substr(1, v.size() - 2);
        // The password as the driver sees it: "}}" inside braces is one "}".
        std::string plain(v);
        for (size_t at = plain.find("}}"); at != std::string::npos; at = plain.find("}}", at + 1))
            plain.erase(at, 1);
        for (std::string_view secret : {p.value, v, std::string_view(plain)}) {
            if (secret.empty()) continue;
            for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
                text.replace(at, secret.size(), "***");
        }
    }
    return text;
}

std::string with_password(std::string_view connection, std::string_view password) {
    if (password.empty() || !starts_with_ci(connection, "odbc:")) return std::string(connection);
    for (const ConnectionPart& p : connection_parts(connection))
        if (p.secret) return std::string(connection);  // the one on the command line wins
    std::string braced = "{";
    for (char c : password) {
        braced += c;
        if (c == '}') braced += '}';
    }
    braced += '}';
    std::string out(connection);
    if (out.back() != ';') out += ';';
    return out + "PWD=" + braced;
}

namespace {

// The file of an embedded connection, or "" for a server.
std::string embedded_file(const LaunchOptions& o) {
    if (!starts_with_ci(o.db, "sqlite:")) return {};
    const std::string path = o.db.substr(7);
    return path == ":memory:" ? std::string() : path;
}

std::string damaged_text(const std::string& path, const std::string& problem) {
    return "数据库文件 " + path +
           " 已损坏，程序没有使用它，文件未作任何改动。请备份该文件后修复它或换用备份。\n" + problem;
}

}  // namespace

std::optional<LaunchError> open_database(const LaunchOptions& o, rt::Transaction& sqlca) {
    if (!QDir().mkpath(qs(o.data_dir))) return LaunchError{kExitDatabase, "无法创建数据目录 " + o.data_dir};
    const std::string shown = redact_connection(o.db);
    // Before the connection (which switches the journal mode) and before any table is created.
    if (const std::string file = embedded_file(o); !file.empty()) {
        // A ledger this user may not write would open and keep nothing the clerk saves. Found
        // before the check, which would leave files of this user's beside another user's ledger.
        if (const std::string why = rt::sql::write_refusal(file); !why.empty())
            return LaunchError{kExitDatabase, "无法打开数据库 " + shown + "：\n" + why};
        const QFileInfo info(qs(file));
        if (info.isFile() && static_cast<std::uint64_t>(info.size()) <= o.check_at_start_bytes) {
            const rt::sql::FileCheck check = rt::sql::quick_check_file(file);
            if (check.verdict == rt::sql::FileCheck::Verdict::Damaged)
                return LaunchError{kExitDatabase, damaged_text(file, check.problem)};
            if (check.verdict == rt::sql::FileCheck::Verdict::NotChecked)
                return LaunchError{kExitDatabase, "无法打开数据库 " + shown + "：\n" + check.problem};
        }
    }
    if (sqlca.connect(o.db) != 0)
        return LaunchError{kExitDatabase,
                           scrub_secrets("无法打开数据库 " + shown + "：\n" + sqlca.SQLErrText, o.db)};
    if (!starts_with_ci(o.db, "sqlite:")) return std::nullopt;  // a server keeps its own host tables

    // The existence test is the first statement: a file that is not a database fails here.
    for (const HostTableDdl& t : kHostTables) {
        rt::Value count = rt::Value::null(rt::ValueType::Long);
        if (sqlca.select_into("select count(*) from sysobjects where name = ?",
                              {rt::Value(std::string(t.table))}, {count}) != 0) {
            const std::string why = sqlca.SQLErrText;
            sqlca.rollback();
            sqlca.disconnect();
            return LaunchError{kExitDatabase, scrub_secrets("无法打开数据库 " + shown + "：\n" + why, o.db)};
        }
        if (!count.is_null() && count.as_long() > 0) continue;
        if (sqlca.execute_immediate(t.ddl) != 0 || sqlca.commit() != 0) {
            const std::string why = sqlca.SQLErrText;
            sqlca.rollback();
            sqlca.disconnect();
            return LaunchError{kExitHostTables,
                               "无法建立主程序的数据表 " + std::string(t.table) + "：\n" + why};
        }
    }
    return std::nullopt;
}

bool check_database_in_background(const LaunchOptions& o, rt::Transaction& sqlca,
                                  std::function<void()> checked) {
    const std::string file = embedded_file(o);
    if (file.empty()) return false;
    const QFileInfo info(qs(file));
    if (!info.isFile() || static_cast<std::uint64_t>(info.size()) <= o.check_at_start_bytes) return false;
    QObject* home = QCoreApplication::instance();
    if (!home) return false;
    // The result comes back through the event loop: the transaction object is the main thread's.
    std::thread([file, home, &sqlca, checked = std::move(checked)] {
        const rt::sql::FileCheck check = rt::sql::quick_check_file(file);
        // Only damage stops the writes. A check that could not run (another program held the file,
        // the system refused) says nothing of the file: the writes go on, and the next start checks.
        const bool damaged = check.verdict == rt::sql::FileCheck::Verdict::Damaged;
        QMetaObject::invokeMethod(
            home,
            [&sqlca, damaged, checked,
             text = "数据库文件 " + file +
                    " 已损坏：为免损坏扩大，程序不再向其中写入任何数据。"
                    "请备份该文件后修复它或换用备份。\n" +
                    check.problem] {
                if (damaged) sqlca.mark_damaged(text);
                if (checked) checked();
            },
            Qt::QueuedConnection);
    }).detach();
    return true;
}

void fill_globals(const LaunchOptions& o, const std::string& app_dir, pub_u_global& gvar) {
    const rt::String ini(o.ini);
    auto read = [&](const char* key, const char* deflt) {
        const rt::String v = rt::ProfileString(ini, "app_env", key, deflt);
        return v.is_null() ? rt::String(deflt) : v;
    };
    auto flag = [&](const char* key, bool deflt) {
        const std::string v(rt::trim(read(key, deflt ? "1" : "0").str(), " \t"));
        return v == "1" || v == "Y" || v == "y" || v == "true";
    };
    gvar.initfile = ini;
    gvar.appdir = rt::String(app_dir);
    gvar.apptitle = read("apptitle", kDefaultAppTitle);
    gvar.appname = read("appname", kDefaultAppTitle);
    gvar.customername = read("customername", "");
    gvar.customerlogo = read("customerlogo", "");
    const std::string help = read("helpfile", "help/index.html").str();
    gvar.helpfile = rt::String(QDir(qs(app_dir)).absoluteFilePath(qs(help)).toStdString());
    gvar.datemask = read("datemask", "yyyy-mm-dd");
    gvar.numbermask = read("numbermask", "#,##0.00");
    gvar.moneymask = read("moneymask", "#,##0.00");
    gvar.gridline = flag("gridline", true);
    gvar.fullscreen = flag("fullscreen", false);
    gvar.operinfo.operid = rt::String("0000");
    gvar.operinfo.opername = rt::String("系统管理员");
    gvar.operinfo.operrole = rt::String(kAdministratorRole);
}

std::string customer_name(rt::Transaction& sqlca) {
    rt::String name;
    if (sqlca.select_into("select name from sys_t_customer_i", {}, {name}) != 0 || name.is_null()) return {};
    return name.str();
}

void install_printing(const LaunchOptions& o) {
    rt::dw::paper_sources().stored = []() -> std::optional<rt::dw::PaperMm> {
        const auto p = default_paper();
        if (!p) return std::nullopt;
        return rt::dw::PaperMm{p->width / 10.0, p->length / 10.0};
    };
    rt::set_pdf_default_printer(o.pdf_printer);
    // The print server's default queue is asked for now, in the background, so that it is known by
    // the first preview (whose printer check asks only when the program knows of no printer).
    rt::print_server::learn_default();
    rt::PrintJobSettings jobs;
    if (o.line_print.starts_with("raw")) {
        jobs.backend = rt::PrintJobBackend::Raw;
        if (o.line_print.size() > 4) jobs.queue = o.line_print.substr(4);
    }
    rt::set_print_job_settings(jobs);
}

std::optional<LaunchError> launch(const LaunchOptions& o, const std::string& app_dir, rt::Transaction& sqlca,
                                  rt::AppContext& app, std::unique_ptr<Context>& host, rt::Window*& frame) {
    frame = nullptr;
    install_printing(o);
    if (auto e = open_database(o, sqlca)) return e;
    app.make_current();
    app.app_dir = qs(app_dir);
    host = std::make_unique<Context>(sqlca, app);
    fill_globals(o, app_dir, host->gvar);
    if (host->gvar.customername.is_null() || host->gvar.customername.str().empty())
        host->gvar.customername = rt::String(customer_name(sqlca));

    if (!o.oper.empty()) {
        const std::optional<OperatorRecord> oper = find_operator(sqlca, o.oper);
        if (!oper) return LaunchError{kExitOperator, "没有这个操作员：" + o.oper};
        if (oper->has_password) {
            host->gvar.operinfo.operid = rt::String(o.oper);  // the sign-in window starts with it
            auto* login = new sys_w_login();
            bool signed_in = false;
            login->on_signed_in = [&](const pub_s_operinfo&) { signed_in = true; };
            rt::open_window(login, nullptr, nullptr, 0);
            if (!signed_in) return LaunchError{kExitOperator, "操作员没有登录。"};
        } else {
            host->gvar.operinfo = oper->info;
        }
    }

    rt::Window* w = nullptr;
    if (const rt::ClassDefinition* def = app.registry().find("w_main_quov"); def && def->create_window)
        w = def->create_window();
    if (!w) {
        auto* placeholder = new rt::Frame();
        placeholder->Title = host->gvar.apptitle;
        placeholder->WindowState = rt::WindowState::Maximized;
        w = placeholder;
    }
    if (rt::open_window(w, nullptr, nullptr, 0) != 1) return LaunchError{kExitFrame, "主窗口无法打开。"};
    frame = w;
    // Closing the frame (its close box, Alt+F4, the menu) closes every sheet through its
    // closequery and then ends the program with exit code 0: no process stays behind holding the
    // database. A sheet that refuses to close keeps the frame, and the program, open.
    QObject::connect(w, &QObject::destroyed, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    return std::nullopt;
}

std::optional<std::string> read_secret(std::FILE* in, std::FILE* prompt_to, const std::string& prompt) {
    std::fputs(prompt.c_str(), prompt_to);
    std::fflush(prompt_to);
    const int fd = fileno(in);
    termios saved{};
    const bool terminal = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter still moves to the next line
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool got = false;
    for (int c = std::fgetc(in); c != EOF; c = std::fgetc(in)) {
        got = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (terminal) tcsetattr(fd, TCSAFLUSH, &saved);
    if (!got) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<LaunchError> set_operator_password(const LaunchOptions& o, rt::Transaction& sqlca,
                                                 const SecretReader& read) {
    if (auto e = open_database(o, sqlca)) return e;
    if (!find_operator(sqlca, o.set_password))
        return LaunchError{kExitOperator, "没有这个操作员：" + o.set_password};
    const std::optional<std::string> first = read("操作员 " + o.set_password + " 的新密码：");
    if (!first || first->empty()) return LaunchError{kExitPassword, "没有输入密码，密码未修改。"};
    const std::optional<std::string> second = read("再输入一次新密码：");
    if (!second || *second != *first) return LaunchError{kExitPassword, "两次输入的密码不一致，密码未修改。"};
    std::string why;
    switch (set_password(sqlca, o.set_password, *first, why)) {
        case SetPasswordStatus::Done: return std::nullopt;
        case SetPasswordStatus::UnknownOperator:
            return LaunchError{kExitOperator, "没有这个操作员：" + o.set_password};
        case SetPasswordStatus::Failed: break;
    }
    return LaunchError{kExitPassword, "无法保存密码，密码未修改：\n" + why};
}

}  // namespace host

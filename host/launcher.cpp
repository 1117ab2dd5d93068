#include "host/launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cctype>

#include "host/host_schema.h"
#include "host/pub_u_global.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/ini/ini.h"

namespace host {
namespace {

bool starts_with_ci(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string trimmed(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::optional<LaunchError> complete_options(LaunchOptions& o, const std::string& default_data_dir) {
    if (o.data_dir.empty()) o.data_dir = default_data_dir;
    const QString dir = QDir::cleanPath(qs(o.data_dir));
    if (o.db.empty()) o.db = "sqlite:" + QDir(dir).filePath(QStringLiteral("quovane.db")).toStdString();
    if (o.ini.empty()) o.ini = QDir(dir).filePath(QStringLiteral("quovane.ini")).toStdString();
    const bool sqlite = starts_with_ci(o.db, "sqlite:") && o.db.size() > 7;
    const bool odbc = starts_with_ci(o.db, "odbc:") && o.db.size() > 5;
    if (!sqlite && !odbc)
        return LaunchError{kExitUsage, "--db 应为 sqlite:路径 或 odbc:连接串，而不是 " + redact_connection(o.db)};
    return std::nullopt;
}

std::string redact_connection(std::string_view connection) {
    // Keys and values of an ODBC connection string are separated by ';'; a value in braces may
    // hold ';' itself.
    std::string out;
    size_t i = 0;
    while (i < connection.size()) {
        size_t eq = connection.find('=', i);
        size_t semi = connection.find(';', i);
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            const size_t end = semi == std::string_view::npos ? connection.size() : semi + 1;
            out.append(connection.substr(i, end - i));
            i = end;
            continue;
        }
        std::string key = trimmed(connection.substr(i, eq - i));
        // A "sqlite:" or "odbc:" scheme stays in front of the first key.
        const size_t colon = key.find(':');
        const std::string bare = colon == std::string::npos ? key : trimmed(key.substr(colon + 1));
        size_t value_end;
        if (eq + 1 < connection.size() && connection[eq + 1] == '{') {
            const size_t close = connection.find('}', eq + 2);
            value_end = close == std::string_view::npos ? connection.size() : close + 1;
        } else {
            value_end = semi == std::string_view::npos ? connection.size() : semi;
        }
        std::string upper;
        for (char c : bare) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        out.append(connection.substr(i, eq + 1 - i));
        if (upper == "PWD" || upper == "PASSWORD") out += "***";
        else out.append(connection.substr(eq + 1, value_end - eq - 1));
        i = value_end;
    }
    return out;
}

std::optional<LaunchError> open_database(const LaunchOptions& o, rt::Transaction& sqlca) {
    if (!QDir().mkpath(qs(o.data_dir)))
        return LaunchError{kExitDatabase, "无法创建数据目录 " + o.data_dir};
    const std::string shown = redact_connection(o.db);
    if (sqlca.connect(o.db) != 0)
        return LaunchError{kExitDatabase, "无法打开数据库 " + shown + "：\n" + sqlca.SQLErrText};
    if (!starts_with_ci(o.db, "sqlite:")) return std::nullopt;  // a server keeps its own host tables

    // The existence test is the first statement: a file that is not a database fails here.
    for (const HostTableDdl& t : kHostTables) {
        rt::Value count = rt::Value::null(rt::ValueType::Long);
        if (sqlca.select_into("select count(*) from sysobjects where name = ?", {rt::Value(std::string(t.table))},
                              {count}) != 0) {
            const std::string why = sqlca.SQLErrText;
            sqlca.rollback();
            sqlca.disconnect();
            return LaunchError{kExitDatabase, "无法打开数据库 " + shown + "：\n" + why};
        }
        if (!count.is_null() && count.as_long() > 0) continue;
        if (sqlca.execute_immediate(t.ddl) != 0 || sqlca.commit() != 0) {
            const std::string why = sqlca.SQLErrText;
            sqlca.rollback();
            sqlca.disconnect();
            return LaunchError{kExitHostTables, "无法建立主程序的数据表 " + std::string(t.table) + "：\n" + why};
        }
    }
    return std::nullopt;
}

void fill_globals(const LaunchOptions& o, const std::string& app_dir, pub_u_global& gvar) {
    const rt::String ini(o.ini);
    auto read = [&](const char* key, const char* deflt) {
        const rt::String v = rt::ProfileString(ini, "app_env", key, deflt);
        return v.is_null() ? rt::String(deflt) : v;
    };
    auto flag = [&](const char* key, bool deflt) {
        const std::string v = trimmed(read(key, deflt ? "1" : "0").str());
        return v == "1" || v == "Y" || v == "y" || v == "true";
    };
    gvar.initfile = ini;
    gvar.appdir = rt::String(app_dir);
    gvar.apptitle = read("apptitle", "quovane");
    gvar.appname = read("appname", "quovane");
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

}  // namespace host

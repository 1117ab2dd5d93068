#include "shell/pub_f_create_dbobj_quov.h"

#include <span>
#include <string>
#include <string_view>

#include "host/host_context.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "shell/module_ddl.h"

namespace {

// The object's name always travels as a bound value; only the drop of a replaced object names it
// in the text, and that name has just been found in the catalogue.
constexpr std::string_view kObjectExists = "SELECT '1' FROM sysobjects WHERE id = object_id(?)";
constexpr std::string_view kIndexExists = "SELECT '1' FROM sysindexes WHERE name = ?";
constexpr std::string_view kBookkeepingExists =
    "SELECT 1 FROM sysobjects WHERE id = object_id('sys_t_dbobj_verinfo')";
constexpr std::string_view kReadVersion = "SELECT last_date, '1' FROM sys_t_dbobj_verinfo WHERE obj_name = ?";
constexpr std::string_view kHasVersionRow = "SELECT '1' FROM sys_t_dbobj_verinfo WHERE obj_name = ?";
constexpr std::string_view kUpdateVersion = "UPDATE sys_t_dbobj_verinfo SET last_date = ? WHERE obj_name = ?";
constexpr std::string_view kInsertVersion =
    "INSERT INTO sys_t_dbobj_verinfo (obj_name, obj_type, last_date) VALUES (?, ?, ?)";

bool is_empty(const rt::String& s) {
    return s.is_null() || s.str().empty();
}

// The version text as a datetime at 00:00:00.000 of its day.
rt::Value version_value(const rt::String& text) {
    if (text.is_null()) return rt::Value::null(rt::ValueType::DateTime);
    const rt::Date day = rt::Date::parse(text.str()).value_or(rt::Date{});
    return rt::Value(rt::DateTime{day, rt::Time{}});
}

// Whether the query finds a row. An index name may be used on several tables, so any row counts;
// a failing query finds nothing.
bool finds_row(rt::Transaction& sqlca, std::string_view sql, const rt::String& name) {
    rt::Statement st = sqlca.prepare(sql);
    if (!st.valid() || st.execute({rt::Value(name)}) != 0) return false;
    return st.next();
}

// Whether the bookkeeping table exists (status not tested: a failure reads as missing).
bool bookkeeping_exists(rt::Transaction& sqlca) {
    rt::Value probe = std::int32_t{0};
    sqlca.select_into(kBookkeepingExists, std::span<const rt::Value>{}, {probe});
    return !probe.is_null() && probe.type() == rt::ValueType::Long && probe.as_long() == 1;
}

int fail(rt::Transaction& sqlca) {
    const std::string error = sqlca.SQLErrText;
    host::Context& h = host::Context::current();
    rt::Dialogs& dialogs = h.app.dialogs();
    dialogs.Beep(1);
    dialogs.MessageBox(h.gvar.apptitle.str(), "数据库升级失败！\r\n错误信息：" + error);
    return -1;
}

}  // namespace

int pub_f_create_dbobj_quov(const rt::String& as_objtype, const rt::String& as_objid,
                            const rt::String& as_objsql, const rt::String& as_newver,
                            const rt::String& /*as_flag1*/, const rt::String& /*as_flag2*/,
                            const rt::String& /*as_flag3*/) {
    const rt::Value ldt_newver = version_value(as_newver);

    if (is_empty(as_objtype) || is_empty(as_objid) || is_empty(as_objsql)) return -1;
    const std::string& type = as_objtype.str();
    if (type != "table" && type != "index" && type != "procedure" && type != "trigger" && type != "view")
        return -1;

    rt::Transaction& sqlca = ::sqlca();
    const bool exists = finds_row(sqlca, type == "index" ? kIndexExists : kObjectExists, as_objid);
    if (exists && (type == "table" || type == "index")) return 0;

    rt::String ls_row = "";  // "1" when the object has a version row
    if (exists) {
        rt::Value ldt_recorded = rt::Value::null(rt::ValueType::DateTime);
        if (sqlca.select_into(kReadVersion, {rt::Value(as_objid)}, {ldt_recorded, ls_row}) == -1) {
            if (bookkeeping_exists(sqlca)) return -1;
            if (sqlca.execute_immediate(kDbObjVerInfoDdl) != 0) return fail(sqlca);
            sqlca.commit();
        }
        if (ls_row == rt::String("1") && !ldt_recorded.is_null()) {
            const auto order = rt::compare(ldt_recorded, ldt_newver);
            if (order && *order >= 0) return 0;  // an equal version counts as installed
        }
        if (sqlca.execute_immediate("drop " + type + " " + as_objid.str()) != 0) return fail(sqlca);
        sqlca.commit();
    } else if (!bookkeeping_exists(sqlca)) {
        if (sqlca.execute_immediate(kDbObjVerInfoDdl) != 0) return fail(sqlca);
        sqlca.commit();
    } else {
        // A row is left when the object was removed after an earlier installation.
        sqlca.select_into(kHasVersionRow, {rt::Value(as_objid)}, {ls_row});
    }

    if (sqlca.execute_immediate(as_objsql.str()) != 0) return fail(sqlca);
    sqlca.commit();

    if (ls_row == rt::String("1"))
        sqlca.execute(kUpdateVersion, {ldt_newver, rt::Value(as_objid)});
    else
        sqlca.execute(kInsertVersion, {rt::Value(as_objid), rt::Value(as_objtype), ldt_newver});
    if (sqlca.SQLCode != 0) return fail(sqlca);
    sqlca.commit();
    return 1;
}

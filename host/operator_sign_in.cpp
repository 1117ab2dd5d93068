#include "host/operator_sign_in.h"

#include "host/password.h"
#include "runtime/sql/transaction.h"

namespace host {
namespace {

const char* const kRoleType = "角色";

std::string text(const rt::String& s) {
    return s.is_null() ? std::string() : s.str();
}

// Reads the operator row together with its stored digest; the digest never leaves this file.
struct Row {
    OperatorRecord record;
    std::string digest;
};

std::optional<Row> read_row(rt::Transaction& sqlca, std::string_view oper_id) {
    rt::String name, type, pw, fallback;
    const int rc = sqlca.select_into(
        "select oper_name, oper_type, oper_pw, other1 from sa_t_operator_i where oper_id = ?",
        {rt::Value(std::string(oper_id))}, {name, type, pw, fallback});
    if (rc != 0 || text(type) == kRoleType) return std::nullopt;
    Row row;
    row.record.info.operid = rt::String(std::string(oper_id));
    row.record.info.opername = rt::String(text(name));
    row.record.info.operrole = rt::String("");
    if (!text(fallback).empty()) {
        rt::String role;
        if (sqlca.select_into("select oper_name from sa_t_operator_i where oper_id = ? and oper_type = ?",
                              {rt::Value(text(fallback)), rt::Value(kRoleType)}, {role}) == 0)
            row.record.info.operrole = rt::String(text(role));
    }
    row.digest = text(pw);
    row.record.has_password = !row.digest.empty();
    return row;
}

}  // namespace

std::optional<OperatorRecord> find_operator(rt::Transaction& sqlca, std::string_view oper_id) {
    std::optional<Row> row = read_row(sqlca, oper_id);
    if (!row) return std::nullopt;
    return row->record;
}

bool has_operators(rt::Transaction& sqlca) {
    rt::Value count = rt::Value::null(rt::ValueType::Long);
    if (sqlca.select_into("select count(*) from sa_t_operator_i where oper_type is null or oper_type <> ?",
                          {rt::Value(kRoleType)}, {count}) != 0)
        return false;
    return !count.is_null() && count.as_long() > 0;
}

SignInResult sign_in(rt::Transaction& sqlca, std::string_view oper_id, std::string_view password) {
    SignInResult result;
    std::optional<Row> row = read_row(sqlca, oper_id);
    if (!row) return result;
    if (row->record.has_password && !verify_password(row->digest, password)) {
        result.status = SignInStatus::WrongPassword;
        return result;
    }
    result.status = SignInStatus::Accepted;
    result.oper = row->record.info;
    return result;
}

}  // namespace host

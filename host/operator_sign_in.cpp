/*
 * Reads, checks and rewrites operator rows of sa_t_operator_i through the caller's transaction.
 * Each public call starts from read_row, which turns the row into an OperatorRecord plus the
 * stored digest and resolves the role through other1. sign_in passes that digest to
 * check_password; when the check asks for it, upgrade_stored_form rewrites the row. set_password
 * hashes a new password, writes it and commits.
 */
#include "host/operator_sign_in.h"

#include "host/password.h"
#include "runtime/sql/transaction.h"

namespace host {
namespace {

const char* const kRoleType = "角色";

// Null reads as an empty string, so a null column and an empty one are treated alike below.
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
    // A nonzero code (no row, or a read error) and a role row both give nullopt, and callers
    // cannot tell them apart.
    if (rc != 0 || text(type) == kRoleType) return std::nullopt;
    Row row;
    row.record.info.operid = rt::String(std::string(oper_id));
    row.record.info.opername = rt::String(text(name));
    // Starts empty, so an operator whose fallback is missing, is not a role, or cannot be read
    // ends with no role.
    row.record.info.operrole = rt::String("");
    if (!text(fallback).empty()) {
        rt::String role;
        if (sqlca.select_into("select oper_name from sa_t_operator_i where oper_id = ? and oper_type = ?",
                              {rt::Value(text(fallback)), rt::Value(kRoleType)}, {role}) == 0)
            row.record.info.operrole = rt::String(text(role));
    }
    row.digest = text(pw);
    // An empty or null oper_pw means no password, and sign_in then accepts without a check.
    row.record.has_password = !row.digest.empty();
    return row;
}

// Replaces the operator's stored form with the current one; only the row that still holds what was
// checked is touched, so a password changed meanwhile is not overwritten.
void upgrade_stored_form(rt::Transaction& sqlca, std::string_view oper_id, const std::string& old_form,
                         std::string_view password) {
    std::string fresh;
    try {
        fresh = hash_password(password);
    } catch (const std::exception&) {
        return;  // the old form keeps working; the next sign-in tries again
    }
    // Matching on the old form as well as the id limits the write to a row that still holds the
    // checked value. A nonzero result is rolled back, and the sign-in is unaffected either way.
    if (sqlca.execute("update sa_t_operator_i set oper_pw = ? where oper_id = ? and oper_pw = ?",
                      {rt::Value(fresh), rt::Value(std::string(oper_id)), rt::Value(old_form)}) == 0)
        sqlca.commit();
    else
        sqlca.rollback();
}

}  // namespace

// Only the record is returned, so the digest stays inside this file.
std::optional<OperatorRecord> find_operator(rt::Transaction& sqlca, std::string_view oper_id) {
    std::optional<Row> row = read_row(sqlca, oper_id);
    if (!row) return std::nullopt;
    return row->record;
}

bool has_operators(rt::Transaction& sqlca) {
    // Typed as a null Long so that a select which sets nothing leaves it null, and the answer is
    // then false.
    rt::Value count = rt::Value::null(rt::ValueType::Long);
    // The explicit null test is needed because in SQL a null oper_type compared with <> is not
    // true, and such rows would otherwise not be counted.
    if (sqlca.select_into("select count(*) from sa_t_operator_i where oper_type is null or oper_type <> ?",
                          {rt::Value(kRoleType)}, {count}) != 0)
        return false;
    return !count.is_null() && count.as_long() > 0;
}

SignInResult sign_in(rt::Transaction& sqlca, std::string_view oper_id, std::string_view password) {
    SignInResult result;
    std::optional<Row> row = read_row(sqlca, oper_id);
    // The default status is UnknownOperator, which is what a missing or role row returns.
    if (!row) return result;
    if (row->record.has_password) {
        const PasswordCheck check = check_password(row->digest, password);
        if (check.match != PasswordMatch::Match) {
            // Unusable maps to PasswordMustBeReset, and Mismatch to WrongPassword.
            result.status = check.match == PasswordMatch::Unusable ? SignInStatus::PasswordMustBeReset
                                                                   : SignInStatus::WrongPassword;
            return result;
        }
        // The rewrite commits or rolls back the caller's transaction, but its outcome never
        // changes the Accepted status set below.
        if (check.needs_rehash) upgrade_stored_form(sqlca, oper_id, row->digest, password);
    }
    result.status = SignInStatus::Accepted;
    result.oper = row->record.info;
    return result;
}

SetPasswordStatus set_password(rt::Transaction& sqlca, std::string_view oper_id, std::string_view password,
                               std::string& why) {
    why.clear();
    // This only checks that the operator exists; a role row counts as unknown.
    if (!read_row(sqlca, oper_id)) return SetPasswordStatus::UnknownOperator;
    std::string stored;
    try {
        stored = hash_password(password);
    } catch (const std::exception& e) {
        why = e.what();
        return SetPasswordStatus::Failed;
    }
    if (sqlca.execute("update sa_t_operator_i set oper_pw = ? where oper_id = ?",
                      {rt::Value(stored), rt::Value(std::string(oper_id))}) != 0 ||
        sqlca.commit() != 0) {
        why = sqlca.SQLErrText;
        sqlca.rollback();
        return SetPasswordStatus::Failed;
    }
    return SetPasswordStatus::Done;
}

}  // namespace host

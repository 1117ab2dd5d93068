// Signing an operator in against the host's operator table sa_t_operator_i.
//
// Rows whose oper_type is "角色" are roles, not operators: nobody signs in as a role. An operator's
// other1 names his fallback operator; when that row is a role, its oper_name is the operator's role
// ("管理员" makes him an administrator). oper_pw holds a password hash (host/password.h), never the
// password; an operator whose oper_pw is empty (or null) has no password and is not asked for one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/pub_s_operinfo.h"

namespace rt {
class Transaction;
}

namespace host {

struct OperatorRecord {
    pub_s_operinfo info;  // operid, opername, operrole
    bool has_password = false;
};

// The operator with code `oper_id`, or nullopt when there is none (or the row is a role, or the
// table cannot be read).
std::optional<OperatorRecord> find_operator(rt::Transaction& sqlca, std::string_view oper_id);

// Whether the table holds any operator at all (rows that are not roles).
bool has_operators(rt::Transaction& sqlca);

enum class SignInStatus {
    Accepted,
    UnknownOperator,
    WrongPassword,
    // The stored value cannot be checked (a clear text, say): the password must be set again.
    PasswordMustBeReset,
};

struct SignInResult {
    SignInStatus status = SignInStatus::UnknownOperator;
    pub_s_operinfo oper;  // filled when accepted
};

// Checks `password` for the operator `oper_id`. The password is only ever compared through the hash
// and is neither kept nor logged. After a successful check against an older stored form, the row is
// rewritten (and committed) in the current form; when that write fails the sign-in still stands.
SignInResult sign_in(rt::Transaction& sqlca, std::string_view oper_id, std::string_view password);

}  // namespace host

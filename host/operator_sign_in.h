// Signing an operator in against the host's operator table sa_t_operator_i.
//
// Rows whose oper_type is "角色" are roles, not operators: nobody signs in as a role. An operator's
// other1 names his fallback operator; when that row is a role, its oper_name is the operator's role
// ("管理员" makes him an administrator). oper_pw holds a password hash (host/password.h); a clear
// password an administrator wrote there holds only until the operator's first sign-in, which
// replaces it by its hash. An operator whose oper_pw is empty (or null) has no password and is not
// asked for one.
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
    // The stored value looks like a digest that cannot be checked (cut short, say): the password
    // must be set again.
    PasswordMustBeReset,
};

struct SignInResult {
    SignInStatus status = SignInStatus::UnknownOperator;
    pub_s_operinfo oper;  // filled when accepted
};

// Checks `password` for the operator `oper_id`. The password is neither kept nor logged. After a
// successful check against an older stored form or a clear password, the row is rewritten (and
// committed) in the current form; when that write fails the sign-in still stands.
SignInResult sign_in(rt::Transaction& sqlca, std::string_view oper_id, std::string_view password);

enum class SetPasswordStatus { Done, UnknownOperator, Failed };

// Stores `password` for the operator `oper_id` in the current hashed form and commits. Failed
// (rolled back) when the library cannot hash or the row cannot be written; `why` then holds the
// database's reason, which never contains the password.
SetPasswordStatus set_password(rt::Transaction& sqlca, std::string_view oper_id, std::string_view password,
                               std::string& why);

}  // namespace host

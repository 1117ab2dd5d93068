// Signing an operator in against the host's operator table sa_t_operator_i.
//
// Rows whose oper_type is "角色" are roles, not operators: nobody signs in as a role. An operator's
// other1 names his fallback operator; when that row is a role, its oper_name is the operator's role
// ("管理员" makes him an administrator). oper_pw holds a salted digest (host/password.h), never the
// password; an operator whose oper_pw is empty has no password and is not asked for one.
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

enum class SignInStatus { Accepted, UnknownOperator, WrongPassword };

struct SignInResult {
    SignInStatus status = SignInStatus::UnknownOperator;
    pub_s_operinfo oper;  // filled when accepted
};

// Checks `password` for the operator `oper_id`. The password is only ever compared as a digest
// and is neither kept nor logged.
SignInResult sign_in(rt::Transaction& sqlca, std::string_view oper_id, std::string_view password);

}  // namespace host

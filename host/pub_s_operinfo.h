// The operator who is signed in to the host application.
#pragma once

#include "runtime/value/value.h"

struct pub_s_operinfo {
    rt::String operid;    // operator code, the key of sa_t_operator_i and sa_t_oper_grant
    rt::String opername;  // display name
    rt::String operrole;  // role name; "管理员" is the administrator, who passes every right check
};

// The administrator role name: an operator with this role passes every right check.
inline constexpr const char* kAdministratorRole = "管理员";

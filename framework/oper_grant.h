// The operator-right check: whether the signed-in operator holds a given right on a window's
// function. Rights live in the host's sa_t_oper_grant as one string per operator and function,
// a "1" at a right's position granting it. Every window of the module that guards a
// command asks here: the window base classes and the sheet toolbars alike.
#pragma once

#include <functional>

#include "runtime/value/value.h"

namespace rt {
class Window;
}

namespace framework {

// Rights by their position in the grant string.
enum OperRight : int {
    kRightOpen = 1,
    kRightNew = 2,
    kRightDelete = 3,
    kRightModify = 4,
    kRightApprove = 5,
    kRightUnapprove = 6,
    kRightSettings = 7,
    kRightPrint = 8,
    kRightExport = 9,
    kRightUnnamed = 10,
};

// The name a denial message gives right `ai_grant` ("打开", "新增" … "导出"; "" for right 10 and for
// numbers outside 1 to 10).
rt::String oper_right_name(int ai_grant);

// What the asking window keeps of a check.
struct OperGrantHooks {
    // Receives the grant string of every lookup (the fallback operator's when one was read);
    // left alone when no lookup runs (administrator, refusal by the host flag).
    rt::String* grant_str = nullptr;
    // Runs once when right 1 (open) is granted through a grant string, not for an administrator.
    std::function<void()> fleet_display{};
    // The host flag "transferdb_flag" at "OLD" limits the host's own windows; the module's
    // toolbars ask with false and keep the operator's grants and the administrator's pass.
    bool host_transfer_rule = true;
};

// True when the signed-in operator (gvar.operinfo) may use right `ai_grant` on the function of
// `aw_check`: its Title, or its Tag when the Title is "单据浏览". The administrator role passes
// without a lookup; with the host flag "transferdb_flag" at "OLD" only rights 1, 7 and 8 can pass
// (unless hooks.host_transfer_rule is false).
// A right refused by the operator's own grant string is looked up again for the fallback operator
// (sa_t_operator_i.other1). A refusal after a lookup shows "对不起，你没有[<function>]<right>的权限!"
// titled gvar.apptitle and, for right 1, closes `aw_check`. Rights outside 1 to 10 always pass.
// Reads afresh on every call on the sqlca of `aw_check`'s host context (the current one when
// `aw_check` is null).
bool oper_grant(rt::Window* aw_check, int ai_grant, const OperGrantHooks& hooks = {});

}  // namespace framework

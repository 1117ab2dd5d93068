#include "framework/oper_grant.h"

#include <array>

#include "host/host_context.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "runtime/value/strings.h"

namespace framework {

namespace {

// The grant string of one operator for one function, leading blanks removed. Both trims of the
// function id belong to the statement. A missing row or a failed read gives "", a null column
// stays null: either refuses every right.
rt::String grant_string_of(rt::Transaction& sqlca, const rt::String& oper_id, const rt::String& func_id) {
    rt::String grant = rt::String("");
    sqlca.select_into(
        "SELECT LTRIM ( grant_string ) FROM sa_t_oper_grant WHERE oper_id = ? AND func_id = LTRIM ( RTRIM ( "
        "? ) )",
        {rt::Value(oper_id), rt::Value(func_id)}, {grant});
    return grant;
}

// The fallback operator of `oper_id`: "" when it has none, when its row is missing or the read
// fails.
rt::String fallback_operator_of(rt::Transaction& sqlca, const rt::String& oper_id) {
    rt::String other = rt::String("");
    sqlca.select_into("SELECT other1 FROM sa_t_operator_i WHERE oper_id = ?", {rt::Value(oper_id)}, {other});
    return other;
}

bool grants(const rt::String& grant, int ai_grant) {
    return !grant.is_null() && rt::fn::Mid(grant, ai_grant, 1).str() == "1";
}

}  // namespace

rt::String oper_right_name(int ai_grant) {
    static constexpr std::array<const char*, 10> kNames = {"打开",   "新增", "删除", "修改", "审核",
                                                           "反审核", "设置", "打印", "导出", ""};
    if (ai_grant < 1 || ai_grant > 10) return rt::String("");
    return rt::String(kNames[static_cast<std::size_t>(ai_grant - 1)]);
}

bool oper_grant(rt::Window* aw_check, int ai_grant, const OperGrantHooks& hooks) {
    // The asking window's own host context; the current one when no window asks.
    host::Context& h = aw_check ? host::Context::of(*aw_check) : host::Context::current();
    // Under the old transfer scheme of the host only open, settings and print can be granted.
    if (hooks.host_transfer_rule && h.gfunc.pub_f_get_sysvar(rt::String("transferdb_flag")).str() == "OLD" &&
        ai_grant != kRightOpen && ai_grant != kRightSettings && ai_grant != kRightPrint)
        return false;

    const pub_u_global& g = h.gvar;
    if (!g.operinfo.operrole.is_null() && g.operinfo.operrole.str() == kAdministratorRole) return true;

    // The function id: the window's title; document browsers carry it in their tag. The message
    // names the function as the window does, the lookup uses the host's name for the pre-count.
    rt::String ls_name = rt::String("");
    if (aw_check) {
        ls_name = aw_check->Title();
        if (ls_name.str() == "单据浏览") ls_name = aw_check->Tag;
    }
    if (ls_name.is_null()) ls_name = rt::String("");
    const rt::String func_id = ls_name.str() == "商品预盘单" ? rt::String("盘点预盘单") : ls_name;

    auto keep = [&](const rt::String& grant) {
        if (hooks.grant_str) *hooks.grant_str = grant;
    };
    auto granted = [&] {
        if (ai_grant == kRightOpen && hooks.fleet_display) hooks.fleet_display();
        return true;
    };

    rt::String grant = grant_string_of(h.sqlca, g.operinfo.operid, func_id);
    keep(grant);
    if (ai_grant < 1 || ai_grant > 10) return true;
    if (grants(grant, ai_grant)) return granted();

    const rt::String fallback = fallback_operator_of(h.sqlca, g.operinfo.operid);
    if (!fallback.is_null() && !fallback.str().empty()) {
        grant = grant_string_of(h.sqlca, fallback, func_id);
        keep(grant);
        if (grants(grant, ai_grant)) return granted();
    }

    const rt::String text = rt::String("对不起，你没有[") + ls_name + rt::String("]") +
                            oper_right_name(ai_grant) + rt::String("的权限!");
    rt::MessageBox(g.apptitle.str(), text.str(), rt::Icon::Information, rt::Buttons::OK);
    if (ai_grant == kRightOpen && aw_check) rt::Close(aw_check);
    return false;
}

}  // namespace framework

// Public services of the root window class for the host's own windows: the help registration,
// the reference check before a master record is deleted, opening a document window by its
// number, and row selection with the mouse and the Shift and Ctrl keys.
#include <QPointer>
#include <string>
#include <vector>

#include "framework/w_master_qv.h"
#include "host/host_context.h"
#include "host/nvo_winhelp.h"
#include "host/sys_w_main_frame.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

namespace framework {

namespace {

// One counting query of a reference check: the statement (the value bound to every "?") and,
// for goods, the business the reference stands for.
struct Count {
    const char* sql;
    const char* business;
};

struct RelationKind {
    const char* kind;
    std::vector<Count> counts;
};

// Kinds of master data and the business tables that may still use a record of that kind, in the
// order they are asked. The vip kind asks the card's balance before its count.
const std::vector<RelationKind>& relation_kinds() {
    static const std::vector<RelationKind> kinds = {
        {"item",
         {{"SELECT COUNT(item_no) FROM ic_t_inout_store_detail WHERE item_no = ?", "进出货"},
          {"SELECT COUNT(item_no) FROM co_t_order_child WHERE item_no = ?", "订单"},
          {"SELECT COUNT(item_no) FROM sm_t_salesheet_detail WHERE item_no = ?", "批发单"},
          {"SELECT COUNT(item_no) FROM ic_t_check_detail WHERE item_no = ?", "盘点单"},
          {"SELECT COUNT(item_no) FROM pos_t_daysum WHERE item_no = ?", "销售单"},
          {"SELECT COUNT(item_no) FROM ac_t_supjxc_flow WHERE item_no = ?", "结算单"},
          {"SELECT COUNT(item_no) FROM pos_t_spec_price WHERE item_no = ?", "促销单"},
          {"SELECT COUNT(item_no) FROM pm_t_price_flow_detial WHERE item_no = ?", "调价单"}}},
        {"item_cls", {{"SELECT COUNT(item_no) FROM bi_t_item_info WHERE item_clsno = ?", ""}}},
        {"brand", {{"SELECT COUNT(item_no) FROM bi_t_item_info WHERE item_brand = ?", ""}}},
        {"brand_name", {{"SELECT COUNT(item_no) FROM bi_t_item_info WHERE item_brandname = ?", ""}}},
        {"branch",
         {{"SELECT COUNT(branch_no) FROM ic_t_inout_store_master WHERE branch_no = ? OR d_branch_no = ?", ""},
          {"SELECT COUNT(branch_no) FROM co_t_order_main WHERE branch_no = ?", ""},
          {"SELECT COUNT(branch_no) FROM sm_t_salesheet WHERE branch_no = ?", ""}}},
        {"currency",
         {{"SELECT COUNT(coin_code) FROM co_t_order_main WHERE coin_code = ?", ""},
          {"SELECT COUNT(coin_no) FROM sm_t_salesheet WHERE coin_no = ?", ""}}},
        {"payment",
         {{"SELECT COUNT(pay_way) FROM sm_t_salesheet WHERE pay_way = ?", ""},
          {"SELECT COUNT(pay_way) FROM pos_t_payflow WHERE pay_way = ?", ""}}},
        {"region", {{"SELECT COUNT(supcust_no) FROM bi_t_supcust_info WHERE region_no = ?", ""}}},
        {"vip", {{"SELECT COUNT(vip_no) FROM pos_t_payflow WHERE vip_no = ?", ""}}},
        {"vip_type", {{"SELECT COUNT(card_id) FROM pos_t_vip_info WHERE card_type = ?", ""}}},
        {"company_type", {{"SELECT COUNT(supcust_no) FROM bi_t_supcust_info WHERE sup_type = ?", ""}}},
        {"supcust",
         {{"SELECT COUNT(supcust_no) FROM ic_t_inout_store_master WHERE supcust_no = ?", ""},
          {"SELECT COUNT(sup_no) FROM co_t_order_main WHERE sup_no = ?", ""},
          {"SELECT COUNT(cust_no) FROM sm_t_salesheet WHERE cust_no = ?", ""}}},
        {"unit", {{"SELECT COUNT(item_no) FROM bi_t_item_info WHERE unit_no = ?", ""}}},
    };
    return kinds;
}

// A check that could not run is said, and the record counts as used: a failed check must never
// clear a record for deletion. The check only reads, so the shared transaction keeps what the
// caller has pending on it.
int failed_check(const rt::Window& w) {
    const std::string why = sqlca(w).SQLErrText;
    rt::MessageBox(gvar(w).apptitle.str(), "无法检查数据是否已被使用，不能删除：\n" + why,
                   rt::Icon::StopSign);
    return 1;
}

}  // namespace

int w_master_qv::wf_sethelp(std::optional<bool> ab_switch) {
    if (!ab_switch) return -1;
    if (*ab_switch) {
        if (inv_help) return 0;
        inv_help = std::make_unique<n_cst_help>();
        inv_help->of_register(this);
        return 1;
    }
    if (!inv_help) return 0;
    inv_help.reset();
    return 1;
}

int w_master_qv::wf_data_relation(const rt::String& as_check, const rt::String& as_data) {
    if (as_check.is_null()) return 1;
    const std::string kind = rt::fn::Lower(as_check).str();
    const RelationKind* found = nullptr;
    for (const RelationKind& k : relation_kinds())
        if (kind == k.kind) found = &k;
    if (!found) return 1;

    const rt::Value value(as_data);
    if (kind == "vip") {
        // A card that still holds a balance is in use whether or not it ever paid.
        rt::String ls_balance = "";
        const int rc = sqlca(*this).select_into("SELECT card_sbalance FROM pos_t_vip_info WHERE card_id = ?",
                                                {value}, {ls_balance});
        if (rc < 0) return failed_check(*this);
        if (rc != 0) ls_balance = "";
        const std::optional<rt::Decimal> balance = rt::fn::Dec(gfunc(*this).pub_f_str_xor2(ls_balance));
        if (balance && !balance->is_zero()) return 1;
    }
    for (const Count& c : found->counts) {
        // Every "?" of the statement takes the record's code.
        std::vector<rt::Value> params;
        for (const char* p = c.sql; *p; ++p)
            if (*p == '?') params.push_back(value);
        rt::Value ll_count = rt::Value::null(rt::ValueType::Long);
        if (sqlca(*this).select_into(c.sql, params, {ll_count}) != 0) return failed_check(*this);
        if (ll_count.is_null() || ll_count.as_long() <= 0) continue;
        if (kind == "item") {
            rt::MessageBox(gvar(*this).apptitle.str(),
                           "商品\"" + as_data.str() + "\"已产生[" + c.business + "]业务，不能删除!",
                           rt::Icon::Information);
        }
        return 1;
    }
    return 0;
}

void w_master_qv::wf_open_sheet(const rt::String& as_sheetno) {
    const rt::String ls_type = rt::fn::Left(rt::fn::Trim(as_sheetno), 2);
    rt::String ls_wcode, ls_parm;
    if (sqlca(*this).select_into("SELECT w_code, parm FROM sys_t_sheet_no WHERE sheet_id = ?",
                                 {rt::Value(ls_type)}, {ls_wcode, ls_parm}) != 0) {
        rt::MessageBox(gvar(*this).apptitle.str(), "数据错误", rt::Icon::Information);
        return;
    }
    if (ls_wcode.is_null() || ls_wcode.str().empty()) {
        rt::MessageBox(gvar(*this).apptitle.str(), "当前帐款数据没有明细单据(如期初帐款单), 不能打开!",
                       rt::Icon::Information);
        return;
    }
    rt::String ls_sheetparm = as_sheetno;
    if (!ls_parm.is_null() && !ls_parm.str().empty()) {
        // The part before the first "/"; a parm without one is passed whole.
        const std::string& parm = ls_parm.str();
        ls_sheetparm = as_sheetno + rt::String("/" + parm.substr(0, parm.find('/')));
    }
    rt::SetPointer(rt::Pointer::HourGlass);
    rt::Frame* frame = sheet_frame();
    if (!frame) frame = dynamic_cast<rt::Frame*>(ParentWindow());
    QPointer<w_master> lw_sheet;
    if (frame)
        rt::OpenSheetWithParm(lw_sheet, rt::Parm(ls_sheetparm), ls_wcode.str(), frame, 0, 1);
    else
        rt::OpenWithParm(lw_sheet, rt::Parm(ls_sheetparm), ls_wcode.str(), this);
}

int w_master_qv::wf_dw_select(rt::DataWindowControl& adw_check, const rt::String& is_more_select, long row,
                              long il_lastclickedrow) {
    if (row < 1) return 1;
    if (is_more_select.is_null() || is_more_select.str() != "Y") {
        adw_check.SelectRow(0, false);
        adw_check.SelectRow(row, true);
        return 0;
    }
    const bool left = rt::KeyDown(rt::KeyCode::LeftButton);
    if (rt::KeyDown(rt::KeyCode::Shift) && left) {
        adw_check.SelectRow(0, false);
        if (il_lastclickedrow == 0) return 0;
        adw_check.SetRedraw(false);
        const long step = il_lastclickedrow > row ? -1 : 1;
        for (long r = il_lastclickedrow;; r += step) {
            adw_check.SelectRow(r, true);
            if (r == row) break;
        }
        adw_check.SetRedraw(true);
        return 1;
    }
    if (left) {
        // With Ctrl or alone: the clicked row changes, the others stay as they are.
        adw_check.SelectRow(row, !adw_check.IsSelected(row));
        return 1;
    }
    return 1;
}

}  // namespace framework

#include "shell/sp_m_frame.h"

#include <QPointer>

#include "host/host_context.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"
#include "shell/w_main_quov.h"

namespace {

constexpr std::string_view kBrowse = "w_base_browse_quov";
constexpr std::string_view kQuery = "w_master_query_quov";

rt::MenuItem* drop_down(rt::MenuItem* parent, std::string name, const char* text) {
    auto* item = new rt::MenuItem(parent, std::move(name));
    item->Text = rt::String(text);
    return item;
}

}  // namespace

sp_m_frame::sheet_leaf::sheet_leaf(rt::MenuItem* parent, std::string name, const char* text,
                                   std::string_view sheet_class, const char* code)
    : rt::MenuItem(parent, std::move(name)), sheet_class_(sheet_class), code_(code) {
    Text = rt::String(text);
}

long sp_m_frame::sheet_leaf::clicked() {
    // A fresh reference on every click, so that every click opens a new instance.
    QPointer<rt::Window> lw_sheet;
    rt::OpenSheetWithParm(lw_sheet, rt::Parm(rt::String(code_)), sheet_class_, w_main_quov::global(), 0, 2);
    return 0;
}

sp_m_frame::m_import_quov_t::m_import_quov_t(rt::MenuItem* parent, std::string name)
    : rt::MenuItem(parent, std::move(name)) {
    Text = rt::String("外部资料导入");
}

long sp_m_frame::m_import_quov_t::clicked() {
    // The edition code is characters 7 to 9 of the host's DataBase_Version, trimmed and lower
    // case; a missing row, a NULL or a failing read leave it empty. The status is not examined.
    rt::String ls_val = "";
    // The database of the frame the menu is shown on (of the current host context while on none).
    const rt::Menu* menu = root();
    const rt::Window* frame = menu ? menu->window() : nullptr;
    (frame ? sqlca(*frame) : sqlca())
        .select_into(
            "SELECT LOWER ( RTRIM ( LTRIM ( ISNULL ( sys_var_value , '' ) ) ) ) FROM sys_t_system WHERE "
            "sys_var_id "
            "='DataBase_Version' ",
            std::span<const rt::Value>{}, {ls_val});
    ls_val = rt::fn::Mid(ls_val, 7, 3);

    // Editions are served by descendants of the import window named after their code; a code
    // that names no registered class falls back to the base window.
    std::string ls_winname = "w_interface_quov";
    const rt::String candidate = rt::String(ls_winname + "_") + ls_val;
    if (!candidate.is_null() && rt::FindClassDefinition(candidate.str()) != nullptr)
        ls_winname = candidate.str();

    // Opened as a window of its own, without a parameter; the class must descend from the base
    // import window.
    if (rt::Window* lw_cur = rt::detail::create_by_name(ls_winname, "w_interface_quov"))
        rt::open_window(lw_cur, nullptr, nullptr, 0);
    return 0;
}

sp_m_frame::sp_m_frame() {
    Text = rt::String("m_frame");
    m_bs = drop_down(this, "m_bs", "基础资料");
    m_item = new sheet_leaf(m_bs, "m_item", "商品档案", kBrowse, "B");
    m_sup = new sheet_leaf(m_bs, "m_sup", "供应商档案", kBrowse, "S");
    m_fac = new sheet_leaf(m_bs, "m_fac", "生产厂家档案", kBrowse, "F");
    m_import_quov = new m_import_quov_t(m_bs, "m_import_quov");
    m_yw = drop_down(this, "m_yw", "日常业务");
    m_spjy = new sheet_leaf(m_yw, "m_spjy", "食品检验", kBrowse, "J");
    m_spin = new sheet_leaf(m_yw, "m_spin", "进货入库", kBrowse, "I");
    m_rp = drop_down(this, "m_rp", "报表");
    m_rp_sz = new sheet_leaf(m_rp, "m_rp_sz", "索证查询", kQuery, "SZ");
    m_rp_sp = new sheet_leaf(m_rp, "m_rp_sp", "索票查询", kQuery, "SP");
    m_rp_spin = new sheet_leaf(m_rp, "m_rp_spin", "进货验收查询", kQuery, "JH");
    m_rp_spzj = new sheet_leaf(m_rp, "m_rp_spzj", "商品证件查询", kQuery, "SPZJ");
    m_rp_sup = new sheet_leaf(m_rp, "m_rp_sup", "供应商证件查询", kQuery, "GYS");
    m_rp_wss = new sheet_leaf(m_rp, "m_rp_wss", "卫生许可证到期报警", kQuery, "WSS");
    m_rp_yyzz = new sheet_leaf(m_rp, "m_rp_yyzz", "营业执照到期报警", kQuery, "yyzz");
}

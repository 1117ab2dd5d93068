// What the user sees of the module's data objects: each form read line by line, left to right
// (labels, fields with their tab order and edit style, certificate buttons), and each list's
// headings over their columns in display order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/module_db_fixture.h"

namespace {

using Lines = std::vector<std::string>;
using Headings = std::vector<std::pair<std::string, std::string>>;  // heading text, column

// A failed load marks the test failed through EXPECT_TRUE, which does not stop the test, and the
// definition is still returned; the name is streamed so the failure message says which object
// failed.
rt::dw::Definition load(const char* name) {
    rt::dw::LoadResult r = rt::dw::Definition::load(name, module_library());
    EXPECT_TRUE(r.ok()) << name;
    return std::move(r.definition);
}

// Copies the property into a std::string so callers can concatenate it and compare it to literals.
std::string prop(const rt::dw::Object& o, std::string_view name) {
    return std::string(o.props.value(name));
}

// One visible object of the form as a token: a label as its text, a field as
// "[column tab style]" (no tab when it cannot be entered), a button as "{name text}".
std::string token(const rt::dw::Object& o) {
    using rt::dw::ObjectKind;
    if (o.kind == ObjectKind::Text) return prop(o, "text");
    if (o.kind == ObjectKind::Button) return "{" + o.name + " " + prop(o, "text") + "}";
    // Any object that is neither a label nor a button is written as a field, named by its object
    // name.
    std::string t = "[" + o.name;
    // A field that cannot be entered (tab order 0) shows no number, as in
    // "[sp_t_item_info_item_size]" in the receiving form.
    const long long tab = o.number("tabsequence");
    if (tab > 0) t += " " + std::to_string(tab);
    // A drop-down list is written as "list:data/display", with "+typing" when the user may type
    // into it. For example, the receiving form's supplier gives "[supcust_no 70
    // dw_dddw_sup:supc_no/supc_name+typing]".
    if (!prop(o, "dddw.name").empty()) {
        t += " " + prop(o, "dddw.name") + ":" + prop(o, "dddw.datacolumn") + "/" +
             prop(o, "dddw.displaycolumn");
        if (prop(o, "dddw.allowedit") == "yes") t += "+typing";
    }
    // An edit mask is appended with its display format, as " mask yyyy-mm-dd as yyyy-mm-dd" on the
    // date fields.
    if (!prop(o, "editmask.mask").empty())
        t += " mask " + prop(o, "editmask.mask") + " as " + prop(o, "format");
    // A checkbox adds its label and its on/off values, as in "[approve_flag check 审核标志 1/0]".
    if (!prop(o, "checkbox.text").empty())
        t += " check " + prop(o, "checkbox.text") + " " + prop(o, "checkbox.on") + "/" +
             prop(o, "checkbox.off");
    return t + "]";
}

// The form's detail band as lines: objects whose vertical middles meet stand on one line.
Lines form_lines(const rt::dw::Definition& d) {
    // middle is the object's vertical centre, y + height/2 in integer division, and x orders the
    // objects within a line.
    struct Placed {
        long long middle, x;
        std::string token;
    };
    std::vector<Placed> placed;
    for (const rt::dw::Object& o : d.objects()) {
        // Only detail-band objects are read, and one whose visible property is "0" is skipped, so
        // hidden objects never appear in a line.
        if (o.band != "detail" || prop(o, "visible") == "0") continue;
        placed.push_back({o.number("y") + o.number("height") / 2, o.number("x"), token(o)});
    }
    // Sorting by middle lets one pass build the lines. Objects with equal middles may come out in
    // any order, which the later sort by x settles.
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.middle < b.middle; });
    std::vector<std::vector<Placed>> rows;
    for (const Placed& p : placed) {
        // A new line starts when an object's middle is more than 20 below the middle of the line's
        // first object, not its last. For example, middles 100, 115 and 121 give two lines: 115
        // joins the first (15 ≤ 20) and 121 starts the next (21 > 20).
        if (rows.empty() || p.middle - rows.back().front().middle > 20) rows.emplace_back();
        rows.back().push_back(p);
    }
    Lines out;
    for (auto& row : rows) {
        // Within a line, objects read left to right.
        std::sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
        std::string line;
        for (const Placed& p : row) line += (line.empty() ? "" : " ") + p.token;
        out.push_back(line);
    }
    return out;
}

// The list's headings left to right, each with the detail object below it; a heading not named
// after its column shows the column as "?name", a column that can be entered as "name!".
Headings list_headings(const rt::dw::Definition& d) {
    // Headings are the header band's text objects, and cells are every detail-band object of any
    // kind.
    std::vector<const rt::dw::Object*> heads, cells;
    for (const rt::dw::Object& o : d.objects()) {
        if (o.band == "header" && o.kind == rt::dw::ObjectKind::Text) heads.push_back(&o);
        if (o.band == "detail") cells.push_back(&o);
    }
    const auto by_x = [](const rt::dw::Object* a, const rt::dw::Object* b) {
        return a->number("x") < b->number("x");
    };
    // Both lists are sorted by x, and the i-th heading is paired with the i-th cell. A heading out
    // of step with its column therefore shifts every pair after it.
    std::sort(heads.begin(), heads.end(), by_x);
    std::sort(cells.begin(), cells.end(), by_x);
    Headings out;
    // The loop runs to the longer list, and the side that runs out shows "(none)".
    for (std::size_t i = 0; i < std::max(heads.size(), cells.size()); ++i) {
        const std::string head = i < heads.size() ? prop(*heads[i], "text") : "(none)";
        std::string cell = i < cells.size() ? cells[i]->name : "(none)";
        // A heading matches its cell only when it is named after that cell plus "_t"; otherwise
        // the cell gets a leading "?".
        if (i < heads.size() && i < cells.size() && heads[i]->name != cells[i]->name + "_t")
            cell = "?" + cell;
        // The "!" goes on any cell with a positive tab order, even one marked "?".
        if (i < cells.size() && cells[i]->number("tabsequence") > 0) cell += "!";
        out.emplace_back(head, cell);
    }
    return out;
}

// Each expected line is the form_lines text of one visual row. The drop-down and date fragments
// are shared between forms, and each certificate button shows its text "..." beside its field.
TEST(DataObjectLayout, FormsReadLineByLine) {
    const std::string sup = "dw_dddw_sup:supc_no/supc_name";
    const std::string fac = "dw_dddw_fac:fac_name/fac_name";
    // The fragment starts with a space because it is appended straight after the field's tab
    // number.
    const std::string date = " mask yyyy-mm-dd as yyyy-mm-dd";
    const std::vector<std::pair<const char*, Lines>> cases = {
        {"dw_item_info_freeform",
         {"商品编码 [item_no 10] 商品名称 [item_name 20] 规格 [item_size 30] 等级 [item_grade 40]",
          "分类名称 [item_class 50] 供应商 [supcust_no 60 " + sup +
              "] 单位 [item_unit 70] 商标持有人 [item_brand_man 80]",
          "商标名称 [item_brand_name 90] 商标注册号 [item_brand_reg 100] 有效期 [quality_day 110]",
          "合格证明 [item_hgzm_no 120] {b_hg ...} 绿色认证号 [item_green_no 130]",
          "检疫证明 [item_jyzm_no 140] {b_jy ...} 有机食品号 [item_organic_no 150]",
          "商检证明 [item_sjzm_no 160] {b_sj ...} 驰名商标 [item_brand_famous 170]",
          "检查报告 [item_check_report 180] {b_check ...} 生产企业 [item_produce_no 190 " + fac + "]",
          "合格证明有效期 [hgzm_valid_date 200" + date + "] 保健品认证号 [item_health_no 210]",
          "检疫证明有效期 [jyzm_valid_date 220" + date + "] 中国品牌 [item_brand_china 230]",
          "商检证明有效期 [sjzm_valid_date 240" + date + "] 产地 [item_product_area 250]",
          "检查报告有效期 [report_valid_date 260" + date + "]"}},
        {"dw_sup_info_freeform",
         {"供应商编号 [supc_no 10] 供应商名称 [supc_name 20]", "联系人 [supc_man 30] 地址 [supc_addr 40]",
          "邮编 [zip 50] 电话号码 [supcust_tel 60] 手机 [mobile 70]",
          "传真 [supcust_fax 80] Email [supcust_email 90]",
          "营业执照 [supc_yyzz 100] {b_supc_yyzz ...} 营业执照有效期 [yyzz_valid_date 110" + date + "]",
          "卫生许可证 [supc_wsxkz 120] {b_supc_wsxkz ...} 卫生许可证有效期 [wsxkz_valid_date 130" + date +
              "]",
          "生产许可证 [supc_scxkz 140] {b_supc_scxkz ...} 生产许可证有效期 [scxkz_valid_date 150" + date +
              "]",
          "税务登记证 [supc_swdjz 160] {b_supc_swdjz ...} 税务登记证有效期 [swdjz_valid_date 170" + date +
              "]",
          "质量认证证书 [supc_zlrzzs 180] {b_supc_zlrzzs ...} 质量认证证书有效期 [zlrzzs_valid_date 190" +
              date + "]",
          "备注1 [other1 200] 备注2 [other2 210]"}},
        {"dw_fac_info_freeform",
         {"营业执照 [fac_yyzz 10] {b_fac_yyzz ...} 企业名称 [fac_name 20] 地址 [fac_addr 50]",
          "卫生许可证 [fac_wsxkz 30] {b_fac_wsxkz ...} 生产许可证 [fac_scxkz 40] {b_fac_scxkz ...} "
          "质量认证证书 "
          "[factory_zlrzzs 80] {b_factory_zlrzzs ...}",
          "备注1 [other1 60] 备注2 [other2 70]"}},
        {"dw_jianyan_freeform",
         {"商品编码 [item_no 20] 商品名称 [sp_t_item_info_item_name 150] 批次号 [batch_no 30]",
          "检查结果 [check_result 40] 处理结果 [proc_result 50] 检查人 [check_man 60] 等级 "
          "[sp_t_item_info_item_grade 120]",
          "现块当事人 [live_man 70] 检查日期 [check_date 10" + date +
              "] 有效期 [sp_t_item_info_quality_day 160] 天 规格 [sp_t_item_info_item_size 110]",
          "单位 [sp_t_item_info_item_unit 140] 产地 [sp_t_item_info_item_product_area 130]",
          "备注1 [other1 90] 备注2 [other2 100]"}},
        {"dw_in_freeform",
         {"单号 [sheet_no 10] 商品条码 [item_no 20] 商品名称 [sp_t_item_info_item_name 30] 批次号 [batch_no "
          "40] "
          "单位 [item_unit 50] 规格 [sp_t_item_info_item_size]",
          "有效日期 [end_valid_date 60] 供应商 [supcust_no 70 " + sup +
              "+typing] 数量 [item_qty 80] 进价 [in_price 90] 售价 [sale_price 100] 金额 [amount 110]",
          "进货日期 [purchase_date 120] 操作人 [oper_id 130] 生产企业 [other3 140 " + fac +
              "] 备注 [other1 150]",
          "操作日期 [oper_date 160] 生产日期 [produce_date 170] 产地 [sp_t_item_info_item_product_area]",
          "合格证明 [item_hg_no 180] {b_item_hg_no_in ...} 检测报告 [item_jcbg_no 190] {b_item_jcbg_no_in "
          "...} "
          "商检证明 [item_sjzm_no 200] {b_item_sjzm_no_in ...} 检疫证明 [item_jyjyhg_no 210] "
          "{b_item_jyjyhg_no_in ...} [approve_flag check 审核标志 1/0]"}},
    };
    // The case name is traced so a failure names the form whose lines differ.
    for (const auto& [name, lines] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(form_lines(load(name)), lines);
    }
}

// Each list, including the two drop-down lists, is checked heading by heading left to right. Any
// "?" or "!" in the expected pairs would mark a misnamed heading or an enterable column, and none
// is expected.
TEST(DataObjectLayout, ListsShowTheirHeadingsInOrder) {
    const std::vector<std::pair<const char*, Headings>> cases = {
        {"dw_item_info_grid",
         {{"序号", "seq"},
          {"商品编码", "item_no"},
          {"商品名称", "item_name"},
          {"规格", "item_size"},
          {"分类名称", "item_class"},
          {"商标名称", "item_brand_name"},
          {"商标注册号", "item_brand_reg"},
          {"商标持有人", "item_brand_man"},
          {"生产企业", "item_produce_no"},
          {"保健品认证号", "item_health_no"},
          {"绿色食品号", "item_green_no"},
          {"有机食品号", "item_organic_no"},
          {"中国品牌", "item_brand_china"},
          {"驰名商标", "item_brand_famous"},
          {"产地", "item_product_area"},
          {"等级", "item_grade"},
          {"有效期", "quality_day"},
          {"单位", "item_unit"},
          {"供应商", "supcust_no"},
          {"合格证明", "item_hgzm_no"},
          {"检疫证明", "item_jyzm_no"},
          {"商检证明", "item_sjzm_no"},
          {"检查报告", "item_check_report"},
          {"合格证明有效期", "hgzm_valid_date"},
          {"检疫证明有效期", "jyzm_valid_date"},
          {"商检证明有效期", "sjzm_valid_date"},
          {"检查报告有效期", "report_valid_date"}}},
        {"dw_sup_info_grid",
         {{"序号", "seq"},
          {"供应商编码", "supc_no"},
          {"供应商名称", "supc_name"},
          {"联系人", "supc_man"},
          {"营业执照", "supc_yyzz"},
          {"地址", "supc_addr"},
          {"邮编", "zip"},
          {"电话号码", "supcust_tel"},
          {"手机", "mobile"},
          {"传真", "supcust_fax"},
          {" Email", "supcust_email"},
          {"备注1", "other1"},
          {"备注2", "other2"},
          {"卫生许可证", "supc_wsxkz"},
          {"生产许可证", "supc_scxkz"},
          {"质量认证证书", "supc_zlrzzs"},
          {"税务登记证", "supc_swdjz"}}},
        {"dw_fac_info_grid",
         {{"序号", "seq"},
          {"营业执照", "fac_yyzz"},
          {"企业名称", "fac_name"},
          {"卫生许可证", "fac_wsxkz"},
          {"生产许可证", "fac_scxkz"},
          {"地址", "fac_addr"},
          {"备注1", "other1"},
          {"备注2", "other2"},
          {"质量认证证书", "factory_zlrzzs"}}},
        {"dw_jianyan_grid",
         {{"序号", "seq"},
          {"商品编码", "item_no"},
          {"商品名称", "sp_t_item_info_item_name"},
          {"规格", "sp_t_item_info_item_size"},
          {"产地", "sp_t_item_info_item_product_area"},
          {"等级", "sp_t_item_info_item_grade"},
          {"有效期", "sp_t_item_info_quality_day"},
          {"单位", "sp_t_item_info_item_unit"},
          {"批次号", "batch_no"},
          {"检查日期", "check_date"},
          {"检查结果", "check_result"},
          {"处理结果", "proc_result"},
          {"检查人", "check_man"},
          {"现场当事人", "live_man"},
          {"备注1", "other1"},
          {"备注2", "other2"}}},
        {"dw_in_grid",
         {{"序号", "seq"},
          {"单号", "sheet_no"},
          {"商品编码", "item_no"},
          {"商品名称", "sp_t_item_info_item_name"},
          {"单位", "item_unit"},
          {"批次号", "batch_no"},
          {"数量", "item_qty"},
          {"进价", "in_price"},
          {"售价", "sale_price"},
          {"金额", "amount"},
          {"有效日期", "end_valid_date"},
          {"备注", "other1"},
          {"生产企业", "other3"},
          {"产地", "other4"},
          {"进货日期", "purchase_date"},
          {"供应商", "supcust_no"},
          {"操作日期", "oper_date"},
          {"操作人", "oper_id"},
          {"生产日期", "produce_date"},
          {"合格证号", "item_hg_no"},
          {"检疫证明", "item_jyjyhg_no"},
          {"检测报告", "item_jcbg_no"},
          {"商检证明", "item_sjzm_no"},
          {"规格", "sp_t_item_info_item_size"},
          {"产地", "sp_t_item_info_item_product_area"}}},
        {"dw_dddw_sup", {{"供应商编码", "supc_no"}, {"供应商名称", "supc_name"}}},
        {"dw_dddw_fac", {{"企业名称", "fac_name"}}},
    };
    for (const auto& [name, headings] : cases) {
        SCOPED_TRACE(name);
        const rt::dw::Definition d = load(name);
        EXPECT_EQ(list_headings(d), headings);
        // Only when a list has a "seq" object is it checked to be computed as getrow() and shown
        // in [GENERAL] format; lists without one skip this check.
        if (const rt::dw::Object* seq = d.object("seq")) {
            EXPECT_EQ(prop(*seq, "expression"), "getrow()");
            EXPECT_EQ(prop(*seq, "format"), "[GENERAL]");
        }
    }
}

}  // namespace

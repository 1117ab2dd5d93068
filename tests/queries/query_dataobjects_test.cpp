// The query data objects as the sheet and the user meet them, read back through Describe: each
// list's columns and hidden columns, its headings left to right, display formats and retrieval
// arguments; each condition form's twelve columns, its group box and its fields line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "queries/query_kinds.h"
#include "support/module_db_fixture.h"

namespace {

using Names = std::vector<std::string>;

// EXPECT rather than ASSERT is used because ASSERT cannot return a value; a failed load is
// reported with its name and the definition is still returned, so the checks that follow fail on
// it instead of the test stopping.
rt::dw::Definition load(std::string_view name) {
    rt::dw::LoadResult r = rt::dw::Definition::load(std::string(name), module_library());
    EXPECT_TRUE(r.ok()) << name;
    return std::move(r.definition);
}

// The objects of the detail band of `d` that Describe lists, left to right, with their type.
Names detail_in_order(const rt::dw::Definition& d, bool with_labels) {
    // Each entry pairs a sort key built from the object's line and x position with the string the
    // tests compare against.
    std::vector<std::pair<long, std::string>> placed;
    // Describe lists the object names in one string, separated by tabs.
    std::string objects = d.describe("datawindow.objects");
    std::size_t start = 0;
    // The loop runs while start is at most the size so the name after the last tab is still read;
    // when no tab is left, start jumps past the end. For "a\tb": start 0 reads "a", start 2 reads
    // "b", start 4 ends the loop; an empty list yields one empty name, which is skipped.
    while (start <= objects.size()) {
        const std::size_t tab = objects.find('\t', start);
        const std::string name =
            objects.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        start = tab == std::string::npos ? objects.size() + 1 : tab + 1;
        // Empty names, from an empty list or two tabs in a row, are skipped, as is every object
        // outside the detail band.
        if (name.empty() || d.describe(name + ".band") != "detail") continue;
        const std::string type = d.describe(name + ".type");
        // Group boxes are always dropped because they frame the fields rather than sit on a line;
        // text labels are dropped unless the caller asks for them.
        if (type == "groupbox" || (!with_labels && type == "text")) continue;
        const long x = std::stol(d.describe(name + ".x"));
        const long middle = std::stol(d.describe(name + ".y")) + std::stol(d.describe(name + ".height")) / 2;
        // Labels are shown as their text in quotes, so expectations can tell a label from a field
        // name.
        placed.emplace_back(middle / 96 * 100000 + x,
                            type == "text" ? "\"" + d.describe(name + ".text") + "\"" : name);
    }
    // Pairs sort by key first, so lines run top to bottom and left to right; equal keys fall back
    // to the string.
    std::sort(placed.begin(), placed.end());
    Names out;
    for (auto& p : placed) out.push_back(p.second);
    return out;
}

// The names come from Describe on each column from 1 to column_count, which gives the table's
// retrieval order.
Names table_columns(const rt::dw::Definition& d) {
    Names out;
    for (int c = 1; c <= d.column_count(); ++c) out.push_back(d.describe(d.column(c).name + ".name"));
    return out;
}

// The receiving list and the sheet-detail list share these columns; the receiving list's table
// adds three item columns after them.
const Names kSetA = {"flow_id",        "sheet_no",
                     "item_no",        "item_unit",
                     "batch_no",       "item_qty",
                     "in_price",       "sale_price",
                     "amount",         "end_valid_date",
                     "other1",         "other2",
                     "other3",         "other4",
                     "other5",         "purchase_date",
                     "supcust_no",     "approve_flag",
                     "oper_date",      "oper_id",
                     "produce_date",   "item_hg_no",
                     "item_jyjyhg_no", "item_jcbg_no",
                     "item_sjzm_no",   "sp_t_item_info_item_name"};

// a is taken by value, so the caller's vector is left unchanged and the joined copy is returned.
Names plus(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of expectations per list; headings line up one to one with grid.
struct ListCase {
    const char* list;
    Names columns;  // the table, in retrieval order
    Names grid;     // left to right after seq
    Names headings;
    // Left null where no grid column is expected to be a datetime, so this format is never
    // compared.
    const char* date_format;
    Names arguments;
};

TEST(QueryDataObjects, ListsShowTheirColumnsUnderTheirHeadingsInOrder) {
    const Names set_b = {"supc_no",
                         "supc_name",
                         "supc_man",
                         "supc_yyzz",
                         "supc_addr",
                         "zip",
                         "supcust_tel",
                         "mobile",
                         "supcust_fax",
                         "supcust_email",
                         "other1",
                         "other2",
                         "other3",
                         "other4",
                         "other5",
                         "supc_wsxkz",
                         "supc_scxkz",
                         "supc_zlrzzs",
                         "supc_swdjz",
                         "yyzz_valid_date",
                         "wsxkz_valid_date",
                         "scxkz_valid_date",
                         "zlrzzs_valid_date",
                         "swdjz_valid_date"};
    const Names b_grid = {"supc_no",          "supc_name",        "supc_man",
                          "supc_yyzz",        "supc_addr",        "zip",
                          "supcust_tel",      "mobile",           "supcust_fax",
                          "supcust_email",    "other1",           "other2",
                          "supc_wsxkz",       "supc_scxkz",       "supc_zlrzzs",
                          "supc_swdjz",       "scxkz_valid_date", "swdjz_valid_date",
                          "wsxkz_valid_date", "yyzz_valid_date",  "zlrzzs_valid_date"};
    const Names b_head = {"供应商编码",
                          "供应商名称",
                          "联系人",
                          "营业执照",
                          "地址",
                          "邮编",
                          "电话号码",
                          "手机",
                          "传真",
                          " Email",
                          "备注1",
                          "备注2",
                          "卫生许可证",
                          "生产许可证",
                          "质量认证证书",
                          "税务登记证",
                          "生产许可证有效期",
                          "税务登记证有效期",
                          "卫生许可证有效期",
                          "营业执照有效期",
                          "质量认证证书有效期"};
    // The supplier-search grid keeps the first ten supplier columns and then the four licence
    // numbers, without remarks or validity dates; its headings are cut and extended the same way
    // so both lists stay aligned.
    Names sz_grid(b_grid.begin(), b_grid.begin() + 10);
    sz_grid.insert(sz_grid.end(), {"supc_wsxkz", "supc_scxkz", "supc_zlrzzs", "supc_swdjz"});
    Names sz_head(b_head.begin(), b_head.begin() + 10);
    sz_head.insert(sz_head.end(), {"卫生许可证", "生产许可证", "质量认证证书", "税务登记证"});
    Names spzj_columns = {"item_no",        "item_subno",      "item_name",        "item_size",
                          "yyzzh",          "item_class",      "item_brand_name",  "item_brand_reg",
                          "item_brand_man", "item_sbzxbz",     "item_produce_no",  "item_health_no",
                          "item_green_no",  "item_organic_no", "item_brand_china", "item_brand_famous",
                          "item_status"};
    // The twenty remark columns other1 to other20 sit between item_status and item_product_area in
    // the table.
    for (int i = 1; i <= 20; ++i) spzj_columns.push_back("other" + std::to_string(i));
    spzj_columns =
        plus(spzj_columns, {"item_product_area", "item_grade", "quality_day", "item_unit", "supcust_no",
                            "item_hgzm_no", "item_jyzm_no", "item_sjzm_no", "item_check_report",
                            "hgzm_valid_date", "jyzm_valid_date", "sjzm_valid_date", "report_valid_date"});
    // The supplier, health-licence and business-licence lists share one table, grid and headings,
    // and differ only in their retrieval arguments; the supplier search keeps the first 19
    // supplier columns, through supc_swdjz, dropping the five validity dates.
    const ListCase cases[] = {
        {"dw_query_grid_jh",
         plus(kSetA, {"sp_t_item_info_item_size", "sp_t_item_info_item_product_area", "quality_day"}),
         {"sheet_no",
          "item_no",
          "sp_t_item_info_item_name",
          "item_unit",
          "batch_no",
          "item_qty",
          "in_price",
          "sale_price",
          "amount",
          "end_valid_date",
          "other1",
          "other3",
          "purchase_date",
          "supcust_no",
          "oper_date",
          "oper_id",
          "produce_date",
          "item_hg_no",
          "item_jyjyhg_no",
          "item_jcbg_no",
          "item_sjzm_no",
          "sp_t_item_info_item_size",
          "sp_t_item_info_item_product_area",
          "quality_day"},
         {"单号",     "商品编码", "商品名称", "单位",     "批次号",   "数量",   "进价",     "售价",
          "金额",     "有效日期", "备注",     "生产企业", "进货日期", "供应商", "操作日期", "操作人",
          "生产日期", "合格证号", "检疫证明", "检测报告", "商检证明", "规格",   "产地",     "有效期"},
         "yyyy-mm-dd",
         {"adt_from datetime", "adt_to datetime", "as_itemno string", "as_itemname string",
          "as_supno string"}},
        {"dw_query_detail_sp",
         kSetA,
         {"sheet_no",       "item_no",     "sp_t_item_info_item_name",
          "item_unit",      "batch_no",    "item_qty",
          "in_price",       "sale_price",  "amount",
          "end_valid_date", "other1",      "other2",
          "other3",         "other4",      "purchase_date",
          "supcust_no",     "oper_date",   "oper_id",
          "produce_date",   "item_hg_no",  "item_jyjyhg_no",
          "item_jcbg_no",   "item_sjzm_no"},
         {"单号",     "商品编码", "商品名称", "单位",     "批次号",   "数量",     "进价",     "售价",
          "金额",     "有效日期", "备注",     "规格",     "生产企业", "产地",     "进货日期", "供应商",
          "操作日期", "操作人",   "生产日期", "合格证号", "检疫证明", "检测报告", "商检证明"},
         "[shortdate] [time]",
         {"adt_from datetime", "adt_to datetime", "as_itemno string", "as_itemname string",
          "as_sheetno string"}},
        {"dw_query_detail_gys",
         set_b,
         b_grid,
         b_head,
         "yyyy-mm-dd",
         {"adt_from datetime", "adt_to datetime", "as_supno string"}},
        {"dw_query_detail_wss", set_b, b_grid, b_head, "yyyy-mm-dd", {"adt_to datetime", "as_supno string"}},
        {"dw_query_detail_yyzz", set_b, b_grid, b_head, "yyyy-mm-dd", {"adt_to datetime", "as_supno string"}},
        {"dw_query_detail_sz",
         Names(set_b.begin(), set_b.begin() + 19),
         sz_grid,
         sz_head,
         nullptr,
         {"as_supno string", "as_supname string", "as_supman string", "as_wsxkz string", "as_scxkz string",
          "as_zlrzzs string", "as_swdjz string", "as_yyzz string"}},
        {"dw_query_grid_spzj",
         spzj_columns,
         {"item_no",           "item_name",         "item_size",       "item_class",
          "item_brand_name",   "item_brand_reg",    "item_brand_man",  "item_produce_no",
          "item_health_no",    "item_green_no",     "item_organic_no", "item_brand_china",
          "item_brand_famous", "item_product_area", "item_grade",      "quality_day",
          "item_unit",         "supcust_no",        "item_hgzm_no",    "item_jyzm_no",
          "item_sjzm_no",      "item_check_report", "hgzm_valid_date", "jyzm_valid_date",
          "sjzm_valid_date",   "report_valid_date"},
         {"商品编码",       "商品名称",      "规格",         "分类名称",   "商标名称",       "商标注册号",
          "商标持有人",     "生产企业",      "保健品认证号", "绿色食品号", "有机食品号",     "中国品牌",
          "驰名商标",       "产地",          "等级",         "有效期",     "单位",           "供应商",
          "合格证明",       "检疫证明",      "商检证明",     "检查报告",   "合格证明有效期", "检疫证明有效期",
          "商检证明有效期", "检查报告有效期"},
         "[shortdate] [time]",
         {"adt_from datetime", "adt_to datetime", "as_itemname string"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.list);
        const rt::dw::Definition d = load(c.list);
        EXPECT_EQ(table_columns(d), c.columns);
        EXPECT_EQ(d.describe("datawindow.processing"), "1");  // a grid

        // Labels are left out here, so only columns and computed fields remain; headings are read
        // separately through each column's heading text.
        Names grid = detail_in_order(d, false);
        ASSERT_FALSE(grid.empty());
        // The row number is a computed field expected first; it is removed before comparing,
        // because each case's grid lists what follows it.
        EXPECT_EQ(grid.front(), "seq");
        EXPECT_EQ(d.describe("seq.expression"), "getrow()");
        EXPECT_EQ(d.describe("seq_t.text"), "序号");
        grid.erase(grid.begin());
        EXPECT_EQ(grid, c.grid);

        Names headings;
        for (const std::string& col : grid) {
            // Each heading is read from the text object named after its column with "_t" appended.
            headings.push_back(d.describe(col + "_t.text"));
            // Datetime columns must carry the case's date format and every other column
            // "[general]", so a column whose type changes also changes which format is expected.
            const bool date = d.describe(col + ".coltype") == "datetime";
            EXPECT_EQ(d.describe(col + ".format"), date ? c.date_format : "[general]") << col;
        }
        EXPECT_EQ(headings, c.headings);

        Names args;
        // Arguments are compared as "name type" strings in their declared order, since a retrieve
        // passes them by position.
        for (const auto& a : d.table().arguments) args.push_back(a.name + " " + a.type);
        EXPECT_EQ(args, c.arguments);
        // Rows come in the server's order.
        std::string select = d.describe("datawindow.table.select");
        // The select is lowercased so an ORDER BY in any letter case is still found.
        std::transform(select.begin(), select.end(), select.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        EXPECT_EQ(select.find("order by"), std::string::npos);
    }
}

TEST(QueryDataObjects, ReceivingListShowsTheSupplierByNameAndKeepsItsNumber) {
    const rt::dw::Definition d = load("dw_query_grid_jh");
    // The receiving list shows the supplier's name through a drop-down while keeping supc_no as
    // the stored value.
    EXPECT_EQ(d.describe("supcust_no.dddw.name"), "dw_dddw_sup");
    EXPECT_EQ(d.describe("supcust_no.dddw.datacolumn"), "supc_no");
    EXPECT_EQ(d.describe("supcust_no.dddw.displaycolumn"), "supc_name");
    EXPECT_EQ(d.describe("quality_day.coltype"), "long");
    EXPECT_EQ(d.describe("item_qty.coltype"), "decimal(4)");
    const rt::dw::Definition sp = load("dw_query_detail_sp");
    // On the sheet-detail list the same column has no drop-down, which Describe reports as "?".
    EXPECT_EQ(sp.describe("supcust_no.dddw.name"), "?");
}

TEST(QueryDataObjects, ConditionFormsHoldTwelveColumnsAndShowTheirFieldsInAGroupBox) {
    // types is aligned with twelve by index.
    const Names twelve = {"item_no",  "item_name", "sup_no",   "sup_name", "sup_wsxkz", "sup_scxkz",
                          "sup_zlrz", "sup_swdj",  "sup_yyzz", "sup_man",  "dt_from",   "dt_to"};
    const Names types = {"char(13)", "char(40)", "char(20)", "char(50)", "char(50)", "char(50)",
                         "char(50)", "char(50)", "char(50)", "char(20)", "datetime", "datetime"};
    struct FormCase {
        const char* form;
        Names fields;  // labels in quotes and fields, line by line, left to right
        const char* date_format;
    };
    const FormCase cases[] = {
        {"dw_query_condition_jh",
         {"\"商品编码\"", "item_no", "\"商品名称\"", "item_name", "\"供应商编码\"", "sup_no", "\"操作日期\"",
          "dt_from", "\"--\"", "dt_to"},
         "yyyy-mm-dd"},
        {"dw_query_condition_sp",
         {"\"商品编码\"", "item_no", "\"商品名称\"", "item_name", "\"单号\"", "sup_no", "\"操作日期\"",
          "dt_from", "\"---\"", "dt_to"},
         "yyyy-mm-dd"},
        {"dw_query_condition_gys",
         {"\"供应商编码\"", "sup_no", "\"证件有效日期\"", "dt_from", "\"---\"", "dt_to"},
         "yyyy-mm-dd"},
        {"dw_query_condition_sz",
         {"\"供应商编码\"", "sup_no", "\"供应商名称\"", "sup_name", "\"联系人\"", "sup_man", "\"卫生许可证\"",
          "sup_wsxkz", "\"营业执照\"", "sup_yyzz", "\"税务登记证\"", "sup_swdj", "\"生产许可证\"",
          "sup_scxkz", "\"质量认证\"", "sup_zlrz"},
         "yyyy-mm-dd"},
        {"dw_query_condition_spzj",
         {"\"商品编码\"", "item_no", "\"商品名称\"", "item_name", "\"有效日期\"", "dt_from", "\"---\"",
          "dt_to"},
         "[shortdate] [time]"},
        {"dw_query_condition_wss", {"\"供应商编码\"", "sup_no", "\"证件有效日期\"", "dt_to"}, "yyyy-mm-dd"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.form);
        const rt::dw::Definition d = load(c.form);
        // Every form holds the same twelve columns, whichever of them it actually shows.
        EXPECT_EQ(table_columns(d), twelve);
        for (std::size_t i = 0; i < twelve.size(); ++i) {
            EXPECT_EQ(d.describe(twelve[i] + ".coltype"), types[i]) << twelve[i];
            // An initial of "?" means no initial value is set, so each field starts empty.
            EXPECT_EQ(d.describe(twelve[i] + ".initial"), "?") << twelve[i];
        }
        EXPECT_EQ(d.describe("datawindow.table.select"), "");  // no database source
        EXPECT_EQ(d.describe("gb_1.type"), "groupbox");
        EXPECT_EQ(d.describe("gb_1.text"), "查询条件输入");
        // Labels are included here, and separators are compared exactly: some forms use "--" and
        // others "---".
        EXPECT_EQ(detail_in_order(d, true), c.fields);
        for (const std::string& f : c.fields) {
            // Labels are skipped, so only input fields are checked for format, edit mask and tab
            // order.
            if (f.front() == '"') continue;
            // Date fields are recognised by their "dt_" prefix; their edit mask stays yyyy-mm-dd
            // even where the display format is "[shortdate] [time]", and every other field reports
            // "?" for no mask.
            const bool date = f.starts_with("dt_");
            EXPECT_EQ(d.describe(f + ".format"), date ? c.date_format : "[general]") << f;
            EXPECT_EQ(d.describe(f + ".editmask.mask"), date ? "yyyy-mm-dd" : "?") << f;
            // A positive tab sequence keeps each field reachable with the Tab key.
            EXPECT_GT(std::stol(d.describe(f + ".tabsequence")), 0) << f;
        }
    }
}

TEST(QueryDataObjects, EveryKindNamesDataObjectsThatExist) {
    // Every query kind must name a condition form and a result list that the data object lookup
    // finds with a non-empty definition.
    for (const queries::QueryKind& k : queries::query_kinds()) {
        SCOPED_TRACE(std::string(k.code));
        EXPECT_FALSE(dataobjects::find(k.condition).empty());
        EXPECT_FALSE(dataobjects::find(k.result).empty());
    }
}

}  // namespace

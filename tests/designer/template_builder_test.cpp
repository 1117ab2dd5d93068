// The template builder over a small definition that holds every kind of object it must tell apart:
// the rows it writes (captions, flags, geometry, fonts, heading fragments), the objects it passes
// over, the progress it reports, the one commit, and what it leaves alone when the definition
// cannot be read or the database refuses a row.
#include "report/designer/template_builder.h"

#include <algorithm>
#include <map>

#include "designer_fixture.h"
#include "report/designer/template_repository.h"
#include "runtime/dw/data/datawindow.h"

namespace {

// Objects in definition order; the comment after each says what the builder makes of it.
constexpr const char* kGoodsDefinition = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=80 color="536870912" )
summary(height=70 color="536870912" )
footer(height=70 color="536870912" )
detail(height=80 color="536870912" )
group(level=1 header.height=70 trailer.height=0 by=("a_no") )
table(column=(type=char(10) name=a_no dbname="g.a_no" )
 column=(type=char(40) name=b_name dbname="g.b_name" )
 column=(type=char(10) name=c_qty dbname="g.c_qty" )
 column=(type=char(10) name=e_both dbname="g.e_both" )
 column=(type=char(10) name=f_hidden dbname="g.f_hidden" )
 column=(type=char(10) name=g_expr dbname="g.g_expr" )
 column=(type=char(10) name=h_nohead dbname="g.h_nohead" )
 column=(type=char(10) name=t_supcust_t dbname="g.t_supcust_t" )
 column=(type=char(10) name=a_zelmo_no dbname="g.a_zelmo_no" )
 column=(type=char(10) name=my_space_name dbname="g.my_space_name" )
 column=(type=char(10) name=grp_col dbname="g.grp_col" )
 retrieve="SELECT a_no, b_name, c_qty, e_both, f_hidden, g_expr, h_nohead, t_supcust_t, a_zelmo_no, my_space_name, grp_col FROM g" )
text(band=header text="编码:号" x="10" y="8" height="56" width="300" name=a_no_t font.face="宋体" font.height="-9" )
text(band=header text="品名" x="320" y="8" height="56" width="400" name=b_name_t font.face="宋体" font.height="-9" )
text(band=header text="数量：件" x="730" y="8" height="56" width="200" name=c_qty_t font.face="黑体" font.height="-10" )
text(band=header text=":前" x="940" y="8" height="56" width="200" name=d_mark_t font.face="宋体" font.height="-9" )
text(band=header text="甲：乙:丙" x="1150" y="8" height="56" width="200" name=e_both_t font.face="宋体" font.height="-9" )
text(band=header text="隐藏" x="1360" y="8" height="56" width="200" name=f_hidden_t font.face="宋体" font.height="-9" )
text(band=header text="条件" x="1570" y="8" height="56" width="200" name=g_expr_t font.face="宋体" font.height="-9" )
text(band=header text="供应商" x="1990" y="8" height="56" width="200" name=t_supcust_t_t font.face="宋体" font.height="-9" )
text(band=detail text="备注" x="3000" y="4" height="56" width="200" name=note font.face="宋体" font.height="-9" )
line(band=detail x1="0" y1="76" x2="3000" y2="76" name=l_1 )
column(band=detail id=1 x="10" y="4" height="64" width="300" name=a_no tag="" font.face="宋体" font.height="-9" )
column(band=detail id=2 x="320" y="4" height="64" width="400" name=b_name tag="noadd" font.face="宋体" font.height="-9" )
column(band=detail id=3 x="730" y="4" height="64" width="200" name=c_qty tag=" NOADD" font.face="宋体" font.height="-9" )
compute(band=detail expression="a_no + c_qty" x="940" y="4" height="64" width="200" name=d_mark tag="xnny" font.face="楷体" font.height="-12" )
column(band=detail id=4 x="1150" y="4" height="64" width="200" name=e_both tag="NN" font.face="宋体" font.height="-9" )
column(band=detail id=5 x="1360" y="4" height="64" width="200" name=f_hidden visible="0" font.face="宋体" font.height="-9" )
column(band=detail id=6 x="1570" y="4" height="64" width="200" name=g_expr visible="1~tif(c_qty > '5', 1, 0)" font.face="宋体" font.height="-9" )
column(band=detail id=7 x="1780" y="4" height="64" width="200" name=h_nohead font.face="宋体" font.height="-9" )
column(band=detail id=8 x="1990" y="4" height="64" width="200" name=t_supcust_t font.face="宋体" font.height="-9" )
column(band=detail id=9 x="2200" y="4" height="64" width="200" name=a_Zelmo_No font.face="宋体" font.height="-9" )
column(band=detail id=10 x="2410" y="4" height="64" width="200" name=my_SPACE_name font.face="宋体" font.height="-9" )
compute(band=header expression="rowcount()" x="2620" y="8" height="56" width="200" name=hdr_count font.face="宋体" font.height="-9" )
column(band=header.1 id=11 x="10" y="4" height="60" width="200" name=grp_col font.face="宋体" font.height="-9" )
compute(band=summary expression="count(a_no for all)" x="10" y="4" height="60" width="200" name=s_count font.face="宋体" font.height="-9" )
compute(band=footer expression="page()" x="10" y="4" height="60" width="200" name=f_page font.face="宋体" font.height="-9" )
)dw";

// A definition without any column or computed field of the heading and detail bands.
constexpr const char* kTextsOnly = R"dw(release 10;
datawindow(units=0 processing=0 )
header(height=80 )
detail(height=80 )
table(column=(type=char(10) name=a_no dbname="g.a_no" ) retrieve="SELECT a_no FROM g" )
text(band=header text="编码" x="10" y="8" height="56" width="300" name=a_no_t )
)dw";

rt::dw::Library fixture_library() {
    static const std::map<std::string, std::string, std::less<>> kDefinitions = {
        {"d_goods_setup", kGoodsDefinition},
        {"d_texts_only", kTextsOnly},
    };
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        auto it = kDefinitions.find(name);
        if (it == kDefinitions.end()) return std::nullopt;
        return it->second;
    });
}

// The columns the builder writes, in the order of the insert, as one line per row.
constexpr const char* kRowsSql =
    "SELECT template_name, main_name, dw_name, title_label, column_code, head_name, head_code, print_flag, "
    "display_flag, order_no, masterdetail_flag, modify_flag, type_flag, x, y, width, height, color, font, "
    "fontsize, "
    "oper_id FROM sp_t_sys_sheet_detail_info WHERE main_name = ? AND template_name = ? ORDER BY order_no";

class TemplateBuilderTest : public DesignerTest {
protected:
    rt::dw::DataWindow ld_dw_{fixture_library()};
    Strings progress_;  // the host calls, in order

    // The host services with every call recorded; captions are marked so that the stored value
    // is seen to be the service's answer.
    designer::HostServices recording_host() {
        return {
            [this](const rt::String& t) { progress_.push_back("init " + t.str()); },
            [this](const rt::String& t, const rt::Decimal& d) {
                progress_.push_back("process " + t.str() + " " + d.to_string());
            },
            [this] { progress_.push_back("stop"); },
            [](const rt::String& c) { return rt::String("[" + c.str() + "]"); },
        };
    }

    designer::BuildResult build(const char* dataobject, const char* main_name = "商品档案") {
        designer::TemplateRepository repository(sqlca_);
        return designer::build_template(
            ld_dw_, repository,
            {rt::String(main_name), rt::String("默认"), rt::String(dataobject), rt::String(main_name)},
            recording_host());
    }

    Strings template_rows(const char* main_name = "商品档案") { return rows(kRowsSql, {main_name, "默认"}); }
};

TEST_F(TemplateBuilderTest, WritesOneRowPerColumnAndComputeOfTheHeadingAndDetailBands) {
    const designer::BuildResult result = build("d_goods_setup");
    EXPECT_TRUE(result.built);
    EXPECT_EQ(result.rows_written, 9);
    EXPECT_EQ(result.refused, Strings{});
    const std::string key = "默认|商品档案|d_goods_setup|";
    EXPECT_EQ(
        template_rows(),
        (Strings{
            // caption cut at the ASCII colon; an empty Tag is no mark
            key + "[编码]|a_no|编码:号|a_no_t|1|1|1|0|1|2|10|4|300|64|NULL|'宋体'|-9|1001",
            // a Tag of NOADD with a blank is no NOADD; the caption cut at the full-width colon
            key + "[数量]|c_qty|数量：件|c_qty_t|1|1|2|0|1|2|730|4|200|64|NULL|'宋体'|-9|1001",
            // "NN" inside the Tag; a heading that begins with a colon gives an empty caption
            key + "[]|d_mark|:前|d_mark_t|1|1|3|0|0|2|940|4|200|64|NULL|'楷体'|-12|1001",
            // cut at the first ASCII colon even behind a full-width one
            key + "[甲：乙]|e_both|甲：乙:丙|e_both_t|1|1|4|0|0|2|1150|4|200|64|NULL|'宋体'|-9|1001",
            // hidden in the definition: neither shown nor printed
            key + "[隐藏]|f_hidden|隐藏|f_hidden_t|0|0|5|0|1|2|1360|4|200|64|NULL|'宋体'|-9|1001",
            // a Visible expression that holds a 0 counts as hidden
            key + "[条件]|g_expr|条件|g_expr_t|0|0|6|0|1|2|1570|4|200|64|NULL|'宋体'|-9|1001",
            // no heading object
            key + "[《Text 名称不对》]|h_nohead|《Text "
                  "名称不对》|h_nohead_t|1|1|7|0|1|2|1780|4|200|64|NULL|'宋体'|-9|1001",
            key + "[供应商]|t_supcust_t|供应商|t_supcust_t_t|1|1|8|0|1|2|1990|4|200|64|NULL|'宋体'|-9|1001",
            // a computed field of the heading band
            key + "[《Text 名称不对》]|hdr_count|《Text "
                  "名称不对》|hdr_count_t|1|1|9|0|1|2|2620|8|200|56|NULL|'宋体'|-9|1001",
        }));
}

TEST_F(TemplateBuilderTest, HeadingFragmentsCarryTheHeadingsGeometryAndFont) {
    build("d_goods_setup");
    EXPECT_EQ(
        rows("SELECT column_code, other_property FROM sp_t_sys_sheet_detail_info WHERE column_code IN "
             "('c_qty', 'h_nohead', 't_supcust_t') ORDER BY order_no"),
        (Strings{
            "c_qty|c_qty_t.X ='730' c_qty_t.Y ='8' c_qty_t.Width ='200' c_qty_t.Font.Face ='黑体' "
            "c_qty_t.Font.height ='-10' c_qty_t.Height ='56' ",
            "h_nohead|h_nohead_t.X ='!' h_nohead_t.Y ='!' h_nohead_t.Width ='!' h_nohead_t.Font.Face ='!' "
            "h_nohead_t.Font.height ='!' h_nohead_t.Height ='!' ",
            "t_supcust_t|",
        }));
}

// The names that never get a fragment, whatever their headings hold.
TEST(TemplateRowNames, TheThreeBranchAndSupplierHeadingsGetNoFragment) {
    for (const char* name : {"t_supcust_t", "t_branch_t", "t_d_branch_t"}) {
        const std::string text =
            std::string(
                "release 10;\ndatawindow(units=0 processing=0 )\nheader(height=80 )\n"
                "detail(height=80 )\ntable(column=(type=char(10) name=") +
            name +
            " dbname=\"g.c\" ) retrieve=\"SELECT c FROM g\" )\ntext(band=header text=\"店\" "
            "x=\"1\" y=\"2\" height=\"3\" width=\"4\" name=" +
            name +
            "_t )\ncolumn(band=detail id=1 "
            "x=\"1\" y=\"2\" height=\"3\" width=\"4\" name=" +
            name + " )\n";
        rt::dw::DataWindow dw(
            rt::dw::Library([&](std::string_view) { return std::optional<std::string>(text); }));
        ASSERT_EQ(dw.SetDataObject("d"), 1) << name;
        const designer::HostServices host{nullptr, nullptr, nullptr, [](const rt::String& c) { return c; }};
        const sheets::ColumnLayoutRow row = designer::template_row(dw, name, 1, {}, host);
        EXPECT_EQ(row.other_property.str(), "") << name;
        EXPECT_EQ(row.head_name.str(), "店") << name;
    }
}

TEST(TemplateCaptions, CutAtTheFirstColonOfEitherWidth) {
    const std::pair<const char*, const char*> cases[] = {
        {"数量:件", "数量"},     {"数量：件", "数量"}, {":件", ""},      {"：件", ""},
        {"甲：乙:丙", "甲：乙"}, {"甲:乙：丙", "甲"},  {"品名", "品名"}, {"", ""},
    };
    for (const auto& [heading, caption] : cases)
        EXPECT_EQ(designer::caption_of(rt::String(heading)).str(), caption) << heading;
}

TEST_F(TemplateBuilderTest, ReportsProgressBeforeEachObjectAndClosesItAtTheEnd) {
    build("d_goods_setup");
    // One step per object of the list (23 objects), with the heading of the row written last and
    // the rows written so far over 50.
    Strings expected{"init 系统正在初始化:商品档案..."};
    const std::pair<const char*, const char*> steps[] = {
        {"", "0"},
        {"", "0"},
        {"", "0"},
        {"", "0"},
        {"", "0"},
        {"", "0"},
        {"", "0"},
        {"", "0"},  // 8 headings
        {"", "0"},
        {"", "0"},                  // text, line
        {"", "0"},                  // a_no
        {"a_no_t", "0.02"},         // b_name (NOADD)
        {"a_no_t", "0.02"},         // c_qty
        {"c_qty_t", "0.04"},        // d_mark
        {"d_mark_t", "0.06"},       // e_both
        {"e_both_t", "0.08"},       // f_hidden
        {"f_hidden_t", "0.1"},      // g_expr
        {"g_expr_t", "0.12"},       // h_nohead
        {"h_nohead_t", "0.14"},     // t_supcust_t
        {"t_supcust_t_t", "0.16"},  // a_zelmo_no
        {"t_supcust_t_t", "0.16"},  // my_space_name
        {"t_supcust_t_t", "0.16"},  // hdr_count
        {"hdr_count_t", "0.18"},    // grp_col
        {"hdr_count_t", "0.18"},    // s_count
        {"hdr_count_t", "0.18"},    // f_page
    };
    for (const auto& [text, done] : steps) expected.push_back(std::string("process ") + text + " " + done);
    expected.push_back("stop");
    EXPECT_EQ(progress_, expected);
}

TEST_F(TemplateBuilderTest, RemovesTheWholeTemplateAndCommitsOnce) {
    // The template also holds the rows of another DataWindow; another template of the same title
    // and the same template of another title stay.
    stored_row("商品档案", "默认", "d_other", "x_old", "旧", "11", "0", "0");
    stored_row("商品档案", "默认", "d_goods_setup", "a_no", "旧编码", "00", "0", "0");
    stored_row("商品档案", "报表一", "d_other", "x_old", "旧", "11", "0", "0");
    stored_row("供应商档案", "默认", "d_other", "x_old", "旧", "11", "0", "0");
    clear_log();
    build("d_goods_setup");

    Strings kinds = statement_kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "DELETE");
    EXPECT_EQ(kinds.back(), "COMMIT");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "COMMIT"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "INSERT"), 9);
    EXPECT_EQ(rows("SELECT DISTINCT dw_name FROM sp_t_sys_sheet_detail_info WHERE main_name = '商品档案' AND "
                   "template_name = '默认'"),
              Strings{"d_goods_setup"});
    EXPECT_EQ(rows("SELECT head_name FROM sp_t_sys_sheet_detail_info WHERE column_code = 'a_no'"),
              Strings{"编码:号"});
    EXPECT_EQ(
        rows("SELECT main_name, template_name FROM sp_t_sys_sheet_detail_info WHERE dw_name = 'd_other' "
             "ORDER BY main_name"),
        (Strings{"供应商档案|默认", "商品档案|报表一"}));
}

// A definition that cannot be read loses no stored row: nothing is removed or committed.
TEST_F(TemplateBuilderTest, AnUnreadableDefinitionChangesNothing) {
    for (const char* dataobject : {"d_missing", "d_texts_only", ""}) {
        SCOPED_TRACE(dataobject);
        stored_row("商品档案", "默认", "d_goods_setup", "a_no", "编码", "10", "0", "0");
        clear_log();
        progress_.clear();
        const designer::BuildResult result = build(dataobject);
        EXPECT_FALSE(result.built);
        EXPECT_EQ(log_, Strings{});
        EXPECT_EQ(progress_, (Strings{std::string("init 系统正在初始化:商品档案..."), "stop"}));
        EXPECT_EQ(rows("SELECT column_code, print_flag, display_flag FROM sp_t_sys_sheet_detail_info"),
                  Strings{"a_no|1|0"});
        exec("DELETE FROM sp_t_sys_sheet_detail_info");
    }
}

// Rows the database refuses are left out and named; the others are committed.
TEST_F(TemplateBuilderTest, RowsTheDatabaseRefusesAreNamedAndTheOthersKept) {
    raw("CREATE TRIGGER refuse_rows BEFORE INSERT ON sp_t_sys_sheet_detail_info "
        "WHEN NEW.column_code IN ('c_qty', 'g_expr') BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const designer::BuildResult result = build("d_goods_setup");
    EXPECT_TRUE(result.built);
    EXPECT_EQ(result.refused, (Strings{"c_qty", "g_expr"}));
    EXPECT_EQ(result.rows_written, 7);
    EXPECT_EQ(rows("SELECT column_code, order_no FROM sp_t_sys_sheet_detail_info ORDER BY order_no"),
              (Strings{"a_no|1", "d_mark|3", "e_both|4", "f_hidden|5", "h_nohead|7", "t_supcust_t|8",
                       "hdr_count|9"}));
}

}  // namespace

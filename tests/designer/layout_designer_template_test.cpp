// Templates in the designer: applying the stored rows, saving both panes, the template list,
// switching, deleting and restoring.
#include <QAbstractItemView>
#include <algorithm>

#include "layout_designer_fixture.h"
#include "support/input.h"

namespace {

// Each host_row names a template and column, then heading, visible flag, pane ("0" upper, "1"
// lower, anything else neither), x, y, width, height, font, font size and other property. Applying
// the template builds one modify text per pane from these rows and hands it to that pane.
TEST_F(LayoutDesignerTest, TemplateApplicationTextsOnePerPane) {
    // The heading holds an apostrophe, which the expected upper text below carries as 'It~'s': the
    // text is escaped before it reaches the pane, and the pane still shows It's.
    host_row("默认", "sheet_no", "It's", "1", "0", "300", "12", "320", "60", "'黑体'", "-10",
             "sheet_no_t.X='40' ");
    host_row("默认", "t_branch_t", "分店", "0", "0", "25", "110", "280", "56", "'宋体'", "-9",
             "t_branch_t_t.X='1' ");
    // The other property is appended after the generated pieces, so qty_t.X ='500' comes last and
    // wins over the heading's own position.
    host_row("默认", "qty", "数 量", "1", "1", "500", "4", "240", "64", "'宋体'", "-12", "qty_t.X ='500' ");
    // Pane "2" belongs to neither pane, so item_no keeps the x of 180 that the lower pane's
    // definition gives it.
    host_row("默认", "item_no", "编码", "1", "2", "1", "1", "1", "1", "'宋体'", "-9", "");
    master_row("默认", "t_title", "进货单（门店）", "t_title.Y='30' ");
    // A null master text puts no t_logo.text piece into the upper text; only the other property
    // t_logo.X='90' is appended, after the title's pieces.
    master_row("默认", "t_logo", rt::Value(), "t_logo.X='90' ");
    run(parm(), [&](Designer& d) {
        EXPECT_EQ(d.dw_1->Describe("sheet_no.x"), "300");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.font.face"), "黑体");
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.text"), "It's");
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.x"), "40");
        EXPECT_EQ(d.dw_1->Describe("t_branch_t.visible"), "0");
        EXPECT_EQ(d.dw_2->Describe("qty.x"), "500");
        EXPECT_EQ(d.dw_2->Describe("qty_t.font.height"), "-12");
        EXPECT_EQ(d.dw_2->Describe("qty_t.text"), "数 量");
        EXPECT_EQ(d.dw_2->Describe("item_no.x"), "180") << "a row of neither pane";
        EXPECT_EQ(d.dw_1->Describe("t_title.text"), "进货单（门店）");
        // Applying a template leaves no object selected.
        EXPECT_TRUE(d.ist_object.objectname.empty());
        // The lower pane's text is kept in is_detail_modi_str, followed by background-mode and
        // border pieces for the column and its heading that are not in the text sent to the pane.
        EXPECT_EQ(
            d.is_detail_modi_str.str(),
            "qty.Visible = 1 qty.X = 500 qty.Y = 4 qty.Width = 240 qty.Height = 64 qty_t.font.face = '宋体' "
            "qty_t.font.height = -12 qty_t.Visible = 1 qty_t.Text = '数 量' qty_t.X ='500'  "
            "qty.Background.Mode='1' qty.Border='0' qty_t.Background.Mode='1' qty_t.Border='0' ");
    });
    // The rows arrive in no set order: both texts are compared as their two row pieces.
    const std::string sheet_no =
        "sheet_no.Visible = 1 sheet_no.X = 300 sheet_no.Y = 12 sheet_no.Width = 320 sheet_no.Height = 60 "
        "sheet_no.font.face = '黑体' sheet_no.font.height = -10 sheet_no_t.Visible = 1 sheet_no_t.Text = "
        "'It~'s' "
        "sheet_no_t.X='40'  ";
    // The branch row is hidden and its piece carries only the object's own properties: neither a
    // heading piece nor its stored other property appears in it.
    const std::string branch =
        "t_branch_t.Visible = 0 t_branch_t.X = 25 t_branch_t.Y = 110 t_branch_t.Width = 280 "
        "t_branch_t.Height = 56 "
        "t_branch_t.font.face = '宋体' t_branch_t.font.height = -9 ";
    // The upper pane may receive sheet_no's and t_branch_t's pieces in either order, so both
    // concatenations are accepted.
    const std::vector<std::string> upper_layouts = texts(upper_, "layout");
    EXPECT_TRUE(
        std::find(upper_layouts.begin(), upper_layouts.end(), sheet_no + branch) != upper_layouts.end() ||
        std::find(upper_layouts.begin(), upper_layouts.end(), branch + sheet_no) != upper_layouts.end());
    // The master rows form a separate text for the upper pane: each text piece, then every other
    // property in row order.
    EXPECT_TRUE(has(upper_, "t_title.text = '进货单（门店）' t_title.Y='30' t_logo.X='90' "));
    EXPECT_TRUE(
        has(lower_,
            "qty.Visible = 1 qty.X = 500 qty.Y = 4 qty.Width = 240 qty.Height = 64 qty_t.font.face = '宋体' "
            "qty_t.font.height = -12 qty_t.Visible = 1 qty_t.Text = '数 量' qty_t.X ='500'  "));
}

// A null other property stops that pane's text from being applied at all, while a stored fragment
// only changes how objects look.
TEST_F(LayoutDesignerTest, ANullPieceLeavesThatPaneAloneAndStoredTextsChangeOnlyTheLook) {
    // The fragment tries to destroy sheet_no and set the table's select; the test expects sheet_no
    // still to be a column afterwards, so such statements have no effect when the fragment is
    // applied.
    host_row("默认", "sheet_no", "单号", "1", "0", "300", "12", "320", "60", "'宋体'", "-9",
             "sheet_no_t.X='41' destroy sheet_no datawindow.table.select='delete from x' ");
    // qty's other property is null, so no text reaches the lower pane and qty keeps its
    // definition's x of 390 rather than 500.
    host_row("默认", "qty", "数量", "1", "1", "500", "4", "240", "64", "'宋体'", "-9", rt::Value());
    host_row("默认", "item_no", "编码", "1", "1", "600", "4", "240", "64", "'宋体'", "-9", "");
    run(parm(), [&](Designer& d) {
        EXPECT_EQ(d.dw_2->Describe("qty.x"), "390") << "the lower pane keeps its layout";
        EXPECT_EQ(d.dw_2->Describe("item_no.x"), "180");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.x"), "300") << "the upper pane's text applies";
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.x"), "41");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.type"), "column") << "a stored fragment destroys nothing";
        EXPECT_TRUE(d.is_detail_modi_str.is_null());
    });
    // No call made on the lower pane carried qty's stored x.
    for (const PaneCall& c : lower_) EXPECT_EQ(c.text.find("qty.X = 500"), std::string::npos);
}

// Saving writes only the rows and master rows of objects that changed, inside one transaction that
// ends with a single COMMIT.
TEST_F(LayoutDesignerTest, SaveStoresBothPanesWithTheExactFragmentsAndCommitsOnce) {
    for (const char* c : {"sheet_no", "supcust_no", "t_branch_t"}) module_row("默认", "lay_head", c);
    for (const char* c : {"item_no", "qty", "c_total_qty", "zelmo_no"}) module_row("默认", "lay_body", c);
    for (const char* code : {"t_title", "t_title2", "rep_footer1", "rep_footer2", "t_logo"})
        master_row("默认", code, "旧", "旧");
    // header_height keeps its stored text 500 because the save leaves the upper pane's height
    // alone.
    master_row("默认", "header_height", "500", "旧");
    // This line row height shows up in the save as c_total_qty.Height='80' in the rep_footer1
    // master row.
    settings_line_row_height("80");
    run(parm(), [&](Designer& d) {
        // Rows and master rows are written only where the panes changed.
        d.dw_1->Modify("sheet_no.x='230' supcust_no.x='810' t_branch_t.x='20' t_title.x='810'");
        d.dw_2->Modify("qty.width='333' item_no.x='180' c_total_qty.x='390' c_total_qty.font.height='-11'");
        // The log is cleared after the Modify calls, so the counts below see only the save's
        // statements.
        clear_log();
        d.cb_1->TriggerEvent("clicked");
        EXPECT_EQ(d.last_save_failure(), Designer::SaveFailure::None);
        EXPECT_TRUE(d.is_open()) << "the save button keeps the designer open";
    });
    EXPECT_EQ(messages(), (Strings{"食品安全台账: 当前布局保存成功！"}));
    // One COMMIT and no ROLLBACK, with the COMMIT as the last logged statement, shows that every
    // write shared one transaction.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "COMMIT"), 1);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "ROLLBACK"), 0);
    EXPECT_EQ(log_.back(), "COMMIT");
    const char* columns =
        "SELECT dw_name, column_code, x, y, width, height, font, fontsize, head_name, other_property FROM "
        "sp_t_sys_sheet_detail_info ORDER BY dw_name, column_code";
    // Every row was changed here and is written whole, its heading excepted: the headings (and
    // the other columns' values the panes were opened with) are the stored ones.
    EXPECT_EQ(rows(columns),
              (Strings{
                  "lay_body|c_total_qty|390|8|100|64|'黑体'|-11|旧|c_total_qty.X ='390' c_total_qty.Y='8' "
                  "c_total_qty.Width ='100' c_total_qty.Height ='64' ",
                  "lay_body|item_no|180|4|100|64|'宋体'|-9|旧|item_no_t.X ='1' item_no_t.Y='8' "
                  "item_no_t.Width ='100' item_no_t.Height ='56' ",
                  "lay_body|qty|1|4|333|64|'宋体'|-9|旧|qty_t.X ='1' qty_t.Y='8' qty_t.Width ='100' "
                  "qty_t.Height ='56' ",
                  "lay_body|zelmo_no|1|1|100|NULL|NULL|NULL|旧|NULL",
                  "lay_head|sheet_no|230|10|100|56|'宋体'|-9|旧|sheet_no_t.X ='1' sheet_no_t.Y='10' "
                  "sheet_no_t.Width='100' sheet_no_t.Font.Face='宋体' sheet_no_t.Font.height='-9' "
                  "sheet_no_t.Height='56' sheet_no_t.color='0' ",
                  "lay_head|supcust_no|810|10|100|56|'宋体'|-9|旧|supcust_no_t.X ='1' supcust_no_t.Y='10' "
                  "supcust_no_t.Width='100' supcust_no_t.Font.Face='宋体' supcust_no_t.Font.height='-9' "
                  "supcust_no_t.Height='56' supcust_no_t.color='0' ",
                  "lay_head|t_branch_t|20|100|100|56|'宋体'|-9|旧|",
              }));
    // Master rows: only the title and the first footer changed.
    EXPECT_EQ(
        rows(
            "SELECT title_code, title_text, other_property FROM sys_t_sheet_master_info ORDER BY title_code"),
        (Strings{
            "header_height|500|旧",
            "rep_footer1|旧| c_total_qty.Height='80'  c_total_qty.Font.Height='-11'  "
            "c_total_qty.Font.Face='黑体' ",
            "rep_footer2|旧|旧",
            "t_logo|旧|旧",
            "t_title|旧|t_title.X='810' t_title.Y='20' t_title.Width='900' t_title.Height='80' "
            "t_title.color='0' t_title.Font.Height='-16' t_title.Font.Face='宋体' ",
            "t_title2|旧|旧",
        }));
}

// The title block's height goes back to the table as it came from it, not as a whole number of
// pixels converted back (350 once came back as 352).
TEST_F(LayoutDesignerTest, TheStoredTitleBlockHeightComesBackAsSet) {
    // The heights below are values that rounding through whole pixels would not give back exactly.
    module_row("默认", "lay_head", "sheet_no");
    for (const char* height : {"350", "333", "1001", "421"}) {
        SCOPED_TRACE(height);
        // Each pass starts with only its own header_height row.
        exec("DELETE FROM sys_t_sheet_master_info");
        master_row("默认", "header_height", height, "");
        run(parm(), [&](Designer& d) {
            // The upper pane's height in report units equals the stored text exactly.
            EXPECT_EQ(std::to_string(d.dw_1->Height()), height);
            EXPECT_TRUE(d.wf_save_curr_temp());
        });
        EXPECT_EQ(rows("SELECT title_text FROM sys_t_sheet_master_info WHERE title_code = 'header_height'"),
                  (Strings{height}));
    }
}

// For an archive the lower pane's rows are stored under the body DataWindow name with "1"
// appended, so qty is read from and written to lay_body1, while the lay_body row of item_no keeps
// its stored x of 1.
TEST_F(LayoutDesignerTest, SaveOfAnArchiveAddressesTheBodyRowsWithTheSuffix) {
    module_row("默认", "lay_body1", "qty");
    module_row("默认", "lay_body", "item_no");
    run(parm("lay_head", "lay_body", "默认", "档案"), [&](Designer& d) {
        d.dw_2->Modify("qty.x='390'");
        EXPECT_TRUE(d.wf_save_curr_temp());
    });
    EXPECT_EQ(rows("SELECT dw_name, column_code, x FROM sp_t_sys_sheet_detail_info ORDER BY dw_name"),
              (Strings{"lay_body|item_no|1", "lay_body1|qty|390"}));
}

// Opened and saved at once, the designer has nothing to write, whatever the kind of report; a
// report shown in both panes (as the query sheets open it) is the one where both panes' rows
// carry the same DataWindow name.
TEST_F(LayoutDesignerTest, ASaveWithoutAChangeWritesNothing) {
    // Each case opens one kind of report with its pane names and the name under which the lower
    // pane's rows are stored.
    struct Case {
        const char* type;
        const char* upper;
        const char* lower;
        const char* lower_rows;  // the DataWindow name of the lower pane's rows
    };
    // For 报表 both panes show lay_body, and both panes' rows share that name.
    const Case cases[] = {
        {"档案", "lay_head", "lay_body", "lay_body1"},
        {"单据", "lay_head", "lay_body", "lay_body"},
        {"报表", "lay_body", "lay_body", "lay_body"},
    };
    const char* stored =
        "SELECT dw_name, column_code, x, y, width, height, font, fontsize, head_name, other_property FROM "
        "sp_t_sys_sheet_detail_info ORDER BY dw_name, column_code";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        exec("DELETE FROM sp_t_sys_sheet_detail_info");
        exec("DELETE FROM sys_t_sheet_master_info");
        for (const char* col : {"sheet_no", "supcust_no"}) module_row("默认", c.upper, col);
        for (const char* col : {"item_no", "qty", "c_total_qty"}) module_row("默认", c.lower_rows, col);
        for (const char* code : {"t_title", "t_title2", "rep_footer1", "t_logo", "header_height"})
            master_row("默认", code, "旧", "旧");
        // The whole detail table is taken before the designer opens; after the save it must read
        // the same.
        const Strings before = rows(stored);
        dialogs_.clear();
        clear_log();
        run(parm(c.upper, c.lower, "默认", c.type), [&](Designer& d) {
            // Clearing here drops the statements made while opening, leaving only the save's.
            clear_log();
            d.cb_1->click();  // 保存
            EXPECT_EQ(d.last_save_failure(), Designer::SaveFailure::None);
        });
        EXPECT_EQ(messages(), (Strings{"食品安全台账: 当前布局保存成功！"}));
        // rfind with position 0 tests only for the prefix: no logged statement may begin with
        // UPDATE.
        for (const std::string& s : log_) EXPECT_NE(s.rfind("UPDATE", 0), 0U) << s;
        EXPECT_EQ(rows(stored), before);
    }
}

// A save writes the rows of the one object changed and no other: each row that shares all but one
// of its four keys with it (another column of the same DataWindow, the same column of another
// DataWindow, of the report's other template, of another report's template of the same name)
// keeps every value, in every template table. One case per form of the save's statement: with
// the heading (a heading renamed) and without it (a column widened).
TEST_F(LayoutDesignerTest, ASaveWritesTheChangedObjectsRowsAndNoOther) {
    struct Case {
        const char* name;
        const char* upper;    // Modify of the upper pane
        const char* lower;    // Modify of the lower pane
        const char* dw_name;  // the row the save writes, in 进货单's 默认
        const char* column;
        const char* written;  // its x (the stored one, which the pane shows), width and heading afterwards
    };
    // Rows are seeded in loop order with x rising by ten, so supcust_no of 默认's lay_head gets 20
    // and qty of 默认's lay_body gets 50; those x values appear in written because the pane shows
    // the stored one.
    const Case cases[] = {
        {"a heading renamed", "supcust_no_t.text='供货商'", "", "lay_head", "supcust_no", "20|100|供货商"},
        {"a column widened", "", "qty.width='333'", "lay_body", "qty", "50|333|旧"},
    };
    // All three template tables are compared whole, so a stray write into any of them shows.
    const char* const tables[] = {
        "SELECT * FROM sp_t_sys_sheet_detail_info ORDER BY main_name, template_name, dw_name, column_code",
        "SELECT * FROM sys_t_sheet_detail_info ORDER BY main_name, template_name, dw_name, column_code",
        "SELECT * FROM sys_t_sheet_master_info ORDER BY main_name, template_name, title_code",
    };
    const char* const written_row =
        "SELECT x, width, head_name FROM sp_t_sys_sheet_detail_info WHERE main_name = ? AND "
        "template_name = '默认' AND dw_name = ? AND column_code = ?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table :
             {"sp_t_sys_sheet_detail_info", "sys_t_sheet_detail_info", "sys_t_sheet_master_info"})
            exec("DELETE FROM " + std::string(table));
        // Every row at a place of its own, so that a value written into the wrong row shows.
        int place = 0;
        // Each call gives the next row an x ten higher than the last, so no two rows share a
        // value.
        auto row = [&](const char* report, const char* tmpl, const char* dw, const char* column) {
            place += 10;
            const std::string x = std::to_string(place);
            stored_row(report, tmpl, dw, column, "旧", "11", x.c_str(), x.c_str());
        };
        // Seven rows per template in two templates, plus four for 销售单, make eighteen rows in
        // sp_t_sys_sheet_detail_info; the one written row is left out of the seventeen checked
        // below.
        for (const char* tmpl : {"默认", "节日"}) {
            for (const char* col : {"sheet_no", "supcust_no", "t_branch_t"})
                row(kSheet, tmpl, "lay_head", col);
            for (const char* col : {"item_no", "qty"}) row(kSheet, tmpl, "lay_body", col);
            // A DataWindow of the template shown in neither pane, with columns of the same names.
            for (const char* col : {"supcust_no", "qty"}) row(kSheet, tmpl, "lay_foot", col);
        }
        for (const char* col : {"supcust_no", "qty"}) row("销售单", "默认", "lay_head", col);
        for (const char* col : {"supcust_no", "qty"}) row("销售单", "默认", "lay_body", col);
        // These host rows give 节日 its own column rows in sys_t_sheet_detail_info, which must keep
        // every value through a save of 默认.
        host_row("节日", "supcust_no", "节日供应商", "1", "0", "700", "10", "300", "56", "'宋体'", "-9", "");
        host_row("节日", "qty", "节日数量", "1", "1", "700", "4", "240", "64", "'宋体'", "-9", "");
        for (const char* tmpl : {"默认", "节日"}) master_row(tmpl, "t_title", tmpl, "");
        // Another report's template of the same name, 默认, has a master row that must stay
        // untouched too.
        exec(
            "INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code, title_text) VALUES "
            "('销售单', '默认', 't_title', '销售单')");
        // Every row of the template tables but the one the save writes.
        auto others = [&] {
            std::vector<Strings> out;
            for (const char* sql : tables) out.push_back(rows(sql));
            // at(0) throws if the written row is missing, failing the test instead of comparing an
            // empty list.
            const std::string written =
                rows(
                    "SELECT * FROM sp_t_sys_sheet_detail_info WHERE main_name = ? AND template_name = '默认' "
                    "AND dw_name = ? AND column_code = ?",
                    {kSheet, c.dw_name, c.column})
                    .at(0);
            // The written row is dropped only from the first table's list, so its own change does
            // not count as a difference.
            std::erase(out[0], written);
            return out;
        };
        const std::vector<Strings> before = others();
        // Seventeen confirms the seeding above before the save runs.
        ASSERT_EQ(before[0].size(), 17U);

        dialogs_.clear();
        run(parm(), [&](Designer& d) {
            ASSERT_EQ(d.dw_1->Modify(c.upper), "");
            ASSERT_EQ(d.dw_2->Modify(c.lower), "");
            d.cb_1->click();  // 保存
            EXPECT_EQ(d.last_save_failure(), Designer::SaveFailure::None);
        });
        EXPECT_EQ(messages(), (Strings{"食品安全台账: 当前布局保存成功！"}));
        EXPECT_EQ(rows(written_row, {kSheet, c.dw_name, c.column}), (Strings{c.written}));
        EXPECT_EQ(others(), before);
    }
}

// A save that fails rolls back everything it wrote, keeps the designer open after OK, reports
// which kind of failure happened and says so in a message.
TEST_F(LayoutDesignerTest, AFailedSaveKeepsEverythingStoredAndSaysSo) {
    struct Case {
        const char* name;
        bool rows;
        const char* trigger;
        Designer::SaveFailure failure;
        const char* message;
    };
    // The triggers abort an update of qty's detail row or of any master row; the third case stores
    // no column rows, which the save reports before writing anything.
    const Case cases[] = {
        {"a refused update", true,
         "CREATE TRIGGER refuse BEFORE UPDATE ON sp_t_sys_sheet_detail_info WHEN NEW.column_code = 'qty' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         Designer::SaveFailure::Refused, "食品安全台账: 当前布局保存失败！"},
        {"a refused master row", true,
         "CREATE TRIGGER refuse BEFORE UPDATE ON sys_t_sheet_master_info "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         Designer::SaveFailure::Refused, "食品安全台账: 当前布局保存失败！"},
        {"no column rows yet", false, nullptr, Designer::SaveFailure::NoColumnRows,
         "食品安全台账: 当前布局保存失败！\n这张报表还没有列布局，请先用“列设置”生成后再保存。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM sp_t_sys_sheet_detail_info");
        exec("DELETE FROM sys_t_sheet_master_info");
        // Each case starts without the trigger a previous case created.
        raw("DROP TRIGGER IF EXISTS refuse");
        if (c.rows)
            for (const char* col : {"sheet_no", "qty"})
                module_row("默认", std::string(col) == "qty" ? "lay_body" : "lay_head", col);
        master_row("默认", "t_title", "旧", "旧");
        if (c.trigger) raw(c.trigger);
        dialogs_.clear();
        clear_log();
        // run returns the designer's answer, which after a failed save is not "1".
        const std::string answer = run(parm(), [&](Designer& d) {
            d.dw_2->Modify("qty.width='333'");
            d.dw_1->Modify("t_title.x='5'");
            d.cb_2->TriggerEvent("clicked");
            EXPECT_TRUE(d.is_open()) << "OK stays open after a failed save";
            EXPECT_EQ(d.last_save_failure(), c.failure);
        });
        EXPECT_NE(answer, "1");
        EXPECT_EQ(messages(), (Strings{c.message}));
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "COMMIT"), 0);
        // Exactly one ROLLBACK and no COMMIT: even the NoColumnRows case opens a transaction and
        // undoes it.
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "ROLLBACK"), 1);
        // Every stored row keeps x 1, or the table stays empty when none were seeded.
        EXPECT_EQ(rows("SELECT DISTINCT x FROM sp_t_sys_sheet_detail_info"),
                  c.rows ? Strings{"1"} : Strings{});
        // The master row keeps 旧 even when only the detail update was refused, so its write was
        // undone along with the rest.
        EXPECT_EQ(rows("SELECT other_property FROM sys_t_sheet_master_info"), (Strings{"旧"}));
    }
    // The trigger from the last case is dropped so it cannot reach later tests.
    raw("DROP TRIGGER IF EXISTS refuse");
}

// ---- list, switch, delete, restore -------------------------------------------------------------------

class LayoutTemplatesTest : public LayoutDesignerTest {
protected:
    // Three templates of the sheet each get a title, and 节日 gets its own qty and sheet_no rows at
    // x 700, so a switch to it shows.
    void SetUp() override {
        LayoutDesignerTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* t : {"默认", "缺省", "节日"}) master_row(t, "t_title", std::string(t) + "标题", "");
        host_row("节日", "qty", "节日数量", "1", "1", "700", "4", "240", "64", "'宋体'", "-9", "");
        host_row("节日", "sheet_no", "节日单号", "1", "0", "700", "12", "320", "60", "'宋体'", "-9", "");
    }
    // SelectItem returns a position above zero only when the name is in the list; the event then
    // runs the list's script just as a selection by hand would.
    static void choose(Designer& d, const char* name) {
        ASSERT_GT(d.ddplb_tempname->SelectItem(rt::String(name), 0), 0) << name;
        d.ddplb_tempname->TriggerEvent("selectionchanged");
    }
    // List positions start at 1.
    std::vector<std::string> items(Designer& d) {
        std::vector<std::string> out;
        for (int i = 1; i <= d.ddplb_tempname->TotalItems(); ++i)
            out.push_back(d.ddplb_tempname->text_of(i).str());
        return out;
    }
};

// The list gathers every template of the sheet; switching asks to save the template being left
// only when an object is selected.
TEST_F(LayoutTemplatesTest, ListAndSwitchWithItsSaveQuestion) {
    module_row("默认", "lay_body", "qty");
    // The report name is stored padded with spaces and 门店 still appears in the list, so the lookup
    // matches the name with surrounding spaces ignored.
    exec("INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code) VALUES (?, '门店', 'x')",
         {std::string("  ") + kSheet + " "});
    run(parm(), [&](Designer& d) {
        std::vector<std::string> names = items(d);
        // Sorted first, because the comparison does not depend on the order in which the list
        // holds its names.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"缺省", "节日", "门店", "默认"}));
        EXPECT_EQ(d.ddplb_tempname->Text().str(), "默认");
        // The same template: nothing.
        clear_log();
        // Choosing the template already current issues no statement at all.
        choose(d, "默认");
        EXPECT_TRUE(log_.empty());
        // No selection: no question.
        choose(d, "节日");
        EXPECT_EQ(d.is_tempname.str(), "节日");
        EXPECT_EQ(d.dw_2->Describe("qty.x"), "700");
        EXPECT_EQ(d.dw_1->Describe("t_title.text"), "节日标题");
        EXPECT_TRUE(messages().empty());
        // With a selection: the question; No switches without saving, Yes saves the one left.
        d.ist_object.objectname = "qty";
        // Answer 2 is No: the switch happens and nothing is committed.
        dialogs_.message_answers.push_back(2);
        clear_log();
        choose(d, "默认");
        EXPECT_EQ(d.is_tempname.str(), "默认");
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "COMMIT"), 0);
        d.ist_object.objectname = "qty";
        // Answer 1 is Yes: 默认 is saved, with one COMMIT, before the switch to 节日.
        dialogs_.message_answers.push_back(1);
        choose(d, "节日");
        EXPECT_EQ(d.is_tempname.str(), "节日");
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "COMMIT"), 1)
            << "默认 has its rows; the save found them";
        EXPECT_EQ(messages(), (Strings{"食品安全台账: 当前模板《节日》已经被修改过，是否保存？",
                                       "食品安全台账: 当前模板《默认》已经被修改过，是否保存？"}));
        EXPECT_TRUE(d.ist_object.objectname.empty());
    });
    // The body showed 默认's own stored layout when 默认 was saved, not 节日's: nothing of it changed.
    EXPECT_EQ(rows("SELECT template_name, x FROM sp_t_sys_sheet_detail_info"), (Strings{"默认|1"}));
}

// The template chosen in the list by the user: F4 opens the list, the arrow keys move to the
// template and Enter takes it, as a person does; the window's script on the list runs.
TEST_F(LayoutTemplatesTest, ATemplateChosenByHandSwitchesWithItsSaveQuestion) {
    // The same switch as above, but driven through key presses on the drop-down list.
    module_row("默认", "lay_body", "qty");
    const auto choose_by_hand = [](Designer& d, const char* name) {
        rt::DropDownListBox* box = d.ddplb_tempname;
        // The list is hidden by design and must be visible before it can take keys.
        box->Visible = true;  // designed hidden: a person chooses once something shows it
        support::activate(box);
        box->SetFocus();
        support::key_click(Qt::Key_F4);
        ASSERT_TRUE(box->view()->isVisible());
        const int target = box->findText(QString::fromUtf8(name));
        ASSERT_GE(target, 0) << name;
        // One Down or Up press per row, moving from the current row toward the target until they
        // meet.
        for (int row = box->view()->currentIndex().row(); row != target; row += row < target ? 1 : -1)
            support::key_click(row < target ? Qt::Key_Down : Qt::Key_Up);
        support::key_click(Qt::Key_Return);
    };
    run(parm(), [&](Designer& d) {
        // An object selected: the question; Yes saves the template left before switching.
        d.ist_object.objectname = "qty";
        dialogs_.message_answers.push_back(1);
        clear_log();
        choose_by_hand(d, "节日");
        EXPECT_EQ(d.is_tempname.str(), "节日");
        EXPECT_EQ(d.dw_2->Describe("qty.x"), "700");
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "COMMIT"), 1);
        EXPECT_EQ(messages(), (Strings{"食品安全台账: 当前模板《默认》已经被修改过，是否保存？"}));
        // Nothing selected: no question.
        dialogs_.clear();
        choose_by_hand(d, "默认");
        EXPECT_EQ(d.is_tempname.str(), "默认");
        EXPECT_TRUE(messages().empty());
    });
}

// Deletion refuses the current template and the system's 缺省, asks before deleting any other, and
// undoes both tables' deletions if either fails.
TEST_F(LayoutTemplatesTest, DeletionGuardsConfirmationAndFailure) {
    run(parm(), [&](Designer& d) {
        // 默认 is current, so the first click gives the in-use message and deletes nothing.
        d.cb_4->TriggerEvent("clicked");
        choose(d, "缺省");
        d.cb_4->TriggerEvent("clicked");
        EXPECT_EQ(messages(), (Strings{"食品安全台账: 模板《默认》正在被使用，不能被删除!",
                                       "食品安全台账: 不能删除系统的《缺省》模板!"}));
        choose(d, "节日");
        // Answered No: nothing deleted.
        dialogs_.clear();
        // Answered No: the confirmation shows and the master row stays.
        dialogs_.message_answers.push_back(2);
        d.cb_4->TriggerEvent("clicked");
        EXPECT_EQ(messages(), (Strings{"食品安全台账: 是否确认删除《节日》的模板!"}));
        EXPECT_EQ(rows("SELECT count(*) FROM sys_t_sheet_master_info WHERE template_name = '节日'"),
                  (Strings{"1"}));
        // A refused deletion of the column rows: both deletions undone.
        raw("CREATE TRIGGER refuse BEFORE DELETE ON sys_t_sheet_detail_info BEGIN SELECT RAISE(ABORT, 'no'); "
            "END");
        dialogs_.clear();
        clear_log();
        // The master row's deletion runs, the detail deletion is aborted by the trigger, and the
        // single ROLLBACK restores the master row.
        d.cb_4->TriggerEvent("clicked");
        EXPECT_EQ(messages(), (Strings{"食品安全台账: 是否确认删除《节日》的模板!",
                                       "食品安全台账: 模板《节日》删除失败!"}));
        EXPECT_EQ(std::count(log_.begin(), log_.end(), "ROLLBACK"), 1);
        EXPECT_EQ(rows("SELECT count(*) FROM sys_t_sheet_master_info WHERE template_name = '节日'"),
                  (Strings{"1"}));
        // After a failed deletion 节日 stays current.
        EXPECT_EQ(d.is_tempname.str(), "节日");
        raw("DROP TRIGGER refuse");
        // Confirmed: both tables lose the template, the list's first name is current.
        dialogs_.clear();
        // With no queued answer the deletion goes ahead; the list drops from three names to two
        // and its first name becomes current, which the message names.
        d.cb_4->TriggerEvent("clicked");
        EXPECT_EQ(rows("SELECT count(*) FROM sys_t_sheet_master_info WHERE template_name = '节日'"),
                  (Strings{"0"}));
        EXPECT_EQ(rows("SELECT count(*) FROM sys_t_sheet_detail_info WHERE template_name = '节日'"),
                  (Strings{"0"}));
        EXPECT_EQ(d.ddplb_tempname->TotalItems(), 2);
        const std::string now = d.ddplb_tempname->text_of(1).str();
        EXPECT_EQ(d.is_tempname.str(), now);
        EXPECT_EQ(messages(),
                  (Strings{"食品安全台账: 是否确认删除《节日》的模板!",
                           "食品安全台账: 模板《节日》已经被删除，现在正在使用系统《" + now + "》模板!"}));
    });
}

// A deletion takes the one template of the one sheet: the sheet's other templates, the system's
// 缺省 among them, and another sheet's template of the same name keep their rows in both tables.
TEST_F(LayoutTemplatesTest, DeletingATemplateKeepsTheRowsOfEveryOtherTemplate) {
    // 默认 and 缺省 get detail rows of their own, all of which must survive the deletion of 节日.
    host_row("默认", "qty", "数量", "1", "1", "390", "4", "240", "64", "'宋体'", "-9", "");
    host_row("缺省", "qty", "数量", "1", "1", "390", "4", "240", "64", "'宋体'", "-9", "");
    host_row("缺省", "sheet_no", "单号", "1", "0", "230", "12", "320", "60", "'宋体'", "-9", "");
    // Another sheet's 节日 rows in both tables share the template name but must not be deleted.
    exec(
        "INSERT INTO sys_t_sheet_detail_info (main_name, template_name, dw_name, title_label, column_code, "
        "head_code, order_no, oper_id) VALUES ('销售单', '节日', 'lay', 'l', 'qty', 'qty_t', 1, '1001')");
    exec(
        "INSERT INTO sys_t_sheet_master_info (main_name, template_name, title_code) VALUES ('销售单', "
        "'节日', "
        "'t_title')");
    run(parm(), [&](Designer& d) {
        choose(d, "节日");
        d.cb_4->TriggerEvent("clicked");
        EXPECT_EQ(d.ddplb_tempname->TotalItems(), 2);
    });
    EXPECT_EQ(
        rows("SELECT main_name, template_name, column_code FROM sys_t_sheet_detail_info ORDER BY 1, 2, 3"),
        (Strings{"进货单|缺省|qty", "进货单|缺省|sheet_no", "进货单|默认|qty", "销售单|节日|qty"}));
    EXPECT_EQ(rows("SELECT main_name, template_name FROM sys_t_sheet_master_info ORDER BY 1, 2"),
              (Strings{"进货单|缺省", "进货单|默认", "销售单|节日"}));
}

// Restoring reloads both panes from their definitions without writing to the template tables,
// after a question when an object was last selected.
TEST_F(LayoutTemplatesTest, RestorePutsBothPanesBackToTheirDefinitions) {
    // Opened on 节日, whose stored qty x of 700 is what the pane shows first.
    run(parm("lay_head", "lay_body", "节日"), [&](Designer& d) {
        EXPECT_EQ(d.dw_2->Describe("qty.x"), "700");
        // A last selected object makes restoring ask first; answered No, the panes keep 节日's
        // layout.
        d.ist_last_object.objectname = "qty";
        dialogs_.message_answers.push_back(2);
        d.cb_reset->TriggerEvent("clicked");
        EXPECT_EQ(d.dw_2->Describe("qty.x"), "700") << "answered No";
        // With no answer queued the restore goes ahead and the panes show the definitions'
        // positions: qty at 390, sheet_no at 230.
        d.cb_reset->TriggerEvent("clicked");
        EXPECT_EQ(d.dw_2->Describe("qty.x"), "390");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.x"), "230");
        EXPECT_EQ(d.dw_1->Describe("t_title.text"), kSheet);
        // The restored lower pane holds three rows, is read-only and keeps its upper-pane objects
        // moveable, and both panes are shown again.
        EXPECT_EQ(d.dw_2->RowCount(), 3);
        EXPECT_EQ(d.dw_2->Describe("datawindow.readonly"), "yes");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.moveable"), "1");
        EXPECT_TRUE(d.ist_last_object.objectname.empty());
        EXPECT_EQ(d.dw_1->Visible, true);
        EXPECT_EQ(d.dw_2->Visible, true);
    });
    EXPECT_EQ(messages(), (Strings{"食品安全台账: 确认恢复系统默认的布局设计吗？",
                                   "食品安全台账: 确认恢复系统默认的布局设计吗？",
                                   "食品安全台账: 系统默认的布局设计恢复成功！"}));
    // 节日's stored qty row still holds 700: restoring changes the panes only, never the stored
    // rows.
    EXPECT_EQ(rows("SELECT x FROM sys_t_sheet_detail_info WHERE column_code = 'qty'"), (Strings{"700"}));
}

}  // namespace

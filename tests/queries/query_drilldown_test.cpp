// The drill-down from a query result: the decision for every kind of cell as a table, then the
// windows a double-click really opens (shared picture windows, a new filtered receiving sheet per
// double-click) and the list's right-click menu.
#include <string>
#include <vector>

#include "queries/drill_down.h"
#include "queries/w_master_query_quov.h"
#include "queries_fixture.h"
#include "sheets/shared_windows.h"
#include "sheets/w_base_browse_quov.h"
#include "shell/sp_m_frame.h"
#include "shell/w_main_quov.h"
#include "support/handover_standins.h"

namespace {

using queries::DrillDownStep;
using queries::w_master_query_quov;
using Strings = std::vector<std::string>;

// Builds an expected OpenShared step for the case table: the window name plus its parameter as an
// rt::String, so each row can name a picture window with one short call.
DrillDownStep shared(const char* window, const char* parm) {
    return {DrillDownStep::Kind::OpenShared, window, rt::String(parm)};
}

// Each case gives the list's data object, the clicked object's name, the heading text shown for
// that column and the cell value, and the exact steps drill_down must return; an empty step list
// means the double-click does nothing. Headings are compared after trimming, as the case " 生产企业 "
// shows, and a supplier column whose heading was changed opens nothing.
TEST(DrillDown, DecidesByListColumnHeaderAndValue) {
    struct Case {
        const char* name;
        const char* list;
        const char* clicked;
        rt::String header;
        rt::String cell;
        std::vector<DrillDownStep> steps;
    };
    // The only step for an empty or null certificate number: a Message with a null parameter. A
    // value of blanks is not empty, so the "two blanks" case opens the picture window with "
    // ,item_hgzm" instead.
    const DrillDownStep no_number{DrillDownStep::Kind::Message, "请输入正确的证件编码", rt::String()};
    // Worked parameters: a certificate gives "<value>,<key>", where the receiving columns map to a
    // key unlike their name (item_hg_no → item_hgzm) but supplier columns keep their own name; an
    // owner gives a prefix and the value ("supc_,S1", "fac_,厂"), even when the value is empty; a
    // sheet number gets "I" in front ("I001" → "II001", "7" → "I7"), while an empty or null one, a
    // heading, empty space or the row number give no step.
    const Case cases[] = {
        {"receiving certificate",
         "dw_query_grid_jh",
         "item_hg_no",
         "合格证号",
         "H1",
         {shared("w_pic_quov", "H1,item_hgzm")}},
        {"receiving test report",
         "dw_query_detail_sp",
         "item_jcbg_no",
         "检测报告",
         "R1",
         {shared("w_pic_quov", "R1,item_check_report")}},
        {"receiving quarantine",
         "dw_query_grid_jh",
         "item_jyjyhg_no",
         "检疫证明",
         "Q1",
         {shared("w_pic_quov", "Q1,item_jyzm")}},
        {"receiving inspection",
         "dw_query_grid_jh",
         "item_sjzm_no",
         "商检证明",
         "S1",
         {shared("w_pic_quov", "S1,item_sjzm")}},
        {"supplier licence under its column's name",
         "dw_query_detail_gys",
         "supc_wsxkz",
         "卫生许可证",
         "W1",
         {shared("w_pic_quov", "W1,supc_wsxkz")}},
        {"supplier tax registration in SZ",
         "dw_query_detail_sz",
         "supc_swdjz",
         "税务登记证",
         "T1",
         {shared("w_pic_quov", "T1,supc_swdjz")}},
        {"goods certificate",
         "dw_query_grid_spzj",
         "item_check_report",
         "检查报告",
         "C1",
         {shared("w_pic_quov", "C1,item_check_report")}},
        {"two blanks are a number",
         "dw_query_grid_spzj",
         "item_hgzm_no",
         "合格证明",
         "  ",
         {shared("w_pic_quov", "  ,item_hgzm")}},
        {"an empty number is told", "dw_query_grid_spzj", "item_hgzm_no", "合格证明", "", {no_number}},
        {"a null number is told", "dw_query_grid_jh", "item_hg_no", "合格证号", rt::String(), {no_number}},
        {"alarm certificates lead nowhere", "dw_query_detail_wss", "supc_wsxkz", "卫生许可证", "W1", {}},
        {"alarm supplier code",
         "dw_query_detail_wss",
         "supc_no",
         "供应商编码",
         "P1",
         {shared("w_pic_quov_all", "supc_,P1")}},
        {"supplier name",
         "dw_query_detail_yyzz",
         "supc_name",
         "供应商名称",
         "甲",
         {shared("w_pic_quov_all", "supc_,甲")}},
        {"manufacturer",
         "dw_query_detail_sp",
         "other3",
         "生产企业",
         "厂",
         {shared("w_pic_quov_all", "fac_,厂")}},
        {"goods manufacturer, heading with blanks",
         "dw_query_grid_spzj",
         "item_produce_no",
         " 生产企业 ",
         "厂",
         {shared("w_pic_quov_all", "fac_,厂")}},
        {"supplier of a receiving line",
         "dw_query_grid_jh",
         "supcust_no",
         "供应商",
         "S1",
         {shared("w_pic_quov_all", "supc_,S1")}},
        {"an empty owner value goes as it is",
         "dw_query_grid_jh",
         "supcust_no",
         "供应商",
         "",
         {shared("w_pic_quov_all", "supc_,")}},
        {"a re-labelled supplier column", "dw_query_grid_jh", "supcust_no", "供货方", "S1", {}},
        {"a certificate re-labelled as supplier opens both",
         "dw_query_grid_jh",
         "item_hg_no",
         "供应商",
         "H1",
         {shared("w_pic_quov", "H1,item_hgzm"), shared("w_pic_quov_all", "supc_,H1")}},
        {"sheet number",
         "dw_query_grid_jh",
         "sheet_no",
         "单号",
         "I001",
         {{DrillDownStep::Kind::OpenSheet, "w_base_browse_quov", rt::String("II001")}}},
        {"a one-character sheet number",
         "dw_query_detail_sp",
         "sheet_no",
         "单号",
         "7",
         {{DrillDownStep::Kind::OpenSheet, "w_base_browse_quov", rt::String("I7")}}},
        {"empty sheet number opens nothing", "dw_query_detail_sp", "sheet_no", "单号", "", {}},
        {"null sheet number opens nothing", "dw_query_detail_sp", "sheet_no", "单号", rt::String(), {}},
        {"sheet number outside the receiving lists", "dw_query_detail_gys", "sheet_no", "!", "I001", {}},
        {"a heading", "dw_query_grid_jh", "sheet_no_t", "!", rt::String(), {}},
        {"empty space", "dw_query_grid_jh", "datawindow", "!", rt::String(), {}},
        {"the row number", "dw_query_grid_jh", "seq", "序号", "1", {}},
    };
    // SCOPED_TRACE names the failing case; the whole step vector is compared, so order counts, as
    // in the re-labelled certificate, which must yield the picture window before the owner window.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(queries::drill_down({c.list, c.clicked, c.header, c.cell}), c.steps);
    }
}

// Fixture with a live frame and a small receiving data set: one supplier, one goods, lines L1 and
// L2 on sheet I001 (L2 without a certificate number) and L3 on I002 with its own certificate.
class QueryDrillDownTest : public QueriesTest {
protected:
    w_main_quov* frame_ = nullptr;

    void SetUp() override {
        QueriesTest::SetUp();
        if (HasFatalFailure()) return;
        frame_ = shell::open_frame();
        ASSERT_NE(frame_, nullptr);
        add_supplier({.no = "S1", .name = "甲供应商"});
        add_goods("G1", "纯牛奶");
        add_line("L1", "I001", "G1", "S1", day(2009, 3, 1), "厂", "H1");
        add_line("L2", "I001", "G1", "S1", day(2009, 3, 2), "厂", none());
        add_line("L3", "I002", "G1", "S1", day(2009, 3, 3), "厂", "H3");
        // Cleared after the data is set up, so the recorded dialogs hold only what the test body
        // causes.
        dialogs_.clear();
    }

    // Opens the receiving query through its menu leaf, as a user would, and refreshes it so the
    // list has rows to double-click; a failure is recorded and null returned if the active sheet
    // is not a query sheet.
    w_master_query_quov* open_jh() {
        static_cast<sp_m_frame*>(frame_->menu())->find("m_rp_spin")->action()->trigger();
        auto* s = dynamic_cast<w_master_query_quov*>(frame_->GetActiveSheet());
        EXPECT_NE(s, nullptr);
        if (s) s->TriggerEvent("ue_refresh");
        return s;
    }

    // Looks up the 1-based row by its batch_no label; an unknown label records a failure and
    // yields row 0.
    long row_of(w_master_query_quov* s, const char* label) {
        for (long r = 1; r <= s->dw_2->RowCount(); ++r)
            if (s->dw_2->GetItemString(r, "batch_no").str() == label) return r;
        ADD_FAILURE() << label;
        return 0;
    }

    void double_click(w_master_query_quov* s, const char* label, const char* column) {
        // The row and a DwObject naming the column in the detail band stand for what the user hit.
        s->dw_2->doubleclicked(0, 0, row_of(s, label), rt::DwObject{column, "column", "detail"});
    }

    // Collects every frame sheet that is a receiving browse sheet, in the order frame_->sheets()
    // returns them; the test below expects that order to be the order of the double-clicks.
    std::vector<sheets::w_base_browse_quov*> receiving_sheets() const {
        std::vector<sheets::w_base_browse_quov*> out;
        for (rt::Window* w : frame_->sheets())
            if (auto* b = dynamic_cast<sheets::w_base_browse_quov*>(w)) out.push_back(b);
        return out;
    }
};

TEST_F(QueryDrillDownTest, EachDoubleClickOnASheetNumberOpensAnotherFilteredReceivingSheet) {
    // A sheet numbered with one character opens with a parameter of two ("I7"), which filters
    // as any other.
    add_line("L4", "7", "G1", "S1", day(2009, 3, 4), "厂", "H4");
    w_master_query_quov* s = open_jh();
    ASSERT_NE(s, nullptr);
    // The three lines from SetUp plus L4.
    ASSERT_EQ(s->dw_2->RowCount(), 4);
    double_click(s, "L1", "sheet_no");
    double_click(s, "L3", "sheet_no");
    double_click(s, "L4", "sheet_no");
    const auto opened = receiving_sheets();
    ASSERT_EQ(opened.size(), 3u);
    // The first sheet lists both lines of I001 though only L1 was clicked, so the filter is on the
    // sheet number, not on the line; "7" shows the one-character sheet filtered like the others.
    const Strings expected[] = {{"I001", "I001"}, {"I002"}, {"7"}};
    for (std::size_t i = 0; i < opened.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(opened[i]->Title().str(), "进货入库");
        // Each new sheet belongs to the same frame as the query.
        EXPECT_EQ(opened[i]->sheet_frame(), frame_);
        EXPECT_EQ(firsts(*opened[i]->dw_grid, "sheet_no"), expected[i]);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(QueryDrillDownTest, CertificatesAndOwnersOpenTheSharedPictureWindows) {
    w_master_query_quov* s = open_jh();
    ASSERT_NE(s, nullptr);
    double_click(s, "L1", "item_hg_no");
    auto* pic = dynamic_cast<pic_recorder*>(sheets::shared_window("w_pic_quov"));
    ASSERT_NE(pic, nullptr);
    // The parameter joins the certificate number and the key for the receiving certificate column.
    EXPECT_EQ(pic->is_parm.str(), "H1,item_hgzm");
    // While it is open a second drill-down reaches the same window.
    double_click(s, "L3", "item_hg_no");
    EXPECT_EQ(sheets::shared_window("w_pic_quov"), pic);
    // The reused window keeps its first parameter; L3's H3 does not replace it.
    EXPECT_EQ(pic->is_parm.str(), "H1,item_hgzm");

    // The supplier column shows the name; the code is what goes on.
    EXPECT_EQ(s->dw_2->Describe("evaluate('lookupdisplay(supcust_no)', 1)"), "甲供应商");
    double_click(s, "L1", "supcust_no");
    auto* all = dynamic_cast<pic_all_recorder*>(sheets::shared_window("w_pic_quov_all"));
    ASSERT_NE(all, nullptr);
    // The supplier parameter carries the stored code S1, not the name displayed just above.
    EXPECT_EQ(all->is_parm.str(), "supc_,S1");
    // Both windows are closed so that shared_window returns null below, which shows that the empty
    // number reopens neither.
    rt::Close(all);
    rt::Close(pic);

    // An empty certificate number is told; nothing opens.
    double_click(s, "L2", "item_hg_no");
    EXPECT_EQ(messages(), Strings{"提示: 请输入正确的证件编码"});
    EXPECT_EQ(sheets::shared_window("w_pic_quov"), nullptr);
    EXPECT_EQ(sheets::shared_window("w_pic_quov_all"), nullptr);
}

// The stored layout rows give supcust_no another heading and give item_hg_no the supplier heading
// with a leading blank; the drill-down reads the headings as this layout left them, trimmed.
TEST_F(QueryDrillDownTest, TheOwnerTestReadsTheHeadingAsTheStoredLayoutLeftIt) {
    exec(
        "insert into sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, title_label, "
        "column_code, "
        "head_code, head_name, print_flag, display_flag, order_no, type_flag, oper_id) values "
        "('进货验收查询', '默认', 'dw_2', '', 'supcust_no', 'supcust_no_t', '供货方', '1', '1', 1, '0', "
        "'1001'), "
        "('进货验收查询', '默认', 'dw_2', '', 'item_hg_no', 'item_hg_no_t', ' 供应商', '1', '1', 2, '0', "
        "'1001')");
    w_master_query_quov* s = open_jh();
    ASSERT_NE(s, nullptr);
    double_click(s, "L1", "supcust_no");
    // The supplier column under its new heading opens no owner window.
    EXPECT_EQ(sheets::shared_window("w_pic_quov_all"), nullptr);
    double_click(s, "L1", "item_hg_no");
    auto* pic = dynamic_cast<pic_recorder*>(sheets::shared_window("w_pic_quov"));
    auto* all = dynamic_cast<pic_all_recorder*>(sheets::shared_window("w_pic_quov_all"));
    ASSERT_NE(pic, nullptr);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(pic->is_parm.str(), "H1,item_hgzm");
    // The certificate column, now headed as supplier, opens both: the picture window for H1 and
    // the owner window with H1 as the supplier code.
    EXPECT_EQ(all->is_parm.str(), "supc_,H1");
}

TEST_F(QueryDrillDownTest, RightClickShowsTheTwoLayoutCommandsAndRunsTheChosenOne) {
    w_master_query_quov* s = open_jh();
    ASSERT_NE(s, nullptr);
    const rt::DwObject space{"datawindow", "datawindow", ""};
    // The first queued popup answer chooses no command for the right-click on empty space at row
    // 0.
    dialogs_.popup_choices.push_back("");
    s->dw_2->rbuttondown(0, 0, 0, space);
    dialogs_.popup_choices.push_back("m_design");
    std::string designer_parm;
    // Registered before the second right-click so that it runs when the designer window opens from
    // the chosen m_design item and captures that window's parameter.
    dialogs_.response_drivers.push_back([&](rt::Window& w) {
        if (auto* d = dynamic_cast<designer_recorder*>(&w)) designer_parm = d->is_parm.str();
    });
    s->dw_2->rbuttondown(0, 0, 1, rt::DwObject{"sheet_no", "column", "detail"});
    Strings popups;
    for (const auto& c : dialogs_.calls())
        if (c.kind == "popup") popups.push_back(c.text);
    // Both right-clicks, on empty space and on a column, show the same two-item menu text.
    EXPECT_EQ(popups, (Strings{"版面设计(&D)\n输出到EXCEL(&E)", "版面设计(&D)\n输出到EXCEL(&E)"}));
    // The designer parameter joins the list's data object twice, the sheet title, the template and
    // the report type with slashes.
    EXPECT_EQ(designer_parm, "dw_query_grid_jh/dw_query_grid_jh/进货验收查询/默认/报表");
}

}  // namespace

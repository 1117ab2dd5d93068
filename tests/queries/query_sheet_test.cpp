// The query sheet opened from the frame's menu, offscreen: each kind's title, data objects, form
// height and first rows, the layout on a pinned screen, Enter in the condition form, database
// errors, and the report commands (stored column layout, preview hand-over, column set-up, layout
// designer, export under the export right).
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <string>
#include <vector>

#include "commands/uo_report_toolbar_quov.h"
#include "framework/oper_grant.h"
#include "queries/query_geometry.h"
#include "queries/w_master_query_quov.h"
#include "queries_fixture.h"
#include "runtime/value/units.h"
#include "sheets/column_layout.h"
#include "shell/sp_m_frame.h"
#include "shell/w_main_quov.h"
#include "support/handover_standins.h"

namespace {

using queries::w_master_query_quov;
using Strings = std::vector<std::string>;

// Fixture with an open frame; statements_ collects SQL text only while log_statements has
// installed the logger.
class QuerySheetTest : public QueriesTest {
protected:
    w_main_quov* frame_ = nullptr;
    Strings statements_;

    void SetUp() override {
        QueriesTest::SetUp();
        if (HasFatalFailure()) return;
        frame_ = shell::open_frame();
        ASSERT_NE(frame_, nullptr);
        // Recorded dialogs are cleared after the frame opens, so only the test's own dialogs
        // count.
        dialogs_.clear();
    }
    void TearDown() override {
        // Detaches the logging callback, which captures this fixture, before the base class tears
        // down.
        sqlca_.set_statement_log({});
        QueriesTest::TearDown();
    }

    // Opens the sheet from the frame's menu leaf and lays it out on a pinned 1024 × 768 screen.
    w_master_query_quov* open_from_menu(const char* leaf) {
        static_cast<sp_m_frame*>(frame_->menu())->find(leaf)->action()->trigger();
        auto* sheet = dynamic_cast<w_master_query_quov*>(frame_->GetActiveSheet());
        EXPECT_NE(sheet, nullptr) << leaf;
        if (sheet) {
            sheet->pin_screen_size(QSize(1024, 768));
            // A resize with zero sizes makes the sheet lay out its bands, which follow the pinned
            // screen rather than the sheet's size.
            sheet->resize(0, 0, 0);
        }
        return sheet;
    }

    // Opens the sheet with any code, as only code can.
    w_master_query_quov* open_with(const char* code) {
        // The test expects 1 from OpenSheetWithParm; the code goes in as a string parameter, and a
        // window that is no query sheet gives null from the cast.
        QPointer<rt::Window> w;
        EXPECT_EQ(rt::OpenSheetWithParm(w, rt::Parm(rt::String(code)), "w_master_query_quov", frame_, 0, 2),
                  1);
        return dynamic_cast<w_master_query_quov*>(w.data());
    }

    // Adds one stored column layout row for a sheet title under the default template for dw_2,
    // with order 1 and operator 1001; a null rt::Value leaves that column null in the row.
    void layout_row(const char* title, const char* column, const char* head, const rt::Value& name,
                    const char* print, const char* display, const rt::Value& x, const rt::Value& width) {
        exec(
            "insert into sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, title_label, "
            "column_code, "
            "head_code, head_name, print_flag, display_flag, order_no, x, width, type_flag, oper_id) "
            "values (?, '默认', 'dw_2', '', ?, ?, ?, ?, ?, 1, ?, ?, '0', '1001')",
            {title, column, head, name, print, display, x, width});
    }

    // Counts logged statements that start with SELECT (rfind at 0 is a prefix test) and mention
    // the table, so the Enter test can tell a single retrieval from a repeated one.
    long selects_of(std::string_view table) const {
        long n = 0;
        for (const std::string& s : statements_)
            if (s.find(table) != std::string::npos && s.rfind("SELECT", 0) == 0) ++n;
        return n;
    }
    void log_statements() {
        statements_.clear();
        // The logger copies each statement text into statements_.
        sqlca_.set_statement_log([this](std::string_view s) { statements_.emplace_back(s); });
    }
};

// Each menu leaf opens a maximized sheet in the frame with its title as sheet name, the default
// template, its condition form (one row, at the kind's height) and its list object; the controls
// run toolbar, list, form. The alarms list at once: with no due date the hygiene alarm lists P1,
// due on the limit day, and undated P3, the licence alarm expired P2 and P3; the other kinds show
// no rows on opening.
TEST_F(QuerySheetTest, MenuOpensEachKindWithItsFormAndListAndTheAlarmsListAtOnce) {
    add_supplier({.no = "P1", .wsxkz_valid = day(2009, 4, 17), .yyzz_valid = day(2009, 6, 1)});
    add_supplier({.no = "P2", .wsxkz_valid = day(2009, 5, 1), .yyzz_valid = day(2009, 3, 1)});
    add_supplier({.no = "P3"});
    struct Case {
        const char* leaf;
        const char* title;
        const char* form;
        const char* list;
        long height;
        Strings rows;
    };
    const Case cases[] = {
        {"m_rp_spin", "进货验收查询", "dw_query_condition_jh", "dw_query_grid_jh", 300, {}},
        {"m_rp_sp", "索票查询", "dw_query_condition_sp", "dw_query_detail_sp", 300, {}},
        {"m_rp_sup", "供应商证件查询", "dw_query_condition_gys", "dw_query_detail_gys", 200, {}},
        {"m_rp_sz", "索证查询", "dw_query_condition_sz", "dw_query_detail_sz", 400, {}},
        {"m_rp_spzj", "商品证件查询", "dw_query_condition_spzj", "dw_query_grid_spzj", 310, {}},
        {"m_rp_wss", "卫生许可证报警", "dw_query_condition_wss", "dw_query_detail_wss", 200, {"P1", "P3"}},
        {"m_rp_yyzz",
         "营业执照到期报警",
         "dw_query_condition_wss",
         "dw_query_detail_yyzz",
         200,
         {"P2", "P3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        w_master_query_quov* s = open_from_menu(c.leaf);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Title().str(), c.title);
        EXPECT_EQ(s->is_sheetname.str(), c.title);
        EXPECT_EQ(s->is_tempname.str(), "默认");
        EXPECT_EQ(s->dw_1->DataObject().str(), c.form);
        EXPECT_EQ(s->dw_2->DataObject().str(), c.list);
        EXPECT_EQ(s->il_freeform_height, c.height);
        EXPECT_EQ(s->dw_1->Height, c.height);
        EXPECT_EQ(s->dw_1->RowCount(), 1);
        Strings rows = firsts(*s->dw_2, "supc_no");
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(s->WindowState(), rt::WindowState::Maximized);
        EXPECT_EQ(s->sheet_frame(), frame_);
        EXPECT_NE(dynamic_cast<sp_m_frame*>(s->menu()), nullptr);
        EXPECT_EQ(s->controls(), (std::vector<rt::Control*>{s->uo_1, s->dw_2, s->dw_1}));
    }
    EXPECT_TRUE(messages().empty());
}

// A code that is none of the seven, an empty one included, opens a sheet with the generic title
// and no list object, and its refresh sends no statement at all.
TEST_F(QuerySheetTest, ACodeOutsideTheSevenOpensAnEmptySheetThatRefreshesNothing) {
    for (const char* code : {"jh", "Wss", ""}) {
        SCOPED_TRACE(code);
        w_master_query_quov* s = open_with(code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Title().str(), "查询");
        EXPECT_TRUE(s->dw_2->DataObject().str().empty());
        log_statements();
        s->TriggerEvent("ue_refresh");
        EXPECT_TRUE(statements_.empty());
        sqlca_.set_statement_log({});
        rt::Close(s);
    }
    EXPECT_TRUE(messages().empty());
}

// Traced with the first case (screen 4681 × 3072 units, toolbar 164, form 400): the form sits 20
// below the toolbar at y 184 and is 50 narrower than the screen, 4631; the list starts 20 below
// the form at 604 and takes the screen height less 184, 400 and a further 400, giving 2088. A kind
// height of 0 keeps the form's own 256; on the short screen 800 − 184 − 300 − 400 is negative, so
// the list is held at 300.
TEST(QueryGeometry, BandsFollowTheScreenAndTheListKeepsAMinimumHeight) {
    struct Case {
        const char* name;
        queries::QueryGeometryInput in;
        sheets::Rect form, list;
    };
    const Case cases[] = {
        {"the SZ form under a toolbar of 164",
         {4681, 3072, 164, 400, 400},
         {10, 184, 4631, 400},
         {10, 604, 4631, 2088}},
        {"no kind: the form keeps its height",
         {4681, 3072, 164, 256, 0},
         {10, 184, 4631, 256},
         {10, 460, 4631, 2232}},
        {"a screen too small for the list",
         {2000, 800, 164, 300, 300},
         {10, 184, 1950, 300},
         {10, 504, 1950, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const queries::QueryGeometry g = queries::arrange_query_sheet(c.in);
        EXPECT_EQ(g.toolbar_x, 10);
        EXPECT_EQ(g.toolbar_y, 0);
        EXPECT_EQ(g.form, c.form);
        EXPECT_EQ(g.list, c.list);
    }
}

TEST_F(QuerySheetTest, SheetLaysItsBandsOutByTheScreenNotByItsOwnSize) {
    w_master_query_quov* s = open_from_menu("m_rp_sz");
    ASSERT_NE(s, nullptr);
    const rt::Units u;
    // The expected width is the pinned 1024 pixels converted to units, less 50, the same margin as
    // in the geometry cases.
    const long width = u.units_x_round(1024) - 50;
    EXPECT_EQ(s->uo_1->Height, 164);
    EXPECT_EQ((std::vector<long>{s->uo_1->X, s->uo_1->Y}), (std::vector<long>{10, 0}));
    EXPECT_EQ((std::vector<long>{s->dw_1->X, s->dw_1->Y, s->dw_1->Width, s->dw_1->Height}),
              (std::vector<long>{10, 184, width, 400}));
    // The list height is the screen height in units less the form's top (184), its height (400)
    // and 400 more.
    const long height = u.units_y_round(768) - 184 - 400 - 400;
    EXPECT_EQ((std::vector<long>{s->dw_2->X, s->dw_2->Y, s->dw_2->Width, s->dw_2->Height}),
              (std::vector<long>{10, 604, width, height}));
    // The sheet's own size changes nothing.
    s->resize(0, 500, 300);
    EXPECT_EQ(s->dw_2->Height, height);
    EXPECT_EQ(s->dw_2->Width, width);
}

// Typing "G2" into the condition form's edit and pressing Enter must both accept the text into the
// row and retrieve exactly once.
TEST_F(QuerySheetTest, EnterTypedInTheConditionFormRetrievesOnce) {
    add_goods("G1", "纯牛奶");
    add_goods("G2", "酸奶");
    add_line("L1", "I001", "G1", "S1", day(2009, 3, 1));
    add_line("L2", "I001", "G2", "S1", day(2009, 3, 2));
    w_master_query_quov* s = open_from_menu("m_rp_spin");
    ASSERT_NE(s, nullptr);
    s->dw_1->setFocus();
    s->dw_1->SetRow(1);
    s->dw_1->SetColumn("item_no");
    auto* line = qobject_cast<QLineEdit*>(s->dw_1->edit_widget());
    ASSERT_NE(line, nullptr);
    // A key event with Key_unknown and a text inserts "G2" into the line edit without naming a
    // key.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("G2"));
    QApplication::sendEvent(line, &typed);

    log_statements();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(line, &enter);
    // One SELECT on the receiving detail table: Enter is not handled both by the edit and by the
    // form.
    EXPECT_EQ(selects_of("sp_t_yw_purchase_detail"), 1);
    EXPECT_EQ(s->dw_1->GetItemString(1, "item_no").str(), "G2");
    EXPECT_EQ(firsts(*s->dw_2, "batch_no"), Strings{"L2"});

    // Enter on the form without an edit control under way: the same single retrieval.
    statements_.clear();
    s->dw_1->SetText("G1");
    // AcceptText puts "G1" into the row before Enter, so no edit is under way when the key reaches
    // the form.
    s->dw_1->AcceptText();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(s->dw_1, &again);
    EXPECT_EQ(selects_of("sp_t_yw_purchase_detail"), 1);
    EXPECT_EQ(firsts(*s->dw_2, "batch_no"), Strings{"L1"});

    // Without the toolbar's default button the sheet's own key event refreshes.
    statements_.clear();
    // Hiding the toolbar's refresh button leaves Enter to the sheet's own handling, which still
    // retrieves just once.
    s->uo_1->pb_refresh->Visible = false;
    QKeyEvent third(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(s->dw_1, &third);
    EXPECT_EQ(selects_of("sp_t_yw_purchase_detail"), 1);
    EXPECT_TRUE(messages().empty());
}

// The due date is typed digit by digit into the masked edit from its first position, then the
// toolbar's refresh runs, reached here with an upper-case event name.
TEST_F(QuerySheetTest, AnAlarmsDueDateIsTypedThroughItsMaskAndAWrongOneStaysOut) {
    add_supplier({.no = "P1", .wsxkz_valid = day(2009, 4, 17)});
    add_supplier({.no = "P2", .wsxkz_valid = day(2009, 6, 30, 9, 0)});
    add_supplier({.no = "P3", .wsxkz_valid = day(2009, 7, 1)});
    w_master_query_quov* s = open_from_menu("m_rp_wss");
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* name;
        const char* typed;
        Strings listed;
    };
    // "20090630" lists P1 and P2, due that day at nine, but not P3 a day later; month 13 is
    // refused, so the row keeps the first case's date and the list stays the same.
    const Case cases[] = {
        {"a typed due date", "20090630", {"P1", "P2"}},
        {"a date the mask refuses: the row keeps what it held", "20091345", {"P1", "P2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->dw_1->setFocus();
        s->dw_1->SetRow(1);
        s->dw_1->SetColumn("dt_to");
        auto* line = qobject_cast<QLineEdit*>(s->dw_1->edit_widget());
        ASSERT_NE(line, nullptr);
        line->setCursorPosition(0);
        for (const char* p = c.typed; *p; ++p) {
            // Key_0 plus the digit gives the digit's key code; the event also carries the
            // character as text.
            QKeyEvent k(QEvent::KeyPress, Qt::Key_0 + (*p - '0'), Qt::NoModifier, QString(QLatin1Char(*p)));
            QApplication::sendEvent(line, &k);
        }
        s->uo_1->uf_triggerevent("UE_REFRESH");
        Strings rows = firsts(*s->dw_2, "supc_no");
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.listed);
    }
}

// Renaming the supplier table makes the refresh fail: the list is emptied and one message shown;
// after the rename back the next refresh lists the row again without a further message.
TEST_F(QuerySheetTest, ADatabaseErrorIsShownOnceAndLeavesAnEmptyUsableList) {
    add_supplier({.no = "P1"});
    w_master_query_quov* s = open_from_menu("m_rp_sup");
    ASSERT_NE(s, nullptr);
    s->TriggerEvent("ue_refresh");
    ASSERT_EQ(s->dw_2->RowCount(), 1);
    exec("alter table sp_t_supcust_info rename to sp_t_supcust_gone");
    s->TriggerEvent("ue_refresh");
    EXPECT_EQ(s->dw_2->RowCount(), 0);
    EXPECT_EQ(messages().size(), 1u);
    exec("alter table sp_t_supcust_gone rename to sp_t_supcust_info");
    s->TriggerEvent("ue_refresh");
    EXPECT_EQ(s->dw_2->RowCount(), 1);
    EXPECT_EQ(messages().size(), 1u);
}

// ---- column layout and report commands ---------------------------------------------------------

class QueryLayoutTest : public QuerySheetTest {
protected:
    // Stored layout under this title, read when the sheet opens.
    static constexpr const char* kTitle = "进货验收查询";
    void SetUp() override {
        QuerySheetTest::SetUp();
        if (HasFatalFailure()) return;
        // item_no hidden on screen but printed, with a heading that carries a quote.
        layout_row(kTitle, "item_no", "item_no_t", "编码'号", "1", "0", "100", "300");
        // Nulls leave out only their own assignments.
        layout_row(kTitle, "batch_no", "batch_no_t", none(), "0", "1", none(), "280");
    }
};

// layout_assignments_by_object groups each object's assignments (column Visible, X, Width, then
// heading Visible, X, Width, Text), each followed by a blank. The sheet's print text below instead
// groups by property, column before heading, and escapes the heading's quote as ~'; for batch_no
// the null heading and x leave out Text and X.
TEST_F(QueryLayoutTest, ScreenAndPrintTextsFollowTheirOwnOrders) {
    sheets::ColumnLayoutRow row;
    row.column_code = "item_no";
    row.head_code = "item_no_t";
    row.head_name = "商品编码";
    row.print_flag = "1";
    row.display_flag = "1";
    row.x = "100";
    row.width = "300";
    EXPECT_EQ(sheets::layout_assignments_by_object(row, row.display_flag),
              "item_no.Visible=1 item_no.X=100 item_no.Width=300 item_no_t.Visible=1 item_no_t.X=100 "
              "item_no_t.Width=300 item_no_t.Text='商品编码' ");

    w_master_query_quov* s = open_from_menu("m_rp_spin");
    ASSERT_NE(s, nullptr);
    // The print flags decide Visible here: item_no prints though hidden on screen, batch_no is
    // shown but not printed.
    const std::string print =
        "item_no.Visible=1 item_no_t.Visible=1 item_no.X=100 item_no_t.X=100 item_no.Width=300 "
        "item_no_t.Width=300 item_no_t.Text='编码~'号' ";
    const std::string batch =
        "batch_no.Visible=0 batch_no_t.Visible=0 batch_no.Width=280 batch_no_t.Width=280 ";
    // Rows come in the server's order: either may lead.
    EXPECT_TRUE(s->is_master_mod_str.str() == print + batch || s->is_master_mod_str.str() == batch + print)
        << s->is_master_mod_str.str();
    // The screen layout uses the display flags: item_no is hidden and its heading keeps the plain
    // quote.
    EXPECT_EQ(s->dw_2->Describe("item_no.visible"), "0");
    EXPECT_EQ(s->dw_2->Describe("item_no_t.text"), "编码'号");
    EXPECT_EQ(s->dw_2->Describe("item_no.x"), "100");
    EXPECT_EQ(s->dw_2->Describe("batch_no.width"), "280");

    // wf_dwini with "print" applies the print flags; "show" brings the display flags back.
    s->wf_dwini("print");
    EXPECT_EQ(s->dw_2->Describe("item_no.visible"), "1");
    EXPECT_EQ(s->dw_2->Describe("batch_no.visible"), "0");
    s->wf_dwini("show");
    EXPECT_EQ(s->dw_2->Describe("item_no.visible"), "0");
    EXPECT_EQ(s->dw_2->Describe("batch_no.visible"), "1");
    // The print text is this call's, not a sum of every call's.
    EXPECT_EQ(s->is_master_mod_str.str().size(), (print + batch).size());
}

// Runs twice so that the second print, after the query sheet is brought forward again, hands over
// the same report.
TEST_F(QueryLayoutTest, PrintHandsTheListToThePreviewAndRestoresTheScreenLayout) {
    w_master_query_quov* s = open_from_menu("m_rp_spin");
    ASSERT_NE(s, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s->TriggerEvent("ue_print");
        // The preview opens as the frame's active sheet and carries the handed-over report
        // structure.
        auto* preview = dynamic_cast<support::report_preview_standin*>(frame_->GetActiveSheet());
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(preview->str_report.has_value());
        const pub_s_report_quov& r = *preview->str_report;
        EXPECT_EQ(r.rep_type.str(), "报表");
        EXPECT_EQ(r.rep_name.str(), kTitle);
        EXPECT_EQ(r.dw_2.data(), s->dw_2);
        EXPECT_EQ(r.pwin.data(), s);
        EXPECT_EQ(r.sheetname.str(), kTitle);
        EXPECT_EQ(r.tempname.str(), "默认");
        // The handed-over modify text is the print text, with item_no visible.
        EXPECT_EQ(r.is_detail_modi_str, s->is_master_mod_str);
        EXPECT_NE(r.is_detail_modi_str.str().find("item_no.Visible=1"), std::string::npos);
        EXPECT_FALSE(r.ib_print_only);
        EXPECT_EQ(r.is_create.str(), "");
        EXPECT_EQ(r.is_destroy.str(), "");
        EXPECT_EQ(r.dw_1.data(), nullptr);
        EXPECT_EQ(preview->Title().str(), std::string(kTitle) + "[打印预览]");
        // The screen layout is back.
        EXPECT_EQ(s->dw_2->Describe("item_no.visible"), "0");
        // Brings the query sheet back so the next round's print starts from it.
        s->bring_to_front();
    }
    EXPECT_TRUE(messages().empty());
}

// While each dialog is open the driver widens batch_no's stored width by 10 and closes with "1"
// only where answer_one is set; the sheet reapplies the stored layout only on that answer. Traced:
// 410 is stored but the list keeps its width, 420 is stored and shown, 430 is not shown, 440 is
// shown.
TEST_F(QueryLayoutTest, SetUpAndDesignerParametersAndTheLayoutAppliedAgainOnlyOnOne) {
    w_master_query_quov* s = open_from_menu("m_rp_spin");
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* event;
        const char* window;
        std::string parm;
        bool answer_one;
    };
    // The set-up parameter joins the list object, sheet title and template with commas; the
    // designer's uses slashes and adds the list object again and the report type.
    const std::string set_up = "dw_query_grid_jh,进货验收查询,默认";
    const std::string designer = "dw_query_grid_jh/dw_query_grid_jh/进货验收查询/默认/报表";
    const Case cases[] = {
        {"ue_option", "w_page_setup_quov", set_up, false},
        {"ue_option", "w_page_setup_quov", set_up, true},
        {"ue_layout_design_quov", "pub_w_layout_designer_quov", designer, false},
        {"ue_layout_design_quov", "pub_w_layout_designer_quov", designer, true},
    };
    int width = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.event) + (c.answer_one ? " answered 1" : " without an answer"));
        const std::string before = s->dw_2->Describe("batch_no.width");
        // The dialog changes the stored layout while it is open.
        std::string seen_parm, seen_class;
        // c is captured by copy; width and the seen strings by reference, so the driver's changes
        // reach the checks below.
        dialogs_.response_drivers.push_back([&, c](rt::Window& w) {
            seen_class = std::string(w.ClassName());
            if (auto* d = dynamic_cast<support::page_setup_standin*>(&w)) seen_parm = d->is_parm.str();
            if (auto* d = dynamic_cast<designer_recorder*>(&w)) seen_parm = d->is_parm.str();
            width += 10;
            exec("update sp_t_sys_sheet_detail_info set width = ? where column_code = 'batch_no'",
                 {std::to_string(width)});
            if (c.answer_one) rt::CloseWithReturn(&w, rt::String("1"));
        });
        s->TriggerEvent(c.event);
        EXPECT_EQ(seen_class, c.window);
        EXPECT_EQ(seen_parm, c.parm);
        // Without the "1" answer the width stays what it was before the dialog.
        EXPECT_EQ(s->dw_2->Describe("batch_no.width"), c.answer_one ? std::to_string(width) : before);
        EXPECT_EQ(s->is_sheetname.str(), "进货验收查询");
        EXPECT_EQ(s->is_tempname.str(), "默认");
    }
}

// Operator 2002 gets a grant row for the alarm's function; the two grant strings differ only in
// their ninth character, which here decides the export. A refusal shows one message naming the
// function and the export right and no file dialog; an allowance goes straight to the save dialog,
// which gets the queued empty answer.
TEST_F(QuerySheetTest, ExportAsksTheExportRightFirst) {
    host_->gvar.operinfo.operid = "2002";
    host_->gvar.operinfo.operrole = "营业员";
    add_supplier({.no = "P1"});
    w_master_query_quov* s = open_from_menu("m_rp_wss");
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* name;
        const char* grant;
        Strings kinds;  // dialogs shown
    };
    const Case cases[] = {
        {"refused: the message and nothing exported", "111111110", {"messagebox"}},
        {"allowed: the export asks for its file", "111111111", {"save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from sa_t_oper_grant");
        exec("insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('2002', ?, ?)",
             {"卫生许可证报警", c.grant});
        // Clears the recorded dialogs so each case lists only its own.
        dialogs_.clear();
        dialogs_.file_answers.push_back(std::nullopt);
        s->TriggerEvent("ue_dw_to_excel");
        Strings kinds;
        for (const auto& call : dialogs_.calls()) kinds.push_back(call.kind);
        EXPECT_EQ(kinds, c.kinds);
        if (!c.kinds.empty() && c.kinds.front() == "messagebox") {
            EXPECT_EQ(messages(),
                      Strings{"食品安全台账: 对不起，你没有[卫生许可证报警]" +
                              framework::oper_right_name(framework::kRightExport).str() + "的权限!"});
        }
        // Drops any unused file answer so it cannot reach the next case.
        dialogs_.file_answers.clear();
    }
}

TEST_F(QuerySheetTest, CloseAndTheToolbarsCommandsReachTheSheet) {
    w_master_query_quov* s = open_from_menu("m_rp_spin");
    ASSERT_NE(s, nullptr);
    // QPointer turns null if the sheet is deleted, so the check below holds whether the close
    // destroys the sheet or only closes it.
    QPointer<w_master_query_quov> alive(s);
    s->uo_1->uf_triggerevent("ue_refresh");
    EXPECT_TRUE(messages().empty());
    s->uo_1->uf_triggerevent("exit");
    // flush lets the pending events of the toolbar's "exit" run the close.
    flush();
    EXPECT_TRUE(alive.isNull() || !alive->is_open());
}

// Writes screenshots next to the test binary: the hygiene alarm lists all three suppliers (one
// due, one expired, one undated) and the receiving query its two lines.
TEST_F(QuerySheetTest, ScreenshotsOfAnAlarmAndOfTheReceivingQuery) {
    const QString dir = QCoreApplication::applicationDirPath();
    add_supplier(
        {.no = "P1", .name = "甲食品公司", .wsxkz_valid = day(2009, 4, 1), .wsxkz = "卫食证字(2005)第001号"});
    add_supplier({.no = "P2", .name = "乙粮油", .wsxkz_valid = day(2008, 12, 31)});
    add_supplier({.no = "P3", .name = "丙调味品"});
    add_goods("G1", "纯牛奶");
    add_line("L1", "I0001", "G1", "P1", day(2009, 3, 1), "光明乳业", "HG-01");
    add_line("L2", "I0001", "G1", "P2", day(2009, 3, 2), "光明乳业", none());
    // Gives the receiving lines an end date and a purchase date equal to their operation date, so
    // those columns show values in the shot.
    exec("update sp_t_yw_purchase_detail set end_valid_date = '2009-09-01', purchase_date = oper_date");
    struct Shot {
        const char* leaf;
        const char* file;
        long rows;
    };
    for (const Shot& shot : {Shot{"m_rp_wss", "/query_wss.png", 3}, Shot{"m_rp_spin", "/query_jh.png", 2}}) {
        SCOPED_TRACE(shot.leaf);
        w_master_query_quov* s = open_from_menu(shot.leaf);
        ASSERT_NE(s, nullptr);
        s->pin_screen_size(QSize(1280, 720));
        s->resize(0, 0, 0);
        // The alarm lists on opening; the receiving query needs a refresh.
        if (s->dw_2->RowCount() == 0) s->TriggerEvent("ue_refresh");
        EXPECT_EQ(s->dw_2->RowCount(), shot.rows);
        // The frame's outer window takes the pinned size and events are flushed before the grab.
        frame_->outer()->resize(1280, 720);
        flush();
        const QImage img = frame_->grab().toImage();
        EXPECT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(dir + QString::fromLatin1(shot.file)));
    }
}

}  // namespace

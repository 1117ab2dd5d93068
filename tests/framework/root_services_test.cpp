// The root class's services for host windows over the host tables: reference checks before a
// delete, opening a document window by its number, row selection by the key state, the help
// switch, and the column layout models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/w_master_qv.h"
#include "framework_fixture.h"
#include "host/sys_w_main_frame.h"
#include "host/uo_dw.h"
#include "runtime/ui/open.h"

namespace {

using Strings = std::vector<std::string>;

// A host window with a single DataWindow, bound to the "find_sample_list" object, on which the
// tests call the root class's services.
class test_host_window : public framework::w_master_qv {
public:
    test_host_window() {
        dw_1 = new uo_dw(this, "dw_1");
        dw_1->place(10, 10, 3000, 800);
        dw_1->SetDataObject("find_sample_list");
    }
    uo_dw* dw_1;
};

// A host document window, opened by wf_open_sheet through the document type table.
class w_test_document : public w_master {
public:
    // wf_open_sheet opens a window by the class name stored in w_code, so this class name must
    // match the rows inserted by the test.
    static constexpr std::string_view rt_class = "w_test_document";
    std::string_view ClassName() const override { return rt_class; }
    // Records the parameter text that the opener passed in the message, so a test can see what
    // wf_open_sheet sent.
    long open() override {
        parm = rt::message().StringParm.str();
        opened().push_back(parm);
        return 0;
    }
    // A function-local static shared by every test; each case clears it before opening.
    static Strings& opened() {
        static Strings o;
        return o;
    }
    std::string parm;
};

// Before each test the window is opened, and open_window is expected to return 1. Services that
// show dialogs or touch DataWindows need an open window.
class RootServicesTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        w = new test_host_window();
        ASSERT_EQ(rt::open_window(w, nullptr, nullptr, 0), 1);
    }
    test_host_window* w = nullptr;
};

// A result of 1 refuses the delete and 0 allows it. Only goods checks show a message, and it names
// the business where the first reference was found. Other kinds return 1 silently. A card that has
// a balance counts as used even with blanks around its value; a zero balance counts only when the
// card has payments. Kinds outside the list are not checked and return 1.
TEST_F(RootServicesTest, DataRelationStopsAtTheFirstReference) {
    struct Case {
        const char* name;
        std::vector<const char*> setup;  // statements run before the check
        const char* kind;
        const char* code;
        int result;
        Strings messages;
    };
    const std::vector<Case> cases = {
        {"goods sold only",
         {"insert into pos_t_daysum (item_no) values ('I001')"},
         "item",
         "I001",
         1,
         {"食品安全台账|商品\"I001\"已产生[销售单]业务，不能删除!"}},
        {"goods in stock lines and orders: the first business is named",
         {"insert into co_t_order_child (item_no) values ('I001')",
          "insert into ic_t_inout_store_detail (sheet_no, item_no) values ('PI01', 'I001')"},
         "ITEM",
         "I001",
         1,
         {"食品安全台账|商品\"I001\"已产生[进出货]业务，不能删除!"}},
        {"goods of another code",
         {"insert into pos_t_daysum (item_no) values ('I002')"},
         "item",
         "I001",
         0,
         {}},
        {"price changes are the last business asked",
         {"insert into pm_t_price_flow_detial (item_no) values ('I001')"},
         "item",
         "I001",
         1,
         {"食品安全台账|商品\"I001\"已产生[调价单]业务，不能删除!"}},
        {"a referenced brand returns without a message",
         {"insert into bi_t_item_info (item_no, item_brand) values ('I001', 'B1')"},
         "brand",
         "B1",
         1,
         {}},
        {"a branch as destination of a stock sheet",
         {"insert into ic_t_inout_store_master (sheet_no, branch_no, d_branch_no) values ('PI01', '01', "
          "'02')"},
         "branch",
         "02",
         1,
         {}},
        {"a supplier in orders",
         {"insert into co_t_order_main (branch_no, sup_no) values ('01', 'S1')"},
         "supcust",
         "S1",
         1,
         {}},
        {"a region without suppliers", {}, "region", "R1", 0, {}},
        {"a card with balance that never paid",
         {"insert into pos_t_vip_info (card_id, card_sbalance) values ('V1', ' 12.50 ')"},
         "vip",
         "V1",
         1,
         {}},
        {"a card without balance and without payments",
         {"insert into pos_t_vip_info (card_id, card_sbalance) values ('V1', '0')"},
         "vip",
         "V1",
         0,
         {}},
        {"a card without balance that paid",
         {"insert into pos_t_vip_info (card_id, card_sbalance) values ('V1', '0.00')",
          "insert into pos_t_payflow (pay_way, vip_no) values ('CASH', 'V1')"},
         "vip",
         "V1",
         1,
         {}},
        {"a kind outside the list asks nothing", {}, "colour", "C1", 1, {}},
        {"a unit in use",
         {"insert into bi_t_item_info (item_no, unit_no) values ('I001', 'U1')"},
         "unit",
         "U1",
         1,
         {}},
    };
    // Every table any case writes is emptied before each case, so rows from one case cannot
    // satisfy another's check.
    const Strings tables = {"pos_t_daysum",           "co_t_order_child", "ic_t_inout_store_detail",
                            "pm_t_price_flow_detial", "bi_t_item_info",   "ic_t_inout_store_master",
                            "co_t_order_main",        "pos_t_vip_info",   "pos_t_payflow"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& t : tables) exec("delete from " + t);
        for (const char* s : c.setup) exec(s);
        // titled_messages returns "title|text" for each dialog shown, so it is cleared to keep
        // only this call's dialogs.
        dialogs_.clear();
        EXPECT_EQ(w->wf_data_relation(rt::String(c.kind), rt::String(c.code)), c.result);
        EXPECT_EQ(titled_messages(), c.messages);
    }
    // A kind given as null asks nothing either.
    EXPECT_EQ(w->wf_data_relation(rt::String(), rt::String("x")), 1);
}

// The failed query must not be taken as "no reference": the record is reported as used, and one
// message names the missing table. rfind with position 0 tests that the message starts with the
// prefix.
TEST_F(RootServicesTest, ACheckThatCannotRunKeepsTheRecord) {
    // The third table of the goods checks is gone: the record counts as used and the reason is said.
    exec("drop table sm_t_salesheet_detail");
    EXPECT_EQ(w->wf_data_relation(rt::String("item"), rt::String("I001")), 1);
    const Strings shown = titled_messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("食品安全台账|无法检查数据是否已被使用，不能删除：", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("sm_t_salesheet_detail"), std::string::npos) << shown[0];
}

// A check that cannot run only reads: what the caller has pending on the shared transaction stays
// and is committed by the caller's own COMMIT.
TEST_F(RootServicesTest, ACheckThatCannotRunLeavesThePendingWorkAlone) {
    exec("drop table sm_t_salesheet_detail");
    // execute returns 0 on success; the insert stays uncommitted on the shared transaction when
    // the check runs.
    ASSERT_EQ(sqlca_.execute("insert into sys_t_sheet_no (sheet_id, w_code) values ('ZZ', 'pending')", {}), 0)
        << sqlca_.SQLErrText;
    EXPECT_EQ(w->wf_data_relation(rt::String("item"), rt::String("I001")), 1);
    EXPECT_EQ(titled_messages().size(), 1u);
    // The commit must still store the pending row, which shows the failed check neither rolled
    // back nor committed the caller's work.
    ASSERT_EQ(sqlca_.commit(), 0) << sqlca_.SQLErrText;
    rt::String code;
    EXPECT_EQ(sqlca_.select_into("select w_code from sys_t_sheet_no where sheet_id = 'ZZ'",
                                 std::span<const rt::Value>{}, {code}),
              0);
    EXPECT_EQ(code, rt::String("pending"));
}

// The rows of sys_t_sheet_no map a sheet type to a window class and an optional parameter text.
// The opener passes the document number, followed by "/" and the part of the parameter before its
// first slash when there is one. A null parameter passes the number alone. An unknown type, an
// empty window class and an unregistered class each produce a different message, and none of them
// opens anything.
TEST_F(RootServicesTest, OpenSheetByDocumentNumber) {
    // The base class is registered first, so register_window can place w_test_document under
    // w_master.
    app_.registry().add({"w_master", "window", {}});
    rt::register_window<w_test_document, w_master>(app_.registry());
    exec("insert into sys_t_sheet_no (sheet_id, w_code, parm) values ('PI', 'w_test_document', 'xyz/abc')");
    exec("insert into sys_t_sheet_no (sheet_id, w_code, parm) values ('PO', 'w_test_document', null)");
    exec("insert into sys_t_sheet_no (sheet_id, w_code, parm) values ('QC', 'w_test_document', 'plain')");
    exec("insert into sys_t_sheet_no (sheet_id, w_code, parm) values ('RE', '', 'x')");
    exec("insert into sys_t_sheet_no (sheet_id, w_code, parm) values ('XX', 'w_nowhere', null)");
    struct Case {
        const char* name;
        const char* number;
        Strings opened;
        Strings messages;
    };
    const std::vector<Case> cases = {
        {"a leading blank: typed after it, passed on with it", " PI0001", {" PI0001/xyz"}, {}},
        {"no parameter text", "PO0002", {"PO0002"}, {}},
        {"a parameter text without a slash is passed whole", "QC0003", {"QC0003/plain"}, {}},
        {"an unknown type", "ZZ0004", {}, {"食品安全台账|数据错误"}},
        {"a type without a window",
         "RE0005",
         {},
         {"食品安全台账|当前帐款数据没有明细单据(如期初帐款单), 不能打开!"}},
        {"a window class nobody registered", "XX0006", {}, {"打开窗口|没有这个窗口：w_nowhere"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w_test_document::opened().clear();
        dialogs_.clear();
        w->wf_open_sheet(rt::String(c.number));
        EXPECT_EQ(w_test_document::opened(), c.opened);
        EXPECT_EQ(titled_messages(), c.messages);
    }
}

// Nine rows, numbered 1 to 9, are inserted so that every case's rows exist. Row 0 is a header
// click and changes nothing. A mode other than exactly "Y", lower case included, selects the one
// row and returns 0. In "Y" mode, Shift selects the inclusive range between anchor and row in
// either direction, or clears everything when there is no anchor. Ctrl and a plain click on a
// selected row toggle that row. Without the left button nothing changes.
TEST_F(RootServicesTest, RowSelectionByTheKeyState) {
    for (int i = 0; i < 9; ++i) w->dw_1->InsertRow(0);
    using K = rt::KeyCode;
    struct Case {
        const char* name;
        std::vector<long> selected_before;
        std::vector<K> keys;
        const char* mode;
        long row, anchor;
        int result;
        std::vector<long> selected_after;
    };
    const std::vector<Case> cases = {
        {"header click changes nothing", {2, 4}, {K::LeftButton}, "Y", 0, 0, 1, {2, 4}},
        {"single selection", {2, 4}, {K::LeftButton}, "N", 5, 0, 0, {5}},
        {"mode in lower case is single selection", {2}, {K::LeftButton, K::Control}, "y", 5, 0, 0, {5}},
        {"Shift range counting down", {1}, {K::LeftButton, K::Shift}, "Y", 3, 7, 1, {3, 4, 5, 6, 7}},
        {"Shift range counting up", {9}, {K::LeftButton, K::Shift}, "Y", 6, 4, 1, {4, 5, 6}},
        {"Shift without an anchor deselects all", {2, 3}, {K::LeftButton, K::Shift}, "Y", 3, 0, 0, {}},
        {"Ctrl toggles on", {2}, {K::LeftButton, K::Control}, "Y", 5, 0, 1, {2, 5}},
        {"Ctrl toggles off", {2, 5}, {K::LeftButton, K::Control}, "Y", 5, 0, 1, {2}},
        {"a plain click on a selected row deselects it", {2, 5}, {K::LeftButton}, "Y", 2, 0, 1, {5}},
        {"without the left button nothing changes", {2}, {K::Shift}, "Y", 6, 3, 1, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 0 with false clears every selection, so each case starts from exactly its own
        // selected rows.
        w->dw_1->SelectRow(0, false);
        for (long r : c.selected_before) w->dw_1->SelectRow(r, true);
        // The key state is shared by the application, so it is reset before each case presses its
        // keys.
        app_.keys().clear();
        for (K k : c.keys) app_.keys().press(k);
        EXPECT_EQ(w->wf_dw_select(*w->dw_1, rt::String(c.mode), c.row, c.anchor), c.result);
        std::vector<long> selected;
        // GetSelectedRow(r) gives the next selected row after r, and 0 when there are none left,
        // so this walk collects the selection in ascending order.
        for (long r = w->dw_1->GetSelectedRow(0); r > 0; r = w->dw_1->GetSelectedRow(r))
            selected.push_back(r);
        EXPECT_EQ(selected, c.selected_after);
        // Every call must leave drawing switched back on, whatever branch it took.
        EXPECT_TRUE(w->dw_1->redraw());
    }
}

// Returns 1 when the state changes, 0 when it is already as asked, and -1 for no value. Switching
// on twice keeps the same help object registered with the window, and switching off releases it.
TEST_F(RootServicesTest, HelpSwitchRegistersOnce) {
    EXPECT_EQ(w->wf_sethelp(std::nullopt), -1);
    EXPECT_EQ(w->inv_help, nullptr);
    EXPECT_EQ(w->wf_sethelp(false), 0);
    EXPECT_EQ(w->wf_sethelp(true), 1);
    ASSERT_NE(w->inv_help, nullptr);
    n_cst_help* first = w->inv_help.get();
    EXPECT_TRUE(first->is_registered(w));
    EXPECT_EQ(w->wf_sethelp(true), 0);
    EXPECT_EQ(w->inv_help.get(), first);
    EXPECT_EQ(w->wf_sethelp(false), 1);
    EXPECT_EQ(w->inv_help, nullptr);
    EXPECT_EQ(w->wf_sethelp(false), 0);
}

TEST_F(RootServicesTest, PlaceholdersAnswerTheirFixedValues) {
    EXPECT_EQ(w->wf_data_security(w->dw_1, rt::String("select 1")), 1);
    EXPECT_EQ(w->wf_security_utility(nullptr, rt::String(""), rt::String(""), rt::String(""), rt::String("")),
              1);
    EXPECT_TRUE(w->wf_fleet_dwdisplay(w->dw_1));
    EXPECT_TRUE(w->wf_fleet_display());
}

// Column layout rows are stored in sys_t_sheet_detail_info. wf_dw_model applies a template's rows
// to a DataWindow, and wf_save_model writes the current geometry back to them. Both leave the
// assignments they made in is_master_modi_str.
class LayoutModelTest : public RootServicesTest {
protected:
    // x and width are stored as text and can be null, which is why they are Values. title_label,
    // order_no and oper_id are fixed because no test varies them.
    void row(const char* main, const char* tmpl, const char* dw, const char* column,
             const rt::Value& head_name, const char* head_code, const rt::Value& display,
             const char* masterdetail, const rt::Value& x, const rt::Value& width) {
        exec(
            "insert into sys_t_sheet_detail_info (main_name, template_name, dw_name, title_label, "
            "column_code, "
            "head_name, head_code, display_flag, order_no, masterdetail_flag, x, width, oper_id) "
            "values (?, ?, ?, '', ?, ?, ?, ?, 1, ?, ?, ?, '0001')",
            {main, tmpl, dw, column, head_name, head_code, display, masterdetail, x, width});
    }
    std::string describe(const std::string& paths) { return w->dw_1->Describe(paths); }
    // The column rows' table made again with `constraint` added to its definition.
    void recreate_detail_table(const std::string& constraint) {
        exec("drop table sys_t_sheet_detail_info");
        for (const host::HostTableDdl& t : host::kHostTables) {
            if (t.table != "sys_t_sheet_detail_info") continue;
            std::string ddl(t.ddl);
            ddl.insert(ddl.rfind(')'), constraint);
            exec(ddl);
        }
    }
    // The stored x of the column item_name.
    rt::String stored_item_name_x() {
        rt::String x;
        sqlca_.select_into("select x from sys_t_sheet_detail_info where column_code = 'item_name'",
                           std::span<const rt::Value>{}, {x});
        return x;
    }
};

// A row stored under another DataWindow is applied too. display_flag sets Visible on both the
// column and its header, and x and width go to both. The header named by head_code gets the label
// text and becomes resizable. A null x skips only the X assignments. Rows marked master-detail,
// and rows of another template, are left out.
TEST_F(LayoutModelTest, ApplyingATemplate) {
    // A row stored for another DataWindow is applied too; a master-detail row is not; the header
    // object is the one the row names.
    row("商品档案", "默认", "find_sample_list", "item_name", rt::Value("品名's"), "item_name_t",
        rt::Value("0"), "0", rt::Value("500"), rt::Value("700"));
    row("商品档案", "默认", "dw_other", "qty", rt::Value("数量"), "price_t", rt::Value("1"), "0",
        rt::Value("40"), rt::Value("60"));
    row("商品档案", "默认", "find_sample_list", "price", rt::Value("单价"), "price_t", rt::Value("0"), "1",
        rt::Value("900"), rt::Value("90"));
    // A null position leaves out only its own assignments.
    row("商品档案", "默认", "find_sample_list", "memo", rt::Value("说明"), "memo_t", rt::Value("1"), "0",
        rt::Value::null(rt::ValueType::String), rt::Value("250"));
    row("商品档案", "其他", "find_sample_list", "item_no", rt::Value("x"), "item_no_t", rt::Value("0"), "0",
        rt::Value("1"), rt::Value("1"));

    EXPECT_EQ(w->wf_dw_model(rt::String("商品档案"), rt::String("默认"), *w->dw_1), 1);
    EXPECT_EQ(describe("item_name.Visible item_name_t.Visible item_name.X item_name_t.X item_name.Width "
                       "item_name_t.Width item_name_t.Text item_name_t.Resizeable"),
              "0\n0\n500\n500\n700\n700\n品名's\n1");
    EXPECT_EQ(describe("qty.X qty.Width price_t.X price_t.Width price.X price.Visible"),
              "40\n60\n40\n60\n945\n1");
    EXPECT_EQ(describe("memo.X memo.Width memo_t.Text item_no.Visible"), "1800\n250\n说明\n1");
    // The same assignments without the header's resizable flag, rows in the order read.
    const std::string text = w->is_master_modi_str.str();
    EXPECT_NE(text.find("item_name.Visible = 0 item_name_t.Visible = 0 item_name.X = 500 item_name_t.X = 500 "
                        "item_name.Width = 700 item_name_t.Width = 700 item_name_t.Text = '品名~'s' "),
              std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            "memo.Visible = 1 memo_t.Visible = 1 memo.Width = 250 memo_t.Width = 250 memo_t.Text = '说明' "),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("Resizeable"), std::string::npos);
    EXPECT_EQ(text.find("price.X"), std::string::npos);

    // A template without rows changes nothing and empties the text.
    EXPECT_EQ(w->wf_dw_model(rt::String("商品档案"), rt::String("无此模板"), *w->dw_1), 1);
    EXPECT_EQ(w->is_master_modi_str, rt::String(""));
    EXPECT_EQ(describe("item_name.X"), "500");
}

// Only rows of the saved DataWindow are updated. x, y, width and height come from the column, and
// the header's geometry is kept as text in other_property. Applying the template afterwards gives
// both the column and its header the column's stored x and width, which is why item_name_t ends at
// 333 and not at its own 330.
TEST_F(LayoutModelTest, SavingGeometryAndApplyingItAgain) {
    for (const char* c : {"item_name", "qty", "amount"})
        row("商品档案", "默认", "find_sample_list", c, rt::Value(c), (std::string(c) + "_t").c_str(),
            rt::Value("1"), "0", rt::Value("0"), rt::Value("0"));
    // A row of another DataWindow is not touched.
    row("商品档案", "默认", "dw_other", "qty", rt::Value("x"), "qty_t", rt::Value("1"), "0", rt::Value("7"),
        rt::Value("7"));
    // Gives item_name and its header different positions, so the saved values can be told apart
    // from the object's defaults.
    w->dw_1->Modify("item_name.X=333 item_name.Width=444 item_name_t.X=330");

    EXPECT_TRUE(w->wf_save_model(rt::String("商品档案"), rt::String("默认"), *w->dw_1));
    struct Saved {
        const char* column;
        const char* geometry;  // x, y, width, height
        const char* other;
    };
    const Saved saved[] = {
        {"item_name", "333,4,444,64",
         "item_name_t.X ='330' item_name_t.Y='8' item_name_t.Width ='300' item_name_t.Height ='56' "},
        {"qty", "1154,4,200,64", "qty_t.X ='1154' qty_t.Y='8' qty_t.Width ='200' qty_t.Height ='56' "},
        // A computed field whose header object exists is saved like a column.
        {"amount", "2400,4,200,64",
         "amount_t.X ='2400' amount_t.Y='8' amount_t.Width ='200' amount_t.Height ='56' "},
    };
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.column);
        rt::String x, y, width, height, other;
        sqlca_.select_into(
            "select x, y, width, height, other_property from sys_t_sheet_detail_info where dw_name = "
            "'find_sample_list' and column_code = ?",
            {s.column}, {x, y, width, height, other});
        EXPECT_EQ(x.str() + "," + y.str() + "," + width.str() + "," + height.str(), s.geometry);
        EXPECT_EQ(other, rt::String(s.other));
    }
    rt::String other_dw;
    sqlca_.select_into("select x from sys_t_sheet_detail_info where dw_name = 'dw_other'",
                       std::span<const rt::Value>{}, {other_dw});
    // The row stored for dw_other keeps its 7.
    EXPECT_EQ(other_dw, rt::String("7"));
    const std::string text = w->is_master_modi_str.str();
    EXPECT_NE(text.find("item_name.Visible = 1 item_name.X = 333 item_name.y = 4 item_name.Width = 444 "),
              std::string::npos)
        << text;
    // Texts are not columns or computed fields: nothing of them is saved.
    EXPECT_EQ(text.find("title.X"), std::string::npos);

    // Applied again: each column and its header get the stored position and width.
    w->dw_1->Modify("item_name.X=9 item_name_t.X=9");
    w->wf_dw_model(rt::String("商品档案"), rt::String("默认"), *w->dw_1);
    EXPECT_EQ(describe("item_name.X item_name_t.X item_name.Width item_name_t.Width"), "333\n333\n444\n444");
}

// A report with a column or computed field in every band: only the header's and the detail's
// are layout columns; totals in the footer, summary and group bands keep their stored rows.
constexpr const char* kBandsSample = R"srd(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=80 color="536870912" )
summary(height=80 color="536870912" )
footer(height=80 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=char(10) name=cls dbname="cls" )
 column=(type=char(20) name=item_name dbname="item_name" )
 column=(type=number name=qty dbname="qty" ) )
group(level=1 header.height=80 trailer.height=80 by=("cls" ) )
column(band=header id=1 x="100" y="4" height="64" width="300" name=cls )
column(band=header.1 id=1 x="110" y="4" height="64" width="300" name=group_cls )
column(band=detail id=2 x="120" y="4" height="64" width="300" name=item_name )
compute(band=trailer.1 expression="sum(qty for group 1)" x="130" y="4" height="64" width="300" name=group_qty )
compute(band=summary expression="sum(qty for all)" x="140" y="4" height="64" width="300" name=total_qty )
compute(band=footer expression="page()" x="150" y="4" height="64" width="300" name=page_no )
)srd";

// The sample object has a column or computed field in every band. Only the header's cls and the
// detail's item_name get their geometry saved. Group header, group trailer, summary and footer
// objects keep the 0 they were stored with.
TEST_F(LayoutModelTest, OnlyHeaderAndDetailObjectsAreSaved) {
    // The library supplies source only for "model_bands" and nothing for any other name.
    rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "model_bands") return std::string(kBandsSample);
        return std::nullopt;
    }));
    ASSERT_EQ(w->dw_1->SetDataObject("model_bands"), 1);
    // Checks that the group bands parse as "header.1" and "trailer.1" before the test relies on
    // them.
    ASSERT_EQ(describe("group_cls.Band group_qty.Band"), "header.1\ntrailer.1");
    const char* columns[] = {"cls", "group_cls", "item_name", "group_qty", "total_qty", "page_no"};
    for (const char* c : columns)
        row("报表", "默认", "model_bands", c, rt::Value(c), (std::string(c) + "_t").c_str(), rt::Value("1"),
            "0", rt::Value("0"), rt::Value("0"));

    EXPECT_TRUE(w->wf_save_model(rt::String("报表"), rt::String("默认"), *w->dw_1));
    // Ordering by x, descending, puts the two saved rows first; the rows left at 0 follow in name
    // order.
    EXPECT_EQ(support::rows(sqlca_,
                            "select column_code, x, width from sys_t_sheet_detail_info order by x desc, "
                            "column_code"),
              (Strings{"item_name|120|300", "cls|100|300", "group_cls|0|0", "group_qty|0|0", "page_no|0|0",
                       "total_qty|0|0"}));
}

// The check lets item_name's update through and refuses qty's nonzero x. The save must return
// false and roll back item_name's update too, leaving its x at "0".
TEST_F(LayoutModelTest, AFailedUpdateKeepsNothingOfTheSave) {
    // The table again, with a check that refuses the second column's new position.
    recreate_detail_table(", check (column_code <> 'qty' or x = '0')");
    for (const char* c : {"item_name", "qty"})
        row("商品档案", "默认", "find_sample_list", c, rt::Value(c), (std::string(c) + "_t").c_str(),
            rt::Value("1"), "0", rt::Value("0"), rt::Value("0"));
    EXPECT_FALSE(w->wf_save_model(rt::String("商品档案"), rt::String("默认"), *w->dw_1));
    EXPECT_EQ(stored_item_name_x(), rt::String("0"));
}

// A COMMIT the database refuses is a failed save: false, and nothing of it stays.
TEST_F(LayoutModelTest, ARefusedCommitFailsTheSave) {
    exec("create table commit_guard (v varchar(200) primary key)");
    recreate_detail_table(
        ", foreign key (other_property) references commit_guard (v) deferrable initially deferred");
    exec("PRAGMA foreign_keys = ON");
    row("商品档案", "默认", "find_sample_list", "item_name", rt::Value("item_name"), "item_name_t",
        rt::Value("1"), "0", rt::Value("0"), rt::Value("0"));
    EXPECT_FALSE(w->wf_save_model(rt::String("商品档案"), rt::String("默认"), *w->dw_1));
    EXPECT_EQ(stored_item_name_x(), rt::String("0"));
    EXPECT_EQ(w->is_master_modi_str, rt::String(""));
}

// With an object count of 0, no rows are written. The save still succeeds, and the text left by an
// earlier call is emptied.
TEST_F(LayoutModelTest, AnEmptyObjectListSavesNothing) {
    w->dw_1->ii_obj_count = 0;
    w->is_master_modi_str = rt::String("old");
    EXPECT_TRUE(w->wf_save_model(rt::String("商品档案"), rt::String("默认"), *w->dw_1));
    EXPECT_EQ(w->is_master_modi_str, rt::String(""));
}

}  // namespace

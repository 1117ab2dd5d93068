// The condition find dialog over a sample list: the button bar's words, the column list, moving
// conditions, the search expression and stepping, Cancel, the row button's aids and the checks
// of typed values.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <functional>
#include <string>
#include <vector>

#include "framework/pub_w_dw_find_quov.h"
#include "framework/uo_condition_toolbar_qv.h"
#include "framework/w_response_qv.h"
#include "framework_fixture.h"
#include "host/pub_w_choose_code.h"
#include "host/pub_w_getdate.h"
#include "host/uo_cb.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/open.h"
#include "runtime/value/strings.h"

namespace {

using framework::pub_w_dw_find_quov;
using Strings = std::vector<std::string>;

// A dialog that hosts the button bar and records the events it receives.
class test_condition_dialog : public framework::w_response_qv {
public:
    test_condition_dialog() {
        uo_1 = new framework::uo_condition_toolbar_qv(this, "uo_1");
        for (const char* e : {"ue_ok", "ue_apply", "ue_cancel"})
            declare_event(e, [this, e] { log.push_back(e); });
    }
    void ue_save() override { log.push_back("ue_save"); }
    void ue_setup() override { log.push_back("ue_setup"); }
    void ue_delete() override { log.push_back("ue_delete"); }
    framework::uo_condition_toolbar_qv* uo_1;
    Strings log;
};

// The sheet whose list the dialog searches.
class test_list_window : public rt::Sheet {
public:
    // Builds a sheet that is 3000 by 1000 and places dw_list over its top 900 units with the data
    // object find_sample_list. The dialog under test lists that object's columns, so the expected
    // column list in TheDialogAndItsColumnList rests on this object.
    test_list_window() {
        Width = 3000;
        Height = 1000;
        dw_list = new rt::DataWindowControl(this, "dw_list");
        dw_list->place(0, 0, 3000, 900);
        dw_list->SetDataObject("find_sample_list");
    }
    rt::DataWindowControl* dw_list;
};

// One sample goods row for fill. valid_date is parsed into a date and is also reused, with a fixed
// time added, as the oper_date text. price stays text, and flow_id is narrowed to a 32-bit integer
// when it is stored.
struct Goods {
    const char* item_no;
    const char* item_name;
    const char* valid_date;
    const char* price;
    long flow_id;
};

class FindDialogTest : public FrameworkTest {
protected:
    // Opens the sheet with no parent and no parm and requires a return of 1. list then aliases the
    // sheet's control, so helpers, expectations and the dialog's parm all refer to the same
    // control.
    void SetUp() override {
        FrameworkTest::SetUp();
        owner = new test_list_window();
        ASSERT_EQ(rt::open_window(owner, nullptr, nullptr, 0), 1);
        list = owner->dw_list;
    }

    // Each Goods row is inserted with InsertRow(0) and then filled. The stepping tests number the
    // rows 1, 2, 3 in the order they were filled, so the rows land at the end. qty is always "1"
    // and oper_date is valid_date with " 10:30:00" appended.
    void fill(std::initializer_list<Goods> rows) {
        for (const Goods& g : rows) {
            const long r = list->InsertRow(0);
            list->SetItem(r, "item_no", rt::Value(g.item_no));
            list->SetItem(r, "item_name", rt::Value(g.item_name));
            // Dereferences the parse result directly, so every valid_date given to fill must be a
            // date text that parses.
            list->SetItem(r, "valid_date", rt::Value(*rt::fn::Date(rt::String(g.valid_date))));
            list->SetItem(r, "oper_date", rt::Value(rt::String(std::string(g.valid_date) + " 10:30:00")));
            list->SetItem(r, "price", rt::Value(rt::String(g.price)));
            list->SetItem(r, "qty", rt::Value(rt::String("1")));
            list->SetItem(r, "flow_id", rt::Value(static_cast<std::int32_t>(g.flow_id)));
        }
    }

    // Opens the dialog over the list; `act` plays the person while it is open.
    void with_dialog(std::function<void(pub_w_dw_find_quov&)> act, QObject* target = nullptr) {
        // The driver is queued before OpenWithParm, so it is in place when the dialog opens as a
        // response window. It casts the window to the find dialog before handing it to act.
        dialogs_.response_drivers.push_back(
            [act](rt::Window& w) { act(dynamic_cast<pub_w_dw_find_quov&>(w)); });
        QPointer<rt::Window> var;
        // The parm is a PowerObjectRef to target, or to the list when no target is given.
        // OpenedWithoutAListClosesWithoutEffect passes a null reference through this same shape of
        // call.
        rt::OpenWithParm(var, rt::Parm(rt::PowerObjectRef(target ? target : static_cast<QObject*>(list))),
                         "pub_w_dw_find_quov", owner);
    }

    // Scans dw_1's code column from row 1 to find a column. When the column is missing it records
    // a failure and returns 0, so the test goes on and fails again at its next expectation instead
    // of stopping.
    static long list_row(pub_w_dw_find_quov& d, const char* code) {
        for (long r = 1; r <= d.dw_1->RowCount(); ++r)
            if (d.dw_1->GetItemString(r, "code") == rt::String(code)) return r;
        ADD_FAILURE() << "not listed: " << code;
        return 0;
    }
    // Collects dw_2's code column in row order. The move steps compare this sequence, duplicates
    // included.
    static Strings grid_codes(pub_w_dw_find_quov& d) {
        Strings out;
        for (long r = 1; r <= d.dw_2->RowCount(); ++r) out.push_back(d.dw_2->GetItemString(r, "code").str());
        return out;
    }
    // A condition row written directly, as the user leaves it.
    static long condition(pub_w_dw_find_quov& d, const char* code, const char* type, const char* op,
                          const char* value, const char* logic = "and", const char* left = "(",
                          const char* right = ")") {
        // Inserts at row 0, which appends the row, and writes every cell that wf_expression and
        // the checks read. name is set to the code, because the expression uses only code. The
        // defaults give a plain "(term)" joined by "and", and the row number is returned so tests
        // can edit that row later.
        const long r = d.dw_2->InsertRow(0);
        d.dw_2->SetItem(r, "code", rt::Value(code));
        d.dw_2->SetItem(r, "name", rt::Value(code));
        d.dw_2->SetItem(r, "type", rt::Value(type));
        d.dw_2->SetItem(r, "operator", rt::Value(op));
        d.dw_2->SetItem(r, "values", rt::Value(value));
        d.dw_2->SetItem(r, "logic", rt::Value(logic));
        d.dw_2->SetItem(r, "left", rt::Value(left));
        d.dw_2->SetItem(r, "right", rt::Value(right));
        return r;
    }
    // Walks the selection chain. GetSelectedRow(r) returns the next selected row after r, and 0
    // ends the walk, so a single selected row 3 yields {3}.
    std::vector<long> selected_rows() const {
        std::vector<long> out;
        for (long r = list->GetSelectedRow(0); r > 0; r = list->GetSelectedRow(r)) out.push_back(r);
        return out;
    }

    test_list_window* owner = nullptr;
    rt::DataWindowControl* list = nullptr;
};

// Drives the button bar inside test_condition_dialog. Words, clicks and the bar's own events are
// each checked against the events the host logs.
TEST_F(FindDialogTest, ButtonBarTurnsWordsIntoEventsOfItsWindow) {
    struct Case {
        const char* word;  // nullptr: a null word
        Strings events;
    };
    // The word match ignores case ("ok" acts like "OK") but does not trim, so " OK" fires nothing.
    // NEW, EXIT and a null word reach no event of the window.
    const std::vector<Case> cases = {
        {"OK", {"ue_ok"}},
        {"ok", {"ue_ok"}},
        {" OK", {}},
        {"APPLY", {"ue_apply"}},
        {"setup", {"ue_setup"}},
        {"Cancel", {"ue_cancel"}},
        {"SAVE", {"ue_save"}},
        {"DELETE", {"ue_delete"}},
        {"NEW", {}},
        {"EXIT", {}},
        {nullptr, {}},
    };
    // Runs while test_condition_dialog is open through rt::Open at the end of the test. The test
    // has no other way to reach the window's uo_1 and log.
    dialogs_.response_drivers.push_back([&](rt::Window& w) {
        auto& d = dynamic_cast<test_condition_dialog&>(w);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.word ? c.word : "null");
            d.log.clear();
            // A null word is built with the default rt::String(). This is the path for the nullptr
            // case.
            d.uo_1->uf_triggerevent(c.word ? rt::String(c.word) : rt::String());
            EXPECT_EQ(d.log, c.events);
        }
        // The buttons send their words; Help reaches the window not at all.
        const std::pair<rt::ButtonBase*, Strings> clicks[] = {
            {d.uo_1->cb_ok, {"ue_ok"}},
            {d.uo_1->cb_cancel, {"ue_cancel"}},
            {d.uo_1->cb_save, {"ue_save"}},
        };
        // Clears the log before each click so every click is compared against exactly the one
        // event it sends.
        for (const auto& [button, events] : clicks) {
            d.log.clear();
            button->click();
            EXPECT_EQ(d.log, events);
        }
        // The bar's own events: only Save reaches the window.
        d.log.clear();
        // None of these bar events reaches the window, not even ue_setup, although the word
        // "setup" does reach it. The next trigger shows that ue_save is the only bar event that
        // does.
        for (const char* e :
             {"ue_new", "ue_exit", "ue_preview", "ue_confirm", "ue_browse", "ue_select", "ue_setup"})
            d.uo_1->TriggerEvent(e);
        EXPECT_TRUE(d.log.empty());
        d.uo_1->TriggerEvent("ue_save");
        EXPECT_EQ(d.log, Strings{"ue_save"});

        // Save stays hidden outside the host's report-condition window; numbers 1, 3 and 4 only.
        EXPECT_FALSE(d.uo_1->cb_save->Visible());
        struct Visibility {
            int number;
            bool visible;
            bool save, ok, cancel;
        };
        // The steps are applied in order and their effects carry over. 2 and 5 change nothing, and
        // 4 false hides Cancel. 1 true shows Save while Cancel stays hidden, and 3 false then
        // hides OK, leaving all three hidden.
        const Visibility steps[] = {
            {2, true, false, true, true}, {5, true, false, true, true},   {4, false, false, true, false},
            {1, true, true, true, false}, {3, false, true, false, false},
        };
        for (const Visibility& v : steps) {
            SCOPED_TRACE(v.number);
            // uf_cb_visible returns 1 for every number here, including 2 and 5, which change
            // nothing.
            EXPECT_EQ(d.uo_1->uf_cb_visible(v.number, v.visible), 1);
            EXPECT_EQ(d.uo_1->cb_save->Visible(), v.save);
            EXPECT_EQ(d.uo_1->cb_ok->Visible(), v.ok);
            EXPECT_EQ(d.uo_1->cb_cancel->Visible(), v.cancel);
        }
        // Returns 1, yet OK stays enabled. The number that hides OK through uf_cb_visible does not
        // disable it through uf_cb_enabled.
        EXPECT_EQ(d.uo_1->uf_cb_enabled(3, false), 1);
        EXPECT_TRUE(d.uo_1->cb_ok->Enabled());
    });
    QPointer<test_condition_dialog> var;
    rt::Open(var);
}

TEST_F(FindDialogTest, TheDialogAndItsColumnList) {
    with_dialog([&](pub_w_dw_find_quov& d) {
        EXPECT_EQ(d.Title(), rt::String("数据查找"));
        EXPECT_EQ(d.Tag, rt::String("数据查找.Fixed"));
        EXPECT_EQ(d.il_maxw(), 2880);
        EXPECT_EQ(d.il_maxh(), 1184);
        // dw_name holds the list given as the parm. il_currow, the row where the next search
        // starts, begins at 1.
        EXPECT_EQ(d.dw_name.data(), list);
        EXPECT_EQ(d.il_currow, 1);
        EXPECT_TRUE(d.uo_2->cb_ok->Visible());
        EXPECT_TRUE(d.uo_2->cb_cancel->Visible());
        EXPECT_TRUE(d.uo_2->cb_help->Visible());
        EXPECT_FALSE(d.uo_2->cb_save->Visible());

        // Columns with a usable header, in the list's object order; types as the list describes them.
        Strings listed;
        // Each listed column is read back as code|name|type. Per the comment above, these are the
        // columns with a usable header, taken in the list's object order.
        for (long r = 1; r <= d.dw_1->RowCount(); ++r)
            listed.push_back(d.dw_1->GetItemString(r, "code").str() + "|" +
                             d.dw_1->GetItemString(r, "name").str() + "|" +
                             d.dw_1->GetItemString(r, "type").str());
        // The memo header keeps its trailing "@". supcust_no is listed although fill never writes
        // it, and qty and flow_id keep their distinct NUMBER and LONG types.
        const Strings expected = {
            "memo|备注@|CHAR(10)",    "item_no|编码|CHAR(20)",       "item_name|品名|CHAR(40)",
            "valid_date|有效期|DATE", "oper_date|操作时间|DATETIME", "price|单价|DECIMAL(2)",
            "qty|数量|NUMBER",        "flow_id|序号|LONG",           "supcust_no|供应商|CHAR(10)"};
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(d.dw_1->Describe("datawindow.readonly"), "yes");

        // A new condition: "(", the header, "=", no value, ")", "and".
        d.dw_1->SetRow(3);
        d.cb_3->click();
        ASSERT_EQ(d.dw_2->RowCount(), 1);
        Strings cells;
        for (const char* c : {"left", "name", "operator", "values", "right", "logic", "code", "type"})
            cells.push_back(d.dw_2->GetItemString(1, c).opt().value_or("null"));
        EXPECT_EQ(cells, (Strings{"(", "品名", "=", "null", ")", "and", "item_name", "CHAR(40)"}));
        EXPECT_EQ(d.dw_2->Describe("item_name_t.text"), "!");

        // The grid's code tables (shown, tab, stored) and its tab order: operator, opening bracket,
        // value, closing bracket, link; the column's header is shown only.
        EXPECT_EQ(d.dw_2->Describe("logic.values"), "并且\tand/或者\tor/");
        // Each code table entry reads shown text, a tab, then the stored code, with "/" between
        // entries. The stored codes like2, like3 and like4 are the operators that
        // TermsByTypeAndOperator turns into patterns.
        EXPECT_EQ(d.dw_2->Describe("operator.values"),
                  "=\t=/<\t</>\t>/<=\t<=/>=\t>=/<>\t<>/含有\tlike/不含有\tnot like/精确类似\tlike3/"
                  "左等于(类似)\tlike2/右等于\tlike4/");
        EXPECT_EQ(d.dw_2->Describe("left.values"), "(\t(/)\t)/ \t /");
        EXPECT_EQ(d.dw_2->Describe("right.values"), ")\t)/(\t(/ \t /");
        // One Describe call with several space-separated attributes answers with one line per
        // attribute. name's 0 keeps the header out of the tab order.
        EXPECT_EQ(
            d.dw_2->Describe("operator.tabsequence left.tabsequence values.tabsequence right.tabsequence "
                             "logic.tabsequence name.tabsequence"),
            "10\n20\n30\n40\n50\n0");
        EXPECT_EQ(d.dw_2->Describe("operator.color"), "16711680");
    });
}

// Each step acts on the grid left by the step before it, then compares the whole grid. cb_3 is
// ">", cb_4 is "<", cb_5 is ">>" and cb_6 is "<<".
TEST_F(FindDialogTest, MovesAndInsertionPoints) {
    with_dialog([&](pub_w_dw_find_quov& d) {
        struct Step {
            const char* name;
            std::function<void()> act;
            Strings grid;
        };
        // Makes a column current in dw_1 by its code. ">" and a double-click take the column to
        // move from the current row.
        const auto pick = [&](const char* code) { d.dw_1->SetRow(list_row(d, code)); };
        const std::vector<Step> steps = {
            {"\"<\" on an empty grid", [&] { d.cb_4->click(); }, {}},
            {"\">\" on an empty grid",
             [&] {
                 pick("item_no");
                 d.cb_3->click();
             },
             {"item_no"}},
            {"\">\" with row 1 current appends",
             [&] {
                 d.dw_2->SetRow(1);
                 pick("price");
                 d.cb_3->click();
             },
             {"item_no", "price"}},
            {"the same column again",
             [&] {
                 d.dw_2->SetRow(1);
                 d.cb_3->click();
             },
             {"item_no", "price", "price"}},
            {"\">\" with row 2 current takes its place",
             [&] {
                 // ">" appends while row 1 is current but inserts in front of any other current
                 // row. Here the grid item_no, price, price with row 2 current becomes item_no,
                 // qty, price, price.
                 d.dw_2->SetRow(2);
                 pick("qty");
                 d.cb_3->click();
             },
             {"item_no", "qty", "price", "price"}},
            {"a double-click on the list adds like \">\"",
             [&] {
                 d.dw_2->SetRow(3);
                 // Its first click made the row current.
                 pick("memo");
                 // The double-click passes the clicked row and a column object from the detail
                 // band, and it inserts the same way ">" does, so memo lands at row 3.
                 d.dw_1->doubleclicked(0, 0, list_row(d, "memo"), rt::DwObject{"name", "column", "detail"});
             },
             {"item_no", "qty", "memo", "price", "price"}},
            {"a double-click on the list's header adds nothing",
             [&] {
                 // Row 0 with a header text object adds nothing. The same guard shows up for the
                 // grid's own header below.
                 d.dw_1->doubleclicked(0, 0, 0, rt::DwObject{"name_t", "text", "header"});
             },
             {"item_no", "qty", "memo", "price", "price"}},
            {"\"<\" removes the current row",
             [&] {
                 d.dw_2->SetRow(2);
                 d.cb_4->click();
             },
             {"item_no", "memo", "price", "price"}},
            {"a double-click on a grid row removes it",
             [&] {
                 d.dw_2->SetRow(4);
                 // A double-click on grid row 4 removes that row, the second price.
                 d.dw_2->doubleclicked(0, 0, 4, rt::DwObject{"name", "column", "detail"});
             },
             {"item_no", "memo", "price"}},
            {"a double-click on the grid's header removes nothing",
             [&] {
                 d.dw_2->doubleclicked(0, 0, 0, rt::DwObject{"name_t", "text", "header"});
             },
             {"item_no", "memo", "price"}},
            {"\"<<\" empties the grid", [&] { d.cb_6->click(); }, {}},
            {"\">>\" appends every listed column in list order",
             [&] {
                 // ">>" appends all nine listed columns after the memo already in the grid, in
                 // list order and regardless of the current row, so memo appears twice.
                 pick("memo");
                 d.cb_3->click();
                 d.cb_5->click();
             },
             {"memo", "memo", "item_no", "item_name", "valid_date", "oper_date", "price", "qty", "flow_id",
              "supcust_no"}},
            {"an unknown move word does nothing",
             [&] { d.wf_col_move("sideways", 1); },
             {"memo", "memo", "item_no", "item_name", "valid_date", "oper_date", "price", "qty", "flow_id",
              "supcust_no"}},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            s.act();
            EXPECT_EQ(grid_codes(d), s.grid);
        }
        // The list keeps every column whatever was moved.
        EXPECT_EQ(d.dw_1->RowCount(), 9);
    });
}

TEST_F(FindDialogTest, AClickAnywhereOnAGridRowMakesItCurrent) {
    with_dialog([&](pub_w_dw_find_quov& d) {
        // Fills the grid with all nine columns, then enlarges it so that row 3's objects have
        // points on screen.
        d.cb_5->click();
        d.dw_2->resize(900, 400);
        d.dw_2->SetRow(1);
        for (const char* object : {"name", "cb_select", "values"}) {
            SCOPED_TRACE(object);
            d.dw_2->SetRow(1);
            // object_point gives a point inside the named object in row 3. The global cursor is
            // put there before each click, so the pointer is over the object the event names.
            const auto at = d.dw_2->object_point(object, 3);
            ASSERT_TRUE(at);
            QCursor::setPos(d.dw_2->viewport()->mapToGlobal(*at));
            // Whether the object is the header text, the row button or the value cell, a click on
            // row 3 makes row 3 current.
            d.dw_2->clicked(0, 0, 3, rt::DwObject{object, "column", "detail"});
            EXPECT_EQ(d.dw_2->GetRow(), 3);
        }
        // Nothing under the pointer: the current row stays.
        QCursor::setPos(d.dw_2->viewport()->mapToGlobal(QPoint(-50, -50)));
        // With the pointer outside the grid and a click on row 0 of the datawindow object, the
        // current row stays 3.
        d.dw_2->clicked(0, 0, 0, rt::DwObject{"datawindow", "datawindow", ""});
        EXPECT_EQ(d.dw_2->GetRow(), 3);
    });
}

// Each case is a single condition row and the term wf_expression builds from it. Text is quoted,
// while NUMBER, DECIMAL, LONG and INT are left bare when the value is numeric.
TEST_F(FindDialogTest, TermsByTypeAndOperator) {
    struct Case {
        const char* name;
        const char* code;
        const char* type;
        const char* op;
        const char* value;
        const char* left;
        const char* right;
        const char* term;
    };
    // "1 or 1=1" on NUMBER is quoted as text. DATE compares STRING forms, and DATETIME is cut to
    // its DATE first. An apostrophe becomes ~' and ~ becomes ~~, so O'Brien~1 gives 'O~'Brien~~1'.
    // Blank brackets give spaces, and an operator outside the code table gives "=".
    const Case cases[] = {
        {"text compared", "item_name", "CHAR(40)", "=", "牛奶", "(", ")", "(item_name = '牛奶')"},
        {"text ordered", "item_no", "CHAR(20)", ">=", "I002", "(", ")", "(item_no >= 'I002')"},
        {"decimal", "price", "DECIMAL(2)", "<", "12.5", "(", ")", "(price < 12.5)"},
        {"number", "qty", "NUMBER", "<>", "3", "(", ")", "(qty <> 3)"},
        {"long compared as a number", "flow_id", "LONG", "=", "7", "(", ")", "(flow_id = 7)"},
        {"int compared as a number", "n", "INT", ">", "7", "(", ")", "(n > 7)"},
        {"a number column with a text that is no number", "qty", "NUMBER", "=", "1 or 1=1", "(", ")",
         "(qty = '1 or 1=1')"},
        {"date", "valid_date", "DATE", "<=", "2024-03-05", "(", ")",
         "(STRING(valid_date) <= STRING(DATE('2024-03-05')))"},
        {"datetime", "oper_date", "DATETIME", "=", "2024-03-05", "(", ")",
         "(STRING(DATE(oper_date)) = STRING(DATE('2024-03-05')))"},
        {"contains", "item_name", "CHAR(40)", "like", "奶", "(", ")", "(item_name like '%奶%')"},
        {"does not contain", "item_name", "CHAR(40)", "not like", "奶", "(", ")",
         "(item_name not like '%奶%')"},
        {"begins with", "item_name", "CHAR(40)", "like2", "牛", "(", ")", "(item_name like '牛%')"},
        {"like as typed", "item_name", "CHAR(40)", "like3", "牛_", "(", ")", "(item_name like '牛_')"},
        {"ends with", "item_name", "CHAR(40)", "like4", "奶", "(", ")", "(item_name like '%奶')"},
        {"a picked name with a quote", "supcust_no", "CHAR(10)", "=", "O'Brien~1", "(", ")",
         "(supcust_no = 'O~'Brien~~1')"},
        {"blank brackets", "item_name", "CHAR(40)", "=", "x", " ", " ", " item_name = 'x' "},
        {"an operator outside the list compares for equality", "item_name", "CHAR(40)", "= 'a' or 1=1 or 'b'",
         "x", "(", ")", "(item_name = 'x')"},
        {"goods name without a dictionary entry is text", "item_name", "CHAR(40)", "like", "牛", "(", ")",
         "(item_name like '%牛%')"},
    };
    with_dialog([&](pub_w_dw_find_quov& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Reset before each case so the expression reflects only that case's row.
            d.dw_2->Reset();
            condition(d, c.code, c.type, c.op, c.value, "and", c.left, c.right);
            EXPECT_EQ(d.wf_expression(), c.term);
        }
    });
}

// Rows with an empty value are skipped together with their link. A valued row's own link joins it
// to the next valued row, and the last valued row's link is never written.
TEST_F(FindDialogTest, ConnectorsJoinValuedRowsOnly) {
    with_dialog([&](pub_w_dw_find_quov& d) {
        EXPECT_EQ(d.wf_expression(), "");
        condition(d, "item_name", "CHAR(40)", "=", "牛奶", "or");
        condition(d, "item_no", "CHAR(20)", "=", "", "and");
        condition(d, "price", "DECIMAL(2)", ">", "3", "and");
        // Rows A (or), B (empty, and) and C (and) give "A or C". Adding D (or) gives "A or C and
        // D", where C's "and" joins C to D and D's "or" is dropped.
        EXPECT_EQ(d.wf_expression(), "(item_name = '牛奶') or (price > 3)");
        condition(d, "qty", "NUMBER", "=", "1", "or");
        EXPECT_EQ(d.wf_expression(), "(item_name = '牛奶') or (price > 3) and (qty = 1)");
        d.dw_2->Reset();
        condition(d, "item_no", "CHAR(20)", "=", "", "or");
        condition(d, "item_name", "CHAR(40)", "=", "牛奶", "or");
        // A first row with an empty value leaves no leading link, so only the name term remains.
        EXPECT_EQ(d.wf_expression(), "(item_name = '牛奶')");
    });
}

TEST_F(FindDialogTest, SearchSteppingSelectsTheNextMatch) {
    // Milk rows are 1, 3 and 5, bread is row 2, and biscuit is row 4 with flow_id 7.
    fill({{"I001", "牛奶", "2024-03-05", "3.50", 1},
          {"I002", "面包", "2024-03-06", "5.00", 2},
          {"I003", "牛奶", "2024-03-05", "3.50", 3},
          {"I004", "饼干", "2024-04-01", "8.00", 7},
          {"I005", "牛奶", "2024-05-01", "3.50", 5}});
    with_dialog([&](pub_w_dw_find_quov& d) {
        // APPLY runs one search step from il_currow. It returns the selection and the next start
        // row, which is the match plus one, or 1 after a match on the last row.
        const auto apply = [&] {
            d.uo_2->uf_triggerevent(rt::String("APPLY"));
            return std::make_pair(selected_rows(), d.il_currow);
        };
        using Step = std::pair<std::vector<long>, long>;
        const long r = condition(d, "item_name", "CHAR(40)", "=", "牛奶");
        // The search from row 1 selects row 1 alone and makes it the list's current row, and the
        // next search starts at row 2.
        EXPECT_EQ(apply(), (Step{{1}, 2}));
        EXPECT_EQ(list->GetRow(), 1);
        EXPECT_EQ(apply(), (Step{{3}, 4}));
        EXPECT_EQ(list->GetRow(), 3);
        EXPECT_EQ(apply(), (Step{{5}, 1}));  // the last row: the next search starts at row 1
        EXPECT_EQ(apply(), (Step{{1}, 2}));

        // A match above the start row is not found; the selection stays and the search starts over.
        d.il_currow = 3;
        d.dw_2->SetItem(r, "values", rt::Value("面包"));
        EXPECT_EQ(apply(), (Step{{1}, 1}));
        EXPECT_EQ(apply(), (Step{{2}, 3}));

        // Dates by day, integers and decimals as numbers.
        struct Find {
            const char* code;
            const char* type;
            const char* op;
            const char* value;
            long row;
        };
        // Each find restarts at row 1 on a fresh grid. A date ">" works on yyyy-mm-dd texts,
        // "price >= 5" first hits row 2 (5.00), and like4 "干" is an ends-with match on row 4.
        const Find finds[] = {
            {"valid_date", "DATE", "=", "2024-04-01", 4}, {"oper_date", "DATETIME", "=", "2024-05-01", 5},
            {"valid_date", "DATE", ">", "2024-04-15", 5}, {"flow_id", "LONG", "=", "7", 4},
            {"price", "DECIMAL(2)", ">=", "5", 2},        {"item_name", "CHAR(40)", "like4", "干", 4},
        };
        for (const Find& f : finds) {
            SCOPED_TRACE(f.code + std::string(" ") + f.op + " " + f.value);
            d.dw_2->Reset();
            d.il_currow = 1;
            condition(d, f.code, f.type, f.op, f.value);
            apply();
            EXPECT_EQ(selected_rows(), std::vector<long>{f.row});
        }

        // An expression that cannot be evaluated selects nothing new and starts over.
        d.dw_2->Reset();
        // "abc" on NUMBER gives a quoted term that cannot be evaluated. Row 4, selected by the
        // last find, stays selected and il_currow becomes 1.
        d.il_currow = 4;
        condition(d, "qty", "NUMBER", "=", "abc");
        EXPECT_EQ(apply(), (Step{{4}, 1}));
    });
    // A date prints as yyyy-mm-dd, so date texts order as the dates do.
    EXPECT_EQ(list->Describe("evaluate('string(valid_date)', 1)"), "2024-03-05");
}

TEST_F(FindDialogTest, ThePageScrollComesBeforeEverySearchAndOnlyWithAValue) {
    // Two hundred bread rows, enough that the list can scroll.
    for (int i = 0; i < 200; ++i) fill({{"I", "面包", "2024-01-01", "1", i}});
    with_dialog([&](pub_w_dw_find_quov& d) {
        // A row with no value gives an empty expression. APPLY then leaves the list where it is.
        d.dw_2->InsertRow(0);  // a condition without a value
        const int top = static_cast<int>(list->top_row());
        d.uo_2->uf_triggerevent(rt::String("APPLY"));
        EXPECT_EQ(list->top_row(), top);
        condition(d, "item_name", "CHAR(40)", "=", "牛奶");
        d.uo_2->uf_triggerevent(rt::String("APPLY"));
        // A valued condition scrolls the list before it searches, even though milk matches no row
        // and nothing gets selected.
        EXPECT_GT(list->top_row(), top);
        EXPECT_TRUE(selected_rows().empty());
    });
}

TEST_F(FindDialogTest, OkSearchesOnceAndCloses) {
    fill({{"I001", "牛奶", "2024-03-05", "3.50", 1}, {"I002", "面包", "2024-03-06", "5.00", 2}});
    QPointer<pub_w_dw_find_quov> dialog;
    with_dialog([&](pub_w_dw_find_quov& d) {
        dialog = &d;
        condition(d, "item_name", "CHAR(40)", "=", "面包");
        // OK searches once from row 1 and closes the dialog. The selection is checked after
        // with_dialog returns and shows bread at row 2.
        d.uo_2->cb_ok->click();
        EXPECT_FALSE(d.is_open());
    });
    EXPECT_EQ(selected_rows(), std::vector<long>{2});
}

// Cancel and Escape put back the filter the list had when the dialog opened, not the one set while
// it was open. The close event fires exactly once either way.
TEST_F(FindDialogTest, CancelAndEscapePutBackTheFilterOfTheOpening) {
    fill({{"I001", "牛奶", "2024-03-05", "3.50", 1},
          {"I002", "面包", "2024-03-06", "5.00", 2},
          {"I003", "饼干", "2024-03-07", "8.00", 3}});
    struct Case {
        const char* name;
        const char* filter_at_open;  // "" for none
        std::function<void(pub_w_dw_find_quov&)> cancel;
        long rows_after;
    };
    const auto by_button = [](pub_w_dw_find_quov& d) { d.uo_2->cb_cancel->click(); };
    const auto by_escape = [](pub_w_dw_find_quov& d) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&d, &press);
    };
    const std::vector<Case> cases = {
        {"Cancel on a filtered list", "item_no <> 'I002'", by_button, 2},
        {"Escape on a filtered list", "item_no <> 'I002'", by_escape, 2},
        {"Cancel on a list without a filter", "", by_button, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is applied before opening, so it is the one the dialog sees at opening. An
        // empty text means no filter, and all three rows come back.
        list->SetFilter(rt::String(c.filter_at_open));
        list->Filter();
        int closes = 0;
        with_dialog([&](pub_w_dw_find_quov& d) {
            d.extend_event("close", [&closes] { ++closes; });
            // Something else narrows the list while the dialog is open.
            list->SetFilter(rt::String("item_no = 'I003'"));
            list->Filter();
            c.cancel(d);
            EXPECT_FALSE(d.is_open());
        });
        EXPECT_EQ(closes, 1);
        EXPECT_EQ(list->RowCount(), c.rows_after);
    }
}

TEST_F(FindDialogTest, OpenedWithoutAListClosesWithoutEffect) {
    bool driven = false;
    // With a null list the driver never runs and the window is no longer valid once the call
    // returns. The unused driver is removed so it cannot act on a later window.
    dialogs_.response_drivers.push_back([&](rt::Window&) { driven = true; });
    QPointer<rt::Window> var;
    rt::OpenWithParm(var, rt::Parm(rt::PowerObjectRef(static_cast<QObject*>(nullptr))), "pub_w_dw_find_quov",
                     owner);
    EXPECT_FALSE(driven);
    EXPECT_FALSE(rt::IsValid(var));
    dialogs_.response_drivers.clear();
}

class RowButtonTest : public FindDialogTest {
protected:
    // Seeds the tables the choosers read. Of the three classes, only 02 has item_flag 0 and
    // display_flag 1. One operator row has the role type and one the operator type, and the
    // supplier name holds an apostrophe.
    void SetUp() override {
        FindDialogTest::SetUp();
        exec(
            "insert into bi_t_supcust_info (supcust_no, sup_name, supcust_name) values ('S001', '甲', "
            "'O''Brien 食品')");
        exec(
            "insert into bi_t_item_info (item_no, item_subno, item_name, item_subname, item_size, "
            "product_area) "
            "values ('I001', '690', '牛奶', '鲜奶', '1L', '北京')");
        exec(
            "insert into bi_t_item_cls (item_clsno, item_clsname, item_flag, display_flag) values ('01', "
            "'乳品', '0', '0')");
        exec(
            "insert into bi_t_item_cls (item_clsno, item_clsname, item_flag, display_flag) values ('02', "
            "'饮料', '0', '1')");
        exec(
            "insert into bi_t_item_cls (item_clsno, item_clsname, item_flag, display_flag) values ('03', "
            "'某牌', '1', '1')");
        exec("insert into sa_t_operator_i (oper_id, oper_name, oper_type) values ('R01', '管理组', '角色')");
        exec("insert into sa_t_operator_i (oper_id, oper_name, oper_type) values ('1001', '张三', '操作员')");
        exec("insert into pos_t_cashier (cashier_id, cashier_name) values ('C01', '李四')");
        exec("insert into bi_t_unit_info (unit_name) values ('瓶')");
        exec("insert into sys_t_trans_code (trans_name, transname) values ('PI', '进货')");
    }
};

// wf_button picks an aid from the column's name and type. Each case records what a chooser lists,
// the value left in the row, any message, and whether a response window opened.
TEST_F(RowButtonTest, AidsByTypeAndColumnName) {
    struct Case {
        const char* name;
        const char* code;
        const char* type;
        std::function<void(rt::Window&)> person;  // acts in the aid's window; empty: no window expected
        const char* value;                        // the row's value afterwards
        Strings messages;
        Strings listed;  // the chooser's first column, as listed
    };
    Strings listed;
    // Records the chooser's first column and picks row 1. The listed sequence shows which rows the
    // chooser offered.
    const auto pick_first = [&listed](rt::Window& w) {
        auto& c = dynamic_cast<pub_w_choose_code&>(w);
        for (long r = 1; r <= c.dw_1->RowCount(); ++r) listed.push_back(c.dw_1->GetItemString(r, 1).str());
        c.wf_pick(1);
    };
    const auto cancel = [&listed](rt::Window& w) {
        auto& c = dynamic_cast<pub_w_choose_code&>(w);
        for (long r = 1; r <= c.dw_1->RowCount(); ++r) listed.push_back(c.dw_1->GetItemString(r, 1).str());
        c.cb_cancel->click();
    };
    const auto pick_date = [](rt::Window& w) {
        auto& p = dynamic_cast<pub_w_getdate&>(w);
        p.show_date(rt::Date{2024, 3, 5});
        p.wf_pick();
    };
    const auto type_number = [](rt::Window& w) {
        auto& n = dynamic_cast<w_cal_reponse&>(w);
        n.sle_value->Text = rt::String("12.5");
        n.cb_ok->click();
    };
    const auto cancel_number = [](rt::Window& w) { dynamic_cast<w_cal_reponse&>(w).cb_cancel->click(); };
    // Name columns write the name rather than the key: sup_name gets the unescaped supplier name,
    // unit_no gets the unit name, and only class 02 and operator 1001 are offered.
    const std::vector<Case> cases = {
        {"supplier code", "supcust_no", "CHAR(20)", pick_first, "S001", {}, {"S001"}},
        {"supplier name writes the name", "sup_name", "CHAR(40)", pick_first, "O'Brien 食品", {}, {"S001"}},
        {"goods code", "item_no", "CHAR(20)", pick_first, "I001", {}, {"I001"}},
        {"goods name writes the name", "item_name", "CHAR(40)", pick_first, "牛奶", {}, {"I001"}},
        {"goods sub-code", "item_subno", "CHAR(20)", pick_first, "690", {}, {"I001"}},
        {"goods size through the goods key", "item_size", "CHAR(20)", pick_first, "1L", {}, {"I001"}},
        {"goods sub-name", "item_subname", "CHAR(20)", pick_first, "鲜奶", {}, {"I001"}},
        {"product area", "product_area", "CHAR(20)", pick_first, "北京", {}, {"I001"}},
        {"goods classes shown for display only", "item_clsno", "CHAR(20)", pick_first, "02", {}, {"02"}},
        {"operators without roles", "oper_id", "CHAR(20)", pick_first, "1001", {}, {"1001"}},
        {"cashiers", "cashier_id", "CHAR(20)", pick_first, "C01", {}, {"C01"}},
        {"units", "unit_no", "CHAR(20)", pick_first, "瓶", {}, {"瓶"}},
        {"transaction codes by name", "trans_no", "CHAR(20)", pick_first, "PI", {}, {"PI"}},
        {"a cancelled chooser leaves the value", "supcust_no", "CHAR(20)", cancel, "old", {}, {"S001"}},
        {"no key in the name",
         "supc_no",
         "CHAR(20)",
         {},
         "old",
         {"食品安全台账|当前条件不支持选择输入，请通过键盘输入条件！"},
         {}},
        {"a long column goes to the pick list",
         "qty",
         "LONG",
         {},
         "old",
         {"食品安全台账|当前条件不支持选择输入，请通过键盘输入条件！"},
         {}},
        {"a text column named after a date", "update_flag", "CHAR(1)", pick_date, "2024-03-05", {}, {}},
        {"a datetime column", "oper_date", "DATETIME", pick_date, "2024-03-05", {}, {}},
        {"a decimal named after a date gets the number aid",
         "date_amount",
         "DECIMAL(2)",
         type_number,
         "12.5",
         {},
         {}},
        {"a number column", "qty", "NUMBER", type_number, "12.5", {}, {}},
        {"a cancelled number aid leaves the value", "qty", "NUMBER", cancel_number, "old", {}, {}},
    };
    with_dialog([&](pub_w_dw_find_quov& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            d.dw_2->Reset();
            const long r = condition(d, c.code, c.type, "=", "old");
            d.dw_2->SetRow(r);
            listed.clear();
            // Clears what the fixture recorded and queues only this case's driver. The message,
            // list and call counts then belong to this case alone.
            dialogs_.clear();
            if (c.person) dialogs_.response_drivers.push_back(c.person);
            d.il_currow = 3;
            d.wf_button(r);
            EXPECT_EQ(d.dw_2->GetItemString(r, "values"), rt::String(c.value));
            // A value the aid wrote starts the next search at row 1; an aid that wrote none leaves it.
            EXPECT_EQ(d.il_currow, std::string_view(c.value) == "old" ? 3 : 1);
            EXPECT_EQ(titled_messages(), c.messages);
            EXPECT_EQ(listed, c.listed);
            EXPECT_EQ(count_calls("response"), c.person ? 1 : 0);
            // The queued driver must have been used, and a case that expects no window queued
            // none.
            EXPECT_TRUE(dialogs_.response_drivers.empty());
            dialogs_.response_drivers.clear();
        }
    });
}

// The number aid after a search that stopped on a match: the next search with the number entered
// starts over at row 1 and finds the match above where the last one stopped.
TEST_F(FindDialogTest, ANumberFromTheAidStartsTheNextSearchAtRowOne) {
    fill({{"I001", "牛奶", "2024-03-05", "3.50", 1},
          {"I002", "面包", "2024-03-06", "5.00", 2},
          {"I003", "牛奶", "2024-03-05", "3.50", 3}});
    with_dialog([&](pub_w_dw_find_quov& d) {
        // "price = 5" first finds row 2 (5.00) and moves il_currow to 3.
        const long r = condition(d, "price", "DECIMAL(2)", "=", "5");
        d.uo_2->uf_triggerevent(rt::String("APPLY"));
        ASSERT_EQ(selected_rows(), std::vector<long>{2});
        d.dw_2->SetRow(r);
        dialogs_.response_drivers.push_back([](rt::Window& w) {
            auto& n = dynamic_cast<w_cal_reponse&>(w);
            n.sle_value->Text = rt::String("3.5");
            n.cb_ok->click();
        });
        // The number aid writes 3.5, which resets il_currow to 1. The next APPLY therefore finds
        // row 1 (3.50 compared as a number) above where the last search stopped, and il_currow
        // becomes 2.
        d.wf_button(r);
        ASSERT_EQ(d.dw_2->GetItemString(r, "values"), rt::String("3.5"));
        d.uo_2->uf_triggerevent(rt::String("APPLY"));
        EXPECT_EQ(selected_rows(), std::vector<long>{1});
        EXPECT_EQ(d.il_currow, 2);
    });
}

TEST_F(RowButtonTest, OneChooserAtATimeAndTheButtonOfARow) {
    with_dialog([&](pub_w_dw_find_quov& d) {
        const long r1 = condition(d, "supcust_no", "CHAR(20)", "=", "");
        const long r2 = condition(d, "item_no", "CHAR(20)", "=", "");
        // Presses row 2's button while row 1's chooser is open. That second press only shows the
        // message and opens no second chooser, so row 2 stays empty.
        dialogs_.response_drivers.push_back([&](rt::Window& w) {
            // The row button of another row while the chooser is open.
            d.wf_button(r2);
            dynamic_cast<pub_w_choose_code&>(w).wf_pick(1);
        });
        // The row button of r1 makes r1 the current row and opens its supplier chooser. The
        // chooser writes S001 into that row.
        d.dw_2->buttonclicked(r1, 0, rt::DwObject{"cb_select", "button", "detail"});
        EXPECT_EQ(d.dw_2->GetRow(), r1);
        EXPECT_EQ(d.dw_2->GetItemString(r1, "values"), rt::String("S001"));
        EXPECT_EQ(d.dw_2->GetItemString(r2, "values"), rt::String(""));
        EXPECT_EQ(titled_messages(), Strings{"食品安全台账|您已经打开[通用选择]界面，不可再次打开！"});
    });
}

// Each case types a text into one cell of a fresh row and accepts it. AcceptText returns 1 or -1,
// and the cell ends with the accepted text, "" after a rejected value, or "=" after a rejected
// operator.
TEST_F(FindDialogTest, TypedValuesAndOperatorsAreChecked) {
    struct Case {
        const char* name;
        const char* type;
        const char* column;
        const char* text;
        int accept;
        const char* value_after;  // the cell's value afterwards
        Strings messages;
    };
    // An empty text counts as no number. The type check runs before the reserved character check,
    // so "12%" on DATE gets the date message. Apostrophes and percent signs are refused in text
    // values, and fuzzy operators are refused on number and date types.
    const std::vector<Case> cases = {
        {"a text value", "CHAR(20)", "values", "牛奶", 1, "牛奶", {}},
        {"a number", "NUMBER", "values", "12", 1, "12", {}},
        {"no number", "NUMBER", "values", "abc", -1, "", {"食品安全|请输入数字"}},
        {"an empty number", "NUMBER", "values", "", -1, "", {"食品安全|请输入数字"}},
        {"a long takes numbers only", "LONG", "values", "7x", -1, "", {"食品安全|请输入数字"}},
        {"a decimal", "DECIMAL(2)", "values", "12.5", 1, "12.5", {}},
        {"no decimal", "DECIMAL(2)", "values", "1.2.3", -1, "", {"食品安全|请输入正确的数字"}},
        {"a date", "DATE", "values", "2024-03-05", 1, "2024-03-05", {}},
        {"month 13",
         "DATETIME",
         "values",
         "2024-13-01",
         -1,
         "",
         {"食品安全|请输入格式为yyyy-mm-dd(如:1998-10-26)的日期"}},
        {"the type check comes before the reserved characters",
         "DATE",
         "values",
         "12%",
         -1,
         "",
         {"食品安全|请输入格式为yyyy-mm-dd(如:1998-10-26)的日期"}},
        {"an apostrophe", "CHAR(20)", "values", "O'Brien", -1, "", {"食品安全台账|系统保留字符,不能输入"}},
        {"a percent sign", "CHAR(20)", "values", "50%", -1, "", {"食品安全台账|系统保留字符,不能输入"}},
        {"contains on a decimal",
         "DECIMAL(2)",
         "operator",
         "like",
         -1,
         "=",
         {"食品安全台账|数字或日期型列名不能用模糊查询操作符"}},
        {"does not contain on a datetime",
         "DATETIME",
         "operator",
         "not like",
         -1,
         "=",
         {"食品安全台账|数字或日期型列名不能用模糊查询操作符"}},
        {"ends with on a long",
         "LONG",
         "operator",
         "like4",
         -1,
         "=",
         {"食品安全台账|数字或日期型列名不能用模糊查询操作符"}},
        {"contains on text", "CHAR(20)", "operator", "like", 1, "like", {}},
        {"unequal on a number", "NUMBER", "operator", "<>", 1, "<>", {}},
        {"the link", "NUMBER", "logic", "or", 1, "or", {}},
        {"a bracket", "NUMBER", "left", " ", 1, " ", {}},
    };
    with_dialog([&](pub_w_dw_find_quov& d) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            d.dw_2->Reset();
            const long r = condition(d, "c", c.type, "=", "old", "and");
            d.dw_2->SetRow(r);
            d.dw_2->SetColumn(c.column);
            d.il_currow = 4;
            dialogs_.clear();
            // il_currow is set to 4 first. After every edit, accepted or rejected, it must read 1,
            // and no edit is left pending.
            d.dw_2->SetText(c.text);
            EXPECT_EQ(d.dw_2->AcceptText(), c.accept);
            EXPECT_EQ(d.dw_2->GetItemString(r, c.column), rt::String(c.value_after));
            EXPECT_FALSE(d.dw_2->edit_pending());
            EXPECT_EQ(titled_messages(), c.messages);
            EXPECT_EQ(d.il_currow, 1);
        }
        // A change of a row below 1 or without a column does nothing.
        d.il_currow = 4;
        // A change on row 0, or with an empty object, returns 0 and leaves il_currow at 4.
        EXPECT_EQ(d.dw_2->itemchanged(0, rt::DwObject{"values", "column", "detail"}, "x"), 0);
        EXPECT_EQ(d.dw_2->itemchanged(1, rt::DwObject{}, "x"), 0);
        EXPECT_EQ(d.il_currow, 4);
    });
}

}  // namespace

// The import windows offscreen: the designed state of every class, the class picker and its list,
// the buttons calling the actual class's functions with the checked mode and their table, the
// progress display and busy pointer around the statements, and the windows opened by the main
// menu by edition or by class name.
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <string>
#include <vector>

#include "import/import_statements.h"
#include "import/w_interface_quov.h"
#include "import/w_interface_quov_std_1.h"
#include "import_fixture.h"
#include "shell/shell.h"
#include "shell/sp_m_frame.h"
#include "shell/w_main_quov.h"
#include "support/input.h"

namespace {

using import_test::Screen;
using import_test::Strings;

// All four import window classes; the first test runs its checks over each of them in turn, so a
// fifth class added here gets the same designed-state checks.
const char* const kWindowClasses[] = {"w_interface_quov", "w_interface_quov_adv", "w_interface_quov_std",
                                      "w_interface_quov_std_1"};

using ImportWindow = import_test::ImportTest;

TEST_F(ImportWindow, EveryClassOpensAsDesigned) {
    for (const char* cls : kWindowClasses) {
        SCOPED_TRACE(cls);
        // open() returns the window through the import_window type for every class, std_1
        // included, even though the registry checks below put std_1 outside w_interface_quov.
        import_quov::import_window* w = open(cls);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->ClassName(), cls);
        EXPECT_EQ(w->Title().str(), "资料导入");
        EXPECT_EQ(w->Width(), 1989);
        EXPECT_EQ(w->Height(), 1128);
        EXPECT_EQ(w->type(), rt::WindowType::Main);
        EXPECT_FALSE(w->is_sheet());
        EXPECT_TRUE(w->isVisible());

        Strings pages;
        for (rt::TabPage* p : w->tab_1->pages()) pages.push_back(p->Text().str());
        EXPECT_EQ(pages, (Strings{"商品档案导入", "供应商档案导入", "采购入库单导入"}));
        // Tab indexes count from 1, so 1 is the first page, 商品档案导入.
        EXPECT_EQ(w->tab_1->SelectedTab(), 1);

        // Each page starts on "所有资料".
        const std::vector<std::pair<rt::RadioButton*, bool>> radios = {
            {w->rb_new_b, false}, {w->rb_all_b, true},  {w->rb_cls_b, false}, {w->rb_new_s, false},
            {w->rb_all_s, true},  {w->rb_new_i, false}, {w->rb_all_i, true},  {w->rb_choose_i, false}};
        // Each pair is a radio and whether it starts checked; the streamed name tells which radio
        // failed, since the loop itself gives no trace.
        for (const auto& [rb, checked] : radios) EXPECT_EQ(rb->Checked(), checked) << rb->name();
        EXPECT_EQ(w->rb_all_b->Text().str(), "所有资料(将会删除原有资料)");
        EXPECT_EQ(w->rb_new_s->Text().str(), "新资料(只增加在台帐中没有的新信息)");
        EXPECT_EQ(w->rb_cls_b->Text().str(), "按类别(将会删除原有类别信息)");
        EXPECT_EQ(w->rb_choose_i->Text().str(), "按时间段");
        for (rt::CommandButton* b : {w->cb_2, w->cb_3, w->cb_4}) EXPECT_EQ(b->Text().str(), "导入");

        // The picker: hidden, one empty row, bound to sqlca; the date edits empty.
        EXPECT_FALSE(w->dw_1->Visible());
        EXPECT_EQ(w->dw_1->DataObject().str(), "dw_cls_tmp");
        EXPECT_EQ(w->dw_1->RowCount(), 1);
        // Rows count from 1; the one row the picker starts with holds a null class, not an empty
        // string.
        EXPECT_TRUE(w->dw_1->GetItemString(1, "as_cls_no").is_null());
        // The picker uses the fixture's own sqlca_, which is why the class list in the next test
        // reads the rows the fixture inserted.
        EXPECT_EQ(w->dw_1->transaction(), &sqlca_);
        EXPECT_EQ(w->em_1->Text().str(), "");
        EXPECT_EQ(w->em_2->Text().str(), "");
        EXPECT_EQ(w->em_1->Mask().str(), "yyyy-mm-dd");
        // log_ collects every statement run, so an empty log means opening a window runs no
        // statement.
        EXPECT_EQ(log_, Strings{}) << "opening reads nothing";
        rt::Close(w);
    }
    // Two classes derive from w_interface_quov; w_interface_quov_std_1 does not, which the menu
    // test later checks again with dynamic_cast.
    EXPECT_TRUE(registry_.is_a("w_interface_quov_adv", "w_interface_quov"));
    EXPECT_TRUE(registry_.is_a("w_interface_quov_std", "w_interface_quov"));
    EXPECT_FALSE(registry_.is_a("w_interface_quov_std_1", "w_interface_quov"));
}

TEST_F(ImportWindow, ClassPickerShowsOnlyForByClassAndKeepsItsPick) {
    // Two classes are inserted, so the drop-down list must show exactly two rows, the second being
    // 饮料.
    exec("insert into bi_t_item_cls (item_clsno, item_clsname) values ('01', '食品'), ('02', '饮料')");
    import_quov::import_window* w = open("w_interface_quov");
    ASSERT_NE(w, nullptr);
    // Checking rb_cls_b shows the picker and unchecks rb_all_b, as the three 商品 radios form one
    // group.
    w->rb_cls_b->click();
    EXPECT_TRUE(w->dw_1->Visible());
    EXPECT_TRUE(w->rb_cls_b->Checked());
    EXPECT_FALSE(w->rb_all_b->Checked());
    // The list comes from the host's classes through the picker's own transaction.
    rt::dw::DataWindow* list = w->dw_1->dropdown("as_cls_no");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->GetItemString(2, "item_clsname").str(), "饮料");
    // Describe answers with a string, so the width percentage compares as the text "150".
    EXPECT_EQ(w->dw_1->Describe("as_cls_no.dddw.percentwidth"), "150");
    w->dw_1->SetItem(1, "as_cls_no", rt::Value("02"));
    // Row 1, column 1 holds the stored code "02"; lookup_display turns it into the name 饮料 taken
    // from the drop-down list.
    EXPECT_EQ(w->dw_1->lookup_display(1, 1).to_string().str(), "饮料");

    // Picking another mode only hides the picker; the code "02" chosen above is still there when
    // 按类别 is checked again.
    w->rb_new_b->click();
    EXPECT_FALSE(w->dw_1->Visible());
    w->rb_cls_b->click();
    EXPECT_TRUE(w->dw_1->Visible());
    EXPECT_EQ(w->dw_1->GetItemString(1, "as_cls_no").str(), "02");
    w->rb_all_b->click();
    EXPECT_FALSE(w->dw_1->Visible());
}

// What a button hands to the import function of the window's own class.
template <class W>
class Recording : public W {
public:
    // Each override appends one entry, "name(mode, table)", instead of importing, so no statement
    // runs and only the arguments a button passes are seen.
    Strings calls;
    void wf_import_iteminfo(const rt::String& as_type, const rt::String& as_table) override {
        calls.push_back("wf_import_iteminfo(" + as_type.str() + ", " + as_table.str() + ")");
    }
    void wf_import_supcustinfo(const rt::String& as_type, const rt::String& as_table) override {
        calls.push_back("wf_import_supcustinfo(" + as_type.str() + ", " + as_table.str() + ")");
    }
    void wf_import_purchase(const rt::String& as_type, const rt::String& as_table) override {
        calls.push_back("wf_import_purchase(" + as_type.str() + ", " + as_table.str() + ")");
    }
};

// Runs the same button cases against Recording<W> for one window class, so every class must map
// its radios and buttons to the same modes and tables.
template <class W>
void check_buttons(import_test::ImportTest&) {
    struct Case {
        // No control is named "", so the loop below clicks nothing and the page keeps the mode it
        // opened with, which is "all".
        const char* radio;  // "" leaves the page as it opened
        const char* button;
        std::string call;
    };
    // For example, checking rb_cls_b and clicking cb_2 must call wf_import_iteminfo with mode
    // "cls" and table bi_t_item_info.
    const Case cases[] = {
        {"", "cb_2", "wf_import_iteminfo(all, bi_t_item_info)"},
        {"rb_new_b", "cb_2", "wf_import_iteminfo(new, bi_t_item_info)"},
        {"rb_cls_b", "cb_2", "wf_import_iteminfo(cls, bi_t_item_info)"},
        {"rb_all_b", "cb_2", "wf_import_iteminfo(all, bi_t_item_info)"},
        {"", "cb_3", "wf_import_supcustinfo(all, bi_t_supcust_info)"},
        {"rb_new_s", "cb_3", "wf_import_supcustinfo(new, bi_t_supcust_info)"},
        {"", "cb_4", "wf_import_purchase(all, ic_t_inout_store_master)"},
        {"rb_new_i", "cb_4", "wf_import_purchase(new, ic_t_inout_store_master)"},
        {"rb_choose_i", "cb_4", "wf_import_purchase(choose, ic_t_inout_store_master)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(W::rt_class) + " " + c.radio + " " + c.button);
        QPointer<Recording<W>> w;
        // rt::Open creates a window of the pointer's type; 1 is the success value the test
        // requires.
        ASSERT_EQ(rt::Open(w), 1);
        // The controls are cast to one base type only so they fit in a single initializer list; at
        // most one name matches c.radio.
        for (rt::Control* ctl :
             {static_cast<rt::Control*>(w->rb_new_b), static_cast<rt::Control*>(w->rb_cls_b),
              static_cast<rt::Control*>(w->rb_all_b), static_cast<rt::Control*>(w->rb_new_s),
              static_cast<rt::Control*>(w->rb_new_i), static_cast<rt::Control*>(w->rb_choose_i)})
            if (ctl->name() == c.radio) static_cast<rt::RadioButton*>(ctl)->click();
        for (rt::CommandButton* b : {w->cb_2, w->cb_3, w->cb_4})
            if (b->name() == c.button) b->click();
        // Exactly one entry: the button calls only its own page's function, and calls it once.
        EXPECT_EQ(w->calls, Strings{c.call});
        // Each case opens a fresh window, so a radio clicked in an earlier case cannot carry over
        // into the next one.
        rt::Close(w);
    }
}

TEST_F(ImportWindow, ButtonsCallTheirClassesFunctionWithTheCheckedMode) {
    check_buttons<w_interface_quov>(*this);
    check_buttons<w_interface_quov_adv>(*this);
    check_buttons<w_interface_quov_std>(*this);
    check_buttons<w_interface_quov_std_1>(*this);
}

// A click right after opening runs the page's "all" with the statements of the window's edition.
TEST_F(ImportWindow, EachClassRunsItsOwnEditionsStatements) {
    struct Case {
        const char* cls;
        const import_quov::Edition& edition;
    };
    const Case cases[] = {{"w_interface_quov", import_quov::base_edition()},
                          {"w_interface_quov_adv", import_quov::adv_edition()},
                          {"w_interface_quov_std", import_quov::std_edition()},
                          {"w_interface_quov_std_1", import_quov::older_edition()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        import_quov::import_window* w = open(c.cls);
        ASSERT_NE(w, nullptr);
        w->cb_3->click();
        // The expected statements come from the edition itself in Mode::All, because rb_all_s is
        // checked when the window opens; the log must be its delete, its insert, then COMMIT.
        const import_quov::ImportStatements st =
            c.edition.suppliers(import_quov::Mode::All, "bi_t_supcust_info");
        EXPECT_EQ(log_, (Strings{st.delete_sql, st.insert_sql, "COMMIT"}));
        EXPECT_EQ(messages(), Strings{"提示: 导入供应商档案成功"});
        rt::Close(w);
    }
}

// The class picked in the picker, still being typed, reaches both statements as a bound value.
TEST_F(ImportWindow, PickedClassReachesTheStatements) {
    // Source items carry classes 0101 and 02.
    exec(
        "insert into bi_t_item_info (item_no, item_subno, item_name, item_clsno) values ('1', '6901', "
        "'牛奶', '0101'), "
        "('2', '6902', '可乐', '02')");
    // The ledger holds OLD in class 0109 and X in class 02.
    exec(
        "insert into sp_t_item_info (item_no, item_name, item_class) values ('OLD', '旧', '0109'), ('X', "
        "'x', '02')");
    import_quov::import_window* w = open("w_interface_quov");
    ASSERT_NE(w, nullptr);
    w->rb_cls_b->click();
    // SetText places "01" in the edit only and does not accept it into the item; the click must
    // still pick up this pending text.
    ASSERT_EQ(w->dw_1->SetColumn("as_cls_no"), 1);
    ASSERT_EQ(w->dw_1->SetText("01"), 1);
    w->cb_2->click();
    EXPECT_EQ(messages(), Strings{"提示: 导入商品01类档案成功"});
    // Class "01" works as a prefix: OLD (0109) is deleted and 6901 (0101) is imported with its
    // subno as item_no, while X and item 2, both in class 02, are left alone.
    EXPECT_EQ(rows("select item_no, item_class from sp_t_item_info order by item_no"),
              (Strings{"6901|0101", "X|02"}));
    // After the import, the typed text has been accepted into the row.
    EXPECT_EQ(w->dw_1->GetItemString(1, "as_cls_no").str(), "01");
    ASSERT_EQ(log_.size(), 3u);
    // The delete statement does not contain "01" as text, so the class reaches the database as a
    // bound parameter.
    EXPECT_EQ(log_[0].find("01"), std::string::npos) << "the class is bound, not pasted";
}

TEST_F(ImportWindow, ProgressAndBusyPointerLastUntilTheTransactionHasEnded) {
    exec("insert into bi_t_item_info (item_no, item_subno, item_name) values ('1', '6901', '牛奶')");
    import_quov::import_window* w = open("w_interface_quov");
    ASSERT_NE(w, nullptr);
    w->cb_2->click();
    EXPECT_EQ(messages(), Strings{"提示: 导入商品档案成功(一品多码商品程序只导入一条记录)"});
    // at_statement_ keeps one Screen for each logged statement; the text field shows what the
    // progress display said while that statement ran.
    const Screen working{true, "正在导入商品档案，请稍候...", true, false};
    const Screen inserting{true, "原有资料已删除，正在导入商品档案...", true, false};
    ASSERT_EQ(log_.size(), 3u);
    // The display changes its text after the DELETE, so both the INSERT and the COMMIT see the
    // second text.
    EXPECT_EQ(at_statement_, (std::vector<Screen>{working, inserting, inserting}));  // DELETE, INSERT, COMMIT
    // One message was shown, and by then the display was already closed, as the empty Screen
    // shows.
    EXPECT_EQ(dialogs_.at_message, (std::vector<Screen>{Screen{}})) << "closed before the message";
    EXPECT_EQ(host_->gfunc.progress_display(), nullptr);

    // The same around a failure, and for a "new" import that deletes nothing.
    clear();
    // guard_rows makes deleting the ledger row 6901 fail, so the delete fails, is rolled back, and
    // the text never changes to the "deleted" wording.
    guard_rows("sp_t_item_info", "item_no", rt::Value("6901"));
    w->cb_2->click();
    EXPECT_EQ(
        messages(),
        Strings{"提示1: 导入商品档案失败：\n这条记录引用的资料不存在，或者还有别的记录引用着它。\nFOREIGN "
                "KEY constraint failed"});
    EXPECT_EQ(at_statement_, (std::vector<Screen>{working, working}));  // DELETE, ROLLBACK
    EXPECT_EQ(dialogs_.at_message, (std::vector<Screen>{Screen{}}));
    clear();
    // 新资料 on the receipts page runs no DELETE, so only the INSERT and the COMMIT are recorded.
    w->rb_new_i->click();
    w->cb_4->click();
    EXPECT_EQ(messages(), Strings{"提示: 导入商品入库数据成功"});
    const Screen receipts{true, "正在导入商品入库数据，请稍候...", true, false};
    EXPECT_EQ(at_statement_, (std::vector<Screen>{receipts, receipts}));  // INSERT, COMMIT
    EXPECT_EQ(dialogs_.at_message, (std::vector<Screen>{Screen{}}));
}

// A left click in the middle of a widget, as the mouse gives it.
void click(QWidget* w) {
    // The centre is taken in widget coordinates and then mapped to the screen for the global
    // position the event also carries.
    const QPointF at = QRectF(w->rect()).center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press reports the left button as held; the release reports no buttons held, since
        // that is the state after letting go.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the event at once, so by the time click returns, the widget has
        // already handled both the press and the release.
        QCoreApplication::sendEvent(w, &e);
    }
}

// Typed text, one key per character.
void type(QWidget* w, const QString& text) {
    w->setFocus();
    for (QChar ch : text) {
        // Only '-' and the digits are mapped to keys; every caller in this file passes only those
        // characters.
        const int key = ch == QLatin1Char('-') ? Qt::Key_Minus : Qt::Key_0 + ch.digitValue();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    }
}

// Every import that deletes ledger rows asks first, naming what it replaces, with 否 as the
// default; 否 runs no statement and leaves every row, 是 runs the import.
TEST_F(ImportWindow, DeletingImportsAskFirstAndNoKeepsEveryRow) {
    exec("insert into bi_t_item_cls (item_clsno, item_clsname) values ('01', '食品')");
    exec(
        "insert into bi_t_item_info (item_no, item_subno, item_name, item_clsno) values ('1', '6901', "
        "'牛奶', '01')");
    // The ledger as a user left it: rows typed by hand in each table.
    const auto hand_entered = [this] {
        exec("delete from sp_t_item_info");
        exec("delete from sp_t_supcust_info");
        exec("delete from sp_t_yw_purchase_detail");
        exec(
            "insert into sp_t_item_info (item_no, item_name, item_class, item_hgzm_no) values ('HAND', "
            "'手录', "
            "'01', 'HG-1')");
        exec("insert into sp_t_supcust_info (supc_no, supc_name) values ('S9', '手录供应商')");
        exec(
            "insert into sp_t_yw_purchase_detail (sheet_no, item_no, purchase_date) values ('HAND', 'HAND', "
            "'2009-03-05 08:00:00')");
    };
    hand_entered();
    // The three tables are joined with union all and tagged g, s and r, so one comparison of rows
    // covers all three ledgers.
    const char* const ledger =
        "select 'g', item_no, item_hgzm_no from sp_t_item_info union all select 's', supc_no, supc_name from "
        "sp_t_supcust_info union all select 'r', sheet_no, purchase_date from sp_t_yw_purchase_detail";
    const Strings before = rows(ledger);
    struct Case {
        int page;
        const char* radio;  // "" leaves the page on "所有资料"
        const char* button;
        std::string question;
    };
    // questions() gives each question followed by ": " and the scripted answer: 2 for 否, 1 for 是.
    const std::string tail = "，再重新导入，手工录入的内容将会丢失。\n是否继续？ (2)";
    const Case cases[] = {
        {0, "", "cb_2", "提示: 导入将先删除台帐中的全部商品档案(sp_t_item_info)" + tail},
        {0, "rb_cls_b", "cb_2", "提示: 导入将先删除台帐中类别“01”的全部商品档案(sp_t_item_info)" + tail},
        {1, "", "cb_3", "提示: 导入将先删除台帐中的全部供应商档案(sp_t_supcust_info)" + tail},
        {2, "", "cb_4", "提示: 导入将先删除台帐中的全部商品入库数据(sp_t_yw_purchase_detail)" + tail},
        {2, "rb_choose_i", "cb_4",
         "提示: 导入将先删除台帐中2009-03-01至2009-03-05的全部商品入库数据(sp_t_yw_purchase_detail)" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + c.radio);
        import_quov::import_window* w = open("w_interface_quov");
        ASSERT_NE(w, nullptr);
        // Tabs count from 1, so page 0 (商品) is tab 1.
        w->tab_1->SelectTab(c.page + 1);
        const std::string radio = c.radio;
        if (radio == "rb_cls_b") {
            click(w->rb_cls_b);
            ASSERT_TRUE(w->rb_cls_b->Checked());
            // The class code set here is the "01" that the question names.
            w->dw_1->SetItem(1, "as_cls_no", rt::Value("01"));
        }
        if (radio == "rb_choose_i") {
            click(w->rb_choose_i);
            ASSERT_TRUE(w->rb_choose_i->Checked());
            type(w->em_1, QStringLiteral("2009-03-01"));
            type(w->em_2, QStringLiteral("2009-03-05"));
            // Checks that the end date took every typed key, since the question must name exactly
            // this range.
            ASSERT_EQ(w->em_2->Text().str(), "2009-03-05");
        }
        rt::CommandButton* button = c.button == std::string("cb_2")   ? w->cb_2
                                    : c.button == std::string("cb_3") ? w->cb_3
                                                                      : w->cb_4;
        clear();
        // Exactly one answer is queued, for the one question the click should raise.
        dialogs_.scripted.message_answers.push_back(2);  // 否
        click(button);
        EXPECT_EQ(questions(), Strings{c.question + ": 2"});
        EXPECT_EQ(log_, Strings{}) << "no statement after 否";
        EXPECT_EQ(messages(), Strings{});
        // After 否 every table in the ledger matches the snapshot taken before the cases.
        EXPECT_EQ(rows(ledger), before);

        clear();
        dialogs_.scripted.message_answers.push_back(1);  // 是
        click(button);
        EXPECT_EQ(questions(), Strings{c.question + ": 1"});
        ASSERT_FALSE(log_.empty());
        // After 是 the import runs and ends in a COMMIT.
        EXPECT_EQ(log_.back(), "COMMIT");
        rt::Close(w);
        hand_entered();
    }
    // "新资料" deletes nothing and asks nothing.
    import_quov::import_window* w = open("w_interface_quov");
    ASSERT_NE(w, nullptr);
    click(w->rb_new_s);
    click(w->cb_3);
    EXPECT_EQ(questions(), Strings{});
    EXPECT_EQ(messages(), Strings{"提示: 导入供应商档案成功"});
}

// The main menu opens the real window of the host's edition; the separate class only by its name.
class ImportFromMenu : public import_test::ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        // Stops if the base SetUp failed fatally, so nothing is registered on a broken fixture.
        if (HasFatalFailure()) return;
        shell::register_classes(registry_);
        import_quov::register_classes(registry_);  // after the shell, as the launcher does
        frame_ = shell::open_frame();
        ASSERT_NE(frame_, nullptr);
        // Clears what opening the frame recorded, so each case sees only what the menu command
        // itself causes.
        clear();
    }
    w_main_quov* frame_ = nullptr;
};

TEST_F(ImportFromMenu, EditionChoosesTheRealWindow) {
    struct Case {
        rt::String version;
        std::string_view cls;
    };
    // "  V8.0.0ADV " gives the adv class, so the version is matched without regard to spaces or
    // case; "v8.0.0std_1" gives std, not std_1; "pro" and null give the base class.
    const Case cases[] = {
        {"  V8.0.0ADV ", "w_interface_quov_adv"}, {"v8.0.0std", "w_interface_quov_std"},
        {"v8.0.0std_1", "w_interface_quov_std"},  {"v8.0.0pro", "w_interface_quov"},
        {rt::String(), "w_interface_quov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.str());
        exec("delete from sys_t_system");
        // The version goes in as a bound value; the last case binds a null string.
        exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('DataBase_Version', ?)",
             {c.version});
        static_cast<sp_m_frame*>(frame_->menu())->m_import_quov->action()->trigger();
        std::vector<rt::Window*> opened;
        // Every window except the frame counts, and the menu command must have opened exactly one.
        for (rt::Window* w : app_.open_windows())
            if (w != frame_) opened.push_back(w);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->ClassName(), c.cls);
        // The adv and std classes derive from w_interface_quov, so the cast succeeds for every
        // case.
        auto* w = dynamic_cast<w_interface_quov*>(opened[0]);
        ASSERT_NE(w, nullptr) << "the real import window";
        EXPECT_EQ(w->tab_1->pages().size(), 3u);
        // Closing the window keeps the next case's count of open windows at exactly one.
        rt::Close(w);
    }
}

TEST_F(ImportFromMenu, SeparateClassOpensByNameAndImportsAtOnce) {
    // valid_days is 30, yet the result expected below has quality_day 0.
    exec(
        "insert into bi_t_item_info (item_no, item_subno, item_name, valid_days) values ('1', '6901', "
        "'牛奶', 30)");
    QPointer<rt::Window> w;
    // This class is opened by its name alone; no case in the edition test above opens it from the
    // menu.
    ASSERT_EQ(rt::Open(w, "w_interface_quov_std_1"), 1);
    auto* older = dynamic_cast<w_interface_quov_std_1*>(w.data());
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(dynamic_cast<w_interface_quov*>(w.data()), nullptr);
    older->cb_2->click();
    EXPECT_EQ(messages(), Strings{"提示: 导入商品档案成功(一品多码商品程序只导入一条记录)"});
    // Only item 6901 arrives, and its quality_day is 0, not the 30 valid_days of its source row.
    EXPECT_EQ(rows("select item_no, quality_day from sp_t_item_info"), Strings{"6901|0"});
}

}  // namespace

// The dates of a range typed as digits alone: the dashes come in by themselves, as in the sheets'
// date fields, and the range the import names is the one typed.
TEST_F(ImportWindow, RangeDatesTypedAsDigitsFillInTheirDashes) {
    import_quov::import_window* w = open("w_interface_quov");
    ASSERT_NE(w, nullptr);
    // Tab 3 is the third page, 采购入库单导入, which holds the date range.
    w->tab_1->SelectTab(3);
    click(w->rb_choose_i);
    ASSERT_TRUE(w->rb_choose_i->Checked());
    // Only the eight digits are typed; the edit adds the dashes itself, so "20261201" shows as
    // "2026-12-01".
    type(w->em_1, QStringLiteral("20261201"));
    type(w->em_2, QStringLiteral("20261231"));
    EXPECT_EQ(w->em_1->Text().str(), "2026-12-01");
    EXPECT_EQ(w->em_2->Text().str(), "2026-12-31");
    clear();
    // With 否 no statement runs; the test only needs the question and the range it names.
    dialogs_.scripted.message_answers.push_back(2);  // 否
    click(w->cb_4);
    EXPECT_EQ(
        questions(),
        Strings{"提示: 导入将先删除台帐中2026-12-01至2026-12-31的全部商品入库数据(sp_t_yw_purchase_detail)"
                "，再重新导入，手工录入的内容将会丢失。\n是否继续？ (2): 2"});
}

// From the keyboard alone: Tab walks each page's controls in the designed order (the radio
// buttons are passed by), the arrow keys on the tabs choose the page.
TEST_F(ImportWindow, TabWalksEachPageInTheDesignedOrder) {
    import_quov::import_window* w = open("w_interface_quov");
    ASSERT_NE(w, nullptr);
    // Activating the window puts focus on tab_1, where each page's Tab round begins.
    support::activate(w);
    EXPECT_EQ(support::focus_name().toStdString(), "tab_1");
    // Each list is one full Tab round on its page; the radio buttons never take focus, and mle_1
    // ends each round.
    const std::vector<std::vector<std::string>> pages = {
        {"tab_1", "cb_2", "mle_1"},
        {"tab_1", "cb_3", "mle_1"},
        {"tab_1", "em_1", "em_2", "cb_4", "mle_1"},
    };
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // SelectedTab counts from 1, so page i of the list is tab i + 1.
        EXPECT_EQ(w->tab_1->SelectedTab(), static_cast<long>(i + 1));
        EXPECT_EQ(support::tab_round(), pages[i]);
        // Right moves the tabs to the next page, which the next pass checks through SelectedTab.
        support::key_click(Qt::Key_Right);
    }
}

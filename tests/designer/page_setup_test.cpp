// The column set-up dialog opened as the sheets open it, with a person played by the scripted
// dialogs: its parameter, opening on a stored and on a missing template, the select-all boxes,
// saving (also a save the database refuses), resetting and closing without an answer; and the
// maintenance sheet following a saved set-up.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <map>

#include "designer_fixture.h"
#include "report/designer/w_page_setup_quov.h"
#include "runtime/dw/layout/row_values.h"
#include "runtime/ui/dw_control.h"
#include "sheets/w_base_browse_quov.h"

namespace {

using designer::w_page_setup_quov;

// A small list definition: the set-up lists its three columns left to right.
constexpr const char* kSmallList = R"dw(release 10;
datawindow(units=0 processing=1 )
header(height=80 )
detail(height=80 )
table(column=(type=char(10) name=code dbname="g.code" )
 column=(type=char(40) name=name dbname="g.name" )
 column=(type=char(10) name=qty dbname="g.qty" )
 retrieve="SELECT code, name, qty FROM g" )
text(band=header text="编码" x="10" y="8" height="56" width="300" name=code_t font.face="宋体" font.height="-9" )
text(band=header text="名称：全称" x="320" y="8" height="56" width="400" name=name_t font.face="宋体" font.height="-9" )
text(band=header text="数量" x="730" y="8" height="56" width="200" name=qty_t font.face="宋体" font.height="-9" )
column(band=detail id=1 x="10" y="4" height="64" width="300" name=code font.face="宋体" font.height="-9" )
column(band=detail id=2 x="320" y="4" height="64" width="400" name=name font.face="宋体" font.height="-9" )
column(band=detail id=3 x="730" y="4" height="64" width="200" name=qty visible="0" font.face="宋体" font.height="-9" )
)dw";

void add_small_list_to_controls() {
    rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name != "d_setup_small") return std::nullopt;
        return std::string(kSmallList);
    }));
}

class PageSetupTest : public DesignerTest {
protected:
    void SetUp() override {
        DesignerTest::SetUp();
        add_small_list_to_controls();
    }

    // Opens the dialog as the sheets do; `act` plays the person while it is open. The answer the
    // opener reads afterwards.
    std::string open_setup(const std::string& parm, std::function<void(w_page_setup_quov&)> act = {}) {
        // The driver is queued before the window opens and runs while it is open. If the window is
        // not the set-up dialog, the failed ASSERT returns from the lambda alone, so `act` is
        // never called and the test's captured values keep their starting state.
        dialogs_.response_drivers.push_back([act](rt::Window& w) {
            auto* setup = dynamic_cast<w_page_setup_quov*>(&w);
            ASSERT_NE(setup, nullptr);
            if (act) act(*setup);
        });
        // OpenWithParm blocks until the dialog closes. Only then is the message parameter read, so
        // the answer seen is whatever the dialog left on closing.
        QPointer<rt::Window> var;
        rt::OpenWithParm(var, rt::String(parm), "w_page_setup_quov");
        // A null answer is mapped to "<null>" so that a close with no answer can be told apart
        // from an empty string.
        const rt::String answer = rt::message().StringParm;
        return answer.is_null() ? "<null>" : answer.str();
    }

    // One column of every listed row, top to bottom.
    static Strings column(const w_page_setup_quov& w, const char* name) {
        Strings out;
        // Rows are 1-based and run to RowCount, so an empty list yields an empty vector instead of
        // a failed read.
        for (long r = 1; r <= w.dw_1->RowCount(); ++r) out.push_back(w.dw_1->GetItemString(r, name).str());
        return out;
    }

    static std::pair<bool, bool> boxes(const w_page_setup_quov& w) {
        // The first element is cbx_1, which the select-all test pairs with display_flag; the
        // second is cbx_2, paired with print_flag.
        return {w.cbx_1->Checked, w.cbx_2->Checked};
    }

    // Types into a cell of the list as a person does, leaving the edit pending.
    static void type(rt::DataWindowControl* dw, long row, const char* name, const std::string& text) {
        // Setting the row and column first makes the edit widget belong to that cell. Without this
        // the text would land in whatever cell was current.
        dw->SetRow(row);
        dw->SetColumn(name);
        auto* line = qobject_cast<QLineEdit*>(dw->edit_widget());
        ASSERT_NE(line, nullptr) << name;
        // Selecting all makes the typed text replace the cell's value instead of being inserted
        // beside it.
        line->selectAll();
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(text));
        // No AcceptText follows, so the value stays only in the editor. This lets tests check that
        // save takes a pending edit and that reset drops one.
        QApplication::sendEvent(line, &key);
    }

    // `columns` is pasted straight into the SELECT, so several names give one string per row
    // joined by "|", as in "code|货号|1|1". Rows come in order_no order.
    Strings stored(const char* columns, const char* main_name = "商品档案") {
        return rows(std::string("SELECT ") + columns +
                        " FROM sp_t_sys_sheet_detail_info WHERE main_name = ? "
                        "ORDER BY order_no",
                    {main_name});
    }
};

TEST_F(PageSetupTest, ReadsTheDataObjectAndTitleByPositionAndAlwaysWorksOnTheWorkingTemplate) {
    struct Case {
        const char* parm;
        const char* dataobject;
        const char* sheetname;
    };
    // The parameter is split at commas. The first part is the DataObject and the second the title;
    // the third never reaches the template name, which stays 默认 in every case.
    const Case cases[] = {
        {"d_setup_small,商品档案,默认", "d_setup_small", "商品档案"},
        {"d_setup_small,商品档案,缺省", "d_setup_small", "商品档案"},  // the third part is not read
        {"d_setup_small,商品档案", "d_setup_small", ""},               // one comma: no title
        {"d_setup_small", "", ""},                                     // no comma: nothing
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        std::map<std::string, std::string> seen;
        // `seen` is filled only inside the driver. If the dialog never opened, the map stays empty
        // and the comparison fails.
        open_setup(c.parm, [&](w_page_setup_quov& w) {
            seen = {{"dataobject", w.is_dataobject.str()},
                    {"sheetname", w.is_sheetname.str()},
                    {"tempname", w.is_tempname.str()}};
        });
        EXPECT_EQ(seen, (std::map<std::string, std::string>{
                            {"dataobject", c.dataobject}, {"sheetname", c.sheetname}, {"tempname", "默认"}}));
    }
    // The title-less parameter built and listed the template of an empty title.
    EXPECT_EQ(
        rows("SELECT column_code FROM sp_t_sys_sheet_detail_info WHERE main_name = '' AND template_name = "
             "'默认' ORDER BY order_no"),
        (Strings{"code", "name", "qty"}));
}

TEST_F(PageSetupTest, OpeningOnAStoredTemplateListsItByNumericPositionWithoutRebuilding) {
    // The c row names another DataWindow yet is still listed. The expected d, c, b, a holds only
    // if positions compare as numbers: as text, "100" would sort before "20" and "300" before
    // "40".
    stored_row("商品档案", "默认", "d_setup_small", "a", "甲", "11", "5", "100", 1);
    stored_row("商品档案", "默认", "d_setup_small", "b", "乙", "11", "300", "20", 2);
    stored_row("商品档案", "默认", "d_other", "c", "丙", "11", "40", "20", 3);
    stored_row("商品档案", "默认", "d_setup_small", "d", "丁", "10", "9", "3", 4);
    // The log is cleared here so that only statements issued by the opening are counted. No DELETE
    // and no INSERT means the stored template was not rebuilt.
    clear_log();
    Strings listed;
    std::pair<bool, bool> ticked{true, true};
    open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
        listed = column(w, "column_code");
        ticked = boxes(w);
    });
    EXPECT_EQ(listed, (Strings{"d", "c", "b", "a"}));  // by y, then x, as numbers
    EXPECT_EQ(ticked, std::make_pair(false, false));
    const Strings kinds = statement_kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "DELETE"), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "INSERT"), 0);
}

TEST_F(PageSetupTest, OpeningOnAMissingTemplateBuildsAndListsIt) {
    Strings codes, labels, heads, shown;
    std::pair<bool, bool> ticked{false, false};
    open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
        codes = column(w, "column_code");
        labels = column(w, "title_label");
        heads = column(w, "head_name");
        shown = column(w, "display_flag");
        ticked = boxes(w);
    });
    EXPECT_EQ(codes, (Strings{"code", "name", "qty"}));
    // The caption is the heading cut at its full-width colon, so "名称：全称" gives "名称". head_name
    // keeps the whole heading.
    EXPECT_EQ(labels, (Strings{"编码", "名称", "数量"}));
    EXPECT_EQ(heads, (Strings{"编码", "名称：全称", "数量"}));
    // qty is shown as "0" because its column has visible="0" in the definition.
    EXPECT_EQ(shown, (Strings{"1", "1", "0"}));
    EXPECT_EQ(ticked, std::make_pair(true, true));
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(PageSetupTest, SelectAllSetsItsOwnFlagOnEveryRowAndStoresNothing) {
    struct Case {
        const char* box;
        const char* flag;
        const char* other;
    };
    for (const Case& c :
         {Case{"cbx_2", "print_flag", "display_flag"}, Case{"cbx_1", "display_flag", "print_flag"}}) {
        SCOPED_TRACE(c.box);
        // The table is emptied on each pass so every pass starts from a freshly built template,
        // with both boxes ticked.
        exec("DELETE FROM sp_t_sys_sheet_detail_info");
        Strings after_untick, after_tick, other;
        open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
            rt::CheckBox* box = std::string(c.box) == "cbx_2" ? static_cast<rt::CheckBox*>(w.cbx_2) : w.cbx_1;
            box->click();  // ticked after the build: the click unticks it
            after_untick = column(w, c.flag);
            box->click();
            after_tick = column(w, c.flag);
            // The other flag is read after both clicks to show a box touches only its own column.
            other = column(w, c.other);
        });
        EXPECT_EQ(after_untick, (Strings{"0", "0", "0"}));
        EXPECT_EQ(after_tick, (Strings{"1", "1", "1"}));
        EXPECT_EQ(other, (Strings{"1", "1", "0"}));
        // Closed without a save: the built rows stand as built.
        EXPECT_EQ(stored(c.flag), (Strings{"1", "1", "0"}));
    }
}

TEST_F(PageSetupTest, SelectAllOnAnEmptyListDoesNothing) {
    long count = -1;
    open_setup("d_missing,商品档案,默认", [&](w_page_setup_quov& w) {
        // d_missing is not in the registered library, so the list is empty. The clicks must
        // neither add rows nor raise a second message.
        w.cbx_1->click();
        w.cbx_2->click();
        count = w.dw_1->RowCount();
    });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(messages(), Strings{"提示: 无法读取数据窗口 d_missing 的定义，列设置未改变"});
}

// An unreadable definition keeps the stored template, and the dialog lists it.
TEST_F(PageSetupTest, ResetOnAnUnreadableDefinitionKeepsAndListsTheStoredRows) {
    // The stored flags "10" read back as print 1 and display 0, giving "a|1|0" below.
    stored_row("商品档案", "默认", "d_gone", "a", "甲", "10", "5", "5");
    Strings listed;
    open_setup("d_gone,商品档案,默认", [&](w_page_setup_quov& w) {
        // cb_2 is reset. With the definition unreadable, the stored row is neither removed nor
        // changed.
        w.cb_2->click();
        listed = column(w, "column_code");
    });
    EXPECT_EQ(listed, Strings{"a"});
    EXPECT_EQ(messages(), Strings{"提示: 无法读取数据窗口 d_gone 的定义，列设置未改变"});
    EXPECT_EQ(stored("column_code, print_flag, display_flag"), Strings{"a|1|0"});
}

// Rows the database refuses while the template is built are named in one message; the rows it
// accepted are listed.
TEST_F(PageSetupTest, TheBuildNamesTheColumnsTheDatabaseRefused) {
    // The trigger aborts inserts of code and qty only. The message names them in column order,
    // joined by 、, and only name is listed.
    raw("CREATE TRIGGER refuse_rows BEFORE INSERT ON sp_t_sys_sheet_detail_info "
        "WHEN NEW.column_code IN ('code', 'qty') BEGIN SELECT RAISE(ABORT, 'refused'); END");
    Strings listed;
    open_setup("d_setup_small,商品档案,默认",
               [&](w_page_setup_quov& w) { listed = column(w, "column_code"); });
    EXPECT_EQ(messages(), Strings{"提示: 以下列未能写入列设置：code、qty"});
    EXPECT_EQ(listed, Strings{"name"});
}

TEST_F(PageSetupTest, SaveStoresTheEditsCommitsAndAnswersOne) {
    const std::string answer = open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
        // The display_flag change is applied to the row, while the heading in row 1 is only typed.
        // Both must reach the database for the stored rows to match.
        w.dw_1->SetItem(2, "display_flag", rt::Value("0"));
        type(w.dw_1, 1, "head_name", "货号");  // still being typed when save is pressed
        w.cb_3->click();
    });
    // A successful save closes the dialog with "1" as its answer.
    EXPECT_EQ(answer, "1");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功!"});
    EXPECT_EQ(stored("column_code, head_name, display_flag, print_flag"),
              (Strings{"code|货号|1|1", "name|名称：全称|0|1", "qty|数量|0|0"}));
}

// Captions and headings stop at 40 bytes as they are typed, so no row is refused for its length.
TEST_F(PageSetupTest, TypingStopsAtFortyBytes) {
    std::map<std::string, std::string> typed;
    open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
        for (const char* name : {"title_label", "head_name"}) {
            w.dw_1->SetRow(1);
            w.dw_1->SetColumn(name);
            auto* line = qobject_cast<QLineEdit*>(w.dw_1->edit_widget());
            ASSERT_NE(line, nullptr) << name;
            line->selectAll();
            // The characters go in one key press at a time, as typing does, so the limit is
            // applied per keystroke and not only to a pasted string.
            const QString chars = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯辰");  // 25
            for (QChar c : chars) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(line, &key);
            }
            // AcceptText moves the editor's text into the cell before it is read back.
            w.dw_1->AcceptText();
            typed[name] = w.dw_1->GetItemString(1, name).str();
        }
        w.cb_3->click();
    });
    const std::string twenty = "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸";
    // Twenty of the twenty-five characters are kept, so each of these characters counts two bytes
    // against the 40-byte limit.
    EXPECT_EQ(typed, (std::map<std::string, std::string>{{"head_name", twenty}, {"title_label", twenty}}));
    EXPECT_EQ(stored("title_label, head_name").front(), twenty + "|" + twenty);
}

TEST_F(PageSetupTest, SaveWithoutChangesStillAnswersOne) {
    // The first opening builds the template and closes with no answer. Clearing the recorded
    // dialogs leaves only the second opening's messages.
    open_setup("d_setup_small,商品档案,默认");
    dialogs_.clear();
    const std::string answer =
        open_setup("d_setup_small,商品档案,默认", [](w_page_setup_quov& w) { w.cb_3->click(); });
    EXPECT_EQ(answer, "1");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功!"});
}

TEST_F(PageSetupTest, ASaveTheDatabaseRefusesKeepsEveryEditForAnotherTry) {
    // The template must already be stored so that the save issues UPDATEs, which the trigger below
    // watches.
    open_setup("d_setup_small,商品档案,默认");  // builds the template
    raw("CREATE TRIGGER refuse_heading BEFORE UPDATE ON sp_t_sys_sheet_detail_info "
        "WHEN NEW.head_name = '坏' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    dialogs_.clear();
    Strings first_try, heads, shown;
    bool open_after_refusal = false;
    const std::string answer = open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
        w.dw_1->SetItem(3, "display_flag", rt::Value("1"));
        type(w.dw_1, 1, "head_name", "坏");
        clear_log();
        // The first save hits the trigger. The statements logged from here show it ended in
        // ROLLBACK with no COMMIT.
        w.cb_3->click();
        first_try = statement_kinds();
        // The window must still be open after the refusal, with both the set flag and the typed
        // heading intact, for the second save to succeed unchanged.
        open_after_refusal = w.is_open();
        heads = column(w, "head_name");
        shown = column(w, "display_flag");
        // Dropping the trigger inside the driver lets the second click save the same edits.
        raw("DROP TRIGGER refuse_heading");
        w.cb_3->click();
    });
    EXPECT_TRUE(open_after_refusal);
    EXPECT_EQ(first_try.back(), "ROLLBACK");
    EXPECT_EQ(std::count(first_try.begin(), first_try.end(), "COMMIT"), 0);
    EXPECT_EQ(heads, (Strings{"坏", "名称：全称", "数量"}));
    EXPECT_EQ(shown, (Strings{"1", "1", "1"}));
    // The window says the save failed; the runtime's database-error box does not come first.
    EXPECT_EQ(messages(), (Strings{"提示: 数据保存错误!", "提示: 保存成功!"}));
    // The failure message is looked up among the recorded calls to check that its box uses the
    // Information icon.
    const auto failed = std::find_if(dialogs_.calls().begin(), dialogs_.calls().end(),
                                     [](const auto& c) { return c.text == "数据保存错误!"; });
    ASSERT_NE(failed, dialogs_.calls().end());
    EXPECT_EQ(failed->icon, rt::Icon::Information);
    EXPECT_EQ(answer, "1");
    EXPECT_EQ(stored("head_name, display_flag"), (Strings{"坏|1", "名称：全称|1", "数量|1"}));
}

TEST_F(PageSetupTest, ResetRebuildsAtOnceWithoutAQuestionAndTheControlMenuGivesNoAnswer) {
    open_setup("d_setup_small,商品档案,默认");
    // Every stored heading and print flag is changed so that the reset is seen to rebuild them
    // from the definition.
    exec("UPDATE sp_t_sys_sheet_detail_info SET head_name = '旧', print_flag = '0'");
    dialogs_.clear();
    Strings heads, printed, kinds;
    std::pair<bool, bool> ticked{false, false};
    const std::string answer = open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
        // This edit is left pending; the reset discards it, and the headings below come back as
        // the definition gives them.
        type(w.dw_1, 2, "head_name", "未保存");
        clear_log();
        w.cb_2->click();
        kinds = statement_kinds();
        heads = column(w, "head_name");
        printed = column(w, "print_flag");
        ticked = boxes(w);
        // Closing through the control menu leaves no "1" answer, and nothing typed after the reset
        // is stored.
        w.close();  // the control menu's Close
    });
    EXPECT_EQ(messages(), Strings{});
    EXPECT_EQ(heads, (Strings{"编码", "名称：全称", "数量"}));
    EXPECT_EQ(printed, (Strings{"1", "1", "0"}));
    EXPECT_EQ(ticked, std::make_pair(true, true));
    // The reset's rebuild commits exactly once, and it asks no question, so no message is
    // recorded.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "COMMIT"), 1);
    EXPECT_NE(answer, "1");
    EXPECT_EQ(stored("head_name"), (Strings{"编码", "名称：全称", "数量"}));
}

// A check-box column of the list toggles by mouse and by the space bar, and the counts of shown
// and printed columns follow at once.
TEST_F(PageSetupTest, FlagsToggleByMouseAndSpaceAndTheCountsFollow) {
    Strings seen;
    open_setup("d_setup_small,商品档案,默认", [&](w_page_setup_quov& w) {
        rt::DataWindowControl* dw = w.dw_1;
        // The counts are read from the compute_dis and compute_prt computed fields of row 1, shown
        // as "displayed/printed".
        const auto counts = [&] {
            rt::dw::RowValues values(*dw);
            return values.display_text(*dw->definition().object("compute_dis"), 1) + "/" +
                   values.display_text(*dw->definition().object("compute_prt"), 1);
        };
        // At the start code and name are both shown and printed, while qty is neither, giving
        // "2/2".
        seen.push_back(counts());
        const auto p = dw->object_point("display_flag", 1);
        ASSERT_TRUE(p.has_value());
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The point comes in viewport coordinates, so the event is sent to the viewport. The
            // global position is mapped from it, and the press carries the left button while the
            // release carries none.
            QMouseEvent e(t, QPointF(*p), QPointF(dw->viewport()->mapToGlobal(*p)), Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                          Qt::NoModifier);
            QCoreApplication::sendEvent(dw->viewport(), &e);
        }
        seen.push_back(dw->GetItemString(1, "display_flag").str() + " " + counts());
        dw->SetRow(2);
        dw->SetColumn("print_flag");
        // When no editor is open on the check-box column, the space bar is sent to the control
        // itself.
        QWidget* target = dw->edit_widget() ? dw->edit_widget() : static_cast<QWidget*>(dw);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(target, &space);
        seen.push_back(dw->GetItemString(2, "print_flag").str() + " " + counts());
    });
    // The click clears display_flag in row 1 ("0 1/2"), then the space bar clears print_flag in
    // row 2 ("0 1/1").
    EXPECT_EQ(seen, (Strings{"2/2", "0 1/2", "0 1/1"}));
}

// The maintenance sheet follows a saved set-up: the column unticked is hidden and the renamed
// heading shows.
TEST_F(PageSetupTest, TheGoodsSheetFollowsASavedSetUp) {
    auto* sheet = new sheets::w_base_browse_quov();
    // The screen size is pinned before the sheet opens so its layout does not depend on the
    // machine running the test.
    sheet->pin_screen_size(QSize(1024, 768));
    // The sheet reads "B" as its opening parameter from the message, so it must be set before
    // open_window.
    app_.message().set(rt::Parm(rt::String("B")));
    ASSERT_EQ(rt::open_window(sheet, nullptr, nullptr, 0), 1);
    // This driver is queued before ue_option, which opens the set-up dialog from the sheet.
    dialogs_.response_drivers.push_back([&](rt::Window& win) {
        auto& w = dynamic_cast<w_page_setup_quov&>(win);
        const Strings codes = column(w, "column_code");
        const auto row_of = [&](const char* code) {
            // The position found plus one gives the 1-based row. A code that is missing would give
            // RowCount plus one.
            return static_cast<long>(std::find(codes.begin(), codes.end(), code) - codes.begin()) + 1;
        };
        w.dw_1->SetItem(row_of("item_name"), "display_flag", rt::Value("0"));
        type(w.dw_1, row_of("item_no"), "head_name", "货号");
        w.cb_3->click();
    });
    sheet->TriggerEvent("ue_option");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功!"});
    EXPECT_EQ(sheet->dw_grid->Describe("item_name.visible"), "0");
    EXPECT_EQ(sheet->dw_grid->Describe("item_no_t.text"), "货号");
    // item_size is not touched, so it stays visible; this shows the set-up does not hide columns
    // it was not told to.
    EXPECT_EQ(sheet->dw_grid->Describe("item_size.visible"), "1");
}

}  // namespace

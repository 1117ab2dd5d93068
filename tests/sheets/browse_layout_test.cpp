// The stored column layout applied to the list when the sheet opens and on later calls, the
// list's menu and find command, the form following the list, and the remaining commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "framework/pub_w_dw_find_quov.h"
#include "runtime/ui/menu.h"
#include "shell/w_main_quov.h"

namespace {

using Sheet = sheets::w_base_browse_quov;
using Strings = std::vector<std::string>;

// Adds a helper that seeds stored column layouts and a shortcut for Describe on the list.
class BrowseLayoutTest : public BrowseTest {
protected:
    // Inserts one layout row under template 默认 with order_no 1 and type_flag '1'. The heading
    // object is the column name plus "_t". head_name, x and width are Values so that nulls can be
    // stored.
    void layout(const char* main, const char* dw, const char* column, const rt::Value& head_name,
                const char* print, const char* display, const rt::Value& x, const rt::Value& width) {
        exec(
            "INSERT INTO sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, title_label, "
            "column_code,"
            " head_name, head_code, print_flag, display_flag, order_no, type_flag, x, width, oper_id)"
            " VALUES (?, '默认', ?, '', ?, ?, ?, ?, ?, 1, '1', ?, ?, '0001')",
            {main, dw, column, head_name, std::string(column) + "_t", print, display, x, width});
    }
    // Describe takes space-separated property paths and answers one value per line.
    static std::string describe(Sheet* w, const char* paths) { return w->dw_grid->Describe(paths); }
};

// The row has print_flag 1 and display_flag 0. Opening hides the column and its heading, applies
// X, Width and the heading text, and builds one set of print text.
TEST_F(BrowseLayoutTest, OpeningAppliesTheShowLayoutAndStartsThePrintText) {
    layout("商品档案", "dw_item_info_grid", "item_name", rt::Value("品名's"), "1", "0", rt::Value("500"),
           rt::Value("700"));
    Sheet* w = open_sheet("B");
    // The print text is one set for each stored row: Visible for the column and heading from
    // print_flag, X and Width for both, and the heading text with its quote escaped as ~'.
    const std::string print_one =
        "item_name.Visible=1 item_name_t.Visible=1 item_name.X=500 item_name_t.X=500 item_name.Width=700 "
        "item_name_t.Width=700 item_name_t.Text='品名~'s' ";
    EXPECT_EQ(w->is_master_mod_str, rt::String(print_one));
    EXPECT_EQ(describe(w,
                       "item_name.Visible item_name_t.Visible item_name.X item_name_t.X item_name.Width "
                       "item_name_t.Text"),
              "0\n0\n500\n500\n700\n品名's");

    // Printing shows the column; the print text grows by one set per call, "show" calls too.
    w->wf_dwini("print");
    EXPECT_EQ(describe(w, "item_name.Visible item_name_t.Visible"), "1\n1");
    EXPECT_EQ(w->is_master_mod_str, rt::String(print_one + print_one));
    w->wf_dwini("show");
    EXPECT_EQ(describe(w, "item_name.Visible"), "0");
    EXPECT_EQ(w->is_master_mod_str, rt::String(print_one + print_one + print_one));
}

// The layout is looked up by the sheet title of the mode. 供应商档案 rows apply to mode S, and codes
// that fall back to 基本档案 read that title's rows.
TEST_F(BrowseLayoutTest, EachModeReadsTheLayoutOfItsOwnTitle) {
    layout("供应商档案", "dw_sup_info_grid", "supc_name", rt::Value("名称"), "1", "0", rt::Value("900"),
           rt::Value("600"));
    layout("基本档案", "dw_item_info_grid", "item_size", rt::Value("尺寸"), "1", "1", rt::Value("900"),
           rt::Value("600"));
    {
        Sheet* w = open_sheet("S");
        // display_flag 0 hides supc_name, and its stored heading replaces the designed one.
        EXPECT_EQ(describe(w, "supc_name.Visible supc_name_t.Text"), "0\n名称");
        rt::Close(w);
    }
    {
        // With no rows, the print text stays empty and the designed heading 规格 stays visible.
        Sheet* w = open_sheet("B");  // 商品档案 has no rows: the designed layout stays
        EXPECT_EQ(w->is_master_mod_str, rt::String(""));
        EXPECT_EQ(describe(w, "item_size_t.Text item_size.Visible"), "规格\n1");
        rt::Close(w);
    }
    {
        Sheet* w = open_sheet("z");  // any other code: the layout stored under 基本档案
        EXPECT_EQ(describe(w, "item_size_t.Text"), "尺寸");
    }
}

// A null heading or X is skipped while the other fields of that row still apply. A row for another
// data object, naming no existing object, does not stop the rows after it, and a decimal X such as
// 12.5 does not stop its width of 250.
TEST_F(BrowseLayoutTest, RowsWithNullsOrForeignObjectsLeaveTheRestApplied) {
    // The designed X of item_size is read from a sheet opened before any layout row exists, for
    // comparison below.
    const std::string designed_x = [&] {
        Sheet* w = open_sheet("B");
        const std::string x = describe(w, "item_size.X");
        rt::Close(w);
        return x;
    }();
    layout("商品档案", "dw_item_info_grid", "item_size", rt::Value::null(rt::ValueType::String), "1", "0",
           rt::Value::null(rt::ValueType::String), rt::Value("333"));
    layout("商品档案", "dw_other_grid", "no_such_object", rt::Value("无"), "1", "0", rt::Value("1"),
           rt::Value("2"));
    layout("商品档案", "dw_item_info_grid", "item_grade", rt::Value("级"), "1", "1", rt::Value("12.5"),
           rt::Value("250"));
    Sheet* w = open_sheet("B");
    EXPECT_EQ(describe(w, "item_size.Visible item_size.X item_size.Width item_size_t.Text"),
              "0\n" + designed_x + "\n333\n规格");
    EXPECT_EQ(describe(w, "item_grade_t.Text item_grade.Width"), "级\n250");
    // Even with the bad rows, the print text has been built.
    EXPECT_FALSE(w->is_master_mod_str.is_null());
}

// Moving the list's current row, or its item focus, moves the form to the same row.
TEST_F(BrowseTest, FormFollowsTheListsRowAndItemFocus) {
    goods("0001", "牛奶");
    goods("0002", "面包");
    goods("0003", "饼干");
    Sheet* w = open_sheet("B");
    // ue_refresh retrieves the three goods, so row 3 exists for the list to move to.
    w->TriggerEvent("ue_refresh");
    w->dw_grid->SetRow(3);
    EXPECT_EQ(w->dw_freeform->GetRow(), 3);
    w->dw_grid->itemfocuschanged(2, rt::DwObject{"item_name", "column", "detail"});
    EXPECT_EQ(w->dw_freeform->GetRow(), 2);
}

// After a new row the cursor waits in its first field, whatever field was edited before.
TEST_F(BrowseTest, NewPutsTheCursorInTheFirstFieldOfTheNewRow) {
    // edited is a field past the first one, and first is the field the cursor must land in after
    // ue_new.
    struct Case {
        const char* parm;
        const char* edited;  // a later field of the first row
        const char* first;
    };
    const Case cases[] = {
        {"B", "item_name", "item_no"},
        {"S", "supc_name", "supc_no"},
        {"J", "batch_no", "check_date"},
        {"I", "batch_no", "sheet_no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        Sheet* w = open_sheet(c.parm);
        // The row the sheet opens with, untouched, is the new record itself.
        w->dw_freeform->SetColumn(c.edited);
        w->TriggerEvent("ue_new");
        EXPECT_EQ(w->dw_grid->RowCount(), 1);
        EXPECT_EQ(w->dw_freeform->GetColumnName(), c.first);
        EXPECT_EQ(w->focusWidget(), w->dw_freeform->edit_widget());
        // Once the row has been edited, the next ue_new adds row 2 and puts the cursor in its
        // first field.
        enter(w->dw_freeform, 1, c.edited, "x");
        w->TriggerEvent("ue_new");
        EXPECT_EQ(w->dw_freeform->GetRow(), 2);
        EXPECT_EQ(w->dw_freeform->GetColumnName(), c.first);
        ASSERT_NE(w->dw_freeform->edit_widget(), nullptr);
        EXPECT_EQ(w->focusWidget(), w->dw_freeform->edit_widget());  // where typing goes
        rt::Close(w);
        // Flushing after each close lets the closed sheet go before the next mode opens.
        flush();
    }
}

// The goods form is taller than its strip on a 1024 × 768 screen: a vertical bar reaches its
// lower fields.
TEST_F(BrowseTest, ATallFormHasAVerticalScrollBar) {
    Sheet* w = open_sheet("B");
    w->QWidget::resize(1000, 700);
    // Flushing lets the resize and the form's layout take effect before the scroll bar is checked.
    flush();
    EXPECT_TRUE(w->dw_freeform->VScrollBar);
    EXPECT_GT(w->dw_freeform->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(w->dw_freeform->verticalScrollBar()->isVisibleTo(w->dw_freeform));
}

TEST_F(BrowseTest, ListMenuOpensTheFindDialogOnTheList) {
    w_main_quov* frame = shell::open_frame();
    ASSERT_NE(frame, nullptr);
    frame->menu()->find("m_item")->clicked();
    auto* sheet = dynamic_cast<Sheet*>(frame->GetActiveSheet());
    ASSERT_NE(sheet, nullptr);

    QPointer<rt::DataWindowControl> target;
    std::string dialog_class;
    // The popup is answered by choosing m_find. The driver then records which dialog opened and
    // which DataWindow it was given.
    dialogs_.popup_choices.push_back("m_find");
    dialogs_.response_drivers.push_back([&](rt::Window& dlg) {
        dialog_class = std::string(dlg.ClassName());
        if (auto* find = dynamic_cast<framework::pub_w_dw_find_quov*>(&dlg)) target = find->dw_name;
    });
    // The heading gets the list's usual right-click menu, not a menu of its own.
    sheet->dw_grid->rbuttondown(10, 10, 0, rt::DwObject{"item_no_t", "text", "header"});

    // Gathers the text of every popup item offered. A single item, the find command, is expected.
    Strings popups;
    for (const auto& c : dialogs_.calls())
        if (c.kind == "popup") popups.push_back(c.text);
    EXPECT_EQ(popups, Strings{"查找(&F)\tCtrl+F"});
    EXPECT_EQ(dialog_class, "pub_w_dw_find_quov");
    EXPECT_EQ(target.data(), sheet->dw_grid);
}

// Covers ue_retrieve on empty and filled tables, ue_browse switching the list to print preview,
// which events are declared, and ue_close with a pending edit.
TEST_F(BrowseTest, RetrieveBrowseAndCloseCommands) {
    Sheet* w = open_sheet("B");
    // ue_retrieve: rows only, no empty row and no message when none match.
    w->TriggerEvent("ue_retrieve");
    EXPECT_EQ(w->dw_grid->RowCount(), 0);
    goods("0001", "牛奶");
    w->TriggerEvent("ue_retrieve");
    EXPECT_EQ(w->dw_grid->RowCount(), 1);
    EXPECT_EQ(messages(), Strings{});

    w->TriggerEvent("ue_browse");
    EXPECT_EQ(w->dw_grid->Describe("datawindow.print.preview"), "yes");

    for (const char* quiet : {"ue_preview", "ue_select", "ue_sheet"})
        EXPECT_TRUE(w->declares_event(quiet)) << quiet;
    EXPECT_FALSE(w->declares_event("ue_approve"));

    // Closing asks nothing, pending edits included.
    enter(w->dw_freeform, 1, "item_name", "鲜奶");
    // The QPointer becomes null once the sheet is deleted, and flush lets the deferred deletion
    // run.
    QPointer<Sheet> guard(w);
    w->TriggerEvent("ue_close");
    flush();
    EXPECT_FALSE(rt::IsValid(guard));
    EXPECT_EQ(messages(), Strings{});
    // The edited name was never saved: the table still holds 牛奶.
    EXPECT_EQ(rows("SELECT item_name FROM sp_t_item_info"), Strings{"牛奶"});
}

// The base sheet, with no mode and no data objects, opens titled 基本档案. Its null check passes and
// each command runs without rows or messages.
TEST_F(BrowseTest, GenericSheetWithoutDataObjectsIsHarmless) {
    auto* w = new sheets::w_master_quov();
    w->pin_screen_size(QSize(1024, 768));
    ASSERT_EQ(rt::open_window(w, nullptr, nullptr, 0), 1);
    EXPECT_EQ(w->Title(), rt::String("基本档案"));
    EXPECT_EQ(w->wf_checknull(), 1);
    for (const char* e : {"ue_new", "ue_delsheet", "ue_save", "ue_refresh", "ue_confirm", "ue_retrieve"})
        w->TriggerEvent(e);
    EXPECT_EQ(w->dw_grid->RowCount(), 0);
    EXPECT_EQ(messages(), Strings{});
    // The designed form height stays without a mode.
    EXPECT_EQ(long(w->dw_freeform->Height), 720);
    EXPECT_EQ(long(w->dw_freeform->Y), 204);
}

}  // namespace

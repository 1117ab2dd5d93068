// Opening the five-mode sheet: the mode's title, data objects, form height and approve button,
// one empty row shared by form and list, the receiving sheet filter, the screen-size layout and
// the opening from the frame's menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse_fixture.h"
#include "commands/uo_sheet_toolbar_quov.h"
#include "runtime/ui/menu.h"
#include "runtime/value/units.h"
#include "shell/w_main_quov.h"

namespace {

using Sheet = sheets::w_base_browse_quov;

// Reads one column of every row, from 1 to RowCount, writing a null as "NULL" so that it can be
// told apart from an empty string.
std::vector<std::string> column_of(rt::DataWindowControl* dw, const char* column) {
    std::vector<std::string> out;
    for (long r = 1; r <= dw->RowCount(); ++r) {
        const rt::String v = dw->GetItemString(r, column);
        out.push_back(v.is_null() ? "NULL" : v.str());
    }
    return out;
}

// Each mode code sets the title, sheet name, template, data objects, form height and whether
// confirm shows. Lowercase "b" and the empty code fall back to 基本档案 with the goods objects, and
// only "I" shows confirm.
TEST_F(BrowseTest, EachModeOpensWithOneSharedEmptyRow) {
    struct Case {
        const char* parm;
        const char* title;
        const char* freeform;
        const char* grid;
        long form_height;  // layout units after the layout
        bool confirm;
    };
    const Case cases[] = {
        {"B", "商品档案", "dw_item_info_freeform", "dw_item_info_grid", 720, false},
        {"S", "供应商档案", "dw_sup_info_freeform", "dw_sup_info_grid", 900, false},
        {"F", "生产企业档案", "dw_fac_info_freeform", "dw_fac_info_grid", 300, false},
        {"J", "食品检验", "dw_jianyan_freeform", "dw_jianyan_grid", 500, false},
        {"I", "进货入库", "dw_in_freeform", "dw_in_grid", 600, true},
        {"b", "基本档案", "dw_item_info_freeform", "dw_item_info_grid", 720, false},
        {"", "基本档案", "dw_item_info_freeform", "dw_item_info_grid", 720, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        Sheet* w = open_sheet(c.parm);
        EXPECT_EQ(w->Title(), rt::String(c.title));
        EXPECT_EQ(w->is_sheetname, rt::String(c.title));
        EXPECT_EQ(w->is_tempname, rt::String("默认"));
        EXPECT_EQ(w->dw_freeform->DataObject(), rt::String(c.freeform));
        EXPECT_EQ(w->dw_grid->DataObject(), rt::String(c.grid));
        EXPECT_EQ(long(w->dw_freeform->Height), c.form_height);
        EXPECT_EQ(bool(w->uo_1->cb_confirm->Visible), c.confirm);
        EXPECT_EQ(w->is_show_head, rt::String("0"));
        // Form and list share one set of rows, so the single inserted row appears in both, still
        // of status New.
        EXPECT_TRUE(w->dw_freeform->shares_with(*w->dw_grid));
        EXPECT_EQ(w->dw_freeform->RowCount(), 1);
        EXPECT_EQ(w->dw_grid->RowCount(), 1);
        EXPECT_EQ(w->dw_grid->GetItemStatus(1, 0), rt::dw::RowStatus::New);
        rt::Close(w);
        flush();
    }
    EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(BrowseTest, TypingIntoTheFormShowsInTheList) {
    Sheet* w = open_sheet("B");
    // type leaves the edit pending: GetText shows the typed text before AcceptText stores it.
    type(w->dw_freeform, 1, "item_no", "6901234");
    ASSERT_NE(qobject_cast<QLineEdit*>(w->dw_freeform->edit_widget()), nullptr);
    EXPECT_EQ(w->dw_freeform->GetText(), "6901234");
    w->dw_freeform->AcceptText();
    enter(w->dw_freeform, 1, "item_name", "酸奶");
    EXPECT_EQ(w->dw_grid->GetItemString(1, "item_no"), rt::String("6901234"));
    EXPECT_EQ(w->dw_grid->GetItemString(1, "item_name"), rt::String("酸奶"));
    // Once edited, the shared row goes from New to NewModified.
    EXPECT_EQ(w->dw_grid->GetItemStatus(1, 0), rt::dw::RowStatus::NewModified);
}

// After "I", the rest of the code is a receiving sheet number. The list shows that sheet's lines
// whose approve_flag is not '1', with null counted as unapproved, joined to goods where a goods
// record exists. A number containing a quote matches only its own line.
TEST_F(BrowseTest, ReceivingSheetNumberListsOnlyThatSheetsUnapprovedLines) {
    goods("0001", "牛奶");
    goods("0002", "面包");
    line("PI01", "0001", "0");
    line("PI01", "0002", rt::Value::null(rt::ValueType::String));
    line("PI01", "0002", "1");   // approved: never listed
    line("PI01", "0999", "0");   // no goods record: listed all the same, its goods fields empty
    line("PI02", "0001", "0");   // another sheet
    line("PI01'", "0001", "0");  // a number with a quote
    struct Case {
        const char* parm;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"IPI01", {"0001", "0002", "0999"}},
        {"IPI02", {"0001"}},
        {"IPI01'", {"0001"}},
        {"IPI99", {}},
        {"I", {""}},  // nothing retrieved: the one empty row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        Sheet* w = open_sheet(c.parm);
        std::vector<std::string> items = column_of(w->dw_grid, "item_no");
        // For the bare "I", the empty row's item is null, which column_of would write as "NULL".
        // It is read directly, so its plain text is compared instead.
        if (std::string(c.parm) == "I") items = {w->dw_grid->GetItemString(1, "item_no").str()};
        EXPECT_EQ(items, c.items);
        // Because the rows are shared, the form always has as many rows as the list.
        EXPECT_EQ(w->dw_freeform->RowCount(), w->dw_grid->RowCount());
        rt::Close(w);
        flush();
    }
}

TEST_F(BrowseTest, StripsAreLaidOutByTheScreenSize) {
    // 1024 × 768 pixels: 4681 × 3072 layout units; the toolbar is 164 high.
    Sheet* w = open_sheet("S");
    const auto check = [&] {
        EXPECT_EQ(long(w->uo_1->Height), 164);
        EXPECT_EQ(long(w->uo_1->Y), 0);
        EXPECT_EQ(long(w->dw_condition->Y), 184);
        EXPECT_EQ(long(w->dw_condition->Height), 0);
        EXPECT_EQ(long(w->dw_freeform->Y), 204);
        EXPECT_EQ(long(w->dw_freeform->Height), 900);
        EXPECT_EQ(long(w->dw_grid->Y), 1124);
        EXPECT_EQ(long(w->dw_grid->Height), 3072 - 1504);
        // Positions and sizes read back in the layout units they were set in.
        EXPECT_EQ(long(w->dw_freeform->X), 10);
        EXPECT_EQ(long(w->dw_freeform->Width), 4681 - 50);
        EXPECT_EQ(long(w->dw_grid->X), long(w->dw_freeform->X));
        EXPECT_EQ(long(w->dw_grid->Width), long(w->dw_freeform->Width));
    };
    check();
    // Resizing the window moves nothing: the layout follows the screen.
    w->outer()->resize(300, 200);
    flush();
    check();

    // With the condition area kept, the form starts 20 below its designed height of 120.
    w->is_show_head = "1";
    w->dw_condition->Height = 120;
    // Calling resize again lays the strips out anew with the changed header setting.
    w->resize(0, 0, 0);
    EXPECT_EQ(long(w->dw_condition->Height), 120);
    EXPECT_EQ(long(w->dw_freeform->Y), 324);
    EXPECT_EQ(long(w->dw_grid->Y), 1244);
}

// Each of the frame's five menu items opens a new sheet in its mode, which becomes the active
// sheet with one row.
TEST_F(BrowseTest, MenuOfTheFrameOpensTheSheetsInTheirModes) {
    w_main_quov* frame = shell::open_frame();
    ASSERT_NE(frame, nullptr);
    struct Case {
        const char* item;
        const char* title;
    };
    const Case cases[] = {{"m_item", "商品档案"},
                          {"m_sup", "供应商档案"},
                          {"m_fac", "生产企业档案"},
                          {"m_spjy", "食品检验"},
                          {"m_spin", "进货入库"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        rt::MenuItem* item = frame->menu()->find(c.item);
        ASSERT_NE(item, nullptr);
        item->clicked();
        auto* sheet = dynamic_cast<Sheet*>(frame->GetActiveSheet());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->Title(), rt::String(c.title));
        EXPECT_TRUE(sheet->is_sheet());
        EXPECT_EQ(sheet->dw_grid->RowCount(), 1);
    }
    // Each click adds a sheet rather than reusing one, so all five stay open in the frame.
    EXPECT_EQ(frame->sheets().size(), 5u);
}

}  // namespace

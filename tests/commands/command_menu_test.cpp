// The right-click command menus: which items each class shows, how an item's text becomes a
// command key, and that the command has run on the frame's active sheet when the pop-up returns.
#include <gtest/gtest.h>

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/pub_m_sheet_edit_quov.h"
#include "commands/pub_m_sheet_layout_quov.h"
#include "commands_fixture.h"

namespace {

using Events = std::vector<std::string>;

// The module's frame as the menus find it: a runtime frame of the frame's class name.
class frame_quov : public rt::Frame {
public:
    std::string_view ClassName() const override { return "w_main_quov"; }
};

class CommandMenuTest : public CommandsTest {
protected:
    QPointer<frame_quov> frame;

    void open_frame() { ASSERT_EQ(rt::Open(frame), 1); }
    spy_sheet* open_sheet() {
        QPointer<spy_sheet> s;
        EXPECT_EQ(rt::OpenSheet(s, frame.data()), 1);
        return s.data();
    }
    // Pops the menu's m_edit up, choosing `choice` ("" dismisses); answers the shown item texts.
    std::string pop(pub_m_sheet_command_quov& menu, const std::string& choice) {
        dialogs_.popup_choices.push_back(choice);
        EXPECT_EQ(menu.m_edit->PopMenu(100, 200), 1);
        return dialogs_.calls().empty() ? std::string() : dialogs_.calls().back().text;
    }
};

TEST_F(CommandMenuTest, EachClassShowsItsOwnItems) {
    pub_m_sheet_edit_quov edit;
    pub_m_sheet_layout_quov layout;
    EXPECT_EQ(edit.Text().str(), "pub_m_sheet_edit_quov");
    EXPECT_EQ(layout.Text().str(), "pub_m_sheet_layout_quov");
    EXPECT_EQ(pop(edit, ""), "查找(&F)\tCtrl+F");
    EXPECT_EQ(pop(layout, ""), "版面设计(&D)\n输出到EXCEL(&E)");
    EXPECT_EQ(edit.m_find->Shortcut, 326);

    // Same tree in both: fifteen items under m_edit, hidden ones keeping text and shortcut.
    for (pub_m_sheet_command_quov* m :
         {static_cast<pub_m_sheet_command_quov*>(&edit), static_cast<pub_m_sheet_command_quov*>(&layout)}) {
        ASSERT_EQ(m->Item().size(), 1u);
        EXPECT_EQ(m->m_edit->Text().str(), "编辑(&E)");
        EXPECT_EQ(m->m_edit->Item().size(), 15u);
        EXPECT_EQ(m->m_print->Text().str(), "打印(&P)\tCtrl+P");
        EXPECT_EQ(m->m_print->Shortcut, 336);
        EXPECT_EQ(m->m_insert->Shortcut, 301);
        EXPECT_EQ(m->m_delete->Shortcut, 302);
        EXPECT_EQ(m->m_sort->Text().str(), "排序(S)\tCtrl+S");
    }
}

TEST_F(CommandMenuTest, TextsBecomeCommandKeysOnTheActiveSheet) {
    open_frame();
    spy_sheet* sheet = open_sheet();
    struct KeyCase {
        std::optional<const char*> text;  // nullopt: a null text
        Events reached;
    };
    const std::vector<KeyCase> cases = {
        {"打印条码(&T)", {"ue_print_barcode"}},
        {"打印价签(&L)", {"ue_print_label"}},
        {"打印(&P)\tCtrl+P", {"ue_print_only"}},
        {"预览(&V)", {"ue_print"}},
        {"输出到EXCEL(&E)", {"ue_dw_to_excel"}},
        {"输出到excel(&E)", {"ue_dw_to_excel"}},
        {"输出到Excel(", {"ue_dw_to_excel"}},
        {"查找(&F)\tCtrl+F", {"ue_query"}},
        {"增加(&A)\tCtrl+Ins", {"ue_insert"}},
        {"删除(&D)\tCtrl+Del", {"ue_delete"}},
        {"修改(&M)", {"ue_update"}},
        {"审核(&K)", {"ue_approve"}},
        {"筛选(&G)\tCtrl+G", {"ue_filter"}},
        {"排序(S)\tCtrl+S", {"ue_sort"}},
        {"选择时间段(&Q)", {"ue_selectdate"}},
        {"other1()", {"ue_other1"}},
        {"Other4(x)", {"ue_other4"}},
        {"导出(&B)", {"ue_dw_saveas"}},
        {"版面设计(&D)", {"ue_layout_design_quov"}},
        // Only the text before the first "(" counts, whole and exact.
        {"打印条码(a)(b)", {"ue_print_barcode"}},
        {" 打印(&P)", {}},
        {"打印 (&P)", {}},
        {"(&P)", {}},
        {"打印", {}},
        {"", {}},
        {std::nullopt, {}},
        {"编辑(&E)", {}},
    };
    pub_m_sheet_edit_quov menu;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.text ? *c.text : "null");
        sheet->log.clear();
        EXPECT_EQ(menu.mf_triggevent(c.text ? rt::String(*c.text) : rt::String::null()), 1);
        EXPECT_EQ(sheet->log, c.reached);
    }
}

TEST_F(CommandMenuTest, TheCommandGoesToTheSheetActiveNow) {
    open_frame();
    spy_sheet* first = open_sheet();
    spy_sheet* second = open_sheet();
    pub_m_sheet_layout_quov menu;
    menu.mf_triggevent(rt::String("版面设计(&D)"));
    EXPECT_TRUE(first->log.empty());
    EXPECT_EQ(second->log, Events{"ue_layout_design_quov"});

    first->bring_to_front();
    ASSERT_EQ(frame->GetActiveSheet(), first);
    menu.mf_triggevent(rt::String("输出到EXCEL(&E)"));
    EXPECT_EQ(first->log, Events{"ue_dw_to_excel"});
    EXPECT_EQ(second->log, Events{"ue_layout_design_quov"});
}

TEST_F(CommandMenuTest, NoOpenSheetNothingHappens) {
    pub_m_sheet_edit_quov menu;
    // No frame at all, then a frame without sheets.
    EXPECT_EQ(menu.mf_triggevent(rt::String("查找(&F)")), 1);
    open_frame();
    EXPECT_EQ(menu.mf_triggevent(rt::String("查找(&F)")), 1);
    // A sheet open on its own, outside the frame, is not the frame's active sheet.
    spy_sheet* outside = open_spy({});
    EXPECT_EQ(menu.mf_triggevent(rt::String("查找(&F)")), 1);
    EXPECT_TRUE(outside->log.empty());
}

TEST_F(CommandMenuTest, ThePopUpReturnsAfterTheChosenCommandHasRun) {
    open_frame();
    spy_sheet* sheet = open_sheet();

    auto edit = std::make_unique<pub_m_sheet_edit_quov>();
    pop(*edit, "m_find");
    EXPECT_EQ(sheet->log, Events{"ue_query"});
    edit.reset();

    sheet->log.clear();
    auto layout = std::make_unique<pub_m_sheet_layout_quov>();
    pop(*layout, "m_dw_to_excel");
    EXPECT_EQ(sheet->log, Events{"ue_dw_to_excel"});
    pop(*layout, "m_design");
    EXPECT_EQ(sheet->log, (Events{"ue_dw_to_excel", "ue_layout_design_quov"}));

    // Dismissed, or a hidden item asked for: nothing runs.
    sheet->log.clear();
    pop(*layout, "");
    pop(*layout, "m_print");
    EXPECT_TRUE(sheet->log.empty());
}

}  // namespace

// The command menus with the module's own frame: the sheet that w_main_quov reports as active is
// the one that receives the command, whether the item is chosen from the pop-up or its text is
// handed to mf_triggevent directly.
#include <gtest/gtest.h>

#include <QPointer>
#include <string>
#include <vector>

#include "commands/pub_m_sheet_edit_quov.h"
#include "commands/pub_m_sheet_layout_quov.h"
#include "commands_fixture.h"
#include "shell/shell.h"
#include "shell/w_main_quov.h"

namespace {

using Events = std::vector<std::string>;

class ModuleFrameTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        shell::register_classes(app_.registry());
        frame_ = shell::open_frame();
        ASSERT_NE(frame_, nullptr);
        ASSERT_EQ(w_main_quov::global(), frame_);
        dialogs_.clear();
    }
    spy_sheet* open_sheet(const char* title) {
        QPointer<spy_sheet> s;
        EXPECT_EQ(rt::OpenSheetWithParm(s, rt::Parm(rt::String(title)), frame_, 0, 2), 1);
        if (s) s->Title = rt::String(title);
        return s.data();
    }
    w_main_quov* frame_ = nullptr;
};

TEST_F(ModuleFrameTest, TheActiveSheetOfTheModulesFrameReceivesTheCommand) {
    pub_m_sheet_layout_quov menu;
    // No sheet open in the frame yet: nothing to reach.
    EXPECT_EQ(menu.mf_triggevent(rt::String("输出到EXCEL(&E)")), 1);

    spy_sheet* goods = open_sheet("商品档案");
    spy_sheet* query = open_sheet("索证查询");
    ASSERT_EQ(frame_->GetActiveSheet(), query);

    dialogs_.popup_choices.push_back("m_dw_to_excel");
    EXPECT_EQ(menu.m_edit->PopMenu(100, 200), 1);
    EXPECT_EQ(query->log, Events{"ue_dw_to_excel"});
    EXPECT_TRUE(goods->log.empty());

    goods->bring_to_front();
    ASSERT_EQ(frame_->GetActiveSheet(), goods);
    pub_m_sheet_edit_quov edit;
    dialogs_.popup_choices.push_back("m_find");
    EXPECT_EQ(edit.m_edit->PopMenu(100, 200), 1);
    EXPECT_EQ(goods->log, Events{"ue_query"});
    EXPECT_EQ(query->log, Events{"ue_dw_to_excel"});
}

}  // namespace

// The browse sheet's form checks, picture buttons, approval lock, print and column set-up
// hand-over and header sort, reached through the sheet's own controls and events.
#include <gmock/gmock.h>

#include <QPointer>

#include "commands/uo_sheet_toolbar_quov.h"
#include "pictures/pictures.h"
#include "pictures/w_pic_quov.h"
#include "runtime/ui/dw_control.h"
#include "sheet_checks_fixture.h"
#include "sheets/sheets.h"
#include "sheets/w_base_browse_quov.h"
#include "shell/shell.h"

using testing::ElementsAre;

namespace {

// Opens sheets as children of a frame rather than as windows of their own. It adds the shell,
// sheets and pictures classes to what SheetChecksTest registers.
class BrowseHandoverTest : public SheetChecksTest {
protected:
    // The frame opened in SetUp that parents every sheet of a test; null until SetUp runs.
    rt::Frame* frame_ = nullptr;

    void SetUp() override {
        SheetChecksTest::SetUp();
        shell::register_classes(registry_);
        sheets::register_classes(registry_);
        pictures::register_classes(registry_);
        add_module_library_to_controls();
        frame_ = new rt::Frame();
        // ASSERT ends SetUp at once if the frame does not open, so no sheet is opened without a
        // parent.
        ASSERT_EQ(rt::open_window(frame_, nullptr, nullptr, 0), 1);
    }

    // The browse sheet opened in the frame with its mode code, on a pinned screen.
    sheets::w_base_browse_quov* open_sheet(const char* parm) {
        auto* w = new sheets::w_base_browse_quov();
        w->pin_screen_size(QSize(1024, 768));
        app_.message().set(rt::Parm(rt::String(parm)));
        // The frame is passed as both parent and owner, so the sheet opens inside it.
        EXPECT_EQ(rt::open_window(w, frame_, frame_, 0), 1);
        return w;
    }

    // Returns (confirm enabled, save enabled). For example, (false, false) means the toolbar is
    // locked for an approved row.
    static std::pair<bool, bool> lock(const sheets::w_base_browse_quov* w) {
        return {w->uo_1->cb_confirm->Enabled, w->uo_1->cb_save->Enabled};
    }
};

// The cell first holds G009, set without checks, and then G001 is typed over it. G001 already
// exists in sp_t_item_info, so the form's check rejects it: the item keeps G009 and one prompt is
// shown, even though AcceptText still returns 1.
TEST_F(BrowseHandoverTest, FormChecksRunWhenAnEditOfTheFormIsCommitted) {
    exec("insert into sp_t_item_info (item_no, item_name) values ('G001', '纯牛奶')");
    auto* w = open_sheet("B");
    w->dw_freeform->SetItem(1, "item_no", rt::Value("G009"));
    w->dw_freeform->SetColumn("item_no");
    w->dw_freeform->SetText("G001");
    EXPECT_EQ(w->dw_freeform->AcceptText(), 1);
    EXPECT_EQ(w->dw_freeform->GetItemString(1, "item_no").str(), "G009");
    EXPECT_THAT(messages(), ElementsAre("提示: 输入商品编码重复,请重新输入"));
}

TEST_F(BrowseHandoverTest, PictureButtonOpensThePictureWindow) {
    auto* w = open_sheet("I");
    w->dw_freeform->SetItem(1, "item_hg_no", rt::Value("A-12"));
    // A click on the button b_item_hg_no_in in row 1, with the certificate number A-12 already in
    // that row.
    w->dw_freeform->buttonclicked(1, 0, rt::DwObject{"b_item_hg_no_in", "button", "detail"});
    const auto pics = open_of<pictures::w_pic_quov>();
    ASSERT_EQ(pics.size(), 1u);
    // Nothing is stored for the certificate: the window offers its first picture.
    EXPECT_EQ(pics[0]->dw_1->RowCount(), 1);
    EXPECT_EQ(pics[0]->dw_1->GetItemString(1, "pic_no").str(), "A-12");
    EXPECT_EQ(pics[0]->dw_1->GetItemString(1, "pic_type").str(), "item_hgzm");
}

// In receiving mode, scrolling the list to an approved row disables confirm and save, and
// scrolling back re-enables both. In goods mode nothing follows the approve flag.
TEST_F(BrowseHandoverTest, ApprovalLockFollowsTheFormInReceivingModeOnly) {
    using P = std::pair<bool, bool>;
    auto* in = open_sheet("I");
    in->dw_freeform->InsertRow(0);
    in->dw_freeform->SetItem(2, "approve_flag", rt::Value("1"));
    in->dw_grid->ScrollToRow(2);  // the form follows the list
    EXPECT_EQ(lock(in), P(false, false));
    in->dw_grid->ScrollToRow(1);
    EXPECT_EQ(lock(in), P(true, true));

    auto* goods = open_sheet("B");
    goods->dw_freeform->InsertRow(0);
    // Save is switched off by hand first. If goods mode applied the lock, scrolling to the
    // unapproved row 2 would turn it back on; staying false shows that it does not.
    goods->uo_1->cb_save->Enabled = false;
    goods->dw_grid->ScrollToRow(2);
    EXPECT_EQ(goods->uo_1->cb_save->Enabled, false);
}

TEST_F(BrowseHandoverTest, PrintAndColumnSetUpHandTheListOver) {
    auto* w = open_sheet("S");
    std::string parameter;
    dialogs_.response_drivers.push_back(
        [&](rt::Window& d) { parameter = dynamic_cast<support::page_setup_standin&>(d).is_parm.str(); });
    w->TriggerEvent("ue_option");
    // The parameter string is the list's data object, the sheet title and the template name,
    // joined by commas.
    EXPECT_EQ(parameter, "dw_sup_info_grid,供应商档案,默认");

    w->TriggerEvent("ue_print");
    const auto previews = open_of<support::report_preview_standin>();
    ASSERT_EQ(previews.size(), 1u);
    ASSERT_TRUE(previews[0]->str_report.has_value());
    const pub_s_report_quov& r = *previews[0]->str_report;
    EXPECT_EQ(r.rep_type.str(), "单据");
    EXPECT_EQ(r.rep_name.str(), "供应商档案");
    EXPECT_EQ(r.dw_2.data(), w->dw_grid);
    EXPECT_EQ(r.pwin.data(), w);
    EXPECT_EQ(r.sheetname.str(), "供应商档案");
    EXPECT_EQ(r.tempname.str(), "默认");
    // The print text built from the stored layout reaches the report as is_detail_modi_str.
    EXPECT_EQ(r.is_detail_modi_str, w->is_master_mod_str);
}

// Each double click on the supc_no heading toggles the sort direction, starting ascending. The
// arrow object for the current direction must exist, because Describe answers "!" for an object
// that is missing.
TEST_F(BrowseHandoverTest, HeadingDoubleClicksSortTheList) {
    auto* w = open_sheet("S");
    const char* codes[] = {"S2", "S3", "S1"};
    w->dw_grid->SetItem(1, "supc_no", rt::Value(codes[0]));
    // InsertRow(0) appends a row and returns its number, so the rows end up as S2, S3, S1.
    for (int i = 1; i < 3; ++i) w->dw_grid->SetItem(w->dw_grid->InsertRow(0), "supc_no", rt::Value(codes[i]));
    const rt::DwObject heading{"supc_no_t", "text", "header"};
    auto order = [w] {
        std::string out;
        for (long r = 1; r <= w->dw_grid->RowCount(); ++r)
            out += w->dw_grid->GetItemString(r, "supc_no").str();
        return out;
    };
    const char* expected[] = {"S1S2S3", "S3S2S1", "S1S2S3"};
    const char* arrows[] = {"zelmo_sort_a", "zelmo_sort_d", "zelmo_sort_a"};
    for (int i = 0; i < 3; ++i) {
        w->dw_grid->doubleclicked(0, 0, 0, heading);
        EXPECT_EQ(order(), expected[i]);
        EXPECT_NE(w->dw_grid->Describe(std::string(arrows[i]) + ".name"), "!");
    }
}

}  // namespace

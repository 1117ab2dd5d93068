// The frame and its main menu, offscreen: the frame's design, the menu's texts and order, the
// sheets its leaves open with their codes, the window list, and the import window chosen by the
// host's database edition.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "shell/sp_m_frame.h"
#include "shell/w_main_quov.h"
#include "shell_fixture.h"

namespace {

using Texts = std::vector<std::string>;

// A separator is rendered as "-", so a menu can be compared as a plain list of texts.
std::string text(const QAction* a) {
    return a->isSeparator() ? "-" : a->text().toStdString();
}

class FrameMenu : public ShellTest {
protected:
    w_main_quov* frame_ = nullptr;

    // The log is cleared after the frame opens, so each test sees only the statements it causes
    // itself.
    void SetUp() override {
        ShellTest::SetUp();
        frame_ = shell::open_frame();
        ASSERT_NE(frame_, nullptr);
        log_.clear();
    }
    // The frame and every sheet carry their own sp_m_frame copy, so the cast reaches the named
    // items of whichever window is passed.
    static sp_m_frame* menu_of(rt::Window* w) { return static_cast<sp_m_frame*>(w->menu()); }
    static void click(rt::MenuItem* item) { item->action()->trigger(); }
    // Hidden actions are left out, so the list matches what the user sees.
    static Texts drop_down_texts(rt::MenuItem* item) {
        Texts out;
        for (const QAction* a : item->submenu()->actions())
            if (a->isVisible()) out.push_back(text(a));
        return out;
    }
    // The windows opened that are not sheets, apart from the frame.
    std::vector<rt::Window*> own_windows() const {
        std::vector<rt::Window*> out;
        for (rt::Window* w : app_.open_windows())
            if (w != frame_ && !w->is_sheet()) out.push_back(w);
        return out;
    }
};

TEST_F(FrameMenu, FrameIsTheMaximisedSelbrinFrameAndTheGlobalReference) {
    EXPECT_EQ(frame_->Title().str(), "Selbrin");
    EXPECT_EQ(frame_->WindowState(), rt::WindowState::Maximized);
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(frame_->type(), rt::WindowType::MDI);
    EXPECT_EQ(w_main_quov::global(), frame_);
    // The frame's menu object reports its text as "m_frame".
    EXPECT_EQ(frame_->menu()->Text().str(), "m_frame");
    // Opening the frame installed the module's tables.
    EXPECT_EQ(column("SELECT count(*) FROM sys_t_dbobj_verinfo"), Texts{"9"});
    // Opening it again brings the same frame forward.
    EXPECT_EQ(shell::open_frame(), frame_);
}

TEST_F(FrameMenu, MenuHasThreeDropDownsWithTheirLeavesInOrder) {
    Texts bar;
    for (const QAction* a : frame_->menu_bar()->actions()) bar.push_back(text(a));
    EXPECT_EQ(bar, (Texts{"基础资料", "日常业务", "报表"}));

    sp_m_frame* m = menu_of(frame_);
    EXPECT_EQ(drop_down_texts(m->m_bs), (Texts{"商品档案", "供应商档案", "生产厂家档案", "外部资料导入"}));
    EXPECT_EQ(drop_down_texts(m->m_yw), (Texts{"食品检验", "进货入库"}));
    EXPECT_EQ(drop_down_texts(m->m_rp), (Texts{"索证查询", "索票查询", "进货验收查询", "商品证件查询",
                                               "供应商证件查询", "卫生许可证到期报警", "营业执照到期报警"}));
    // No separators, shortcuts, help texts or buttons; every item visible and enabled.
    for (rt::MenuItem* top : m->Item()) {
        // Each leaf is checked with no shortcut, micro-help or toolbar name, visible, enabled and
        // without sub-items.
        for (rt::MenuItem* leaf : top->Item()) {
            SCOPED_TRACE(leaf->name());
            EXPECT_EQ(leaf->Shortcut(), 0);
            EXPECT_TRUE(leaf->MicroHelp().str().empty());
            EXPECT_TRUE(leaf->ToolbarItemName().str().empty());
            EXPECT_TRUE(leaf->Visible());
            EXPECT_TRUE(leaf->Enabled());
            EXPECT_TRUE(leaf->Item().empty());
        }
    }
    // The menu defines no toolbars.
    EXPECT_TRUE(m->toolbars().empty());
}

TEST_F(FrameMenu, EverySheetLeafOpensANewSheetWithItsExactCode) {
    struct Case {
        const char* leaf;
        std::string_view sheet_class;
        const char* code;
    };
    const Case cases[] = {
        {"m_item", "w_base_browse_quov", "B"},        {"m_sup", "w_base_browse_quov", "S"},
        {"m_fac", "w_base_browse_quov", "F"},         {"m_spjy", "w_base_browse_quov", "J"},
        {"m_spin", "w_base_browse_quov", "I"},        {"m_rp_sz", "w_master_query_quov", "SZ"},
        {"m_rp_sp", "w_master_query_quov", "SP"},     {"m_rp_spin", "w_master_query_quov", "JH"},
        {"m_rp_spzj", "w_master_query_quov", "SPZJ"}, {"m_rp_sup", "w_master_query_quov", "GYS"},
        {"m_rp_wss", "w_master_query_quov", "WSS"},   {"m_rp_yyzz", "w_master_query_quov", "yyzz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        // The message parameter is set to a stale value before each click, so the sheet must take
        // its code from the click and not from a leftover message.
        rt::message().StringParm = "stale";
        const auto before = frame_->sheets();
        click(menu_of(frame_)->find(c.leaf));

        const auto after = frame_->sheets();
        ASSERT_EQ(after.size(), before.size() + 1);
        auto* sheet = dynamic_cast<support::placeholder_sheet*>(after.back());
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->ClassName(), c.sheet_class);
        EXPECT_EQ(sheet->is_parm, rt::String(c.code));
        EXPECT_EQ(sheet->Title().str(), std::string(c.sheet_class) + " " + c.code);
        EXPECT_EQ(sheet->sheet_frame(), frame_);
        EXPECT_EQ(frame_->GetActiveSheet(), sheet);
        EXPECT_EQ(sheet->WindowState(), rt::WindowState::Maximized);
        // A sheet leaf opens only the sheet, and no other window.
        EXPECT_TRUE(own_windows().empty());
    }
    // All twelve clicks together raise no dialog.
    EXPECT_TRUE(dialogs_.calls().empty());
}

TEST_F(FrameMenu, TwoClicksGiveTwoSheetsBothListedAtTheEndOfDailyWork) {
    click(menu_of(frame_)->m_item);
    rt::Window* first = frame_->GetActiveSheet();
    ASSERT_NE(first, nullptr);
    // The second click comes from the active sheet's own copy of the menu, and still opens in the
    // frame beside it.
    click(menu_of(first)->m_item);
    rt::Window* second = frame_->GetActiveSheet();
    // The frame lists its sheets in the order they were opened.
    ASSERT_EQ(frame_->sheets(), (std::vector<rt::Window*>{first, second}));
    EXPECT_NE(first, second);
    EXPECT_EQ(second->sheet_frame(), frame_);

    // The menu bar shows the active sheet's menu, with the window list at the end of "日常业务".
    Texts bar;
    for (const QAction* a : frame_->menu_bar()->actions()) bar.push_back(text(a));
    EXPECT_EQ(bar, (Texts{"基础资料", "日常业务", "报表"}));
    // The window list follows a separator and shows each sheet's title in opening order, so two
    // sheets with the same title appear twice.
    EXPECT_EQ(drop_down_texts(menu_of(second)->m_yw),
              (Texts{"食品检验", "进货入库", "-", "w_base_browse_quov B", "w_base_browse_quov B"}));
    // The report drop-down still holds only its seven leaves; the window list goes under "日常业务"
    // only.
    EXPECT_EQ(drop_down_texts(menu_of(second)->m_rp).size(), 7u);

    // A query opened from a sheet's menu joins the list.
    click(menu_of(second)->m_rp_yyzz);
    EXPECT_EQ(frame_->sheets().size(), 3u);
    EXPECT_EQ(drop_down_texts(menu_of(frame_->GetActiveSheet())->m_yw),
              (Texts{"食品检验", "进货入库", "-", "w_base_browse_quov B", "w_base_browse_quov B",
                     "w_master_query_quov yyzz"}));
}

// The logged query trims the value, lower-cases it and turns NULL into ''. Characters 7 to 9 then
// choose the window: "  V8.0.0ADV " becomes "v8.0.0adv", whose "adv" picks the _adv window.
// "v8.0.0st" has no ninth character, so it gets the base window.
TEST_F(FrameMenu, ImportWindowFollowsTheDatabaseEdition) {
    struct Case {
        const char* name;
        bool row;
        rt::String value;
        std::string_view window;
    };
    const Case cases[] = {
        {"advanced, padded and upper case", true, "  V8.0.0ADV ", "w_interface_quov_adv"},
        {"standard, mixed case", true, "V8.0.0Std", "w_interface_quov_std"},
        {"only characters 7 to 9 count", true, "v8.0.0std_1", "w_interface_quov_std"},
        {"seven characters", true, "v8.0.0s", "w_interface_quov"},
        {"eight characters", true, "v8.0.0st", "w_interface_quov"},
        {"six characters", true, "v8.0.0", "w_interface_quov"},
        {"an edition without a window", true, "v8.0.0pro", "w_interface_quov"},
        {"empty value", true, "", "w_interface_quov"},
        {"NULL value", true, rt::String(), "w_interface_quov"},
        {"no row", false, rt::String(), "w_interface_quov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old row is deleted first, so each case has at most the one row it inserts.
        exec("DELETE FROM sys_t_system WHERE sys_var_id = 'DataBase_Version'");
        if (c.row)
            exec("INSERT INTO sys_t_system (sys_var_id, sys_var_value) VALUES ('DataBase_Version', ?)",
                 {c.value});
        // The log is cleared after the setup statements, so only the click's single query is
        // compared.
        log_.clear();

        click(menu_of(frame_)->m_import_quov);

        const auto opened = own_windows();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0]->ClassName(), c.window);
        EXPECT_EQ(opened[0]->type(), rt::WindowType::Main);
        EXPECT_TRUE(frame_->sheets().empty());
        EXPECT_TRUE(dialogs_.calls().empty());
        EXPECT_EQ(
            log_,
            (Texts{"SELECT LOWER ( RTRIM ( LTRIM ( ISNULL ( sys_var_value , '' ) ) ) ) FROM sys_t_system "
                   "WHERE sys_var_id ='DataBase_Version' "}));
        // The window is closed so that the next case starts with no other window open.
        rt::Close(opened[0]);
    }
}

// With the table dropped the edition query fails; the base window still opens and no message is
// shown.
TEST_F(FrameMenu, UnreadableEditionOpensTheBaseImportWindowSilently) {
    exec("DROP TABLE sys_t_system");
    click(menu_of(frame_)->m_import_quov);
    const auto opened = own_windows();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->ClassName(), "w_interface_quov");
    EXPECT_TRUE(dialogs_.calls().empty());
}

TEST_F(FrameMenu, EditionWindowsAreImportWindowsAndTheOddlyNamedOneIsNot) {
    EXPECT_TRUE(registry_.is_a("w_interface_quov_adv", "w_interface_quov"));
    EXPECT_TRUE(registry_.is_a("w_interface_quov_std", "w_interface_quov"));
    // A class whose name only starts with the standard window's name is not registered as an
    // import window.
    EXPECT_FALSE(registry_.is_a("w_interface_quov_std_1", "w_interface_quov"));
}

// The installer's failures are shown, and the frame opens all the same.
class FrameOverBrokenDatabase : public ShellTest {};

TEST_F(FrameOverBrokenDatabase, FrameOpensAfterTheInstallerReportedItsFailure) {
    // An index already using the name sp_t_pic_info on another table makes the installer fail when
    // the frame opens.
    exec("CREATE TABLE t_blocker (a int NULL)");
    exec("CREATE INDEX sp_t_pic_info ON t_blocker (a)");

    w_main_quov* frame = shell::open_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(rt::IsValid(frame));
    EXPECT_TRUE(frame->isVisible());
    Texts kinds;
    for (const auto& c : dialogs_.calls()) kinds.push_back(c.kind + " " + c.title);
    // The failure shows as a beep, followed by a message box titled "食品安全台账".
    EXPECT_EQ(kinds, (Texts{"beep ", "messagebox 食品安全台账"}));
    // The menu works.
    static_cast<sp_m_frame*>(frame->menu())->m_fac->action()->trigger();
    EXPECT_EQ(frame->sheets().size(), 1u);
}

}  // namespace

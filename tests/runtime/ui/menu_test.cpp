// Menus: the pop-up returns after the chosen item's script, toolbar buttons follow their own
// visibility, stock pictures, the frame's status line.
#include "runtime/ui/menu.h"

#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "runtime/ui/controls.h"
#include "runtime/ui/stock.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// Shared log for w_designer and m_design_t, which hold no pointer to a test's Log of their own.
// Each test points it at its local Log before any menu or window runs, and sets it back to nullptr
// at the end. These classes may run only while a test has set it.
Log* g_log = nullptr;

// A response window whose open and close events only note themselves in g_log and answer 0.
// Between them, the first test's log shows the driver's "person answers" line.
class w_designer : public Response {
public:
    long open() override {
        g_log->push_back("designer open");
        return 0;
    }
    long close() override {
        g_log->push_back("designer close");
        return 0;
    }
};

// A right-click menu whose item opens a response window and then notes its answer.
class pub_m_layout : public Menu {
public:
    // Item whose clicked opens w_designer through a fresh QPointer. Open returns only after that
    // window has closed, so the next line reads the answer CloseWithReturn left in
    // message().StringParm, for example "1".
    struct m_design_t : MenuItem {
        using MenuItem::MenuItem;
        long clicked() override {
            QPointer<w_designer> w;
            Open(w);
            g_log->push_back("clicked end, answer " + message().StringParm.str());
            return 0;
        }
    };
    // Builds one drop-down, m_edit, under the menu, with three items. m_insert is hidden, so a
    // pop-up of m_edit offers only m_design and m_excel.
    pub_m_layout() {
        Text = "pub_m_sheet_layout_quov";
        m_edit = new MenuItem(this, "m_edit");
        m_edit->Text = "编辑(&E)";
        m_insert = new MenuItem(m_edit, "m_insert");
        m_insert->Text = "增加(&A)\tCtrl+Ins";
        m_insert->Shortcut = 301;
        m_insert->Visible = false;
        m_design = new m_design_t(m_edit, "m_design");
        m_design->Text = "版面设计(&D)";
        m_excel = new MenuItem(m_edit, "m_dw_to_excel");
        m_excel->Text = "输出到EXCEL(&E)";
    }
    MenuItem* m_edit;
    MenuItem* m_insert;
    MenuItem* m_design;
    MenuItem* m_excel;
};

// Expected order: the item's script opens the designer, the queued driver answers and closes it,
// clicked logs the answer, and only then does PopMenu return.
TEST_F(UiTest, PopMenuReturnsAfterTheChosenItemsScriptAndTheDialogItOpened) {
    Log log;
    g_log = &log;
    // Each PopMenu consumes the next queued choice, named by item; the driver queue answers the
    // response window the item opens.
    dialogs.popup_choices.push_back("m_design");
    dialogs.response_drivers.push_back([](Window& w) {
        g_log->push_back("person answers");
        CloseWithReturn(&w, String("1"));
    });
    {
        // The inner scope ends the menu's life before the log is compared.
        pub_m_layout lm_edit;
        lm_edit.m_edit->PopMenu(100, 200);
        log.push_back("PopMenu returned");
    }
    EXPECT_EQ(log, (Log{"designer open", "person answers", "designer close", "clicked end, answer 1",
                        "PopMenu returned"}));
    // Only the visible items were offered.
    ASSERT_EQ(dialogs.calls().front().kind, "popup");
    // The offered texts are joined with newlines. The hidden m_insert does not appear, and neither
    // does the drop-down itself.
    EXPECT_EQ(dialogs.calls().front().text, "版面设计(&D)\n输出到EXCEL(&E)");
    g_log = nullptr;
}

// Two PopMenu calls consume the two choices in order. The first, an empty name, acts as a
// dismissal. The second names m_insert, which is hidden. Neither may run a clicked script, so the
// log stays empty.
TEST_F(UiTest, DismissedOrHiddenPopupChoiceRunsNothing) {
    Log log;
    g_log = &log;
    pub_m_layout m;
    m.m_insert->extend_event("clicked", [&] { log.push_back("insert"); });
    dialogs.popup_choices = {"", "m_insert"};
    m.m_edit->PopMenu(0, 0);
    m.m_edit->PopMenu(0, 0);
    EXPECT_TRUE(log.empty());
    g_log = nullptr;
}

// A preview-style menu: one drop-down whose items also make the toolbar.
class m_preview : public Menu {
public:
    // The items under ms_report cover the four combinations of menu visibility and toolbar button
    // that the loop in the toolbar test checks. ms_pinprint has no ToolbarItemName, and ms_sort
    // hides both.
    m_preview() {
        ms_report = new MenuItem(this, "ms_report");
        ms_report->Text = "打印设置(&S)";
        ms_print = new MenuItem(ms_report, "ms_print");
        ms_print->Text = "打印(&P)...";
        ms_print->ToolbarItemName = "Custom074!";
        ms_print->ToolbarItemText = "打印当前报表";
        ms_pinprint = new MenuItem(ms_report, "m_pinprint");
        ms_pinprint->Text = "针打(&D)";
        ms_firstpage = new MenuItem(ms_report, "ms_firstpage");
        ms_firstpage->Text = "第一页(&F)";
        ms_firstpage->MicroHelp = "第一页";
        ms_firstpage->ToolbarItemName = "VCRFirst!";
        ms_firstpage->ToolbarItemText = "第一页";
        ms_firstpage->ToolbarItemSpace = 2;
        ms_firstpage->Visible = false;
        ms_sort = new MenuItem(ms_report, "ms_sort");
        ms_sort->Text = "Sort...";
        ms_sort->ToolbarItemName = "Sort!";
        ms_sort->Visible = false;
        ms_sort->ToolbarItemVisible = false;
    }
    MenuItem *ms_report, *ms_print, *ms_pinprint, *ms_firstpage, *ms_sort;
};

// Each w_preview installs its own m_preview. m() relies on that for its static_cast back from
// menu().
class w_preview : public Sheet {
public:
    w_preview() { set_menu(std::make_unique<m_preview>()); }
    m_preview* m() { return static_cast<m_preview*>(menu()); }
};

TEST_F(UiTest, ItemHiddenInTheMenuKeepsItsToolbarButton) {
    QPointer<Frame> frame;
    Open(frame);
    QPointer<w_preview> w;
    OpenSheet(w, frame);
    int clicks = 0;
    w->m()->ms_firstpage->extend_event("clicked", [&] { ++clicks; });

    const auto bars = w->m()->toolbars();
    ASSERT_EQ(bars.size(), 1u);
    QToolBar* bar = bars[0];
    EXPECT_TRUE(bar->isVisible());  // the active sheet's toolbar shows in the frame

    struct Case {
        MenuItem* item;
        bool in_menu;
        bool button;
    };
    m_preview* m = w->m();
    // Cases are (item, shown in the menu, button shown): print (yes, yes), pinprint (yes, no),
    // firstpage (no, yes) and sort (no, no).
    for (const Case& c : {Case{m->ms_print, true, true}, Case{m->ms_pinprint, true, false},
                          Case{m->ms_firstpage, false, true}, Case{m->ms_sort, false, false}}) {
        SCOPED_TRACE(c.item->name());
        EXPECT_EQ(c.item->action()->isVisible(), c.in_menu);
        // widgetForAction gives null when the bar has no widget for that action, so a missing
        // button counts as not shown.
        QWidget* button = bar->widgetForAction(c.item->tool_action());
        EXPECT_EQ(button != nullptr && button->isVisible(), c.button);
    }
    // The button runs the item's clicked.
    m->ms_firstpage->tool_action()->trigger();
    EXPECT_EQ(clicks, 1);
    // Disabling the item disables its button.
    m->ms_firstpage->Enabled = false;
    EXPECT_FALSE(m->ms_firstpage->tool_action()->isEnabled());
    m->ms_firstpage->tool_action()->trigger();
    EXPECT_EQ(clicks, 1);
    // Showing the sort item's button later puts it on the bar.
    m->ms_sort->ToolbarItemVisible = true;
    // Until the event loop runs, the bar may not have laid out or shown the new button.
    flush();  // the toolbar lays its buttons out when the event loop runs
    EXPECT_TRUE(bar->widgetForAction(m->ms_sort->tool_action())->isVisible());
    // Micro-help goes to the frame's status line.
    m->ms_firstpage->action()->hover();
    EXPECT_EQ(frame->status_bar()->currentMessage(), QStringLiteral("第一页"));
}

// Checked set on a's item must leave the same item of b unchecked, so each window builds its own
// m_preview.
TEST_F(UiTest, TwoWindowsHaveTheirOwnMenuInstances) {
    w_preview a, b;
    a.m()->ms_print->Checked = true;
    EXPECT_TRUE(a.m()->ms_print->action()->isChecked());
    EXPECT_FALSE(b.m()->ms_print->action()->isChecked());
}

TEST_F(UiTest, ShortcutLabelAfterTabAndShortcutKey) {
    pub_m_layout m;
    QAction* a = m.m_insert->action();
    EXPECT_EQ(a->text(), QStringLiteral("增加(&A)\tCtrl+Ins"));
    EXPECT_EQ(a->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
}

// Text "-" turns the action into a separator with empty text, while Text still reads "-". Setting
// real text afterwards turns the same action back into a labelled item.
TEST_F(UiTest, GapItemIsALineWithoutLabelAndKeepsItsText) {
    MenuItem gap(nullptr, "m_gap");
    gap.Text = String("-");
    QAction* a = gap.action();
    EXPECT_TRUE(a->isSeparator());
    EXPECT_TRUE(a->text().isEmpty());  // some styles print a separator's text beside its line
    EXPECT_EQ(gap.Text().str(), "-");
    gap.Text = String("打印(&P)...");
    EXPECT_FALSE(a->isSeparator());
    EXPECT_EQ(a->text(), QStringLiteral("打印(&P)..."));
}

// Each listed name must be known and draw a 24×24 image unlike the one for an unknown name. Lookup
// ignores case, so "vcrfirst!" and "VCRFirst!" draw the same image.
TEST_F(UiTest, StockPicturesAreDrawnAndUnknownNamesShowTheNeutralPicture) {
    const QImage neutral = stock_icon("NoSuchPicture!").pixmap(24, 24).toImage();
    for (const char* name : {"VCRFirst!",
                             "VCRPrior!",
                             "VCRNext!",
                             "VCRLast!",
                             "Sort!",
                             "Exit!",
                             "RunSCC!",
                             "Custom074!",
                             "EditDataFreeform!",
                             "Custom064!",
                             "ScriptYes!",
                             "Custom058!",
                             "HOW!",
                             "Custom029!",
                             "Custom028!",
                             "Custom081!",
                             "ArrangeTables!",
                             "AppIcon!",
                             "BorderNone!",
                             "Border3DRaised!",
                             "Border3DLowered!",
                             "BorderBox!",
                             "BorderShadowBox!",
                             "BorderUnderline!",
                             "BorderResize!"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(is_known_stock_name(name));
        EXPECT_NE(stock_icon(name).pixmap(24, 24).toImage(), neutral);
    }
    EXPECT_FALSE(is_known_stock_name("NoSuchPicture!"));
    // Names differ in case in the designs; both spellings give the same picture.
    EXPECT_EQ(stock_icon("vcrfirst!").pixmap(24, 24).toImage(),
              stock_icon("VCRFirst!").pixmap(24, 24).toImage());
}

}  // namespace
}  // namespace rt::test

// The preview menu's tree as built: the drop-down's entries, the toolbar's buttons with their gaps,
// the item table, and each menu keeping its own item states.
#include "report/pagesetup/preview_menu_tree.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <string>
#include <vector>

#include "runtime/ui/ui_fixture.h"

namespace {

using pagesetup::preview_menu_tree;

// Toolbar pictures come through the runtime's context.
class PreviewMenuTreeTest : public rt::test::UiTest {};

// Converts an action's text to a std::string so it can be compared directly with the UTF-8
// literals in the expectations below.
std::string text(const QAction* a) {
    return a->text().toStdString();
}

// The entries a person sees in the drop-down, separators as "-", a ticked entry with "[x] ".
std::vector<std::string> shown_entries(preview_menu_tree& m) {
    std::vector<std::string> out;
    for (QAction* a : m.ms_report->submenu()->actions()) {
        // Hidden actions are dropped, separators included. ms_sep1 is hidden, so only one "-"
        // (from ms_sep) stands between 页面设置... and the rulers entry.
        if (!a->isVisible()) continue;
        if (a->isSeparator()) {
            out.push_back("-");
            continue;
        }
        out.push_back((a->isChecked() ? "[x] " : "") + text(a));
    }
    return out;
}

// The toolbar's visible buttons in order, a gap in front shown as "|".
std::vector<std::string> shown_buttons(preview_menu_tree& m) {
    std::vector<std::string> out;
    // Every check here reads only the first bar; the EXPECT_EQ records a failure if the tree
    // builds a different number of bars.
    const auto bars = m.toolbars();
    EXPECT_EQ(bars.size(), 1u);
    bool gap = false;
    for (QAction* a : bars.at(0)->actions()) {
        if (a->isSeparator()) {
            // A hidden separator clears the pending gap, so only a separator that is actually
            // shown puts "|" in front of the next button.
            gap = a->isVisible();
            continue;
        }
        if (!a->isVisible()) {
            // A gap waiting in front of a hidden button is discarded, not carried over to the next
            // shown button.
            gap = false;
            continue;
        }
        out.push_back((gap ? "|" : "") + text(a));
        // Each gap marks exactly one button.
        gap = false;
    }
    return out;
}

TEST_F(PreviewMenuTreeTest, FreshDropDownAndToolbar) {
    preview_menu_tree m;
    ASSERT_NE(m.ms_report, nullptr);
    EXPECT_EQ(m.ms_report->Text().str(), "打印设置(&S)");
    // The top level holds only the drop-down itself; every command sits one level down, under
    // ms_report.
    ASSERT_EQ(m.Item().size(), 1u);
    EXPECT_EQ(m.Item()[0], m.ms_report);
    EXPECT_EQ(shown_entries(m),
              (std::vector<std::string>{"打印并返回(&T)", "针打(&D)", "打印(&P)...", "页面设置...", "-",
                                        "[x] 显示标尺(&R)", "-", "缩小 20%(&I)", "放大 20%(&O)",
                                        "还原100%(&E)", "-", "退出(&C)"}));
    // Button captions come from the items' toolbar text, not their menu text. That is why ms_print
    // appears as 打印当前报表 and the rulers item as 是否显示标尺, both without accelerators.
    EXPECT_EQ(shown_buttons(m),
              (std::vector<std::string>{"打印并返回", "打印当前报表", "页面设置...", "|第一页", "上一页",
                                        "下一页", "最后一页", "|是否显示标尺", "|缩小 20%", "放大 20%",
                                        "还原100%", "|退出"}));
    // No shown entry is disabled (a hidden action counts as disabled in Qt, so only shown ones).
    for (QAction* a : m.ms_report->submenu()->actions()) {
        if (a->isVisible()) {
            EXPECT_TRUE(a->isEnabled()) << text(a);
        }
    }
}

TEST_F(PreviewMenuTreeTest, ItemTable) {
    preview_menu_tree m;
    // One row per expected sub-item, in menu order. Each column is the value the matching accessor
    // must return.
    struct Row {
        const char* name;
        rt::MenuItem* member;
        const char* text;
        const char* microhelp;
        const char* picture;
        const char* tool_text;
        bool visible, tool_visible, checked;
        // Expected ToolbarItemSpace. The rows with 2 are the ones whose buttons show a leading "|"
        // in the fresh toolbar.
        long gap;
    } rows[] = {
        {"ms_printandreturn", m.ms_printandreturn, "打印并返回(&T)", "打印并返回", "RunSCC!", "打印并返回",
         true, true, false, 0},
        {"m_pinprint", m.m_pinprint, "针打(&D)", "", "", "", true, true, false, 0},
        {"ms_print", m.ms_print, "打印(&P)...", "打印当前报表", "Custom074!", "打印当前报表", true, true,
         false, 0},
        {"ms_preview", m.ms_preview, "预览(&V)", "预览", "EditDataFreeform!", "预览", false, false, true, 2},
        {"ms_saveas", m.ms_saveas, "保存为(&S)...", "将报表保存为其他文件", "Custom064!", "保存为...", false,
         false, false, 0},
        {"m_1", m.m_1, "页面设置...", "页面设置...", "ScriptYes!", "页面设置...", true, true, false, 0},
        {"ms_filter", m.ms_filter, "Filter...", "", "Custom058!", "Filter...", false, false, false, 2},
        {"ms_sort", m.ms_sort, "Sort...", "", "Sort!", "Sort...", false, false, false, 0},
        {"ms_-", m.ms_sep, "-", "", "", "", true, true, false, 0},
        {"ms_firstpage", m.ms_firstpage, "第一页(&F)", "第一页", "VCRFirst!", "第一页", false, true, false,
         2},
        {"ms_previouspage", m.ms_previouspage, "上一页(&U)", "上一页", "VCRPrior!", "上一页", false, true,
         false, 0},
        {"ms_nextpage", m.ms_nextpage, "下一页(&N)", "下一页", "VCRNext!", "下一页", false, true, false, 0},
        {"ms_lastpage", m.ms_lastpage, "最后一页(&L)", "最后一页", "VCRLast!", "最后一页", false, true, false,
         0},
        {"ms_-1", m.ms_sep1, "-", "", "", "", false, true, false, 0},
        {"ms_rulers", m.ms_rulers, "显示标尺(&R)", "是否显示标尺(&B)", "HOW!", "是否显示标尺", true, true,
         true, 2},
        {"m_-i", m.m_sep_i, "-", "", "", "", true, true, false, 0},
        {"ms_zoomin", m.ms_zoomin, "缩小 20%(&I)", "缩小 20%", "Custom029!", "缩小 20%", true, true, false,
         2},
        {"ms_zoomout", m.ms_zoomout, "放大 20%(&O)", "放大 20%", "Custom028!", "放大 20%", true, true, false,
         0},
        {"m_100%o", m.m_100o, "还原100%(&E)", "还原100%", "Custom081!", "还原100%", true, true, false, 0},
        {"ms_-2", m.ms_sep2, "-", "", "", "", true, true, false, 0},
        {"m_close", m.m_close, "退出(&C)", "退出", "Exit!", "退出", true, true, false, 2},
    };
    // Equal counts make row k line up with Item()[k]. An extra or missing item fails here instead
    // of shifting every later comparison.
    ASSERT_EQ(m.ms_report->Item().size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const Row& r = rows[k];
        // Puts the row's name on any failure reported inside this loop iteration.
        SCOPED_TRACE(r.name);
        rt::MenuItem* i = m.ms_report->Item()[k];
        EXPECT_EQ(i, r.member);
        EXPECT_EQ(i->name(), r.name);
        // Looking an item up by its name must return the same object that sits in the table.
        EXPECT_EQ(m.find(r.name), i);
        EXPECT_EQ(i->Text().str(), r.text);
        EXPECT_EQ(i->MicroHelp().str(), r.microhelp);
        EXPECT_EQ(i->ToolbarItemName().str(), r.picture);
        EXPECT_EQ(i->ToolbarItemText().str(), r.tool_text);
        EXPECT_EQ(i->Visible(), r.visible);
        EXPECT_EQ(i->ToolbarItemVisible(), r.tool_visible);
        EXPECT_EQ(i->Checked(), r.checked);
        // Properties shared by every item are checked here rather than stored as columns: enabled,
        // no shortcut, bar index 0, and no sub-items.
        EXPECT_TRUE(i->Enabled());
        EXPECT_EQ(i->ToolbarItemSpace(), r.gap);
        EXPECT_EQ(i->Shortcut(), 0);
        EXPECT_EQ(i->ToolbarItemBarIndex(), 0);
        EXPECT_TRUE(i->Item().empty());
    }
}

TEST_F(PreviewMenuTreeTest, EachMenuKeepsItsOwnStates) {
    preview_menu_tree a;
    preview_menu_tree b;
    a.ms_rulers->Checked = false;
    a.ms_filter->Visible = true;
    a.ms_filter->ToolbarItemVisible = true;
    // b was built separately and keeps its defaults, so these states belong to each tree and are
    // not shared between instances.
    EXPECT_TRUE(b.ms_rulers->Checked());
    EXPECT_FALSE(b.ms_filter->Visible());
    // In a, Filter now shows up after 页面设置..., and the rulers entry loses its "[x] " because it
    // was unticked.
    EXPECT_EQ(shown_entries(a),
              (std::vector<std::string>{"打印并返回(&T)", "针打(&D)", "打印(&P)...", "页面设置...",
                                        "Filter...", "-", "显示标尺(&R)", "-", "缩小 20%(&I)", "放大 20%(&O)",
                                        "还原100%(&E)", "-", "退出(&C)"}));
    const auto buttons = shown_buttons(a);
    // Guards the index below so a short list fails cleanly instead of reading past its end.
    ASSERT_GE(buttons.size(), 4u);
    // ms_filter's gap of 2 puts "|" in front of its button. The button lands fourth, after the
    // three print and page set-up buttons.
    EXPECT_EQ(buttons[3], "|Filter...");
    // b still shows the twelve buttons of a fresh tree.
    EXPECT_EQ(shown_buttons(b).size(), 12u);
}

}  // namespace

/*
 * Builds the preview menu's item tree from a constant table. The constructor creates the drop-down
 * ms_report, then creates one item under it for each row of kItems and stores each item in the
 * member pointer at the same position. The table and the member list must keep the same order, and
 * the static_asserts only catch a difference in length, not two swapped entries. build writes only
 * what a row sets, so every other property keeps the runtime's initial value.
 */
#include "report/pagesetup/preview_menu_tree.h"

#include <iterator>

namespace pagesetup {

namespace {

// One sub-item as built. nullptr: the property is left at the runtime's initial value.
struct Design {
    // The item's runtime name; separators get distinct names such as "ms_-1".
    const char* name;
    const char* text;
    const char* microhelp;
    // The toolbar picture; with none, the item gets no ToolbarItemName.
    const char* picture;
    const char* tool_text;
    // visible and tool_visible work independently, so the page rows (false, true) show only as
    // toolbar buttons.
    bool visible;
    bool tool_visible;
    bool checked;
    // True sets ToolbarItemSpace to 2 before the button; false leaves it unset.
    bool gap;
};

// Four page commands are toolbar-only; the preview, save-as, filter and sort items start hidden
// in both places and are switched on by the menu's functions when a caller wants them.
constexpr Design kItems[] = {
    {"ms_printandreturn", "打印并返回(&T)", "打印并返回", "RunSCC!", "打印并返回", true, true, false, false},
    {"m_pinprint", "针打(&D)", nullptr, nullptr, nullptr, true, true, false, false},
    {"ms_print", "打印(&P)...", "打印当前报表", "Custom074!", "打印当前报表", true, true, false, false},
    {"ms_preview", "预览(&V)", "预览", "EditDataFreeform!", "预览", false, false, true, true},
    {"ms_saveas", "保存为(&S)...", "将报表保存为其他文件", "Custom064!", "保存为...", false, false, false,
     false},
    {"m_1", "页面设置...", "页面设置...", "ScriptYes!", "页面设置...", true, true, false, false},
    {"ms_filter", "Filter...", nullptr, "Custom058!", "Filter...", false, false, false, true},
    {"ms_sort", "Sort...", nullptr, "Sort!", "Sort...", false, false, false, false},
    {"ms_-", "-", nullptr, nullptr, nullptr, true, true, false, false},
    {"ms_firstpage", "第一页(&F)", "第一页", "VCRFirst!", "第一页", false, true, false, true},
    {"ms_previouspage", "上一页(&U)", "上一页", "VCRPrior!", "上一页", false, true, false, false},
    {"ms_nextpage", "下一页(&N)", "下一页", "VCRNext!", "下一页", false, true, false, false},
    {"ms_lastpage", "最后一页(&L)", "最后一页", "VCRLast!", "最后一页", false, true, false, false},
    {"ms_-1", "-", nullptr, nullptr, nullptr, false, true, false, false},
    {"ms_rulers", "显示标尺(&R)", "是否显示标尺(&B)", "HOW!", "是否显示标尺", true, true, true, true},
    {"m_-i", "-", nullptr, nullptr, nullptr, true, true, false, false},
    {"ms_zoomin", "缩小 20%(&I)", "缩小 20%", "Custom029!", "缩小 20%", true, true, false, true},
    {"ms_zoomout", "放大 20%(&O)", "放大 20%", "Custom028!", "放大 20%", true, true, false, false},
    {"m_100%o", "还原100%(&E)", "还原100%", "Custom081!", "还原100%", true, true, false, false},
    {"ms_-2", "-", nullptr, nullptr, nullptr, true, true, false, false},
    {"m_close", "退出(&C)", "退出", "Exit!", "退出", true, true, false, true},
};

// Each property is assigned only when its row sets it: a nullptr string or a false flag writes
// nothing. A row can therefore hide or tick an item but never undo those settings.
rt::MenuItem* build(rt::MenuItem* parent, const Design& d) {
    auto* i = new rt::MenuItem(parent, d.name);
    i->Text = rt::String(d.text);
    if (d.microhelp) i->MicroHelp = rt::String(d.microhelp);
    if (d.picture) i->ToolbarItemName = rt::String(d.picture);
    if (d.tool_text) i->ToolbarItemText = rt::String(d.tool_text);
    if (!d.visible) i->Visible = false;
    if (!d.tool_visible) i->ToolbarItemVisible = false;
    if (d.checked) i->Checked = true;
    if (d.gap) i->ToolbarItemSpace = 2L;
    return i;
}

}  // namespace

preview_menu_tree::preview_menu_tree() {
    ms_report = new rt::MenuItem(this, "ms_report");
    ms_report->Text = rt::String("打印设置(&S)");
    ms_report->ToolbarItemBarIndex = 0L;
    // Pointers to the members in kItems' order, so row k's item lands in *members[k]; for example,
    // row 8, "ms_-", ends up in ms_sep.
    rt::MenuItem** members[] = {
        &ms_printandreturn,
        &m_pinprint,
        &ms_print,
        &ms_preview,
        &ms_saveas,
        &m_1,
        &ms_filter,
        &ms_sort,
        &ms_sep,
        &ms_firstpage,
        &ms_previouspage,
        &ms_nextpage,
        &ms_lastpage,
        &ms_sep1,
        &ms_rulers,
        &m_sep_i,
        &ms_zoomin,
        &ms_zoomout,
        &m_100o,
        &ms_sep2,
        &m_close,
    };
    // Ties the table to the 21 members the header declares; a new row needs a new member both here
    // and there.
    static_assert(std::size(kItems) == 21);
    static_assert(std::size(members) == std::size(kItems));
    // Items are created in table order, and that order is the order of the menu entries and
    // toolbar buttons.
    for (std::size_t k = 0; k < std::size(kItems); ++k) *members[k] = build(ms_report, kItems[k]);
}

}  // namespace pagesetup

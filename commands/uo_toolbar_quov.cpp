/*
 * Builds the command strip from two tables and routes its clicks. The constructor creates one
 * picture button per row of the button table, places it by the variant's column and wires its
 * click either to a strip event or to uf_sheet_scroll. It then adds the five hidden host buttons
 * and declares the strip's events by name. Each strip event passes a command code to
 * uf_triggerevent, which finds the code in the command table, asks uf_oper_grant for any right and
 * triggers the mapped event on the parent window. The other uf_ methods switch, relabel or enable
 * buttons through the members, so they need the constructor to have run.
 */
#include "commands/uo_toolbar_quov.h"

#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "framework/oper_grant.h"
#include "host/pub_w_sheetno_input.h"
#include "host/uo_cb.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "runtime/value/color.h"
#include "runtime/value/strings.h"

namespace {

// The strip is designed 8 units taller than a button row (172 against 164). Every picture button
// is 187 wide, which is also the step between neighbouring shown buttons in both layouts: the
// sheet layout runs 0, 187, 375 and so on up to 1312.
constexpr long kStripWidth = 3406;
constexpr long kStripDesignedHeight = 172;
constexpr long kButtonRowHeight = 164;
constexpr long kPictureButtonWidth = 187;

// Where a picture button sits in one variant. Hidden buttons are also disabled.
struct Place {
    // The left edge within the strip. Most hidden buttons are parked at 2683 (sheet) or 1943
    // (report), beyond the last shown button.
    long x;
    bool shown;
    // These three flags are off unless a row sets them; pb_refresh and cb_exit of the report
    // layout are the only default and cancel buttons.
    bool original_size = false;
    bool is_default = false;
    bool is_cancel = false;
};

struct PictureButtonDesign {
    // Pointer to the strip's field that receives the created button, so that one loop fills all
    // sixteen members.
    rt::PictureButton* uo_toolbar_quov::*member;
    const char* name;
    const char* picture;
    const char* disabled;  // "" for none: the picture greyed
    int tab_order;
    const char* meaning;  // the tooltip when the installation has no picture of its own
    // Each row sets exactly one of event and scroll, and the constructor wires the click by
    // whichever one is set.
    const char* event;    // the strip's event a click triggers, or nullptr for a scroll button
    const char* scroll;   // the direction word of a scroll button
    Place sheet, report;
};

constexpr bool kShown = true;
constexpr bool kHidden = false;

// In creation order.
// clang-format off
const std::array<PictureButtonDesign, 16> kPictureButtons = {{
    {&uo_toolbar_quov::pb_refresh, "pb_refresh", "bitmap\\refresh_rp.bmp", "", 140, "刷新", "ue_refresh", nullptr,
     {562, kShown}, {5, kShown, false, true, false}},
    {&uo_toolbar_quov::cb_last, "cb_last", "bitmap\\last.bmp", "bitmap\\last1.bmp", 130, "末单", nullptr, "last",
     {2683, kHidden}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_next, "cb_next", "bitmap\\next.bmp", "bitmap\\next1.bmp", 120, "下一单", nullptr, "next",
     {2683, kHidden}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_prior, "cb_prior", "bitmap\\prior.bmp", "bitmap\\prior1.bmp", 140, "上一单", nullptr,
     "back", {2683, kHidden}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_first, "cb_first", "bitmap\\first.bmp", "bitmap\\first1.bmp", 110, "首单", nullptr,
     "first", {2683, kHidden, true}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_browse, "cb_browse", "bitmap\\sheet.bmp", "bitmap\\sheet1.bmp", 80, "浏览", "ue_browse",
     nullptr, {1842, kHidden}, {960, kHidden}},
    {&uo_toolbar_quov::cb_sheet, "cb_sheet", "bitmap\\sheet_e.bmp", "bitmap\\sheet_d.bmp", 60, "单据", "ue_sheet",
     nullptr, {2683, kHidden}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_detail, "cb_detail", "bitmap\\detail.bmp", "bitmap\\detail1.bmp", 90, "明细",
     "ue_detail", nullptr, {2683, kHidden}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_select, "cb_select", "bitmap\\item.bmp", "bitmap\\item1.bmp", 100, "选择", "ue_select",
     nullptr, {2683, kHidden}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_setup, "cb_setup", "bitmap\\setup_e.bmp", "bitmap\\setup_d.bmp", 150, "栏目设置",
     "ue_setup", nullptr, {937, kShown}, {375, kShown}},
    {&uo_toolbar_quov::cb_preview, "cb_preview", "bitmap\\print.bmp", "bitmap\\print1.bmp", 160, "打印预览",
     "ue_preview", nullptr, {750, kShown}, {187, kShown}},
    {&uo_toolbar_quov::cb_exit, "cb_exit", "bitmap\\exit.bmp", "bitmap\\exit1.bmp", 50, "退出", "ue_exit", nullptr,
     {1125, kShown}, {562, kShown, false, false, true}},
    {&uo_toolbar_quov::cb_confirm, "cb_confirm", "bitmap\\confirm.bmp", "bitmap\\confirm1.bmp", 40, "审核",
     "ue_confirm", nullptr, {1312, kShown}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_save, "cb_save", "bitmap\\save.bmp", "bitmap\\save1.bmp", 30, "保存", "ue_save", nullptr,
     {375, kShown}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_delete, "cb_delete", "bitmap\\del.bmp", "bitmap\\del1.bmp", 20, "删除", "ue_delsheet",
     nullptr, {187, kShown, true}, {1943, kHidden}},
    {&uo_toolbar_quov::cb_add, "cb_add", "bitmap\\add.bmp", "bitmap\\add1.bmp", 10, "新增", "ue_new", nullptr,
     {0, kShown, true}, {1943, kHidden, true}},
}};
// clang-format on

// The command table of the dispatcher, in the order the codes are tried. Right 0: none asked.
struct ToolCommand {
    const char* key;
    int right;
    const char* event;  // nullptr: the variant's approve event
};

// Worked mapping: the strip's ue_preview sends "PREVIEW", which reaches the window's ue_print,
// while ue_print sends "PRINT", which reaches ue_print_only. "EXIT" reaches ue_close without
// asking for any right.
const std::array<ToolCommand, 15> kToolCommands = {{
    {"NEW", framework::kRightNew, "ue_new"},
    {"DELSHEET", framework::kRightDelete, "ue_delsheet"},
    {"SAVE", framework::kRightModify, "ue_save"},
    {"EXIT", 0, "ue_close"},
    {"PREVIEW", framework::kRightPrint, "ue_print"},
    {"PRINT", framework::kRightPrint, "ue_print_only"},
    {"CONFIRM", framework::kRightApprove, nullptr},
    {"BROWSE", 0, "ue_other1"},
    {"SELECT", 0, "ue_other2"},
    {"SHEET", 0, "ue_sheet"},
    {"FORMULA", 0, "ue_formula"},
    {"ADDCOLUMN", 0, "ue_addcolumn"},
    {"UE_DETAIL", 0, "ue_detail"},
    {"UE_REFRESH", 0, "ue_refresh"},
    {"SETUP", 0, "ue_option"},
}};

// Shared set-up for a host button: a 265 by 96 box at (x, y), hidden. The label is set only when
// one is given; cb_help passes none, so its Text is left as it was.
void design_host_button(uo_cb* b, long x, long y, const char* text) {
    b->place(x, y, 265, 96);
    if (text) b->Text = rt::String(text);
    b->Visible = false;
}

}  // namespace

uo_toolbar_quov::uo_toolbar_quov(rt::Container* parent, std::string name, Variant variant)
    : rt::UserObject(parent, std::move(name)), variant_(variant) {
    // Width and the designed height are set first; the constructor event later shrinks Height to
    // one button row.
    Width = kStripWidth;
    Height = kStripDesignedHeight;
    BackColor = static_cast<long>(rt::color::kButtonFaceAlt);

    // Picture paths resolve against the parent window's context, or against the application's when
    // the strip has no window.
    rt::Window* w = parent_window();
    const rt::AppContext& ctx = w ? w->context() : rt::app();

    for (const PictureButtonDesign& d : kPictureButtons) {
        auto* b = new rt::PictureButton(this, d.name);
        // The button is created with the strip as its parent and stored in the member that the row
        // names.
        this->*d.member = b;
        // Example: cb_confirm takes {1312, shown} on a sheet strip, but {1943, hidden} on a report
        // strip, where it is also disabled.
        const Place& at = variant == Variant::Sheet ? d.sheet : d.report;
        b->place(at.x, 0, kPictureButtonWidth, kButtonRowHeight);
        b->Text = rt::String("");
        b->set_font(QStringLiteral("宋体"), -9, 400, rt::kGb2312);
        b->OriginalSize = at.original_size;
        b->PictureName = rt::String(d.picture);
        b->DisabledName = rt::String(d.disabled);
        b->Default = at.is_default;
        b->Cancel = at.is_cancel;
        if (!at.shown) {
            b->Visible = false;
            b->Enabled = false;
        }
        // Without the installation's picture the button shows the program's own; its meaning
        // then goes in the tooltip.
        if (!QFileInfo::exists(ctx.resolve_path(d.picture))) b->setToolTip(QString::fromUtf8(d.meaning));
        // Example: clicking cb_delete fires the strip's "ue_delsheet", whose handler sends
        // "DELSHEET" to uf_triggerevent.
        if (d.event) {
            const std::string event = d.event;
            b->extend_event("clicked", [this, event] { TriggerEvent(event); });
        } else {
            const rt::String word = rt::String(d.scroll);
            // The four scroll buttons send their word straight to uf_sheet_scroll, so they bypass
            // the command table and its rights checks.
            b->extend_event("clicked", [this, word] { uf_sheet_scroll(word); });
        }
        b->TabOrder = d.tab_order;
    }

    // The host buttons come after the sixteen picture buttons in control order. Only cb_addcolumn,
    // cb_other2 and cb_other3 get a click handler here.
    cb_formula = new uo_cb_formula(this, "cb_formula");
    design_host_button(cb_formula, 1650, 236, "formula");
    cb_formula->Tag = rt::String("编辑当前界面的有关信息");
    cb_formula->TabOrder = 180;

    cb_addcolumn = new uo_cb(this, "cb_addcolumn");
    design_host_button(cb_addcolumn, 1641, 356, "增加列");
    cb_addcolumn->extend_event("clicked", [this] { TriggerEvent("ue_addcolumn"); });
    cb_addcolumn->TabOrder = 170;

    cb_other3 = new uo_cb(this, "cb_other3");
    design_host_button(cb_other3, 1637, 528, "CC(&3)");
    cb_other3->extend_event("clicked", [this] { TriggerEvent("ue_other3"); });
    cb_other3->TabOrder = 210;

    cb_other2 = new uo_cb_setup(this, "cb_other2");
    design_host_button(cb_other2, 1637, 424, "BB(&2)");
    cb_other2->extend_event("clicked", [this] { TriggerEvent("ue_other2"); });
    cb_other2->TabOrder = 200;

    cb_help = new uo_cb_help(this, "cb_help");
    // cb_help keeps its existing text and starts disabled; uf_cb_enabled with 10 turns it on.
    design_host_button(cb_help, 1637, 448, nullptr);
    cb_help->Enabled = false;
    cb_help->TabOrder = 190;

    // Binds each strip event name to its virtual handler, so that a trigger by name reaches an
    // heir's override.
    declare_event("ue_new", [this] { ue_new(); });
    declare_event("ue_save", [this] { ue_save(); });
    declare_event("ue_exit", [this] { ue_exit(); });
    declare_event("ue_preview", [this] { ue_preview(); });
    declare_event("ue_confirm", [this] { ue_confirm(false); });
    declare_event("ue_other1", [this] { ue_other1(); });
    declare_event("ue_other2", [this] { ue_other2(); });
    declare_event("ue_other3", [this] { ue_other3(); });
    declare_event("ue_designer", [this] { ue_designer(); });
    declare_event("ue_browse", [this] { ue_browse(); });
    declare_event("ue_select", [this] { ue_select(); });
    declare_event("ue_sheet", [this] { ue_sheet(); });
    declare_event("ue_formula", [this] { ue_formula(); });
    declare_event("ue_print", [this] { ue_print(); });
    declare_event("ue_addcolumn", [this] { ue_addcolumn(); });
    declare_event("ue_detail", [this] { ue_detail(); });
    declare_event("ue_delsheet", [this] { ue_delsheet(); });
    declare_event("ue_refresh", [this] { ue_refresh(); });
    declare_event("ue_setup", [this] { ue_setup(); });
}

// Runs as the strip's constructor event and replaces the designed height of 172 with 164.
long uo_toolbar_quov::constructor() {
    Height = kButtonRowHeight;
    return 0;
}

// Each handler below only names a code; uf_triggerevent chooses the rights check and the window
// event.
void uo_toolbar_quov::ue_new() {
    uf_triggerevent(rt::String("NEW"));
}
void uo_toolbar_quov::ue_save() {
    uf_triggerevent(rt::String("SAVE"));
}
void uo_toolbar_quov::ue_exit() {
    uf_triggerevent(rt::String("EXIT"));
}
void uo_toolbar_quov::ue_preview() {
    uf_triggerevent(rt::String("PREVIEW"));
}
void uo_toolbar_quov::ue_confirm(bool ab_question) {
    (void)ab_question;
    uf_triggerevent(rt::String("CONFIRM"));
}
void uo_toolbar_quov::ue_browse() {
    uf_triggerevent(rt::String("BROWSE"));
}
void uo_toolbar_quov::ue_select() {
    uf_triggerevent(rt::String("SELECT"));
}
void uo_toolbar_quov::ue_sheet() {
    uf_triggerevent(rt::String("SHEET"));
}
void uo_toolbar_quov::ue_formula() {
    uf_triggerevent(rt::String("FORMULA"));
}
void uo_toolbar_quov::ue_print() {
    uf_triggerevent(rt::String("PRINT"));
}
void uo_toolbar_quov::ue_addcolumn() {
    uf_triggerevent(rt::String("ADDCOLUMN"));
}
void uo_toolbar_quov::ue_detail() {
    uf_triggerevent(rt::String("UE_DETAIL"));
}
void uo_toolbar_quov::ue_delsheet() {
    uf_triggerevent(rt::String("DELSHEET"));
}
// The lower-case code still matches, because Upper turns "ue_refresh" into "UE_REFRESH". That
// reaches the window's ue_refresh with no right asked.
void uo_toolbar_quov::ue_refresh() {
    uf_triggerevent(rt::String("ue_refresh"));
}
// Both spellings upper-case to "SETUP", so either variant reaches the window's ue_option without
// asking for a right.
void uo_toolbar_quov::ue_setup() {
    uf_triggerevent(rt::String(variant_ == Variant::Sheet ? "setup" : "SETUP"));
}

void uo_toolbar_quov::uf_triggerevent(const rt::String& ls_buttonname) {
    // The strip triggers on whatever window it is on, while that window is open; the sheets that
    // carry it declare the events.
    rt::Window* lw_parentwin = parent_window();
    // A closed or missing parent window, or a null code, stops here before any lookup or rights
    // query.
    if (!rt::IsValid(lw_parentwin) || ls_buttonname.is_null()) return;
    // Example: "Save" becomes "SAVE" and matches the third row, which asks for the modify right
    // before triggering ue_save.
    const std::string key = rt::fn::Upper(ls_buttonname).str();
    for (const ToolCommand& c : kToolCommands) {
        if (key != c.key) continue;
        // The first matching row decides. A refused right ends the dispatch without triggering
        // anything.
        if (c.right != 0 && !uf_oper_grant(c.right)) return;
        // Example: "CONFIRM" on a sheet strip triggers the window's ue_confirm, and on a report
        // strip ue_approve, after the approve right in both cases.
        const char* event = c.event ? c.event : (variant_ == Variant::Sheet ? "ue_confirm" : "ue_approve");
        lw_parentwin->TriggerEvent(event);
        return;
    }
}

// Only Enabled changes; visibility stays as the layout or uf_cb_visible left it.
void uo_toolbar_quov::uf_isenabled(bool is_add, bool is_save) {
    cb_add->Enabled = is_add;
    cb_save->Enabled = is_save;
}

void uo_toolbar_quov::uf_isenabled1(bool is_add, bool is_save, bool is_select) {
    uf_isenabled(is_add, is_save);
    cb_select->Enabled = is_select;
}

// An empty optional compares unequal to both 2 and 3, so a call without a number changes nothing
// and still returns 1.
int uo_toolbar_quov::uf_buttom_label(std::optional<int> ai_data, const rt::String& as_label) {
    if (ai_data == 2)
        cb_other2->Text = as_label;
    else if (ai_data == 3)
        cb_other3->Text = as_label;
    return 1;
}

// pb_refresh, cb_detail, cb_delete, cb_addcolumn and the four scroll buttons have no number here,
// so none of them can be switched this way.
int uo_toolbar_quov::uf_cb_enabled(long al_cb, bool ab_enabled) {
    switch (al_cb) {
        case 1: cb_add->Enabled = ab_enabled; break;
        case 2: cb_save->Enabled = ab_enabled; break;
        case 3: cb_confirm->Enabled = ab_enabled; break;
        case 4: cb_exit->Enabled = ab_enabled; break;
        case 5: cb_preview->Enabled = ab_enabled; break;
        case 6: cb_setup->Enabled = ab_enabled; break;
        case 7: cb_browse->Enabled = ab_enabled; break;
        case 8: cb_select->Enabled = ab_enabled; break;
        case 9: cb_sheet->Enabled = ab_enabled; break;
        case 10: cb_help->Enabled = true; break;  // the help button is never switched off
        case 11: cb_formula->Enabled = ab_enabled; break;
        case 12: cb_other2->Enabled = ab_enabled; break;
        case 13: cb_other3->Enabled = ab_enabled; break;
        default: break;
    }
    return 1;
}

// Numbers 1 to 6 and 11 to 13 match uf_cb_enabled, but 7 here is cb_help rather than cb_browse,
// and 8 to 10 change nothing.
int uo_toolbar_quov::uf_cb_visible(int ai_cb, bool ab_visible) {
    switch (ai_cb) {
        case 1: cb_add->Visible = ab_visible; break;
        case 2: cb_save->Visible = ab_visible; break;
        case 3: cb_confirm->Visible = ab_visible; break;
        case 4: cb_exit->Visible = ab_visible; break;
        case 5: cb_preview->Visible = ab_visible; break;
        case 6: cb_setup->Visible = ab_visible; break;
        case 7: cb_help->Visible = true; break;  // the help button is never hidden this way
        case 11: cb_formula->Visible = ab_visible; break;
        case 12: cb_other2->Visible = ab_visible; break;
        case 13: cb_other3->Visible = ab_visible; break;
        default: break;
    }
    return 1;
}

// Without a parent window the answer is false, and since oper_grant is never called, no message
// appears.
bool uo_toolbar_quov::uf_oper_grant(int ai_grant) {
    rt::Window* w = parent_window();
    // The host flag's old transfer rule belongs to the host's own windows, not to this toolbar.
    framework::OperGrantHooks hooks;
    // Clearing host_transfer_rule skips oper_grant's check that, under the host's "OLD" transfer
    // flag, refuses every right except open, settings and print.
    hooks.host_transfer_rule = false;
    return w != nullptr && framework::oper_grant(w, ai_grant, hooks);
}

void uo_toolbar_quov::uf_sheet_scroll(const rt::String& as_flag) {
    // Only a host sheet browsed by sheet number takes the word; on any other window, or one that
    // has closed, nothing happens.
    auto* lw_parentwin = dynamic_cast<pub_w_sheetno_input*>(parent_window());
    // dynamic_cast yields null for any window that is not a pub_w_sheetno_input, and IsValid then
    // rejects it.
    if (!rt::IsValid(lw_parentwin)) return;
    lw_parentwin->wf_sheet_scroll(as_flag);
}

/*
 * Builds the edit menu of a sheet and turns a click on one of its items into an event on the
 * active sheet. Each command item passes its own text to mf_triggevent, which finds the module's
 * frame by class name and takes its active sheet. It then cuts the text down to the characters
 * before "(" in upper case and triggers the event paired with that key in kCommands. The
 * constructor hides every edit item and then shows only find, layout design and Excel output, as
 * its two flags ask.
 */
#include "commands/pub_m_sheet_command_quov.h"

#include <array>
#include <vector>

#include "runtime/ui/app_context.h"
#include "runtime/ui/window.h"
#include "runtime/value/strings.h"

namespace {

constexpr std::string_view kFrameClass = "w_main_quov";

// The module's frame: the newest open window of the frame class (or of a descendant). Found by
// class name, so that the menus need not know the shell that defines the frame.
rt::Frame* module_frame() {
    // Walks open_windows from its end, so the last matching frame in that list wins; without a
    // frame of that class nothing is triggered.
    rt::AppContext& ctx = rt::app();
    const std::vector<rt::Window*> open = ctx.open_windows();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        auto* f = dynamic_cast<rt::Frame*>(*it);
        if (f && (f->ClassName() == kFrameClass || ctx.registry().is_a(f->ClassName(), kFrameClass)))
            return f;
    }
    return nullptr;
}

// The command keys in the order they are compared, with the event each reaches.
struct Command {
    // Compared with the upper-cased text before "(", so a key must be written in upper case, as
    // OTHER1 to OTHER4 are.
    const char* key;
    const char* event;
};

const std::array<Command, 19> kCommands = {{
    {"增加", "ue_insert"},
    {"删除", "ue_delete"},
    {"修改", "ue_update"},
    {"审核", "ue_approve"},
    {"查找", "ue_query"},
    {"筛选", "ue_filter"},
    {"排序", "ue_sort"},
    {"打印", "ue_print_only"},
    {"预览", "ue_print"},
    {"选择时间段", "ue_selectdate"},
    {"OTHER1", "ue_other1"},
    {"OTHER2", "ue_other2"},
    {"OTHER3", "ue_other3"},
    {"OTHER4", "ue_other4"},
    {"导出", "ue_dw_saveas"},
    {"输出到EXCEL", "ue_dw_to_excel"},
    {"打印条码", "ue_print_barcode"},
    {"打印价签", "ue_print_label"},
    {"版面设计", "ue_layout_design_quov"},
}};

// Ctrl plus the key's code.
constexpr long kCtrl = 256;

template <class Item>
Item* add_item(rt::MenuItem* parent, const char* name, const char* caption,
               const char* shortcut_label = nullptr, long shortcut = 0, const char* microhelp = nullptr) {
    // The caption and the shortcut label are joined by a tab, and the shortcut is set only when
    // nonzero: "增加(&A)" with "Ctrl+Ins" and 45 gives "增加(&A)\tCtrl+Ins" and 256 + 45 = 301.
    auto* item = new Item(parent, name);
    std::string text = caption;
    if (shortcut_label) text += std::string("\t") + shortcut_label;
    item->Text = rt::String(text);
    if (shortcut) item->Shortcut = shortcut;
    if (microhelp) item->MicroHelp = rt::String(microhelp);
    return item;
}

}  // namespace

long pub_m_sheet_command_quov::command_item::clicked() {
    // When the item's root is not this menu class, the click does nothing; it answers 0 either
    // way.
    if (auto* menu = dynamic_cast<pub_m_sheet_command_quov*>(root())) menu->mf_triggevent(Text());
    return 0;
}

pub_m_sheet_command_quov::pub_m_sheet_command_quov(const char* class_name, bool edit_items,
                                                   bool layout_items) {
    Text = rt::String(class_name);
    m_edit = add_item<rt::MenuItem>(this, "m_edit", "编辑(&E)", nullptr, 0, "插入一新行(insert)");

    m_insert =
        add_item<command_item>(m_edit, "m_insert", "增加(&A)", "Ctrl+Ins", kCtrl + 45, "增加一新行(insert)");
    m_delete = add_item<command_item>(m_edit, "m_delete", "删除(&D)", "Ctrl+Del", kCtrl + 46, "删除一行");
    // Its caption "修改(&M)" yields the key "修改", which reaches ue_update.
    m_update = add_item<command_item>(m_edit, "m_update", "修改(&M)", nullptr, 0, "修改");
    m_e1 = add_item<rt::MenuItem>(m_edit, "m_e1", "-");
    m_design = add_item<command_item>(m_edit, "m_design", "版面设计(&D)");
    m_find = add_item<command_item>(m_edit, "m_find", "查找(&F)", "Ctrl+F", kCtrl + 70, "查找数据");
    m_filter = add_item<command_item>(m_edit, "m_filter", "筛选(&G)", "Ctrl+G", kCtrl + 71, "筛选数据");
    m_sort = add_item<command_item>(m_edit, "m_sort", "排序(S)", "Ctrl+S", kCtrl + 83, "数据排序");
    m_e2 = add_item<rt::MenuItem>(m_edit, "m_e2", "-");
    // "打印" reaches ue_print_only while the preview item's "预览" reaches ue_print.
    m_print = add_item<command_item>(m_edit, "m_print", "打印(&P)", "Ctrl+P", kCtrl + 80, "打印");
    m_preview = add_item<command_item>(m_edit, "m_preview", "预览(&V)");
    m_export = add_item<command_item>(m_edit, "m_export", "导出(&B)");
    m_dw_to_excel = add_item<command_item>(m_edit, "m_dw_to_excel", "输出到EXCEL(&E)");
    m_prtbarcode = add_item<command_item>(m_edit, "m_prtbarcode", "打印条码(&T)");
    m_prtlabel = add_item<command_item>(m_edit, "m_prtlabel", "打印价签(&L)");

    // The items carry toolbar settings too, but nothing ever shows these menus as a menu bar, so
    // those settings never turn into buttons.
    m_insert->ToolbarItemBarIndex = 0;
    m_insert->ToolbarItemDown = true;
    m_print->ToolbarItemText = rt::String("打印");
    m_print->ToolbarItemOrder = 46;
    m_print->ToolbarItemSpace = 1;
    m_preview->ToolbarItemText = rt::String("预览（打印前在屏幕上浏览打印的格式）");
    m_preview->ToolbarItemOrder = 46;

    // Every edit item is hidden first, so the insert, delete, update, print and preview items stay
    // hidden whatever the flags say.
    for (rt::MenuItem* item : m_edit->Item()) item->Visible = false;
    m_find->Visible = edit_items;
    m_design->Visible = layout_items;
    m_dw_to_excel->Visible = layout_items;
}

int pub_m_sheet_command_quov::mf_triggevent(const rt::String& m_text) {
    rt::Frame* frame = module_frame();
    rt::Window* lw_activesheet = frame ? frame->GetActiveSheet() : nullptr;
    // Without a frame or an active sheet the call returns 1 and triggers nothing.
    if (!lw_activesheet) return 1;

    // The characters before the first "(": none when the text has no "(" (length -1 gives "").
    const std::int64_t p = rt::fn::Pos(m_text, rt::String("(")).value_or(0);
    // For "查找(&F)\tCtrl+F", Pos finds "(" at 3, Mid from 1 for 2 characters gives "查找", and Upper
    // leaves it as it is.
    const rt::String key = rt::fn::Upper(rt::fn::Mid(m_text, 1, p - 1));
    if (key.is_null()) return 1;
    for (const Command& c : kCommands) {
        // The first key that matches triggers its event and ends the search; a text that matches
        // no key triggers nothing, and the answer is 1 in every case.
        if (key.str() == c.key) {
            lw_activesheet->TriggerEvent(c.event);
            break;
        }
    }
    return 1;
}

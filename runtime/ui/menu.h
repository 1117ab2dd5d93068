// Menus: one tree of items per menu object drives the menu bar, the toolbar and the pop-up.
// Items are created by their parent's constructor (`m_edit = new m_edit_t(this, "m_edit")`) and
// owned by it; each window holds its own menu instance.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ui/events.h"
#include "runtime/value/value.h"

class QAction;
class QMenu;
class QToolBar;

namespace rt {

class Menu;
class Window;

class MenuItem : public EventTarget {
public:
    static constexpr std::string_view rt_class = "menu";
    // Appends the new item to `parent`'s item list; `parent` owns it.
    explicit MenuItem(MenuItem* parent = nullptr, std::string name = {});
    ~MenuItem() override;

    const std::string& name() const { return name_; }
    // "&" marks the access letter; a TAB separates the shortcut label; "-" is a separator.
    Prop<String> Text;
    Prop<String> MicroHelp;
    // 256 (Ctrl) + 512 (Shift) + 1024 (Alt) + the key's code; 0 for none.
    Prop<long> Shortcut;
    Prop<bool> Visible, Enabled, Checked;
    Prop<String> ToolbarItemName;  // stock picture name or file; empty: no button
    Prop<String> ToolbarItemText;
    Prop<bool> ToolbarItemVisible;  // independent of Visible
    Prop<bool> ToolbarItemDown;
    Prop<long> ToolbarItemSpace;  // a gap before the button
    Prop<long> ToolbarItemBarIndex;
    Prop<long> ToolbarItemOrder;

    const std::vector<MenuItem*>& Item() const { return items_; }
    MenuItem* parent_item() const { return parent_; }
    Menu* root();
    // The item of that member name in this subtree, or nullptr.
    MenuItem* find(std::string_view name);

    // Shows this item's visible children as a pop-up at (x, y), layout units in the active
    // window (the frame for sheets). Returns after the chosen item's clicked has run.
    int PopMenu(long x, long y);

    // Chosen from the menu bar, a pop-up or the toolbar (only while enabled).
    virtual long clicked() { return 0; }
    // Highlighted in a menu; the micro-help has gone to the frame's status line.
    virtual long selected() { return 0; }

    // The item's entry in menu bars and pop-ups, and its toolbar button (separate so that
    // visibility in the two can differ).
    QAction* action();
    QAction* tool_action();
    // The drop-down of an item with children, else nullptr.
    QMenu* submenu();

protected:
    // The window whose menu the item is in (none for a menu of no window, as a pop-up's).
    QObject* event_object() override;

private:
    friend class Menu;
    struct State {
        String text, microhelp, tb_name, tb_text;
        long shortcut = 0, tb_space = 0, tb_bar = 0, tb_order = 0;
        bool visible = true, enabled = true, checked = false, tb_visible = true, tb_down = false;
    };
    void update();
    void run_clicked(bool from_popup);

    MenuItem* parent_;
    std::string name_;
    State s_;
    std::vector<MenuItem*> items_;
    std::vector<std::unique_ptr<MenuItem>> owned_;
    QPointer<QAction> action_;
    QPointer<QAction> tool_action_;
    QPointer<QAction> tool_gap_;
    QPointer<QMenu> submenu_;
};

// The root of a menu tree: its children are the menu bar's drop-downs.
class Menu : public MenuItem {
public:
    Menu();
    ~Menu() override;
    // The window showing this menu (set by Window::set_menu), or nullptr.
    Window* window() const { return window_; }
    void attach(Window* w) { window_ = w; }
    // Toolbars by bar index, built from every item with a toolbar picture in tree order.
    std::vector<QToolBar*> toolbars();

private:
    friend class MenuItem;
    Window* window_ = nullptr;
    bool in_popup_ = false;
    std::vector<QPointer<QToolBar>> bars_;
    bool bars_built_ = false;
};

}  // namespace rt

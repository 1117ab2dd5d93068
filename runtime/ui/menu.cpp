/*
 * Builds a tree of menu items in which each item creates its Qt objects only when first asked: a
 * QAction for menus, a QMenu of its children's actions and a separate toolbar QAction. Each
 * property setter stores into the item's State and calls update(), which pushes the state onto
 * whichever of those objects exist, so properties may be set before or after they are built. Menu,
 * toolbar and pop-up choices all pass through run_clicked, which the root Menu holds back while a
 * pop-up is up. The root also builds the toolbars once by walking the whole tree.
 */
#include "runtime/ui/menu.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>
#include <algorithm>
#include <map>

#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/stock.h"
#include "runtime/ui/window.h"
#include "runtime/value/units.h"

namespace rt {

namespace {

// Maps a shortcut code to a key sequence: the low byte is the key, and bits 256, 512 and 1024 add
// Ctrl, Shift and Alt. For example 321 = 256 + 65 gives key 'A' with Ctrl. A low byte not listed
// below yields an empty sequence, which means no shortcut.
QKeySequence key_sequence(long code) {
    if (code <= 0) return {};
    int k = static_cast<int>(code & 0xFF);
    int qt = 0;
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9'))
        qt = k;
    else if (k >= 112 && k <= 123)
        qt = Qt::Key_F1 + (k - 112);
    else if (k == 45)
        qt = Qt::Key_Insert;
    else if (k == 46)
        qt = Qt::Key_Delete;
    else if (k == 13)
        qt = Qt::Key_Return;
    else if (k == 27)
        qt = Qt::Key_Escape;
    else
        return {};
    int mods = 0;
    if (code & 256) mods |= Qt::ControlModifier;
    if (code & 512) mods |= Qt::ShiftModifier;
    if (code & 1024) mods |= Qt::AltModifier;
    return QKeySequence(qt | mods);
}

}  // namespace

// Expands to a Prop's getter and setter; the setter writes the State field and calls update() so
// the change reaches the Qt objects at once.
#define RT_STATE_PROP(field, type)                       \
    [this] { return s_.field; }, [this](const type& v) { \
        s_.field = v;                                    \
        update();                                        \
    }

MenuItem::MenuItem(MenuItem* parent, std::string name)
    : Text(RT_STATE_PROP(text, String)),
      MicroHelp(RT_STATE_PROP(microhelp, String)),
      Shortcut(RT_STATE_PROP(shortcut, long)),
      Visible(RT_STATE_PROP(visible, bool)),
      Enabled(RT_STATE_PROP(enabled, bool)),
      Checked(RT_STATE_PROP(checked, bool)),
      ToolbarItemName(RT_STATE_PROP(tb_name, String)),
      ToolbarItemText(RT_STATE_PROP(tb_text, String)),
      ToolbarItemVisible(RT_STATE_PROP(tb_visible, bool)),
      ToolbarItemDown(RT_STATE_PROP(tb_down, bool)),
      ToolbarItemSpace(RT_STATE_PROP(tb_space, long)),
      ToolbarItemBarIndex(RT_STATE_PROP(tb_bar, long)),
      ToolbarItemOrder(RT_STATE_PROP(tb_order, long)),
      parent_(parent),
      name_(std::move(name)) {
    declare_event("clicked", [this] { return clicked(); });
    declare_event("selected", [this] { return selected(); });
    // The parent owns the child through owned_, while items_ keeps the order. When the parent's
    // action already exists, the child's action joins its drop-down now, so a child added after
    // the parent was built still shows.
    if (parent_) {
        parent_->owned_.emplace_back(this);
        parent_->items_.push_back(this);
        if (parent_->action_) {
            QMenu* m = parent_->submenu();
            if (m) m->addAction(action());
        }
    }
}

#undef RT_STATE_PROP

// Children go first, taking their actions with them. A QPointer is null for a Qt object already
// destroyed elsewhere, so those deletes do nothing.
MenuItem::~MenuItem() {
    owned_.clear();
    delete tool_gap_.data();
    delete tool_action_.data();
    delete action_.data();
    delete submenu_.data();
}

// Follows parent links to the top; null when the top item is not a Menu.
Menu* MenuItem::root() {
    MenuItem* r = this;
    while (r->parent_) r = r->parent_;
    return dynamic_cast<Menu*>(r);
}

// Depth-first, with this item before its children; when names repeat, the first match wins.
MenuItem* MenuItem::find(std::string_view name) {
    if (name_ == name) return this;
    for (MenuItem* c : items_)
        if (MenuItem* f = c->find(name)) return f;
    return nullptr;
}

QObject* MenuItem::event_object() {
    Menu* r = root();
    return r ? r->window() : nullptr;
}

QAction* MenuItem::action() {
    if (action_) return action_;
    action_ = new QAction();
    QObject::connect(action_, &QAction::triggered, [this] { run_clicked(false); });
    // Hovering shows the micro-help on the frame's status line (the frame of a sheet) and then
    // fires selected.
    QObject::connect(action_, &QAction::hovered, [this] {
        Menu* r = root();
        Window* w = r ? r->window() : nullptr;
        Frame* f = w ? (w->is_sheet() ? w->sheet_frame() : dynamic_cast<Frame*>(w)) : nullptr;
        if (f) f->SetMicroHelp(s_.microhelp);
        TriggerEvent("selected");
    });
    if (!items_.empty()) submenu();
    update();
    return action_;
}

// The QMenu is stored before the actions are made, so the action() call below, which calls
// submenu() itself, gets this menu back instead of recursing.
QMenu* MenuItem::submenu() {
    if (submenu_) return submenu_;
    if (items_.empty()) return nullptr;
    submenu_ = new QMenu();
    for (MenuItem* c : items_) submenu_->addAction(c->action());
    if (action_)
        action_->setMenu(submenu_);
    else
        action();
    return submenu_;
}

QAction* MenuItem::tool_action() {
    if (tool_action_) return tool_action_;
    tool_action_ = new QAction();
    QObject::connect(tool_action_, &QAction::triggered, [this] { run_clicked(false); });
    update();
    return tool_action_;
}

void MenuItem::update() {
    const QString text = qs(s_.text);
    if (action_) {
        // A gap is drawn as a line; a style that labels separators would otherwise show the "-".
        const bool gap = text == QStringLiteral("-");
        action_->setSeparator(gap);
        action_->setText(gap ? QString() : text);
        action_->setVisible(s_.visible);
        action_->setEnabled(s_.enabled);
        // The item is checkable only while checked, so unchecking also removes the check mark's
        // box.
        action_->setCheckable(s_.checked);
        action_->setChecked(s_.checked);
        action_->setShortcut(key_sequence(s_.shortcut));
        action_->setStatusTip(qs(s_.microhelp));
        if (submenu_) action_->setMenu(submenu_);
    }
    if (tool_action_) {
        // With no picture name there is no icon and the button is hidden; the gap separator hides
        // along with it.
        const bool has_button = !s_.tb_name.str().empty();
        tool_action_->setIcon(has_button ? picture_icon(s_.tb_name.str(), app()) : QIcon());
        tool_action_->setText(qs(s_.tb_text.str().empty() ? s_.text : s_.tb_text));
        tool_action_->setToolTip(qs(s_.tb_text));
        tool_action_->setVisible(has_button && s_.tb_visible);
        tool_action_->setEnabled(s_.enabled);
        tool_action_->setCheckable(s_.tb_down);
        tool_action_->setChecked(s_.tb_down);
        if (tool_gap_) tool_gap_->setVisible(has_button && s_.tb_visible);
    }
}

void MenuItem::run_clicked(bool from_popup) {
    Menu* r = root();
    // While a pop-up is up, its choice is run by PopMenu after the pop-up has closed.
    if (!from_popup && r && r->in_popup_) return;
    // A disabled item never fires clicked, whether it was chosen from a menu, the toolbar or a
    // pop-up.
    if (!s_.enabled) return;
    TriggerEvent("clicked");
}

int MenuItem::PopMenu(long x, long y) {
    Menu* r = root();
    AppContext& ctx = app();
    // Coordinates are relative to the active window, or else the last open window; with neither,
    // they are used as screen pixels.
    QWidget* ref = QApplication::activeWindow();
    if (!ref) {
        const auto open = ctx.open_windows();
        if (!open.empty()) ref = open.back()->outer()->window();
    }
    QPoint global(Units().px_x_round(x), Units().px_y_round(y));
    if (ref) global = ref->mapToGlobal(global);
    // in_popup_ holds back triggered clicks while choose_popup runs, so the chosen item fires
    // clicked only here, after the pop-up has closed.
    if (r) r->in_popup_ = true;
    MenuItem* chosen = ctx.dialogs().choose_popup(*this, global);
    if (r) r->in_popup_ = false;
    if (chosen) chosen->run_clicked(true);
    return 1;
}

Menu::Menu() : MenuItem(nullptr, {}) {}

Menu::~Menu() {
    for (auto& b : bars_) delete b.data();
}

std::vector<QToolBar*> Menu::toolbars() {
    // Built once, so later changes to a picture name or bar index do not move buttons.
    if (!bars_built_) {
        bars_built_ = true;
        std::map<long, QToolBar*> by_index;
        // Pre-order walk with a stack: children are pushed in reverse so the first child is popped
        // next.
        std::vector<MenuItem*> todo(Item().rbegin(), Item().rend());
        while (!todo.empty()) {
            MenuItem* it = todo.back();
            todo.pop_back();
            if (!it->s_.tb_name.str().empty()) {
                QToolBar*& bar = by_index[it->s_.tb_bar];
                if (!bar) {
                    bar = new QToolBar();
                    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
                    bar->setIconSize(QSize(24, 24));
                    bar->setMovable(false);
                }
                if (it->s_.tb_space > 0) {
                    it->tool_gap_ = bar->addSeparator();
                }
                bar->addAction(it->tool_action());
                it->update();
            }
            for (auto c = it->Item().rbegin(); c != it->Item().rend(); ++c) todo.push_back(*c);
        }
        for (auto& [index, bar] : by_index) bars_.emplace_back(bar);
    }
    std::vector<QToolBar*> out;
    // Bars destroyed elsewhere leave null QPointers and are skipped.
    for (auto& b : bars_)
        if (b) out.push_back(b);
    return out;
}

}  // namespace rt

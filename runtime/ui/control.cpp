/*
 * Maps each control's geometry between layout units and widget pixels, links controls to their
 * containers, and sets their font, pointer, colors and focus. A control's widget becomes a child
 * of its container's client area, and the control joins the container's `controls_` list in
 * creation order. The Tab round is built from those lists: each container's controls are sorted by
 * TabOrder, or kept in their current Qt focus-chain order when none has one, and each is followed
 * by its own inner controls. `apply_tab_order` uses that round to change focus policies, and
 * `next_in_tab_round` uses it to move the focus. `labelled_control` walks the same lists to find
 * where a mnemonic sends the focus.
 */
#include "runtime/ui/control.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <vector>

#include "runtime/dw/render/font.h"
#include "runtime/ui/stock.h"
#include "runtime/ui/window.h"
#include "runtime/value/units.h"

namespace rt {

Control::Control(QWidget* self, Container* parent, std::string name)
    : X([this] { return unit_value(0); }, [this](const long& v) { set_unit_value(0, v); }),
      Y([this] { return unit_value(1); }, [this](const long& v) { set_unit_value(1, v); }),
      Width([this] { return unit_value(2); }, [this](const long& v) { set_unit_value(2, v); }),
      Height([this] { return unit_value(3); }, [this](const long& v) { set_unit_value(3, v); }),
      Visible([this] { return !self_->isHidden(); }, [this](const bool& v) { self_->setVisible(v); }),
      Enabled([this] { return self_->isEnabled(); }, [this](const bool& v) { self_->setEnabled(v); }),
      TabOrder([this] { return std::max(0L, tab_order_); },
               [this](const long& v) {
                   // A negative order is stored as 0, so setting -5 leaves the control out of the
                   // round; any set value makes `tab_order_given` true, since only the initial -1
                   // means "none".
                   tab_order_ = std::max(0L, v);
                   if (Window* w = parent_window()) w->tab_order_changed();
               }),
      self_(self),
      parent_(parent),
      name_(std::move(name)) {
    self_->setObjectName(QString::fromUtf8(name_.c_str()));
    if (parent_) {
        // Appending keeps creation order, which the stable sorts in `tab_round` and
        // `labelled_control` fall back on for equal or missing orders.
        self_->setParent(parent_->client_area());
        parent_->controls_.push_back(this);
    }
    // A Qt child widget added after its parent is already shown stays hidden until shown
    // explicitly.
    self_->show();
    if (Window* w = parent_window()) w->tab_order_changed();
}

Container::~Container() {
    // Controls still alive lose their container pointer, so their destructors do not erase from a
    // list that no longer exists.
    for (Control* c : controls_) c->parent_ = nullptr;
}

Control::~Control() {
    if (parent_) std::erase(parent_->controls_, this);
}

Window* Control::parent_window() const {
    return parent_ ? parent_->window_of() : nullptr;
}

EventTarget* Control::parent_object() const {
    return dynamic_cast<EventTarget*>(parent_);
}

QObject* Control::event_object() {
    return self_;
}

void Control::set_font(const QString& face, int height, int weight, int charset) {
    // The symbol-face flag is kept so StaticText can turn its text into symbol characters.
    wingdings_ = dw::symbol_face(face);
    self_->setFont(ui_font(face, height, weight, charset));
}

void Control::set_pointer(std::string_view name) {
    Window* w = parent_window();
    // A pointer is only set once the control is on a window, because cursor files resolve against
    // that window's context; before that the call does nothing.
    if (w) self_->setCursor(pointer_cursor(name, w->context()));
}

void Control::set_colors(long text_color, long back_color) {
    QPalette p = self_->palette();
    p.setColor(QPalette::WindowText, ui_color(text_color));
    p.setColor(QPalette::ButtonText, ui_color(text_color));
    p.setColor(QPalette::Text, ui_color(text_color));
    // A negative background color keeps the inherited background. The text color is applied to all
    // three text roles because labels, buttons and edits each draw with a different one.
    if (back_color >= 0) {
        p.setColor(QPalette::Window, ui_color(back_color));
        self_->setAutoFillBackground(true);
    }
    self_->setPalette(p);
}

int Control::SetFocus() {
    // `isHidden` tests only the widget's own flag, so a shown control on a hidden tab page still
    // gets the focus call and 1.
    if (!self_->isEnabled() || self_->isHidden()) return -1;
    self_->setFocus(Qt::OtherFocusReason);
    return 1;
}

Control* GetFocus() {
    // Walking up the parents lets focus in an inner widget, such as a combo box's line edit,
    // report the control that owns it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* c = dynamic_cast<Control*>(w)) return c;
    return nullptr;
}

namespace {

// Geometry value `which` (x, y, width, height) of a widget in pixels, and a value in layout units
// as pixels.
int pixels_of(const QWidget* w, int which) {
    // `which` indexes units_ as 0 x, 1 y, 2 width, 3 height; any other value reads as height.
    switch (which) {
        case 0: return w->x();
        case 1: return w->y();
        case 2: return w->width();
        default: return w->height();
    }
}

int to_pixels(int which, long units) {
    // Even indices (x, width) convert horizontally, odd ones (y, height) vertically.
    return which % 2 == 0 ? Units().px_x_round(units) : Units().px_y_round(units);
}

}  // namespace

long Control::unit_value(int which) const {
    const int px = pixels_of(self_, which);
    // What was set, as long as the screen still shows it; a size the screen changed (a layout,
    // the user's drag) reads as the new size.
    if (units_[which] && to_pixels(which, *units_[which]) == px) return *units_[which];
    return which % 2 == 0 ? Units().units_x_round(px) : Units().units_y_round(px);
}

void Control::set_unit_value(int which, long v) {
    // The exact value is stored before the move, so a later read returns v itself rather than v
    // converted to pixels and back with rounding. Only the one edge changes: moving left keeps the
    // width, and setting the width keeps the left.
    units_[which] = v;
    QRect r = self_->geometry();
    const int px = to_pixels(which, v);
    switch (which) {
        case 0: r.moveLeft(px); break;
        case 1: r.moveTop(px); break;
        case 2: r.setWidth(px); break;
        default: r.setHeight(px); break;
    }
    self_->setGeometry(r);
}

void Control::place(long x, long y, long width, long height) {
    units_ = {x, y, width, height};
    self_->setGeometry(to_pixels(0, x), to_pixels(1, y), to_pixels(2, width), to_pixels(3, height));
}

// ---- tab order ----

namespace {

// The widget that takes the focus for `w`: a tab control's bar, else the innermost of its focus
// proxies.
QWidget* focus_widget_of(QWidget* w) {
    // A tab widget takes the focus on its bar; other widgets follow their focus-proxy chain to its
    // end.
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs->tabBar();
    while (QWidget* p = w->focusProxy()) w = p;
    return w;
}

bool has_order(const Control* c) {
    return c->tab_order_given();
}

// This marks widgets whose Tab focus this code removed, so putting a control back restores Tab
// focus only where it was taken away, never where the widget never had it.
constexpr const char* kLeftTabRound = "rt_left_tab_round";

}  // namespace

void Control::take_tab_focus(bool on) {
    // Both the control's widget and its focus widget are adjusted; when they are the same widget,
    // the second pass finds nothing left to change.
    QWidget* targets[] = {self_, focus_widget_of(self_)};
    for (QWidget* t : targets) {
        const Qt::FocusPolicy p = t->focusPolicy();
        if (on) {
            if (!(p & Qt::TabFocus) && (p & Qt::ClickFocus) && t->property(kLeftTabRound).toBool()) {
                t->setFocusPolicy(Qt::FocusPolicy(p | Qt::TabFocus));
                t->setProperty(kLeftTabRound, false);
            }
        } else if (p & Qt::TabFocus) {
            // Only the Tab bit is cleared, so a click-focus widget still takes the focus when
            // clicked.
            t->setFocusPolicy(Qt::FocusPolicy(p & ~Qt::TabFocus));
            t->setProperty(kLeftTabRound, true);
        }
    }
}

std::vector<QWidget*> tab_round(Container* c, bool set_policies) {
    // Where each widget stands in the focus chain now: a container without orders keeps it.
    QWidget* top = c->client_area()->window();
    std::map<const QWidget*, int> position;
    int n = 0;
    // Numbers the widgets in the order Qt's focus chain now visits them, starting after the
    // top-level window; the cap stops a chain that never returns to the window.
    for (QWidget* w = top->nextInFocusChain(); w && w != top && n < 100000; w = w->nextInFocusChain())
        position.emplace(w, n++);
    const auto pos = [&](Control* ctl) {
        const auto it = position.find(focus_widget_of(ctl->widget()));
        return it == position.end() ? INT_MAX : it->second;
    };
    std::vector<QWidget*> chain;
    std::function<void(Container*)> collect = [&](Container* k) {
        std::vector<Control*> ctls = k->controls();
        // With at least one ordered control, unordered ones get LONG_MAX and go last, and ties
        // keep creation order: orders 20, none, 10 sort as 10, 20, none. Otherwise the current
        // focus-chain positions are kept, and widgets not in the chain (INT_MAX) go last.
        if (std::any_of(ctls.begin(), ctls.end(), has_order)) {
            std::stable_sort(ctls.begin(), ctls.end(), [](Control* a, Control* b) {
                const long ka = has_order(a) ? a->TabOrder() : LONG_MAX;
                const long kb = has_order(b) ? b->TabOrder() : LONG_MAX;
                return ka < kb;
            });
        } else {
            std::stable_sort(ctls.begin(), ctls.end(),
                             [&](Control* a, Control* b) { return pos(a) < pos(b); });
        }
        for (Control* ctl : ctls) {
            // A control with order 0 is skipped together with everything inside it; with
            // `set_policies`, it loses Tab focus and every included control gets it back.
            const bool out = has_order(ctl) && ctl->TabOrder() == 0;
            if (set_policies) ctl->take_tab_focus(!out);
            if (out) continue;
            chain.push_back(focus_widget_of(ctl->widget()));
            // Inner controls follow their container directly, so a user object's controls come
            // between it and its next sibling.
            if (auto* inner = dynamic_cast<Container*>(ctl)) collect(inner);
        }
    };
    collect(c);
    return chain;
}

bool any_tab_order(Container* c) {
    for (Control* ctl : c->controls()) {
        if (ctl->tab_order_given()) return true;
        if (auto* inner = dynamic_cast<Container*>(ctl); inner && any_tab_order(inner)) return true;
    }
    return false;
}

void apply_tab_order(Container* c) {
    // With no order anywhere under `c`, focus policies are left untouched and Qt's own chain
    // applies.
    if (any_tab_order(c)) tab_round(c, true);
}

QWidget* labelled_control(const Control* label) {
    Container* c = label->Parent();
    if (!c) return nullptr;
    std::vector<Control*> ctls = c->controls();
    // A text placed in the Tab round labels what follows it there; one left out (as texts
    // usually are) labels the control made after it.
    if (has_order(label) && label->TabOrder() > 0) {
        // Only a label that is itself in the round is looked up in Tab order; otherwise the list
        // stays in creation order.
        std::stable_sort(ctls.begin(), ctls.end(), [](Control* a, Control* b) {
            const long ka = has_order(a) ? a->TabOrder() : LONG_MAX;
            const long kb = has_order(b) ? b->TabOrder() : LONG_MAX;
            return ka < kb;
        });
    }
    auto it = std::find(ctls.begin(), ctls.end(), label);
    if (it == ctls.end()) return nullptr;
    // Takes the first later control that is visible, enabled and focusable; a label with nothing
    // after it yields nullptr.
    for (++it; it != ctls.end(); ++it) {
        QWidget* w = focus_widget_of((*it)->widget());
        if ((*it)->widget()->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) return w;
    }
    return nullptr;
}

QWidget* next_in_tab_round(Container* c, QWidget* from, bool forward) {
    if (!any_tab_order(c)) return nullptr;
    const std::vector<QWidget*> round = tab_round(c, false);
    if (round.empty()) return nullptr;
    const auto takes_tab = [](QWidget* w) {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    // The entry the focus is in now (the innermost one that holds it).
    const int size = static_cast<int>(round.size());
    // Starting before the first entry (forward) or past the last one (backward) makes the first
    // step land on the first or last entry when `from` is outside the round.
    int at = forward ? -1 : size;
    // The last match wins, which is the innermost entry, because inner controls follow the one
    // that contains them.
    for (int i = 0; i < size; ++i)
        if (from && (round[i] == from || round[i]->isAncestorOf(from))) at = i;
    for (int step = 1; step <= size; ++step) {
        // The double modulo wraps both ways: with size 4 and at 0, stepping back gives ((-1 % 4) +
        // 4) % 4 = 3. Each entry is tried once, and the result is nullptr when none can take Tab.
        const int i = ((at + (forward ? step : -step)) % size + size) % size;
        if (takes_tab(round[i])) return round[i];
    }
    return nullptr;
}

}  // namespace rt

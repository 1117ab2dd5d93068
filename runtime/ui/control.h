// The base of every control: a QWidget placed on a window, user object or tab page, with its
// geometry in layout units relative to that container and its events reached by name.
// Controls are owned by their container's widget (the Qt parent); member pointers to them do
// not own.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/render/font.h"  // kGb2312, the character set the windows' fonts ask for
#include "runtime/ui/events.h"
#include "runtime/value/value.h"

class QWidget;

namespace rt {

class Container;
class Window;

class Control : public EventTarget {
public:
    // `self` is the control's own widget; it becomes a child of `parent`'s client area and the
    // control is appended to `parent`'s controls. `name` is its member name ("cb_save").
    Control(QWidget* self, Container* parent, std::string name);
    ~Control() override;

    const std::string& name() const { return name_; }
    virtual std::string_view ClassName() const = 0;
    QWidget* widget() const { return self_; }
    Container* Parent() const { return parent_; }
    Window* parent_window() const;

    Prop<long> X, Y, Width, Height;  // layout units
    Prop<bool> Visible, Enabled;
    String Tag;
    // The control's place in the Tab key's round among the controls of its container: from the
    // lowest order to the highest, equal orders in creation order; 0 leaves it out of the round.
    // Controls without an order follow those with one; a container none of whose controls has
    // an order keeps its round as it is.
    Prop<long> TabOrder;
    bool tab_order_given() const { return tab_order_ >= 0; }

    // Face, height (negative: points), weight, character set (kGb2312 for the Chinese faces the
    // windows use); see ui_font().
    void set_font(const QString& face, int height, int weight = 400, int charset = 0);
    bool wingdings() const { return wingdings_; }
    // Mouse pointer by stock name or cursor file.
    void set_pointer(std::string_view name_or_path);
    void set_colors(long text_color, long back_color);
    // Gives the control the keyboard focus; 1, or -1 when it cannot take it now.
    int SetFocus();
    // Moves and sizes in one call, layout units.
    void place(long x, long y, long width, long height);

    // The container as an object with events (the window or user object the control is on).
    EventTarget* parent_object() const;

protected:
    QObject* event_object() override;

private:
    friend class Container;
    long unit_value(int which) const;
    void set_unit_value(int which, long v);
    friend std::vector<QWidget*> tab_round(Container* c, bool set_policies);
    // Takes the control out of the Tab round (keeping clicks), or puts it back.
    void take_tab_focus(bool on);
    QWidget* self_;
    // X, Y, Width, Height in layout units as last set; the pixels are made from them.
    std::array<std::optional<long>, 4> units_;
    Container* parent_;
    std::string name_;
    bool wingdings_ = false;
    long tab_order_ = -1;  // -1: none given
};

// Puts the controls under `c` (and inside its user objects, tab controls and tab pages) into
// Qt's focus chain in their tab order. A window does this when it opens and again, once the
// running event has returned, after a control is created or given an order while it is open.
void apply_tab_order(Container* c);
// The controls' widgets under `c` in Tab order (those left out excepted); with `set_policies`
// the controls left out stop taking the focus by Tab.
std::vector<QWidget*> tab_round(Container* c, bool set_policies);
// The widget Tab (or Shift+Tab) moves the focus to from `from` in `c`'s round; nullptr when no
// control under `c` has a tab order (Qt's own chain then applies).
QWidget* next_in_tab_round(Container* c, QWidget* from, bool forward);

// The widget a text's mnemonic (Alt and its underlined letter) gives the focus to: the next
// control after `label` in its container that can take the focus, or nullptr.
QWidget* labelled_control(const Control* label);

// The control that has the keyboard focus (the control a focused inner widget belongs to), or
// nullptr.
Control* GetFocus();

}  // namespace rt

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

    // Face, height (negative: points), weight, character set; see ui_font().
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

private:
    friend class Container;
    long unit_value(int which) const;
    void set_unit_value(int which, long v);
    QWidget* self_;
    // X, Y, Width, Height in layout units as last set; the pixels are made from them.
    std::array<std::optional<long>, 4> units_;
    Container* parent_;
    std::string name_;
    bool wingdings_ = false;
};

// The control that has the keyboard focus (the control a focused inner widget belongs to), or
// nullptr.
Control* GetFocus();

}  // namespace rt

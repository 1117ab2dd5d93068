// Opening and closing windows. A window variable is a QPointer of the window's class: a fresh
// (null) variable gets a new instance on each call; a variable that holds an open window brings
// that window to the front instead (a global-instance window).
#pragma once

#include <optional>
#include <string_view>

#include "runtime/ui/window.h"

namespace rt {

// Opens `w` (created, not yet opened): create, then shown, then open; a response window runs
// modally before this returns. `frame` non-null opens `w` as a sheet of that frame with the
// window list at menu position `position`. Returns 1, or -1 when `w` was opened before.
int open_window(Window* w, Window* parent, Frame* frame, int position);

// 1 when closed; -1 when not open or its closequery refused.
int Close(Window* w);
// Closes `w` and leaves `answer` in the message object (after the close).
int CloseWithReturn(Window* w, const Parm& answer);
inline bool IsValid(const Window* w) {
    return w != nullptr && w->is_open();
}
template <class W>
bool IsValid(const QPointer<W>& w) {
    return IsValid(static_cast<const Window*>(w.data()));
}

namespace detail {
bool bring_to_front(Window* w);
// Creates a window of the class named `class_name` when it is registered with a factory and
// descends from `expected`; otherwise reports the name through the dialog service.
Window* create_by_name(std::string_view class_name, std::string_view expected);
// The same, as the C++ class W of the window variable; nullptr (nothing left behind) when the
// registered factory makes a window of another class.
template <class W>
W* create_as(std::string_view class_name) {
    Window* w = create_by_name(class_name, W::rt_class);
    auto* typed = dynamic_cast<W*>(w);
    if (w && !typed) delete w;
    return typed;
}
}  // namespace detail

template <class W>
int Open(QPointer<W>& var, Window* parent = nullptr) {
    if (IsValid(var)) return detail::bring_to_front(var) ? 1 : -1;
    var = new W();
    return open_window(var, parent, nullptr, 0);
}

template <class W>
int OpenWithParm(QPointer<W>& var, const Parm& parm, Window* parent = nullptr) {
    app().message().set(parm);
    return Open(var, parent);
}

// Opens the class named `class_name` (checked to descend from W) into `var`.
template <class W>
int Open(QPointer<W>& var, std::string_view class_name, Window* parent = nullptr) {
    W* w = detail::create_as<W>(class_name);
    if (!w) return -1;
    var = w;
    return open_window(w, parent, nullptr, 0);
}

template <class W>
int OpenWithParm(QPointer<W>& var, const Parm& parm, std::string_view class_name, Window* parent = nullptr) {
    app().message().set(parm);
    return Open(var, class_name, parent);
}

// Opens a sheet in `frame`. `position`: the menu position of the window list (0: the end of the
// next-to-last drop-down). Every arrangement opens the sheet in its designed state and place.
template <class W>
int OpenSheet(QPointer<W>& var, Frame* frame, int position = 0, int arrangement = 0) {
    (void)arrangement;
    if (!frame || !frame->is_open()) return -1;
    if (IsValid(var)) return detail::bring_to_front(var) ? 1 : -1;
    var = new W();
    return open_window(var, frame, frame, position);
}

template <class W>
int OpenSheetWithParm(QPointer<W>& var, const Parm& parm, Frame* frame, int position = 0,
                      int arrangement = 0) {
    app().message().set(parm);
    return OpenSheet(var, frame, position, arrangement);
}

template <class W>
int OpenSheet(QPointer<W>& var, std::string_view class_name, Frame* frame, int position = 0,
              int arrangement = 0) {
    (void)arrangement;
    if (!frame || !frame->is_open()) return -1;
    W* w = detail::create_as<W>(class_name);
    if (!w) return -1;
    var = w;
    return open_window(w, frame, frame, position);
}

template <class W>
int OpenSheetWithParm(QPointer<W>& var, const Parm& parm, std::string_view class_name, Frame* frame,
                      int position = 0, int arrangement = 0) {
    app().message().set(parm);
    return OpenSheet(var, class_name, frame, position, arrangement);
}

// Registers a window class under its name with its ancestor's name, so that it can be found
// and opened by name. In the class: `static constexpr std::string_view rt_class = "w_x";` and
// `std::string_view ClassName() const override { return rt_class; }`.
template <class W, class Base>
void register_window(ClassRegistry& registry = classes()) {
    registry.add({std::string(W::rt_class), std::string(Base::rt_class),
                  [] { return static_cast<Window*>(new W()); }});
}

}  // namespace rt

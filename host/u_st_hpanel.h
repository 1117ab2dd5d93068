// The host's horizontal splitter: a bar between an upper and a lower control of a window. Dragging
// it up or down moves the boundary: the upper control gets taller or shorter and the lower one
// starts lower or higher and keeps its bottom edge.
//
// uf_register(window, upper, lower, gap, min_height) ties it to the two controls and lays the
// three out from the upper control's top: the upper control, `gap` layout units, the bar, `gap`,
// the lower control down to its old bottom. No drag makes the upper control lower than
// `min_height` nor leaves the lower one lower than that or 1 unit.
//
// Report panes: when both show the same DataWindow object there is no title block of its own
// to show above the body, so the upper control stays hidden and so does the bar; when the upper
// control shows an object of its own it is shown.
#pragma once

#include <QPoint>
#include <QPointer>

#include "runtime/ui/controls.h"

namespace rt {
class Window;
}

class u_st_hpanel : public rt::StaticText {
public:
    static constexpr std::string_view rt_class = "u_st_hpanel";
    u_st_hpanel(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }

    // The class's constructor handling (nothing beyond the designed values); a window runs it
    // once its controls exist and may extend it with its own.
    virtual long constructor() { return 0; }

    void uf_register(rt::Window* window, rt::Control* upper, rt::Control* lower, int gap, int min_height);
    // Moves the boundary by `dy` layout units (down when positive), within the limits.
    void uf_move(long dy);

    bool registered() const { return upper_ != nullptr && lower_ != nullptr; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    rt::Control* upper_ = nullptr;
    rt::Control* lower_ = nullptr;
    int gap_ = 0;
    int min_height_ = 0;
    bool dragging_ = false;
    int drag_start_y_ = 0;  // global pixel position at the press
    long dragged_ = 0;      // layout units applied so far in this drag
};

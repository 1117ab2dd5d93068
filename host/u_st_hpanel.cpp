/*
 * Lays out and drags a splitter bar between two registered controls: uf_register places the three
 * once, uf_move applies each step within the limits, and the mouse handlers turn a left-button
 * drag into uf_move calls in layout units.
 */
#include "host/u_st_hpanel.h"

#include <QMouseEvent>
#include <algorithm>

#include "runtime/ui/dw_control.h"
#include "runtime/value/units.h"

u_st_hpanel::u_st_hpanel(rt::Container* parent, std::string name) : rt::StaticText(parent, std::move(name)) {
    Width = 407;
    Tag = rt::String("上下移动调整高度");
    set_pointer("SizeNS!");
    set_font(QStringLiteral("Arial"), -10, 400, 0);
    declare_event("constructor", [this] { return constructor(); });
}

namespace {

// The DataWindow object a control shows, "" for another kind of control.
std::string shown_object(rt::Control* c) {
    auto* dw = dynamic_cast<rt::DataWindowControl*>(c);
    return dw ? dw->DataObject().str() : std::string();
}

}  // namespace

void u_st_hpanel::uf_register(rt::Window*, rt::Control* upper, rt::Control* lower, int gap, int min_height) {
    upper_ = upper;
    lower_ = lower;
    gap_ = std::max(0, gap);
    min_height_ = std::max(0, min_height);
    if (!upper_ || !lower_) return;
    const std::string upper_object = shown_object(upper_);
    // The bar shows only when the upper control is a DataWindow whose object differs from the
    // lower's; a plain control gives "" and hides both.
    const bool own_title_block = !upper_object.empty() && upper_object != shown_object(lower_);
    upper_->Visible = own_title_block;
    if (!own_title_block) {
        Visible = false;
        return;
    }
    // The lower bottom is taken before anything moves, so the lower control keeps that edge, and
    // max(1, …) keeps it at least one unit tall.
    const long lower_bottom = lower_->Y() + lower_->Height();
    const long top = std::min(upper_->Y(), lower_->Y());
    upper_->Y = top;
    Y = top + upper_->Height() + gap_;
    lower_->Y = Y() + Height() + gap_;
    lower_->Height = std::max(1L, lower_bottom - lower_->Y());
}

void u_st_hpanel::uf_move(long dy) {
    if (!registered() || dy == 0) return;
    const long lower_bottom = lower_->Y() + lower_->Height();
    const long min_lower = std::max(1, min_height_);
    // The new upper height, kept within both panes' limits.
    long height = upper_->Height() + dy;
    height = std::max<long>(height, min_height_);
    // With lower bottom 1000, upper top 100, bar height 40, gap 8 and min height 50, the upper
    // control may grow to 1000-50-100-40-16 = 794.
    const long max_height = lower_bottom - min_lower - upper_->Y() - Height() - 2L * gap_;
    height = std::min(height, max_height);
    // A negative bound means the panes cannot fit even at their minimums, so the move is dropped.
    if (height < 0) return;
    upper_->Height = height;
    Y = upper_->Y() + height + gap_;
    lower_->Y = Y() + Height() + gap_;
    lower_->Height = lower_bottom - lower_->Y();
}

void u_st_hpanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !registered()) return rt::StaticText::mousePressEvent(e);
    dragging_ = true;
    drag_start_y_ = e->globalPosition().toPoint().y();
    dragged_ = 0;
    rt::StaticText::mousePressEvent(e);
}

void u_st_hpanel::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const long total = rt::Units().units_y_round(e->globalPosition().toPoint().y() - drag_start_y_);
    const long before = upper_->Height();
    // dragged_ counts only what uf_move applied, so after a limit the boundary follows the pointer
    // back without an offset.
    uf_move(total - dragged_);
    dragged_ += upper_->Height() - before;
}

void u_st_hpanel::mouseReleaseEvent(QMouseEvent* e) {
    if (dragging_) mouseMoveEvent(e);
    dragging_ = false;
}

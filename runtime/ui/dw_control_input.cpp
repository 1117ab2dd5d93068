// Mouse, keys and focus of the DataWindow control.
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "runtime/dw/render/painter.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/dw_editor.h"
#include "runtime/ui/stock.h"
#include "runtime/ui/window.h"

namespace rt {

// ---- mouse --------------------------------------------------------------------------------------

bool DataWindowControl::viewportEvent(QEvent* e) {
    if (paged_view() && preview_event(e)) return true;
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return QAbstractScrollArea::viewportEvent(e);
    // The events' scripts asking for the object under the pointer get the one at this event.
    auto* m = static_cast<QMouseEvent*>(e);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) user_acted();
    const std::optional<QPoint> outer = std::exchange(event_point_, m->position().toPoint());
    switch (type) {
        case QEvent::MouseButtonPress: mouse_press(m); break;
        case QEvent::MouseButtonRelease: mouse_release(m); break;
        case QEvent::MouseButtonDblClick: mouse_double(m); break;
        default: mouse_move(m); break;
    }
    event_point_ = outer;
    return true;
}

namespace {

// How far, in pixels, the pointer may go between press and release and the press still be a
// click: a hand that wavers does not move the object.
constexpr int kClickPlay = 3;
// The grip of a resizable object: this many pixels in from its bottom-right corner.
constexpr int kCornerGrip = 4;

bool beyond_play(QPoint from, QPoint to) {
    return std::abs(to.x() - from.x()) > kClickPlay || std::abs(to.y() - from.y()) > kClickPlay;
}

}  // namespace

dw::Hit DataWindowControl::hit_at(QPoint p) const {
    relayout();
    return layout_.hit(units_.units_x_round(p.x()), units_.units_y_round(p.y()), [this](int obj, long r) {
        return values_->visible(definition().objects()[static_cast<std::size_t>(obj)], r);
    });
}

bool DataWindowControl::on_corner(int object, long row, QPoint p) const {
    const auto r = layout_.object_rect(object, row);
    if (!r) return false;
    const QRectF box = dw::Painter(*values_, units_).px(*r);
    return p.x() >= box.right() - kCornerGrip && p.y() >= box.bottom() - kCornerGrip;
}

void DataWindowControl::mouse_press(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    dw::Hit hit = hit_at(p);
    DwEventArgs a;
    a.xpos = units_.units_x_round(p.x());
    a.ypos = units_.units_y_round(p.y());
    a.row = hit.row;
    a.dwo = dwobject(hit.object);
    if (hit.object < 0) a.dwo.band = std::string(dw::band_name(hit.band));

    if (e->button() == Qt::RightButton) {
        fire("rbuttondown", a);
        return;
    }
    if (e->button() != Qt::LeftButton) return;

    if (hit.column_edge) {
        // The nearest column edge of the grid starts a resize.
        const auto& cols = layout_.grid_columns();
        int best = -1, best_d = 1 << 30;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const int d = std::abs(cols[i].x + cols[i].width - (a.xpos + layout_.x_offset()));
            if (d < best_d) best = static_cast<int>(i), best_d = d;
        }
        resizing_column_ = best;
        drag_start_ = drag_last_ = p;
        return;
    }
    if (hit.object >= 0) {
        const dw::Object& o = definition().objects()[static_cast<std::size_t>(hit.object)];
        const bool resize =
            values_->prop_number(o, "resizeable", hit.row, 0) == 1 && on_corner(hit.object, hit.row, p);
        if (resize || values_->prop_number(o, "moveable", hit.row, 0) == 1) {
            drag_object_ = hit.object;
            drag_resize_ = resize;
            dragging_ = false;
            drag_row_ = hit.row;
            drag_start_ = drag_last_ = p;
        }
    }

    long answer = 0;
    {
        const QScopedValueRollback<bool> clicking(clicking_, true);
        released_while_clicking_ = false;
        answer = fire("clicked", a);
    }
    // The button was let go while the event ran (a job of it let the release through): nothing
    // stays pressed.
    const bool let_go = std::exchange(released_while_clicking_, false);
    // The script may have replaced the definition or the rows: an object or a row that is no
    // longer there is no longer under the pointer.
    const auto& objects = definition().objects();
    if (hit.object >= static_cast<int>(objects.size()) ||
        (hit.object >= 0 && objects[static_cast<std::size_t>(hit.object)].name != a.dwo.name)) {
        hit.object = -1;
        drag_object_ = -1;
    }
    if (hit.row > RowCount()) hit.row = 0;
    if (answer == 1) return;
    // An object that can be moved or resized is taken by the mouse, not edited.
    if (drag_object_ >= 0) return;
    if (hit.object >= 0 && !let_go &&
        definition().objects()[static_cast<std::size_t>(hit.object)].kind == dw::ObjectKind::Button) {
        pressed_button_ = hit.object;
        pressed_row_ = hit.row;
    }
    if (hit.band == dw::BandKind::Detail && hit.row > 0) {
        const bool column_hit = hit.object >= 0 && editable(hit.object, hit.row);
        if (!move_to(hit.row, column_hit ? hit.object : edit_object_)) return;
        if (column_hit && editor_ == nullptr &&
            dw::edit_style(definition().objects()[static_cast<std::size_t>(hit.object)]).kind ==
                dw::EditKind::CheckBox)
            toggle_checkbox(hit.row, hit.object);
    }
    if (editor_) editor_->widget()->setFocus();
}

void DataWindowControl::mouse_move(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (resizing_column_ >= 0) {
        drag_last_ = p;
        viewport()->update();
        return;
    }
    if (drag_object_ >= 0 && !(e->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a dialog opened by the click took it): no drag goes on.
        drag_object_ = -1;
        dragging_ = false;
        viewport()->update();
    }
    if (drag_object_ >= 0) {
        drag_last_ = p;
        if (!dragging_ && beyond_play(drag_start_, p)) dragging_ = true;
        if (dragging_) viewport()->update();
        return;
    }
    show_pointer(p);
}

void DataWindowControl::show_pointer(QPoint p) {
    const dw::Hit hit = hit_at(p);
    // What the pointer is made from: "edge", "corner", "object:" and the object's Pointer, or ""
    // for the arrow; the cursor is made again only when that changes.
    std::string want;
    if (hit.column_edge) {
        want = "edge";
    } else if (hit.object >= 0) {
        const dw::Object& o = definition().objects()[static_cast<std::size_t>(hit.object)];
        const std::string pointer = values_->prop(o, "pointer", hit.row);
        if (values_->prop_number(o, "resizeable", hit.row, 0) == 1 && on_corner(hit.object, hit.row, p))
            want = "corner";
        else if (pointer.find_first_not_of(' ') != std::string::npos)
            want = "object:" + pointer;
    }
    if (want == shown_pointer_) return;
    shown_pointer_ = want;
    if (want.empty()) {
        viewport()->setCursor(Qt::ArrowCursor);
    } else if (want == "edge") {
        viewport()->setCursor(Qt::SplitHCursor);
    } else if (want == "corner") {
        viewport()->setCursor(Qt::SizeFDiagCursor);
    } else {
        const Window* w = parent_window();
        viewport()->setCursor(pointer_cursor(want.substr(7), w ? w->context() : app()));
    }
}

void DataWindowControl::mouse_release(QMouseEvent* e) {
    // Let go while the press's clicked event runs: the press ends there, moving nothing.
    if (clicking_ && e->button() == Qt::LeftButton) {
        released_while_clicking_ = true;
        drag_object_ = -1;
        dragging_ = false;
        return;
    }
    const QPoint p = e->position().toPoint();
    const int dx = units_.units_x_round(p.x() - drag_start_.x());
    const int dy = units_.units_y_round(p.y() - drag_start_.y());
    if (resizing_column_ >= 0) {
        const auto cols = layout_.grid_columns();
        const auto index = static_cast<std::size_t>(resizing_column_);
        resizing_column_ = -1;
        viewport()->update();
        if (index >= cols.size()) return;
        const dw::GridColumn c = cols[index];
        const int width = std::max(20, c.width + dx);
        const int delta = width - c.width;
        if (delta == 0) return;
        // The column and its heading take the new width; everything right of it moves along,
        // hidden columns too: compared by their own X (a hidden column has no place on the
        // screen), so that one shown again later stands where it belongs and the columns after
        // it are not drawn over the widened one.
        std::string mod;
        const auto& objs = definition().objects();
        const dw::Object& column = objs[static_cast<std::size_t>(c.object)];
        const int edge = dw::unit_value(column, "x") + dw::unit_value(column, "width");
        for (std::size_t i = 0; i < objs.size(); ++i) {
            const dw::Object& o = objs[i];
            if (o.name.empty() || !dw::object_band(o)) continue;
            const int at = static_cast<int>(i);
            if (at == c.object || at == c.heading)
                mod += o.name + ".width=" + std::to_string(dw::unit_value(o, "width") + delta) + " ";
            else if (dw::unit_value(o, "x") >= edge && o.kind != dw::ObjectKind::Line)
                mod += o.name + ".x=" + std::to_string(dw::unit_value(o, "x") + delta) + " ";
        }
        Modify(mod);
        return;
    }
    if (drag_object_ >= 0) {
        const dw::Object& o = definition().objects()[static_cast<std::size_t>(drag_object_)];
        const bool moved = dragging_ || beyond_play(drag_start_, p);
        drag_object_ = -1;
        dragging_ = false;
        viewport()->update();
        if (moved && (dx != 0 || dy != 0) && !o.name.empty()) {
            if (drag_resize_)
                Modify(o.name + ".width=" + std::to_string(std::max(1, dw::unit_value(o, "width") + dx)) +
                       " " + o.name +
                       ".height=" + std::to_string(std::max(1, dw::unit_value(o, "height") + dy)));
            else
                Modify(o.name + ".x=" + std::to_string(dw::unit_value(o, "x") + dx) + " " + o.name +
                       ".y=" + std::to_string(dw::unit_value(o, "y") + dy));
        }
        show_pointer(p);
        return;
    }
    if (pressed_button_ >= 0 && e->button() == Qt::LeftButton) {
        const int button = pressed_button_;
        pressed_button_ = -1;
        long row = 0;
        const DwObject d = object_at(p, &row);
        if (d.name != dwobject(button).name || row != pressed_row_) return;
        DwEventArgs a;
        a.row = pressed_row_;
        a.dwo = d;
        a.actionreturncode = 0;
        fire("buttonclicked", a);
    }
}

void DataWindowControl::mouse_double(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint p = e->position().toPoint();
    DwEventArgs a;
    a.xpos = units_.units_x_round(p.x());
    a.ypos = units_.units_y_round(p.y());
    a.dwo = object_at(p, &a.row);
    fire("doubleclicked", a);
}

void DataWindowControl::wheelEvent(QWheelEvent* e) {
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0) return;
    verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                  3 * steps * verticalScrollBar()->singleStep());
}

bool DataWindowControl::handle_key(int key, Qt::KeyboardModifiers mods) {
    const long row = GetRow();
    switch (key) {
        case Qt::Key_Tab: tab(false); return true;
        case Qt::Key_Backtab: tab(true); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!leave_cell()) return true;
            if (row < RowCount()) {
                move_to(row + 1, edit_object_);
                return true;
            }
            return false;  // no next row: the Enter is the window's (its default button, its key event)
        case Qt::Key_Up:
            if (row > 1) move_to(row - 1, edit_object_);
            return true;
        case Qt::Key_Down:
            if (row < RowCount()) move_to(row + 1, edit_object_);
            return true;
        case Qt::Key_PageUp:
            relayout();
            move_to(std::max(1L, row - layout_.rows_per_page()), edit_object_);
            return true;
        case Qt::Key_PageDown:
            relayout();
            move_to(std::min(RowCount(), row + layout_.rows_per_page()), edit_object_);
            return true;
        case Qt::Key_Home:
            if (mods & Qt::ControlModifier) move_to(1, edit_object_);
            return (mods & Qt::ControlModifier) != 0;
        case Qt::Key_End:
            if (mods & Qt::ControlModifier) move_to(RowCount(), edit_object_);
            return (mods & Qt::ControlModifier) != 0;
        case Qt::Key_Space:
            if (!editor_ && edit_object_ >= 0 && row > 0 &&
                dw::edit_style(definition().objects()[static_cast<std::size_t>(edit_object_)]).kind ==
                    dw::EditKind::CheckBox) {
                toggle_checkbox(row, edit_object_);
                return true;
            }
            return false;
        default: return false;
    }
}

bool DataWindowControl::raise_key(const QKeyEvent& e) {
    DwEventArgs a;
    a.key = key_from_qt(e.key());
    a.keyflags =
        ((e.modifiers() & Qt::ShiftModifier) ? 1u : 0u) | ((e.modifiers() & Qt::ControlModifier) ? 2u : 0u);
    return fire("dwnkey", a) == 1;
}

void DataWindowControl::keyPressEvent(QKeyEvent* e) {
    user_acted();
    if (raise_key(*e)) return;
    if (paged_view()) {
        // The preview pages; nothing is edited there.
        if (e->key() == Qt::Key_PageDown)
            ScrollNextPage();
        else if (e->key() == Qt::Key_PageUp)
            ScrollPriorPage();
        else
            QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    if (!handle_key(e->key(), e->modifiers())) QAbstractScrollArea::keyPressEvent(e);
}

bool DataWindowControl::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (editor_ &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress))
        user_acted();
    if (editor_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) {
        // A click into the edited cell is a click on its column as well; the edit control then
        // goes on with the click (cursor, drop-down list).
        auto* m = static_cast<QMouseEvent*>(e);
        if (auto* w = qobject_cast<QWidget*>(watched)) {
            const QPoint p = viewport()->mapFromGlobal(w->mapToGlobal(m->position().toPoint()));
            DwEventArgs a;
            a.xpos = units_.units_x_round(p.x());
            a.ypos = units_.units_y_round(p.y());
            a.row = editor_->row();
            a.dwo = dwobject(editor_->object());
            if (type == QEvent::MouseButtonDblClick && m->button() == Qt::LeftButton)
                fire("doubleclicked", a);
            else if (m->button() == Qt::RightButton)
                fire("rbuttondown", a);
            else if (m->button() == Qt::LeftButton && fire("clicked", a) == 1)
                return true;
        }
    }
    if (editor_ && e->type() == QEvent::FocusOut && !in_accept_) {
        // Focus leaving the control (a click on a toolbar button, Tab out of the window) accepts
        // the edit first, so that what the user typed is in the rows when the button's script
        // runs. A message box or a drop-down list taking focus does not.
        // Focus taken away by a click, Tab or a shortcut is the user leaving the cell again: a
        // refused text is reported again. Focus moved by code (a dialog giving the focus back
        // to where it was before it opened) reports nothing twice.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        QWidget* next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            (!next || (next != this && !isAncestorOf(next))) && edit_pending()) {
            const bool by_user = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
                                 reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
            if (by_user) user_acted();
            quiet_accept_ = !by_user;
            AcceptText();
            quiet_accept_ = false;
        }
    }
    if (editor_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (raise_key(*k)) return true;
        const int key = k->key();
        if (editor_->wants_key(key)) return false;
        switch (key) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // An Enter the control does not use goes to its window straight from the edit,
                // so that neither the edit nor the control sees it a second time.
                if (!handle_key(key, k->modifiers()) && parentWidget()) {
                    QKeyEvent pass(k->type(), k->key(), k->modifiers(), k->text());
                    QCoreApplication::sendEvent(parentWidget(), &pass);
                }
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: return handle_key(key, k->modifiers());
            default: break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, e);
}

bool DataWindowControl::event(QEvent* e) {
    // Tab and Backtab move between the columns while there is a current cell.
    if (e->type() == QEvent::KeyPress && edit_object_ >= 0) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            user_acted();
            if (!raise_key(*k)) handle_key(k->key(), k->modifiers());
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void DataWindowControl::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    if (editor_) editor_->widget()->setFocus();
}

}  // namespace rt

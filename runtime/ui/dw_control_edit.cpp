// The current cell of the DataWindow control: tab order, the edit control and the
// item-changed protocol when a cell is left.
#include <algorithm>

#include "runtime/dw/render/painter.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/dw_editor.h"
#include "runtime/value/strings.h"

namespace rt {

// ---- current cell and editing -----------------------------------------------------------------

bool DataWindowControl::readonly() const {
    // Print preview counts as read-only, so no cell takes an edit while the pages are shown;
    // otherwise the definition's readonly property decides.
    return preview() || is_yes(definition().properties().value("readonly"));
}

// A cell takes an edit only if all of these hold: the object index is in range, the DataWindow is
// not read-only, the object is a column bound to a column from 1 to column_count in the detail
// band, its tabsequence is above 0, and on this row it is visible with protect evaluating to 0.
bool DataWindowControl::editable(int object, long row) const {
    if (object < 0 || object >= static_cast<int>(definition().objects().size()) || readonly()) return false;
    const dw::Object& o = definition().objects()[static_cast<std::size_t>(object)];
    if (o.kind != dw::ObjectKind::Column || o.column < 1 || o.column > definition().column_count())
        return false;
    if (dw::object_band(o) != dw::BandKind::Detail) return false;
    if (o.number("tabsequence", 0) <= 0) return false;
    return values_->visible(o, row) && values_->prop_number(o, "protect", row, 0) == 0;
}

// Collects the row's editable objects in definition order. The stable sort then orders them by
// tabsequence, so ties keep definition order. For example, objects 0, 1 and 2 with tab values 20,
// 10 and 10 give the order 1, 2, 0.
std::vector<int> DataWindowControl::tab_order(long row) const {
    std::vector<int> order;
    const auto& objs = definition().objects();
    for (std::size_t i = 0; i < objs.size(); ++i)
        if (editable(static_cast<int>(i), row)) order.push_back(static_cast<int>(i));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return objs[static_cast<std::size_t>(a)].number("tabsequence", 0) <
               objs[static_cast<std::size_t>(b)].number("tabsequence", 0);
    });
    return order;
}

// Prefers the column's detail-band object. Otherwise it answers the first object bound to that
// column in another band, or -1 when none is bound (as for column 0).
int DataWindowControl::object_of_column(int column) const {
    const auto& objs = definition().objects();
    int fallback = -1;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        const dw::Object& o = objs[i];
        if (o.kind != dw::ObjectKind::Column || o.column != column) continue;
        if (dw::object_band(o) == dw::BandKind::Detail) return static_cast<int>(i);
        if (fallback < 0) fallback = static_cast<int>(i);
    }
    return fallback;
}

QWidget* DataWindowControl::edit_widget() const {
    return editor_ ? editor_->widget() : nullptr;
}

void DataWindowControl::end_edit() {
    // The focus stays with the control, not with the next widget of the window.
    if (editor_ && editor_->widget()->hasFocus()) setFocus();
    editor_.reset();
}

void DataWindowControl::begin_edit() {
    const long row = GetRow();
    // A valid row whose current column cannot be edited gets the first tab-order column, but only
    // when no column is current. The base SetColumn is used, so no accept and no itemfocuschanged
    // run.
    if (row >= 1 && row <= RowCount() && !editable(object_of_column(GetColumn()), row)) {
        // Without a current column of its own the first column in tab order is current.
        const auto order = tab_order(row);
        if (!order.empty() && GetColumn() == 0)
            dw::DataWindow::SetColumn(definition().objects()[static_cast<std::size_t>(order.front())].column);
    }
    const int obj = object_of_column(GetColumn());
    // The same cell is still being edited, so the editor is only repositioned and keeps what was
    // typed.
    if (editor_ && editor_->row() == row && editor_->object() == obj && row <= RowCount() &&
        editable(obj, row)) {
        place_editor();
        return;
    }
    // Both values are taken before end_edit destroys the widget: focus is handed to the new
    // editor, and the move is judged against the cell edited last.
    const bool had_focus = editor_ && editor_->widget()->hasFocus();
    const bool moved = obj != edit_object_ || row != edit_row_;
    end_edit();
    edit_object_ = obj;
    edit_row_ = row;
    // The cell is recorded even when no editor is shown, so the next call compares against it.
    if (row < 1 || row > RowCount() || !editable(obj, row)) return;
    // On a form taller than the control the cell the focus moved to is scrolled into view.
    if (moved) {
        relayout();
        if (layout_.make_visible(obj, row)) {
            sync_scrollbars();
            viewport()->update();
        }
    }
    // Check boxes get no edit control; a click or the space bar goes through toggle_checkbox
    // instead.
    if (dw::edit_style(definition().objects()[static_cast<std::size_t>(obj)]).kind == dw::EditKind::CheckBox)
        return;
    editor_ = std::make_unique<DwEditor>(*this, obj, row);
    // Only the cell the pending edit was typed into shows its text; any other shows its item.
    if (edit_pending_at(row, GetColumn())) editor_->show_text(GetText());
    place_editor();
    if (had_focus || hasFocus()) editor_->widget()->setFocus();
}

void DataWindowControl::place_editor() {
    if (!editor_) return;
    relayout();
    const auto r = layout_.object_rect(editor_->object(), editor_->row());
    QWidget* w = editor_->widget();
    // A row scrolled out of view has no rectangle, so the widget is hidden rather than destroyed.
    if (!r) {
        w->hide();
        return;
    }
    dw::Painter painter(*values_, units_);
    // The widget sits 2 pixels inside the cell's left and top edges and 1 pixel inside its right
    // and bottom edges.
    w->setGeometry(painter.px(*r).toAlignedRect().adjusted(2, 2, -1, -1));
    w->show();
}

void DataWindowControl::editor_text_changed(const std::string& text, bool masked,
                                            std::optional<Value> mask_value) {
    if (!editor_) return;
    // A masked edit stores the text together with the mask's value, nullopt when the mask refuses
    // it. editchanged still reports the raw text.
    if (masked)
        set_masked_text(text, std::move(mask_value));
    else
        SetText(text);
    DwEventArgs a;
    a.row = editor_->row();
    a.dwo = dwobject(editor_->object());
    a.data = text;
    fire("editchanged", a);
}

int DataWindowControl::AcceptText() {
    // A call nested inside an accept (from an event script) goes straight to the base and leaves
    // the editor alone.
    if (in_accept_) return dw::DataWindow::AcceptText();
    in_accept_ = true;
    const int rc = dw::DataWindow::AcceptText();
    in_accept_ = false;
    // With nothing pending, the editor reloads the item. A refused edit stays pending, so the
    // editor takes the focus back and the cell is kept.
    if (editor_) {
        // Stored, restored by the script (answer 2) or dropped by itemerror: show the item.
        if (!edit_pending())
            editor_->load();
        else
            editor_->widget()->setFocus();
    }
    viewport()->update();
    return rc;
}

bool DataWindowControl::leave_cell() {
    if (!edit_pending()) return true;
    // Leaving succeeds only when the accept answers 1.
    return AcceptText() == 1;
}

bool DataWindowControl::move_to(long row, int object) {
    if (row < 1 || row > RowCount()) return false;
    const int column =
        object >= 0 ? definition().objects()[static_cast<std::size_t>(object)].column : GetColumn();
    if (row == GetRow() && column == GetColumn()) {
        begin_edit();
        return true;
    }
    // A refused edit blocks the move, and the current cell stays.
    if (!leave_cell()) return false;
    const long old_row = GetRow();
    const int old_column = GetColumn();
    moving_ = true;
    // The base SetRow and SetColumn move the cell without another accept; moving_ is set for their
    // duration.
    if (row != old_row) dw::DataWindow::SetRow(row);
    if (column > 0) dw::DataWindow::SetColumn(column);
    moving_ = false;
    relayout();
    if (layout_.make_visible(GetRow())) sync_scrollbars();
    begin_edit();
    viewport()->update();
    // itemfocuschanged fires only after the editor is placed, and only if the row or column really
    // changed.
    if (GetRow() != old_row || GetColumn() != old_column) {
        DwEventArgs a;
        a.row = GetRow();
        a.dwo = column_dwobject(GetColumn());
        fire("itemfocuschanged", a);
    }
    return true;
}

bool DataWindowControl::tab(bool back) {
    const long row = GetRow();
    if (row < 1) return false;
    std::vector<int> order = tab_order(row);
    if (order.empty()) return false;
    const auto it = std::find(order.begin(), order.end(), edit_object_);
    // From a cell outside the order, Tab goes to the first object and Shift+Tab to the last.
    if (it == order.end()) return move_to(row, back ? order.back() : order.front());
    if (!back) {
        if (it + 1 != order.end()) return move_to(row, *(it + 1));
        // Past the row's last object, Tab goes to the next row's first object; with order {3,5} at
        // object 5 on row 2 of 4, it lands on row 3's object 3. On the last row, or on a next row
        // with nothing editable, Tab only accepts the pending edit.
        if (row < RowCount()) {
            const auto next = tab_order(row + 1);
            if (!next.empty()) return move_to(row + 1, next.front());
        }
        return leave_cell();
    }
    if (it != order.begin()) return move_to(row, *(it - 1));
    if (row > 1) {
        const auto prev = tab_order(row - 1);
        if (!prev.empty()) return move_to(row - 1, prev.back());
    }
    return leave_cell();
}

void DataWindowControl::skip_from(int object, long row) {
    // Skips nothing when the edit has since moved to another cell.
    if (!editor_ || editor_->object() != object || editor_->row() != row) return;
    tab(false);
}

void DataWindowControl::toggle_checkbox(long row, int object) {
    if (!editable(object, row)) return;
    const dw::Object& o = definition().objects()[static_cast<std::size_t>(object)];
    const dw::EditStyle style = dw::edit_style(o);
    if (!move_to(row, object)) return;
    const Value v = GetItem(row, o.column);
    // A null item, or anything other than on_value, counts as off, so the next toggle sets
    // on_value.
    const bool on = !v.is_null() && v.to_string().str() == style.on_value;
    SetText(on ? style.off_value : style.on_value);
    // The toggle is accepted at once, running itemchanged like a typed edit.
    AcceptText();
}

}  // namespace rt

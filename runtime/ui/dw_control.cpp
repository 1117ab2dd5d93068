/*
 * A Qt scroll-area widget that shows and edits a DataWindow instance and connects it to script
 * events. The instance's hooks are set in install_hooks, and they fire named events through
 * fire(). fire() pushes the event's arguments onto a stack, and each handler declared in the
 * constructor reads them back with event_args(). Rows and views changed by the instance set flags
 * and queue a single refresh() for the next turn of the event loop. Almost every path calls
 * relayout() before it reads layout_, because the layout is rebuilt each time from the definition,
 * the viewport size and the row count. After a change, sync_scrollbars, place_editor or
 * begin_edit, and a repaint, keep the bars, the edit control and the picture in step.
 */
#include "runtime/ui/dw_control.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <utility>

#include "runtime/dw/render/painter.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_dialogs.h"
#include "runtime/ui/dw_editor.h"
#include "runtime/value/strings.h"

namespace rt {

namespace {

// Name of the one run-time property this control handles itself; Modify and Describe compare it
// against lowercased text, so it must stay lowercase.
constexpr std::string_view kHScrollProperty = "datawindow.horizontalscrollposition";

}  // namespace

namespace {

// Looks a data object up, at the time it is asked for, in the libraries of the current context.
dw::Library control_library() {
    // When no application context is current the lookup finds nothing and returns nullopt.
    return dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (!AppContext::has_current()) return std::nullopt;
        return AppContext::current().find_dataobject(name);
    });
}

}  // namespace

DataWindowControl::DataWindowControl(Container* parent, std::string name)
    : QAbstractScrollArea(nullptr),
      Control(this, parent, std::move(name)),
      dw::DataWindow(control_library()),
      DataObject([this] { return String(dw::DataWindow::DataObject()); },
                 [this](const String& s) { SetDataObject(s.str()); }),
      HorizontalScrollPosition([this] { return static_cast<long>(layout_.x_offset()); },
                               [this](const long& v) {
                                   // The layout is rebuilt before the offset is set, so the offset
                                   // lands on a layout that matches the current definition and
                                   // viewport; the bars, the editor and the picture then follow
                                   // it.
                                   relayout();
                                   layout_.set_x_offset(static_cast<int>(v));
                                   sync_scrollbars();
                                   place_editor();
                                   viewport()->update();
                               }),
      HScrollBar([this] { return horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; },
                 [this](const bool& b) {
                     // True maps to as-needed, not always-on, and the getter reports true for any
                     // policy other than always-off.
                     setHorizontalScrollBarPolicy(b ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                 }),
      VScrollBar([this] { return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; },
                 [this](const bool& b) {
                     setVerticalScrollBarPolicy(b ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                 }),
      values_(std::make_unique<dw::RowValues>(static_cast<const dw::DataWindow&>(*this))) {
    // Both bars start hidden until a script turns them on through HScrollBar or VScrollBar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    set_border(5);

    // Each handler reads its arguments from the top of the stack that fire() pushes; if triggered
    // without fire() it gets default-constructed arguments.
    declare_event("constructor", [this] { return constructor(); });
    declare_event("clicked", [this] {
        const DwEventArgs a = event_args();
        return clicked(a.xpos, a.ypos, a.row, a.dwo);
    });
    declare_event("doubleclicked", [this] {
        const DwEventArgs a = event_args();
        return doubleclicked(a.xpos, a.ypos, a.row, a.dwo);
    });
    declare_event("rbuttondown", [this] {
        const DwEventArgs a = event_args();
        return rbuttondown(a.xpos, a.ypos, a.row, a.dwo);
    });
    declare_event("buttonclicked", [this] {
        const DwEventArgs a = event_args();
        return buttonclicked(a.row, a.actionreturncode, a.dwo);
    });
    declare_event("itemchanged", [this] {
        const DwEventArgs a = event_args();
        return itemchanged(a.row, a.dwo, a.data);
    });
    declare_event("itemerror", [this] {
        const DwEventArgs a = event_args();
        return itemerror(a.row, a.dwo, a.data);
    });
    declare_event("itemfocuschanged", [this] {
        const DwEventArgs a = event_args();
        return itemfocuschanged(a.row, a.dwo);
    });
    declare_event("rowfocuschanged", [this] { return rowfocuschanged(event_args().row); });
    declare_event("editchanged", [this] {
        const DwEventArgs a = event_args();
        return editchanged(a.row, a.dwo, a.data);
    });
    declare_event("scrollhorizontal", [this] {
        const DwEventArgs a = event_args();
        return scrollhorizontal(a.scrollpos, a.pane);
    });
    declare_event("dwnkey", [this] {
        const DwEventArgs a = event_args();
        return dwnkey(a.key, a.keyflags);
    });
    declare_event("dberror", [this] {
        const DwEventArgs a = event_args();
        return dberror(a.sqldbcode, a.sqlerrtext, a.sqlsyntax, a.buffer, a.row);
    });
    declare_print_events();
    // Hooks are installed last, after every event they fire has been declared.
    install_hooks();
}

// The editor goes first, then the hooks are emptied, so no callback that captured this can run
// while the members are being destroyed.
DataWindowControl::~DataWindowControl() {
    editor_.reset();
    events() = dw::DataWindowEvents{};
}

// Style 0 draws no frame and 5 draws a sunken styled panel; any other value draws a plain box. The
// constructor uses 5.
void DataWindowControl::set_border(int style) {
    if (style == 0) {
        setFrameShape(QFrame::NoFrame);
    } else if (style == 5) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Sunken);
    } else {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
    }
}

// ---- hooks of the instance ---------------------------------------------------------------------

void DataWindowControl::give_dialogs(dw::DataWindow& nested) {
    // The filter and sort dialogs work over the nested report's own definition, while save-as uses
    // this control; each report made inside the nested one gets the same treatment, recursively.
    dw::DataWindowEvents& ev = nested.events();
    dw::DataWindow* n = &nested;  // the hooks live in the nested instance and die with it
    ev.ask_filter = [this, n](const std::string& current) {
        return ask_filter(*this, n->definition(), current);
    };
    ev.ask_sort = [this, n](const std::string& current) { return ask_sort(*this, n->definition(), current); };
    ev.ask_save_as = [this] { return save_as_choice(*this); };
    ev.nested_report_made = [this](dw::DataWindow& inner) { give_dialogs(inner); };
}

void DataWindowControl::install_hooks() {
    dw::DataWindowEvents& ev = events();
    // make_visible returning true means the view moved, and only then are the bars synced; while
    // moving_ is set no edit is started here.
    ev.rowfocuschanged = [this](long currentrow) {
        relayout();
        if (layout_.make_visible(currentrow)) sync_scrollbars();
        if (!moving_) begin_edit();
        viewport()->update();
        DwEventArgs a;
        a.row = currentrow;
        fire("rowfocuschanged", a);
    };
    // The item's column as the object under edit, and the edit text as the event's data.
    const auto item_args = [this](long row, const std::string& column, const std::string& text) {
        DwEventArgs a;
        a.row = row;
        a.dwo = column_dwobject(column_number(column));
        a.data = text;
        return a;
    };
    // The script's return code goes back to the instance as an int.
    ev.itemchanged = [this, item_args](long row, const std::string& column, const std::string& text) -> int {
        return static_cast<int>(fire("itemchanged", item_args(row, column, text)));
    };
    ev.itemerror = [this, item_args](long row, const std::string& column, const std::string& text) -> int {
        // While the refusal is being reported (its box is up) nothing reports it again; a focus
        // change made by code does not report a text already reported: it stays refused, silently.
        if (reporting_ || (quiet_accept_ && refusal_reported_ == text)) return 1;
        // The text is remembered so that a later quiet focus change can recognise it; reporting_
        // blocks re-entry while the event and its box are running.
        refusal_reported_ = text;
        reporting_ = true;
        const long rc = fire("itemerror", item_args(row, column, text));
        // A return of 0 from the script leaves the default box to report the refused text.
        if (rc == 0) show_item_error(text);
        reporting_ = false;
        // After a return of 3 the text is forgotten, so the same text is reported again next time,
        // even during a quiet accept.
        if (rc == 3) refusal_reported_.reset();
        return static_cast<int>(rc);
    };
    ev.dberror = [this](long code, const std::string& text, const std::string& syntax, dw::Buffer buffer,
                        long row) -> int {
        DwEventArgs a;
        a.sqldbcode = code;
        a.sqlerrtext = text;
        a.sqlsyntax = syntax;
        a.buffer = buffer;
        a.row = row;
        return static_cast<int>(fire("dberror", a));
    };
    // Errors from the instance are shown in a stop-sign box that does not depend on this control.
    ev.show_error = [](const std::string& title, const std::string& text) {
        rt::MessageBox(title, text, Icon::StopSign);
    };
    // Top-level dialogs use the overloads without a definition, that is, this control's own
    // columns.
    ev.ask_filter = [this](const std::string& current) { return ask_filter(*this, current); };
    ev.ask_sort = [this](const std::string& current) { return ask_sort(*this, current); };
    ev.ask_save_as = [this] { return save_as_choice(*this); };
    // A nested report reached through GetChild asks the same dialogs, over its own columns, and
    // hands them on to the reports nested in it.
    ev.nested_report_made = [this](dw::DataWindow& nested) { give_dialogs(nested); };
    // Rows changed through a sharing control or by a script, a Modify, SetColumn or SelectRow
    // through the instance: shown once the event loop runs again, however many changes came.
    ev.data_changed = [this] {
        // This flag is what makes refresh() reload the edit control's content from the rows.
        rows_changed_ = true;
        schedule_refresh();
    };
    // A view change discards the laid-out pages but does not count as a row change.
    ev.view_changed = [this] {
        invalidate_pages();
        schedule_refresh();
    };
    // page() and pagecount() outside painting: the printed pages (1 of 1 while they are laid out,
    // when their layout was stopped before the end, or while it waits for another job's end).
    ev.print_page = [this](long row) -> std::pair<long, long> {
        if (paginating_) return {1, 1};
        const dw::PrintDocument& doc = print_document();
        if (!doc.complete() || doc.page_count() == 0) return {1, 1};
        const long index = doc.page_of_row(row);
        // A row with no page in range still answers page 1, with the real total; for example,
        // index -1 with 3 pages gives {1, 3}.
        if (index < 0 || index >= doc.page_count()) return {1, doc.page_count()};
        const dw::Page& page = doc.pages()[static_cast<std::size_t>(index)];
        return {page.number, page.count};
    };
    // Only the "printer" path is answered here; every other path returns nullopt.
    ev.runtime_property = [this](std::string_view path) -> std::optional<std::string> {
        if (path == "printer") return printer_name();
        return std::nullopt;
    };
}

// Coalesces bursts of changes: refresh() clears the flag first, so a change made during a refresh
// queues another. The queued call runs after the current event handling returns.
void DataWindowControl::schedule_refresh() {
    if (refresh_pending_) return;
    refresh_pending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { refresh(); }, Qt::QueuedConnection);
}

// Arguments are kept on a stack, so an event fired from inside another event's handler, such as
// itemerror during rowfocuschanged, sees its own arguments, and the outer handler's arguments come
// back when it returns.
long DataWindowControl::fire(std::string_view name, DwEventArgs args) {
    arg_stack_.push_back(std::move(args));
    const long rc = TriggerEvent(name);
    arg_stack_.pop_back();
    return rc;
}

const DwEventArgs& DataWindowControl::event_args() const {
    // Returned when no event is running, so callers always get a valid reference.
    static const DwEventArgs none;
    return arg_stack_.empty() ? none : arg_stack_.back();
}

// Shows the refused text inside a fixed message with a stop-sign icon.
void DataWindowControl::show_item_error(const std::string& text) {
    rt::MessageBox("输入错误", "输入的“" + text + "”不是这一栏的有效值，请重新输入。", Icon::StopSign);
}

// ---- default handlers --------------------------------------------------------------------------

long DataWindowControl::clicked(long, long, long, const DwObject&) {
    return 0;
}
long DataWindowControl::doubleclicked(long, long, long, const DwObject&) {
    return 0;
}
long DataWindowControl::rbuttondown(long, long, long, const DwObject&) {
    return 0;
}
long DataWindowControl::buttonclicked(long, long, const DwObject&) {
    return 0;
}
long DataWindowControl::itemchanged(long, const DwObject&, const std::string&) {
    return 0;
}
long DataWindowControl::itemerror(long, const DwObject&, const std::string&) {
    return 0;
}
long DataWindowControl::itemfocuschanged(long, const DwObject&) {
    return 0;
}
long DataWindowControl::rowfocuschanged(long) {
    return 0;
}
long DataWindowControl::editchanged(long, const DwObject&, const std::string&) {
    return 0;
}
long DataWindowControl::scrollhorizontal(long, int) {
    return 0;
}
long DataWindowControl::dwnkey(KeyCode, unsigned) {
    return 0;
}
long DataWindowControl::dberror(long, const std::string&, const std::string&, dw::Buffer, long) {
    return 0;
}

// ---- layout and painting ------------------------------------------------------------------------

void DataWindowControl::relayout() const {
    // Rebuilt on every call from the current definition, the viewport size in pixels converted to
    // units, and the row count. It is const but changes layout_, so it can be called before any
    // read of the layout.
    layout_.reset(definition());
    layout_.set_viewport(units_.units_x_round(viewport()->width()),
                         units_.units_y_round(viewport()->height()));
    layout_.set_row_count(RowCount());
}

// Callers always get a layout that is up to date.
const dw::ScreenLayout& DataWindowControl::screen_layout() const {
    relayout();
    return layout_;
}

void DataWindowControl::sync_scrollbars() {
    // A paged view has its own bar logic.
    if (paged_view()) {
        preview_sync_scrollbars();
        return;
    }
    // syncing_ stops the setValue calls below from coming back through scrollContentsBy and
    // changing the layout.
    syncing_ = true;
    QScrollBar* v = verticalScrollBar();
    if (layout_.scrolls_in_row()) {
        // A form taller than the control: the bar goes through it by pixels.
        auto px = [this](long units) {
            // Pixels are capped at the largest int before rounding, so a very tall form cannot
            // overflow the bar's int range.
            return static_cast<int>(
                std::lround(std::min(units_.px_y(static_cast<double>(units)), 2147483647.0)));
        };
        v->setRange(0, px(layout_.max_y_position()));
        v->setPageStep(std::max(1, px(layout_.body_height())));
        v->setSingleStep(16);
        v->setValue(px(layout_.y_position()));
    } else {
        // In row mode the bar value is top row minus one. For example, with max_top_row 10 the
        // range is 0..9, and top row 4 gives value 3.
        v->setRange(0, static_cast<int>(std::min<long>(layout_.max_top_row() - 1, 0x7fffffff)));
        v->setPageStep(static_cast<int>(layout_.rows_per_page()));
        v->setSingleStep(1);
        v->setValue(static_cast<int>(layout_.top_row() - 1));
    }
    QScrollBar* h = horizontalScrollBar();
    // The horizontal bar always works in pixels, with a page step of the viewport width and at
    // least 1.
    h->setRange(0, units_.px_x_round(layout_.max_x_offset()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(16);
    h->setValue(units_.px_x_round(layout_.x_offset()));
    syncing_ = false;
}

// Qt's deltas are ignored; the position is read back from the bars' values, converted from pixels
// to units or rows.
void DataWindowControl::scrollContentsBy(int, int) {
    if (syncing_) return;
    if (paged_view()) {
        preview_scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
        return;
    }
    relayout();
    if (layout_.scrolls_in_row())
        layout_.set_y_position(units_.units_y_round(verticalScrollBar()->value()));
    else
        layout_.set_top_row(verticalScrollBar()->value() + 1);
    const int old_x = layout_.x_offset();
    layout_.set_x_offset(units_.units_x_round(horizontalScrollBar()->value()));
    place_editor();
    viewport()->update();
    // scrollhorizontal fires only when the offset really changed, always with pane 1.
    if (layout_.x_offset() != old_x) {
        DwEventArgs a;
        a.scrollpos = layout_.x_offset();
        a.pane = 1;
        fire("scrollhorizontal", a);
    }
}

// While an editor is open, its object on its row is left unpainted so the edit widget is not drawn
// over.
void DataWindowControl::paint_region(QPainter& p) {
    relayout();
    dw::Painter painter(*values_, units_);
    dw::PaintOptions options;
    if (editor_) {
        options.skip_object = edit_object_;
        options.skip_row = edit_row_;
    }
    painter.paint(p, layout_, options);
}

void DataWindowControl::paintEvent(QPaintEvent*) {
    // With redraw off nothing is painted at all, not even the preview.
    if (!redraw_) return;
    // painting_ stays true only for this call and is rolled back on every return path.
    const QScopedValueRollback<bool> painting(painting_, true);
    QPainter p(viewport());
    if (paged_view()) {
        paint_preview(p);
        return;
    }
    paint_region(p);
    // While a column is resized or an object dragged: where it will go.
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // The column-resize guide is a dotted vertical line at the last x of the drag.
    if (resizing_column_ >= 0) p.drawLine(drag_last_.x(), 0, drag_last_.x(), viewport()->height());
    if (drag_object_ >= 0 && dragging_) {
        if (const auto r = layout_.object_rect(drag_object_, drag_row_)) {
            dw::Painter painter(*values_, units_);
            QRect box = painter.px(*r).toAlignedRect();
            // For example, a drag from (10,10) to (30,15) gives a delta of (20,5): a resize grows
            // the box by that much at its bottom-right, and a move shifts it.
            const QPoint delta = drag_last_ - drag_start_;
            if (drag_resize_)
                box.adjust(0, 0, delta.x(), delta.y());
            else
                box.translate(delta);
            p.drawRect(box);
        }
    }
}

// The layout and bars follow the new viewport size, and the edit control is moved to match.
void DataWindowControl::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    relayout();
    sync_scrollbars();
    place_editor();
}

void DataWindowControl::showEvent(QShowEvent* e) {
    QAbstractScrollArea::showEvent(e);
    relayout();
    sync_scrollbars();
    // The constructor event fires on the first show only.
    construct();
}

void DataWindowControl::construct() {
    if (constructed_) return;
    constructed_ = true;
    fire("constructor", {});
}

// The pending flag is cleared first, so changes made during this refresh schedule another one; the
// row-change flag is taken and reset in one step.
void DataWindowControl::refresh() {
    refresh_pending_ = false;
    const bool rows_changed = std::exchange(rows_changed_, false);
    // Pages whose layout was put off while painting are laid out now (not for a closing window).
    if (pages_postponed_ && !window_closing()) print_document();
    relayout();
    sync_scrollbars();
    // The current cell moved or its object changed: the edit control follows; otherwise it
    // shows the item as it is now (unless something is being typed into it).
    if (edit_row_ != GetRow() || edit_object_ != object_of_column(GetColumn()) ||
        (editor_ && (editor_->row() > RowCount() || !editable(editor_->object(), editor_->row()))))
        begin_edit();
    else if (editor_ && rows_changed && !edit_pending())
        editor_->load();
    else
        place_editor();
    viewport()->update();
}

// Turning redraw back on catches up the layout, bars and editor that were skipped while it was
// off; the method always returns 1.
int DataWindowControl::SetRedraw(bool redraw) {
    redraw_ = redraw;
    viewport()->setUpdatesEnabled(redraw);
    if (redraw) {
        relayout();
        sync_scrollbars();
        place_editor();
        viewport()->update();
    }
    return 1;
}

long DataWindowControl::top_row() const {
    relayout();
    // With no rows the top row is reported as 0, not the layout's value.
    return RowCount() > 0 ? layout_.top_row() : 0;
}

long DataWindowControl::bottom_row() const {
    relayout();
    return layout_.last_visible_row();
}

// ---- objects under the pointer -------------------------------------------------------------------

DwObject DataWindowControl::dwobject(int index) const {
    // Any index out of range, including -1 for no object, stands for the DataWindow itself.
    DwObject d;
    if (index < 0 || index >= static_cast<int>(definition().objects().size())) {
        d.name = "datawindow";
        d.type = "datawindow";
        return d;
    }
    const dw::Object& o = definition().objects()[static_cast<std::size_t>(index)];
    d.name = o.name;
    d.type = std::string(dw::kind_name(o.kind));
    d.band = o.band;
    return d;
}

DwObject DataWindowControl::column_dwobject(int column) const {
    const int obj = object_of_column(column);
    if (obj >= 0) return dwobject(obj);
    // A column with no object of its own gets a column-type object in the detail band; its name is
    // set only when the column number is in range, otherwise it stays empty.
    DwObject d;
    if (column > 0 && column <= definition().column_count()) d.name = definition().column(column).name;
    d.type = "column";
    d.band = "detail";
    return d;
}

DwObject DataWindowControl::object_at(QPoint p, long* row) const {
    relayout();
    // The hit test works in units and is given a visibility test from the row values, so whether
    // an object is visible on each row comes from the row values.
    const dw::Hit h =
        layout_.hit(units_.units_x_round(p.x()), units_.units_y_round(p.y()), [this](int obj, long r) {
            return values_->visible(definition().objects()[static_cast<std::size_t>(obj)], r);
        });
    if (row) *row = h.row;
    DwObject d = dwobject(h.object);
    // When nothing was hit, the band under the point is reported instead.
    if (h.object < 0) d.band = std::string(dw::band_name(h.band));
    return d;
}

std::string DataWindowControl::GetObjectAtPointer() const {
    // During an event the event's point is used; otherwise the current cursor position.
    const QPoint p = event_point_ ? *event_point_ : viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(p)) return {};
    long row = 0;
    const DwObject d = object_at(p, &row);
    if (d.type == "datawindow") return {};
    // The answer is the object name, a tab, then the row; for example, object "name" on row 3
    // gives "name\t3". Points outside the viewport, or over no object, give an empty string.
    return d.name + "\t" + std::to_string(row);
}

std::optional<QPoint> DataWindowControl::object_point(std::string_view object, long row) const {
    relayout();
    const dw::Object* o = definition().object(object);
    if (!o) return std::nullopt;
    // The object's index comes from its position in the definition's object vector.
    const int index = static_cast<int>(o - definition().objects().data());
    const auto r = layout_.object_rect(index, row);
    if (!r) return std::nullopt;
    dw::Painter painter(*values_, units_);
    return painter.px(*r).center().toPoint();
}

// ---- script operations ----------------------------------------------------------------------------

int DataWindowControl::SetDataObject(std::string_view name) {
    // The edit is ended before the definition changes, and the edited object index is reset so
    // refresh() does not compare against an index from the old definition.
    end_edit();
    edit_object_ = -1;
    const int rc = dw::DataWindow::SetDataObject(name);
    invalidate_pages();
    preview_x_ = 0;
    preview_y_ = 0;
    install_hooks();
    values_->clear();
    relayout();
    // The new definition starts at row 1 with no horizontal offset.
    layout_.set_top_row(1);
    layout_.set_x_offset(0);
    sync_scrollbars();
    viewport()->update();
    return rc;
}

std::string DataWindowControl::Modify(std::string_view text) {
    // The run-time property is taken out of the text; the rest goes to the definition.
    std::string rest(text);
    // Lowering ASCII keeps each byte in place, so positions found in the lowercased copy are valid
    // in rest.
    const std::string low = ascii_lower(rest);
    const auto at = low.find(kHScrollProperty);
    bool scrolled = false;
    if (at != std::string::npos) {
        std::size_t i = at + kHScrollProperty.size();
        while (i < rest.size() && rest[i] == ' ') ++i;
        // The property is taken out only when '=' follows it; otherwise the text goes unchanged to
        // the definition.
        if (i < rest.size() && rest[i] == '=') {
            ++i;
            while (i < rest.size() && rest[i] == ' ') ++i;
            const bool quoted = i < rest.size() && (rest[i] == '\'' || rest[i] == '"');
            const char q = quoted ? rest[i] : ' ';
            if (quoted) ++i;
            std::size_t end = i;
            while (end < rest.size() &&
                   (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '-'))
                ++end;
            // The value is read from digits and '-' only, and an empty run reads as 0. For
            // example, "...horizontalscrollposition = '120' x=1" sets 120 and leaves " x=1".
            const long v = std::strtol(rest.substr(i, end - i).c_str(), nullptr, 10);
            if (quoted && end < rest.size() && rest[end] == q) ++end;
            rest.erase(at, end - at);
            HorizontalScrollPosition = v;
            scrolled = true;
        }
    }
    // The preview keeps showing the same page when the zoom or the paper changes.
    const long kept = keep_page_;
    // keep_place may change keep_page_, so the earlier value is saved above and put back when
    // nothing visible changed.
    if (paged_view()) keep_place();
    std::string answer;
    // A change in the definition's page serial shows that the rest of the text changed the printed
    // pages.
    const std::uint64_t pages = definition().page_serial();
    if (!trim(rest).empty()) answer = dw::DataWindow::Modify(rest);
    // The print job's properties alone (printer, file, copies, range, collation) change nothing
    // shown: the pages laid out stay, and a print reads them as it starts.
    if (!scrolled && !trim(rest).empty() && definition().page_serial() == pages) {
        keep_page_ = kept;
        return answer;
    }
    invalidate_pages();
    if (paged_view()) {
        // Pages are laid out once after a burst of changes.
        values_->clear();
        schedule_refresh();
        viewport()->update();
        return answer;
    }
    // Outside a paged view no page is kept.
    keep_page_ = -1;
    values_->clear();
    relayout();
    sync_scrollbars();
    place_editor();
    viewport()->update();
    return answer;
}

std::string DataWindowControl::Describe(std::string_view text) const {
    // Only the exact property, after trimming and lowering, is answered here, as the current x
    // offset in units.
    if (ascii_lower(trim(text)) == kHScrollProperty) return std::to_string(layout_.x_offset());
    return dw::DataWindow::Describe(text);
}

void DataWindowControl::accept_before_move(long row, int column) {
    // The pending text is accepted only when the target cell differs from the current one, and not
    // while an accept or a move is already running.
    if (in_accept_ || moving_ || !edit_pending()) return;
    if (row == GetRow() && column == GetColumn()) return;
    AcceptText();
}

int DataWindowControl::ScrollToRow(long row) {
    // The row is clamped to the one the move will land on; for example, row 0 with 5 rows checks
    // row 1.
    if (!preview() && RowCount() > 0) accept_before_move(std::clamp(row, 1L, RowCount()), GetColumn());
    const int rc = dw::DataWindow::ScrollToRow(row);
    if (preview()) {
        // The page the row prints on: before the first row the first page, past the last the last.
        const dw::PrintDocument& doc = print_document();
        // Page indexes are zero-based: a row past the end goes to the last page, and a negative
        // row is looked up as row 0.
        scroll_to_page(row > RowCount() ? doc.page_count() - 1 : doc.page_of_row(std::max(0L, row)));
        return rc;
    }
    relayout();
    // Only a successful scroll moves the view and restarts the edit.
    if (rc == 1) {
        layout_.make_visible(GetRow());
        sync_scrollbars();
        begin_edit();
    }
    viewport()->update();
    return rc;
}

int DataWindowControl::SetRow(long row) {
    // An out-of-range row accepts nothing before the base call.
    if (row >= 1 && row <= RowCount()) accept_before_move(row, GetColumn());
    const int rc = dw::DataWindow::SetRow(row);
    if (rc == 1) {
        relayout();
        layout_.make_visible(GetRow());
        sync_scrollbars();
        begin_edit();
    }
    viewport()->update();
    return rc;
}

int DataWindowControl::SetColumn(dw::ColumnRef column) {
    const int c = column_number(column);
    // Only a valid column number, greater than 0, triggers the accept.
    if (c > 0) accept_before_move(GetRow(), c);
    const int rc = dw::DataWindow::SetColumn(column);
    if (rc == 1) begin_edit();
    return rc;
}

int DataWindowControl::SelectRow(long row, bool select) {
    // After the base call these only repaint the viewport.
    const int rc = dw::DataWindow::SelectRow(row, select);
    viewport()->update();
    return rc;
}

int DataWindowControl::SetFilter(const String& expression) {
    const int rc = dw::DataWindow::SetFilter(expression);
    viewport()->update();
    return rc;
}

int DataWindowControl::SetSort(const String& criteria) {
    const int rc = dw::DataWindow::SetSort(criteria);
    viewport()->update();
    return rc;
}

int DataWindowControl::SaveAs() {
    // Through the instance's own hook (the file dialog of this control), so that a cancel leaves no
    // reason behind and a failure keeps one.
    return dw::DataWindow::SaveAs();
}

}  // namespace rt

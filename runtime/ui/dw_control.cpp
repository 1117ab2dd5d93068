#include "runtime/ui/dw_control.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cctype>

#include "runtime/dw/render/painter.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_dialogs.h"
#include "runtime/ui/dw_editor.h"

namespace rt {

namespace {

std::string to_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

constexpr std::string_view kHScrollProperty = "datawindow.horizontalscrollposition";

}  // namespace

namespace {

std::vector<dw::Library>& libraries() {
    static std::vector<dw::Library> all;
    return all;
}

// Looks a data object up in the libraries added so far, at the time it is asked for.
dw::Library control_library() {
    return dw::Library([](std::string_view name) -> std::optional<std::string> {
        for (const dw::Library& l : libraries())
            if (auto text = l.find(name)) return text;
        return std::nullopt;
    });
}

}  // namespace

void DataWindowControl::add_library(dw::Library library) {
    libraries().push_back(std::move(library));
}

DataWindowControl::DataWindowControl(Container* parent, std::string name)
    : QAbstractScrollArea(nullptr),
      Control(this, parent, std::move(name)),
      dw::DataWindow(control_library()),
      DataObject([this] { return String(dw::DataWindow::DataObject()); },
                 [this](const String& s) { SetDataObject(s.str()); }),
      HorizontalScrollPosition([this] { return static_cast<long>(layout_.x_offset()); },
                               [this](const long& v) {
                                   relayout();
                                   layout_.set_x_offset(static_cast<int>(v));
                                   sync_scrollbars();
                                   place_editor();
                                   viewport()->update();
                               }),
      HScrollBar([this] { return horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; },
                 [this](const bool& b) {
                     setHorizontalScrollBarPolicy(b ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                 }),
      VScrollBar([this] { return verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff; },
                 [this](const bool& b) {
                     setVerticalScrollBarPolicy(b ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
                 }),
      values_(std::make_unique<dw::RowValues>(static_cast<const dw::DataWindow&>(*this))) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    set_border(5);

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
    install_hooks();

    // Rows shared with another control, or changed by a script through the instance, show at
    // the next look.
    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(100);
    QObject::connect(poll_timer_, &QTimer::timeout, [this] { poll(); });
    poll_timer_->start();
}

DataWindowControl::~DataWindowControl() {
    editor_.reset();
    events() = dw::DataWindowEvents{};
}

void DataWindowControl::set_border(int style) {
    border_ = style;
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

void DataWindowControl::install_hooks() {
    dw::DataWindowEvents& ev = events();
    ev.rowfocuschanged = [this](long currentrow) {
        relayout();
        if (layout_.make_visible(currentrow)) sync_scrollbars();
        if (!moving_) begin_edit();
        viewport()->update();
        DwEventArgs a;
        a.row = currentrow;
        arg_stack_.push_back(a);
        TriggerEvent("rowfocuschanged");
        arg_stack_.pop_back();
    };
    ev.itemchanged = [this](long row, const std::string& column, const std::string& text) -> int {
        DwEventArgs a;
        a.row = row;
        a.dwo = column_dwobject(column_number(column));
        a.data = text;
        arg_stack_.push_back(a);
        const long rc = TriggerEvent("itemchanged");
        arg_stack_.pop_back();
        return static_cast<int>(rc);
    };
    ev.itemerror = [this](long row, const std::string& column, const std::string& text) -> int {
        DwEventArgs a;
        a.row = row;
        a.dwo = column_dwobject(column_number(column));
        a.data = text;
        arg_stack_.push_back(a);
        const long rc = TriggerEvent("itemerror");
        arg_stack_.pop_back();
        if (rc == 0) show_item_error(text);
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
        arg_stack_.push_back(a);
        const long rc = TriggerEvent("dberror");
        arg_stack_.pop_back();
        return static_cast<int>(rc);
    };
    ev.show_error = [](const std::string& title, const std::string& text) {
        rt::MessageBox(title, text, Icon::StopSign);
    };
    ev.ask_filter = [this](const std::string& current) { return ask_filter(*this, current); };
    ev.ask_sort = [this](const std::string& current) { return ask_sort(*this, current); };
}

long DataWindowControl::fire(std::string_view name, DwEventArgs args) {
    arg_stack_.push_back(std::move(args));
    const long rc = TriggerEvent(name);
    arg_stack_.pop_back();
    return rc;
}

const DwEventArgs& DataWindowControl::event_args() const {
    static const DwEventArgs none;
    return arg_stack_.empty() ? none : arg_stack_.back();
}

void DataWindowControl::show_item_error(const std::string& text) {
    rt::MessageBox("DataWindow Error", "Item '" + text + "' does not pass validation test.", Icon::StopSign);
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
    layout_.reset(definition());
    layout_.set_viewport(units_.units_x_round(viewport()->width()),
                         units_.units_y_round(viewport()->height()));
    layout_.set_row_count(RowCount());
}

const dw::ScreenLayout& DataWindowControl::screen_layout() const {
    relayout();
    return layout_;
}

void DataWindowControl::sync_scrollbars() {
    syncing_ = true;
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, static_cast<int>(std::min<long>(layout_.max_top_row() - 1, 0x7fffffff)));
    v->setPageStep(static_cast<int>(layout_.rows_per_page()));
    v->setSingleStep(1);
    v->setValue(static_cast<int>(layout_.top_row() - 1));
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, units_.px_x_round(layout_.max_x_offset()));
    h->setPageStep(std::max(1, viewport()->width()));
    h->setSingleStep(16);
    h->setValue(units_.px_x_round(layout_.x_offset()));
    syncing_ = false;
}

void DataWindowControl::scrollContentsBy(int, int) {
    if (syncing_) return;
    relayout();
    layout_.set_top_row(verticalScrollBar()->value() + 1);
    const int old_x = layout_.x_offset();
    layout_.set_x_offset(units_.units_x_round(horizontalScrollBar()->value()));
    place_editor();
    viewport()->update();
    if (layout_.x_offset() != old_x) {
        DwEventArgs a;
        a.scrollpos = layout_.x_offset();
        a.pane = 1;
        fire("scrollhorizontal", a);
    }
}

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
    if (!redraw_) return;
    QPainter p(viewport());
    paint_region(p);
}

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
    if (!constructed_) {
        constructed_ = true;
        fire("constructor", {});
    }
}

void DataWindowControl::poll() {
    if (!isVisible()) return;
    const bool rows_changed = generation() != seen_generation_;
    if (!rows_changed && GetRow() == seen_row_ && definition().serial() == seen_serial_) return;
    seen_generation_ = generation();
    seen_row_ = GetRow();
    seen_serial_ = definition().serial();
    relayout();
    sync_scrollbars();
    if (editor_ && (editor_->row() != GetRow() || editor_->row() > RowCount()))
        begin_edit();
    else if (editor_ && rows_changed && !edit_pending())
        editor_->load();
    viewport()->update();
}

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
    return RowCount() > 0 ? layout_.top_row() : 0;
}

long DataWindowControl::bottom_row() const {
    relayout();
    return layout_.last_visible_row();
}

// ---- objects under the pointer -------------------------------------------------------------------

DwObject DataWindowControl::dwobject(int index) const {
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
    DwObject d;
    if (column > 0 && column <= definition().column_count()) d.name = definition().column(column).name;
    d.type = "column";
    d.band = "detail";
    return d;
}

DwObject DataWindowControl::object_at(QPoint p, long* row) const {
    relayout();
    const dw::Hit h =
        layout_.hit(units_.units_x_round(p.x()), units_.units_y_round(p.y()), [this](int obj, long r) {
            return values_->visible(definition().objects()[static_cast<std::size_t>(obj)], r);
        });
    if (row) *row = h.row;
    DwObject d = dwobject(h.object);
    if (h.object < 0) d.band = std::string(dw::band_name(h.band));
    return d;
}

std::string DataWindowControl::GetObjectAtPointer() const {
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->rect().contains(p)) return {};
    long row = 0;
    const DwObject d = object_at(p, &row);
    if (d.type == "datawindow") return {};
    return d.name + "\t" + std::to_string(row);
}

std::optional<QPoint> DataWindowControl::object_point(std::string_view object, long row) const {
    relayout();
    const dw::Object* o = definition().object(object);
    if (!o) return std::nullopt;
    const int index = static_cast<int>(o - definition().objects().data());
    const auto r = layout_.object_rect(index, row);
    if (!r) return std::nullopt;
    dw::Painter painter(*values_, units_);
    return painter.px(*r).center().toPoint();
}

// ---- mouse --------------------------------------------------------------------------------------

bool DataWindowControl::viewportEvent(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress: mouse_press(static_cast<QMouseEvent*>(e)); return true;
        case QEvent::MouseButtonRelease: mouse_release(static_cast<QMouseEvent*>(e)); return true;
        case QEvent::MouseButtonDblClick: mouse_double(static_cast<QMouseEvent*>(e)); return true;
        case QEvent::MouseMove: mouse_move(static_cast<QMouseEvent*>(e)); return true;
        default: return QAbstractScrollArea::viewportEvent(e);
    }
}

void DataWindowControl::mouse_press(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    relayout();
    const dw::Hit hit =
        layout_.hit(units_.units_x_round(p.x()), units_.units_y_round(p.y()), [this](int obj, long r) {
            return values_->visible(definition().objects()[static_cast<std::size_t>(obj)], r);
        });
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
        const auto rect = layout_.object_rect(hit.object, hit.row);
        const bool corner = rect && a.xpos >= rect->right() - 10 && a.ypos >= rect->bottom() - 10;
        if ((corner && values_->prop_number(o, "resizeable", hit.row, 0) == 1) ||
            values_->prop_number(o, "moveable", hit.row, 0) == 1) {
            drag_object_ = hit.object;
            drag_resize_ = corner && values_->prop_number(o, "resizeable", hit.row, 0) == 1;
            drag_start_ = drag_last_ = p;
        }
    }

    if (fire("clicked", a) == 1) return;
    if (hit.object >= 0 &&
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
    if (resizing_column_ >= 0 || drag_object_ >= 0) {
        drag_last_ = p;
        viewport()->update();
        return;
    }
    relayout();
    const dw::Hit hit = layout_.hit(units_.units_x_round(p.x()), units_.units_y_round(p.y()));
    viewport()->setCursor(hit.column_edge ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void DataWindowControl::mouse_release(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const int dx = units_.units_x_round(p.x() - drag_start_.x());
    const int dy = units_.units_y_round(p.y() - drag_start_.y());
    if (resizing_column_ >= 0) {
        const auto cols = layout_.grid_columns();
        const dw::GridColumn c = cols[static_cast<std::size_t>(resizing_column_)];
        resizing_column_ = -1;
        const int width = std::max(20, c.width + dx);
        const int delta = width - c.width;
        if (delta == 0) return;
        // The column and its heading take the new width; everything right of it moves along.
        std::string mod;
        const auto& objs = definition().objects();
        const int edge = c.x + c.width;
        for (const auto& kind :
             {dw::BandKind::Header, dw::BandKind::Detail, dw::BandKind::Summary, dw::BandKind::Footer}) {
            for (const dw::Placed& pl : layout_.objects_of(kind)) {
                const dw::Object& o = objs[static_cast<std::size_t>(pl.index)];
                if (o.name.empty()) continue;
                if (pl.index == c.object || pl.index == c.heading)
                    mod += o.name + ".width=" + std::to_string(dw::unit_value(o, "width") + delta) + " ";
                else if (pl.rect.x >= edge && o.kind != dw::ObjectKind::Line)
                    mod += o.name + ".x=" + std::to_string(dw::unit_value(o, "x") + delta) + " ";
            }
        }
        Modify(mod);
        return;
    }
    if (drag_object_ >= 0) {
        const dw::Object& o = definition().objects()[static_cast<std::size_t>(drag_object_)];
        const int obj = drag_object_;
        drag_object_ = -1;
        if ((dx != 0 || dy != 0) && !o.name.empty()) {
            if (drag_resize_)
                Modify(o.name + ".width=" + std::to_string(std::max(1, dw::unit_value(o, "width") + dx)) +
                       " " + o.name +
                       ".height=" + std::to_string(std::max(1, dw::unit_value(o, "height") + dy)));
            else
                Modify(o.name + ".x=" + std::to_string(dw::unit_value(o, "x") + dx) + " " + o.name +
                       ".y=" + std::to_string(dw::unit_value(o, "y") + dy));
        }
        (void)obj;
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
    verticalScrollBar()->setValue(verticalScrollBar()->value() - 3 * steps);
}

// ---- current cell and editing -----------------------------------------------------------------

bool DataWindowControl::readonly() const {
    return to_lower(definition().properties().value("readonly", "no")) == "yes";
}

bool DataWindowControl::editable(int object, long row) const {
    if (object < 0 || object >= static_cast<int>(definition().objects().size()) || readonly()) return false;
    const dw::Object& o = definition().objects()[static_cast<std::size_t>(object)];
    if (o.kind != dw::ObjectKind::Column || o.column < 1 || o.column > definition().column_count())
        return false;
    if (dw::object_band(o) != dw::BandKind::Detail) return false;
    if (o.number("tabsequence", 0) <= 0) return false;
    return values_->visible(o, row) && values_->prop_number(o, "protect", row, 0) == 0;
}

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
    if (row >= 1 && row <= RowCount() && !editable(object_of_column(GetColumn()), row)) {
        // Without a current column of its own the first column in tab order is current.
        const auto order = tab_order(row);
        if (!order.empty() && GetColumn() == 0)
            dw::DataWindow::SetColumn(definition().objects()[static_cast<std::size_t>(order.front())].column);
    }
    const int obj = object_of_column(GetColumn());
    if (editor_ && editor_->row() == row && editor_->object() == obj && row <= RowCount()) {
        place_editor();
        return;
    }
    const bool had_focus = editor_ && editor_->widget()->hasFocus();
    end_edit();
    edit_object_ = obj;
    edit_row_ = row;
    if (row < 1 || row > RowCount() || !editable(obj, row)) return;
    if (dw::edit_style(definition().objects()[static_cast<std::size_t>(obj)]).kind == dw::EditKind::CheckBox)
        return;
    editor_ = std::make_unique<DwEditor>(*this, obj, row);
    if (edit_pending()) editor_->show_text(GetText());
    place_editor();
    if (had_focus || hasFocus()) editor_->widget()->setFocus();
}

void DataWindowControl::place_editor() {
    if (!editor_) return;
    relayout();
    const auto r = layout_.object_rect(editor_->object(), editor_->row());
    QWidget* w = editor_->widget();
    if (!r) {
        w->hide();
        return;
    }
    dw::Painter painter(*values_, units_);
    w->setGeometry(painter.px(*r).toAlignedRect().adjusted(2, 2, -1, -1));
    w->show();
}

void DataWindowControl::editor_text_changed(const std::string& text) {
    if (!editor_) return;
    SetText(text);
    DwEventArgs a;
    a.row = editor_->row();
    a.dwo = dwobject(editor_->object());
    a.data = text;
    fire("editchanged", a);
}

int DataWindowControl::AcceptText() {
    if (in_accept_) return dw::DataWindow::AcceptText();
    in_accept_ = true;
    const int rc = dw::DataWindow::AcceptText();
    in_accept_ = false;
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
    if (!leave_cell()) return false;
    const long old_row = GetRow();
    const int old_column = GetColumn();
    moving_ = true;
    if (row != old_row) dw::DataWindow::SetRow(row);
    if (column > 0) dw::DataWindow::SetColumn(column);
    moving_ = false;
    relayout();
    if (layout_.make_visible(GetRow())) sync_scrollbars();
    begin_edit();
    viewport()->update();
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
    if (it == order.end()) return move_to(row, back ? order.back() : order.front());
    if (!back) {
        if (it + 1 != order.end()) return move_to(row, *(it + 1));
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

void DataWindowControl::toggle_checkbox(long row, int object) {
    if (!editable(object, row)) return;
    const dw::Object& o = definition().objects()[static_cast<std::size_t>(object)];
    const dw::EditStyle style = dw::edit_style(o);
    if (!move_to(row, object)) return;
    const Value v = GetItem(row, o.column);
    const bool on = !v.is_null() && v.to_string().str() == style.on_value;
    SetText(on ? style.off_value : style.on_value);
    AcceptText();
}

bool DataWindowControl::handle_key(int key, Qt::KeyboardModifiers mods) {
    const long row = GetRow();
    switch (key) {
        case Qt::Key_Tab: tab(false); return true;
        case Qt::Key_Backtab: tab(true); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!leave_cell()) return true;
            if (row < RowCount()) move_to(row + 1, edit_object_);
            return true;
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
    if (raise_key(*e)) return;
    if (!handle_key(e->key(), e->modifiers())) QAbstractScrollArea::keyPressEvent(e);
}

bool DataWindowControl::eventFilter(QObject* watched, QEvent* e) {
    if (editor_ && e->type() == QEvent::FocusOut && !in_accept_) {
        // Focus leaving the control (a click on a toolbar button, Tab out of the window) accepts
        // the edit first, so that what the user typed is in the rows when the button's script
        // runs. A message box or a drop-down list taking focus does not.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        QWidget* next = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            (!next || (next != this && !isAncestorOf(next))) && edit_pending())
            AcceptText();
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

// ---- script operations ----------------------------------------------------------------------------

int DataWindowControl::SetDataObject(std::string_view name) {
    end_edit();
    edit_object_ = -1;
    const int rc = dw::DataWindow::SetDataObject(name);
    install_hooks();
    values_->clear();
    relayout();
    layout_.set_top_row(1);
    layout_.set_x_offset(0);
    sync_scrollbars();
    viewport()->update();
    return rc;
}

std::string DataWindowControl::Modify(std::string_view text) {
    // The run-time property is taken out of the text; the rest goes to the definition.
    std::string rest(text);
    const std::string low = to_lower(rest);
    const auto at = low.find(kHScrollProperty);
    if (at != std::string::npos) {
        std::size_t i = at + kHScrollProperty.size();
        while (i < rest.size() && rest[i] == ' ') ++i;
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
            const long v = std::strtol(rest.substr(i, end - i).c_str(), nullptr, 10);
            if (quoted && end < rest.size() && rest[end] == q) ++end;
            rest.erase(at, end - at);
            HorizontalScrollPosition = v;
        }
    }
    std::string answer;
    if (!trimmed(rest).empty()) answer = dw::DataWindow::Modify(rest);
    values_->clear();
    relayout();
    sync_scrollbars();
    place_editor();
    viewport()->update();
    return answer;
}

std::string DataWindowControl::Describe(std::string_view text) const {
    if (to_lower(trimmed(text)) == kHScrollProperty) return std::to_string(layout_.x_offset());
    return dw::DataWindow::Describe(text);
}

int DataWindowControl::ScrollToRow(long row) {
    const int rc = dw::DataWindow::ScrollToRow(row);
    relayout();
    if (rc == 1) {
        layout_.make_visible(GetRow());
        sync_scrollbars();
        begin_edit();
    }
    viewport()->update();
    return rc;
}

int DataWindowControl::SetRow(long row) {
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
    const int rc = dw::DataWindow::SetColumn(column);
    if (rc == 1) begin_edit();
    return rc;
}

int DataWindowControl::SelectRow(long row, bool select) {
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
    const auto choice = save_as_choice(*this);
    if (!choice) return -1;
    return dw::DataWindow::SaveAs(choice->first, choice->second);
}

}  // namespace rt

/*
 * Provides the editor that a DataWindow control shows over one cell. Drop-down and radio-button
 * edit styles get a combo box; every other style gets a line edit, which is either byte-limited or
 * driven by an edit mask. The constructor picks the widget from the column's edit style, fills it,
 * and calls load to show the cell's value. Edits arrive through Qt signals or the mask key filter
 * and pass through typed, which reports data() to the control with editor_text_changed. The
 * loading_ flag stops text set by the code from being reported as typing.
 */
#include "runtime/ui/dw_editor.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QValidator>
#include <algorithm>
#include <vector>

#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/layout/screen_layout.h"
#include "runtime/dw/render/painter.h"
#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/mask_input.h"
#include "runtime/value/gbk.h"

namespace rt {

namespace {

// Converts Qt text to a UTF-8 std::string for the runtime's String and for comparisons.
std::string us(const QString& s) {
    return s.toUtf8().toStdString();
}

// Typing stops at a number of GBK bytes (the database column's width).
class ByteLimit final : public QValidator {
public:
    ByteLimit(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    // A length exactly at the limit is still Acceptable; only going past it is Invalid, and Qt
    // then refuses that keystroke or paste. When LenA gives no value, the text is accepted.
    State validate(QString& input, int&) const override {
        const auto n = fn::LenA(String(us(input)));
        return n && *n > limit_ ? Invalid : Acceptable;
    }

private:
    int limit_;
};

}  // namespace

// Drives the mask editor with the keys typed into the line edit.
class DwEditor::Filter final : public QObject {
public:
    explicit Filter(DwEditor& e) : e_(e) {}
    // Only key presses are taken, and only when a mask was parsed. Returning true consumes the
    // key, so the line edit never inserts it itself; all other events pass through.
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress || !e_.mask_) return false;
        auto* k = static_cast<QKeyEvent*>(ev);
        return e_.mask_key(k->key(), k->modifiers(), k->text());
    }

private:
    DwEditor& e_;
};

DwEditor::DwEditor(DataWindowControl& control, int object, long row)
    : control_(control), object_(object), row_(row) {
    const dw::Object& o = control.definition().objects()[static_cast<std::size_t>(object)];
    column_ = o.column;
    style_ = dw::edit_style(o);
    QWidget* parent = control.viewport();
    switch (style_.kind) {
        case dw::EditKind::DropDownDataWindow:
        case dw::EditKind::DropDownList:
        case dw::EditKind::RadioButtons: {
            combo_ = new QComboBox(parent);
            // A combo box is editable only when the style allows editing; otherwise the user can
            // only pick an entry.
            combo_->setEditable(style_.allow_edit);
            if (style_.kind == dw::EditKind::DropDownDataWindow) {
                // A drop-down DataWindow with no child DataWindow leaves the combo box empty.
                if (dw::DataWindow* child = control.dropdown(column_)) fill_from_child(*child);
            } else {
                // Each entry shows the display value and keeps the data value as item data, which
                // findData and itemData use later.
                for (const dw::CodeValue& c : style_.code_table) combo_->addItem(qs(c.display), qs(c.data));
            }
            QObject::connect(combo_, &QComboBox::activated, [this](int) { typed(); });
            // editTextChanged is connected only for editable combo boxes; otherwise the text
            // changes only through activated.
            if (combo_->isEditable())
                QObject::connect(combo_, &QComboBox::editTextChanged, [this](const QString&) { typed(); });
            break;
        }
        default: {
            line_ = new QLineEdit(parent);
            line_->setFrame(false);
            // The filter is installed even when the mask fails to parse. In that case mask_ stays
            // empty, the filter passes every key through, and no byte limit applies.
            if (style_.kind == dw::EditKind::EditMask) {
                if (auto type = dw::EditMask::type_of(style_.mask))
                    if (auto m = dw::EditMask::parse(style_.mask, *type)) {
                        if (style_.spin) m->set_spin(dw::EditMask::parse_range(style_.spin_range));
                        mask_.emplace(std::move(*m));
                    }
                filter_ = std::make_unique<Filter>(*this);
                line_->installEventFilter(filter_.get());
            } else {
                int limit = style_.limit;
                const dw::Column& c = control.definition().column(column_);
                // When the style gives no limit, a Char column's size is used, so char(20) with
                // limit 0 gets 20. Other column types stay unlimited.
                if (limit <= 0 && c.kind == dw::ColumnType::Char) limit = c.size;
                // The validator is parented to the line edit and is deleted with it.
                if (limit > 0) line_->setValidator(new ByteLimit(limit, line_));
            }
            QObject::connect(line_, &QLineEdit::textEdited, [this](const QString&) { typed(); });
            break;
        }
    }
    QWidget* w = widget();
    w->setFont(dw::object_font(o, *control.values_, row, control.units_));
    // The control receives the editor's events before the editor does; the destructor removes this
    // filter from the widget.
    w->installEventFilter(&control);
    if (combo_ && combo_->lineEdit()) combo_->lineEdit()->installEventFilter(&control);
    // When the percent width is above 100, the list is at least that share of the object's width:
    // a 400-unit object at 150 gets 600 units in pixels. It is never made narrower than the
    // minimum fill_from_child already set.
    if (combo_ && style_.kind == dw::EditKind::DropDownDataWindow && style_.percent_width > 100)
        combo_->view()->setMinimumWidth(std::max(
            combo_->view()->minimumWidth(), control.units_.px_x_round(static_cast<double>(o.number("width")) *
                                                                      style_.percent_width / 100.0)));
    // load runs last, once the widget is fully set up.
    load();
}

// The widget is hidden at once, and deleteLater leaves its deletion to Qt's event loop.
DwEditor::~DwEditor() {
    QWidget* w = widget();
    w->removeEventFilter(&control_);
    w->hide();
    w->deleteLater();
}

void DwEditor::fill_from_child(dw::DataWindow& child) {
    const int data = child.column_number(style_.data_column);
    const int display = child.column_number(style_.display_column);
    // column_number gives 0 for an unknown name, so either column missing leaves the combo box
    // empty.
    if (data == 0 || display == 0) return;
    // The list shows the child's grid columns side by side under its headings; the combo box
    // shows and finds by the display column and stores the data column.
    const dw::Definition& def = child.definition();
    std::vector<int> columns;
    const dw::ScreenLayout layout(def);
    for (const dw::GridColumn& c : layout.grid_columns()) columns.push_back(c.object);
    // This ends at the last grid position that shows the display column.
    int model_column = -1;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const dw::Object& co = def.objects()[static_cast<std::size_t>(columns[i])];
        if (co.kind == dw::ObjectKind::Column && co.column == display) model_column = static_cast<int>(i);
    }
    if (model_column < 0) {
        // Not a grid, or the display column is not shown in it: the display column alone.
        columns.clear();
        // The first Detail-band object of the display column is taken. If there is none, columns
        // stays empty and ncols is still 1.
        for (std::size_t i = 0; i < def.objects().size(); ++i) {
            const dw::Object& co = def.objects()[i];
            if (co.kind == dw::ObjectKind::Column && co.column == display &&
                dw::object_band(co) == dw::BandKind::Detail) {
                columns.push_back(static_cast<int>(i));
                break;
            }
        }
        model_column = 0;
    }
    const dw::RowValues values(child);
    // The model always has at least one column for the display and data item.
    const int ncols = std::max<int>(1, static_cast<int>(columns.size()));
    auto* model = new QStandardItemModel(static_cast<int>(child.RowCount()), ncols, combo_);
    QStringList headings;
    for (int c : columns) {
        const dw::Object& co = def.objects()[static_cast<std::size_t>(c)];
        // The heading is the text of the object named after the column plus "_t"; without one, the
        // object's name is used.
        const dw::Object* heading = def.object(co.name + "_t");
        headings << qs(heading ? values.prop(*heading, "text", 0) : co.name);
    }
    model->setHorizontalHeaderLabels(headings);
    for (long r = 1; r <= child.RowCount(); ++r) {
        for (int c = 0; c < ncols; ++c) {
            auto* item = new QStandardItem;
            // Only the display cell carries the data value in UserRole; the other cells hold
            // display text only.
            if (c == model_column) {
                item->setText(qs(child.GetItemString(r, display).str()));
                item->setData(qs(child.GetItemString(r, data).str()), Qt::UserRole);
            } else {
                item->setText(qs(values.display_text(
                    def.objects()[static_cast<std::size_t>(columns[static_cast<std::size_t>(c)])], r)));
            }
            // Child rows count from 1 and model rows from 0.
            model->setItem(static_cast<int>(r - 1), c, item);
        }
    }
    combo_->setModel(model);
    // findData in load and show_text searches this model column, which is the only one holding
    // UserRole data.
    combo_->setModelColumn(model_column);
    if (ncols > 1) {
        auto* view = new QTableView(combo_);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->hide();
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        combo_->setView(view);
        int total = 0;
        for (int c = 0; c < ncols; ++c) {
            const dw::Object& co =
                def.objects()[static_cast<std::size_t>(columns[static_cast<std::size_t>(c)])];
            // An object with no width counts as 300 layout units.
            const int w = control_.units_.px_x_round(static_cast<double>(co.number("width", 300)));
            view->setColumnWidth(c, w);
            total += w;
        }
        // Wide enough for every column: the list never scrolls sideways.
        view->setMinimumWidth(total + 2 * view->frameWidth() + 20);
    }
}

QWidget* DwEditor::widget() const {
    // The constructor creates exactly one of line_ and combo_.
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(combo_);
}

// Null shows as empty text. A data value that is not found leaves no selection, and an editable
// combo box shows the raw value. A mask puts the cursor at the start; a plain edit selects its
// text so typing replaces it.
void DwEditor::load() {
    loading_ = true;
    const Value v = control_.GetItem(row_, column_);
    if (combo_) {
        const QString data = qs(v.is_null() ? std::string() : v.to_string().str());
        const int i = combo_->findData(data);
        combo_->setCurrentIndex(i);
        if (combo_->isEditable()) combo_->setEditText(i >= 0 ? combo_->itemText(i) : data);
    } else if (mask_) {
        mask_->set_value(v);
        line_->setText(qs(mask_->text()));
        line_->setCursorPosition(0);
    } else {
        line_->setText(qs(v.is_null() ? std::string() : v.to_string().str()));
        line_->selectAll();
    }
    loading_ = false;
}

// For a combo box, text is treated as a data value and matched by data, not by display text.
void DwEditor::show_text(const std::string& text) {
    loading_ = true;
    if (combo_) {
        const int i = combo_->findData(qs(text));
        combo_->setCurrentIndex(i);
        if (combo_->isEditable()) combo_->setEditText(i >= 0 ? combo_->itemText(i) : qs(text));
    } else if (mask_) {
        // A half-typed text shows again as it was typed, not as a reading of it.
        mask_->resume(text);
        line_->setText(qs(mask_->text()));
    } else {
        line_->setText(qs(text));
    }
    loading_ = false;
}

// A combo box returns the item's data only while the text still equals that item's display text.
// With display "Beijing" and data "BJ", typing "Beij" returns "Beij". A non-editable combo box
// with no selection returns "".
std::string DwEditor::data() const {
    if (combo_) {
        const int i = combo_->currentIndex();
        if (i >= 0 && (!combo_->isEditable() || combo_->currentText() == combo_->itemText(i)))
            return us(combo_->itemData(i).toString());
        return combo_->isEditable() ? us(combo_->currentText()) : std::string();
    }
    // A mask whose value reads as null gives ""; otherwise the mask's own text is returned.
    if (mask_) {
        auto v = mask_->value();
        if (v && v->is_null()) return {};
        return mask_->text();
    }
    return us(line_->text());
}

bool DwEditor::wants_key(int qt_key) const {
    // A combo box claims Up, Down and F4 for its list; a mask claims Up and Down only when it has
    // a range, for spinning. Every other key is left to the control.
    if (combo_) return qt_key == Qt::Key_Up || qt_key == Qt::Key_Down || qt_key == Qt::Key_F4;
    if (mask_ && mask_->mask().range()) return qt_key == Qt::Key_Up || qt_key == Qt::Key_Down;
    return false;
}

void DwEditor::typed() {
    if (loading_) return;
    // Text that no longer equals the mask's text means it changed without going through the key
    // filter.
    if (mask_ && line_->text() != qs(mask_->text())) {
        // Changed past the keys (a paste): the mask goes on from it and shows its reading.
        mask_->set_cursor(line_->cursorPosition());
        mask_->resume(us(line_->text()));
        loading_ = true;
        line_->setText(qs(mask_->text()));
        line_->setCursorPosition(mask_->cursor());
        loading_ = false;
    }
    // A mask also passes its parsed value along with the text.
    if (mask_)
        control_.editor_text_changed(data(), true, mask_->value());
    else
        control_.editor_text_changed(data());
}

bool DwEditor::mask_key(int key, Qt::KeyboardModifiers mods, const QString& text) {
    // This is reached only with a mask, since the filter checks mask_ first.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // Up and down spin a mask with a range; without one they go to the control.
        if (!mask_->mask().range()) return false;
        // When spin reports no change, the key is still consumed.
        if (mask_->spin(key == Qt::Key_Up ? 1 : -1)) {
            line_->setText(qs(mask_->text()));
            line_->setCursorPosition(mask_->cursor());
            typed();
        }
        return true;
    }
    const MaskKey k = rt::mask_key(*mask_, *line_, key, mods, text);
    // A key that changed nothing returns whether the mask took it.
    if (!k.changed) return k.handled;
    typed();
    // Auto-skip: the key that fills the mask moves on to the next column, as Tab does. The move
    // ends this edit control: nothing of it is touched afterwards.
    if (k.typed && style_.auto_skip && mask_->full()) control_.skip_from(object_, row_);
    return true;
}

}  // namespace rt

// The edit control over the current cell of a DataWindow control, one per edit style: an edit
// with a byte limit, an edit mask, a drop-down DataWindow, a drop-down list. Check boxes have no
// edit control (the DataWindow control toggles them).
#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/format/edit_mask.h"
#include "runtime/dw/model/edit_style.h"

class QWidget;
class QLineEdit;
class QComboBox;

namespace rt {

class DataWindowControl;

class DwEditor {
public:
    // An edit control for `object` (a column object) on `row`, a child of the control's viewport.
    DwEditor(DataWindowControl& control, int object, long row);
    ~DwEditor();
    DwEditor(const DwEditor&) = delete;
    DwEditor& operator=(const DwEditor&) = delete;

    QWidget* widget() const;
    int object() const { return object_; }
    long row() const { return row_; }
    const dw::EditStyle& style() const { return style_; }

    // Shows the item's value of the row (not a pending edit).
    void load();
    // Shows a text as typed (a pending edit that stays after a refusal).
    void show_text(const std::string& text);
    // The text handed to the instance: the data value of a drop-down choice, the mask's text (""
    // while it is blank), else what is typed.
    std::string data() const;
    // Keys the edit control keeps for itself (arrows inside a text, a list's up and down).
    bool wants_key(int qt_key) const;

private:
    void typed();
    // A drop-down DataWindow's list from the rows of its child.
    void fill_from_child(dw::DataWindow& child);
    // A key press on a masked edit; true when the mask took it (the line edit does nothing more).
    bool mask_key(int key, Qt::KeyboardModifiers mods, const QString& text);

    DataWindowControl& control_;
    int object_;
    long row_;
    int column_ = 0;
    dw::EditStyle style_;
    QLineEdit* line_ = nullptr;
    QComboBox* combo_ = nullptr;
    std::optional<dw::MaskEditor> mask_;
    bool loading_ = false;
    class Filter;
    std::unique_ptr<Filter> filter_;
    friend class Filter;
};

}  // namespace rt

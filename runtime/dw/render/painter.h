// Paints a laid-out region of a DataWindow on a QPainter: band colours, the objects of every
// visible band with their fonts, colours, borders, alignment and background mode, per-row
// expression values, selected rows and grid lines. The screen control and the print engine both
// paint through paint(); the device's dpi (in `units`) scales layout units to its pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>

#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/layout/screen_layout.h"
#include "runtime/dw/render/font.h"
#include "runtime/value/units.h"

class QPainter;

namespace rt::dw {

struct PaintOptions {
    bool screen = true;    // grid lines "display" settings apply; else the print ones
    int skip_object = -1;  // an object covered by an edit control on `skip_row`
    long skip_row = 0;
    bool show_selection = true;  // selected rows in the highlight colours
};

// Device pixels between a text and the sides of its object. The designs size a code column at
// exactly its characters' width (six pixels each at 9 points), so the inset is the least that
// keeps a text off a border.
constexpr double kTextInset = 1.0;

// An object's font on a row.
QFont object_font(const Object& o, const RowValues& values, long row, const Units& units);
// A colour number of the definition language (system colours included); alpha 0 for transparent.
QColor dw_color(std::int64_t number);

class Painter {
public:
    Painter(const RowValues& values, const Units& units) : values_(values), units_(units) {}

    // Paints the layout's visible bands into (0, 0, viewport) of the painter.
    void paint(QPainter& p, const ScreenLayout& layout, const PaintOptions& options = {}) const;

    // Pixel rectangle of a layout-unit rectangle.
    QRectF px(const URect& r) const;

    // One object at `r` (device layout units: px() of it is where it paints) on a row.
    void paint_placed(QPainter& p, const Object& o, const URect& r, const Placed& placed, long row,
                      bool selected = false) const {
        paint_object(p, o, r, placed, row, selected);
    }
    void paint_border(QPainter& p, const QRectF& r, int border) const;
    // The lines of a grid band `br` (pixels), columns shifted left by `x_offset` units.
    void paint_grid_lines(QPainter& p, const ScreenLayout& layout, const QRectF& br, int x_offset) const;
    // Whether a definition shows grid lines on screen or on paper.
    static bool grid_lines_shown(const Definition& def, bool screen);
    // Paper: a missing picture leaves nothing instead of its outline.
    void set_print(bool print) { print_ = print; }
    // Paints nested report objects (the print engine); unset, they stay empty.
    using NestedFn = std::function<void(QPainter&, const Object&, const URect&, long row)>;
    void set_nested(NestedFn f) { nested_ = std::move(f); }

private:
    void paint_object(QPainter& p, const Object& o, const URect& r, const Placed& placed, long row,
                      bool selected) const;
    void paint_text(QPainter& p, const Object& o, const QRectF& r, const QString& text, long row,
                    bool selected) const;

    const RowValues& values_;
    Units units_;
    bool print_ = false;
    NestedFn nested_;
};

}  // namespace rt::dw

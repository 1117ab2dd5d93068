// Paints a laid-out region of a DataWindow on a QPainter: band colours, the objects of every
// visible band with their fonts, colours, borders, alignment and background mode, per-row
// expression values, selected rows and grid lines. The screen control and the print engine both
// paint through paint(); the device's dpi (in `units`) scales layout units to its pixels.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/layout/screen_layout.h"
#include "runtime/value/units.h"

class QPainter;

namespace rt::dw {

struct PaintOptions {
    bool screen = true;    // grid lines "display" settings apply; else the print ones
    int skip_object = -1;  // an object covered by an edit control on `skip_row`
    long skip_row = 0;
    bool show_selection = true;  // selected rows in the highlight colours
};

// A font from the definition's attributes: face, height (negative: points, else layout units),
// weight, character set. Chinese faces and the GB2312 character set map to an installed CJK face.
QFont dw_font(const QString& face, int height, int weight, int charset, bool italic, bool underline,
              const Units& units);
// An object's font on a row.
QFont object_font(const Object& o, const RowValues& values, long row, const Units& units);
// A colour number of the definition language (system colours included); alpha 0 for transparent.
QColor dw_color(std::int64_t number);
// Text written for the Wingdings face as the program can show it (the sort arrows 0xF1, 0xF2).
QString symbol_text(const QString& text);

class Painter {
public:
    Painter(const RowValues& values, const Units& units) : values_(values), units_(units) {}

    // Paints the layout's visible bands into (0, 0, viewport) of the painter.
    void paint(QPainter& p, const ScreenLayout& layout, const PaintOptions& options = {}) const;

    // Pixel rectangle of a layout-unit rectangle.
    QRectF px(const URect& r) const;

private:
    void paint_object(QPainter& p, const Object& o, const URect& r, const Placed& placed, long row,
                      bool selected) const;
    void paint_border(QPainter& p, const QRectF& r, int border) const;
    void paint_text(QPainter& p, const Object& o, const QRectF& r, const QString& text, long row,
                    bool selected) const;

    const RowValues& values_;
    Units units_;
};

}  // namespace rt::dw

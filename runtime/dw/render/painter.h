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
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/layout/screen_layout.h"
#include "runtime/dw/model/edit_style.h"
#include "runtime/dw/render/font.h"
#include "runtime/value/units.h"

class QPainter;
class QPaintDevice;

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

// How far past its rectangle a text, column or picture draws at most, in device pixels: a shadow
// box's shadow, a check box's text.
constexpr double kPastObject = 3.0;

// Told where an object's drawing can reach before it draws, so that a page is clipped only where
// something would show outside its place (see PagePainter).
class ReachCheck {
public:
    // `reach`: the device pixels the drawing can touch; nullptr when they cannot be told
    // beforehand. False when nothing of it would show: the object is then not drawn.
    virtual bool admit(const QRectF* reach) = 0;

protected:
    ~ReachCheck() = default;
};

// What the objects keep from one row to the next while a page is painted: each one's font made
// for the device (where no expression sets it), whether that is the symbol face, and its edit
// style. A font made anew for every row is looked up anew in the font system, which costs a
// printed page more than drawing its texts. Keyed by the objects: it serves one page, painted
// with the definitions unchanged.
class ObjectStyles {
public:
    struct Style {
        bool fixed_font = false;  // no expression sets the font: `font` and `symbol` hold
        QFont font;
        bool symbol = false;
        EditStyle edit;
        bool autosize = false;  // height.autosize
        // RowValues::prop_number of the object, a plain value read once. `name` outlives the
        // styles (a literal).
        long long number(const Object& o, std::string_view name, long row, long long fallback,
                         const RowValues& values);

    private:
        // Numeric properties read so far: a plain value once read, an expression each row.
        struct Number {
            std::string_view name;
            enum class Kind { Fallback, Plain, Varies } kind = Kind::Fallback;
            long long value = 0;
        };
        std::vector<Number> numbers_;
    };
    // Fonts made for `device` (the painter's).
    explicit ObjectStyles(const QPaintDevice* device) : device_(device) {}

    Style& of(const Object& o, const RowValues& values, const Units& units);

private:
    const QPaintDevice* device_;
    std::unordered_map<const Object*, Style> styles_;
};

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

    // One object at `r` (device layout units: px() of it is where it paints) on a row; `check`,
    // when given, hears where it will reach before it draws, and may leave it out.
    void paint_placed(QPainter& p, const Object& o, const URect& r, const Placed& placed, long row,
                      bool selected = false, ReachCheck* check = nullptr) const {
        paint_object(p, o, r, placed, row, selected, check);
    }
    void paint_border(QPainter& p, const QRectF& r, int border) const;
    // Whether an object shows on a row (its Visible property).
    bool visible(const Object& o, long row) const { return number(style_of(o), o, "visible", row, 1) != 0; }
    // The lines of a grid band `br` (pixels), columns shifted left by `x_offset` units; with
    // `within`, each line is cut to that rectangle (pixels), and a line outside it is left out.
    void paint_grid_lines(QPainter& p, const ScreenLayout& layout, const QRectF& br, int x_offset,
                          const QRectF* within = nullptr) const;
    // Whether a definition shows grid lines on screen or on paper.
    static bool grid_lines_shown(const Definition& def, bool screen);
    // Paper: a missing picture leaves nothing instead of its outline.
    void set_print(bool print) { print_ = print; }
    // Paints nested report objects (the print engine); unset, they stay empty.
    using NestedFn = std::function<void(QPainter&, const Object&, const URect&, long row)>;
    void set_nested(NestedFn f) { nested_ = std::move(f); }
    // Every text clipped to its object, whether it fits or not; else only a text that does not
    // fit is clipped (by Qt, to the object less its inset). For the reference painting of pages.
    void set_clip_texts(bool always) { clip_texts_ = always; }
    // Fonts and edit styles kept for the objects of a page; unset, they are read for each row.
    void set_styles(ObjectStyles* styles) { styles_ = styles; }

private:
    void paint_object(QPainter& p, const Object& o, const URect& r, const Placed& placed, long row,
                      bool selected, ReachCheck* check = nullptr) const;
    void paint_text(QPainter& p, const Object& o, const QRectF& r, const QString& text, long row,
                    bool selected, ObjectStyles::Style* style) const;
    // The object's kept style; nullptr without styles.
    ObjectStyles::Style* style_of(const Object& o) const {
        return styles_ ? &styles_->of(o, values_, units_) : nullptr;
    }
    // A numeric property on a row, through the object's style when there is one.
    long long number(ObjectStyles::Style* style, const Object& o, std::string_view name, long row,
                     long long fallback) const {
        return style ? style->number(o, name, row, fallback, values_)
                     : values_.prop_number(o, name, row, fallback);
    }

    const RowValues& values_;
    Units units_;
    bool print_ = false;
    bool clip_texts_ = false;
    ObjectStyles* styles_ = nullptr;
    NestedFn nested_;
};

}  // namespace rt::dw

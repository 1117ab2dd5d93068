// Screen layout of a DataWindow: which bands and rows are visible in a viewport, where each
// object stands, and which object lies under a point. Pure geometry in layout units; painting and
// widgets build on it.
//
// Bands on screen: the header stays at the top and the footer at the bottom of the viewport; the
// detail band repeats once per row between them, scrolled by whole rows (the top row is the first
// row shown); the summary band follows the last row. A detail band taller than the space between
// header and footer (a long form) cannot be shown whole: then the rows scroll by layout units, so
// that every part of the row can be brought into view. Free-form and tabular definitions
// (processing 0) repeat their detail band the same way, so a form taller than its detail band
// shows the next rows below; a grid (processing 1) also takes its column order from X, closes the
// gap of a hidden column and lets a column be resized at its heading's right edge.
//
// The background and foreground layers lie under and over the bands: their objects stand where
// they are put in the view, whatever rows are shown (a logo, a stamp), scroll sideways with the
// bands and belong to no row.
//
// Only the rows that fit are laid out: the cost of a layout does not depend on the row count.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/model/definition.h"

namespace rt::dw {

enum class BandKind : std::uint8_t { Header, Detail, Summary, Footer };
std::string_view band_name(BandKind b);
enum class Layer : std::uint8_t { Background, Foreground };

// A rectangle in layout units.
struct URect {
    int x = 0, y = 0, w = 0, h = 0;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    int right() const { return x + w; }
    int bottom() const { return y + h; }
    friend bool operator==(const URect&, const URect&) = default;
};

// One visible band instance: a band of a row (detail) or of the whole DataWindow.
struct BandSlice {
    BandKind band = BandKind::Detail;
    long row = 0;  // detail: the row; header, summary, footer: 0
    int y = 0;     // top in the viewport, layout units (may be negative when cut off)
    int height = 0;
};

// An object placed in its band: its rectangle relative to the band's top-left corner, after the
// grid has closed the gaps of hidden columns. Lines keep their end points in `line`.
struct Placed {
    int index = 0;  // position in Definition::objects()
    URect rect;
    URect line;  // lines: x1, y1 in x, y; x2, y2 in w, h
};

// What lies under a point. Foreground objects are found first, then those of the band under the
// point, then background objects.
struct Hit {
    BandKind band = BandKind::Detail;
    long row = 0;      // detail: the row under the point; other bands, below the rows, layer objects: 0
    int object = -1;   // index in Definition::objects(), -1 on empty space
    std::string name;  // the object's name ("" for an unnamed object or empty space)
    bool column_edge = false;  // grid: on the right edge of a heading (a column resize grip)
};

// A column of a grid, in display order.
struct GridColumn {
    int object = 0;        // the detail object (column or compute)
    int heading = -1;      // its heading text object, -1 when it has none
    int x = 0, width = 0;  // after gaps of hidden columns are closed
};

class ScreenLayout {
public:
    ScreenLayout() = default;
    // Reads bands and objects of `def`; call again after the definition changed.
    explicit ScreenLayout(const Definition& def) { reset(def); }
    void reset(const Definition& def);

    bool grid() const { return grid_; }
    int band_height(BandKind b) const { return heights_[static_cast<int>(b)]; }

    // Viewport size in layout units.
    void set_viewport(int width, int height);
    int viewport_width() const { return vw_; }
    int viewport_height() const { return vh_; }

    // Rows of the primary buffer; the top row is clamped to 1..max_top_row().
    void set_row_count(long rows);
    long row_count() const { return rows_; }
    // Shows `row` from its top.
    void set_top_row(long row);
    long top_row() const { return top_; }
    // Height between header and footer, where the rows are shown.
    int body_height() const { return std::max(0, body_bottom() - body_top()); }
    // True when not even one detail band fits between header and footer: the rows then scroll by
    // layout units (a position) instead of by whole rows.
    bool scrolls_in_row() const;
    // How far the top row is scrolled up (0 unless scrolls_in_row()).
    int row_offset() const { return row_offset_; }
    // Vertical position: layout units from the top of the first row to the top of the body,
    // clamped to 0..max_y_position(). Scrolling by rows, the position is that of the top row.
    long y_position() const;
    long max_y_position() const;
    void set_y_position(long y);
    // Whole rows that fit between header and footer (at least 1).
    long rows_per_page() const;
    // The last top row that still fills the viewport (the end of a scroll bar).
    long max_top_row() const;
    // The last row shown, fully or in part (0 without rows).
    long last_visible_row() const;
    // Scrolls so that `row` is shown whole; true when the top row changed. A row taller than the
    // body counts as shown while part of it is; else its top comes to the top.
    bool make_visible(long row);
    // Scrolling within rows: scrolls the least so that a detail object of `row` is in view (its
    // top when it is taller than the body); true when the position changed. Scrolling by rows,
    // rows are shown whole and nothing moves.
    bool make_visible(int object, long row);

    // Pages: the viewport as a page body (a printed page, a preview sheet). Page n shows the
    // header, rows_per_page() rows from its first row on, the summary after the last row when it
    // fits, and the footer; the last page may hold fewer rows. Call set_page after set_viewport
    // and set_row_count, which clamp the top row as scrolling does.
    long page_count() const;
    void set_page(long page);

    // Horizontal scroll position, layout units, clamped to 0..max_x_offset().
    void set_x_offset(int x);
    int x_offset() const { return x_offset_; }
    int content_width() const { return content_width_; }
    int max_x_offset() const;

    // Visible bands in paint order (header, detail rows, summary, footer); viewport coordinates.
    std::vector<BandSlice> slices() const;
    // Objects of a band, in definition order (later objects paint over earlier ones).
    const std::vector<Placed>& objects_of(BandKind b) const { return placed_[static_cast<int>(b)]; }
    // Objects of a layer, in definition order; their rectangles are in view coordinates before
    // the horizontal scroll.
    const std::vector<Placed>& layer_objects(Layer l) const { return layers_[static_cast<int>(l)]; }
    // Where an object stands in the viewport for a row (its band's slice; a layer object on any
    // row), nullopt when not shown.
    std::optional<URect> object_rect(int object, long row) const;

    // The object under a viewport point. `visible(object, row)` says whether an object shows on a
    // row (its Visible property may be an expression); unset: every placed object shows.
    template <class VisibleFn>
    Hit hit(int x, int y, VisibleFn&& visible) const;
    Hit hit(int x, int y) const {
        return hit(x, y, [](int, long) { return true; });
    }

    // Grid columns in display order; empty for other styles.
    const std::vector<GridColumn>& grid_columns() const { return columns_; }

private:
    std::optional<BandSlice> slice_at(int y) const;
    // Clamps top row and offset after the rows, the bands or the viewport changed.
    void clamp_position();
    int body_top() const { return band_height(BandKind::Header); }
    int body_bottom() const { return vh_ - band_height(BandKind::Footer); }

    bool grid_ = false;
    int heights_[4] = {0, 0, 0, 0};
    std::vector<Placed> placed_[4];
    std::vector<Placed> layers_[2];
    std::vector<GridColumn> columns_;
    const Definition* def_ = nullptr;
    int vw_ = 0, vh_ = 0;
    long rows_ = 0, top_ = 1;
    int row_offset_ = 0;
    int x_offset_ = 0;
    int content_width_ = 0;
};

// Layout units of a plain integer property (an expression-valued one gives its default).
int unit_value(const Object& o, std::string_view prop, int fallback = 0);
// The band an object belongs to; nullopt for the layers and for bands the screen does not show
// (groups).
std::optional<BandKind> object_band(const Object& o);
// The layer an object lies in; nullopt for objects of a band.
std::optional<Layer> object_layer(const Object& o);

template <class VisibleFn>
Hit ScreenLayout::hit(int x, int y, VisibleFn&& visible) const {
    Hit h;
    const auto s = slice_at(y);
    if (s) {
        h.band = s->band;
        h.row = s->band == BandKind::Detail ? s->row : 0;
    }
    const int bx = x + x_offset_;
    // The topmost object of `objs` at (bx, by) that shows on `row`, -1 when none.
    auto find = [&](const std::vector<Placed>& objs, int by, long row) {
        for (auto it = objs.rbegin(); it != objs.rend(); ++it) {
            URect r = it->rect;
            // Thin objects (lines) get a few units of grace so they can be hit at all.
            if (r.w < 10) {
                r.x -= 5;
                r.w += 10;
            }
            if (r.h < 8) {
                r.y -= 4;
                r.h += 8;
            }
            if (r.contains(bx, by) && visible(it->index, row)) return it->index;
        }
        return -1;
    };
    int found = find(layers_[static_cast<int>(Layer::Foreground)], y, 0);
    bool in_layer = found >= 0;
    if (found < 0 && s) found = find(placed_[static_cast<int>(s->band)], y - s->y, h.row);
    if (found < 0) {
        found = find(layers_[static_cast<int>(Layer::Background)], y, 0);
        in_layer = found >= 0;
    }
    if (found >= 0) {
        h.object = found;
        h.name = def_->objects()[static_cast<std::size_t>(found)].name;
        if (in_layer) h.row = 0;
    }
    if (grid_ && s && s->band == BandKind::Header) {
        for (const GridColumn& c : columns_) {
            const int edge = c.x + c.width;
            if (bx >= edge - 10 && bx <= edge + 10) h.column_edge = true;
        }
    }
    return h;
}

}  // namespace rt::dw

/*
 * Works out the screen geometry of a definition. reset reads the band heights and places each
 * object into a band list or a layer list; for a grid (processing 1) it also builds the column
 * list, drops plainly hidden columns and their headings, and moves everything to their right
 * leftward. The row count, top row, in-row offset and horizontal offset live in the class, and
 * clamp_position re-fits them whenever the rows, the viewport or the definition change. slices()
 * derives the visible band instances from that state, and object_rect and hit map objects to
 * viewport coordinates through those slices. reset keeps a pointer to the definition, so the
 * definition must outlive the layout.
 */
#include "runtime/dw/layout/screen_layout.h"

#include <algorithm>

#include "runtime/value/strings.h"

namespace rt::dw {

namespace {

// True only for a constant Visible (no expression) whose value reads as 0; a missing property or
// an expression-valued one counts as shown, since per-row values are unknown here.
bool plainly_hidden(const Object& o) {
    const Property* p = o.get("visible");
    return p && !p->expression && property_int(p->value, 1) == 0;
}

}  // namespace

// The names match the band names stored in the definition, so reset can look bands up with them;
// the trailing return covers values cast from integers outside the enum.
std::string_view band_name(BandKind b) {
    switch (b) {
        case BandKind::Header: return "header";
        case BandKind::Detail: return "detail";
        case BandKind::Summary: return "summary";
        case BandKind::Footer: return "footer";
    }
    return "detail";
}

int unit_value(const Object& o, std::string_view prop, int fallback) {
    const Property* p = o.get(prop);
    if (!p) return fallback;
    return property_int(p->value, fallback);
}

// Matching ignores case; group bands such as "header.1" and the two layers give nullopt, so reset
// leaves them out of the band lists.
std::optional<BandKind> object_band(const Object& o) {
    if (ascii_iequal(o.band, "header")) return BandKind::Header;
    if (ascii_iequal(o.band, "detail")) return BandKind::Detail;
    if (ascii_iequal(o.band, "summary")) return BandKind::Summary;
    if (ascii_iequal(o.band, "footer")) return BandKind::Footer;
    return std::nullopt;
}

std::optional<Layer> object_layer(const Object& o) {
    if (ascii_iequal(o.band, "background")) return Layer::Background;
    if (ascii_iequal(o.band, "foreground")) return Layer::Foreground;
    return std::nullopt;
}

// Row count, top row and horizontal offset survive a reset and are re-clamped at the end against
// the new band heights and content width.
void ScreenLayout::reset(const Definition& def) {
    def_ = &def;
    grid_ = def.processing() == 1;
    for (int b = 0; b < 4; ++b) {
        placed_[b].clear();
        const Band* band = def.band(band_name(static_cast<BandKind>(b)));
        // heights_ is indexed in enum order (Header, Detail, Summary, Footer); a missing band or
        // height gives 0 and a negative height is raised to 0.
        heights_[b] = band ? std::max(0, property_int(band->props.value("height"), 0)) : 0;
    }
    columns_.clear();
    for (auto& l : layers_) l.clear();

    const auto& objs = def.objects();
    // shift accumulates how far each object moves left because of hidden columns; dropped marks
    // hidden columns and their headings, which are left out of every list.
    std::vector<int> shift(objs.size(), 0);
    std::vector<bool> dropped(objs.size(), false);
    if (grid_) {
        // Columns of the grid: the detail band's data objects, ordered by X.
        std::vector<int> slots;
        for (std::size_t i = 0; i < objs.size(); ++i) {
            const Object& o = objs[i];
            if (object_band(o) == BandKind::Detail &&
                (o.kind == ObjectKind::Column || o.kind == ObjectKind::Compute))
                slots.push_back(static_cast<int>(i));
        }
        // A stable sort keeps definition order among columns that share an X.
        std::stable_sort(slots.begin(), slots.end(), [&](int a, int b) {
            return unit_value(objs[static_cast<std::size_t>(a)], "x") <
                   unit_value(objs[static_cast<std::size_t>(b)], "x");
        });
        // Returns the heading's index in objects() by pointer difference, which holds because
        // Definition::object points into that same vector; -1 for an unnamed column or when the
        // "_t" object is not in the header band.
        auto heading_of = [&](const Object& col) -> int {
            if (!col.name.empty()) {
                if (const Object* t = def.object(col.name + "_t"); t && object_band(*t) == BandKind::Header)
                    return static_cast<int>(t - objs.data());
            }
            return -1;
        };
        for (std::size_t s = 0; s < slots.size(); ++s) {
            const Object& col = objs[static_cast<std::size_t>(slots[s])];
            if (!plainly_hidden(col)) continue;
            // A hidden column gives its place to the columns right of it.
            const int x = unit_value(col, "x");
            const int w = unit_value(col, "width");
            // The gap is the distance to the next column's X, so the spacing after the hidden
            // column closes too; the last column uses its own width. Example: hidden at x=100,
            // width 80, next column at 190: gap 90, and every object at x ≥ 180 moves left by 90,
            // putting that column at 100.
            const int gap =
                s + 1 < slots.size() ? unit_value(objs[static_cast<std::size_t>(slots[s + 1])], "x") - x : w;
            dropped[static_cast<std::size_t>(slots[s])] = true;
            if (int h = heading_of(col); h >= 0) dropped[static_cast<std::size_t>(h)] = true;
            // Objects of every band and layer are tested, lines by x1; shifts from several hidden
            // columns add up, and a negative gap from overlapping columns counts as 0.
            for (std::size_t i = 0; i < objs.size(); ++i)
                if (unit_value(objs[i], objs[i].kind == ObjectKind::Line ? "x1" : "x") >= x + w)
                    shift[i] -= std::max(0, gap);
        }
        // Visible columns stay in X order, with their X already shifted left.
        for (int slot : slots) {
            if (dropped[static_cast<std::size_t>(slot)]) continue;
            const Object& col = objs[static_cast<std::size_t>(slot)];
            GridColumn c;
            c.object = slot;
            c.heading = heading_of(col);
            c.x = unit_value(col, "x") + shift[static_cast<std::size_t>(slot)];
            c.width = unit_value(col, "width");
            columns_.push_back(c);
        }
    }

    content_width_ = 0;
    for (std::size_t i = 0; i < objs.size(); ++i) {
        const Object& o = objs[i];
        const auto b = object_band(o);
        const auto layer = object_layer(o);
        // Objects of group bands or unknown bands, and dropped ones, get no place.
        if ((!b && !layer) || dropped[i]) continue;
        Placed p;
        p.index = static_cast<int>(i);
        // A hidden grid column closes the gap in the bands; the layers keep their places.
        const int sh = b ? shift[i] : 0;
        // A line's rectangle is the bounding box of its end points. Example: x1=50, x2=10 gives
        // x=10, w=40; the end points themselves stay in p.line.
        if (o.kind == ObjectKind::Line) {
            const int x1 = unit_value(o, "x1") + sh, y1 = unit_value(o, "y1");
            const int x2 = unit_value(o, "x2") + sh, y2 = unit_value(o, "y2");
            p.line = {x1, y1, x2, y2};
            p.rect = {std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
        } else {
            p.rect = {unit_value(o, "x") + sh, unit_value(o, "y"), std::max(0, unit_value(o, "width")),
                      std::max(0, unit_value(o, "height"))};
        }
        // Plainly hidden objects are still placed but do not widen the horizontal scroll range.
        if (!plainly_hidden(o)) content_width_ = std::max(content_width_, p.rect.right());
        if (b)
            placed_[static_cast<int>(*b)].push_back(p);
        else
            layers_[static_cast<int>(*layer)].push_back(p);
    }
    content_width_ += 20;  // a little room after the rightmost object
    // Re-clamps the kept position against the new bands and content width.
    set_row_count(rows_);
    set_x_offset(x_offset_);
}

// Negative sizes become 0; the body height may change, so the vertical position is re-clamped.
void ScreenLayout::set_viewport(int width, int height) {
    vw_ = std::max(0, width);
    vh_ = std::max(0, height);
    clamp_position();
    set_x_offset(x_offset_);
}

void ScreenLayout::set_row_count(long rows) {
    rows_ = std::max(0L, rows);
    clamp_position();
}

// Integer division of the body height by the detail height. Example: body 500, detail 120 gives 4.
// Without a detail height all rows count as one page, and the result is never below 1.
long ScreenLayout::rows_per_page() const {
    const int dh = band_height(BandKind::Detail);
    if (dh <= 0) return std::max(1L, rows_);
    return std::max(1L, static_cast<long>((body_bottom() - body_top()) / dh));
}

// Example: 10 rows, 4 per page gives 7, so rows 7 to 10 fill the last screen; without rows, 1.
long ScreenLayout::max_top_row() const {
    if (rows_ <= 0) return 1;
    return std::max(1L, rows_ - rows_per_page() + 1);
}

// The offset is cleared first, so the row is shown from its top; clamping then pulls the row into
// range.
void ScreenLayout::set_top_row(long row) {
    top_ = row;
    row_offset_ = 0;
    clamp_position();
}

bool ScreenLayout::scrolls_in_row() const {
    const int dh = band_height(BandKind::Detail);
    return dh > 0 && dh > body_height();
}

// Example: top row 3, detail 120, offset 40 gives 280.
long ScreenLayout::y_position() const {
    return (top_ - 1) * band_height(BandKind::Detail) + row_offset_;
}

// Scrolling by rows, the end is the start of max_top_row. Scrolling in rows, it lets the last row
// and the summary reach the bottom. Example: 2 rows of 900, summary 100, body 600 gives 1300.
long ScreenLayout::max_y_position() const {
    const long dh = band_height(BandKind::Detail);
    if (!scrolls_in_row()) return (max_top_row() - 1) * std::max(0L, dh);
    if (rows_ <= 0) return 0;
    // The whole of the last row and the summary after it can be brought up.
    return std::max(0L, rows_ * dh + band_height(BandKind::Summary) - body_height());
}

// Splits a clamped position into a row and a remainder. Example: y=1300, detail 900 gives top row
// 2, offset 400; scrolling by rows the remainder is dropped and the top row is clamped to
// max_top_row.
void ScreenLayout::set_y_position(long y) {
    const long dh = band_height(BandKind::Detail);
    y = std::clamp(y, 0L, max_y_position());
    if (dh <= 0) {
        top_ = 1;
        row_offset_ = 0;
        return;
    }
    top_ = std::clamp(y / dh + 1, 1L, std::max(1L, rows_));
    row_offset_ = scrolls_in_row() ? static_cast<int>(y - (top_ - 1) * dh) : 0;
    if (!scrolls_in_row()) top_ = std::clamp(top_, 1L, max_top_row());
}

// Scrolling in rows, the current position goes through set_y_position so that top row and offset
// both fit the new maximum.
void ScreenLayout::clamp_position() {
    if (!scrolls_in_row()) {
        row_offset_ = 0;
        top_ = std::clamp(top_, 1L, max_top_row());
        return;
    }
    set_y_position(y_position());
}

// Counts rows touching the body, the partly shown last row included: ceil((offset + body) /
// detail). Example: offset 0, body 500, detail 120, top row 3 gives row 7 when there are that many
// rows.
long ScreenLayout::last_visible_row() const {
    if (rows_ <= 0) return 0;
    const int dh = band_height(BandKind::Detail);
    if (dh <= 0) return rows_;
    const long shown = (row_offset_ + body_bottom() - body_top() + dh - 1) / dh;
    return std::min(rows_, top_ + std::max(1L, shown) - 1);
}

// Scrolling by rows, it moves the least so that the row lands in the page. Scrolling in rows, a
// row overlapping the body at all counts as shown; otherwise the row's top is brought to the top.
bool ScreenLayout::make_visible(long row) {
    if (row < 1 || row > rows_) return false;
    const long old = top_;
    if (scrolls_in_row()) {
        const long dh = band_height(BandKind::Detail);
        const long top = (row - 1) * dh;
        if (top + dh > y_position() && top < y_position() + body_height()) return false;
        set_top_row(row);
        return true;
    }
    if (row < top_)
        set_top_row(row);
    else if (row > top_ + rows_per_page() - 1)
        set_top_row(row - rows_per_page() + 1);
    return top_ != old;
}

// The object is looked up among the detail objects only. The position first moves down until the
// object's bottom fits, then up until its top fits, so a tall object shows its top. Example:
// detail 900, row 2, object y 700, h 100, body 600, position 0: at = 1600, and the position
// becomes 1100.
bool ScreenLayout::make_visible(int object, long row) {
    if (!scrolls_in_row() || !def_ || row < 1 || row > rows_) return false;
    const Placed* placed = nullptr;
    for (const Placed& p : placed_[static_cast<int>(BandKind::Detail)])
        if (p.index == object) placed = &p;
    if (!placed) return false;
    const long at = (row - 1) * band_height(BandKind::Detail) + placed->rect.y;
    const long old = y_position();
    long y = old;
    if (at + placed->rect.h > y + body_height()) y = at + placed->rect.h - body_height();
    if (at < y) y = at;
    set_y_position(y);
    return y_position() != old;
}

// Example: 10 rows at 4 per page gives 3 pages; without rows, 1.
long ScreenLayout::page_count() const {
    if (rows_ <= 0) return 1;
    const long per = rows_per_page();
    return (rows_ + per - 1) / per;
}

// Sets the top row directly, without clamp_position, so the last page may start below max_top_row.
// Example: page 3 at 4 rows per page starts at row 9.
void ScreenLayout::set_page(long page) {
    page = std::clamp(page, 1L, page_count());
    top_ = 1 + (page - 1) * rows_per_page();
    row_offset_ = 0;
}

int ScreenLayout::max_x_offset() const {
    return std::max(0, content_width_ - vw_);
}

void ScreenLayout::set_x_offset(int x) {
    x_offset_ = std::clamp(x, 0, max_x_offset());
}

// The header sits at 0 and the footer at body_bottom. Detail rows start above body_top by the
// offset and stop after the last row or at body_bottom, so the last slice may reach past it. The
// summary follows only once every row has been laid out, or when there is no detail band.
std::vector<BandSlice> ScreenLayout::slices() const {
    std::vector<BandSlice> out;
    const int hh = band_height(BandKind::Header);
    if (hh > 0) out.push_back({BandKind::Header, 0, 0, hh});
    const int dh = band_height(BandKind::Detail);
    int y = body_top() - row_offset_;
    const int bottom = body_bottom();
    long r = top_;
    if (dh > 0) {
        for (; r <= rows_ && y < bottom; ++r, y += dh) out.push_back({BandKind::Detail, r, y, dh});
    }
    const int sh = band_height(BandKind::Summary);
    if (sh > 0 && y < bottom && (dh <= 0 || r > rows_)) out.push_back({BandKind::Summary, 0, y, sh});
    const int fh = band_height(BandKind::Footer);
    if (fh > 0) out.push_back({BandKind::Footer, 0, bottom, fh});
    return out;
}

// Detail rows or the summary can extend behind the footer, so the header and footer are tested
// before the rest.
std::optional<BandSlice> ScreenLayout::slice_at(int y) const {
    const auto all = slices();
    // Footer and header sit over the rows; look at them first.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((it->band == BandKind::Footer || it->band == BandKind::Header) && y >= it->y &&
            y < it->y + it->height)
            return *it;
    for (const BandSlice& s : all)
        if (y >= s.y && y < s.y + s.height) return s;
    return std::nullopt;
}

// A layer object ignores the row and keeps its placed Y. A band object takes the Y of its band's
// current slice, or of the given row's slice for detail objects, so it gives nullopt while that
// band or row is off screen or the object was not placed.
std::optional<URect> ScreenLayout::object_rect(int object, long row) const {
    if (!def_ || object < 0 || object >= static_cast<int>(def_->objects().size())) return std::nullopt;
    const Object& o = def_->objects()[static_cast<std::size_t>(object)];
    if (const auto layer = object_layer(o)) {
        for (const Placed& p : layers_[static_cast<int>(*layer)]) {
            if (p.index != object) continue;
            URect r = p.rect;
            r.x -= x_offset_;
            return r;
        }
        return std::nullopt;
    }
    const auto b = object_band(o);
    if (!b) return std::nullopt;
    for (const BandSlice& s : slices()) {
        if (s.band != *b || (s.band == BandKind::Detail && s.row != row)) continue;
        for (const Placed& p : placed_[static_cast<int>(*b)]) {
            if (p.index != object) continue;
            URect r = p.rect;
            r.x -= x_offset_;
            r.y += s.y;
            return r;
        }
    }
    return std::nullopt;
}

}  // namespace rt::dw

/*
 * Paints a DataWindow with a QPainter, either as a whole screen view or one object at a time for
 * the page painter. Painter::paint fills the view's colour, then draws the background-layer
 * objects, each band slice under its own clip, and the foreground-layer objects last. paint_object
 * picks the drawing by object kind. Before drawing anything, it tells an optional ReachCheck how
 * far the drawing will reach, so the check can add a clip first or skip the object. ObjectStyles
 * keeps, per Object address, the font and the numeric properties that do not vary by row, so rows
 * after the first skip those look-ups. Nested reports go to the nested_ callback.
 */
#include "runtime/dw/render/painter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

#include "runtime/dw/model/edit_style.h"
#include "runtime/dw/render/qt_text.h"
#include "runtime/value/color.h"
#include "runtime/value/strings.h"

namespace rt::dw {

namespace {

// Fill of a selected detail row; kHighlightText is the pen for selected texts and ticks drawn over
// it.
const QColor kHighlight(0, 0, 128);
const QColor kHighlightText(255, 255, 255);
// Colour of the grid rules filled by paint_grid_lines.
const QColor kGridLine(192, 192, 192);
// kShadow draws the shadow box's shadow, the lowered edges, the group box frame and a missing
// picture's outline; kLight and kDark draw the other 3D edges.
const QColor kShadow(128, 128, 128);
const QColor kLight(255, 255, 255);
const QColor kDark(64, 64, 64);

// Where an object's border draws: inside its rectangle, except the shadow box's shadow, two pixels
// right and below it with the line's square end.
QRectF bordered(const QRectF& r, int border) {
    // Only border 1 widens the reach, by kPastObject to the right and below, because paint_border
    // strokes the shadow outside the rectangle.
    return border == 1 ? r.adjusted(0, 0, kPastObject, kPastObject) : r;
}

}  // namespace

// Defaults when unset: face Arial, height -9 (negative, so 9 points through dw_font), weight 400,
// charset 0, upright, not underlined; sized for the dpi of `units`.
QFont object_font(const Object& o, const RowValues& values, long row, const Units& units) {
    return dw_font(qs(values.prop(o, "font.face", row, "Arial")),
                   static_cast<int>(values.prop_number(o, "font.height", row, -9)),
                   static_cast<int>(values.prop_number(o, "font.weight", row, 400)),
                   static_cast<int>(values.prop_number(o, "font.charset", row, 0)),
                   values.prop_number(o, "font.italic", row, 0) != 0,
                   values.prop_number(o, "font.underline", row, 0) != 0, units);
}

// Built on the first call for an Object address and returned unchanged after that, so the Object
// must outlive this cache and later property changes are not seen.
ObjectStyles::Style& ObjectStyles::of(const Object& o, const RowValues& values, const Units& units) {
    auto [at, made] = styles_.try_emplace(&o);
    Style& s = at->second;
    if (!made) return s;
    // The font is fixed only if none of the six font properties holds an expression; then row 0
    // stands for every row.
    s.fixed_font = true;
    for (const char* name :
         {"font.face", "font.height", "font.weight", "font.charset", "font.italic", "font.underline"}) {
        const Property* p = o.get(name);
        if (p && p->expression) s.fixed_font = false;
    }
    if (s.fixed_font) {
        // Made for the device's dpi, so that a painter takes it as it is, found glyphs and all.
        const QFont f = object_font(o, values, 0, units);
        // With a device, the font is bound to that device's dpi, so paint_text can set it without
        // Qt resolving it again.
        s.font = device_ ? QFont(f, device_) : f;
        s.symbol = symbol_face(qs(values.prop(o, "font.face", 0)));
    }
    // Only columns carry an edit style; paint_object reads style->edit in the Column case only.
    if (o.kind == ObjectKind::Column) s.edit = edit_style(o);
    // Read from the plain value alone, so an expression on height.autosize has no effect on the
    // cache.
    s.autosize = is_yes(o.props.value("height.autosize"));
    return s;
}

// Classifies each property name once, in a small list searched linearly. An expression makes it
// Varies, read per row with the caller's fallback. A plain value counts as Plain only if reading
// it with fallbacks 0 and 1 gives the same number. For example, border "2" gives 2 and 2, so it is
// Plain 2 for every row. Border "abc" gives 0 and 1, so it is not marked Plain.
long long ObjectStyles::Style::number(const Object& o, std::string_view name, long row, long long fallback,
                                      const RowValues& values) {
    using Kind = Number::Kind;
    auto at =
        std::find_if(numbers_.begin(), numbers_.end(), [name](const Number& n) { return n.name == name; });
    if (at == numbers_.end()) {
        Number n{name};
        if (const Property* p = o.get(name); p && p->expression) {
            n.kind = Kind::Varies;
        } else if (p) {
            // Read as RowValues reads it: a value that is no number gives each caller its fallback.
            const long long a = values.prop_number(o, name, 0, 0), b = values.prop_number(o, name, 0, 1);
            if (a == b) {
                n.kind = Kind::Plain;
                n.value = a;
            }
        }
        // The new entry is appended, and `at` points at it, since push_back may have moved the
        // others.
        numbers_.push_back(n);
        at = numbers_.end() - 1;
    }
    switch (at->kind) {
        case Kind::Plain: return at->value;
        case Kind::Varies: return values.prop_number(o, name, row, fallback);
        case Kind::Fallback: break;
    }
    return fallback;
}

// Callers treat an alpha of 0 as nothing to fill.
QColor dw_color(std::int64_t number) {
    const Rgba c = color::from_number(number);
    return QColor(c.r, c.g, c.b, c.a);
}

// Converts each edge and subtracts, rather than scaling the width, so rectangles that meet in
// layout units also meet in pixels.
QRectF Painter::px(const URect& r) const {
    const double x = units_.px_x(r.x), y = units_.px_y(r.y);
    return QRectF(x, y, units_.px_x(r.right()) - x, units_.px_y(r.bottom()) - y);
}

void Painter::paint(QPainter& p, const ScreenLayout& layout, const PaintOptions& options) const {
    const DataWindow& dw = values_.datawindow();
    const Definition& def = dw.definition();
    p.save();
    const QRectF all = px({0, 0, layout.viewport_width(), layout.viewport_height()});
    // An empty colour text counts as 16777215, and a transparent colour falls back to white, so
    // the view always starts opaque.
    const std::string back_number(def.properties().value("color", "16777215"));
    QColor back = dw_color(back_number.empty() ? 16777215 : std::strtoll(back_number.c_str(), nullptr, 10));
    if (back.alpha() == 0) back = Qt::white;
    p.fillRect(all, back);

    const long lines =
        std::strtol(std::string(def.properties().value("grid.lines", "0")).c_str(), nullptr, 10);
    const bool grid_lines = layout.grid() && (lines == 0 || lines == (options.screen ? 2 : 3));

    // Background objects lie under the bands, foreground objects over them, where they stand in
    // the view (a logo, a stamp).
    auto layer = [&](Layer l) {
        // Layer objects use row 0 and follow horizontal scrolling only; they are drawn under the
        // view's clip, not a band's.
        for (const Placed& placed : layout.layer_objects(l)) {
            const Object& o = def.objects()[static_cast<std::size_t>(placed.index)];
            if (!values_.visible(o, 0)) continue;
            URect r = placed.rect;
            // Objects are shifted left by the horizontal scroll offset.
            r.x -= layout.x_offset();
            paint_object(p, o, r, placed, 0, false);
        }
    };
    layer(Layer::Background);
    for (const BandSlice& s : layout.slices()) {
        const URect band_rect{0, s.y, layout.viewport_width(), s.height};
        const QRectF br = px(band_rect);
        p.save();
        // Each slice draws inside its own rectangle within the view; the save and restore around
        // it drop the clip again.
        QRectF clip = br.intersected(all);
        // Only detail and summary slices of a form that scrolls within a row are also cut to the
        // body, between header and footer.
        if (layout.scrolls_in_row() && (s.band == BandKind::Detail || s.band == BandKind::Summary)) {
            // A long form scrolled in part out of view is cut at header and footer.
            const int top = layout.band_height(BandKind::Header);
            clip = clip.intersected(px({0, top, layout.viewport_width(), layout.body_height()}));
        }
        p.setClipRect(clip);
        if (const Band* band = def.band(band_name(s.band))) {
            const std::string c(band->props.value("color", "536870912"));
            const QColor bc = dw_color(std::strtoll(c.c_str(), nullptr, 10));
            if (bc.alpha() != 0) p.fillRect(br, bc);
        }
        // The selection fills over the band colour. The objects then get `selected`, which skips
        // their backgrounds and turns their text white.
        const bool selected = options.show_selection && s.band == BandKind::Detail && dw.IsSelected(s.row);
        if (selected) p.fillRect(br, kHighlight);
        // Bands other than detail evaluate their properties at row 0.
        const long row = s.band == BandKind::Detail ? s.row : 0;
        for (const Placed& placed : layout.objects_of(s.band)) {
            const Object& o = def.objects()[static_cast<std::size_t>(placed.index)];
            if (!values_.visible(o, row)) continue;
            URect r = placed.rect;
            r.x -= layout.x_offset();
            r.y += s.y;
            // The object being edited gets only its border; the edit control fills the inside.
            if (placed.index == options.skip_object && row == options.skip_row) {
                // The edit control stands inside the border.
                paint_border(p, px(r), static_cast<int>(values_.prop_number(o, "border", row, 0)));
                continue;
            }
            paint_object(p, o, r, placed, row, selected);
        }
        // Rules are drawn after the objects, so they lie over them.
        if (grid_lines && (s.band == BandKind::Header || s.band == BandKind::Detail))
            paint_grid_lines(p, layout, br, layout.x_offset());
        p.restore();
    }
    layer(Layer::Foreground);
    p.restore();
}

bool Painter::grid_lines_shown(const Definition& def, bool screen) {
    // Rules can show only when processing() is 1; the grid.lines test then matches the one in
    // paint.
    if (def.processing() != 1) return false;
    const long lines =
        std::strtol(std::string(def.properties().value("grid.lines", "0")).c_str(), nullptr, 10);
    return lines == 0 || lines == (screen ? 2 : 3);
}

void Painter::paint_grid_lines(QPainter& p, const ScreenLayout& layout, const QRectF& br, int x_offset,
                               const QRectF* within) const {
    // Rules are filled in whole device pixels inside their band, so that no rounding of a band
    // that ends between pixels loses one, and they are as thick as a screen pixel (1/96 inch) on
    // any device: a printer's single pixel is too thin to be seen.
    const double tx = std::max(1.0, std::round(units_.dpi_x() / Units::kBaseDpi));
    // With a base of 96 dpi, a 600 dpi printer gets round(6.25) = 6 pixels; a screen at 96 gets 1.
    const double ty = std::max(1.0, std::round(units_.dpi_y() / Units::kBaseDpi));
    QVarLengthArray<QRectF, 32> rules;
    auto rule = [&](const QRectF& r) {
        // A `within` rectangle cuts the rules themselves, so no clip has to be pushed for them.
        const QRectF cut = within ? r.intersected(*within) : r;
        if (!cut.isEmpty()) rules.append(cut);
    };
    // The bottom rule ends at the last whole pixel of the band and starts ty above it, but never
    // above the band's top. Example: a band from 10.3 to 30.7 with ty 1 gives a rule from 29 to
    // 30.
    const double bottom = std::max(std::floor(br.top()), std::floor(br.bottom()) - ty);
    rule(QRectF(br.left(), bottom, br.width(), std::floor(br.bottom()) - bottom));
    const auto& cols = layout.grid_columns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // The line stands in the middle of the gap to the next column.
        int edge = cols[i].x + cols[i].width;
        // Example: a column at 100 that is 200 wide ends at 300; if the next starts at 320, the
        // rule stands at 310. Touching or overlapping columns keep the right edge. Halves are
        // truncated.
        if (i + 1 < cols.size() && cols[i + 1].x > edge) edge += (cols[i + 1].x - edge) / 2;
        // The offset is subtracted for scrolling. The page painter passes -b.x, which moves the
        // rules to the band's x.
        const double x = std::floor(units_.px_x(edge - x_offset));
        rule(QRectF(x, br.top(), tx, br.height()));
    }
    // Each filled on its own, as a fill of a rectangle is, but with the pen and brush set once: a
    // fill sets them, and back, for every rule. (In one path of many rectangles, a PDF viewer
    // smooths the rules' edges otherwise.)
    const QPen pen = p.pen();
    // The caller's pen and brush are kept and put back, since paint_text and paint_object rely on
    // what is set.
    const QBrush brush = p.brush();
    p.setPen(Qt::NoPen);
    p.setBrush(kGridLine);
    for (const QRectF& r : rules) p.drawRect(r);
    p.setPen(pen);
    p.setBrush(brush);
}

void Painter::paint_border(QPainter& p, const QRectF& r, int border) const {
    // Inset by half a pixel, so a 1-pixel pen falls on whole pixels inside `r`.
    const QRectF b = r.adjusted(0.5, 0.5, -0.5, -0.5);
    switch (border) {
        case 1:  // shadow box
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(b);
            p.setPen(QPen(kShadow, 2));
            // The 2-pixel shadow runs 1.5 past the box's right and bottom edges, outside `r`;
            // bordered() accounts for this in the reach.
            p.drawLine(QPointF(b.left() + 2, b.bottom() + 1.5), QPointF(b.right() + 1.5, b.bottom() + 1.5));
            p.drawLine(QPointF(b.right() + 1.5, b.top() + 2), QPointF(b.right() + 1.5, b.bottom() + 1.5));
            break;
        case 2:  // box
            p.setPen(QPen(Qt::black, 1));
            p.drawRect(b);
            break;
        case 3:  // resize frame: a thick, clearly visible box
            p.setPen(QPen(Qt::black, 2));
            // The 2-pixel pen runs along a rectangle inset by 1, so the frame stays within `r`.
            p.drawRect(r.adjusted(1, 1, -1, -1));
            break;
        case 4:  // underline
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(QPointF(b.left(), b.bottom()), QPointF(b.right(), b.bottom()));
            break;
        case 5:    // 3D lowered
        case 6: {  // 3D raised
            const QColor tl = border == 5 ? kShadow : kLight;
            const QColor br = border == 5 ? kLight : kShadow;
            p.setPen(QPen(tl, 1));
            p.drawLine(b.topLeft(), b.topRight());
            p.drawLine(b.topLeft(), b.bottomLeft());
            p.setPen(QPen(br, 1));
            p.drawLine(b.bottomLeft(), b.bottomRight());
            p.drawLine(b.topRight(), b.bottomRight());
            // Only the lowered style adds a dark inner line along the top and left.
            if (border == 5) {
                p.setPen(QPen(kDark, 1));
                p.drawLine(b.topLeft() + QPointF(1, 1), b.topRight() + QPointF(-1, 1));
                p.drawLine(b.topLeft() + QPointF(1, 1), b.bottomLeft() + QPointF(1, -1));
            }
            break;
        }
        // Border 0 and any unknown number draw nothing.
        default: break;
    }
}

void Painter::paint_text(QPainter& p, const Object& o, const QRectF& r, const QString& text, long row,
                         bool selected, ObjectStyles::Style* style) const {
    QString t = text;
    // A font set again costs a painter its look-up in the font system: the painter keeps the one
    // it has when the text's font is the same.
    auto set_font = [&p](const QFont& f) {
        // QFont comparison decides; an equal font is not set again.
        if (p.font() != f) p.setFont(f);
    };
    // A fixed style's font and symbol flag come from row 0. Otherwise both are worked out for this
    // row.
    if (style && style->fixed_font) {
        set_font(style->font);
        if (style->symbol) t = symbol_text(t);
    } else {
        if (symbol_face(qs(values_.prop(o, "font.face", row)))) t = symbol_text(t);
        set_font(object_font(o, values_, row, units_));
    }
    p.setPen(selected ? kHighlightText : dw_color(number(style, o, "color", row, 0)));
    int flags = Qt::AlignVCenter;
    // Alignment 1 is right, 2 is centred, and anything else is left.
    switch (number(style, o, "alignment", row, 0)) {
        case 1: flags |= Qt::AlignRight; break;
        case 2: flags |= Qt::AlignHCenter; break;
        default: flags |= Qt::AlignLeft; break;
    }
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Autosize comes from the cached style when there is one, else from the object's plain
    // property.
    if (style ? style->autosize : is_yes(o.props.value("height.autosize"))) {
        // A growing object wraps its text and starts at the top.
        flags = (flags & ~Qt::AlignVCenter) | Qt::AlignTop | Qt::TextWordWrap;
    } else if (!t.contains(QLatin1Char('\n'))) {
        flags |= Qt::TextSingleLine;
    }
    // The text runs kTextInset in from both sides.
    const QRectF inner = r.adjusted(kTextInset, 0, -kTextInset, 0);
    if (!clip_texts_) {
        // Qt clips a text to `inner` itself when it does not fit there, and only then.
        p.drawText(inner, flags, t);
        return;
    }
    p.save();
    // The clip is `r`, not `inner`, so a text may still use the inset margin.
    p.setClipRect(r, Qt::IntersectClip);
    p.drawText(inner, flags, t);
    p.restore();
}

void Painter::paint_object(QPainter& p, const Object& o, const URect& ur, const Placed& placed, long row,
                           bool selected, ReachCheck* check) const {
    const QRectF r = px(ur);
    ObjectStyles::Style* const style = style_of(o);
    // Whether to draw, told where the drawing reaches (nullptr: it cannot be told).
    auto admit = [check](const QRectF* reach) { return !check || check->admit(reach); };
    auto background = [&] {
        // Background mode 1, the default, leaves the object unfilled.
        if (number(style, o, "background.mode", row, 1) == 1) return;
        const QColor c = dw_color(number(style, o, "background.color", row, 16777215));
        if (c.alpha() != 0 && !selected) p.fillRect(r, c);
    };
    const int border = static_cast<int>(number(style, o, "border", row, 0));
    switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::Compute: {
            // Each kind first works out how far its drawing reaches and asks admit() before
            // drawing anything; a false answer leaves the object out entirely.
            const QRectF reach = bordered(r, border);
            if (!admit(&reach)) return;
            background();
            paint_text(p, o, r, qs(values_.display_text(o, row)), row, selected, style);
            paint_border(p, r, border);
            break;
        }
        case ObjectKind::Column: {
            EditStyle own;
            // The edit style is built here only when no cached style exists.
            const EditStyle& edit = style ? style->edit : (own = edit_style(o));
            const bool checkbox = edit.kind == EditKind::CheckBox;
            // A check box's text runs two pixels past the object.
            const QRectF reach = bordered(r, border).united(checkbox ? r.adjusted(0, 0, 2, 0) : r);
            if (!admit(&reach)) return;
            background();
            if (checkbox) {
                const Value v = values_.datawindow().GetItem(row, o.column);
                // A null item is unchecked. Otherwise the item's text must equal the style's on
                // value exactly.
                const bool on = !v.is_null() && v.to_string().str() == edit.on_value;
                // The box is at most 13 pixels wide, or the height less 2 if smaller. It sits 2
                // pixels in and is centred vertically.
                const double side = std::min(13.0, r.height() - 2);
                const QRectF box(r.left() + 2, r.center().y() - side / 2, side, side);
                p.fillRect(box, Qt::white);
                paint_border(p, box, 5);
                if (on) {
                    p.setPen(QPen(selected ? kHighlightText : QColor(Qt::black), 2));
                    // The tick is two strokes, from the left middle down to the bottom, then up to
                    // the top right.
                    p.drawLine(QPointF(box.left() + 3, box.center().y()),
                               QPointF(box.center().x() - 1, box.bottom() - 3));
                    p.drawLine(QPointF(box.center().x() - 1, box.bottom() - 3),
                               QPointF(box.right() - 3, box.top() + 3));
                }
                // The caption starts 3 pixels past the box and ends 2 pixels past the object,
                // matching the reach above.
                const QRectF text_rect = r.adjusted(side + 3, 0, 2, 0);
                paint_text(p, o, text_rect, qs(edit.checkbox_text), row, selected, style);
            } else {
                paint_text(p, o, r, qs(values_.display_text(o, row, edit)), row, selected, style);
            }
            paint_border(p, r, border);
            break;
        }
        // Buttons read every property per row without the style cache and always take the raised
        // border.
        case ObjectKind::Button: {
            if (!admit(&r)) return;
            p.fillRect(r, dw_color(values_.prop_number(o, "background.color", row, color::kButtonFace)));
            paint_border(p, r, 6);
            QFont f = object_font(o, values_, row, units_);
            p.setFont(f);
            p.setPen(dw_color(values_.prop_number(o, "color", row, 0)));
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, qs(values_.prop(o, "text", row)));
            break;
        }
        case ObjectKind::GroupBox: {
            // Its caption is as wide as its text, whatever the box's width.
            if (!admit(nullptr)) return;
            QFont f = object_font(o, values_, row, units_);
            p.setFont(f);
            const QString text = qs(values_.prop(o, "text", row));
            const double half = QFontMetricsF(f).height() / 2;
            // The frame's top sits half a line down, so its line passes through the middle of the
            // caption.
            const QRectF frame = r.adjusted(0.5, half, -0.5, -0.5);
            p.setPen(QPen(kShadow, 1));
            p.drawRect(frame);
            if (!text.isEmpty()) {
                // The label is the text's advance plus 6, placed 8 pixels in and filled to hide
                // the frame line behind it; a transparent colour fills white.
                const double w = QFontMetricsF(f).horizontalAdvance(text) + 6;
                const QRectF label(r.left() + 8, r.top(), w, 2 * half);
                QColor bg = dw_color(values_.prop_number(o, "background.color", row, color::kButtonFace));
                if (bg.alpha() == 0) bg = Qt::white;
                p.fillRect(label, bg);
                p.setPen(dw_color(values_.prop_number(o, "color", row, 0)));
                p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine, text);
            }
            break;
        }
        case ObjectKind::Line: {
            QPen pen(
                dw_color(values_.prop_number(o, "pen.color", row, 0)),
                std::max(1.0, units_.px_x(static_cast<double>(values_.prop_number(o, "pen.width", row, 5)))));
            // placed.line holds both end points, its w and h being the second point. Both move by
            // as much as the object moved from its placed rectangle. Example: an object drawn 30
            // units lower moves both ends 30 down.
            const int dx = ur.x - placed.rect.x, dy = ur.y - placed.rect.y;
            const QPointF from(units_.px_x(placed.line.x + dx), units_.px_y(placed.line.y + dy));
            const QPointF to(units_.px_x(placed.line.w + dx), units_.px_y(placed.line.h + dy));
            // Its pen reaches half its width past the line on every side, and its square ends as
            // far past the ends (further on a slope: a whole width is more than enough).
            const double w = pen.widthF();
            const QRectF reach = QRectF(from, to).normalized().adjusted(-w, -w, w, w);
            if (!admit(&reach)) return;
            p.setPen(pen);
            p.drawLine(from, to);
            break;
        }
        case ObjectKind::Rectangle:
        case ObjectKind::RoundRectangle:
        case ObjectKind::Ellipse: {
            QPen pen(
                dw_color(values_.prop_number(o, "pen.color", row, 0)),
                std::max(1.0, units_.px_x(static_cast<double>(values_.prop_number(o, "pen.width", row, 5)))));
            // Pen style 5 draws no outline, and then the reach adds no pen width.
            if (values_.prop_number(o, "pen.style", row, 0) == 5) pen.setStyle(Qt::NoPen);
            const QRectF rr = r.adjusted(0.5, 0.5, -0.5, -0.5);
            const double half = pen.style() == Qt::NoPen ? 0.0 : pen.widthF() / 2;
            const QRectF reach = rr.adjusted(-half, -half, half, half).united(r);
            if (!admit(&reach)) return;
            p.setPen(pen);
            const long long hatch = values_.prop_number(o, "brush.hatch", row, 6);
            const QColor bc = dw_color(values_.prop_number(o, "brush.color", row, 16777215));
            // Hatch 7 or a transparent brush colour leaves the shape unfilled.
            p.setBrush(hatch == 7 || bc.alpha() == 0 ? QBrush(Qt::NoBrush) : QBrush(bc));
            if (o.kind == ObjectKind::Rectangle) {
                p.drawRect(rr);
            } else if (o.kind == ObjectKind::Ellipse) {
                p.drawEllipse(rr);
            } else {
                const double rx =
                    units_.px_x(static_cast<double>(values_.prop_number(o, "ellipsewidth", row, 36)));
                const double ry =
                    units_.px_y(static_cast<double>(values_.prop_number(o, "ellipseheight", row, 32)));
                p.drawRoundedRect(rr, rx, ry);
            }
            // The brush is cleared so later strokes are not filled.
            p.setBrush(Qt::NoBrush);
            break;
        }
        case ObjectKind::Bitmap: {
            // The picture is scaled into the object.
            const QRectF reach = bordered(r, border);
            if (!admit(&reach)) return;
            QString file = qs(values_.prop(o, "filename", row));
            // Backslashes become slashes. The image is read from the file on every paint and
            // scaled into `r`.
            file.replace(QLatin1Char('\\'), QLatin1Char('/'));
            const QImage img(file);
            if (!img.isNull()) {
                p.drawImage(r, img);
            } else if (!print_) {  // on paper a missing picture leaves nothing
                p.setPen(QPen(kShadow, 1, Qt::DotLine));
                p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            paint_border(p, r, border);
            break;
        }
        case ObjectKind::Report:
            // The callback draws the nested report in `ur`; without one, nothing is drawn.
            if (nested_) nested_(p, o, ur, row);
            break;
    }
}

}  // namespace rt::dw

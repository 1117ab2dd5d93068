#include "runtime/dw/render/page_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "runtime/dw/render/painter.h"
#include "runtime/dw/render/qt_text.h"

namespace rt::dw {

namespace {

// A band's colour: the main bands' own, a group band's header.color or trailer.color.
QColor band_color(const Definition& def, const std::string& band) {
    std::string number;
    if (const Band* b = def.band(band)) {
        number = std::string(b->props.value("color", "536870912"));
    } else {
        const bool header = band.starts_with("header.");
        const auto dot = band.find('.');
        if (dot != std::string::npos) {
            const int level = std::atoi(band.c_str() + dot + 1);
            if (const Group* g = def.group(level))
                number = std::string(g->props.value(header ? "header.color" : "trailer.color", "536870912"));
        }
    }
    if (number.empty()) return QColor(0, 0, 0, 0);
    std::string digits;
    for (char c : number)
        if ((c >= '0' && c <= '9') || c == '-') digits.push_back(c);
    return dw_color(std::strtoll(digits.c_str(), nullptr, 10));
}

// Pixels kept between what is drawn unclipped and the edge of its place: a raster device (the
// preview) rounds the edges of a clip to the nearest whole pixel, half a pixel into the place at
// most, where a pixel that the drawing only touches is then cut.
constexpr double kEdgeSlack = 0.5;

// The place of one band instance (its rectangle within the page's body and within every nested
// report around it) and the painter's clip, which holds the place. What the band draws inside its
// place is drawn as it is; the first thing that would show past it clips the rest of the band to
// the place; what lies wholly outside is left out. `reference`: the band is clipped to `band` at
// once and everything is drawn, as the reference painting does.
class BandPlace final : public ReachCheck {
public:
    BandPlace(QPainter& p, const QRectF& place, const QRectF& clip, const QRectF* reference)
        : p_(p), place_(place), clip_(clip), reference_(reference != nullptr) {
        if (reference) {
            p_.save();
            p_.setClipRect(*reference, Qt::IntersectClip);
            pushed_ = true;
        }
    }
    ~BandPlace() {
        if (pushed_) p_.restore();
    }
    BandPlace(const BandPlace&) = delete;
    BandPlace& operator=(const BandPlace&) = delete;

    bool admit(const QRectF* reach) override {
        if (reference_) return true;
        if (!reach) {
            push();
            return true;
        }
        if (!reach->adjusted(-kEdgeSlack, -kEdgeSlack, kEdgeSlack, kEdgeSlack).intersects(place_))
            return false;
        if (!inside(*reach)) push();
        return true;
    }

    const QRectF& place() const { return place_; }
    // The painter's clip now.
    const QRectF& clip() const { return pushed_ ? place_ : clip_; }

private:
    void push() {
        if (pushed_) return;
        p_.save();
        p_.setClipRect(place_, Qt::IntersectClip);
        pushed_ = true;
    }
    // Whether what `reach` draws stays in the place under the clip now: on each side, either the
    // clip ends where the place ends, or the drawing stays clear of the place's edge.
    bool inside(const QRectF& reach) const {
        const QRectF& c = clip();
        return (place_.left() <= c.left() || reach.left() >= place_.left() + kEdgeSlack) &&
               (place_.top() <= c.top() || reach.top() >= place_.top() + kEdgeSlack) &&
               (place_.right() >= c.right() || reach.right() <= place_.right() - kEdgeSlack) &&
               (place_.bottom() >= c.bottom() || reach.bottom() <= place_.bottom() - kEdgeSlack);
    }

    QPainter& p_;
    QRectF place_, clip_;
    bool reference_ = false;
    bool pushed_ = false;
};

}  // namespace

bool PagePainter::beside(const Object& o, int x, int width, const QRectF& place) const {
    switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::Compute:
        case ObjectKind::Column:
        case ObjectKind::Bitmap: break;
        default: return false;  // lines, shapes and captions may reach further
    }
    const double reach = kPastObject + kEdgeSlack;
    return units_.px_x(x + width) + reach < place.left() || units_.px_x(x) - reach > place.right();
}

MeasureText font_measure() {
    return [](const Object& o, const RowValues& values, long row, const std::string& text, int width) {
        const Units base;
        const QFont f = object_font(o, values, row, base);
        const QFontMetricsF fm(f);
        QString t = qs(text);
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (t.isEmpty()) t = QStringLiteral(" ");
        const double w = std::max(1.0, base.px_x(width) - 2 * kTextInset);
        const QRectF r =
            fm.boundingRect(QRectF(0, 0, w, 1.0e7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t);
        return base.units_y_round(r.height()) + 8;
    };
}

std::unique_ptr<PrintDocument> paginate_with_fonts(DataWindow& dw, const RowValues& values,
                                                   PageProgress progress) {
    return Paginator(dw, values, font_measure(), std::move(progress)).paginate();
}

void PagePainter::paint(long index, QPainter& p) const {
    if (index < 0 || index >= doc_.page_count()) return;
    const Page& page = doc_.pages()[static_cast<std::size_t>(index)];
    const PrintSetup& s = doc_.setup();
    auto px = [this](const URect& r) {
        const double x = units_.px_x(r.x), y = units_.px_y(r.y);
        return QRectF(x, y, units_.px_x(r.right()) - x, units_.px_y(r.bottom()) - y);
    };
    p.save();
    p.fillRect(px({0, 0, s.page_width, s.page_height}), Qt::white);
    // What lies past the margins is cut.
    const QRectF body =
        px({s.margin_left, s.margin_top, std::max(0, s.body_width()), std::max(0, s.body_height())});
    p.setClipRect(body, Qt::IntersectClip);
    ObjectStyles styles(p.device());
    for (const PageBand& b : page.bands) paint_band(p, page, b, body, body, styles);
    if (!page.bands.empty()) {
        Painter frame(doc_.values(*page.bands.front().dw), units_);
        for (const PageFrame& f : page.frames) frame.paint_border(p, px(f.rect), f.border);
    }
    // page() and pagecount() answer for the DataWindows again once the page is painted.
    for (const PageBand& b : page.bands)
        if (b.dw) doc_.values(*b.dw).set_page(0, 0);
    p.restore();
}

void PagePainter::paint_band(QPainter& p, const Page& page, const PageBand& b, const QRectF& outer,
                             const QRectF& clip, ObjectStyles& styles) const {
    if (!b.dw || b.height <= 0) return;
    const DataWindow& dw = *b.dw;
    const Definition& def = dw.definition();
    const RowValues& values = doc_.values(dw);
    Painter painter(values, units_);
    const URect band_rect{b.x, b.y, std::max(0, b.width), b.height};
    const QRectF br = painter.px(band_rect);
    const QRectF place = br.intersected(outer);
    if (place.isEmpty() && !clip_everything_) return;  // nothing of it shows
    values.set_page(page.number, page.count);
    painter.set_print(true);
    painter.set_clip_texts(clip_everything_);
    painter.set_styles(&styles);
    BandPlace at(p, place, clip, clip_everything_ ? &br : nullptr);
    painter.set_nested([this, &page, &dw, &at, &styles](QPainter& q, const Object& o, const URect& r, long) {
        if (DataWindow* child = const_cast<DataWindow&>(dw).child(o.name))
            paint_nested(q, page, *child, r, at.place(), at.clip(), styles);
    });
    const QColor bc = band_color(def, b.band);
    if (bc.alpha() != 0 && at.admit(&br)) p.fillRect(br, bc);
    for (const Placed& placed : doc_.objects_of(dw, b.band)) {
        if (placed.index == b.skip_object || placed.index >= static_cast<int>(def.objects().size())) continue;
        const Object& o = def.objects()[static_cast<std::size_t>(placed.index)];
        if (!clip_everything_ && beside(o, placed.rect.x + b.x, placed.rect.w, place)) continue;
        if (!painter.visible(o, b.row)) continue;
        URect r = placed.rect;
        r.x += b.x;
        r.y += b.y - b.offset;
        if (o.kind != ObjectKind::Line) r.h = doc_.object_height(dw, o, placed, b.row);
        // Skip what lies wholly outside the shown part of the band.
        if (r.bottom() < b.y || r.y > b.y + b.height) continue;
        painter.paint_placed(p, o, r, placed, b.row, false, &at);
    }
    if ((b.band == "header" || b.band == "detail") && Painter::grid_lines_shown(def, screen_)) {
        const int w = std::min(b.width, std::max(0, doc_.layout(dw).content_width() - 20));
        // The rules are cut to the band's place rather than clipped.
        painter.paint_grid_lines(p, doc_.layout(dw), painter.px({b.x, b.y, w, b.height}), -b.x,
                                 clip_everything_ ? nullptr : &place);
    }
}

void PagePainter::paint_nested(QPainter& p, const Page& page, const DataWindow& child, const URect& r,
                               const QRectF& outer, const QRectF& clip, ObjectStyles& styles) const {
    // A nested report outside the detail band prints whole inside its object.
    DataWindow& c = const_cast<DataWindow&>(child);
    const QRectF object(units_.px_x(r.x), units_.px_y(r.y), units_.px_x(r.w), units_.px_y(r.h));
    const QRectF place = object.intersected(outer);
    if (place.isEmpty() && !clip_everything_) return;
    // Its bands are each held to their place within the object; the reference clips the object.
    if (clip_everything_) {
        p.save();
        p.setClipRect(object, Qt::IntersectClip);
    }
    int y = r.y;
    auto band = [&](const std::string& name, long row) {
        if (y > r.bottom()) return;
        PageBand b;
        b.dw = &child;
        b.band = name;
        b.row = row;
        b.x = r.x;
        b.y = y;
        b.width = r.w;
        b.height = Paginator::band_height(doc_, c, name, row);
        paint_band(p, page, b, place, clip, styles);
        y += b.height;
    };
    const long n = child.RowCount();
    const int groups = static_cast<int>(child.definition().groups().size());
    // Its background and foreground objects (a logo, a stamp) lie under and over its bands,
    // within its object.
    auto layer = [&](const std::string& name) {
        if (doc_.objects_of(child, name).empty()) return;
        PageBand b;
        b.dw = &child;
        b.band = name;
        b.row = n > 0 ? 1 : 0;
        b.x = r.x;
        b.y = r.y;
        b.width = r.w;
        b.height = r.h;
        paint_band(p, page, b, place, clip, styles);
    };
    layer("background");
    band("header", n > 0 ? 1 : 0);
    for (long row = 1; row <= n && y <= r.bottom(); ++row) {
        for (int l = 1; l <= groups; ++l)
            if (child.group_range(l, row).first == row) band("header." + std::to_string(l), row);
        band("detail", row);
        for (int l = groups; l >= 1; --l)
            if (child.group_range(l, row).last == row) band("trailer." + std::to_string(l), row);
    }
    band("summary", n);
    layer("foreground");
    if (clip_everything_) p.restore();
}

}  // namespace rt::dw

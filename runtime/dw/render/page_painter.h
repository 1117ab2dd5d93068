// Paints printed pages: the one paint path of the preview, the printer and PDF files. A page is
// painted with the sheet's top-left corner at the painter's origin; the device's dpi (in `units`)
// scales layout units to its pixels, so the same page comes out at any zoom or resolution.
//
// A page is clipped to its margins once. Past that, what a band draws is clipped only where it
// would otherwise show outside its place (the band within every nested report around it): a text
// that does not fit its object (Qt clips it to the object), a line, border or picture across the
// edge of its band, the content of a nested report past its object. What lies wholly outside its
// place is not drawn at all. A PDF engine writes the whole clip stack out again at every change of
// the clip, so clipping every band and object would cost a page several times its drawing.
#pragma once

#include "runtime/dw/layout/paginator.h"
#include "runtime/value/units.h"

class QPainter;
class QRectF;

namespace rt::dw {

class ObjectStyles;

// Measures texts with the real fonts at the base resolution, so pages never depend on a device.
MeasureText font_measure();

// Pages of a DataWindow laid out with the real fonts; `progress` as the paginator takes it.
std::unique_ptr<PrintDocument> paginate_with_fonts(DataWindow& dw, const RowValues& values,
                                                   PageProgress progress = {});

class PagePainter {
public:
    // `screen`: grid lines follow their screen settings (a composite in the normal view); else
    // their paper settings, which the preview shows too.
    PagePainter(const PrintDocument& doc, const Units& units, bool screen = false)
        : doc_(doc), units_(units), screen_(screen) {}

    // Paints page `index` (0-based): white sheet, bands, frames. Nothing past the margins.
    void paint(long index, QPainter& p) const;

    // Clips every band, nested report and text to its place, whether anything reaches past it or
    // not, and draws what lies outside: the reference the pages are compared with in the tests.
    void set_clip_everything(bool always) { clip_everything_ = always; }

private:
    // `outer`: where the band's drawing may show (pixels: the page's body, within any nested
    // report around it); `clip`: the painter's clip now, which holds `outer`.
    // `styles`: what the page's objects keep from row to row.
    void paint_band(QPainter& p, const Page& page, const PageBand& b, const QRectF& outer, const QRectF& clip,
                    ObjectStyles& styles) const;
    void paint_nested(QPainter& p, const Page& page, const DataWindow& child, const URect& r,
                      const QRectF& outer, const QRectF& clip, ObjectStyles& styles) const;

    // Whether a text, column or picture `width` units wide at `x` lies wholly left or right of
    // `place` (pixels), where nothing of it can show: it is left out before anything of it is read.
    bool beside(const Object& o, int x, int width, const QRectF& place) const;

    const PrintDocument& doc_;
    Units units_;
    bool screen_ = false;
    bool clip_everything_ = false;
};

}  // namespace rt::dw

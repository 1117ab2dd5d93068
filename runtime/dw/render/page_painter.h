// Paints printed pages: the one paint path of the preview, the printer and PDF files. A page is
// painted with the sheet's top-left corner at the painter's origin; the device's dpi (in `units`)
// scales layout units to its pixels, so the same page comes out at any zoom or resolution.
#pragma once

#include "runtime/dw/layout/paginator.h"
#include "runtime/value/units.h"

class QPainter;

namespace rt::dw {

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

private:
    void paint_band(QPainter& p, const Page& page, const PageBand& b) const;
    void paint_nested(QPainter& p, const Page& page, const DataWindow& child, const URect& r) const;

    const PrintDocument& doc_;
    Units units_;
    bool screen_ = false;
};

}  // namespace rt::dw

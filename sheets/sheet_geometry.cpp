#include "sheets/sheet_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include "runtime/ui/dw_control.h"
#include "runtime/value/units.h"

namespace sheets {

SheetGeometry arrange_sheet(const SheetGeometryInput& in) {
    constexpr long kMargin = 10, kGap = 20, kWidthLoss = 50, kHeightLoss = 400;
    SheetGeometry g;
    g.toolbar_x = kMargin;
    g.toolbar_y = 0;
    g.condition.x = kMargin;
    g.condition.y = in.toolbar_height + kGap;
    g.condition.height = in.show_head ? in.condition_height : 0;
    g.condition.width = in.screen_width - kWidthLoss;
    g.freeform.height = in.fixed_freeform_height > 0 ? in.fixed_freeform_height : in.freeform_height;
    g.freeform.y = g.condition.y + g.condition.height + kGap;
    g.grid.y = g.freeform.y + g.freeform.height + kGap;
    g.freeform.x = kMargin;
    g.freeform.width = in.screen_width - kWidthLoss;
    g.grid.x = g.freeform.x;
    g.grid.width = g.freeform.width;
    g.grid.height = in.screen_height - g.freeform.y - g.freeform.height - kHeightLoss;
    return g;
}

std::optional<ScreenUnits> screen_in_units(const std::optional<QSize>& pinned) {
    QSize pixels;
    if (pinned) {
        pixels = *pinned;
    } else {
        const QScreen* s = QGuiApplication::primaryScreen();
        if (!s) return std::nullopt;
        pixels = s->size();
    }
    const rt::Units units;
    return ScreenUnits{units.units_x_round(pixels.width()), units.units_y_round(pixels.height())};
}

void place_form_and_list(rt::DataWindowControl& form, const Rect& form_at, rt::DataWindowControl& list,
                         const Rect& list_at) {
    form.Height = form_at.height;
    form.Y = form_at.y;
    list.Y = list_at.y;
    form.X = form_at.x;
    form.Width = form_at.width;
    list.X = list_at.x;
    list.Width = list_at.width;
    list.Height = list_at.height;
}

}  // namespace sheets

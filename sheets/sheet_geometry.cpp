/*
 * Computes the strip positions from the screen size in layout units and applies them to the
 * controls. arrange_sheet places the condition area below the toolbar, then hands the form and the
 * list to stack_form_and_list; place_form_and_list only copies the results onto the controls.
 */
#include "sheets/sheet_geometry.h"

#include <QGuiApplication>
#include <QScreen>

#include "runtime/ui/dw_control.h"
#include "runtime/value/units.h"

namespace sheets {

FormAndList stack_form_and_list(long top, long form_height, long screen_width, long screen_height) {
    constexpr long kHeightLoss = 400;
    FormAndList g;
    g.form.height = form_height;
    g.form.y = top;
    g.list.y = g.form.y + g.form.height + kStripGap;
    g.form.x = kStripMargin;
    g.form.width = screen_width - kStripWidthLoss;
    g.list.x = g.form.x;
    g.list.width = g.form.width;
    g.list.height = screen_height - g.form.y - g.form.height - kHeightLoss;
    return g;
}

SheetGeometry arrange_sheet(const SheetGeometryInput& in) {
    SheetGeometry g;
    g.toolbar_x = kStripMargin;
    g.toolbar_y = 0;
    g.condition.x = kStripMargin;
    g.condition.y = in.toolbar_height + kStripGap;
    // Without show_head the condition area takes no height, and the form sits two gaps below the
    // toolbar.
    g.condition.height = in.show_head ? in.condition_height : 0;
    g.condition.width = in.screen_width - kStripWidthLoss;
    const long form_height = in.fixed_freeform_height > 0 ? in.fixed_freeform_height : in.freeform_height;
    // For example, a 3000 by 2000 screen with a 100-high toolbar, a 200-high condition area shown
    // and a 500-high form gives the condition area y 120 and width 2950, the form y 340, and the
    // list y 860 with a height of 2000 - 340 - 500 - 400 = 760.
    const FormAndList below = stack_form_and_list(g.condition.y + g.condition.height + kStripGap, form_height,
                                                  in.screen_width, in.screen_height);
    g.freeform = below.form;
    g.grid = below.list;
    return g;
}

std::optional<ScreenUnits> screen_in_units(const std::optional<QSize>& pinned) {
    QSize pixels;
    if (pinned) {
        pixels = *pinned;
    } else {
        const QScreen* s = QGuiApplication::primaryScreen();
        // Without a primary screen, for example when there is no display, the result is nullopt.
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

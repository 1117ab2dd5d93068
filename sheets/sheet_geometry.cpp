#include "sheets/sheet_geometry.h"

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

}  // namespace sheets

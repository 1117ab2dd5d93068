#include "queries/query_geometry.h"

#include <algorithm>

namespace queries {

QueryGeometry arrange_query_sheet(const QueryGeometryInput& in) {
    constexpr long kMargin = 10, kGap = 20, kWidthLoss = 50, kHeightLoss = 400;
    QueryGeometry g;
    g.toolbar_x = kMargin;
    g.toolbar_y = 0;
    g.form.height = in.fixed_form_height > 0 ? in.fixed_form_height : in.form_height;
    g.form.y = g.toolbar_y + in.toolbar_height + kGap;
    g.list.y = g.form.y + g.form.height + kGap;
    g.form.x = kMargin;
    g.form.width = in.screen_width - kWidthLoss;
    g.list.x = g.form.x;
    g.list.width = g.form.width;
    g.list.height = std::max(kMinListHeight, in.screen_height - g.form.y - g.form.height - kHeightLoss);
    return g;
}

}  // namespace queries

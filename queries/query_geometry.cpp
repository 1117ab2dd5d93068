/*
 * Computes the query sheet's band positions from the screen size alone, without touching any
 * window.
 */
#include "queries/query_geometry.h"

#include <algorithm>

namespace queries {

QueryGeometry arrange_query_sheet(const QueryGeometryInput& in) {
    QueryGeometry g;
    g.toolbar_x = sheets::kStripMargin;
    g.toolbar_y = 0;
    // A positive fixed height from the kind wins; zero or a negative value falls back to the
    // form's current height.
    const long form_height = in.fixed_form_height > 0 ? in.fixed_form_height : in.form_height;
    const sheets::FormAndList below = sheets::stack_form_and_list(
        g.toolbar_y + in.toolbar_height + sheets::kStripGap, form_height, in.screen_width, in.screen_height);
    g.form = below.form;
    g.list = below.list;
    // Raises the list to 300 units when the stacked layout left it less room.
    g.list.height = std::max(kMinListHeight, g.list.height);
    return g;
}

}  // namespace queries

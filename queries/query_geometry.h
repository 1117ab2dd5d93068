// Where the query sheet puts its three bands: the report toolbar, the condition form and the
// result list, laid out by the size of the screen, not of the sheet, so that resizing or
// restoring the sheet moves nothing. All values are in layout units.
#pragma once

#include "sheets/sheet_geometry.h"

namespace queries {

struct QueryGeometryInput {
    long screen_width = 0;   // the screen's width in horizontal layout units
    long screen_height = 0;  // the screen's height in vertical layout units
    long toolbar_height = 0;
    long form_height = 0;        // the condition form's current height
    long fixed_form_height = 0;  // > 0: the form's height for this kind
};

struct QueryGeometry {
    long toolbar_x = 0, toolbar_y = 0;
    sheets::Rect form, list;
};

// The list keeps at least its heading and a few rows on a screen too small for it.
inline constexpr long kMinListHeight = 300;

// The toolbar at the sheet's left margin, then the form and the list stacked as on the maintenance
// sheet (sheets::stack_form_and_list), the form one gap below the toolbar.
QueryGeometry arrange_query_sheet(const QueryGeometryInput& in);

}  // namespace queries

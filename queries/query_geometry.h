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

// A 10-unit left margin, 20 units between the bands, the width of the screen less 50 and the
// list reaching to 400 units above the bottom of the screen.
QueryGeometry arrange_query_sheet(const QueryGeometryInput& in);

}  // namespace queries

// Where the maintenance sheet puts its strips: toolbar, condition area, form and list, laid out by
// the size of the screen, not of the window, so that resizing or restoring the sheet moves
// nothing. All values are in layout units.
#pragma once

#include <QSize>
#include <optional>

namespace rt {
class DataWindowControl;
}

namespace sheets {

struct Rect {
    long x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct SheetGeometryInput {
    long screen_width = 0;           // the screen's width in horizontal layout units
    long screen_height = 0;          // the screen's height in vertical layout units
    long toolbar_height = 0;         // the toolbar's current height
    bool show_head = false;          // the condition area keeps its height
    long condition_height = 0;       // the condition area's current height
    long freeform_height = 0;        // the form's current height
    long fixed_freeform_height = 0;  // > 0: the form's height in this mode
};

struct SheetGeometry {
    long toolbar_x = 0, toolbar_y = 0;
    Rect condition, freeform, grid;
};

// The strips' left margin, the space between two strips, and how much narrower than the screen
// a strip is.
inline constexpr long kStripMargin = 10, kStripGap = 20, kStripWidthLoss = 50;

// A form and the list below it, as the maintenance and query sheets stack them: the form at `top`,
// both at the left margin and as wide as a strip, the list from one gap below the form to 400
// units above the bottom of the screen.
struct FormAndList {
    Rect form, list;
};
FormAndList stack_form_and_list(long top, long form_height, long screen_width, long screen_height);

// The toolbar at the left margin, then the condition area, the form and the list, a gap apart.
SheetGeometry arrange_sheet(const SheetGeometryInput& in);

// The screen a sheet lays itself out by, in layout units.
struct ScreenUnits {
    long width = 0, height = 0;
};

// `pinned` (pixels, set by tests) when given, else the primary screen's size; nullopt when there is
// no screen.
std::optional<ScreenUnits> screen_in_units(const std::optional<QSize>& pinned);

// Moves a form and the list below it to their places: the form's height and top first, then the
// list's top, then the form's left side and width, then the list's left side, width and height.
void place_form_and_list(rt::DataWindowControl& form, const Rect& form_at, rt::DataWindowControl& list,
                         const Rect& list_at);

}  // namespace sheets

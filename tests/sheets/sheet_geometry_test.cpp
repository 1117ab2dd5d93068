// The screen-size layout of the maintenance sheet's strips.
#include "sheets/sheet_geometry.h"

#include <gtest/gtest.h>

namespace {

using sheets::Rect;

TEST(SheetGeometry, StripsFollowTheScreenNotTheWindow) {
    struct Case {
        const char* name;
        sheets::SheetGeometryInput in;
        Rect condition, freeform, grid;
    };
    // Screen 1024 × 768 pixels: 4681 × 3072 layout units.
    const Case cases[] = {
        {"a mode with its own form height",
         {4681, 3072, 164, false, 120, 720, 900},
         {10, 184, 4631, 0},
         {10, 204, 4631, 900},
         {10, 1124, 4631, 3072 - 1504}},
        {"the designed form height",
         {4681, 3072, 164, false, 120, 720, 0},
         {10, 184, 4631, 0},
         {10, 204, 4631, 720},
         {10, 944, 4631, 3072 - 204 - 720 - 400}},
        {"the condition area shown",
         {4681, 3072, 164, true, 120, 720, 300},
         {10, 184, 4631, 120},
         {10, 324, 4631, 300},
         {10, 644, 4631, 3072 - 324 - 300 - 400}},
        {"a taller toolbar",
         {4681, 3072, 200, false, 120, 720, 600},
         {10, 220, 4631, 0},
         {10, 240, 4631, 600},
         {10, 860, 4631, 3072 - 240 - 600 - 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected values trace as follows for the first case: condition y = 164 + 20 = 184;
        // freeform y = 184 + 0 + 20 = 204 (the condition height is 0 when it is hidden); grid y =
        // 204 + 900 + 20 = 1124; grid height = 3072 − (204 + 900 + 400). Every width is 4681 − 50
        // = 4631. When the mode's form height is 0, the designed 720 is used instead.
        const sheets::SheetGeometry g = sheets::arrange_sheet(c.in);
        EXPECT_EQ(g.toolbar_x, 10);
        EXPECT_EQ(g.toolbar_y, 0);
        EXPECT_EQ(g.condition, c.condition);
        EXPECT_EQ(g.freeform, c.freeform);
        EXPECT_EQ(g.grid, c.grid);
    }
}

}  // namespace

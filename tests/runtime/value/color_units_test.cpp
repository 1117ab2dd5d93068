/*
 * Checks two value helpers: the mapping from a packed color number to Rgba channels and back, and
 * the Units scale between logical units and device pixels, first at the default 96 DPI screen and
 * then at a separate horizontal and vertical DPI.
 */
#include <gtest/gtest.h>

#include "runtime/value/color.h"
#include "runtime/value/units.h"

namespace {

using rt::Rgba;

// Red is the low byte, green the next and blue the third: 1 + 256*2 + 65536*3 gives {1, 2, 3}, and
// 8388608 is 128*65536, so pure dark blue; the named larger numbers map to the fixed colors
// listed, two different numbers giving the same button face.
TEST(Color, NumbersToRgba) {
    struct Case {
        const char* name;
        std::int64_t number;
        Rgba expected;
    } cases[] = {
        {"black", 0, {0, 0, 0, 255}},
        {"white", 16777215, {255, 255, 255, 255}},
        {"red is the low byte", 255, {255, 0, 0, 255}},
        {"dark blue", 8388608, {0, 0, 128, 255}},
        {"silver", 12632256, {192, 192, 192, 255}},
        {"mixed", 1 + 256 * 2 + 65536 * 3, {1, 2, 3, 255}},
        {"button face", 67108864, {240, 240, 240, 255}},
        {"button face, other number", 79741120, {240, 240, 240, 255}},
        {"window text", 33554432, {0, 0, 0, 255}},
        {"window background", 1073741824, {255, 255, 255, 255}},
        {"transparent", 536870912, {0, 0, 0, 0}},
        {"white with the transparent flag", 553648127, {255, 255, 255, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rt::color::from_number(c.number), c.expected);
    }
    EXPECT_EQ(rt::color::to_number({0, 0, 128, 255}), 8388608);
    // The static_assert needs from_number to be constexpr, so the mapping is also checked at
    // compile time.
    static_assert(rt::color::from_number(255) == Rgba{255, 0, 0, 255});
}

TEST(Units, ScreenAt96Dpi) {
    const rt::Units u;
    EXPECT_DOUBLE_EQ(u.px_x(32), 7);
    EXPECT_DOUBLE_EQ(u.px_y(4), 1);
    EXPECT_DOUBLE_EQ(u.units_x(7), 32);
    EXPECT_DOUBLE_EQ(u.units_y(1), 4);
    // A 4142 x 2752 window.
    EXPECT_EQ(u.px_x_round(4142), 906);
    EXPECT_EQ(u.px_y_round(2752), 688);
    // One pixel is 32 / 7 = 4.57 units, which rounds to 5.
    EXPECT_EQ(u.units_x_round(1), 5);
    // Whole pixels turned into units and rounded back must give the same pixel, from 0 up to 1919.
    for (int px : {0, 1, 7, 100, 1919}) {
        SCOPED_TRACE(px);
        EXPECT_EQ(u.px_x_round(u.units_x(px)), px);
        EXPECT_EQ(u.px_y_round(u.units_y(px)), px);
    }
}

TEST(Units, ScalesWithDeviceDpi) {
    // The default 7/32 and 1/4 ratios scale by each axis's DPI over 96, and a trip through pixels
    // returns the same units.
    const rt::Units printer(600, 300);
    EXPECT_DOUBLE_EQ(printer.px_x(32), 7 * 600.0 / 96);
    EXPECT_DOUBLE_EQ(printer.px_y(4), 300.0 / 96);
    EXPECT_DOUBLE_EQ(printer.units_x(printer.px_x(1234)), 1234);
    EXPECT_DOUBLE_EQ(printer.units_y(printer.px_y(68)), 68);
}

}  // namespace

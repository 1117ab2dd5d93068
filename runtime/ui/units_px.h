// Layout units on screen: the one conversion the windows use. At 96 dpi one pixel is 32/7
// horizontal units and 4 vertical units.
#pragma once

#include <cmath>

namespace rt::ui_units {

inline int x_to_px(long units) { return static_cast<int>(std::lround(units * 7.0 / 32.0)); }
inline int y_to_px(long units) { return static_cast<int>(std::lround(units / 4.0)); }
inline long px_to_x(int px) { return std::lround(px * 32.0 / 7.0); }
inline long px_to_y(int px) { return static_cast<long>(px) * 4; }

}  // namespace rt::ui_units

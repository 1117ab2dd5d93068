// Layout units <-> device pixels. Every position and size in window, control and report
// definitions is in layout units; this is the only place that knows the factors.
//
// At 96 dpi one pixel is 32/7 horizontal units (about 4.57) and 4 vertical units. On another
// device (a printer, a high-density screen) the pixel counts scale with its dpi.
#pragma once

#include <cmath>

namespace rt {

class Units {
public:
    static constexpr double kBaseDpi = 96.0;

    constexpr Units() = default;
    constexpr Units(double dpi_x, double dpi_y) : dpi_x_(dpi_x), dpi_y_(dpi_y) {}

    // Exact conversions.
    constexpr double px_x(double units) const { return units * 7.0 / 32.0 * dpi_x_ / kBaseDpi; }
    constexpr double px_y(double units) const { return units / 4.0 * dpi_y_ / kBaseDpi; }
    constexpr double units_x(double px) const { return px * 32.0 / 7.0 * kBaseDpi / dpi_x_; }
    constexpr double units_y(double px) const { return px * 4.0 * kBaseDpi / dpi_y_; }

    // Whole pixels / units, rounded to nearest (halves away from zero).
    int px_x_round(double units) const { return static_cast<int>(std::lround(px_x(units))); }
    int px_y_round(double units) const { return static_cast<int>(std::lround(px_y(units))); }
    int units_x_round(double px) const { return static_cast<int>(std::lround(units_x(px))); }
    int units_y_round(double px) const { return static_cast<int>(std::lround(units_y(px))); }

    constexpr double dpi_x() const { return dpi_x_; }
    constexpr double dpi_y() const { return dpi_y_; }

private:
    double dpi_x_ = kBaseDpi, dpi_y_ = kBaseDpi;
};

}  // namespace rt

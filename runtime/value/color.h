// Colour numbers of the layout language: red + 256 * green + 65536 * blue, plus a few flagged
// numbers that stand for system colours or for "transparent".
#pragma once

#include <cstdint>

namespace rt {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend constexpr bool operator==(const Rgba&, const Rgba&) = default;
};

namespace color {

// System colour numbers. The screen colours they stand for are this program's fixed palette (the
// classic light desktop scheme), not read from the desktop.
inline constexpr std::int64_t kButtonFace = 67108864;          // 0x04000000
inline constexpr std::int64_t kButtonFaceAlt = 79741120;       // 0x04C0C0C0, button face as well
inline constexpr std::int64_t kWindowText = 33554432;          // 0x02000000
inline constexpr std::int64_t kWindowBackground = 1073741824;  // 0x40000000
inline constexpr std::int64_t kTransparent = 536870912;        // 0x20000000
inline constexpr std::int64_t kTransparentWhite = 553648127;   // 0x20FFFFFF

inline constexpr Rgba kButtonFaceRgb{240, 240, 240, 255};
inline constexpr Rgba kWindowTextRgb{0, 0, 0, 255};
inline constexpr Rgba kWindowBackgroundRgb{255, 255, 255, 255};

// The colour a number stands for. The transparent flag (0x20000000) gives alpha 0 over the colour
// in the low 24 bits; other numbers outside 0..16777215 that are no known system colour, and
// negative numbers, are read by their low 24 bits.
constexpr Rgba from_number(std::int64_t n) {
    if (n == kButtonFace || n == kButtonFaceAlt) return kButtonFaceRgb;
    if (n == kWindowText) return kWindowTextRgb;
    if (n == kWindowBackground || n == (kWindowBackground | 0xFFFFFF)) return kWindowBackgroundRgb;
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(n) & 0xFFFFFFu);
    const Rgba rgb{static_cast<std::uint8_t>(low & 0xFF), static_cast<std::uint8_t>((low >> 8) & 0xFF),
                   static_cast<std::uint8_t>((low >> 16) & 0xFF), 255};
    if (n >= 0 && (n & kTransparent) != 0 && n <= 0x2FFFFFFF) return Rgba{rgb.r, rgb.g, rgb.b, 0};
    return rgb;
}

// The number of an opaque colour.
constexpr std::int64_t to_number(Rgba c) {
    return c.r + 256 * c.g + 65536 * static_cast<std::int64_t>(c.b);
}

}  // namespace color
}  // namespace rt

// Window-style calls (gefunc) over Qt window flags. The module reads a window's style value, takes
// bits away and writes it back; the style value is built from the window's flags with the bit
// values the callers use, and writing it sets or clears the matching flags.
#pragma once

class QWidget;

class pub_u_external_func {
public:
    static constexpr int kStyleIndex = -16;       // the window style value
    static constexpr long kSysMenu = 0x00080000;  // the system-menu (control menu) bit
    static constexpr long kMinimizeBox = 0x00020000;
    static constexpr long kMaximizeBox = 0x00010000;
    static constexpr long kCaption = 0x00C00000;

    // The style value of `window` for index -16; 0 for any other index or no window.
    long getwindowlong(QWidget* window, int index) const;
    // Writes the style value for index -16 and answers the previous value; any other index (or no
    // window) changes nothing and answers 0.
    long setwindowlonga(QWidget* window, int index, long value) const;
};

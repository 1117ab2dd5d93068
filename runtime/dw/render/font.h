// Fonts and symbol glyphs from the attributes that definitions and controls give them (face,
// height, weight, character set): one mapping for DataWindow painting on screen and paper and
// for the window controls, so that a face reads the same in a control and in a DataWindow beside
// it.
//
// Chinese faces (宋体, 隶书, 楷体 …) and the GB2312 and Big5 character sets take an installed CJK
// face, a monospaced or Ming one when there is one: its Latin letters and digits are half as wide
// as its Chinese characters, as in the faces the designs were drawn for. Arial takes the installed
// face of Arial's widths; other faces keep their name (the font system finds its stand-in); both
// have the CJK face behind them for Chinese text. Wingdings, and a face left empty, take the sans
// face. Sizes are pixels of the device: points at its dpi. Weights are rounded to the nearest
// hundred within 100..900.
#pragma once

#include <QFont>
#include <QString>

#include "runtime/value/units.h"

namespace rt {

// Character set numbers of the fonts of definitions and controls: simplified Chinese (the one the
// windows' fonts ask for) and traditional Chinese.
inline constexpr int kGb2312 = 134;
inline constexpr int kBig5 = 136;

}  // namespace rt

namespace rt::dw {

// True when a face or character set asks for Chinese glyphs.
bool cjk_font(const QString& face, int charset);
// True for the symbol face whose texts go through symbol_text().
bool symbol_face(const QString& face);
// A font `pixels` device pixels high; 0 or less keeps the default size.
QFont font_px(const QString& face, double pixels, int weight, int charset, bool italic = false,
              bool underline = false);
// A font from a definition's attributes: height negative in points, else layout units (0: 40).
QFont dw_font(const QString& face, int height, int weight, int charset, bool italic, bool underline,
              const Units& units);
// Text written for Wingdings as the program can show it: the sort arrows 0xF1 and 0xF2, and the
// arrows 0xE9 and 0xEA.
QString symbol_text(const QString& text);

}  // namespace rt::dw

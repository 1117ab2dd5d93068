// Pictures, pointers, fonts and colours by the names the scripts use.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string_view>

namespace rt {

class AppContext;

// A stock picture by its name ("VCRFirst!", "Sort!" …), drawn by the program; an unknown name
// gives the neutral picture.
QIcon stock_icon(std::string_view name);
bool is_known_stock_name(std::string_view name);

// A picture by stock name or by file path (backslashes allowed, relative to the application
// folder). A file that cannot be read falls back to the program's own picture of the same base
// name ("bitmap\save.bmp" → a save picture; "save1"/"setup_d" → greyed), else the neutral one.
QPixmap picture_pixmap(std::string_view name_or_path, const AppContext& ctx);
QIcon picture_icon(std::string_view name_or_path, const AppContext& ctx);
// True when the picture came from a readable file or a known stock or fallback name.
bool picture_known(std::string_view name_or_path, const AppContext& ctx);

// A mouse pointer by stock name ("Arrow!", "HourGlass!", "Hand!", "SizeNS!" …) or cursor file;
// a missing hand.cur or select.cur gives the platform's open hand or four-way arrow, any other
// unknown name or unreadable file the standard arrow.
QCursor pointer_cursor(std::string_view name_or_path, const AppContext& ctx);

// A control's font by face, height (negative: points, positive: pixels, 0: the default size),
// weight and character set, mapped as the DataWindow paints the same face (runtime/dw/render/
// font.h); a Wingdings text goes through dw::symbol_text().
QFont ui_font(const QString& face, int height, int weight = 400, int charset = 0);

// A colour number: red + green·256 + blue·65536, or a system colour number; -1 is the
// platform's window colour (a colour never set).
QColor ui_color(long number);

}  // namespace rt

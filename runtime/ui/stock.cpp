/*
 * Draws the runtime's named pictures on a 24-pixel square and resolves pictures, mouse pointers,
 * fonts and colours from the names scripts use. Names ending in '!' are stock names and are looked
 * up, lower-cased, in a table of drawing functions. Any other name is resolved to a path through
 * the AppContext and loaded from disk when readable. Failing that, its base name is matched
 * against a second table of drawings, which may be greyed, and then the neutral square is used.
 * Both tables are built once as function-local statics, and several file entries draw by calling
 * into the stock table.
 */
#include "runtime/ui/stock.h"

#include <QApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <functional>
#include <map>
#include <string>

#include "runtime/dw/render/font.h"
#include "runtime/ui/app_context.h"
#include "runtime/value/color.h"
#include "runtime/value/strings.h"
#include "runtime/value/units.h"

namespace rt {

namespace {

// Every picture is painted on a kSize by kSize pixmap, so all coordinates in the drawing helpers
// below assume a 24-pixel square.
constexpr int kSize = 24;
using Draw = std::function<void(QPainter&)>;

// The shared dark-blue foreground used by arrows, triangles, the funnel, magnifier pens and the
// navigation bars.
QColor ink() {
    return QColor(40, 60, 110);
}

// Fills an 8-pixel-wide, 14-pixel-tall triangle spanning x0 to x0+8 and y 5 to 19. For example,
// left with x0 8 puts the tip at (8,12) and the base at x 16.
void triangle(QPainter& p, bool left, int x0) {
    QPainterPath path;
    if (left) {
        path.moveTo(x0 + 8, 5);
        path.lineTo(x0, 12);
        path.lineTo(x0 + 8, 19);
    } else {
        path.moveTo(x0, 5);
        path.lineTo(x0 + 8, 12);
        path.lineTo(x0, 19);
    }
    path.closeSubpath();
    p.fillPath(path, ink());
}

// Draws a 2-pixel shaft and a filled head whose tip is `to`, with its base 5 pixels back along the
// unit direction u and 4 pixels to each side along the normal n. For (8,20) to (8,4): u is (0,-1),
// n is (1,0), and the head corners are (12,9) and (4,9).
void arrow(QPainter& p, QPointF from, QPointF to) {
    p.setPen(QPen(ink(), 2));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to - u * 5 + n * 4);
    head.lineTo(to - u * 5 - n * 4);
    head.closeSubpath();
    p.fillPath(head, ink());
}

void page(QPainter& p) {
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawRect(5, 3, 14, 18);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Four grey text lines at y 7, 10, 13 and 16 inside the sheet.
    for (int y = 7; y <= 17; y += 3) p.drawLine(8, y, 16, y);
}

void printer(QPainter& p) {
    p.setPen(QPen(Qt::darkGray, 1));
    p.setBrush(Qt::white);
    p.drawRect(7, 3, 10, 7);
    p.setBrush(QColor(170, 170, 180));
    p.drawRoundedRect(3, 9, 18, 8, 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(7, 15, 10, 6);
}

// A lens of radius 6 centred at (10,10), with a handle down to (20,20) and a minus bar; `plus`
// adds the vertical bar that turns it into a plus.
void magnifier(QPainter& p, bool plus) {
    p.setPen(QPen(ink(), 2));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QPointF(10, 10), 6, 6);
    p.drawLine(14, 14, 20, 20);
    p.drawLine(7, 10, 13, 10);
    if (plus) p.drawLine(10, 7, 10, 13);
}

void floppy(QPainter& p) {
    p.setPen(QPen(ink(), 1));
    p.setBrush(QColor(70, 100, 170));
    p.drawRect(4, 4, 16, 16);
    p.setBrush(Qt::white);
    p.drawRect(7, 4, 10, 6);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(7, 13, 10, 7);
}

// `kind` selects the border style, from 0 to 6. Any other value leaves only the white box, which
// is drawn first for every kind.
void border_box(QPainter& p, int kind) {
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawRect(4, 6, 16, 12);
    const QColor light(250, 250, 250), dark(90, 90, 90);
    switch (kind) {
        case 0:
            p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(4, 6, 16, 12);
            break;
        case 1:  // raised
        case 2:  // lowered
            // Raised uses a light top and left edge with a dark bottom and right edge; lowered
            // swaps the two colours.
            p.setPen(QPen(kind == 1 ? light : dark, 2));
            p.drawLine(4, 6, 20, 6);
            p.drawLine(4, 6, 4, 18);
            p.setPen(QPen(kind == 1 ? dark : light, 2));
            p.drawLine(4, 18, 20, 18);
            p.drawLine(20, 6, 20, 18);
            break;
        case 3:
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(4, 6, 16, 12);
            break;
        case 4:  // shadow box
            // The dark rectangle is offset by 2 pixels, and the white box is then drawn over it so
            // only the lower-right shadow shows.
            p.fillRect(6, 8, 16, 12, dark);
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawRect(4, 6, 15, 11);
            break;
        case 5:
            p.setPen(QPen(Qt::black, 2));
            p.drawLine(4, 18, 20, 18);
            break;
        case 6:  // resize
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(4, 6, 16, 12);
            p.fillRect(3, 5, 3, 3, Qt::black);
            p.fillRect(19, 17, 3, 3, Qt::black);
            p.fillRect(19, 5, 3, 3, Qt::black);
            p.fillRect(3, 17, 3, 3, Qt::black);
            break;
    }
}

// Keys are lower case with the trailing '!', because every lookup passes the name through
// ascii_lower first. The map is built on the first call and shared afterwards.
const std::map<std::string, Draw, std::less<>>& stock_table() {
    static const std::map<std::string, Draw, std::less<>> t = {
        {"vcrfirst!",
         [](QPainter& p) {
             p.fillRect(4, 5, 3, 14, ink());
             triangle(p, true, 8);
             triangle(p, true, 14);
         }},
        {"vcrprior!", [](QPainter& p) { triangle(p, true, 8); }},
        {"vcrnext!", [](QPainter& p) { triangle(p, false, 8); }},
        {"vcrlast!",
         [](QPainter& p) {
             triangle(p, false, 3);
             triangle(p, false, 9);
             p.fillRect(17, 5, 3, 14, ink());
         }},
        {"sort!",
         [](QPainter& p) {
             arrow(p, {8, 20}, {8, 4});
             arrow(p, {16, 4}, {16, 20});
         }},
        {"exit!",
         [](QPainter& p) {
             p.setPen(QPen(Qt::darkGray, 1));
             p.setBrush(QColor(180, 120, 60));
             p.drawRect(4, 3, 10, 18);
             arrow(p, {10, 12}, {21, 12});
         }},
        {"runscc!",
         [](QPainter& p) {
             printer(p);
             arrow(p, {20, 4}, {14, 4});
         }},
        {"custom074!", [](QPainter& p) { printer(p); }},
        {"editdatafreeform!",
         [](QPainter& p) {
             page(p);
             magnifier(p, false);
         }},
        {"custom064!", [](QPainter& p) { floppy(p); }},
        {"scriptyes!",
         [](QPainter& p) {
             page(p);
             p.setPen(QPen(QColor(0, 140, 0), 3));
             p.drawLine(7, 13, 11, 18);
             p.drawLine(11, 18, 19, 6);
         }},
        {"custom058!",
         [](QPainter& p) {
             QPainterPath f;
             f.moveTo(3, 4);
             f.lineTo(21, 4);
             f.lineTo(14, 12);
             f.lineTo(14, 20);
             f.lineTo(10, 18);
             f.lineTo(10, 12);
             f.closeSubpath();
             p.fillPath(f, ink());
         }},
        {"how!",
         [](QPainter& p) {
             p.setPen(QPen(Qt::darkGray, 1));
             p.setBrush(QColor(250, 220, 120));
             p.drawRect(2, 8, 20, 8);
             // Ruler ticks every 3 pixels from x 4 to 19: odd x ends at y 11 (short) and even x at
             // y 13 (long), so x 4 is long, x 7 short, x 10 long.
             for (int x = 4; x < 22; x += 3) p.drawLine(x, 8, x, x % 2 ? 11 : 13);
         }},
        {"custom029!", [](QPainter& p) { magnifier(p, false); }},
        {"custom028!", [](QPainter& p) { magnifier(p, true); }},
        {"custom081!",
         [](QPainter& p) {
             magnifier(p, false);
             p.setPen(QPen(ink(), 1));
             QFont f = p.font();
             f.setPixelSize(7);
             p.setFont(f);
             // A 7-pixel font keeps "1:1" inside the lens area.
             p.drawText(QRect(4, 6, 12, 8), Qt::AlignCenter, QStringLiteral("1:1"));
         }},
        {"arrangetables!",
         [](QPainter& p) {
             p.setPen(QPen(Qt::darkGray, 1));
             p.setBrush(Qt::white);
             p.drawRect(2, 3, 11, 9);
             p.drawRect(11, 12, 11, 9);
             p.fillRect(3, 4, 10, 2, ink());
             p.fillRect(12, 13, 10, 2, ink());
         }},
        {"appicon!",
         [](QPainter& p) {
             p.setBrush(QColor(0, 130, 90));
             p.setPen(Qt::NoPen);
             p.drawRoundedRect(2, 2, 20, 20, 4, 4);
             p.setPen(QPen(Qt::white, 2));
             p.drawLine(7, 12, 11, 16);
             p.drawLine(11, 16, 18, 7);
         }},
        {"bordernone!", [](QPainter& p) { border_box(p, 0); }},
        {"border3draised!", [](QPainter& p) { border_box(p, 1); }},
        {"border3dlowered!", [](QPainter& p) { border_box(p, 2); }},
        {"borderbox!", [](QPainter& p) { border_box(p, 3); }},
        {"bordershadowbox!", [](QPainter& p) { border_box(p, 4); }},
        {"borderunderline!", [](QPainter& p) { border_box(p, 5); }},
        {"borderresize!", [](QPainter& p) { border_box(p, 6); }},
        {"sizens!",
         [](QPainter& p) {
             arrow(p, {12, 12}, {12, 2});
             arrow(p, {12, 12}, {12, 22});
         }},
    };
    return t;
}

// Pictures of the toolbar bitmaps, by base file name.
const std::map<std::string, Draw, std::less<>>& file_table() {
    // Keys are lower-case base names without extension or disabled suffix. Entries that call
    // stock_table().at() rely on that key existing there, because at() throws std::out_of_range
    // for a missing key.
    static const std::map<std::string, Draw, std::less<>> t = {
        {"add",
         [](QPainter& p) {
             page(p);
             p.fillRect(14, 13, 9, 3, QColor(0, 140, 0));
             p.fillRect(17, 10, 3, 9, QColor(0, 140, 0));
         }},
        {"del",
         [](QPainter& p) {
             page(p);
             p.setPen(QPen(QColor(200, 30, 30), 3));
             p.drawLine(13, 12, 21, 20);
             p.drawLine(21, 12, 13, 20);
         }},
        {"save", [](QPainter& p) { floppy(p); }},
        {"refresh_rp",
         [](QPainter& p) {
             p.setPen(QPen(ink(), 2));
             // Qt arc angles are in sixteenths of a degree. The arc starts at the top (90°) and
             // sweeps 270° anticlockwise, leaving the upper-right quarter open for the arrow head.
             p.drawArc(QRectF(5, 5, 14, 14), 90 * 16, 270 * 16);
             arrow(p, {9, 5}, {14, 5});
         }},
        {"print", [](QPainter& p) { printer(p); }},
        {"setup",
         [](QPainter& p) {
             p.setPen(QPen(ink(), 2));
             for (int y : {6, 12, 18}) p.drawLine(4, y, 20, y);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(9, 6), 2, 2);
             p.drawEllipse(QPointF(15, 12), 2, 2);
             p.drawEllipse(QPointF(7, 18), 2, 2);
         }},
        {"exit", [](QPainter& p) { stock_table().at("exit!")(p); }},
        {"confirm", [](QPainter& p) { stock_table().at("scriptyes!")(p); }},
        {"first", [](QPainter& p) { stock_table().at("vcrfirst!")(p); }},
        {"prior", [](QPainter& p) { stock_table().at("vcrprior!")(p); }},
        {"next", [](QPainter& p) { stock_table().at("vcrnext!")(p); }},
        {"last", [](QPainter& p) { stock_table().at("vcrlast!")(p); }},
        {"sheet", [](QPainter& p) { page(p); }},
        {"detail",
         [](QPainter& p) {
             page(p);
             magnifier(p, false);
         }},
        {"item", [](QPainter& p) { stock_table().at("arrangetables!")(p); }},
    };
    return t;
}

// The picture given for any name that matches nothing: a grey rounded square.
void neutral(QPainter& p) {
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(QColor(215, 215, 215));
    p.drawRoundedRect(4, 4, 16, 16, 3, 3);
}

// Paints `d` on a transparent, antialiased pixmap. When greyed, each pixel becomes grey 128 +
// gray/2 with half its alpha. For example, ink (40,60,110) has qGray 60, so it becomes grey 158 at
// alpha 127.
QPixmap draw(const Draw& d, bool greyed) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    d(p);
    // Painting must end before the pixmap is converted to an image.
    p.end();
    if (greyed) {
        QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                const int g = 128 + qGray(c.rgb()) / 2;
                img.setPixelColor(x, y, QColor(g, g, g, c.alpha() / 2));
            }
        return QPixmap::fromImage(img);
    }
    return pm;
}

// Only a trailing '!' marks a stock name; an empty name is never stock.
bool is_stock(std::string_view s) {
    return !s.empty() && s.back() == '!';
}

// The fallback picture of a file's base name: "save" or its disabled forms "save1", "setup_d".
const Draw* fallback_for(const QString& path, bool* greyed) {
    // completeBaseName drops only the last extension, so "bitmap/save.bmp" gives "save".
    // Lower-casing matches the table's keys.
    std::string base = ascii_lower(QFileInfo(path).completeBaseName().toStdString());
    const auto& t = file_table();
    *greyed = false;
    auto try_name = [&](const std::string& n) -> const Draw* {
        auto it = t.find(n);
        return it == t.end() ? nullptr : &it->second;
    };
    if (const Draw* d = try_name(base)) return d;
    // The suffixes are tried in this order, and the base must be longer than the suffix. "setup_d"
    // gives "setup", greyed; "save1" gives "save", greyed; "save_e" gives "save", not greyed. The
    // first suffix whose stem is in the table wins.
    for (const char* suffix : {"_e", "_d", "1"}) {
        const std::string sfx(suffix);
        if (base.size() > sfx.size() && base.compare(base.size() - sfx.size(), sfx.size(), sfx) == 0) {
            if (const Draw* d = try_name(base.substr(0, base.size() - sfx.size()))) {
                *greyed = sfx != "_e";
                return d;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Matches only names present in the stock table, all of which end in '!', after lower-casing.
bool is_known_stock_name(std::string_view name) {
    return stock_table().count(ascii_lower(name)) != 0;
}

QIcon stock_icon(std::string_view name) {
    auto it = stock_table().find(ascii_lower(name));
    // An unknown stock name yields the neutral picture; stock icons are never greyed.
    return QIcon(it == stock_table().end() ? draw(neutral, false) : draw(it->second, false));
}

QPixmap picture_pixmap(std::string_view name, const AppContext& ctx) {
    if (is_stock(name)) {
        auto it = stock_table().find(ascii_lower(name));
        // Wrapping neutral in Draw gives both branches of the conditional the same type.
        return draw(it == stock_table().end() ? Draw(neutral) : it->second, false);
    }
    const QString path = ctx.resolve_path(std::string(name));
    QPixmap pm;
    // A readable file is used as it is; an empty path, a missing file or a failed decode falls
    // through to the fallback drawings.
    if (!path.isEmpty() && QFileInfo::exists(path) && pm.load(path)) return pm;
    bool greyed = false;
    // The base-name fallback may ask for the greyed form; otherwise the neutral square is drawn.
    if (const Draw* d = fallback_for(path, &greyed)) return draw(*d, greyed);
    return draw(neutral, false);
}

QIcon picture_icon(std::string_view name, const AppContext& ctx) {
    return QIcon(picture_pixmap(name, ctx));
}

bool picture_known(std::string_view name, const AppContext& ctx) {
    if (is_stock(name)) return is_known_stock_name(name);
    const QString path = ctx.resolve_path(std::string(name));
    // Decoding with QImageReader mirrors the load test in picture_pixmap, so a file that exists
    // but cannot be decoded counts as unknown unless its base name has a fallback.
    if (!path.isEmpty() && QFileInfo::exists(path) && !QImageReader(path).read().isNull()) return true;
    bool greyed = false;
    return fallback_for(path, &greyed) != nullptr;
}

QCursor pointer_cursor(std::string_view name, const AppContext& ctx) {
    // Lower-case stock pointer names mapped to Qt shapes; an unknown stock name gives the standard
    // arrow.
    static const std::map<std::string, Qt::CursorShape, std::less<>> shapes = {
        {"arrow!", Qt::ArrowCursor},        {"hourglass!", Qt::WaitCursor},
        {"hand!", Qt::PointingHandCursor},  {"sizens!", Qt::SizeVerCursor},
        {"sizewe!", Qt::SizeHorCursor},     {"sizenwse!", Qt::SizeFDiagCursor},
        {"sizenesw!", Qt::SizeBDiagCursor}, {"ibeam!", Qt::IBeamCursor},
        {"cross!", Qt::CrossCursor},        {"uparrow!", Qt::UpArrowCursor},
        {"help!", Qt::WhatsThisCursor},     {"appstarting!", Qt::BusyCursor},
        {"size!", Qt::SizeAllCursor},
    };
    if (is_stock(name)) {
        auto it = shapes.find(ascii_lower(name));
        return QCursor(it == shapes.end() ? Qt::ArrowCursor : it->second);
    }
    const QString path = ctx.resolve_path(std::string(name));
    QPixmap pm;
    // A pointer loaded from a file takes its hot spot at the top-left pixel.
    if (!path.isEmpty() && QFileInfo::exists(path) && pm.load(path)) return QCursor(pm, 0, 0);
    // The designer's pointer files are not installed with the program: the platform's own
    // pointer of the same meaning stands in, the open hand over an object that is held and the
    // four-way arrow over one that is picked to move.
    static const std::map<std::string, Qt::CursorShape, std::less<>> stand_ins = {
        {"hand", Qt::OpenHandCursor},
        {"select", Qt::SizeAllCursor},
    };
    // Only the base name counts, so "hand.cur" in any folder maps to the open hand.
    auto it = stand_ins.find(ascii_lower(QFileInfo(path).completeBaseName().toStdString()));
    return QCursor(it == stand_ins.end() ? Qt::ArrowCursor : it->second);
}

QFont ui_font(const QString& face, int height, int weight, int charset) {
    // Points through the same mapping as the DataWindow's screen painting; pixels as they are.
    if (height < 0) return dw::dw_font(face, height, weight, charset, false, false, Units());
    return dw::font_px(face, height, weight, charset);
}

QColor ui_color(long n) {
    // -1 (not set): the platform's window colour.
    if (n == -1) return QApplication::palette().color(QPalette::Window);
    // Any other number, including system colour numbers, is converted by color::from_number, and
    // its alpha is kept.
    const Rgba c = color::from_number(n);
    return QColor(c.r, c.g, c.b, c.a);
}

}  // namespace rt

#include "runtime/dw/render/font.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace rt::dw {

namespace {

// The CJK face that stands in for the Chinese faces, looked up once. The designs were drawn for
// Chinese faces whose Latin letters and digits are exactly half as wide as a Chinese character:
// the monospaced Hei face and the Ming (Song) face first keep those advance widths, so a design's
// texts fit as drawn. (Faces that share one glyph between an ideograph and its radical, as the
// monospaced Noto CJK faces do, would put radicals into a PDF's text for 页, 行 and the like.)
// The others are stand-ins of other widths for a machine without them.
const QString& cjk_family() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* f :
             {"WenQuanYi Zen Hei Mono", "AR PL UMing CN", "WenQuanYi Micro Hei", "Noto Sans CJK SC",
              "Noto Serif CJK SC", "WenQuanYi Zen Hei", "Droid Sans Fallback"}) {
            const QString name = QString::fromLatin1(f);
            if (installed.contains(name, Qt::CaseInsensitive)) return name;
        }
        return QString();
    }();
    return family;
}

// Latin faces of the designs and the installed faces of the same advance widths.
QString metric_family(const QString& face) {
    struct Pair {
        const char* face;
        const char* family;
    };
    static const Pair kPairs[] = {{"Arial", "Liberation Sans"}};
    static const QStringList installed = QFontDatabase::families();
    for (const Pair& p : kPairs)
        if (face.trimmed().compare(QLatin1String(p.face), Qt::CaseInsensitive) == 0 &&
            installed.contains(QLatin1String(p.family), Qt::CaseInsensitive))
            return QLatin1String(p.family);
    return face;
}

bool non_ascii(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() > 127; });
}

}  // namespace

bool cjk_font(const QString& face, int charset) {
    return non_ascii(face) || charset == kGb2312 || charset == kBig5;
}

bool symbol_face(const QString& face) {
    return face.trimmed().compare(QStringLiteral("Wingdings"), Qt::CaseInsensitive) == 0;
}

QFont font_px(const QString& face, double pixels, int weight, int charset, bool italic, bool underline) {
    QFont f;
    QStringList families;
    if (cjk_font(face, charset) && !cjk_family().isEmpty())
        families << cjk_family();
    else if (symbol_face(face) || face.trimmed().isEmpty())
        families << QStringLiteral("DejaVu Sans");
    else
        families << metric_family(face);
    if (!cjk_family().isEmpty() && !families.contains(cjk_family())) families << cjk_family();
    f.setFamilies(families);
    if (pixels > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    const int rounded = weight <= 0 ? 400 : static_cast<int>(std::lround(weight / 100.0)) * 100;
    f.setWeight(static_cast<QFont::Weight>(std::clamp(rounded, 100, 900)));
    f.setItalic(italic);
    f.setUnderline(underline);
    return f;
}

QFont dw_font(const QString& face, int height, int weight, int charset, bool italic, bool underline,
              const Units& units) {
    // Points are 1/72 inch on any device; positive heights are layout units.
    const double px = height < 0 ? -height * units.dpi_y() / 72.0 : units.px_y(height == 0 ? 40 : height);
    return font_px(face, px, weight, charset, italic, underline);
}

QString symbol_text(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        switch (c.unicode()) {
            case 0xF1: c = QChar(0x2191); break;  // up arrow
            case 0xF2: c = QChar(0x2193); break;  // down arrow
            case 0xE9: c = QChar(0x2190); break;  // left arrow
            case 0xEA: c = QChar(0x2192); break;  // right arrow
            default: break;
        }
    }
    return out;
}

}  // namespace rt::dw

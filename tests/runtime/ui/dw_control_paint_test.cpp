// Painting of the drawing objects: colour numbers, pens and brushes, pictures, group boxes and
// borders land where the definition puts them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/render/painter.h"

namespace rt::dw {
namespace {

// Colours by number: red 255, green 65280 (255·256), blue 16711680 (255·65536), cyan 16776960.
constexpr const char* kShapes = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
detail(height=600 color="536870912" )
table(column=(type=char(10) name=code dbname="t.code" )
 retrieve="SELECT code FROM t" )
rectangle(band=detail x="16" y="16" height="100" width="200" name=r_1 brush.hatch="6" brush.color="255" pen.style="0" pen.width="5" pen.color="0" background.mode="2" background.color="0" )
roundrectangle(band=detail x="256" y="16" height="100" width="200" name=rr_1 brush.hatch="6" brush.color="65280" pen.style="0" pen.width="5" pen.color="0" ellipseheight="36" ellipsewidth="41" )
line(band=detail x1="500" y1="16" x2="500" y2="300" name=l_1 pen.style="0" pen.width="23" pen.color="16711680" )
text(band=detail text="" x="560" y="16" height="100" width="200" name=t_1 background.mode="0" background.color="16776960" )
text(band=detail text="" x="800" y="16" height="100" width="200" name=t_2 background.mode="1" background.color="16776960" )
column(band=detail id=1 x="16" y="200" height="80" width="300" name=code border="2" background.mode="0" background.color="16777215" )
groupbox(band=detail text="分组" x="16" y="320" height="200" width="400" name=gb_1 color="0" font.face="宋体" font.height="-12" font.charset="134" background.mode="1" background.color="536870912" )
bitmap(band=detail filename="PICTURE" x="560" y="200" height="100" width="200" name=p_1 )
)dw";

// Writes a yellow picture to a temporary file and puts its path into the definition. It then
// paints one inserted row into a 300 by 200 image and reads back one pixel inside each drawing
// object, converting layout units to pixels.
TEST(DwPainter, DrawingObjectsLandWithTheirColours) {
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("yellow.png"));
    QImage yellow(20, 20, QImage::Format_RGB32);
    yellow.fill(QColor(255, 255, 0));
    ASSERT_TRUE(yellow.save(picture));
    std::string text = kShapes;
    // The placeholder "PICTURE" is exactly 7 characters, so only it is replaced, and the bitmap
    // object loads the yellow file.
    text.replace(text.find("PICTURE"), 7, picture.toStdString());

    auto parsed = Definition::parse(text);
    ASSERT_TRUE(parsed.ok());
    DataWindow dw;
    dw.SetDefinition(std::move(parsed.definition));
    dw.InsertRow(0);
    RowValues values(dw);
    const Units u;
    Painter painter(values, u);
    ScreenLayout layout(dw.definition());
    QImage img(300, 200, QImage::Format_RGB32);
    // The viewport is the image's size converted to layout units, so the painted layout covers the
    // whole image.
    layout.set_viewport(u.units_x_round(img.width()), u.units_y_round(img.height()));
    // A single row is enough for the detail band's objects to be painted.
    layout.set_row_count(1);
    QPainter p(&img);
    painter.paint(p, layout);
    p.end();

    // Each point lies inside one object. The rectangle spans x 16 to 216 and y 16 to 116, so its
    // brush is read at 116, 66. The transparent text at 900 must show the white DataWindow colour
    // 16777215 behind it, not its cyan background.
    struct Case {
        const char* what;
        int x, y;  // layout units
        QColor colour;
    } cases[] = {
        {"rectangle brush", 116, 66, QColor(255, 0, 0)},
        {"round rectangle brush", 356, 66, QColor(0, 255, 0)},
        {"line pen", 500, 150, QColor(0, 0, 255)},
        {"opaque text background", 660, 66, QColor(0, 255, 255)},
        {"transparent text background", 900, 66, QColor(255, 255, 255)},
        {"box border", 16, 240, QColor(0, 0, 0)},
        {"picture", 660, 250, QColor(255, 255, 0)},
        {"DataWindow colour", 1200, 550, QColor(255, 255, 255)},
    };
    // The same rounding as the viewport is used, so a point in layout units lands on the pixel the
    // painter drew there.
    for (const Case& c : cases)
        EXPECT_EQ(img.pixelColor(u.px_x_round(c.x), u.px_y_round(c.y)), c.colour) << c.what;

    // The group box's caption is written over its frame.
    int dark = 0;
    // Counts pixels darker than grey 100 in the top strip of the box's left half, where its
    // caption is written. More than 10 means the caption was drawn over the frame.
    for (int x = u.px_x_round(16); x < u.px_x_round(16 + 200); ++x)
        for (int y = u.px_y_round(320); y < u.px_y_round(320 + 60); ++y) dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 10);
}

TEST(DwPainter, ChineseFacesMapToAnInstalledCjkFace) {
    // A height of -9 is read as 9 points, which at 96 dpi is 9·96/72 = 12 pixels.
    const QFont f = dw_font(QStringLiteral("宋体"), -9, 400, 134, false, false, Units());
    EXPECT_EQ(f.pixelSize(), 12);  // 9 points at 96 dpi
    const QFontInfo info(f);
    // The check passes for whichever installed face the mapping picks, as long as its family name
    // contains one of the two accepted words.
    EXPECT_TRUE(info.family().contains(QStringLiteral("WenQuanYi"), Qt::CaseInsensitive) ||
                info.family().contains(QStringLiteral("CJK"), Qt::CaseInsensitive))
        << info.family().toStdString();
    // symbol_text must turn the characters 0xF1 and 0xF2 into the arrows U+2191 and U+2193,
    // keeping their order.
    EXPECT_EQ(symbol_text(QString(QChar(0xF1)) + QChar(0xF2)), QString(QChar(0x2191)) + QChar(0x2193));
}

}  // namespace
}  // namespace rt::dw

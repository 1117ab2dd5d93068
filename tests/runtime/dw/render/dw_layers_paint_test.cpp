// Background objects lie under the bands and foreground objects over them, on screen and on a
// printed page alike.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/render/page_painter.h"
#include "runtime/dw/render/painter.h"

namespace rt::dw {
namespace {

// Red under everything, an opaque green text in the detail band, blue over everything.
constexpr const char* kLayers = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
detail(height=400 color="536870912" )
table(column=(type=char(10) name=code dbname="t.code" )
 retrieve="SELECT code FROM t" )
rectangle(band=background x="0" y="0" height="400" width="1000" name=r_back brush.hatch="6" brush.color="255" pen.style="5" )
text(band=detail text="" x="100" y="100" height="100" width="300" name=t_green background.mode="0" background.color="65280" )
rectangle(band=foreground x="300" y="100" height="100" width="300" name=r_front brush.hatch="6" brush.color="16711680" pen.style="5" )
)dw";

// A point to sample, in layout units from the painted origin, and the colour expected there. Both
// images convert it with the same Units rounding, so one point is compared on screen and on the
// page.
struct Spot {
    const char* what;
    int x, y;  // layout units from the painted origin
    QColor colour;
};
// The colour numbers read with red in the low byte: 255 is red, 65280 green, 16711680 blue. Worked
// from kLayers: (700, 300) lies only in the 1000×400 background; (150, 150) lies in the green
// text, left of the foreground's edge at 300; (350, 150) lies in both, so blue shows the
// foreground is on top; (550, 150) is past the text's right edge at 400.
const Spot kSpots[] = {
    {"background alone", 700, 300, QColor(255, 0, 0)},
    {"detail object over the background", 150, 150, QColor(0, 255, 0)},
    {"foreground over the detail object", 350, 150, QColor(0, 0, 255)},
    {"foreground over the background", 550, 150, QColor(0, 0, 255)},
};

TEST(DwLayers, BackgroundUnderAndForegroundOverTheBands) {
    auto parsed = Definition::parse(kLayers);
    ASSERT_TRUE(parsed.ok());
    DataWindow dw;
    dw.SetDefinition(std::move(parsed.definition));
    // One row, so the detail band, and with it the green text, is laid out and painted.
    dw.InsertRow(0);
    RowValues values(dw);
    const Units u;

    // On screen.
    QImage screen(300, 120, QImage::Format_RGB32);
    {
        ScreenLayout layout(dw.definition());
        // The viewport is the image's own size turned into layout units, so the layout covers
        // every pixel of the 300×120 image.
        layout.set_viewport(u.units_x_round(screen.width()), u.units_y_round(screen.height()));
        layout.set_row_count(1);
        QPainter p(&screen);
        // The enclosing block ends the painter before the image's pixels are read.
        Painter(values, u).paint(p, layout);
    }
    // On a printed page without margins.
    PrintSetup s;
    // No margins are set, so the page's origin is the layout origin and the same spots hold for
    // both images.
    s.page_width = 1000;
    s.page_height = 1000;
    const auto doc = Paginator(dw, values).paginate(s);
    QImage page(u.px_x_round(1000), u.px_y_round(1000), QImage::Format_RGB32);
    {
        QPainter p(&page);
        // Page 0 is the only page painted; the 1000×1000 page holds the 400-high band.
        PagePainter(*doc, u).paint(0, p);
    }
    for (const Spot& spot : kSpots) {
        EXPECT_EQ(screen.pixelColor(u.px_x_round(spot.x), u.px_y_round(spot.y)), spot.colour)
            << "screen: " << spot.what;
        EXPECT_EQ(page.pixelColor(u.px_x_round(spot.x), u.px_y_round(spot.y)), spot.colour)
            << "page: " << spot.what;
    }
}

// A report nested in the page header (a title block): its own layers lie within its object.
constexpr const char* kTitleBlock = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=100 color="536870912" )
detail(height=0 color="536870912" )
table(column=(type=char(10) name=code dbname="t.code" ) )
rectangle(band=background x="0" y="0" height="300" width="400" name=r_back brush.hatch="6" brush.color="255" pen.style="5" )
text(band=header text="" x="100" y="20" height="60" width="200" name=t_green background.mode="0" background.color="65280" )
rectangle(band=foreground x="200" y="0" height="100" width="100" name=r_front brush.hatch="6" brush.color="16711680" pen.style="5" )
)dw";

constexpr const char* kPageWithTitleBlock = R"dw(release 10;
datawindow(units=0 processing=5 color=16777215 )
header(height=400 color="536870912" )
detail(height=0 color="536870912" )
report(band=header dataobject="d_title_block" x="100" y="100" height="300" width="600" name=rep )
)dw";

TEST(DwLayers, NestedReportLayersLieWithinItsObject) {
    // Resolves only the nested report's name; any other name finds nothing.
    const Library library([](std::string_view name) -> std::optional<std::string> {
        if (name == "d_title_block") return std::string(kTitleBlock);
        return std::nullopt;
    });
    auto parsed = Definition::parse(kPageWithTitleBlock, library);
    ASSERT_TRUE(parsed.ok()) << parsed.error->text();
    DataWindow dw(library);
    dw.SetDefinition(std::move(parsed.definition));
    DataWindow* rep = nullptr;
    // GetChild returns 1 when it finds the nested DataWindow. The row goes into the nested report,
    // not into the page, which has none.
    ASSERT_EQ(dw.GetChild("rep", rep), 1);
    rep->InsertRow(0);
    RowValues values(dw);
    const Units u;
    PrintSetup s;
    s.page_width = 1000;
    s.page_height = 1000;
    const auto doc = Paginator(dw, values).paginate(s);
    QImage page(u.px_x_round(1000), u.px_y_round(1000), QImage::Format_RGB32);
    {
        QPainter p(&page);
        PagePainter(*doc, u).paint(0, p);
    }
    // Positions on the page: the nested report starts at 100, 100.
    const Spot spots[] = {
        {"nested background alone", 150, 350, QColor(255, 0, 0)},
        {"nested header object over its background", 250, 150, QColor(0, 255, 0)},
        {"nested foreground over its header", 350, 150, QColor(0, 0, 255)},
        {"outside the nested report", 700, 350, QColor(255, 255, 255)},
    };
    // Each spot is shifted by the report's origin at (100, 100). (150, 350) is local (50, 250),
    // below the 100-high header, so it is red. (250, 150) is local (150, 50), inside the text and
    // left of the foreground at 200, so it is green. (350, 150) is local (250, 50), inside the
    // foreground, so it is blue. (700, 350) is past the object's right edge at 700.
    for (const Spot& spot : spots)
        EXPECT_EQ(page.pixelColor(u.px_x_round(spot.x), u.px_y_round(spot.y)), spot.colour) << spot.what;
}

}  // namespace
}  // namespace rt::dw

// An object that lies wholly outside its band (above it, below it, right of it) shows nowhere: not
// over the bands next to it, not in the next newspaper column, not past a nested report's object.
// On paper and on screen.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <optional>
#include <span>
#include <string>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/render/page_painter.h"
#include "runtime/dw/render/painter.h"

namespace rt::dw {
namespace {

// A list whose rows are 200 high, each with its own green block at the left. Red objects lie
// wholly outside the row's band: a rectangle above it (over the row before it, or the blue
// heading), a text below it (in the next row's empty middle), and a rectangle and a text right
// of a 1000-wide newspaper column (in the next column's empty middle). The row's own block stays
// clear of the band's edges, so nothing in the band is cut to it but for the red objects.
constexpr const char* kOutsideList = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=200 color="536870912" )
detail(height=200 color="536870912" )
table(column=(type=char(10) name=code dbname="t.code" )
 retrieve="SELECT code FROM t" )
text(band=header text="" x="0" y="0" height="200" width="200" name=heading background.mode="0" background.color="16711680" )
text(band=detail text="" x="20" y="20" height="160" width="180" name=own background.mode="0" background.color="65280" )
rectangle(band=detail x="0" y="-150" height="100" width="200" name=above brush.hatch="6" brush.color="255" pen.style="5" )
text(band=detail text="" x="300" y="250" height="100" width="200" name=below background.mode="0" background.color="255" )
rectangle(band=detail x="1300" y="50" height="50" width="200" name=right_box brush.hatch="6" brush.color="255" pen.style="5" )
text(band=detail text="" x="1600" y="100" height="50" width="200" name=right_text background.mode="0" background.color="255" )
)dw";

// A page whose heading holds a title block: a nested report 600 wide at (100, 0) whose one row is
// 100 high. Beside the title block the page's own green text; the title block's red objects lie
// wholly right of it (over that green text) and wholly below its row (in its empty lower part).
constexpr const char* kOutsideTitle = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
detail(height=100 color="536870912" )
table(column=(type=char(10) name=code dbname="t.code" ) )
text(band=detail text="" x="20" y="10" height="80" width="180" name=own background.mode="0" background.color="65280" )
text(band=detail text="" x="700" y="20" height="60" width="200" name=right_text background.mode="0" background.color="255" )
rectangle(band=detail x="700" y="0" height="20" width="200" name=right_box brush.hatch="6" brush.color="255" pen.style="5" )
rectangle(band=detail x="300" y="150" height="100" width="200" name=below brush.hatch="6" brush.color="255" pen.style="5" )
)dw";

constexpr const char* kPageWithOutsideTitle = R"dw(release 10;
datawindow(units=0 processing=5 color=16777215 )
header(height=400 color="536870912" )
detail(height=0 color="536870912" )
text(band=header text="" x="750" y="0" height="200" width="300" name=beside background.mode="0" background.color="65280" )
report(band=header dataobject="d_outside_title" x="100" y="0" height="300" width="600" name=rep )
)dw";

const QColor kPaper(255, 255, 255), kOwnGreen(0, 255, 0), kHeadingBlue(0, 0, 255);

struct OutsideSpot {
    const char* what;
    int x, y;  // layout units on the page (or the screen) from its top-left corner
    QColor colour;
    bool screen;  // also on screen, where a band is as wide as the view and nested reports show empty
};

// Rows start at 200, 400, …; five fit a 1200-high column, the sixth and seventh go on in the
// second column at x 1000.
const OutsideSpot kOutsideListSpots[] = {
    {"the first row's object above it, over the heading", 100, 100, kHeadingBlue, true},
    {"the third row's object above it, over the second row", 100, 500, kOwnGreen, true},
    {"the first row's object below it, in the second row", 400, 500, kPaper, true},
    {"the fourth row's object below it, in the fifth row", 400, 1100, kPaper, true},
    {"the first row's rectangle right of it, in the next column", 1400, 275, kPaper, false},
    {"the first row's text right of it, in the next column", 1700, 325, kPaper, false},
    {"the third row's text right of it, in the next column", 1700, 725, kPaper, false},
    {"the sixth row's object above it, over the next column's heading", 1100, 100, kHeadingBlue, false},
};

const OutsideSpot kOutsideTitleSpots[] = {
    {"the title block's own object", 200, 50, kOwnGreen, false},
    {"its text right of it, over the page's text beside it", 900, 50, kOwnGreen, false},
    {"its rectangle right of it, over the page's text beside it", 900, 10, kOwnGreen, false},
    {"its rectangle below its row, inside its object", 500, 200, kPaper, false},
};

std::string spot_text(const OutsideSpot& s) {
    return std::string(s.what) + " (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ")";
}

TEST(OutsideBand, AnObjectWhollyOutsideItsBandShowsNowhere) {
    const Library library([](std::string_view name) -> std::optional<std::string> {
        if (name == "d_outside_title") return std::string(kOutsideTitle);
        return std::nullopt;
    });
    const Units u;
    struct Case {
        const char* what;
        const char* definition;
        long rows;  // of the list itself, or of its title block
        int columns;
        std::span<const OutsideSpot> spots;
    };
    const Case cases[] = {
        {"a list in two newspaper columns", kOutsideList, 7, 2, kOutsideListSpots},
        {"a page with a title block", kPageWithOutsideTitle, 1, 1, kOutsideTitleSpots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parsed = Definition::parse(c.definition, library);
        ASSERT_TRUE(parsed.ok()) << parsed.error->text();
        DataWindow dw(library);
        dw.SetDefinition(std::move(parsed.definition));
        DataWindow* rows = &dw;
        if (dw.definition().processing() == 5) {
            ASSERT_EQ(dw.GetChild("rep", rows), 1);
        }
        for (long i = 0; i < c.rows; ++i) rows->InsertRow(0);
        RowValues values(dw);

        // On paper, without margins; a column 1000 wide.
        PrintSetup s;
        s.page_width = 1000 * c.columns;
        s.page_height = 1200;
        s.columns = c.columns;
        s.column_width = c.columns > 1 ? 1000 : 0;
        const auto doc = Paginator(dw, values).paginate(s);
        ASSERT_EQ(doc->page_count(), 1);
        QImage page(u.px_x_round(s.page_width), u.px_y_round(s.page_height), QImage::Format_RGB32);
        {
            QPainter p(&page);
            PagePainter(*doc, u).paint(0, p);
        }
        // On screen, as high as the page.
        QImage screen(u.px_x_round(1000), u.px_y_round(1200), QImage::Format_RGB32);
        {
            ScreenLayout layout(dw.definition());
            layout.set_viewport(u.units_x_round(screen.width()), u.units_y_round(screen.height()));
            layout.set_row_count(dw.RowCount());
            QPainter p(&screen);
            Painter(values, u).paint(p, layout);
        }
        for (const OutsideSpot& spot : c.spots) {
            const QPoint at(u.px_x_round(spot.x), u.px_y_round(spot.y));
            EXPECT_EQ(page.pixelColor(at), spot.colour) << "paper: " << spot_text(spot);
            if (spot.screen) {
                EXPECT_EQ(screen.pixelColor(at), spot.colour) << "screen: " << spot_text(spot);
            }
        }
    }
}

}  // namespace
}  // namespace rt::dw

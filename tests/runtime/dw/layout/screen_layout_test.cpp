#include "runtime/dw/layout/screen_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/model/edit_style.h"

namespace rt::dw {
namespace {

// A grid with a heading per column, a hidden middle column, a summary and a footer.
constexpr const char* kGrid = R"dw(release 10;
datawindow(units=0 processing=1 color=16777215 grid.lines=0 )
header(height=72 )
summary(height=60 )
footer(height=40 )
detail(height=80 )
table(column=(type=char(10) name=code dbname="t.code" )
 column=(type=char(20) name=name dbname="t.name" )
 column=(type=long name=qty dbname="t.qty" )
 retrieve="SELECT code, name, qty FROM t" )
text(band=header text="Code" x="9" y="8" height="56" width="300" name=code_t )
text(band=header text="Name" x="318" y="8" height="56" width="400" name=name_t )
text(band=header text="Qty" x="727" y="8" height="56" width="200" name=qty_t )
column(band=detail id=3 x="727" y="4" height="64" width="200" name=qty )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=code )
column(band=detail id=2 x="318" y="4" height="64" width="400" name=name visible="0" )
compute(band=summary expression="sum(qty for all)" x="727" y="4" height="50" width="200" name=total )
)dw";

// A form: one detail band taller than a line, labels beside fields.
constexpr const char* kForm = R"dw(release 10;
datawindow(units=0 processing=0 )
header(height=0 )
detail(height=200 )
table(column=(type=char(10) name=code dbname="t.code" )
 retrieve="SELECT code FROM t" )
text(band=detail text="Code" x="9" y="22" height="56" width="244" name=code_t )
column(band=detail id=1 x="265" y="16" height="68" width="392" name=code tabsequence=10 )
line(band=detail x1="0" y1="190" x2="700" y2="190" name=l_1 )
)dw";

Definition parse(const char* text) {
    auto r = Definition::parse(text);
    EXPECT_TRUE(r.ok()) << (r.error ? r.error->message : std::string());
    return std::move(r.definition);
}

TEST(ScreenLayout, GridOrdersColumnsByXAndClosesTheGapOfAHiddenColumn) {
    const Definition def = parse(kGrid);
    ScreenLayout l(def);
    ASSERT_TRUE(l.grid());
    ASSERT_EQ(l.grid_columns().size(), 2u);
    const auto& objs = def.objects();
    EXPECT_EQ(objs[static_cast<std::size_t>(l.grid_columns()[0].object)].name, "code");
    EXPECT_EQ(objs[static_cast<std::size_t>(l.grid_columns()[0].heading)].name, "code_t");
    EXPECT_EQ(objs[static_cast<std::size_t>(l.grid_columns()[1].object)].name, "qty");
    // qty moves left by the hidden column's slot (727 - 318), its heading and total with it.
    EXPECT_EQ(l.grid_columns()[1].x, 318);
    l.set_viewport(2000, 1000);
    l.set_row_count(3);
    const int qty_t = static_cast<int>(def.object("qty_t") - objs.data());
    const int total = static_cast<int>(def.object("total") - objs.data());
    EXPECT_EQ(l.object_rect(qty_t, 0)->x, 318);
    EXPECT_EQ(l.object_rect(total, 0)->x, 318);
    // The hidden heading is not laid out at all.
    const int name_t = static_cast<int>(def.object("name_t") - objs.data());
    EXPECT_FALSE(l.object_rect(name_t, 0).has_value());
    EXPECT_EQ(l.content_width(), 318 + 200 + 20);
}

TEST(ScreenLayout, OnlyVisibleRowsAreLaidOutWhateverTheRowCount) {
    const Definition def = parse(kGrid);
    ScreenLayout l(def);
    l.set_viewport(2000, 72 + 80 * 10 + 40);  // header, ten rows, footer
    l.set_row_count(100000);
    EXPECT_EQ(l.rows_per_page(), 10);
    EXPECT_EQ(l.max_top_row(), 100000 - 9);
    auto s = l.slices();
    ASSERT_EQ(s.size(), 12u);  // header, 10 rows, footer; no summary before the end
    EXPECT_EQ(s.front().band, BandKind::Header);
    EXPECT_EQ(s[1].row, 1);
    EXPECT_EQ(s.back().band, BandKind::Footer);
    EXPECT_EQ(s.back().y, 72 + 800);

    l.set_top_row(5000000);
    EXPECT_EQ(l.top_row(), 99991);
    EXPECT_EQ(l.last_visible_row(), 100000);
    EXPECT_TRUE(l.make_visible(1));
    EXPECT_EQ(l.top_row(), 1);
    EXPECT_FALSE(l.make_visible(10));
    EXPECT_TRUE(l.make_visible(11));
    EXPECT_EQ(l.top_row(), 2);
}

TEST(ScreenLayout, SummaryFollowsTheLastRowWhenItIsShown) {
    const Definition def = parse(kGrid);
    ScreenLayout l(def);
    l.set_viewport(2000, 1000);
    l.set_row_count(2);
    const auto s = l.slices();
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[3].band, BandKind::Summary);
    EXPECT_EQ(s[3].y, 72 + 160);
    EXPECT_EQ(s[4].band, BandKind::Footer);
    EXPECT_EQ(s[4].y, 960);
}

TEST(ScreenLayout, PagesStartAfterThePreviousPageAndTheLastHoldsTheSummary) {
    const Definition def = parse(kGrid);
    ScreenLayout l(def);
    l.set_viewport(2000, 72 + 80 * 10 + 40);
    l.set_row_count(25);
    ASSERT_EQ(l.page_count(), 3);
    l.set_page(2);
    EXPECT_EQ(l.slices()[1].row, 11);
    EXPECT_EQ(l.slices().size(), 12u);  // header, 10 rows, footer
    l.set_page(3);
    const auto s = l.slices();
    ASSERT_EQ(s.size(), 8u);  // header, rows 21..25, summary, footer
    EXPECT_EQ(s[1].row, 21);
    EXPECT_EQ(s[6].band, BandKind::Summary);
    EXPECT_EQ(s[7].band, BandKind::Footer);
    l.set_row_count(0);
    EXPECT_EQ(l.page_count(), 1);
}

TEST(ScreenLayout, HitTestingNamesTheObjectAndRow) {
    const Definition def = parse(kGrid);
    ScreenLayout l(def);
    l.set_viewport(2000, 1000);
    l.set_row_count(3);
    struct Case {
        const char* what;
        int x, y;
        BandKind band;
        long row;
        const char* name;
    } cases[] = {
        {"heading", 100, 30, BandKind::Header, 0, "code_t"},
        {"heading of a moved column", 400, 30, BandKind::Header, 0, "qty_t"},
        {"cell of row 2", 100, 72 + 80 + 30, BandKind::Detail, 2, "code"},
        {"empty part of a row", 1500, 72 + 30, BandKind::Detail, 1, ""},
        {"below the last row", 100, 72 + 240 + 70, BandKind::Detail, 0, ""},
        {"summary", 400, 72 + 240 + 20, BandKind::Summary, 0, "total"},
    };
    for (const Case& c : cases) {
        const Hit h = l.hit(c.x, c.y);
        EXPECT_EQ(h.band, c.band) << c.what;
        EXPECT_EQ(h.row, c.row) << c.what;
        EXPECT_EQ(h.name, c.name) << c.what;
    }
    EXPECT_TRUE(l.hit(9 + 300, 30).column_edge);
    EXPECT_FALSE(l.hit(150, 30).column_edge);
    // Horizontal scrolling moves the hit point with the content.
    l.set_viewport(300, 1000);
    l.set_x_offset(250);
    EXPECT_EQ(l.x_offset(), 238);  // clamped to content width - viewport
    EXPECT_EQ(l.hit(100, 30).name, "qty_t");
}

TEST(ScreenLayout, FormRepeatsItsDetailBandAndLinesCanBeHit) {
    const Definition def = parse(kForm);
    ScreenLayout l(def);
    l.set_viewport(1000, 500);
    l.set_row_count(5);
    EXPECT_FALSE(l.grid());
    EXPECT_EQ(l.rows_per_page(), 2);
    EXPECT_EQ(l.last_visible_row(), 3);  // the third row shows in part
    const Hit label = l.hit(50, 200 + 40);
    EXPECT_EQ(label.name, "code_t");
    EXPECT_EQ(label.row, 2);
    EXPECT_EQ(l.hit(300, 190).name, "l_1");
    // A viewport smaller than one row still shows and scrolls row by row.
    l.set_viewport(1000, 100);
    EXPECT_EQ(l.rows_per_page(), 1);
    EXPECT_EQ(l.max_top_row(), 5);
}

// A form whose detail band is taller than the space between its header and footer.
constexpr const char* kTallForm = R"dw(release 10;
datawindow(units=0 processing=0 )
header(height=40 )
footer(height=30 )
detail(height=300 )
table(column=(type=char(10) name=code dbname="t.code" )
 column=(type=char(10) name=note dbname="t.note" )
 retrieve="SELECT code, note FROM t" )
text(band=header text="Goods" x="9" y="4" height="32" width="600" name=title_t )
column(band=detail id=1 x="265" y="16" height="68" width="392" name=code tabsequence=10 )
column(band=detail id=2 x="265" y="220" height="68" width="392" name=note tabsequence=20 )
)dw";

TEST(ScreenLayout, ARowTallerThanTheBodyScrollsByUnitsUnderHeaderAndFooter) {
    const Definition def = parse(kTallForm);
    const int code = static_cast<int>(def.object("code") - def.objects().data());
    const int note = static_cast<int>(def.object("note") - def.objects().data());
    ScreenLayout l(def);
    l.set_viewport(1000, 40 + 130 + 30);  // a body of 130 units
    l.set_row_count(3);
    ASSERT_TRUE(l.scrolls_in_row());
    EXPECT_EQ(l.max_y_position(), 3 * 300 - 130);

    // Scrolled 200 units into the first row: its note field stands right under the header.
    l.set_y_position(200);
    EXPECT_EQ(l.top_row(), 1);
    EXPECT_EQ(l.row_offset(), 200);
    EXPECT_EQ(l.last_visible_row(), 2);
    EXPECT_EQ(l.object_rect(note, 1)->y, 40 + 20);
    struct Case {
        const char* what;
        int y;
        BandKind band;
        long row;
        const char* name;
    } cases[] = {
        {"header over the scrolled row", 20, BandKind::Header, 0, "title_t"},
        {"field near the row's bottom", 40 + 20 + 30, BandKind::Detail, 1, "note"},
        {"next row's top field", 40 + 100 + 16 + 10, BandKind::Detail, 2, "code"},
        {"footer over the next row", 40 + 130 + 10, BandKind::Footer, 0, ""},
    };
    for (const Case& c : cases) {
        const Hit h = l.hit(300, c.y);
        EXPECT_EQ(h.band, c.band) << c.what;
        EXPECT_EQ(h.row, c.row) << c.what;
        EXPECT_EQ(h.name, c.name) << c.what;
    }

    // Bringing a field into view scrolls the least: up to a field above, down to one below.
    EXPECT_TRUE(l.make_visible(code, 1));
    EXPECT_EQ(l.y_position(), 16);
    EXPECT_FALSE(l.make_visible(code, 1));
    EXPECT_TRUE(l.make_visible(note, 1));
    EXPECT_EQ(l.y_position(), 220 + 68 - 130);
    // A row shown in part is left where it is; another comes in from its top.
    EXPECT_FALSE(l.make_visible(1));
    EXPECT_TRUE(l.make_visible(3));
    EXPECT_EQ(l.y_position(), 600);
    // The last row's bottom is the end of the scroll range.
    l.set_y_position(1 << 20);
    EXPECT_EQ(l.top_row(), 3);
    EXPECT_EQ(l.row_offset(), 300 - 130);
    EXPECT_EQ(l.object_rect(note, 3)->bottom(), 40 + 130 - (300 - 220 - 68));

    // Fewer rows, a taller viewport: the position is clamped, and a row that fits scrolls by rows.
    l.set_row_count(1);
    EXPECT_EQ(l.y_position(), 300 - 130);
    l.set_viewport(1000, 40 + 300 + 30);
    EXPECT_FALSE(l.scrolls_in_row());
    EXPECT_EQ(l.row_offset(), 0);
    EXPECT_FALSE(l.make_visible(note, 1));
}

// A grid whose hidden first column closes its gap, with a logo under the bands and a stamp over
// them; neither layer belongs to a row nor moves with the grid's columns.
constexpr const char* kLayers = R"dw(release 10;
datawindow(units=0 processing=1 )
header(height=72 )
detail(height=80 )
table(column=(type=char(10) name=code dbname="t.code" )
 column=(type=char(20) name=name dbname="t.name" )
 retrieve="SELECT code, name FROM t" )
text(band=header text="Code" x="9" y="8" height="56" width="300" name=code_t )
text(band=header text="Name" x="318" y="8" height="56" width="400" name=name_t )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=code visible="0" )
column(band=detail id=2 x="318" y="4" height="64" width="400" name=name )
bitmap(band=background filename="logo.bmp" x="300" y="100" height="300" width="400" name=t_logo )
text(band=Foreground text="Stamp" x="100" y="100" height="100" width="200" name=t_stamp )
)dw";

TEST(ScreenLayout, BackgroundAndForegroundObjectsStandInTheViewAndCanBeHit) {
    const Definition def = parse(kLayers);
    ScreenLayout l(def);
    l.set_viewport(1200, 1000);
    l.set_row_count(2);  // rows down to 72 + 2 * 80
    ASSERT_EQ(l.layer_objects(Layer::Background).size(), 1u);
    ASSERT_EQ(l.layer_objects(Layer::Foreground).size(), 1u);
    const int logo = static_cast<int>(def.object("t_logo") - def.objects().data());
    EXPECT_EQ(l.object_rect(logo, 2), (URect{300, 100, 400, 300}));  // not shifted by the hidden column
    struct Case {
        const char* what;
        int x, y;
        long row;
        const char* name;
    } cases[] = {
        {"stamp over a cell", 150, 120, 0, "t_stamp"},
        {"cell over the logo", 350, 72 + 80 + 20, 2, "name"},  // name takes the hidden code's place
        {"logo beside the cells", 600, 200, 0, "t_logo"},
        {"logo below the rows", 600, 300, 0, "t_logo"},
        {"empty row space", 1100, 72 + 20, 1, ""},
    };
    for (const Case& c : cases) {
        const Hit h = l.hit(c.x, c.y);
        EXPECT_EQ(h.row, c.row) << c.what;
        EXPECT_EQ(h.name, c.name) << c.what;
    }
    // A hidden stamp lets the cell under it be hit.
    const auto not_stamp = [&](int obj, long) {
        return def.objects()[static_cast<std::size_t>(obj)].name != "t_stamp";
    };
    EXPECT_EQ(l.hit(150, 120, not_stamp).name, "name");
    // Scrolled sideways (as far as the logo's right edge allows), the layers move with the bands.
    l.set_viewport(500, 1000);
    l.set_x_offset(300);
    ASSERT_EQ(l.x_offset(), 700 + 20 - 500);
    EXPECT_EQ(l.object_rect(logo, 0), (URect{80, 100, 400, 300}));
    EXPECT_EQ(l.hit(100, 300).name, "t_logo");
}

// A number in a definition reads the same wherever it is used: a band is as high on screen as on
// paper, and an edit style's limit follows the same rule. Quotes and blanks around a number are
// no part of it; a text with anything else in it is no number.
TEST(PropertyNumbers, ABandIsAsHighOnScreenAsOnPaperAndEditLimitsReadAlike) {
    const struct {
        const char* text;
        int value;  // 0: not a number
    } cases[] = {
        {"100", 100}, {"\"100\"", 100},  {"\" 100 \"", 100}, {"'100'", 100}, {"+100", 100},
        {"100px", 0}, {"\"100 mm\"", 0}, {"100.5", 0},       {"1e2", 0},     {"\"\"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text =
            std::string("release 10;\ndatawindow(units=0 processing=0 )\nheader(height=") + c.text +
            " )\ndetail(height=50 )\n"
            "table(column=(type=char(10) name=a dbname=\"t.a\" ) )\n"
            "column(band=detail id=1 x=\"0\" y=\"0\" height=\"40\" width=\"100\" name=a "
            "edit.limit=" +
            c.text + " )\n";
        auto r = Definition::parse(text);
        ASSERT_TRUE(r.ok()) << (r.error ? r.error->message : std::string());
        DataWindow dw;
        dw.SetDefinition(std::move(r.definition));
        const Definition& def = dw.definition();
        EXPECT_EQ(ScreenLayout(def).band_height(BandKind::Header), c.value) << "on screen";
        RowValues values(dw);
        PrintSetup sheet;
        sheet.page_width = 2000;
        sheet.page_height = 1000;
        const auto doc = Paginator(dw, values).paginate(sheet);
        EXPECT_EQ(Paginator::band_height(*doc, dw, "header", 0), c.value) << "on paper";
        EXPECT_EQ(edit_style(*def.object("a")).limit, c.value) << "edit limit";
    }
}

}  // namespace
}  // namespace rt::dw

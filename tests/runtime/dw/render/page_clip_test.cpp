// Printed pages are cut only where something would show outside its place, and look the same as
// when every band, nested report and text was cut to its place: the received-goods query's list,
// a grid with its rules, a composite with nested reports and a form with texts, lines and pictures
// that run past their objects and bands, painted at the preview's, the screen's and the printer's
// resolutions. A page whose drawing fits asks for its margins' clip and no other.
#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/render/page_painter.h"
#include "runtime/value/decimal.h"
#include "support/files.h"

namespace rt::dw {
namespace {

// A goods list with its rules shown: a name column that some names overrun, a right-aligned
// quantity that a large number overruns to the left, and a note column that the right margin cuts.
constexpr const char* kRuledGrid = R"dw(release 10;
datawindow(units=0 processing=1 color=16777215 grid.lines=0 )
header(height=84 color="536870912" )
detail(height=76 color="536870912" )
summary(height=84 color="536870912" )
footer(height=72 color="536870912" )
table(column=(type=char(10) name=code dbname="t.code" )
 column=(type=char(80) name=name dbname="t.name" )
 column=(type=char(20) name=qty dbname="t.qty" )
 column=(type=char(60) name=note dbname="t.note" )
 retrieve="SELECT code, name, qty, note FROM t" )
text(band=header alignment="2" text="编码" border="6" x="9" y="8" height="68" width="300" name=code_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="商品名称" border="6" x="318" y="8" height="68" width="500" name=name_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="数量" border="6" x="827" y="8" height="68" width="300" name=qty_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="备注" border="6" x="1136" y="8" height="68" width="900" name=note_t font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=1 x="9" y="6" height="64" width="300" name=code font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=2 x="318" y="6" height="64" width="500" name=name font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=3 alignment="1" x="827" y="6" height="64" width="300" name=qty font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=4 x="1136" y="6" height="64" width="900" name=note font.face="宋体" font.height="-9" font.charset="134" )
compute(band=summary alignment="1" expression="'合计 ' + string(rowcount())" x="827" y="8" height="68" width="300" name=total font.face="宋体" font.height="-9" font.charset="134" )
compute(band=footer expression="'第 ' + page() + '页 共 ' + pageCount() + '页'" x="9" y="4" height="64" width="900" name=page_no font.face="宋体" font.height="-9" font.charset="134" )
)dw";

// A goods list whose texts fit their objects at every resolution; its note column runs past the
// right margin, and its rules with it. A long name (`name` of some rows) runs past its column.
constexpr const char* kRoomyGrid = R"dw(release 10;
datawindow(units=0 processing=1 color=16777215 grid.lines=0 )
header(height=100 color="536870912" )
detail(height=96 color="536870912" )
table(column=(type=char(10) name=code dbname="t.code" )
 column=(type=char(80) name=name dbname="t.name" )
 column=(type=char(20) name=qty dbname="t.qty" )
 column=(type=char(60) name=note dbname="t.note" )
 retrieve="SELECT code, name, qty, note FROM t" )
text(band=header alignment="2" text="编码" border="6" x="9" y="8" height="84" width="300" name=code_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="商品名称" border="6" x="318" y="8" height="84" width="700" name=name_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="数量" border="6" x="1027" y="8" height="84" width="300" name=qty_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="备注" border="6" x="1336" y="8" height="84" width="900" name=note_t font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=1 x="9" y="6" height="84" width="300" name=code font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=2 x="318" y="6" height="84" width="700" name=name font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=3 alignment="1" x="1027" y="6" height="84" width="300" name=qty font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=4 x="1336" y="6" height="84" width="900" name=note font.face="宋体" font.height="-9" font.charset="134" )
)dw";

// A form whose objects run past their places: a text wider than its object, lines in a short
// object, a column and a picture across the bottom of the band, a shadow box at the band's edge,
// a thick line across the band, pens wider than their shapes, a check box, a group box whose
// caption is wider than the box, a button and a growing text.
constexpr const char* kSpillingForm = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
header(height=120 color="536870912" )
detail(height=360 color="15790320" )
footer(height=80 color="536870912" )
table(column=(type=char(80) name=name dbname="t.name" )
 column=(type=char(200) name=note dbname="t.note" )
 column=(type=char(1) name=checked dbname="t.checked" )
 retrieve="SELECT name, note, checked FROM t" )
text(band=header text="验收单" x="20" y="20" height="80" width="600" name=title font.face="隶书" font.height="-24" font.charset="134" )
text(band=detail text="很长的说明文字超出了它的格子很多很多很多" x="20" y="10" height="64" width="300" name=wide font.face="宋体" font.height="-9" font.charset="134" )
text(band=detail text="第一行~r~n第二行~r~n第三行" x="340" y="10" height="64" width="400" name=tall font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=1 x="20" y="90" height="64" width="420" border="1" name=name font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=2 x="20" y="300" height="100" width="520" name=note background.mode="0" background.color="12648447" font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=3 x="20" y="170" height="64" width="260" name=checked checkbox.text="已检验合格的商品" checkbox.on="Y" checkbox.off="N" font.face="宋体" font.height="-9" font.charset="134" )
bitmap(band=detail filename="PICTURE" x="600" y="200" height="240" width="400" border="2" name=photo )
text(band=detail text="阴影" x="1300" y="280" height="80" width="300" border="1" name=shadowed font.face="宋体" font.height="-9" font.charset="134" )
line(band=detail x1="0" y1="340" x2="1700" y2="372" name=rule pen.style="0" pen.width="20" pen.color="255" )
rectangle(band=detail x="1100" y="20" height="200" width="300" name=box brush.hatch="6" brush.color="65280" pen.style="0" pen.width="30" pen.color="16711680" )
ellipse(band=detail x="1450" y="10" height="120" width="240" name=ring brush.hatch="7" pen.style="0" pen.width="10" pen.color="0" )
roundrectangle(band=detail x="1450" y="150" height="100" width="240" name=rounded brush.hatch="6" brush.color="16776960" pen.style="0" pen.width="5" pen.color="0" ellipseheight="36" ellipsewidth="41" )
groupbox(band=detail text="这个分组的标题比分组本身宽得多" x="760" y="10" height="150" width="200" name=group font.face="宋体" font.height="-9" font.charset="134" )
button(band=detail text="按钮的文字放不下" x="760" y="180" height="64" width="160" name=press font.face="宋体" font.height="-9" font.charset="134" )
compute(band=footer expression="'第 ' + page() + '页'" x="20" y="8" height="64" width="400" name=page_no font.face="宋体" font.height="-9" font.charset="134" )
)dw";

// A composite: a heading form nested in its header, smaller than the form's own bands, and the
// ruled grid nested in its detail, flowing over the pages.
constexpr const char* kComposite = R"dw(release 10;
datawindow(units=0 processing=5 color=16777215 )
header(height=240 color="536870912" )
footer(height=80 color="536870912" )
detail(height=132 color="536870912" height.autosize=yes )
summary(height=200 color="536870912" )
text(band=header alignment="2" text="进货汇总表" x="400" y="8" height="100" width="1200" name=title font.face="隶书" font.height="-24" font.charset="134" )
report(band=header dataobject="d_heading" x="41" y="110" height="110" width="900" border="2" name=heading )
report(band=detail dataobject="d_ruled" x="41" y="4" height="128" width="9998" height.autosize=yes name=body )
report(band=summary dataobject="d_heading" x="41" y="10" height="90" width="1400" name=closing )
compute(band=footer alignment="1" expression="'第 ' + page() + '页 共 ' + pageCount() + '页'" x="1400" y="8" height="64" width="600" name=page_no font.face="宋体" font.height="-9" font.charset="134" )
)dw";

// Nested in the composite: a small form whose objects reach past the nested report's object.
constexpr const char* kHeading = R"dw(release 10;
datawindow(units=0 processing=0 color=16777215 )
detail(height=160 color="15794175" )
table(column=(type=char(40) name=store dbname="t.store" )
 retrieve="SELECT store FROM t" )
text(band=detail text="门店：" x="10" y="10" height="64" width="200" name=store_t font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=1 x="220" y="10" height="64" width="1200" name=store font.face="宋体" font.height="-12" font.charset="134" )
text(band=detail text="下一行在报表之外" x="10" y="90" height="64" width="600" name=below font.face="宋体" font.height="-9" font.charset="134" )
rectangle(band=detail x="700" y="20" height="120" width="400" name=stamp brush.hatch="6" brush.color="255" pen.style="0" pen.width="5" pen.color="0" )
)dw";

std::string long_name(int row) {
    return "进口特级初榨橄榄油礼盒装两瓶共一千毫升第" + std::to_string(row) + "批";
}

// A report laid out on its pages: the DataWindow, its values and its document.
struct Sample {
    std::unique_ptr<DataWindow> dw;
    std::unique_ptr<RowValues> values;
    std::unique_ptr<PrintDocument> doc;
};

// Small sheets with margins off most devices' pixels, so that the 600 dpi pages stay small.
PrintSetup sheet(int width, int height) {
    PrintSetup s;
    s.page_width = width;
    s.page_height = height;
    s.margin_left = 111;
    s.margin_right = 97;
    s.margin_top = 97;
    s.margin_bottom = 101;
    return s;
}

Sample lay_out(std::unique_ptr<DataWindow> dw, const PrintSetup& s) {
    Sample out;
    out.values = std::make_unique<RowValues>(*dw);
    out.doc = Paginator(*dw, *out.values, font_measure()).paginate(s);
    out.dw = std::move(dw);
    return out;
}

Library library(const QString& picture) {
    return Library([picture](std::string_view name) -> std::optional<std::string> {
        if (name == "d_ruled") return std::string(kRuledGrid);
        if (name == "d_heading") return std::string(kHeading);
        if (name == "d_form") {
            std::string text = kSpillingForm;
            text.replace(text.find("PICTURE"), 7, picture.toStdString());
            return text;
        }
        if (name == "d_composite") return std::string(kComposite);
        // The module's list, read from the source tree (this layer does not link the module).
        if (name == "dw_query_grid_jh")
            return support::read_file(support::fixture_path("../../dataobjects/dw_query_grid_jh.srd"));
        return std::nullopt;
    });
}

void fill_ruled(DataWindow& dw, int rows) {
    for (int r = 1; r <= rows; ++r) {
        const long row = dw.InsertRow(0);
        dw.SetItem(row, "code", Value("G" + std::to_string(1000 + r)));
        dw.SetItem(row, "name", Value(r % 7 == 3 ? long_name(r) : "商品" + std::to_string(r)));
        dw.SetItem(row, "qty", Value(r % 11 == 5 ? "12345678901234567890" : std::to_string(r * 3)));
        dw.SetItem(row, "note", Value("备注写在最后一列，右边的页边距把它切开" + std::to_string(r)));
    }
}

struct Fixture {
    const char* what;
    std::function<Sample(const QString& picture)> make;
};

const Fixture kFixtures[] = {
    {"the received-goods query's list",
     [](const QString& picture) {
         auto dw = std::make_unique<DataWindow>(library(picture));
         EXPECT_EQ(dw->SetDataObject("dw_query_grid_jh"), 1);
         for (int r = 1; r <= 40; ++r) {
             const long row = dw->InsertRow(0);
             dw->SetItem(row, "sheet_no", Value("PI20240" + std::to_string(1000000 + r)));
             dw->SetItem(row, "item_no", Value("690" + std::to_string(1000000 + r)));
             dw->SetItem(row, "sp_t_item_info_item_name",
                         Value(r % 5 == 2 ? long_name(r) : "商品" + std::to_string(r)));
             dw->SetItem(row, "item_unit", Value("袋"));
             dw->SetItem(row, "batch_no", Value("B" + std::to_string(r)));
             dw->SetItem(row, "item_qty",
                         Value(*Decimal::parse(r % 9 == 4 ? "123456789.5" : std::to_string(r) + ".5")));
         }
         return lay_out(std::move(dw), sheet(2600, 1500));
     }},
    {"a grid with its rules",
     [](const QString& picture) {
         auto dw = std::make_unique<DataWindow>(library(picture));
         EXPECT_EQ(dw->SetDataObject("d_ruled"), 1);
         fill_ruled(*dw, 30);
         return lay_out(std::move(dw), sheet(2000, 1400));
     }},
    {"a composite with nested reports",
     [](const QString& picture) {
         auto dw = std::make_unique<DataWindow>(library(picture));
         EXPECT_EQ(dw->SetDataObject("d_composite"), 1);
         for (const char* name : {"heading", "closing"}) {
             DataWindow* heading = dw->child(name);
             EXPECT_NE(heading, nullptr);
             if (heading)
                 heading->SetItem(heading->InsertRow(0), "store", Value("第一百货商店食品部（东门店）"));
         }
         if (DataWindow* body = dw->child("body")) fill_ruled(*body, 40);
         return lay_out(std::move(dw), sheet(2200, 1600));
     }},
    {"a form with texts, lines and pictures past their places",
     [](const QString& picture) {
         auto dw = std::make_unique<DataWindow>(library(picture));
         EXPECT_EQ(dw->SetDataObject("d_form"), 1);
         for (int r = 1; r <= 5; ++r) {
             const long row = dw->InsertRow(0);
             dw->SetItem(row, "name", Value(long_name(r)));
             dw->SetItem(row, "note",
                         Value("这一段备注比它的格子高，也越过了带区的底边，下一行的内容会被盖住吗"));
             dw->SetItem(row, "checked", Value(r % 2 ? "Y" : "N"));
         }
         return lay_out(std::move(dw), sheet(2000, 1500));
     }},
};

struct Resolution {
    const char* what;
    double dpi;
    // How far a channel of a pixel may stray. At the printer's resolution Qt draws the glyphs of
    // a text as outlines, and their anti-aliased edges come out a little different under another
    // clip (up to about 40 of 255): the text that leaks shows as full ink where there was none.
    int tolerance;
};
const Resolution kResolutions[] = {{"preview at 65%", 62.4, 0}, {"screen", 96, 0}, {"printer", 600, 64}};

// A picture with a frame and a cross, so that any part of it cut differently shows.
QString write_picture(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QImage img(80, 48, QImage::Format_RGB32);
    img.fill(QColor(255, 200, 0));
    QPainter p(&img);
    p.setPen(QPen(Qt::darkBlue, 3));
    p.drawRect(img.rect().adjusted(1, 1, -2, -2));
    p.drawLine(0, 0, 79, 47);
    p.drawLine(0, 47, 79, 0);
    p.end();
    img.save(path);
    return path;
}

// A page painted on an image at `u`: as printed, or as the reference that clips everything.
QImage paint_page(const Sample& s, long index, const Units& u, bool reference = false) {
    QImage img(u.px_x_round(s.doc->setup().page_width), u.px_y_round(s.doc->setup().page_height),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(90, 90, 90));
    QPainter p(&img);
    PagePainter painter(*s.doc, u);
    painter.set_clip_everything(reference);
    painter.paint(index, p);
    p.end();
    return img;
}

// "" when the images are the same, no channel of a pixel further apart than `tolerance`; else
// how many pixels differ and where.
std::string difference(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) return "the images differ in size";
    long count = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (std::abs(qRed(ra[x]) - qRed(rb[x])) > tolerance ||
                std::abs(qGreen(ra[x]) - qGreen(rb[x])) > tolerance ||
                std::abs(qBlue(ra[x]) - qBlue(rb[x])) > tolerance) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ, within x " + std::to_string(where.left()) + ".." +
           std::to_string(where.right()) + ", y " + std::to_string(where.top()) + ".." +
           std::to_string(where.bottom());
}

TEST(PageClip, PagesLookAsWhenEverythingWasClippedToItsPlace) {
    QTemporaryDir dir;
    const QString picture = write_picture(dir);
    for (const Fixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.what);
        const Sample s = fixture.make(picture);
        ASSERT_GT(s.doc->page_count(), 1);
        for (const Resolution& d : kResolutions) {
            SCOPED_TRACE(d.what);
            const Units u(d.dpi, d.dpi);
            for (long i = 0; i < s.doc->page_count(); ++i) {
                EXPECT_EQ(difference(paint_page(s, i, u), paint_page(s, i, u, true), d.tolerance), "")
                    << "page " << i + 1;
            }
        }
    }
}

// Counts what a page asks of a paint engine: its changes of the clip (each one a new clip stack
// written out by a PDF engine) and its drawing calls.
class ClipCounter final : public QPaintEngine {
public:
    ClipCounter() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState& s) override {
        if (s.state() & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) ++clips;
    }
    void drawTextItem(const QPointF&, const QTextItem&) override {
        ++draws;
        ++texts;
    }
    void drawRects(const QRectF*, int) override { ++draws; }
    void drawLines(const QLineF*, int) override { ++draws; }
    void drawPath(const QPainterPath&) override { ++draws; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++draws; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++draws; }

    long clips = 0, draws = 0, texts = 0;
};

class CountingDevice final : public QPaintDevice {
public:
    CountingDevice(QSize size, double dpi) : size_(size), dpi_(static_cast<int>(dpi)) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable ClipCounter engine;

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return size_.width();
            case PdmHeight: return size_.height();
            case PdmWidthMM: return static_cast<int>(size_.width() * 25.4 / dpi_);
            case PdmHeightMM: return static_cast<int>(size_.height() * 25.4 / dpi_);
            case PdmNumColors: return 0x7fffffff;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return dpi_;
            case PdmDepth: return 32;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
            default: return QPaintDevice::metric(m);
        }
    }

private:
    QSize size_;
    int dpi_;
};

// Pages of the roomy grid over `rows` rows, every `long_every`th of them (0: none) with a name
// too long for its column; `long_rows` of a page counts them.
struct RoomyPages {
    DataWindow dw;
    std::unique_ptr<RowValues> values;
    std::unique_ptr<PrintDocument> doc;
    int long_every = 0;

    RoomyPages(int rows, int every) : long_every(every) {
        auto parsed = Definition::parse(kRoomyGrid);
        EXPECT_TRUE(parsed.ok());
        dw.SetDefinition(std::move(parsed.definition));
        for (int r = 1; r <= rows; ++r) {
            const long row = dw.InsertRow(0);
            dw.SetItem(row, "code", Value("G" + std::to_string(1000 + r)));
            dw.SetItem(row, "name",
                       Value(every > 0 && r % every == 0 ? long_name(r) : "商品" + std::to_string(r)));
            dw.SetItem(row, "qty", Value(std::to_string(r * 3)));
            dw.SetItem(row, "note", Value("备注"));
        }
        values = std::make_unique<RowValues>(dw);
        doc = Paginator(dw, *values, font_measure()).paginate(sheet(2000, 1400));
    }
    long long_rows(long page) const {
        const Page& p = doc->pages()[static_cast<std::size_t>(page)];
        long n = 0;
        for (long r = p.first_row; r > 0 && r <= p.last_row; ++r) n += long_every > 0 && r % long_every == 0;
        return n;
    }
};

TEST(PageClip, PagesAskForTheirMarginsAndAClipForEachThingThatRunsPastItsPlace) {
    struct Case {
        const char* what;
        int long_every;
    } cases[] = {{"every text fits its object", 0}, {"some names run past their column", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RoomyPages pages(40, c.long_every);
        ASSERT_GT(pages.doc->page_count(), 1);
        for (const Resolution& d : kResolutions) {
            SCOPED_TRACE(d.what);
            const Units u(d.dpi, d.dpi);
            for (long i = 0; i < pages.doc->page_count(); ++i) {
                CountingDevice device(QSize(u.px_x_round(pages.doc->setup().page_width),
                                            u.px_y_round(pages.doc->setup().page_height)),
                                      d.dpi);
                QPainter p(&device);
                PagePainter(*pages.doc, u).paint(i, p);
                p.end();
                // The margins' clip set and given back; for each name that does not fit, Qt's clip
                // of the text set and given back, the page's clip set again after it.
                EXPECT_LE(device.engine.clips, 2 + 4 * pages.long_rows(i)) << "page " << i + 1;
                const Page& page = pages.doc->pages()[static_cast<std::size_t>(i)];
                EXPECT_GE(device.engine.texts, 4 * (page.last_row - page.first_row + 2))
                    << "page " << i + 1 << ": the headings' and every row's four texts are drawn";
            }
        }
    }
}

}  // namespace
}  // namespace rt::dw

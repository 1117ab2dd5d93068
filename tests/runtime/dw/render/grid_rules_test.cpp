// A grid's rules: the line under every row and header and the line after every column show on
// every device, wherever a device's pixels cut the bands (a preview zoom, a high-density screen,
// a printer), and on paper they are thick enough to be seen: one screen pixel, 1/96 inch.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/render/page_painter.h"
#include "runtime/dw/render/painter.h"

namespace rt::dw {
namespace {

// A supplier list of two columns; its headings have no border, so the only lines are the rules.
constexpr const char* kGrid = R"dw(release 10;
datawindow(units=0 processing=1 color=16777215 grid.lines=0 )
header(height=72 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(10) name=code dbname="supplier.code" )
 column=(type=char(40) name=name dbname="supplier.name" )
 retrieve="SELECT supplier.code, supplier.name FROM supplier" )
text(band=header alignment="2" text="编码" border="0" x="9" y="8" height="56" width="300" name=code_t font.face="宋体" font.height="-9" font.charset="134" background.mode="1" )
text(band=header alignment="2" text="名称" border="0" x="318" y="8" height="56" width="600" name=name_t font.face="宋体" font.height="-9" font.charset="134" background.mode="1" )
column(band=detail id=1 alignment="0" border="0" x="9" y="4" height="64" width="300" name=code font.face="宋体" font.height="-9" font.charset="134" background.mode="1" )
column(band=detail id=2 alignment="0" border="0" x="318" y="4" height="64" width="600" name=name font.face="宋体" font.height="-9" font.charset="134" background.mode="1" )
)dw";

constexpr int kRows = 6;

// Runs of ruled (not white) pixels along a line of an image: their lengths, one per rule.
std::vector<int> rules_along(const QImage& img, QPoint from, QPoint step, int count) {
    std::vector<int> runs;
    bool in = false;
    for (int i = 0; i < count; ++i) {
        const QPoint pt = from + step * i;
        if (!img.rect().contains(pt)) break;
        const bool ruled = qGray(img.pixel(pt)) < 240;
        if (ruled && !in) runs.push_back(0);
        if (ruled) ++runs.back();
        in = ruled;
    }
    return runs;
}

struct Device {
    const char* what;
    double dpi;
};
const Device kDevices[] = {
    {"screen", 96},           {"high-density screen", 120}, {"preview at 75%", 72},
    {"preview at 65%", 62.4}, {"preview at 33%", 31.68},    {"printer", 600},
};

class GridRules : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = Definition::parse(kGrid);
        ASSERT_TRUE(parsed.ok()) << parsed.error->text();
        dw.SetDefinition(std::move(parsed.definition));
        for (int i = 0; i < kRows; ++i) dw.InsertRow(0);
    }

    // The rules a painted grid at `u` shows: down through the name column past its text, and
    // across the middle of the third row; (x, y) is where the grid's origin lies in the image.
    static void expect_rules(const QImage& img, const Units& u, QPointF origin, bool paper) {
        const int x = static_cast<int>(origin.x() + u.px_x(318 + 560));
        const std::vector<int> rows = rules_along(img, QPoint(x, 0), QPoint(0, 1), img.height());
        EXPECT_EQ(rows.size(), 1u + kRows) << "the rules under the header and every row";
        const int y = static_cast<int>(origin.y() + u.px_y(72 + 2 * 72 + 36));
        const std::vector<int> columns = rules_along(img, QPoint(0, y), QPoint(1, 0), img.width());
        EXPECT_EQ(columns.size(), 2u) << "the rules after both columns";
        if (!paper) return;
        const int thick = static_cast<int>(std::floor(u.dpi_y() / Units::kBaseDpi));
        for (int run : rows) EXPECT_GE(run, thick) << "a rule under a row is " << run << " pixels thick";
        for (int run : columns) EXPECT_GE(run, thick) << "a rule after a column is " << run << " pixels wide";
    }

    DataWindow dw;
};

TEST_F(GridRules, EveryRuleShowsOnScreen) {
    RowValues values(dw);
    for (const Device& d : kDevices) {
        SCOPED_TRACE(d.what);
        const Units u(d.dpi, d.dpi);
        QImage img(static_cast<int>(u.px_x(1200)), static_cast<int>(u.px_y(72 * (kRows + 2))),
                   QImage::Format_RGB32);
        ScreenLayout layout(dw.definition());
        layout.set_viewport(1200, 72 * (kRows + 2));
        layout.set_row_count(kRows);
        QPainter p(&img);
        Painter(values, u).paint(p, layout);
        p.end();
        expect_rules(img, u, QPointF(0, 0), false);
    }
}

TEST_F(GridRules, EveryRuleShowsOnEveryPageDeviceAndOnPaperIsOneScreenPixelThick) {
    RowValues values(dw);
    PrintSetup s;
    s.page_width = 1500;
    s.page_height = 1000;
    s.margin_left = 110;
    s.margin_top = 97;  // off the device pixels of most devices
    const auto doc = Paginator(dw, values).paginate(s);
    ASSERT_EQ(doc->page_count(), 1);
    for (const Device& d : kDevices) {
        SCOPED_TRACE(d.what);
        const Units u(d.dpi, d.dpi);
        QImage img(u.px_x_round(s.page_width), u.px_y_round(s.page_height), QImage::Format_RGB32);
        QPainter p(&img);
        PagePainter(*doc, u).paint(0, p);
        p.end();
        expect_rules(img, u, QPointF(u.px_x(s.margin_left), u.px_y(s.margin_top)), d.dpi > 100);
    }
}

}  // namespace
}  // namespace rt::dw

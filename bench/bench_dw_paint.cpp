// Painting a grid: a paint lays out and draws only the visible rows, so its cost must not grow
// with the row count. The same grid is painted over 1,000 and 100,000 rows, at the first row and
// scrolled to the last; the best of several paints counts. Printed ratios: 100,000 rows against
// 1,000 rows (target: about 1, at most 2).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/layout/screen_layout.h"
#include "runtime/dw/render/painter.h"

namespace {

constexpr const char* kGrid = R"dw(release 10;
datawindow(units=0 processing=1 color=1073741824 grid.lines=0 )
header(height=72 color="536870912" )
detail(height=72 color="536870912" )
table(column=(type=char(20) name=item_no dbname="t.item_no" )
 column=(type=char(40) name=item_name dbname="t.item_name" )
 column=(type=decimal(2) name=qty dbname="t.qty" )
 column=(type=datetime name=oper_date dbname="t.oper_date" )
 retrieve="SELECT item_no, item_name, qty, oper_date FROM t" )
text(band=header alignment="2" text="序号" border="6" x="9" y="8" height="56" width="160" name=seq_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="商品编码" border="6" x="178" y="8" height="56" width="400" name=item_no_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="商品名称" border="6" x="587" y="8" height="56" width="600" name=item_name_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="数量" border="6" x="1196" y="8" height="56" width="300" name=qty_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="操作日期" border="6" x="1505" y="8" height="56" width="520" name=oper_date_t font.face="宋体" font.height="-9" font.charset="134" )
compute(band=detail alignment="2" expression="getrow()" x="9" y="4" height="64" width="160" format="[GENERAL]" name=seq font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=1 x="178" y="4" height="64" width="400" format="[general]" name=item_no color="0~tif(getrow()=currentrow(),rgb(192,0,0),rgb(0,0,0))" font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=2 x="587" y="4" height="64" width="600" format="[general]" name=item_name font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=3 alignment="1" x="1196" y="4" height="64" width="300" format="#,##0.00" name=qty font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=4 x="1505" y="4" height="64" width="520" format="[shortdate] [time]" name=oper_date font.face="宋体" font.height="-9" font.charset="134" )
)dw";

// Inserts `rows` rows, writing each one at the row number InsertRow(0) returns, and fills all four
// columns. For i = 42 the row gets item_no "6901000042", item_name "商品42" and qty 42. Names repeat
// every 977 rows and quantities every 1,000, so both grids hold the same mix of values and differ
// only in how many rows they have.
void fill(rt::dw::DataWindow& dw, long rows) {
    for (long i = 1; i <= rows; ++i) {
        const long r = dw.InsertRow(0);
        dw.SetItem(r, 1, rt::Value("690" + std::to_string(1000000 + i)));
        dw.SetItem(r, 2, rt::Value("商品" + std::to_string(i % 977)));
        dw.SetItem(r, 3, rt::Value(static_cast<std::int32_t>(i % 1000)));
        dw.SetItem(r, 4, rt::Value("2024-05-01 08:30:00"));
    }
    // Both grids end with row 1 as the current row, so they start the measured paints in the same
    // state.
    dw.SetRow(1);
}

// Best time of `repeat` paints of the viewport, with the layout scrolled to `top`.
double paint_seconds(const rt::dw::DataWindow& dw, bool at_end, int repeat) {
    // Values and painter are built once per call, outside the timed loop, so each timed span
    // covers only the layout and the paint.
    const rt::Units units;
    rt::dw::RowValues values(dw);
    rt::dw::Painter painter(values, units);
    // A fixed 1000×600 pixel target, so both grids paint the same viewport whatever their row
    // count; its size is turned into units for the layout below.
    QImage img(1000, 600, QImage::Format_RGB32);
    double best = 1e9;
    for (int i = 0; i < repeat; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // The layout is rebuilt inside the timed span, so building it from the definition counts
        // toward every paint. Only set_row_count differs between the two grids.
        rt::dw::ScreenLayout layout(dw.definition());
        layout.set_viewport(units.units_x_round(img.width()), units.units_y_round(img.height()));
        layout.set_row_count(dw.RowCount());
        // With at_end true the layout is scrolled to max_top_row, the last top row it allows, so
        // the paint covers the final rows; otherwise row 1 stays at the top.
        layout.set_top_row(at_end ? layout.max_top_row() : 1);
        QPainter p(&img);
        painter.paint(p, layout);
        // The painter is ended before the clock is read, so closing the painting on the image
        // falls inside the measured time.
        p.end();
        // The first pass always replaces the 1e9 start, so the result is the fastest of the
        // `repeat` paints.
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // Picks Qt's offscreen platform unless the caller already set one, so the benchmark needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A definition that does not parse stops the run with exit code 1 before any rows are made.
    auto def = rt::dw::Definition::parse(kGrid);
    if (!def.ok()) {
        std::fprintf(stderr, "definition does not parse\n");
        return 1;
    }
    rt::dw::DataWindow small, large;
    // Both grids share the one parsed definition and differ only in the rows fill gives them.
    small.SetDefinition(def.definition);
    large.SetDefinition(def.definition);
    fill(small, 1'000);
    fill(large, 100'000);
    paint_seconds(small, false, 3);  // warm up fonts and caches

    // Each side takes the best of 30 paints. A ratio near 1 means painting 100,000 rows costs the
    // same as painting 1,000.
    const double small_top = paint_seconds(small, false, 30), large_top = paint_seconds(large, false, 30);
    const double small_end = paint_seconds(small, true, 30), large_end = paint_seconds(large, true, 30);
    std::printf(
        "paint grid, first rows:  1,000 rows %.3f ms, 100,000 rows %.3f ms, ratio %.2f (target <= 2)\n",
        small_top * 1e3, large_top * 1e3, large_top / small_top);
    std::printf(
        "paint grid, last rows:   1,000 rows %.3f ms, 100,000 rows %.3f ms, ratio %.2f (target <= 2)\n",
        small_end * 1e3, large_end * 1e3, large_end / small_end);
    return 0;
}

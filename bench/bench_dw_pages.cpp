// Printed pages. Laying out pages must grow linearly with the rows: a grid whose name column
// grows with its text is paginated over 10,000 and 100,000 rows, on its own and as the body of a
// composite report (ratio 100,000 against 10,000 rows; target at most 12). Painting a page must
// not depend on the length of the report: the first and the last page of a 10-page and of a
// 10,000-page report are painted (ratio 10,000 against 10 pages; target at most 2).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/layout/row_values.h"
#include "runtime/dw/render/page_painter.h"

namespace {

// The DETAIL placeholder stands for the detail band height and is filled in by grid(). The
// autosize detail band and the autosize item_name column let a row grow for a long name. The
// footer needs pageCount(), and so the total number of pages.
constexpr const char* kGrid = R"dw(release 10;
datawindow(units=0 processing=1 color=16777215 grid.lines=0 print.margin.top=96 print.margin.bottom=96 print.margin.left=110 print.margin.right=110 print.paper.size=9 )
header(height=72 color="536870912" )
footer(height=72 color="536870912" )
detail(height=DETAIL color="536870912" height.autosize=yes )
summary(height=72 color="536870912" )
table(column=(type=char(20) name=item_no dbname="t.item_no" )
 column=(type=char(200) name=item_name dbname="t.item_name" )
 retrieve="SELECT item_no, item_name FROM t" )
text(band=header alignment="2" text="商品编码" border="6" x="9" y="8" height="56" width="400" name=item_no_t font.face="宋体" font.height="-9" font.charset="134" )
text(band=header alignment="2" text="商品名称" border="6" x="418" y="8" height="56" width="600" name=item_name_t font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=1 x="9" y="4" height="64" width="400" format="[general]" name=item_no font.face="宋体" font.height="-9" font.charset="134" )
column(band=detail id=2 x="418" y="4" height="64" width="600" format="[general]" name=item_name height.autosize=yes font.face="宋体" font.height="-9" font.charset="134" )
compute(band=footer expression="'第 ' + page() + '页 共 ' + pageCount() + '页'" x="9" y="4" height="64" width="900" name=page_no font.face="宋体" font.height="-9" font.charset="134" )
)dw";

// The detail band holds the report d_grid, named rep_detail, which library() resolves.
constexpr const char* kComposite = R"dw(release 10;
datawindow(units=0 processing=5 print.margin.top=96 print.margin.bottom=96 print.paper.size=9 )
header(height=100 )
footer(height=100 )
detail(height=132 height.autosize=yes )
summary(height=0 )
report(band=detail dataobject="d_grid" x="41" y="4" height="128" width="1100" height.autosize=yes name=rep_detail )
)dw";

// Replaces the one DETAIL in kGrid. If the text were absent, find would return npos and replace
// would throw.
std::string grid(int detail_height) {
    std::string s = kGrid;
    s.replace(s.find("DETAIL"), 6, std::to_string(detail_height));
    return s;
}

// Gives the grid text for d_grid (detail height 72) and the composite text for d_composite. Any
// other name yields nullopt.
rt::dw::Library library() {
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "d_grid") return grid(72);
        if (name == "d_composite") return std::string(kComposite);
        return std::nullopt;
    });
}

void fill(rt::dw::DataWindow& dw, long rows) {
    for (long i = 1; i <= rows; ++i) {
        const long r = dw.InsertRow(0);
        // Item numbers are "690" followed by 1000000 + i, so every number has 10 digits while i
        // stays below 9,000,000.
        dw.SetItem(r, 1, rt::Value("690" + std::to_string(1000000 + i)));
        // Every seventh name needs two lines.
        dw.SetItem(
            r, 2,
            rt::Value(i % 7 == 0 ? "很长的商品名称，需要第二行才能放下全部文字的商品" + std::to_string(i)
                                 : "商品" + std::to_string(i % 977)));
    }
}

// Returns the fastest of repeat runs. It starts from 1e9 seconds, above any real timing.
template <class F>
double best_of(int repeat, F&& f) {
    double best = 1e9;
    for (int i = 0; i < repeat; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Only pagination is timed. Building and filling the DataWindow happen outside best_of.
double paginate_plain(long rows) {
    rt::dw::DataWindow dw(library());
    dw.SetDataObject("d_grid");
    fill(dw, rows);
    rt::dw::RowValues values(dw);
    return best_of(2, [&] { rt::dw::paginate_with_fonts(dw, values); });
}

double paginate_composite(long rows) {
    rt::dw::DataWindow dw(library());
    dw.SetDataObject("d_composite");
    // The rows go into the nested child, so the composite paginates its body through the nested
    // report.
    fill(*dw.child("rep_detail"), rows);
    rt::dw::RowValues values(dw);
    return best_of(2, [&] { rt::dw::paginate_with_fonts(dw, values); });
}

// Best paint of the first and of the last page of a report of about `pages` pages.
std::pair<double, double> paint_pages(long pages, long* got) {
    // With a detail height of 400, the page count reported is taken from the document rather than
    // assumed from pages.
    auto parsed = rt::dw::Definition::parse(grid(400));
    rt::dw::DataWindow dw;
    dw.SetDefinition(std::move(parsed.definition));
    // About ten rows of 400 on an A4 page.
    fill(dw, pages * 10);
    rt::dw::RowValues values(dw);
    auto doc = rt::dw::paginate_with_fonts(dw, values);
    *got = doc->page_count();
    const rt::Units units;
    rt::dw::PagePainter painter(*doc, units);
    // One image is reused by every repetition, and each repetition opens its own QPainter on it.
    QImage img(820, 1140, QImage::Format_RGB32);
    auto paint = [&](long index) {
        return best_of(20, [&] {
            QPainter p(&img);
            painter.paint(index, p);
        });
    };
    // Pages are indexed from 0, so these are the first and the last page.
    return {paint(0), paint(doc->page_count() - 1)};
}

}  // namespace

int main(int argc, char** argv) {
    // Renders offscreen so no display is needed. A platform already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    paginate_plain(1'000);  // warm up fonts

    // The second run has ten times the rows, so linear growth gives a ratio near 10. For example,
    // 50 ms and 550 ms give 11, within the target of 12.
    const double plain_small = paginate_plain(10'000), plain_large = paginate_plain(100'000);
    std::printf(
        "paginate autosize grid:      10,000 rows %.1f ms, 100,000 rows %.1f ms, ratio %.2f (target <= 12)\n",
        plain_small * 1e3, plain_large * 1e3, plain_large / plain_small);
    const double nested_small = paginate_composite(10'000), nested_large = paginate_composite(100'000);
    std::printf(
        "paginate as composite body:  10,000 rows %.1f ms, 100,000 rows %.1f ms, ratio %.2f (target <= 12)\n",
        nested_small * 1e3, nested_large * 1e3, nested_large / nested_small);

    // The page counts actually produced are printed, since they may differ from the 10 and 10,000
    // asked for.
    long small_pages = 0, large_pages = 0;
    const auto [small_first, small_last] = paint_pages(10, &small_pages);
    const auto [large_first, large_last] = paint_pages(10'000, &large_pages);
    std::printf("paint first page: %ld pages %.3f ms, %ld pages %.3f ms, ratio %.2f (target <= 2)\n",
                small_pages, small_first * 1e3, large_pages, large_first * 1e3, large_first / small_first);
    std::printf("paint last page:  %ld pages %.3f ms, %ld pages %.3f ms, ratio %.2f (target <= 2)\n",
                small_pages, small_last * 1e3, large_pages, large_last * 1e3, large_last / small_last);
    return 0;
}

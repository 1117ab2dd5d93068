// Printing the received-goods query's pages against the same pages' drawing replayed bare.
//
// The pages are those the preview prints for the query: the composite report with the query's list
// (`dw_query_grid_jh`, grid lines shown) as its nested detail, over 2,000 received lines. Their
// drawing calls are recorded once through a paint engine of the benchmark's own
// (`bench/paint_recorder.h`), at the printer's 600 dpi. Then, taking turns in each iteration and
// into the program's own PDF device (`rt::PrintDevice`: a QPdfWriter at 600 dpi on the pages'
// paper, as a print to a file or a queue sets it up), the calls are replayed bare (every text,
// line and rectangle at the same place, font and pen, without any clip) and the pages are printed
// through the page painter, as `DataWindowControl::Print` paints them. Printed: the time ratio on
// wall and processor time (best of the iterations), and the ratio of the PDF's bytes; target at
// most 1.3 for each.
//
// The preview paints the same pages at the screen's 96 dpi onto an image; its time is put against
// the bare replay of the pages' 96-dpi drawing onto the same image.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/paint_recorder.h"
#include "bench/received_lines.h"
#include "dataobjects/dataobjects.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/layout/paginator.h"
#include "runtime/dw/render/page_painter.h"
#include "runtime/print/print_device.h"

namespace {

constexpr long kLines = 2000;
constexpr double kTarget = 1.3;

// The preview's composite with the query's list as its body, filled with received lines.
struct Report {
    rt::dw::DataWindow dw{dataobjects::library()};
    std::unique_ptr<rt::dw::RowValues> values;
    std::unique_ptr<rt::dw::PrintDocument> doc;

    Report() {
        bench::add_received_lines(bench::received_goods_report(dw), kLines);
        values = std::make_unique<rt::dw::RowValues>(dw);
        doc = rt::dw::paginate_with_fonts(dw, *values);
        bench::require(doc->complete() && doc->page_count() > 1, "the report was not laid out");
    }
};

Report& report() {
    static Report r;
    return r;
}

// The paper of the pages, as the DataWindow control gives it to the print device.
QPageLayout page_layout(const rt::dw::PrintSetup& s) {
    const double w = std::min(s.paper.width, s.paper.length), l = std::max(s.paper.width, s.paper.length);
    const QPageSize size(QSizeF(w, l), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(
        size, s.landscape || s.paper.width > s.paper.length ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::string pdf_path(const char* side) {
    return (std::filesystem::temp_directory_path() /
            ("quovane_bench_print_" + std::to_string(::getpid()) + "_" + side + ".pdf"))
        .string();
}

// Paints every page on the program's PDF device, one page after another as a print does; answers
// the bytes of the document.
template <class F>
long long print_pdf(const char* side, long pages, F&& paint_page) {
    const std::string path = pdf_path(side);
    std::string failure;
    const rt::dw::PrintSetup& s = report().doc->setup();
    auto device = rt::PrintDevice::open("", path, page_layout(s), "进货查询", failure);
    bench::require(device != nullptr, "the PDF device did not open: " + failure);
    QPainter p;
    bench::require(p.begin(device->device()), "the PDF device cannot be painted on");
    for (long i = 0; i < pages; ++i) {
        if (i > 0) bench::require(device->device()->newPage(), "the PDF device took no new page");
        paint_page(i, p);
    }
    bench::require(p.end(), "the PDF was not written");
    bench::require(device->finish(true, failure), "the PDF was not finished: " + failure);
    device.reset();
    const long long bytes = QFileInfo(QString::fromStdString(path)).size();
    std::filesystem::remove(path);
    return bytes;
}

std::vector<bench::RecordedPage> record(const rt::Units& units, QSize pixels, int dpi) {
    const rt::dw::PrintDocument& doc = *report().doc;
    rt::dw::PagePainter painter(doc, units);
    bench::RecordingDevice device(pixels, dpi);
    std::vector<bench::RecordedPage> pages;
    for (long i = 0; i < doc.page_count(); ++i)
        pages.push_back(device.record([&](QPainter& p) { painter.paint(i, p); }));
    return pages;
}

struct Side {
    bench::Clocks clocks;
    long long bytes = 0;
};
Side g_pdf_bare, g_pdf_print, g_preview_bare, g_preview_paint;
long g_calls = 0, g_clips = 0;
long g_pages = 0;

// Runs both sides in every iteration, each going first every other time, so that neither always
// finds the caches warmed by the other.
template <class Bare, class Measured>
void take_turns(benchmark::State& state, Bare& bare, Measured& side) {
    bool bare_first = true;
    for (auto _ : state) {
        if (bare_first) {
            bare();
            side();
        } else {
            side();
            bare();
        }
        bare_first = !bare_first;
    }
}

void BM_PdfPages(benchmark::State& state) {
    const rt::dw::PrintDocument& doc = *report().doc;
    const rt::Units units(rt::PrintDevice::kDpi, rt::PrintDevice::kDpi);
    const QSize pixels(units.px_x_round(doc.setup().page_width), units.px_y_round(doc.setup().page_height));
    const std::vector<bench::RecordedPage> recorded = record(units, pixels, rt::PrintDevice::kDpi);
    g_pages = doc.page_count();
    g_calls = g_clips = 0;
    for (const bench::RecordedPage& r : recorded) {
        g_calls += static_cast<long>(r.calls.size());
        g_clips += r.clip_changes;
    }
    const rt::dw::PagePainter painter(doc, units);
    auto bare = [&] {
        g_pdf_bare.clocks.keep_best([&] {
            g_pdf_bare.bytes = print_pdf("bare", g_pages, [&](long i, QPainter& p) {
                bench::replay(recorded[static_cast<std::size_t>(i)], p);
            });
        });
    };
    auto print = [&] {
        g_pdf_print.clocks.keep_best([&] {
            g_pdf_print.bytes =
                print_pdf("print", g_pages, [&](long i, QPainter& p) { painter.paint(i, p); });
        });
    };
    take_turns(state, bare, print);
}

void BM_PreviewPages(benchmark::State& state) {
    const rt::dw::PrintDocument& doc = *report().doc;
    const rt::Units units;  // the screen's 96 dpi, the preview at 100 %
    const QSize pixels(units.px_x_round(doc.setup().page_width), units.px_y_round(doc.setup().page_height));
    const std::vector<bench::RecordedPage> recorded = record(units, pixels, 96);
    const rt::dw::PagePainter painter(doc, units);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    auto bare = [&] {
        g_preview_bare.clocks.keep_best([&] {
            for (const bench::RecordedPage& page : recorded) {
                QPainter p(&image);
                bench::replay(page, p);
            }
        });
    };
    auto paint = [&] {
        g_preview_paint.clocks.keep_best([&] {
            for (long i = 0; i < doc.page_count(); ++i) {
                QPainter p(&image);
                painter.paint(i, p);
            }
        });
    };
    take_turns(state, bare, paint);
}

BENCHMARK(BM_PdfPages)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewPages)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    report();  // laid out once, before anything is measured
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pdf_print.clocks.measured() && g_pdf_bare.clocks.measured()) {
        std::printf("%ld pages of %ld received lines: %.0f drawing calls and %.0f clip changes a page\n",
                    g_pages, kLines, static_cast<double>(g_calls) / static_cast<double>(g_pages),
                    static_cast<double>(g_clips) / static_cast<double>(g_pages));
        bench::print_ratio("PDF at 600 dpi, printed through the page painter against the bare replay",
                           g_pdf_print.clocks, g_pdf_bare.clocks, kTarget);
        std::printf(
            "PDF bytes: printed %lld (%.1f KB a page), bare replay %lld (%.1f KB a page), ratio %.2f "
            "(target <= %g)\n",
            g_pdf_print.bytes, static_cast<double>(g_pdf_print.bytes) / 1024.0 / static_cast<double>(g_pages),
            g_pdf_bare.bytes, static_cast<double>(g_pdf_bare.bytes) / 1024.0 / static_cast<double>(g_pages),
            static_cast<double>(g_pdf_print.bytes) / static_cast<double>(g_pdf_bare.bytes), kTarget);
    }
    if (g_preview_paint.clocks.measured() && g_preview_bare.clocks.measured()) {
        bench::print_ratio("preview at 96 dpi, the page painter against the bare replay",
                           g_preview_paint.clocks, g_preview_bare.clocks, 0);
        std::printf("preview: %.2f ms a page\n",
                    g_preview_paint.clocks.wall * 1e3 / static_cast<double>(std::max(1L, g_pages)));
    }
    return 0;
}

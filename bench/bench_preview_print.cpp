// The second print of a long report from the same preview against the first.
//
// The preview is the DataWindow control showing the composite report over the received-goods
// query's list (`bench/received_lines.h`) as print preview, its pages laid out as the preview
// shows them, outside the clock. Each round then prints twice into the program's PDF device (the
// control's own `Print`, with its cancel dialog, to the file of DataWindow.Print.Filename):
//
// - first (the baseline): the pages the preview laid out, printed to the file set before;
// - second: what the print options window does before a print, its Modify of the printer, the
//   file, the copies, the range and the collation (one copy of every page to another file), and
//   the print.
//
// The dialogs are the program's own (`rt::QtDialogs`, offscreen), and the process prints once,
// untimed, before the rounds (see there).
//
// Printed: both times (each side's best of the rounds) on wall and processor time and their ratio;
// target at most 1: a second print costs no more than the first. For scale, the preview's layout,
// and within the second print the options window's Modify with the pages asked for again (where
// a layout the Modify called for runs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/measure.h"
#include "bench/received_lines.h"
#include "dataobjects/dataobjects.h"
#include "runtime/dw/syntax/text.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"

namespace {

constexpr long kLines = 30000;
constexpr double kTarget = 1.0;

std::string pdf_path(const char* which) {
    return (std::filesystem::temp_directory_path() /
            ("quovane_bench_preview_" + std::to_string(::getpid()) + "_" + which + ".pdf"))
        .string();
}

struct Results {
    bench::Clocks layout, first, second;
    bench::Clocks choice;  // within the second: the options window's Modify and the pages asked again
    long pages = 0;
    long long bytes = 0;
} g;

// A print of the control that must print, timed into `clocks`.
template <class F>
void timed_print(bench::Clocks& clocks, rt::DataWindowControl& report, const std::string& file, F&& print) {
    clocks.keep_best([&] { bench::require(print() == 1, "the print failed: " + report.print_failure()); });
    g.bytes = QFileInfo(QString::fromStdString(file)).size();
    bench::require(g.bytes > 0, "the print wrote no " + file);
    std::filesystem::remove(file);
}

void BM_PrintTwice(benchmark::State& state) {
    auto* holder = new rt::Response();
    holder->Width = 2400;
    holder->Height = 1800;
    auto* report = new rt::DataWindowControl(holder, "dw_report");
    bench::add_received_lines(bench::received_goods_report(*report), kLines);
    report->Modify("DataWindow.Print.Preview=yes");
    const std::string first = pdf_path("first"), second = pdf_path("second");
    // What the print options window sets: every page once, to a file, on no printer by name.
    const std::string options = "DataWindow.Printer='' DataWindow.Print.Filename='" +
                                rt::dw::escape_text(second) +
                                "' DataWindow.Print.Copies=1 DataWindow.Print.Page.Range='' "
                                "DataWindow.Print.Collate=yes";
    // The process has printed before, as a program that has run a while has: the first print of a
    // process meets far fewer page faults than any later one (about 7,000 against 27,000 here, in
    // the PDF writer's buffers of a page), and would stand as a baseline no later print meets.
    report->Modify("DataWindow.Print.Filename='" + rt::dw::escape_text(first) + "'");
    bench::Clocks warm;
    timed_print(warm, *report, first, [&] { return report->Print(true); });
    for (auto _ : state) {
        // A fresh layout for the round, as a preview opened again: another zoom and back.
        report->Modify("DataWindow.Print.Preview.Zoom=90");
        report->Modify("DataWindow.Print.Filename='" + rt::dw::escape_text(first) +
                       "' DataWindow.Print.Preview.Zoom=100");
        g.layout.keep_best([&] { g.pages = report->print_document().page_count(); });
        bench::require(report->print_document().complete() && g.pages > 1, "the preview was not laid out");
        timed_print(g.first, *report, first, [&] { return report->Print(true); });
        timed_print(g.second, *report, second, [&] {
            g.choice.keep_best([&] {
                report->Modify(options);
                bench::require(report->print_document().page_count() == g.pages, "the pages changed");
            });
            return report->Print(true);
        });
    }
    delete holder;
}
BENCHMARK(BM_PrintTwice)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // No print server of the machine is asked anything: the documents go to files.
    qputenv("CUPS_SERVER", "/nonexistent/quovane-bench-print-server.sock");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    rt::QtDialogs dialogs;
    rt::ClassRegistry registry;
    rt::AppContext app(dialogs, registry);
    app.make_current();
    app.add_library(dataobjects::library());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g.first.measured() && g.second.measured()) {
        std::printf(
            "%ld pages of %ld received lines, %.1f MB of PDF; the preview's layout %.4f s wall / %.4f s "
            "processor; within the second print, the options window's Modify and the pages asked again "
            "%.4f s / %.4f s\n",
            g.pages, kLines, static_cast<double>(g.bytes) / 1e6, g.layout.wall, g.layout.cpu, g.choice.wall,
            g.choice.cpu);
        bench::print_ratio("the second print from the preview against the first", g.second, g.first, kTarget);
        std::printf(
            "page faults of the last round: first print %ld (%.3f s system), second %ld (%.3f s system)\n",
            g.first.faults, g.first.system, g.second.faults, g.second.system);
    }
    return 0;
}

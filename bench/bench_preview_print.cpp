// The second and third prints of a long report from the same preview against the first.
//
// The preview is the DataWindow control showing the composite report over the received-goods
// query's list (`bench/received_lines.h`) as print preview, its pages laid out as the preview
// shows them, outside the clock. It then prints three times into the program's PDF device (the
// control's own `Print`, with its cancel dialog, to the file of DataWindow.Print.Filename):
//
// - first (the baseline): the pages the preview laid out, printed to the file set before;
// - second: what the print options window does before a print, its Modify of the printer, the
//   file, the copies, the range and the collation (one copy of every page to another file), and
//   the print;
// - third: the same print once more.
//
// Each round runs in a process of its own (this program started again with --round), so that its
// first print is the first of its process: what a print costs later in a process is measured
// against what it costs where the process has printed nothing yet, with nothing printed untimed
// before. The dialogs are the program's own (`rt::QtDialogs`, offscreen).
//
//   bench_preview_print [ROUNDS]   the rounds (5 unless given), one process each
//
// Printed: the times (each side's best of the rounds) on wall and processor time and the ratios of
// the second and third prints to the first; target at most 1: a later print costs no more than
// the first. For scale, the preview's layout, and within the second print the options window's
// Modify with the pages asked for again (where a layout the Modify called for runs); and the page
// faults and system time of each print of the last round.
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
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
constexpr int kRounds = 5;
constexpr int kRoundBoundMs = 600'000;  // a round's process that takes longer is stopped
constexpr const char* kRoundOption = "--round";

std::string pdf_path(const char* which) {
    return (std::filesystem::temp_directory_path() /
            ("quovane_bench_preview_" + std::to_string(::getpid()) + "_" + which + ".pdf"))
        .string();
}

// What a round measured: its process's only layout and three prints.
struct Round {
    bench::Clocks layout, first, second, third;
    bench::Clocks choice;  // within the second: the options window's Modify and the pages asked again
    long pages = 0;
    long long bytes = 0;
};

// A print of the control that must print, timed into `clocks`; the size of its file.
template <class F>
long long timed_print(bench::Clocks& clocks, rt::DataWindowControl& report, const std::string& file,
                      F&& print) {
    clocks.keep_best([&] { bench::require(print() == 1, "the print failed: " + report.print_failure()); });
    const long long bytes = QFileInfo(QString::fromStdString(file)).size();
    bench::require(bytes > 0, "the print wrote no " + file);
    std::filesystem::remove(file);
    return bytes;
}

// One round, in the process started for it: the preview laid out and printed three times.
Round print_three_times() {
    Round r;
    auto* holder = new rt::Response();
    holder->Width = 2400;
    holder->Height = 1800;
    auto* report = new rt::DataWindowControl(holder, "dw_report");
    bench::add_received_lines(bench::received_goods_report(*report), kLines);
    const std::string first = pdf_path("first"), second = pdf_path("second");
    report->Modify("DataWindow.Print.Preview=yes DataWindow.Print.Filename='" + rt::dw::escape_text(first) +
                   "'");
    r.layout.keep_best([&] { r.pages = report->print_document().page_count(); });
    bench::require(report->print_document().complete() && r.pages > 1, "the preview was not laid out");
    // What the print options window sets: every page once, to a file, on no printer by name.
    const std::string options = "DataWindow.Printer='' DataWindow.Print.Filename='" +
                                rt::dw::escape_text(second) +
                                "' DataWindow.Print.Copies=1 DataWindow.Print.Page.Range='' "
                                "DataWindow.Print.Collate=yes";
    r.bytes = timed_print(r.first, *report, first, [&] { return report->Print(true); });
    timed_print(r.second, *report, second, [&] {
        r.choice.keep_best([&] {
            report->Modify(options);
            bench::require(report->print_document().page_count() == r.pages, "the pages changed");
        });
        return report->Print(true);
    });
    timed_print(r.third, *report, second, [&] { return report->Print(true); });
    delete holder;
    return r;
}

// A round's figures as one line of text between its process and the one that started it.
void write_clocks(std::ostream& out, const bench::Clocks& c) {
    out << ' ' << c.wall << ' ' << c.cpu << ' ' << c.system << ' ' << c.faults;
}
bool read_clocks(std::istream& in, bench::Clocks& c) {
    return static_cast<bool>(in >> c.wall >> c.cpu >> c.system >> c.faults);
}

std::string round_line(const Round& r) {
    std::ostringstream out;
    out.precision(9);
    out << r.pages << ' ' << r.bytes;
    for (const bench::Clocks* c : {&r.layout, &r.first, &r.second, &r.third, &r.choice})
        write_clocks(out, *c);
    return out.str();
}

bool parse_round(const std::string& line, Round& r) {
    std::istringstream in(line);
    if (!(in >> r.pages >> r.bytes)) return false;
    for (bench::Clocks* c : {&r.layout, &r.first, &r.second, &r.third, &r.choice})
        if (!read_clocks(in, *c)) return false;
    return true;
}

int run_round(int argc, char** argv) {
    // No print server of the machine is asked anything: the documents go to files.
    qputenv("CUPS_SERVER", "/nonexistent/quovane-bench-print-server.sock");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    rt::QtDialogs dialogs;
    rt::ClassRegistry registry;
    rt::AppContext app(dialogs, registry);
    app.make_current();
    app.add_library(dataobjects::library());
    std::printf("%s\n", round_line(print_three_times()).c_str());
    return 0;
}

// Runs this program again for one round, within kRoundBoundMs; its figures.
Round start_round(const QString& program) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QString::fromLatin1(kRoundOption)});
    const bool ended = child.waitForFinished(kRoundBoundMs);
    bench::require(ended, "a round did not end within " + std::to_string(kRoundBoundMs / 1000) + " s");
    bench::require(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, "a round failed");
    Round r;
    bench::require(parse_round(child.readAllStandardOutput().trimmed().toStdString(), r),
                   "a round told no figures");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kRoundOption) == 0) return run_round(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kRounds;
    const QString program = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string());
    Round best, last;
    for (int i = 0; i < rounds; ++i) {
        last = start_round(program);
        best.layout.keep_best_of(last.layout);
        best.first.keep_best_of(last.first);
        best.second.keep_best_of(last.second);
        best.third.keep_best_of(last.third);
        best.choice.keep_best_of(last.choice);
    }
    std::printf(
        "%ld pages of %ld received lines, %.1f MB of PDF, %d rounds of a process each; the preview's layout "
        "%.4f s wall / %.4f s processor; within the second print, the options window's Modify and the "
        "pages asked again %.4f s / %.4f s\n",
        last.pages, kLines, static_cast<double>(last.bytes) / 1e6, rounds, best.layout.wall, best.layout.cpu,
        best.choice.wall, best.choice.cpu);
    bench::print_ratio("the second print from the preview against the process's first", best.second,
                       best.first, kTarget);
    bench::print_ratio("the third print against the first", best.third, best.first, kTarget);
    std::printf(
        "page faults of the last round: first print %ld (%.3f s system), second %ld (%.3f s system), third "
        "%ld "
        "(%.3f s system)\n",
        last.first.faults, last.first.system, last.second.faults, last.second.system, last.third.faults,
        last.third.system);
    return 0;
}

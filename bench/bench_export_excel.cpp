// The host's Excel export of 1,000,000 received-goods lines against Save As of the same rows to
// .xlsx, measured in turn in the same run on wall and CPU time (best of the iterations), and the
// memory the export adds: the peak resident size while it writes (sampled every 5 ms), less the
// resident size before.
//
//   export / Save As:  wall and CPU time ratio; target <= 1.5
//   memory added:      target <= 50 MB
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "bench/measure.h"
#include "host/f_export_excel.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/model/definition.h"

namespace {

constexpr long kRows = 1'000'000;

// The columns a received-goods line shows: codes and names, a quantity and a price, dates.
constexpr const char* kLines = R"dw(release 10;
datawindow(units=0 processing=1 )
header(height=72 )
detail(height=72 )
table(column=(type=char(20) name=sheet_no dbname="l.sheet_no" )
 column=(type=char(20) name=item_no dbname="l.item_no" )
 column=(type=char(40) name=item_name dbname="l.item_name" )
 column=(type=decimal(2) name=item_qty dbname="l.item_qty" )
 column=(type=decimal(4) name=in_price dbname="l.in_price" )
 column=(type=datetime name=produce_date dbname="l.produce_date" )
 column=(type=datetime name=oper_date dbname="l.oper_date" )
 column=(type=char(30) name=batch_no dbname="l.batch_no" )
 retrieve="SELECT sheet_no, item_no, item_name, item_qty, in_price, produce_date, oper_date, batch_no FROM l" )
text(band=header text="单号" x="9" y="4" height="56" width="300" name=sheet_no_t )
text(band=header text="商品编码" x="318" y="4" height="56" width="300" name=item_no_t )
text(band=header text="商品名称" x="627" y="4" height="56" width="500" name=item_name_t )
text(band=header text="数量" x="1136" y="4" height="56" width="200" name=item_qty_t )
text(band=header text="进价" x="1345" y="4" height="56" width="200" name=in_price_t )
text(band=header text="生产日期" x="1554" y="4" height="56" width="300" name=produce_date_t )
text(band=header text="验收时间" x="1863" y="4" height="56" width="300" name=oper_date_t )
text(band=header text="批号" x="2172" y="4" height="56" width="300" name=batch_no_t )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=sheet_no )
column(band=detail id=2 x="318" y="4" height="64" width="300" name=item_no )
column(band=detail id=3 x="627" y="4" height="64" width="500" name=item_name )
column(band=detail id=4 x="1136" y="4" height="64" width="200" format="#,##0.00" name=item_qty )
column(band=detail id=5 x="1345" y="4" height="64" width="200" format="0.0000" name=in_price )
column(band=detail id=6 x="1554" y="4" height="64" width="300" format="yyyy-mm-dd" name=produce_date )
column(band=detail id=7 x="1863" y="4" height="64" width="300" format="yyyy-mm-dd hh:mm:ss" name=oper_date )
column(band=detail id=8 x="2172" y="4" height="64" width="300" name=batch_no )
)dw";

rt::dw::DataWindow& lines() {
    static rt::dw::DataWindow d;
    if (d.RowCount() > 0) return d;
    auto loaded = rt::dw::Definition::parse(kLines);
    d.SetDefinition(std::move(loaded.definition));
    for (long r = 1; r <= kRows; ++r) {
        const long row = d.InsertRow(0);
        const rt::DateTime day{rt::Date{2024, 1, 1}.add_days(static_cast<int>(r % 700)),
                               rt::Time{static_cast<int>(r % 24), static_cast<int>(r % 60), 0, 0}};
        d.SetItem(row, 1, rt::Value("I" + std::to_string(r / 10)));
        d.SetItem(row, 2, rt::Value("G" + std::to_string(r % 20000)));
        d.SetItem(row, 3, rt::Value("商品" + std::to_string(r % 20000) + " 500g"));
        d.SetItem(row, 4, rt::Value(rt::Decimal::from_parts(r % 10000, 2)));
        d.SetItem(row, 5, rt::Value(rt::Decimal::from_parts(r * 7 % 100000, 4)));
        d.SetItem(row, 6, rt::Value(day));
        d.SetItem(row, 7, rt::Value(day));
        d.SetItem(row, 8, rt::Value("B" + std::to_string(r)));
    }
    return d;
}

std::string file(const char* name) {
    return (std::filesystem::temp_directory_path() /
            ("quovane_bench_export_" + std::to_string(::getpid()) + "_" + name + ".xlsx"))
        .string();
}

struct Times {
    double wall = 1e9, cpu = 1e9;
};
Times g_save_as, g_export;
double g_added = 0;

// Runs `write` once, keeping its best times; returns false when it failed.
bool timed(Times& best, const std::function<bool()>& write) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID);
    if (!write()) return false;
    best.cpu = std::min(best.cpu, bench::cpu_seconds(CLOCK_PROCESS_CPUTIME_ID) - c0);
    best.wall =
        std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return true;
}

// Save As and the export in turn in each iteration, so that both meet the same load on the machine.
// While the export runs, a second thread samples the resident size for its peak.
void BM_SaveAsThenExport(benchmark::State& state) {
    rt::dw::DataWindow& dw = lines();
    const std::string save_as = file("save_as"), exported = file("export");
    for (auto _ : state) {
        if (!timed(g_save_as, [&] {
                return dw.SaveAs(save_as, rt::dw::SaveAsType::XLSX, rt::dw::SaveAsOptions{true, true}) == 1;
            })) {
            state.SkipWithError("Save As did not write the file");
            break;
        }
        std::filesystem::remove(save_as);
        const double before = static_cast<double>(bench::status_bytes("VmRSS:"));
        std::atomic<bool> done{false};
        std::atomic<double> peak{before};
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak.load(), static_cast<double>(bench::status_bytes("VmRSS:")));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const bool ok = timed(g_export, [&] { return host::export_excel(dw, exported) == 1; });
        done = true;
        sampler.join();
        g_added = std::max(g_added, peak.load() - before);
        if (!ok) {
            state.SkipWithError("the export did not write the file");
            break;
        }
        std::filesystem::remove(exported);
    }
}

BENCHMARK(BM_SaveAsThenExport)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    lines();  // the rows are made once, before anything is measured
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_save_as.wall < 1e9 && g_export.wall < 1e9) {
        std::printf(
            "export / Save As of %ld rows: wall %.2f s / %.2f s = %.2f, CPU %.2f s / %.2f s = %.2f "
            "(target <= 1.5)\n",
            kRows, g_export.wall, g_save_as.wall, g_export.wall / g_save_as.wall, g_export.cpu, g_save_as.cpu,
            g_export.cpu / g_save_as.cpu);
        std::printf("memory added by the export: %.1f MB (target <= 50 MB)\n", g_added / 1e6);
    }
    return 0;
}

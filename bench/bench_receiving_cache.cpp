// The connection's page cache and memory map on the receiving list: Retrieve of 100,000 receiving
// lines joined with 20,000 goods (the receiving grid's own data object and SELECT) on a database
// file, with SQLite's defaults (2 MB page cache, no memory map) and with the settings the connection
// now opens with; the same for a bare sqlite3_step loop over the SELECT. Prints both ratios
// (desktop settings / defaults).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "bench/measure.h"
#include "bench/peer.h"
#include "dataobjects/dataobjects.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "shell/module_ddl.h"

namespace {

constexpr int kLines = 100000;
constexpr int kGoods = 20000;

std::string db_path() {
    return (std::filesystem::temp_directory_path() / "quovane_bench_receiving.db").string();
}

void remove_database() {
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(db_path() + tail);
}

void fail(const rt::Transaction& t) {
    std::fprintf(stderr, "%s\n", t.SQLErrText.c_str());
    std::exit(1);
}

void build_database() {
    remove_database();
    rt::Transaction t;
    if (t.connect("sqlite:" + db_path()) != 0) fail(t);
    for (const ModuleTableDdl& m : kModuleTableDdl)
        if ((m.table == "sp_t_item_info" || m.table == "sp_t_yw_purchase_detail") &&
            t.execute_immediate(m.ddl) != 0)
            fail(t);
    rt::Statement goods = t.prepare(
        "insert into sp_t_item_info (item_no, item_name, item_size, item_product_area, item_class, other11, "
        "other16) "
        "values (?, ?, ?, ?, ?, ?, ?)");
    for (int g = 0; g < kGoods; ++g)
        goods.execute({rt::Value("G" + std::to_string(100000 + g)),
                       rt::Value("商品名称 " + std::to_string(g)), rt::Value("500g×12"),
                       rt::Value("浙江杭州"), rt::Value("0101"), rt::Value("备注 " + std::string(40, 'x')),
                       rt::Value("说明 " + std::string(60, 'y'))});
    rt::Statement lines = t.prepare(
        "insert into sp_t_yw_purchase_detail (sheet_no, item_no, item_unit, batch_no, item_qty, in_price, "
        "sale_price, amount, end_valid_date, purchase_date, supcust_no, approve_flag, oper_date, oper_id, "
        "produce_date, item_hg_no, item_jyjyhg_no) values (?, ?, '箱', ?, ?, ?, ?, ?, ?, ?, 'S001', '0', ?, "
        "'1001', ?, "
        "?, ?)");
    std::mt19937 rng(7);
    for (int r = 0; r < kLines; ++r) {
        const rt::DateTime day{{2009, 1 + r % 12, 1 + r % 28}, {8, r % 60, 0, 0}};
        lines.execute(
            {rt::Value("PI" + std::to_string(20090000 + r / 20)),
             rt::Value("G" + std::to_string(100000 + static_cast<int>(rng() % kGoods))),
             rt::Value("B" + std::to_string(r)), rt::Value(rt::Decimal::from_parts(1200 + r % 50, 2)),
             rt::Value(rt::Decimal::from_parts(1250, 2)), rt::Value(rt::Decimal::from_parts(1590, 2)),
             rt::Value(rt::Decimal::from_parts(15000, 2)), rt::Value(day), rt::Value(day), rt::Value(day),
             rt::Value(day), rt::Value("HG" + std::to_string(r)), rt::Value("JY" + std::to_string(r))});
    }
    if (t.commit() != 0) fail(t);
}

const char* const kDefaults[] = {"PRAGMA cache_size=-2000", "PRAGMA mmap_size=0"};

double retrieve_once(rt::Transaction& t) {
    rt::dw::DataWindow dw{dataobjects::library()};
    if (dw.SetDataObject("dw_in_grid") != 1) std::exit(2);
    dw.SetTransObject(t);
    const double t0 = bench::cpu_seconds();
    const long n = dw.Retrieve();
    const double s = bench::cpu_seconds() - t0;
    if (n != kLines) {
        std::fprintf(stderr, "retrieved %ld rows\n", n);
        std::exit(3);
    }
    return s;
}

// The receiving grid's SELECT as the embedded database runs it, stepped bare: every value read,
// nothing kept.
double bare_once(sqlite3* db) {
    const char* select =
        "SELECT d.*, i.item_name, i.item_size, i.item_product_area FROM sp_t_yw_purchase_detail d, "
        "sp_t_item_info i "
        "WHERE d.item_no = i.item_no AND ifnull(d.approve_flag, '0') = '0'";
    const double t0 = bench::cpu_seconds();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, select, -1, &st, nullptr);
    std::size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
    return bench::cpu_seconds() - t0;
}

struct Best {
    double bare = 1e9, retrieve = 1e9;
};
Best g_defaults, g_desktop;

// Both settings side by side, alternating, the best of five each: a connection opened by the
// program (the desktop settings) and one set back to SQLite's defaults.
void BM_ReceivingList(benchmark::State& state) {
    rt::Transaction desktop, defaults;
    if (desktop.connect("sqlite:" + db_path()) != 0) fail(desktop);
    if (defaults.connect("sqlite:" + db_path()) != 0) fail(defaults);
    for (const char* pragma : kDefaults)
        if (defaults.execute_immediate(pragma) != 0) fail(defaults);
    // The bare loops' connections are opened as the program opens its own; one is then set back to
    // SQLite's defaults, as the DataWindow's is.
    sqlite3* bare_desktop = bench::program_connection(db_path());
    sqlite3* bare_defaults = bench::program_connection(db_path());
    for (const char* pragma : kDefaults)
        bench::require(sqlite3_exec(bare_defaults, pragma, nullptr, nullptr, nullptr) == SQLITE_OK, pragma);
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            g_defaults.bare = std::min(g_defaults.bare, bare_once(bare_defaults));
            g_desktop.bare = std::min(g_desktop.bare, bare_once(bare_desktop));
            g_defaults.retrieve = std::min(g_defaults.retrieve, retrieve_once(defaults));
            g_desktop.retrieve = std::min(g_desktop.retrieve, retrieve_once(desktop));
        }
    }
    sqlite3_close(bare_desktop);
    sqlite3_close(bare_defaults);
    state.counters["bare_defaults_s"] = g_defaults.bare;
    state.counters["bare_desktop_s"] = g_desktop.bare;
    state.counters["retrieve_defaults_s"] = g_defaults.retrieve;
    state.counters["retrieve_desktop_s"] = g_desktop.retrieve;
}
BENCHMARK(BM_ReceivingList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    build_database();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf(
        "receiving list, %d lines (processor time, best of five):\n"
        "  bare step loop  %.3f s with SQLite defaults, %.3f s with the desktop settings (ratio %.2f)\n"
        "  Retrieve        %.3f s with SQLite defaults, %.3f s with the desktop settings (ratio %.2f)\n",
        kLines, g_defaults.bare, g_desktop.bare, g_desktop.bare / g_defaults.bare, g_defaults.retrieve,
        g_desktop.retrieve, g_desktop.retrieve / g_defaults.retrieve);
    remove_database();
    return 0;
}

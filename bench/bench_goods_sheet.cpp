// The maintenance sheets end to end, offscreen: ue_refresh of the goods sheet over 100,000 goods
// (the list and the form share the rows) and of the receiving sheet over 100,000 receiving lines
// joined with their goods, each against a bare sqlite3_step loop over the same SELECT (as the SQL
// layer translates it) that reads every value and keeps nothing.
//
//   refresh / bare:        wall and processor time, best of three; target <= 1.3 for the goods
//                          sheet; the bare loop's connection is opened as the program opens its
//                          own (bench/peer.h);
//   memory added / values: resident memory the goods sheet's first refresh adds, divided by the
//                          bytes of the values (texts at their UTF-8 length, 8 bytes for a number or
//                          a date), the connection's caches filled beforehand; target <= 2;
//   closing the sheet:     resident memory after the sheet closed against before it opened, at
//                          once and after a moment (the rows' memory kept for a next list goes
//                          back by then), read as the process leaves it (no heap trim of its own);
//                          then 20 cycles of opening, refreshing and closing the sheet: the
//                          resident memory after each must stay flat, and fall back afterwards;
//   (resident memory is the anonymous kind: see bench::anonymous_resident)
//   receiving sheet:       its refresh with the connection's desktop cache settings and with
//                          SQLite's defaults (2 MB page cache, no memory map), the first against the
//                          bare loop, the second for reference.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/measure.h"
#include "bench/peer.h"
#include "dataobjects/dataobjects.h"
#include "framework/framework.h"
#include "host/host_context.h"
#include "host/host_schema.h"
#include "runtime/dw/model/definition.h"
#include "runtime/sql/dialect.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "sheets/sheets.h"
#include "sheets/w_base_browse_quov.h"
#include "shell/module_ddl.h"
#include "shell/shell.h"

namespace {

constexpr int kGoods = 100000;
constexpr int kLines = 100000;
constexpr int kCycles = 20;
// Long enough for the rows' memory kept for a next list to go back to the system (see RowArena).
constexpr std::chrono::milliseconds kSettle{3000};

std::string db_path() {
    return (std::filesystem::temp_directory_path() /
            ("quovane_bench_goods_" + std::to_string(::getpid()) + ".db"))
        .string();
}

[[noreturn]] void fail(const rt::Transaction& t, const char* what) {
    std::fprintf(stderr, "%s: %s\n", what, t.SQLErrText.c_str());
    std::exit(1);
}

// Goods as a store keeps them: codes, names, sizes, licence and certificate numbers and their
// dates filled in, the spare columns mostly empty.
void build_database(rt::Transaction& t) {
    for (const host::HostTableDdl& d : host::kHostTables)
        if (t.execute_immediate(d.ddl) != 0) fail(t, d.table.data());
    for (const ModuleTableDdl& d : kModuleTableDdl)
        if (t.execute_immediate(d.ddl) != 0) fail(t, d.table.data());
    rt::Statement goods = t.prepare(
        "insert into sp_t_item_info (item_no, item_subno, item_name, item_size, yyzzh, item_class, "
        "item_brand_name, item_brand_reg, item_brand_man, item_sbzxbz, item_produce_no, item_health_no, "
        "item_status, other1, other2, other6, other11, item_product_area, item_grade, quality_day, "
        "item_unit, "
        "supcust_no, item_hgzm_no, item_jyzm_no, item_sjzm_no, item_check_report, hgzm_valid_date, "
        "jyzm_valid_date, sjzm_valid_date, report_valid_date) values (?, ?, ?, '500g×12', ?, ?, ?, ?, ?, "
        "'GB 2760', ?, ?, '0', '散装', '冷藏', ?, ?, '浙江杭州', '一级', ?, '袋', ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)");
    std::mt19937 rng(11);
    for (int g = 0; g < kGoods; ++g) {
        const std::string n = std::to_string(g);
        const rt::DateTime day{{2009 + g % 3, 1 + g % 12, 1 + g % 28}, {}};
        if (goods.execute({rt::Value("69" + std::to_string(10000000000LL + g)),
                           rt::Value("S" + n),
                           rt::Value("商品名称" + n),
                           rt::Value("33010" + std::to_string(1000000000 + g)),
                           rt::Value("01" + std::to_string(10 + g % 90)),
                           rt::Value("品牌" + std::to_string(g % 700)),
                           rt::Value("R" + std::to_string(g % 700)),
                           rt::Value("杭州食品有限公司"),
                           rt::Value("QS" + std::to_string(330000000 + g)),
                           rt::Value("WS" + n),
                           rt::Value("批次说明 " + n),
                           rt::Value("备注 " + std::to_string(rng() % 100000)),
                           rt::Value(static_cast<std::int32_t>(90 + g % 300)),
                           rt::Value("S" + std::to_string(g % 500)),
                           rt::Value("HG" + n),
                           rt::Value("JY" + n),
                           rt::Value("SJ" + n),
                           rt::Value("JC" + n),
                           rt::Value(day),
                           rt::Value(day),
                           rt::Value(day),
                           rt::Value(day)}) != 0)
            fail(t, "goods");
    }
    rt::Statement lines = t.prepare(
        "insert into sp_t_yw_purchase_detail (sheet_no, item_no, item_unit, batch_no, item_qty, in_price, "
        "sale_price, amount, end_valid_date, purchase_date, supcust_no, approve_flag, oper_date, oper_id, "
        "produce_date, item_hg_no, item_jyjyhg_no) values (?, ?, '箱', ?, ?, ?, ?, ?, ?, ?, 'S001', '0', ?, "
        "'1001', ?, ?, ?)");
    for (int r = 0; r < kLines; ++r) {
        const rt::DateTime day{{2009, 1 + r % 12, 1 + r % 28}, {8, r % 60, 0, 0}};
        if (lines.execute(
                {rt::Value("PI" + std::to_string(20090000 + r / 20)),
                 rt::Value("69" + std::to_string(10000000000LL + static_cast<long long>(rng() % kGoods))),
                 rt::Value("B" + std::to_string(r)), rt::Value(rt::Decimal::from_parts(1200 + r % 50, 2)),
                 rt::Value(rt::Decimal::from_parts(1250, 2)), rt::Value(rt::Decimal::from_parts(1590, 2)),
                 rt::Value(rt::Decimal::from_parts(15000, 2)), rt::Value(day), rt::Value(day), rt::Value(day),
                 rt::Value(day), rt::Value("HG" + std::to_string(r)), rt::Value("JY" + std::to_string(r))}) !=
            0)
            fail(t, "lines");
    }
    if (t.commit() != 0) fail(t, "commit");
}

// A list's SELECT as the embedded database runs it, and its column types.
struct Select {
    std::string sql;
    std::vector<rt::ValueType> types;
};

Select select_of(const char* list) {
    const rt::dw::LoadResult r = rt::dw::Definition::load(std::string(list), dataobjects::library());
    const rt::sql::Translation t = rt::sql::translate_to_sqlite(r.definition.table().retrieve);
    if (!t.ok) {
        std::fprintf(stderr, "%s: %s\n", list, t.error.c_str());
        std::exit(1);
    }
    Select s{t.sql, {}};
    for (int c = 1; c <= r.definition.column_count(); ++c)
        s.types.push_back(r.definition.column(c).value_type());
    return s;
}

// Steps the SELECT reading every value by its column's type; keeps nothing. Returns the bytes of
// the values read (texts at their length, 8 bytes for anything else; nulls count nothing).
std::size_t bare_step(sqlite3* db, const Select& s, long& rows) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, s.sql.c_str(), -1, &st, nullptr);
    std::size_t bytes = 0;
    long long sum = 0;
    rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (std::size_t c = 0; c < s.types.size(); ++c) {
            const int col = static_cast<int>(c);
            if (sqlite3_column_type(st, col) == SQLITE_NULL) continue;
            switch (s.types[c]) {
                case rt::ValueType::Long:
                case rt::ValueType::Integer:
                    sum += sqlite3_column_int64(st, col);
                    bytes += 8;
                    break;
                case rt::ValueType::Decimal:
                case rt::ValueType::Double:
                    sum += static_cast<long long>(sqlite3_column_double(st, col));
                    bytes += 8;
                    break;
                case rt::ValueType::String:
                    sum += *sqlite3_column_text(st, col);
                    bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, col));
                    break;
                default:  // dates and datetimes, stored as text
                    sum += *sqlite3_column_text(st, col);
                    bytes += 8;
                    break;
            }
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return bytes;
}

sheets::w_base_browse_quov* open_sheet(rt::AppContext& app, const char* parm) {
    auto* w = new sheets::w_base_browse_quov();
    w->pin_screen_size(QSize(1024, 768));
    app.message().set(rt::Parm(rt::String(parm)));
    if (rt::open_window(w, nullptr, nullptr, 0) != 1) {
        std::fprintf(stderr, "the sheet %s did not open\n", parm);
        std::exit(1);
    }
    return w;
}

// A refresh of the sheet, timed into `clocks`; stops the benchmark unless it shows `expected` rows.
void refresh(sheets::w_base_browse_quov* sheet, long expected, bench::Clocks& clocks) {
    clocks.keep_best([&] { sheet->TriggerEvent("ue_refresh"); });
    bench::require(sheet->dw_grid->RowCount() == expected, "refreshed " +
                                                               std::to_string(sheet->dw_grid->RowCount()) +
                                                               " rows, expected " + std::to_string(expected));
}

struct Results {
    bench::Clocks goods_bare, goods_refresh;
    std::size_t goods_values = 0, goods_added = 0;
    double closed_mb = 0, closed_later_mb = 0;
    bool sheet_deleted = false;
    std::vector<double> cycles_mb;  // after each open / refresh / close cycle
    double cycles_later_mb = 0;
    bench::Clocks lines_bare, lines_desktop, lines_defaults;
} g;

rt::AppContext* g_app = nullptr;
rt::Transaction* g_sqlca = nullptr;

void BM_GoodsSheet(benchmark::State& state) {
    const Select s = select_of("dw_item_info_grid");
    sqlite3* db = bench::program_connection(db_path());
    long rows = 0;
    {
        // The sheet's connection fills its page cache and memory map with the table once, so that
        // what the refresh adds is the rows alone.
        rt::Statement warm = g_sqlca->prepare(
            rt::dw::Definition::load(std::string("dw_item_info_grid"), dataobjects::library())
                .definition.table()
                .retrieve);
        warm.execute();
        while (warm.next())
            for (std::size_t c = 0; c < s.types.size(); ++c) (void)warm.get(static_cast<int>(c));
    }
    const std::size_t before_open = bench::anonymous_resident();
    auto* sheet = open_sheet(*g_app, "B");
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            g.goods_bare.keep_best([&] { g.goods_values = bare_step(db, s, rows); });
            bench::require(rows == kGoods, "the bare loop read " + std::to_string(rows) + " goods");
            const std::size_t before = bench::anonymous_resident();
            refresh(sheet, kGoods, g.goods_refresh);
            if (i == 0) g.goods_added = bench::anonymous_resident() - before;
        }
    }
    QPointer<sheets::w_base_browse_quov> alive(sheet);
    rt::Close(sheet);
    // The window is deleted later, by the event loop: that happens here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    g.sheet_deleted = alive.isNull();
    bench::require(g.sheet_deleted, "the goods sheet was not deleted when it closed");
    // What the program gives back by itself: the readings after the close leave the heap as it is.
    const auto held_mb = [&] {
        return (static_cast<double>(bench::status_bytes("RssAnon:")) - static_cast<double>(before_open)) /
               1e6;
    };
    g.closed_mb = held_mb();
    std::this_thread::sleep_for(kSettle);
    g.closed_later_mb = held_mb();
    // Opened, refreshed and closed again and again, the process must not grow.
    for (int i = 0; i < kCycles; ++i) {
        auto* again = open_sheet(*g_app, "B");
        bench::Clocks ignored;
        refresh(again, kGoods, ignored);
        rt::Close(again);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        g.cycles_mb.push_back(held_mb());
    }
    std::this_thread::sleep_for(kSettle);
    g.cycles_later_mb = held_mb();
    sqlite3_close(db);
    state.counters["bare_s"] = g.goods_bare.wall;
    state.counters["refresh_s"] = g.goods_refresh.wall;
}
BENCHMARK(BM_GoodsSheet)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReceivingSheet(benchmark::State& state) {
    const Select s = select_of("dw_in_grid");
    sqlite3* db = bench::program_connection(db_path());
    long rows = 0;
    auto* sheet = open_sheet(*g_app, "I");
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            g.lines_bare.keep_best([&] { bare_step(db, s, rows); });
            bench::require(rows == kLines, "the bare loop read " + std::to_string(rows) + " lines");
            refresh(sheet, kLines, g.lines_desktop);
        }
        // The same refreshes on the sheet's connection set back to SQLite's defaults.
        g_sqlca->execute_immediate("PRAGMA cache_size=-2000");
        g_sqlca->execute_immediate("PRAGMA mmap_size=0");
        for (int i = 0; i < 3; ++i) refresh(sheet, kLines, g.lines_defaults);
        g_sqlca->execute_immediate("PRAGMA cache_size=-65536");
        g_sqlca->execute_immediate("PRAGMA mmap_size=268435456");
    }
    rt::Close(sheet);
    sqlite3_close(db);
    state.counters["bare_s"] = g.lines_bare.wall;
    state.counters["refresh_s"] = g.lines_desktop.wall;
}
BENCHMARK(BM_ReceivingSheet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const std::string path = db_path();
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(path + tail);
    rt::ScriptedDialogs dialogs;
    rt::ClassRegistry registry;
    rt::AppContext app(dialogs, registry);
    app.make_current();
    rt::Transaction sqlca;
    if (sqlca.connect("sqlite:" + path) != 0) fail(sqlca, "connect");
    build_database(sqlca);
    bench::checkpoint(path);  // both sides read the main file, not a log the build left behind
    host::Context host_context(sqlca, app);
    host_context.gvar.operinfo.operid = "1001";
    rt::app().add_library(dataobjects::library());
    shell::register_classes(registry);
    framework::register_classes(registry);
    sheets::register_classes(registry);
    g_app = &app;
    g_sqlca = &sqlca;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bench::print_ratio(
        ("goods sheet, " + std::to_string(kGoods) + " goods: refresh against the bare step loop"),
        g.goods_refresh, g.goods_bare, 1.3);
    std::printf("goods sheet: %.1f MB added by the refresh for %.1f MB of values, ratio %.2f (target <= 2)\n",
                static_cast<double>(g.goods_added) / 1e6, static_cast<double>(g.goods_values) / 1e6,
                static_cast<double>(g.goods_added) / static_cast<double>(g.goods_values));
    std::printf(
        "goods sheet closed: %.1f MB of what it added still resident at once, %.1f MB %.0f s later "
        "(target <= 10)\n",
        g.closed_mb, g.closed_later_mb, static_cast<double>(kSettle.count()) / 1000);
    std::printf(
        "goods sheet opened, refreshed and closed %d times: resident %.1f MB after the first cycle, %.1f "
        "MB after the last, at most %.1f MB (target: the last <= the first + 10); %.1f MB %.0f s later "
        "(target <= 10)\n",
        kCycles, g.cycles_mb.front(), g.cycles_mb.back(),
        *std::max_element(g.cycles_mb.begin(), g.cycles_mb.end()), g.cycles_later_mb,
        static_cast<double>(kSettle.count()) / 1000);
    bench::print_ratio(
        ("receiving sheet, " + std::to_string(kLines) + " lines: refresh against the bare step loop"),
        g.lines_desktop, g.lines_bare, 0);
    std::printf(
        "receiving sheet: for reference, the refresh with SQLite's default cache settings %.3f s wall / "
        "%.3f s processor\n",
        g.lines_defaults.wall, g.lines_defaults.cpu);
    sqlca.disconnect();
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(path + tail);
    return 0;
}

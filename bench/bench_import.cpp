// Goods import of 100,000 host rows through the import window's function (progress display
// offscreen, message box scripted) against bare prepared sqlite3 INSERTs of the same rows into the
// ledger's goods table in one transaction, on a connection opened as the program opens its own:
//   "all": the ledger is replaced (the window also deletes the previous 100,000 ledger rows, after
//          the person answered 是 to its question);
//   "new": half of the goods are in the ledger already, the other half is added.
// Prints both ratios on wall and processor time; the target is at most 2. A run whose import did
// not succeed (or left the ledger short) stops with an error instead of printing a ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/measure.h"
#include "bench/peer.h"
#include "host/host_context.h"
#include "host/host_schema.h"
#include "import/import_classes.h"
#include "import/import_window.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "shell/module_ddl.h"

namespace {

constexpr int kRows = 100000;

std::string db_path() {
    return (std::filesystem::temp_directory_path() / "quovane_bench_import.db").string();
}

void remove_db() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(db_path() + suffix);
}

std::string code(char prefix, int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%07d", prefix, i);
    return buf;
}

// The host goods every side imports: codes I…, sub-codes S…, one row per sub-code.
void build_database(rt::Transaction& t) {
    remove_db();
    if (t.connect("sqlite:" + db_path()) != 0) {
        std::fprintf(stderr, "%s\n", t.SQLErrText.c_str());
        std::exit(1);
    }
    for (const host::HostTableDdl& d : host::kHostTables) t.execute_immediate(d.ddl);
    for (const ModuleTableDdl& d : kModuleTableDdl) t.execute_immediate(d.ddl);
    rt::Statement st = t.prepare(
        "insert into bi_t_item_info (item_no, item_subno, item_name, item_size, item_clsno, unit_no, sup_no, "
        "product_area, valid_days) values (?, ?, ?, '500ml', ?, '瓶', 'S001', '天津', ?)");
    for (int i = 0; i < kRows; ++i)
        st.execute({code('I', i), code('S', i), "商品" + std::to_string(i), code('C', i % 50),
                    std::int32_t{i % 365}});
    t.commit();
}

// Bare sqlite3: one prepared INSERT per row of the host goods whose index passes `take`, values
// built in the program, in one transaction.
// The connection is opened as the program opens its own, before the clock starts.
template <class Take>
bench::Clocks bare_insert(Take take) {
    sqlite3* db = bench::program_connection(db_path());
    bench::Clocks clocks;
    clocks.keep_best([&] {
        bench::require(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK,
                       "bare insert: begin");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db,
            "insert into sp_t_item_info (item_no, item_name, item_size, item_class, item_unit, "
            "supcust_no, item_product_area, quality_day) values (?, ?, ?, ?, ?, ?, ?, ?)",
            -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            if (!take(i)) continue;
            const std::string no = code('S', i), name = "商品" + std::to_string(i), cls = code('C', i % 50);
            sqlite3_bind_text(st, 1, no.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, "500ml", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 4, cls.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, "瓶", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 6, "S001", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 7, "天津", -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 8, i % 365);
            bench::require(sqlite3_step(st) == SQLITE_DONE,
                           std::string("bare insert: ") + sqlite3_errmsg(db));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        bench::require(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK,
                       "bare insert: commit");
    });
    sqlite3_close(db);
    return clocks;
}

struct World {
    rt::ScriptedDialogs dialogs;
    rt::AppContext app{dialogs};
    rt::Transaction sqlca;
    std::unique_ptr<host::Context> host;
    QPointer<import_quov::import_window> window;
};
World* g_world = nullptr;

void ledger(const char* sql) {
    bench::require(g_world->sqlca.execute_immediate(sql) == 0 && g_world->sqlca.commit() == 0,
                   std::string(sql) + ": " + g_world->sqlca.SQLErrText);
}

// The goods in the ledger.
long ledger_goods() {
    rt::Statement st = g_world->sqlca.prepare("select count(*) from sp_t_item_info");
    st.execute();
    return st.next() ? st.get(0).as_long() : -1;
}

// The first half of the goods (even indexes) in the ledger, as a previous "new" left them.
void ledger_half() {
    ledger("delete from sp_t_item_info");
    bare_insert([](int i) { return i % 2 == 0; });
}

// The window's import of `mode`; "all" first asks whether the ledger's goods may be deleted, and the
// person answers 是. Stops the benchmark unless the import reports success and the ledger then
// holds every host goods.
bench::Clocks window_import(const char* mode) {
    rt::ScriptedDialogs& dialogs = g_world->dialogs;
    const bool asks = std::string(mode) == "all";
    if (asks) dialogs.message_answers.push_back(1);  // 是
    dialogs.clear();
    bench::Clocks clocks;
    clocks.keep_best([&] { g_world->window->wf_import_iteminfo(mode, "bi_t_item_info"); });
    const auto& calls = dialogs.calls();
    bench::require(dialogs.message_answers.empty(), std::string("import ") + mode + " asked no question");
    bench::require(!calls.empty() && calls.back().text.find("成功") != std::string::npos,
                   std::string("import ") + mode + " did not succeed" +
                       (calls.empty() ? std::string() : ": " + calls.back().text));
    bench::require(ledger_goods() == kRows, std::string("import ") + mode + " left " +
                                                std::to_string(ledger_goods()) + " goods in the ledger");
    return clocks;
}

// The fastest of the iterations of each side: the machine may be busy with other work.
bench::Clocks g_all_bare, g_all_window, g_new_bare, g_new_window;

void keep_best(bench::Clocks& best, const bench::Clocks& one) {
    best.wall = std::min(best.wall, one.wall);
    best.cpu = std::min(best.cpu, one.cpu);
}

void BM_AllBare(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ledger("delete from sp_t_item_info");
        state.ResumeTiming();
        keep_best(g_all_bare, bare_insert([](int) { return true; }));
    }
}

void BM_AllWindow(benchmark::State& state) {
    for (auto _ : state) keep_best(g_all_window, window_import("all"));
}

void BM_NewBare(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ledger_half();
        state.ResumeTiming();
        keep_best(g_new_bare, bare_insert([](int i) { return i % 2 == 1; }));
    }
}

void BM_NewWindow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ledger_half();
        state.ResumeTiming();
        keep_best(g_new_window, window_import("new"));
    }
}

BENCHMARK(BM_AllBare)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AllWindow)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewBare)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewWindow)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    World world;
    g_world = &world;
    world.app.make_current();
    import_quov::register_classes(world.app.registry());
    build_database(world.sqlca);
    world.host = std::make_unique<host::Context>(world.sqlca, world.app);
    QPointer<rt::Window> w;
    if (rt::Open(w, "w_interface_quov") != 1) return 1;
    world.window = dynamic_cast<import_quov::import_window*>(w.data());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_all_bare.measured() && g_all_window.measured())
        bench::print_ratio(
            "goods \"all\" of " + std::to_string(kRows) + " rows, window against bare prepared INSERTs",
            g_all_window, g_all_bare, 2);
    if (g_new_bare.measured() && g_new_window.measured())
        bench::print_ratio("goods \"new\" of " + std::to_string(kRows) +
                               " rows, half in the ledger, window against bare prepared INSERTs",
                           g_new_window, g_new_bare, 2);
    rt::Close(world.window);
    world.host.reset();
    world.sqlca.disconnect();
    remove_db();
    return 0;
}

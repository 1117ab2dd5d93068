// The query sheet's retrieve into its result list against a bare retrieve of the same rows: the
// received-goods query "JH" over 100,000 lines with their goods, and the hygiene-licence alarm
// over 100,000 suppliers. The baseline steps the same statement (the list's SELECT with its
// arguments bound, as the SQL layer translates it) with sqlite3 itself and copies every value
// into vectors, on a connection opened as the program opens its own; the sheet side is a refresh of
// the real sheet, offscreen. Prints both ratios on wall and processor time; the target is at most 2.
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
#include <vector>

#include "bench/measure.h"
#include "bench/peer.h"
#include "dataobjects/dataobjects.h"
#include "host/host_context.h"
#include "queries/queries.h"
#include "queries/w_master_query_quov.h"
#include "runtime/dw/model/definition.h"
#include "runtime/sql/dialect.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "runtime/value/datetime.h"
#include "sheets/sheets.h"
#include "shell/module_ddl.h"
#include "shell/shell.h"

namespace {

// Used three ways: the number of received lines and of suppliers that build_database writes, the
// capacity each column vector reserves in the bare loop, and the row count the sheet must show
// after every refresh.
constexpr int kRows = 100000;

// main removes this file before the build and again at exit, so each run starts from an empty
// database.
std::string db_path() {
    return (std::filesystem::temp_directory_path() / "quovane_bench_query_sheet.db").string();
}

rt::dw::Library module_library() {
    return dataobjects::library();
}

// Runs every module DDL, then inserts 2,000 goods, kRows lines and kRows suppliers in one
// transaction, committed once at the end. Line r gets sheet "I"+r/10 (ten lines per sheet), goods
// "G"+r%2000 (so every line joins to an existing goods row) and supplier "S"+r%500.
void build_database(rt::Transaction& t) {
    for (const ModuleTableDdl& d : kModuleTableDdl) t.execute_immediate(d.ddl);
    rt::Statement goods = t.prepare(
        "insert into sp_t_item_info (item_no, item_name, item_size, item_product_area, quality_day) "
        "values (?, ?, '500g', '本地', 180)");
    rt::Statement line = t.prepare(
        "insert into sp_t_yw_purchase_detail (sheet_no, item_no, item_unit, batch_no, item_qty, in_price, "
        "sale_price, "
        "amount, end_valid_date, other1, other3, purchase_date, supcust_no, approve_flag, oper_date, "
        "oper_id, "
        "produce_date, item_hg_no, item_jyjyhg_no, item_jcbg_no, item_sjzm_no) "
        "values (?, ?, '袋', ?, 12.5, 3.25, 4.5, 40.625, ?, '备注', '生产企业', ?, ?, '1', ?, '1001', ?, ?, "
        "?, ?, ?)");
    rt::Statement sup = t.prepare(
        "insert into sp_t_supcust_info (supc_no, supc_name, supc_man, supc_addr, supcust_tel, supc_wsxkz, "
        "supc_yyzz, "
        "wsxkz_valid_date, yyzz_valid_date) values (?, ?, '张三', '地址', '0571-1234567', ?, ?, ?, ?)");
    for (int g = 0; g < 2000; ++g)
        goods.execute({rt::Value("G" + std::to_string(g)), rt::Value("商品" + std::to_string(g))});
    for (int r = 0; r < kRows; ++r) {
        // Example: r = 12345 gives month 1+9 = 10, day 1+25 = 26, hour 9 and minute 45, so
        // 2009-10-26 09:45. The day stays at 28 or below, so every month yields a valid date.
        const rt::DateTime d{{2009, 1 + r % 12, 1 + r % 28}, {r % 24, r % 60, 0, 0}};
        const std::string n = std::to_string(r);
        // The twelve values follow the twelve "?" in order: sheet_no, item_no, batch_no,
        // end_valid_date, purchase_date, supcust_no, oper_date, produce_date, then the four
        // certificate numbers.
        line.execute({rt::Value("I" + std::to_string(r / 10)), rt::Value("G" + std::to_string(r % 2000)),
                      rt::Value("B" + n), rt::Value(d), rt::Value(d),
                      rt::Value("S" + std::to_string(r % 500)), rt::Value(d), rt::Value(d),
                      rt::Value("H" + n), rt::Value("J" + n), rt::Value("C" + n), rt::Value("K" + n)});
        // Every supplier is due: its hygiene licence ran out in 2009.
        sup.execute({rt::Value("S" + n), rt::Value("供应商" + n), rt::Value("W" + n), rt::Value("Y" + n),
                     rt::Value(d), rt::Value(d)});
    }
    t.commit();
}

struct Bound {
    std::string sql;                   // the list's SELECT with its arguments as "?"
    std::vector<rt::Value> values;     // the arguments in the order they stand
    std::vector<rt::ValueType> types;  // the list's column types, read as the list reads them
};

// Rewrites each ":name" in the list's retrieve text that names one of its arguments as "?", and
// pushes the matching entry of args. args must hold at least as many values as the list has
// arguments, in the list's argument order. A ':' that starts no argument name is copied unchanged.
// A repeated argument adds a second "?" and a second copy of its value.
Bound bound(std::string_view list, const std::vector<rt::Value>& args) {
    rt::dw::LoadResult r = rt::dw::Definition::load(std::string(list), module_library());
    const auto& table = r.definition.table();
    std::string sql = table.retrieve, out;
    std::vector<rt::Value> values;
    for (std::size_t i = 0; i < sql.size();) {
        bool hit = false;
        if (sql[i] == ':') {
            for (std::size_t a = 0; a < table.arguments.size(); ++a) {
                const std::string& name = table.arguments[a].name;
                const std::size_t end = i + 1 + name.size();
                // The name must be followed by the end of the text or by a character that is not a
                // letter, digit or '_'. So with arguments "ls" and "ls_no", the text ":ls_no" is
                // not taken as "ls" followed by "_no".
                if (sql.compare(i + 1, name.size(), name) == 0 &&
                    (end >= sql.size() ||
                     !(std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '_'))) {
                    out += '?';
                    values.push_back(args[a]);
                    i = end;
                    hit = true;
                    break;
                }
            }
        }
        if (!hit) out += sql[i++];
    }
    std::vector<rt::ValueType> types;
    // Columns are numbered from 1. The types decide which vector each value of the bare loop is
    // copied into.
    for (int c = 1; c <= r.definition.column_count(); ++c)
        types.push_back(r.definition.column(c).value_type());
    return {out, values, types};
}

// One case shared by both benchmarks. BM_Bare fills bare and bare_rows, BM_Sheet fills sheet and
// rows, and main compares the two row counts and prints the ratio.
struct Run {
    const char* name;
    const char* code;
    const char* list;
    std::vector<rt::Value> args;
    bench::Clocks bare{}, sheet{};
    long bare_rows = 0, rows = 0;
};

// A function-local static, so both benchmarks and main see the same Run objects. A benchmark's
// argument is the index into this vector. Each args list is positional and matches its list's
// arguments as bound() substitutes them.
std::vector<Run>& runs() {
    static std::vector<Run> r = {
        {"JH received lines",
         "JH",
         "dw_query_grid_jh",
         {rt::Value::null(rt::ValueType::DateTime), rt::Value::null(rt::ValueType::DateTime), rt::Value("%"),
          rt::Value("%"), rt::Value("%")}},
        {"hygiene-licence alarm",
         "WSS",
         "dw_query_detail_wss",
         {rt::Value::null(rt::ValueType::DateTime), rt::Value("%")}},
    };
    return r;
}

// Set by main once the frame window is open, and before any benchmark runs; BM_Sheet opens each
// query sheet inside this frame.
rt::Frame* g_frame = nullptr;

// A bare sqlite3 loop over the list's statement as the SQL layer translates it, on a connection
// of its own opened as the program opens its connections (with the server functions the
// translated text calls); each value copied into a vector by its column's type.
void BM_Bare(benchmark::State& state) {
    Run& run = runs()[static_cast<std::size_t>(state.range(0))];
    const Bound b = bound(run.list, run.args);
    // Translated once, outside the timing; each timed run still prepares, binds, steps, copies and
    // finalizes the statement.
    const rt::sql::Translation t = rt::sql::translate_to_sqlite(b.sql);
    bench::require(t.ok, std::string(run.list) + ": " + t.error);
    sqlite3* db = bench::program_connection(db_path());
    for (auto _ : state)
        run.bare.keep_best([&] {
            sqlite3_stmt* st = nullptr;
            // Null values are bound as null; all others are bound as their text, copied by SQLite
            // through SQLITE_TRANSIENT because text dies at the end of each pass.
            sqlite3_prepare_v2(db, t.sql.c_str(), -1, &st, nullptr);
            for (std::size_t i = 0; i < b.values.size(); ++i) {
                const rt::Value& v = b.values[i];
                const int n = static_cast<int>(i) + 1;
                if (v.is_null()) {
                    sqlite3_bind_null(st, n);
                } else {
                    const std::string text = v.to_string().str();
                    sqlite3_bind_text(st, n, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                }
            }
            std::vector<std::vector<long long>> ints(b.types.size());
            std::vector<std::vector<double>> reals(b.types.size());
            std::vector<std::vector<std::string>> texts(b.types.size());
            // Reserving kRows per column keeps reallocation out of the timed loop. Long goes to
            // int64, Decimal to double, and every other type to text.
            for (std::size_t c = 0; c < b.types.size(); ++c) {
                if (b.types[c] == rt::ValueType::Long)
                    ints[c].reserve(kRows);
                else if (b.types[c] == rt::ValueType::Decimal)
                    reals[c].reserve(kRows);
                else
                    texts[c].reserve(kRows);
            }
            long rows = 0;
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                ++rows;
                for (std::size_t c = 0; c < b.types.size(); ++c) {
                    const int col = static_cast<int>(c);
                    switch (b.types[c]) {
                        case rt::ValueType::Long: ints[c].push_back(sqlite3_column_int64(st, col)); break;
                        case rt::ValueType::Decimal:
                            reals[c].push_back(sqlite3_column_double(st, col));
                            break;
                        default: {
                            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
                            // A NULL column gives a null pointer. It is stored as an empty string
                            // of sqlite3_column_bytes length, which is 0 for NULL.
                            texts[c].emplace_back(p ? p : "",
                                                  static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
                        }
                    }
                }
            }
            // The step loop stops on any result other than SQLITE_ROW, so an error would otherwise
            // look like a short result.
            bench::require(rc == SQLITE_DONE, std::string(run.name) + ", bare loop: " + sqlite3_errmsg(db));
            sqlite3_finalize(st);
            benchmark::DoNotOptimize(texts.data());
            // Each pass stores its row count; main later checks the last one against the sheet's
            // count.
            run.bare_rows = rows;
        });
    sqlite3_close(db);
}

void BM_Sheet(benchmark::State& state) {
    Run& run = runs()[static_cast<std::size_t>(state.range(0))];
    QPointer<rt::Window> w;
    // Opens the query sheet with the run's code as its parameter, inside g_frame.
    rt::OpenSheetWithParm(w, rt::Parm(rt::String(run.code)), "w_master_query_quov", g_frame, 0, 2);
    // The cast gives null if no window opened or if it is of another class; the require below then
    // stops the run.
    auto* sheet = dynamic_cast<queries::w_master_query_quov*>(w.data());
    bench::require(sheet != nullptr, std::string(run.name) + ": the query sheet did not open");
    for (auto _ : state) {
        run.sheet.keep_best([&] { sheet->TriggerEvent("ue_refresh"); });
        // Checked after every timed refresh, so a refresh that returns fewer rows fails the run
        // instead of giving a fast time.
        run.rows = sheet->dw_2->RowCount();
        bench::require(run.rows == kRows, std::string(run.name) + ": the sheet shows " +
                                              std::to_string(run.rows) + " rows, not " +
                                              std::to_string(kRows));
    }
    rt::Close(sheet);
}

// Arguments 0 and 1 index runs(); three iterations each, and keep_best keeps the best time.
BENCHMARK(BM_Bare)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sheet)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, since the platform plugin is chosen when the application
    // object is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = db_path();
    std::filesystem::remove(path);
    rt::ScriptedDialogs dialogs;
    rt::AppContext context(dialogs);
    rt::Transaction sqlca;
    if (sqlca.connect("sqlite:" + path) != 0) {
        std::fprintf(stderr, "%s\n", sqlca.SQLErrText.c_str());
        return 1;
    }
    build_database(sqlca);
    bench::checkpoint(path);  // both sides read the main file, not a log the build left behind
    // Pins the program's clock to one fixed moment, so the queries see the same date on every run.
    rt::Clock::pin(rt::DateTime{{2009, 12, 1}, {}});
    host::Context host_context(sqlca, context);
    // The library and the class registrations must be in place before any window opens, including
    // the frame below and the sheets BM_Sheet opens.
    rt::app().add_library(module_library());
    shell::register_classes(context.registry());
    sheets::register_classes(context.registry());
    queries::register_classes(context.registry());
    auto* frame = new rt::Frame();
    QPointer<rt::Frame> frame_var(frame);
    rt::open_window(frame, nullptr, nullptr, 0);
    g_frame = frame;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Row counts are compared even when a side was filtered out of the run. The ratio is printed
    // only when both sides were measured, with 2 as the target.
    for (const Run& r : runs()) {
        bench::require(r.bare_rows == r.rows, std::string(r.name) + ": the bare loop read " +
                                                  std::to_string(r.bare_rows) + " rows, the sheet shows " +
                                                  std::to_string(r.rows));
        if (r.bare.measured() && r.sheet.measured())
            bench::print_ratio(std::string(r.name) + ", " + std::to_string(r.rows) +
                                   " rows: sheet refresh against the bare sqlite3 retrieve",
                               r.sheet, r.bare, 2);
    }
    // The frame is closed before the database file is removed.
    rt::Close(frame);
    std::filesystem::remove(path);
    return 0;
}

// Retrieve of 100,000 rows x 50 columns through the SQL layer's statement (typed values, the
// path the DataWindow retrieve uses) against a bare sqlite3_step loop that copies the same
// columns into vectors, on a connection opened as the program opens its own. Prints the ratio on
// wall and processor time; the target is at most 2.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/peer.h"
#include "runtime/sql/transaction.h"

namespace {

// Both sides check that they read exactly this many rows before their time is kept.
constexpr int kRows = 100000;
// The columns go ints, decimals, texts, dates in that order; the bare loop reads them by these
// same ranges, so the table's order and this one must agree.
constexpr int kInts = 10, kDecimals = 10, kTexts = 20, kDates = 10;
constexpr int kCols = kInts + kDecimals + kTexts + kDates;

// The same path is used by the filling, both sides and the removal at the end.
std::string db_path() {
    return (std::filesystem::temp_directory_path() / "quovane_bench_retrieve.db").string();
}

const char* kSelect = "select * from bench";

// Builds the table once per run.
void build_database() {
    const std::string path = db_path();
    // The old file and its log files are removed so that a previous run's rows or log cannot add
    // to this table.
    std::filesystem::remove(path);
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    rt::Transaction t;
    if (t.connect("sqlite:" + path) != 0) {
        std::fprintf(stderr, "%s\n", t.SQLErrText.c_str());
        std::exit(1);
    }
    std::string ddl = "create table bench (";
    std::string ins = "insert into bench values (";
    for (int c = 0; c < kCols; ++c) {
        if (c) {
            ddl += ", ";
            ins += ", ";
        }
        ddl += "c" + std::to_string(c) + " ";
        // The index picks the type: c = 5 is int, c = 15 numeric(14,4), c = 25 varchar(30), c = 45
        // datetime.
        ddl += c < kInts                        ? "int"
               : c < kInts + kDecimals          ? "numeric(14,4)"
               : c < kInts + kDecimals + kTexts ? "varchar(30)"
                                                : "datetime";
        ins += "?";
    }
    t.execute_immediate(ddl + ")");
    // One prepared insert with kCols placeholders is executed again for each row.
    rt::Statement st = t.prepare(ins + ")");
    std::vector<rt::Value> row(kCols);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            if (c < kInts)
                row[c] = rt::Value(std::int32_t{r + c});
            else if (c < kInts + kDecimals)
                row[c] = rt::Value(rt::Decimal::from_parts(r * 10000 + 1234 + c, 4));
            else if (c < kInts + kDecimals + kTexts)
                row[c] = rt::Value("goods name " + std::to_string(r % 997 + c));
            else
                row[c] = rt::Value(rt::DateTime{{2009, 1 + r % 12, 1 + c}, {r % 24, r % 60, c, 0}});
        }
        st.execute(row);
    }
    // A failed commit stops the run, since the sides would otherwise read a table without its
    // rows.
    bench::require(t.commit() == 0, "filling the table: " + t.SQLErrText);
    t.disconnect();
    bench::checkpoint(path);  // both sides read the main file, not a log the filling left behind
}

// The fastest of the iterations of each side: the machine may be busy with other work.
bench::Clocks g_bare, g_layer;

void BM_BareStep(benchmark::State& state) {
    sqlite3* db = bench::program_connection(db_path());
    for (auto _ : state)
        g_bare.keep_best([&] {
            // The vectors are reserved for all rows so that their growth is not part of the bare
            // side's time.
            std::vector<std::vector<long long>> ints(kInts);
            std::vector<std::vector<double>> reals(kDecimals);
            std::vector<std::vector<std::string>> texts(kTexts + kDates);
            for (auto& v : ints) v.reserve(kRows);
            for (auto& v : reals) v.reserve(kRows);
            for (auto& v : texts) v.reserve(kRows);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, kSelect, -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                int c = 0;
                // The decimals are read as doubles and the dates as text, the cheapest bare form
                // of each.
                for (int i = 0; i < kInts; ++i, ++c) ints[i].push_back(sqlite3_column_int64(st, c));
                for (int i = 0; i < kDecimals; ++i, ++c) reals[i].push_back(sqlite3_column_double(st, c));
                for (int i = 0; i < kTexts + kDates; ++i, ++c)
                    texts[i].emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                          static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            }
            sqlite3_finalize(st);
            benchmark::DoNotOptimize(texts.data());
            bench::require(texts[0].size() == kRows,
                           "the bare loop read " + std::to_string(texts[0].size()) + " rows");
        });
    sqlite3_close(db);
}

void BM_LayerStatement(benchmark::State& state) {
    rt::Transaction t;
    bench::require(t.connect("sqlite:" + db_path()) == 0, "connect: " + t.SQLErrText);
    for (auto _ : state)
        g_layer.keep_best([&] {
            std::vector<std::vector<rt::Value>> cols(kCols);
            for (auto& v : cols) v.reserve(kRows);
            // Each side prepares its statement inside the timed call, so preparation is counted on
            // both.
            rt::Statement st = t.prepare(kSelect);
            st.execute();
            while (st.next()) {
                for (int c = 0; c < kCols; ++c) cols[c].push_back(st.get(c));
            }
            benchmark::DoNotOptimize(cols.data());
            // A negative SQLCode after the loop means the statement stopped on an error, not at
            // the end of the rows.
            bench::require(cols[0].size() == kRows && t.SQLCode >= 0,
                           "the statement read " + std::to_string(cols[0].size()) + " rows: " + t.SQLErrText);
        });
}

// Each side runs five times and keep_best keeps the fastest of them.
BENCHMARK(BM_BareStep)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerStatement)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The table is built before the benchmarks start, so its filling is timed by neither side.
    build_database();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is printed only when both sides ran, as they may not when a filter picks just one;
    // its target is 2.
    if (g_bare.measured() && g_layer.measured())
        bench::print_ratio("retrieve " + std::to_string(kRows) + " rows x " + std::to_string(kCols) +
                               " columns, the SQL layer's statement against the bare sqlite3_step loop",
                           g_layer, g_bare, 2);
    // The database and its log files are removed so that the next run starts from nothing.
    std::filesystem::remove(db_path());
    std::filesystem::remove(db_path() + "-wal");
    std::filesystem::remove(db_path() + "-shm");
    return 0;
}

// Retrieve of 100,000 rows x 50 columns through the SQL layer's statement (typed values, the
// path the DataWindow retrieve uses) against a bare sqlite3_step loop that copies the same
// columns into vectors. Prints the ratio; the target is at most 2.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/sql/transaction.h"

namespace {

constexpr int kRows = 100000;
constexpr int kInts = 10, kDecimals = 10, kTexts = 20, kDates = 10;
constexpr int kCols = kInts + kDecimals + kTexts + kDates;

std::string db_path() {
    return (std::filesystem::temp_directory_path() / "quovane_bench_retrieve.db").string();
}

const char* kSelect = "select * from bench";

// Builds the table once per run.
void build_database() {
    const std::string path = db_path();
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
        ddl += c < kInts                        ? "int"
               : c < kInts + kDecimals          ? "numeric(14,4)"
               : c < kInts + kDecimals + kTexts ? "varchar(30)"
                                                : "datetime";
        ins += "?";
    }
    t.execute_immediate(ddl + ")");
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
    t.commit();
}

// The fastest of the iterations of each side: the machine may be busy with other work.
double g_bare = 1e9, g_layer = 1e9;

void BM_BareStep(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open(db_path().c_str(), &db);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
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
            for (int i = 0; i < kInts; ++i, ++c) ints[i].push_back(sqlite3_column_int64(st, c));
            for (int i = 0; i < kDecimals; ++i, ++c) reals[i].push_back(sqlite3_column_double(st, c));
            for (int i = 0; i < kTexts + kDates; ++i, ++c)
                texts[i].emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                      static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(texts.data());
        g_bare =
            std::min(g_bare, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    sqlite3_close(db);
}

void BM_LayerStatement(benchmark::State& state) {
    rt::Transaction t;
    t.connect("sqlite:" + db_path());
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::vector<std::vector<rt::Value>> cols(kCols);
        for (auto& v : cols) v.reserve(kRows);
        rt::Statement st = t.prepare(kSelect);
        st.execute();
        while (st.next()) {
            for (int c = 0; c < kCols; ++c) cols[c].push_back(st.get(c));
        }
        benchmark::DoNotOptimize(cols.data());
        g_layer =
            std::min(g_layer, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

BENCHMARK(BM_BareStep)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerStatement)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    build_database();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_bare < 1e9 && g_layer < 1e9)
        std::printf("retrieve %d rows x %d columns: layer / bare sqlite3_step = %.2f (target <= 2)\n", kRows,
                    kCols, g_layer / g_bare);
    std::filesystem::remove(db_path());
    std::filesystem::remove(db_path() + "-wal");
    std::filesystem::remove(db_path() + "-shm");
    return 0;
}

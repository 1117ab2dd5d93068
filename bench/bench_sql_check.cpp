// The cost of the database file's damage check on a file of pictures (1 GB by default; set
// QUOVANE_BENCH_CHECK_MB for another size): the check against a plain sequential read of the same
// file, both timed in this run with a warm page cache. Prints the ratio and the seconds per GB,
// which decide up to which size the launcher checks a file before opening it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/sql/integrity.h"
#include "runtime/sql/transaction.h"

namespace {

double g_read = 1e9, g_check = 1e9;

std::string db_path() {
    return (std::filesystem::temp_directory_path() / "quovane_bench_check.db").string();
}

long megabytes() {
    const char* mb = std::getenv("QUOVANE_BENCH_CHECK_MB");
    return mb ? std::max(1L, std::atol(mb)) : 1024L;
}

void remove_database() {
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(db_path() + tail);
}

// Pictures of 512 KB each, as the certificate picture table stores them, up to the size asked.
void build_database() {
    remove_database();
    rt::Transaction t;
    if (t.connect("sqlite:" + db_path()) != 0 ||
        t.execute_immediate(
            "create table pictures (k integer primary key, item_no varchar(15), pic image)") != 0) {
        std::fprintf(stderr, "%s\n", t.SQLErrText.c_str());
        std::exit(1);
    }
    const long pictures = megabytes() * 2;
    rt::Blob picture(512 * 1024);
    for (long i = 0; i < pictures; ++i) {
        for (std::size_t b = 0; b < picture.size(); b += 4096) picture[b] = static_cast<std::uint8_t>(i + b);
        if (t.execute("insert into pictures (k, item_no, pic) values (?, ?, ?)",
                      {rt::Value(static_cast<std::int32_t>(i)), rt::Value("6901234"), rt::Value(picture)}) !=
            0) {
            std::fprintf(stderr, "%s\n", t.SQLErrText.c_str());
            std::exit(1);
        }
        if (i % 64 == 63) t.commit();
    }
    t.commit();
    t.disconnect();
}

void BM_SequentialRead(benchmark::State& state) {
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::ifstream in(db_path(), std::ios::binary);
        std::size_t total = 0;
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            total += static_cast<std::size_t>(in.gcount());
        benchmark::DoNotOptimize(total);
        g_read =
            std::min(g_read, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

void BM_QuickCheck(benchmark::State& state) {
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const rt::sql::FileCheck check = rt::sql::quick_check_file(db_path());
        if (check.verdict != rt::sql::FileCheck::Verdict::Sound) state.SkipWithError(check.problem.c_str());
        g_check =
            std::min(g_check, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

BENCHMARK(BM_SequentialRead)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickCheck)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    build_database();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double gb = static_cast<double>(std::filesystem::file_size(db_path())) / (1 << 30);
    if (g_read < 1e9 && g_check < 1e9)
        std::printf("damage check of a %.2f GB file: check / sequential read = %.2f; %.2f s per GB\n", gb,
                    g_check / g_read, g_check / gb);
    remove_database();
    return 0;
}

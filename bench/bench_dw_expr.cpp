// DataWindow expressions: filter, find and sort over 100,000 rows with compiled expressions,
// against hand-written loops doing the same comparisons on the same rows in the same run.
//
// Counter "x_hand": time of the compiled expression divided by the time of the hand loop, both
// measured here. The summary printed at the end lists every ratio; the target is at most 5.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "runtime/dw/expr/expression.h"
#include "runtime/dw/expr/sort.h"

namespace {

using rt::Value;
using rt::ValueType;

// kRows sets both the size of the buffer and the bound of every loop. Row numbers handed to the
// expression API run from 1 to kRows.
constexpr long kRows = 100'000;
// Column numbers start at 1, as item() takes them. A row vector is indexed with the number minus
// one.
enum Col { ItemNo = 1, ItemName, SupcustNo, Qty, OperDate };

// Rows as a DataWindow buffer holds them: one vector of values per row.
class Buffer final : public rt::dw::Schema, public rt::dw::EvalContext {
public:
    // The seed is fixed, so every run builds the same rows. Each row holds five values in Col
    // order: a 13-digit item number starting 6900 or 7000 (the parity of one draw picks which), a
    // name with a suffix below 100, a supplier code S000 to S049, a decimal quantity, and a
    // datetime on a whole minute within the 366 days from 2024-01-01.
    Buffer() {
        std::mt19937 rng(42);
        const char* names[] = {"牛奶", "酸奶", "面包", "饼干", "矿泉水", "果汁"};
        rows_.reserve(kRows);
        for (long i = 0; i < kRows; ++i) {
            std::vector<Value> r;
            const unsigned n = rng();
            r.emplace_back(
                std::to_string(6900000000000ULL + (n % 2 ? 0 : 100000000000ULL) + rng() % 1000000000ULL));
            r.emplace_back(std::string(names[rng() % 6]) + std::to_string(rng() % 100));
            // Eight bytes hold "S", three digits and the terminator. The draw is below 50, so the
            // text is never cut short.
            char sup[8];
            std::snprintf(sup, sizeof sup, "S%03u", static_cast<unsigned>(rng() % 50));
            r.emplace_back(std::string(sup));
            r.emplace_back(rt::Decimal::from_parts(static_cast<rt::Int128>(rng() % 100000), 2));
            const rt::Date day = rt::Date{2024, 1, 1}.add_days(static_cast<std::int64_t>(rng() % 366));
            r.emplace_back(rt::DateTime{
                day, rt::Time{static_cast<int>(rng() % 24), static_cast<int>(rng() % 60), 0, 0}});
            rows_.push_back(std::move(r));
        }
    }

    // compile() uses this to turn a column name into its number and type. An unknown name returns
    // the NameInfo as default-constructed, with no column set.
    rt::dw::NameInfo resolve(std::string_view name) const override {
        // The map is built once, on the first call. Its keys view string literals, so they stay
        // valid.
        static const std::map<std::string_view, std::pair<int, ValueType>> cols = {
            {"item_no", {ItemNo, ValueType::String}},
            {"item_name", {ItemName, ValueType::String}},
            {"supcust_no", {SupcustNo, ValueType::String}},
            {"qty", {Qty, ValueType::Decimal}},
            {"oper_date", {OperDate, ValueType::DateTime}}};
        rt::dw::NameInfo info;
        if (auto it = cols.find(name); it != cols.end()) {
            info.kind = rt::dw::NameInfo::Kind::Column;
            info.column = it->second.first;
            info.type = it->second.second;
        }
        return info;
    }
    // Every column number resolves to an empty NameInfo, so expressions here can name columns only
    // by name.
    rt::dw::NameInfo resolve_number(int) const override { return {}; }

    long row_count() const override { return static_cast<long>(rows_.size()); }
    // row and column count from 1, as EvalContext passes them. There is no bounds check: row 0 or
    // a row past kRows is out of range.
    const Value& item(long row, int column) const override {
        return rows_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
    }
    // Takes a 0-based index, unlike item(). The hand loops call it so they need not convert.
    const std::vector<Value>& row(std::size_t i) const { return rows_[i]; }

private:
    std::vector<std::vector<Value>> rows_;
};

// The buffer is built on the first call. main() makes that call before any benchmark runs, so
// building the rows is never timed.
const Buffer& buffer() {
    static const Buffer b;
    return b;
}

// A failed compile prints the expression and its error, then aborts the whole run.
rt::dw::Expression compiled(const char* text) {
    auto c = rt::dw::Expression::compile(text, buffer());
    if (!c) {
        std::fprintf(stderr, "%s: %s\n", text, c.error().text().c_str());
        std::abort();
    }
    return *c;
}

// Keeps each 1-based row for which test() gives True. Every other Tri result is left out; the hand
// loops match this by skipping null values.
std::vector<long> filter(const rt::dw::Expression& e) {
    std::vector<long> out;
    const Buffer& b = buffer();
    for (long r = 1; r <= kRows; ++r)
        if (e.test(b, r) == rt::Tri::True) out.push_back(r);
    return out;
}

// The hand-written loops, with the null checks a buffer of nullable values needs.
std::vector<long> hand_string_equal() {
    std::vector<long> out;
    const Buffer& b = buffer();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRows); ++i) {
        const Value& v = b.row(i)[SupcustNo - 1];
        if (!v.is_null() && v.as_string() == "S017") out.push_back(static_cast<long>(i) + 1);
    }
    return out;
}

std::vector<long> hand_date_range() {
    // The upper bound is exclusive, as `<` is in the expression, so the range is all of March
    // 2024.
    const rt::DateTime lo{rt::Date{2024, 3, 1}, rt::Time{}}, hi{rt::Date{2024, 4, 1}, rt::Time{}};
    std::vector<long> out;
    const Buffer& b = buffer();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRows); ++i) {
        const Value& v = b.row(i)[OperDate - 1];
        if (!v.is_null() && v.as_datetime() >= lo && v.as_datetime() < hi)
            out.push_back(static_cast<long>(i) + 1);
    }
    return out;
}

std::vector<long> hand_like() {
    std::vector<long> out;
    const Buffer& b = buffer();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRows); ++i) {
        const Value& v = b.row(i)[ItemNo - 1];
        if (!v.is_null() && v.as_string().find("69") != std::string::npos)
            out.push_back(static_cast<long>(i) + 1);
    }
    return out;
}

// Returns the first matching row (1-based), or 0 when no row matches. measure() compares this
// result with e.find(), so the two must agree on both cases.
long hand_find(const std::string& key) {
    const Buffer& b = buffer();
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRows); ++i) {
        const Value& v = b.row(i)[ItemNo - 1];
        if (!v.is_null() && v.as_string() == key) return static_cast<long>(i) + 1;
    }
    return 0;
}

// Orders rows by supplier ascending, then by quantity descending. stable_sort keeps rows whose
// keys are equal in row order, so order() must break ties the same way for measure() to accept it.
std::vector<long> hand_sort() {
    const Buffer& b = buffer();
    std::vector<long> idx(static_cast<std::size_t>(kRows));
    std::iota(idx.begin(), idx.end(), 1L);
    std::stable_sort(idx.begin(), idx.end(), [&](long x, long y) {
        const auto& rx = b.row(static_cast<std::size_t>(x - 1));
        const auto& ry = b.row(static_cast<std::size_t>(y - 1));
        const int c = rx[SupcustNo - 1].as_string().compare(ry[SupcustNo - 1].as_string());
        if (c != 0) return c < 0;
        return rx[Qty - 1].as_decimal() > ry[Qty - 1].as_decimal();
    });
    return idx;
}

// Wall time of reps calls. DoNotOptimize stops the compiler from discarding each result.
template <class F>
double seconds(int reps, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// measure() writes one ratio per name and main() prints them after all benchmarks. std::map prints
// them sorted by name.
std::map<std::string, double>& ratios() {
    static std::map<std::string, double> r;
    return r;
}

// Runs `work` under the benchmark loop, then times it against `hand` and records the ratio.
template <class Work, class Hand>
void measure(benchmark::State& state, const char* name, Work&& work, Hand&& hand, int reps) {
    // Checks the results first. On a mismatch the benchmark is skipped and no ratio is recorded,
    // so the summary leaves it out.
    if (work() != hand()) {
        state.SkipWithError("the expression and the hand loop disagree");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(work());
    // Times both sides separately from the framework's loop, with the same number of reps. For
    // example, 0.40 s against 0.10 s records 4.0, which is within the target of 5.
    const double w = seconds(reps, work);
    const double h = seconds(reps, hand);
    state.counters["x_hand"] = w / h;
    ratios()[name] = w / h;
}

void BM_FilterStringEqual(benchmark::State& state) {
    const auto e = compiled("supcust_no = 'S017'");
    measure(
        state, "filter, string equality", [&] { return filter(e); }, hand_string_equal, 20);
}
BENCHMARK(BM_FilterStringEqual)->Unit(benchmark::kMillisecond);

void BM_FilterDateRange(benchmark::State& state) {
    const auto e = compiled("oper_date >= datetime('2024-03-01') and oper_date < datetime('2024-04-01')");
    measure(
        state, "filter, date range", [&] { return filter(e); }, hand_date_range, 20);
}
BENCHMARK(BM_FilterDateRange)->Unit(benchmark::kMillisecond);

void BM_FilterLike(benchmark::State& state) {
    const auto e = compiled("item_no like '%69%'");
    measure(
        state, "filter, like", [&] { return filter(e); }, hand_like, 20);
}
BENCHMARK(BM_FilterLike)->Unit(benchmark::kMillisecond);

void BM_FindNearTheEnd(benchmark::State& state) {
    // Takes the key from row 99,990, so both searches scan nearly every row. If an earlier row has
    // the same number, both stop there and still agree.
    const std::string key = buffer().item(kRows - 10, ItemNo).as_string();
    // The key contains only digits, so it can go inside the quotes without escaping.
    const auto e = compiled(("item_no = '" + key + "'").c_str());
    measure(
        state, "find, string equality", [&] { return e.find(buffer(), 1, kRows); },
        [&] { return hand_find(key); }, 20);
}
BENCHMARK(BM_FindNearTheEnd)->Unit(benchmark::kMillisecond);

void BM_SortTwoKeys(benchmark::State& state) {
    // A means ascending and D descending, matching hand_sort. The parse result is used without a
    // check.
    const auto keys = rt::dw::SortKeys::parse("supcust_no A, qty D", buffer());
    measure(
        state, "sort, string and decimal keys", [&] { return keys->order(buffer()); }, hand_sort, 3);
}
BENCHMARK(BM_SortTwoKeys)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    buffer();  // build the rows before timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after the framework has shut down, so the summary comes after all benchmark output.
    std::printf("\ncompiled expression / hand loop over %ld rows (target: at most 5):\n", kRows);
    for (const auto& [name, r] : ratios()) std::printf("  %-32s %5.2fx\n", name.c_str(), r);
    return 0;
}

// Growth of the text readers with their input: Modify texts of many create, assignment and destroy
// statements, and the dialect translator on a SELECT of many columns or many convert() calls.
//
// Counter "ratio" is the processor time for the large input divided by that for the small one, both
// measured in this run; input that grows eight times should take at most ten times as long.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench/measure.h"
#include "runtime/dw/model/definition.h"
#include "runtime/sql/dialect.h"

namespace {

const char* const kBase =
    "release 10;\ndatawindow(units=0 processing=1 )\nheader(height=72 )\ndetail(height=72 )\n"
    "table(column=(type=char(10) updatewhereclause=yes name=c1 dbname=\"t.c1\" )\n"
    " retrieve=\"SELECT t.c1 FROM t\" )\n"
    "column(band=detail id=1 x=\"10\" y=\"4\" height=\"64\" width=\"290\" name=c1 )\n";

std::string text_object(int i, const char* lead) {
    const std::string n = std::to_string(i);
    return std::string(lead) + "text(band=header alignment=\"2\" text=\"标题 " + n + "\" x=\"" + n +
           "\" y=\"8\" height=\"56\" width=\"290\" name=t" + n + " font.face=\"宋体\" )\n";
}

std::string definition_with_texts(int n) {
    std::string t = kBase;
    for (int i = 1; i <= n; ++i) t += text_object(i, "");
    return t;
}

std::string creates(int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += text_object(i, "create ");
    return t;
}

std::string assignments(int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += "t" + std::to_string(i) + ".X='" + std::to_string(i + 7) + "' ";
    return t;
}

std::string destroys(int n) {
    std::string t;
    for (int i = 1; i <= n; ++i) t += "destroy t" + std::to_string(i) + " ";
    return t;
}

std::string wide_select(int n) {
    std::string t = "SELECT ";
    for (int i = 1; i <= n; ++i)
        t += (i > 1 ? ", " : "") + std::string("dbo.[t].[c") + std::to_string(i) + "]";
    return t + " FROM dbo.[t] WHERE [t].[c1] = N'x'";
}

std::string converts(int n) {
    std::string t = "SELECT ";
    for (int i = 1; i <= n; ++i)
        t += (i > 1 ? ", " : "") + std::string("a") + std::to_string(i) + " = convert(varchar(10), c" +
             std::to_string(i) + ", 120) + 'x'";
    return t + " FROM t";
}

// Best of five runs of `work`, each after an untimed `setup`.
double best(const std::function<void()>& setup, const std::function<void()>& work) {
    double b = 1e300;
    for (int i = 0; i < 5; ++i) {
        setup();
        const double start = bench::cpu_seconds();
        work();
        b = std::min(b, bench::cpu_seconds() - start);
    }
    return b;
}

// Times the small and the large case. The large one runs once first, untimed, so that the memory
// allocator has grown to its size before either is measured (otherwise the first, small case
// pays for fresh pages and the ratio says more about the allocator than about the code).
void report(benchmark::State& state, const std::function<void()>& setup_small,
            const std::function<void()>& small, const std::function<void()>& setup_large,
            const std::function<void()>& large) {
    setup_large();
    large();
    const double s = best(setup_small, small);
    const double l = best(setup_large, large);
    state.counters["small_s"] = s;
    state.counters["large_s"] = l;
    state.counters["ratio"] = l / s;
}

// Modify texts `small` and `large` over fresh copies of their definitions.
void report_modify(benchmark::State& state, const std::string& small_definition, const std::string& small,
                   const std::string& large_definition, const std::string& large) {
    const rt::dw::Definition small_base = rt::dw::Definition::parse(small_definition).definition;
    const rt::dw::Definition large_base = rt::dw::Definition::parse(large_definition).definition;
    rt::dw::Definition d;
    auto run = [&](const std::string& text) {
        const std::string err = d.modify(text);
        if (!err.empty()) throw std::runtime_error(err);
    };
    report(
        state, [&] { d = small_base; }, [&] { run(small); }, [&] { d = large_base; }, [&] { run(large); });
}

void BM_ModifyCreates_500_vs_4000(benchmark::State& state) {
    for (auto _ : state) report_modify(state, kBase, creates(500), kBase, creates(4000));
}
BENCHMARK(BM_ModifyCreates_500_vs_4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ModifyAssignments_500_vs_4000(benchmark::State& state) {
    for (auto _ : state)
        report_modify(state, definition_with_texts(500), assignments(500), definition_with_texts(4000),
                      assignments(4000));
}
BENCHMARK(BM_ModifyAssignments_500_vs_4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ModifyDestroys_500_vs_4000(benchmark::State& state) {
    for (auto _ : state)
        report_modify(state, definition_with_texts(500), destroys(500), definition_with_texts(4000),
                      destroys(4000));
}
BENCHMARK(BM_ModifyDestroys_500_vs_4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParseDefinition_500_vs_4000(benchmark::State& state) {
    const std::string small = definition_with_texts(500), large = definition_with_texts(4000);
    auto parse = [](const std::string& text) {
        if (!rt::dw::Definition::parse(text).ok()) throw std::runtime_error("fixture does not parse");
    };
    for (auto _ : state)
        report(
            state, [] {}, [&] { parse(small); }, [] {}, [&] { parse(large); });
}
BENCHMARK(BM_ParseDefinition_500_vs_4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void translate(const std::string& sql) {
    const rt::sql::Translation t = rt::sql::translate_to_sqlite(sql);
    if (!t.ok) throw std::runtime_error(t.error);
}

void BM_TranslateColumns_1000_vs_8000(benchmark::State& state) {
    const std::string small = wide_select(1000), large = wide_select(8000);
    for (auto _ : state)
        report(
            state, [] {}, [&] { translate(small); }, [] {}, [&] { translate(large); });
}
BENCHMARK(BM_TranslateColumns_1000_vs_8000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TranslateConverts_1000_vs_8000(benchmark::State& state) {
    const std::string small = converts(1000), large = converts(8000);
    for (auto _ : state)
        report(
            state, [] {}, [&] { translate(small); }, [] {}, [&] { translate(large); });
}
BENCHMARK(BM_TranslateConverts_1000_vs_8000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Fuzz runs for the SQL dialect translation and the expression language's arithmetic: mutated and
// truncated statement texts and expressions that must never crash or read freed memory (build with
// ./test.sh --sanitize to have AddressSanitizer watch), and exact arithmetic that must never give a
// wrong number. The translation speed is reported against a byte scan of the same texts.
//
// Counters: "x_scan" is the translation time divided by the time of a byte scan, both measured in
// this run; "rounds" the fuzz inputs tried.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>

#include "runtime/dw/expr/expression.h"
#include "runtime/sql/dialect.h"
#include "runtime/value/value.h"

namespace {

const std::string kStatements[] = {
    "SELECT TOP 5 name = rtrim(item_name) + '-' + convert(varchar(10), oper_date, 120) FROM "
    "dbo.[sp_t_item_info] "
    "WHERE isnull(approve_flag, '0') = '0' AND left(item_no, 2) = ?",
    "CREATE TABLE [t] ([flow_id] [int] IDENTITY (1, 1) NOT NULL , [d] [datetime] NULL DEFAULT (getdate()) , "
    "CONSTRAINT [PK_t] PRIMARY KEY CLUSTERED ([flow_id]) ON [PRIMARY]) ON [PRIMARY]",
    "UPDATE t SET a = dateadd(day, 1, b) FROM t WHERE datediff(dd, b, getdate()) > 3",
    "DELETE t WHERE k IN (SELECT k FROM u WHERE object_id('x') IS NOT NULL)",
    "t convert(, 1)",
};

std::size_t scan(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (c == '(' || c == '\'' || c == '+');
    return n;
}

std::string mutate(std::mt19937& rng, const std::string& src, const std::string& alphabet) {
    std::string text = src.substr(0, rng() % (src.size() + 1));
    for (int e = static_cast<int>(rng() % 8); e > 0 && !text.empty(); --e) {
        const std::size_t at = rng() % text.size();
        switch (rng() % 3) {
            case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            default: text.erase(at, 1 + rng() % 8); break;
        }
    }
    return text;
}

void BM_Translate(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& s : kStatements) benchmark::DoNotOptimize(rt::sql::translate_to_sqlite(s));
    const auto time = [](auto&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 2000; ++i) f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const double work = time([] {
        for (const std::string& s : kStatements) benchmark::DoNotOptimize(rt::sql::translate_to_sqlite(s));
    });
    const double base = time([] {
        for (const std::string& s : kStatements) benchmark::DoNotOptimize(scan(s));
    });
    state.counters["x_scan"] = work / base;
}
BENCHMARK(BM_Translate);

void BM_FuzzTranslate(benchmark::State& state) {
    const std::string alphabet = "()[],.;'\"+-=*@#: \tabcdlrtxy019_";
    std::mt19937 rng(static_cast<unsigned>(state.range(0)));
    std::int64_t rounds = 0;
    for (auto _ : state) {
        const std::string text = mutate(rng, kStatements[rng() % std::size(kStatements)], alphabet);
        benchmark::DoNotOptimize(rt::sql::translate_to_sqlite(text));
        benchmark::DoNotOptimize(rt::sql::translate_to_sqlite(text, rt::sql::SqliteTarget::OdbcDriver));
        ++rounds;
    }
    state.counters["rounds"] = static_cast<double>(rounds);
}
BENCHMARK(BM_FuzzTranslate)->Arg(1)->Arg(2)->Iterations(200000);

// Exact arithmetic near the 128-bit limit: a result is either null or agrees with the double
// computation in sign and rough size, never a wrapped or pinned number.
void BM_FuzzArithmetic(benchmark::State& state) {
    std::mt19937_64 rng(static_cast<unsigned>(state.range(0)));
    std::int64_t rounds = 0;
    const auto random_value = [&] {
        std::string digits = (rng() % 2) ? "-" : "";
        const int n = 1 + static_cast<int>(rng() % 39);
        for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + rng() % 10);
        if (rng() % 3 == 0) digits += "." + std::to_string(rng() % 10000);
        return rt::Value(rt::Decimal::parse(digits).value_or(rt::Decimal(1)));
    };
    for (auto _ : state) {
        const rt::Value a = random_value(), b = random_value();
        const rt::Value results[] = {rt::add(a, b), rt::subtract(a, b), rt::multiply(a, b), rt::divide(a, b),
                                     rt::power(a, rt::Value(std::int32_t{3}))};
        const double da = *a.to_double(), db = *b.to_double();
        const double expected[] = {da + db, da - db, da * db, da / db, da * da * da};
        for (std::size_t i = 0; i < std::size(results); ++i) {
            if (results[i].is_null()) continue;
            const double got = *results[i].to_double();
            const double want = expected[i];
            const double scale = std::max({1.0, std::abs(want), std::abs(da) + std::abs(db)});
            if (std::abs(got - want) > 1e-6 * scale)
                state.SkipWithError("exact arithmetic gave a wrong number");
        }
        ++rounds;
    }
    state.counters["rounds"] = static_cast<double>(rounds);
}
BENCHMARK(BM_FuzzArithmetic)->Arg(1)->Arg(2)->Iterations(200000);

// No columns and no rows: expressions of literals only.
struct Empty final : rt::dw::Schema, rt::dw::EvalContext {
    rt::dw::NameInfo resolve(std::string_view) const override { return {}; }
    rt::dw::NameInfo resolve_number(int) const override { return {}; }
    long row_count() const override { return 0; }
    const rt::Value& item(long, int) const override { return none; }
    rt::Value none;
};

// Expressions of the language built from a few pieces, compiled and evaluated without a row.
void BM_FuzzExpression(benchmark::State& state) {
    const Empty empty;
    const std::string pieces[] = {
        "(0 - 10000000000000)", "^",      "3",    "-",    "1", "*",     "/", "+", "(", ")",
        "99999999999999999999", "0.0001", "abs(", "mod(", ",", "round("};
    std::mt19937 rng(static_cast<unsigned>(state.range(0)));
    std::int64_t rounds = 0;
    for (auto _ : state) {
        std::string text;
        for (int n = 1 + static_cast<int>(rng() % 12); n > 0; --n)
            text += pieces[rng() % std::size(pieces)] + " ";
        const auto compiled = rt::dw::Expression::compile(text, empty);
        if (compiled) benchmark::DoNotOptimize(compiled->evaluate(empty, 0));
        ++rounds;
    }
    state.counters["rounds"] = static_cast<double>(rounds);
}
BENCHMARK(BM_FuzzExpression)->Arg(1)->Iterations(100000);

}  // namespace

BENCHMARK_MAIN();

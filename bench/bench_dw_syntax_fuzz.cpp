// DataWindow syntax: parsing and Modify speed against a plain scan of the same text, and a long
// fuzz run (random and truncated definition and Modify texts) that must never crash.
//
// Counters: "x_scan" is the time of the measured work divided by the time of a byte scan over the
// same text, both measured in this run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>

#include "runtime/dw/model/definition.h"
#include "runtime/dw/syntax/parser.h"

namespace {

// A grid definition with `columns` columns, each with a heading and a column object.
std::string grid_definition(int columns) {
    // For columns = 2 the text declares table columns c1 and c2 with one retrieval argument as_a,
    // then headings and detail columns at x = 10 + 300·i, that is c1 at 310 and c2 at 610.
    std::string t =
        "release 10;\ndatawindow(units=0 processing=1 print.margin.top=96 grid.lines=0 )\n"
        "header(height=72 color=\"536870912\" )\ndetail(height=72 color=\"536870912\" )\ntable(";
    for (int i = 1; i <= columns; ++i)
        t += "column=(type=char(30) updatewhereclause=yes name=c" + std::to_string(i) + " dbname=\"t.c" +
             std::to_string(i) + "\" )\n ";
    t += "retrieve=\"SELECT * FROM t WHERE a = :as_a\" update=\"t\" updatewhere=0 updatekeyinplace=no "
         "arguments=((\"as_a\", string)) )\n";
    for (int i = 1; i <= columns; ++i) {
        const std::string n = "c" + std::to_string(i);
        const std::string x = std::to_string(10 + 300 * i);
        // The heading text nests quotes escaped with a tilde, so every heading takes the parser
        // through an escaped quote inside a quoted value.
        t += "text(band=header alignment=\"2\" text=\"标题 ~\"" + n +
             "~\"\" border=\"6\" color=\"33554432\" x=\"" + x +
             "\" y=\"8\" height=\"56\" width=\"290\" name=" + n +
             "_t font.face=\"宋体\" font.height=\"-9\" font.weight=\"400\" background.mode=\"1\" )\n";
        // Every column carries a visible expression built around isnull of its own name, which
        // gives the parser one expression per column to read.
        t += "column(band=detail id=" + std::to_string(i) +
             " alignment=\"0\" tabsequence=0 border=\"0\" color=\"33554432\" x=\"" + x +
             "\" y=\"4\" height=\"64\" width=\"290\" format=\"[general]\" name=" + n +
             " edit.limit=30 font.face=\"宋体\" font.height=\"-9\" visible=\"1~tif(isnull(" + n +
             "), 0, 1)\" )\n";
    }
    return t;
}

// The column layout text a sheet applies: seven assignments per column.
std::string layout_text(int columns) {
    // For column i the new X is 20 + 300·i, so c1 moves from 310 to 320 and its width goes from
    // 290 to 280. At 50 columns the text holds 350 assignments.
    std::string t;
    for (int i = 1; i <= columns; ++i) {
        const std::string n = "c" + std::to_string(i);
        const std::string x = std::to_string(20 + 300 * i);
        t += n + ".Visible=1 " + n + "_t.Visible=1 " + n + ".X=" + x + " " + n + ".Width=280 " + n +
             "_t.X=" + x + " " + n + "_t.Width=280 " + n + "_t.Text='列 " + n + "' ";
    }
    return t;
}

// Counts the bytes that are '(', '=' or '"'. Returning the count keeps the loop from being
// optimised away, so it serves as the cost of one plain pass over the text.
std::size_t scan(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += (c == '(' || c == '=' || c == '"');
    return n;
}

// Returns the total time of `reps` calls, not the best one; both sides of x_scan use the same 20
// repetitions, so the totals compare directly.
template <class F>
double seconds(int reps, F&& f) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ParseDefinition(benchmark::State& state) {
    const std::string text = grid_definition(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        rt::dw::LoadResult r = rt::dw::Definition::parse(text);
        benchmark::DoNotOptimize(r);
    }
    // These extra timings come after the state loop, so they add to neither the reported time nor
    // the iteration count.
    const double work = seconds(20, [&] { benchmark::DoNotOptimize(rt::dw::Definition::parse(text)); });
    const double base = seconds(20, [&] { benchmark::DoNotOptimize(scan(text)); });
    state.counters["x_scan"] = work / base;
    // Bytes per iteration times iterations gives the throughput the benchmark reports for the
    // parse.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseDefinition)->Arg(50)->Arg(200);

void BM_ModifyLayout(benchmark::State& state) {
    const int columns = static_cast<int>(state.range(0));
    // The parse result is not checked here; the grid text is built by this file and is taken to
    // parse.
    const rt::dw::Definition base_definition = rt::dw::Definition::parse(grid_definition(columns)).definition;
    const std::string text = layout_text(columns);
    // d is reused across iterations, so every call after the first applies the same assignments to
    // a definition that already carries them.
    rt::dw::Definition d = base_definition;
    for (auto _ : state) benchmark::DoNotOptimize(d.modify_layout(text));
    const double work = seconds(20, [&] { benchmark::DoNotOptimize(d.modify_layout(text)); });
    const double base = seconds(20, [&] { benchmark::DoNotOptimize(scan(text)); });
    state.counters["x_scan"] = work / base;
}
BENCHMARK(BM_ModifyLayout)->Arg(50);

void BM_DescribeObjects(benchmark::State& state) {
    // One describe call asks for four properties at once: the object list, a column's x, a
    // heading's text and a column's type.
    const rt::dw::Definition d = rt::dw::Definition::parse(grid_definition(50)).definition;
    for (auto _ : state)
        benchmark::DoNotOptimize(d.describe("datawindow.objects c25.x c25_t.text c25.coltype"));
}
BENCHMARK(BM_DescribeObjects);

// Long fuzz run: mutated and truncated texts through every parser and the model.
void BM_Fuzz(benchmark::State& state) {
    // The four seed texts cover a whole definition, a layout text, and create and destroy
    // statements plus describe-style queries, so mutations reach each entry point with text shaped
    // for it.
    const std::string sources[] = {
        grid_definition(5),
        layout_text(5),
        "create compute(band=header alignment=\"1\" expression=\"Case ( "
        "lower(describe('datawindow.table.sort')) "
        "when 'c1 a' then 'x'  when 'c1 d' then 'y' else '')\" x=\"310\" y=\"10\" height=\"64\" "
        "width=\"290\" "
        "name= zelmo_sort_a font.face=\"Wingdings\" )  destroy zelmo_sort_a DataWindow.Header.1.Height=5",
        "evaluate('lookupdisplay(c1)', 1) datawindow.objects c1.x DataWindow.Print.Preview.Zoom",
    };
    // Mutations draw from this set of syntax characters, whitespace and a few letters and digits,
    // so edits tend to land on tokens the parsers care about.
    const std::string alphabet = "()=~'\" \t\n.,abcxyz019_-#$";
    const rt::dw::Definition base = rt::dw::Definition::parse(grid_definition(5)).definition;
    // The seed is the benchmark argument, so the runs with arguments 1 and 2 repeat the same text
    // sequences every time.
    std::mt19937 rng(static_cast<unsigned>(state.range(0)));
    std::int64_t rounds = 0;
    for (auto _ : state) {
        const std::string& src = sources[rng() % std::size(sources)];
        // The cut length runs from 0 to the full size, so the text can be empty; an empty text
        // skips the edit loop.
        std::string text = src.substr(0, rng() % (src.size() + 1));
        // Up to seven edits. The loop stops early once erasing has emptied the text, because the
        // position below is taken modulo its size.
        for (int e = static_cast<int>(rng() % 8); e > 0 && !text.empty(); --e) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 3) {
                case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                // Erases from 1 to 8 characters; std::string::erase stops at the end of the text
                // when fewer remain.
                default: text.erase(at, 1 + rng() % 8); break;
            }
        }
        rt::dw::LoadResult r = rt::dw::Definition::parse(text);
        // Any text that parses must give back syntax that parses again; a failure marks the
        // benchmark with an error.
        if (r.ok()) {
            rt::dw::LoadResult again = rt::dw::Definition::parse(r.definition.syntax());
            if (!again.ok()) state.SkipWithError("the syntax of a parsed text does not parse");
        }
        // Each round starts from a fresh copy of the 5-column definition, so edits made by earlier
        // rounds do not build up.
        rt::dw::Definition d = base;
        benchmark::DoNotOptimize(d.modify(text));
        benchmark::DoNotOptimize(d.modify_layout(text));
        benchmark::DoNotOptimize(d.describe(text));
        ++rounds;
    }
    state.counters["rounds"] = static_cast<double>(rounds);
}
// 200,000 fixed rounds for each of the two seeds.
BENCHMARK(BM_Fuzz)->Arg(1)->Arg(2)->Iterations(200000);

}  // namespace

BENCHMARK_MAIN();

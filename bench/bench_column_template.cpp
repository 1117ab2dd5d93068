// Building a column layout template from a list definition of 99 columns with headings (the most
// a template holds), progress display included (offscreen), against the bare work underneath it:
// the same DELETE and 99 prepared INSERTs of the same rows through sqlite3 in one transaction.
// Both run on a database file, the bare side on a connection opened as the program opens its own.
// Prints the ratio on wall and processor time; the target is at most 5.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "bench/peer.h"
#include "host/host_context.h"
#include "report/designer/template_builder.h"
#include "report/designer/template_repository.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "shell/module_ddl.h"

namespace {

constexpr int kColumns = 99;

// The benchmarks and main() all use this one fixed file: main() creates the module's tables in it
// before any benchmark runs.
std::string db_path() {
    return (std::filesystem::temp_directory_path() / "quovane_bench_template.db").string();
}

// Removes the database and the files SQLite may leave beside it (write-ahead log, shared memory,
// rollback journal), so a run starts from a new file and leaves none behind.
void remove_db() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(db_path() + suffix);
}

// A list of 99 columns, each with its heading, laid out left to right.
std::string definition() {
    // `table` collects the column declarations and `objects` the heading text and detail column of
    // each. Column c starts at x = 10 + (c − 1) × 210; col_3, for example, sits at 430, so the
    // 200-wide columns leave 10 units between them.
    std::string table = "table(", objects;
    for (int c = 1; c <= kColumns; ++c) {
        const std::string n = "col_" + std::to_string(c);
        const std::string x = std::to_string(10 + (c - 1) * 210);
        table += "column=(type=char(20) name=" + n + " dbname=\"g." + n + "\" ) ";
        objects += "text(band=header text=\"栏目" + std::to_string(c) + ":件\" x=\"" + x +
                   "\" y=\"8\" height=\"56\" width=\"200\" name=" + n +
                   "_t font.face=\"宋体\" font.height=\"-9\" )\n";
        objects += "column(band=detail id=" + std::to_string(c) + " x=\"" + x +
                   "\" y=\"4\" height=\"64\" width=\"200\" name=" + n +
                   " font.face=\"宋体\" font.height=\"-9\" )\n";
    }
    return "release 10;\ndatawindow(units=0 processing=1 )\nheader(height=80 )\ndetail(height=80 )\n" +
           table + "retrieve=\"SELECT * FROM g\" )\n" + objects;
}

// The definition text is built once, on the first call, and the lookup gives it only for
// d_bench_list; any other name finds nothing.
rt::dw::Library library() {
    static const std::string text = definition();
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name != "d_bench_list") return std::nullopt;
        return text;
    });
}

// Both benchmarks use the same request, so the bare side's DELETE and INSERTs work on the same
// template as the build.
const designer::BuildRequest kRequest{rt::String("商品档案"), rt::String("默认"), rt::String("d_bench_list"),
                                      rt::String("商品档案")};

// The fastest iteration of each side: the machine may be busy with other work.
bench::Clocks g_bare, g_build;

void BM_BareInserts(benchmark::State& state) {
    // The rows the build writes, computed once outside the timing.
    std::vector<sheets::ColumnLayoutRow> rows;
    {
        rt::dw::DataWindow dw(library());
        dw.SetDataObject("d_bench_list");
        // The only service given is pub_u_func::pub_f_compress_str; the other three are null.
        const designer::HostServices same{nullptr, nullptr, nullptr, &pub_u_func::pub_f_compress_str};
        // One row for each column, col_1 to col_99, numbered 1 to 99.
        for (int c = 1; c <= kColumns; ++c)
            rows.push_back(designer::template_row(dw, "col_" + std::to_string(c), c, kRequest, same));
    }
    sqlite3* db = bench::program_connection(db_path());
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a binding does not depend
    // on the string outliving it.
    const auto text = [](sqlite3_stmt* st, int i, const rt::String& s) {
        sqlite3_bind_text(st, i, s.str().data(), static_cast<int>(s.str().size()), SQLITE_TRANSIENT);
    };
    for (auto _ : state)
        g_bare.keep_best([&] {
            bench::require(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK, "bare: BEGIN");
            sqlite3_stmt* del = nullptr;
            sqlite3_prepare_v2(
                db, "DELETE FROM sp_t_sys_sheet_detail_info WHERE main_name = ? AND template_name = ?", -1,
                &del, nullptr);
            text(del, 1, kRequest.main_name);
            text(del, 2, kRequest.template_name);
            // Each iteration first clears the template's rows, so every iteration inserts into the
            // same table contents rather than on top of the last one's rows.
            bench::require(sqlite3_step(del) == SQLITE_DONE,
                           std::string("bare DELETE: ") + sqlite3_errmsg(db));
            sqlite3_finalize(del);
            sqlite3_stmt* ins = nullptr;
            sqlite3_prepare_v2(
                db,
                "INSERT INTO sp_t_sys_sheet_detail_info (template_name, main_name, dw_name, title_label, "
                "column_code, head_name, head_code, print_flag, display_flag, order_no, masterdetail_flag, "
                "modify_flag, type_flag, x, y, width, height, font, fontsize, other_property, oper_id) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                -1, &ins, nullptr);
            for (const sheets::ColumnLayoutRow& r : rows) {
                int i = 0;
                // Nine texts take placeholders 1 to 9, order_no takes 10 as an integer, and eleven
                // more texts take 11 to 21: the 21 columns of the INSERT.
                for (const rt::String* s :
                     {&r.template_name, &r.main_name, &r.dw_name, &r.title_label, &r.column_code,
                      &r.head_name, &r.head_code, &r.print_flag, &r.display_flag})
                    text(ins, ++i, *s);
                // order_no is held as text and converted here; std::stoi throws on a value that is
                // not a number.
                sqlite3_bind_int(ins, ++i, std::stoi(r.order_no.str()));
                for (const rt::String* s :
                     {&r.masterdetail_flag, &r.modify_flag, &r.type_flag, &r.x, &r.y, &r.width, &r.height,
                      &r.font, &r.fontsize, &r.other_property, &r.oper_id})
                    text(ins, ++i, *s);
                bench::require(sqlite3_step(ins) == SQLITE_DONE,
                               std::string("bare INSERT: ") + sqlite3_errmsg(db));
                // Resetting lets the one prepared INSERT run again for the next row, whose binds
                // replace these.
                sqlite3_reset(ins);
            }
            sqlite3_finalize(ins);
            bench::require(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK,
                           "bare: COMMIT");
        });
    sqlite3_close(db);
}

// Each timed iteration builds the template with a new DataWindow and repository on the program's
// own connection type, with the progress display coming from the host context.
void BM_BuildTemplate(benchmark::State& state) {
    rt::ScriptedDialogs dialogs;
    rt::AppContext app(dialogs);
    rt::Transaction sqlca;
    bench::require(sqlca.connect("sqlite:" + db_path()) == 0, "connect: " + sqlca.SQLErrText);
    host::Context host(sqlca, app);
    const designer::HostServices services = designer::host_services(host.gfunc);  // the real progress display
    long written = 0;
    for (auto _ : state) {
        g_build.keep_best([&] {
            rt::dw::DataWindow ld_dw(library());
            designer::TemplateRepository repository(sqlca);
            written = designer::build_template(ld_dw, repository, kRequest, services).rows_written;
        });
        // The row count is checked outside keep_best, so the check is not timed.
        bench::require(written == kColumns, "the build wrote " + std::to_string(written) + " of " +
                                                std::to_string(kColumns) + " rows");
    }
}

BENCHMARK(BM_BareInserts)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildTemplate)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before the QApplication is made, so the progress display needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    // Clears any file an earlier run left.
    remove_db();
    {
        rt::Transaction t;
        if (t.connect("sqlite:" + db_path()) != 0) {
            std::fprintf(stderr, "%s\n", t.SQLErrText.c_str());
            return 1;
        }
        // The module's tables are created through the program's own transaction; this connection
        // goes out of scope before the benchmarks open theirs. Each DDL statement's result goes
        // unchecked.
        for (const ModuleTableDdl& d : kModuleTableDdl) t.execute_immediate(d.ddl);
        t.commit();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is printed only when both sides ran, as they may not when a benchmark filter
    // selects just one; 5 is the target passed to print_ratio.
    if (g_bare.measured() && g_build.measured())
        bench::print_ratio("template of " + std::to_string(kColumns) + " columns, build against bare inserts",
                           g_build, g_bare, 5);
    // The database files are removed again once the ratio is printed.
    remove_db();
    return 0;
}

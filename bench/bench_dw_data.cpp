// DataWindow retrieve and update against bare SQL in the same run.
//
//   retrieve: 100,000 rows x 50 columns into a DataWindow vs. a bare statement loop that copies the
//             same values into vectors (target: at most 2x), and vs. a bare read-only sqlite3_step
//             loop that reads every value and keeps nothing (target: at most 1.2x);
//   filter, sort, find: over the 100,000 retrieved rows vs. hand-written loops doing the same
//             comparisons on the same values held as rows of Values (target: at most 3x each);
//   update:   10,000 changed rows through Update() vs. one reused prepared UPDATE per row, both in
//             one transaction that is rolled back afterwards (target: at most 2x).
//   mixed:    the same 100,000 x 50 layout with every value filled, texts of 10 to 30 characters,
//             in a file of its own: Retrieve into a DataWindow made and destroyed outside the clock
//             vs. the bare read-only sqlite3_step loop, on wall time and on processor time (target:
//             at most 1.2x on both); for reference also against the same loop on a connection
//             opened without SQLite's own mutex, as the program opens its connections. The timed
//             retrieves each follow an earlier one in the process (an untimed first one, then each
//             other), so they reuse the memory the rows before them gave up; the first retrieve of
//             the process, on fresh memory, is printed too, without a target. Memory: what the
//             process holds after a retrieve more than before its first one (rows and memory kept
//             for reuse alike) against the bytes of the values (texts at their length, 8 bytes for
//             a number or a date; target: at most 2x).
// Each side runs a few times; the best time counts. The ratios are printed at the end.
// `bench_dw_data mixed [RUNS [FILE]]` runs the mixed table alone, RUNS turns each; with FILE, the
// table is kept in that file and found there the next time (for a profiler, which would spend
// most of its run filling the table).
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/measure.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"

namespace {

constexpr int kRows = 100'000;
constexpr int kColumns = 50;
constexpr int kUpdated = 10'000;

struct ColumnKind {
    const char* sql;
    const char* dw;
};

// Column c (1-based): the key, then texts, decimals, datetimes and integers in turn.
ColumnKind kind(int c) {
    if (c == 1) return {"int", "long"};
    switch (c % 4) {
        case 0: return {"varchar(30)", "char(30)"};
        case 1: return {"numeric(14,4)", "decimal(4)"};
        case 2: return {"datetime", "datetime"};
        default: return {"int", "long"};
    }
}

std::string select_list(const char* prefix = "bench.") {
    std::string s;
    for (int c = 1; c <= kColumns; ++c)
        s += (c > 1 ? ", " : "") + std::string(prefix) + "c" + std::to_string(c);
    return s;
}

std::string definition(const std::string& where) {
    std::string d = "release 10;\ndatawindow(units=0 processing=1 )\ndetail(height=72 )\ntable(";
    for (int c = 1; c <= kColumns; ++c) {
        d += std::string(c > 1 ? " " : "") + "column=(type=" + kind(c).dw +
             " update=yes updatewhereclause=yes" + (c == 1 ? " key=yes" : "") + " name=c" +
             std::to_string(c) + " dbname=\"bench.c" + std::to_string(c) + "\" )\n";
    }
    d += " retrieve=\"SELECT " + select_list() + " FROM bench" + where +
         "\" update=\"bench\" updatewhere=0 )\n";
    return d;
}

double seconds(const std::function<void()>& f, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double t0 = bench::cpu_seconds();
        f();
        best = std::min(best, bench::cpu_seconds() - t0);
    }
    return best;
}

bool check(int code, const rt::Transaction& t, const char* what) {
    if (code >= 0) return true;
    std::fprintf(stderr, "%s: %s\n", what, t.SQLErrText.c_str());
    return false;
}

double wall_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Wall and processor time of one call, and the system's part of the processor time and the page
// faults of the last call (memory the call touches for the first time).
struct Times {
    double wall = 1e9, cpu = 1e9, system = 0;
    long faults = 0;
    void keep_best(const std::function<void()>& f) {
        rusage u0{}, u1{};
        getrusage(RUSAGE_THREAD, &u0);
        const double w0 = wall_seconds(), c0 = bench::cpu_seconds();
        f();
        const double c1 = bench::cpu_seconds(), w1 = wall_seconds();
        getrusage(RUSAGE_THREAD, &u1);
        cpu = std::min(cpu, c1 - c0);
        wall = std::min(wall, w1 - w0);
        system = static_cast<double>(u1.ru_stime.tv_sec - u0.ru_stime.tv_sec) +
                 static_cast<double>(u1.ru_stime.tv_usec - u0.ru_stime.tv_usec) * 1e-6;
        faults = u1.ru_minflt - u0.ru_minflt;
    }
};

// The bare side of the mixed table: every value read by its storage class, nothing kept. A
// function of its own so that a profiler can tell it apart.
[[gnu::noinline]] long long mixed_bare_step(sqlite3* db, const std::string& sql) {
    long long checksum = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < kColumns; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: checksum += sqlite3_column_int64(st, c); break;
                case SQLITE_FLOAT: checksum += static_cast<long long>(sqlite3_column_double(st, c)); break;
                case SQLITE_NULL: break;
                default: checksum += *sqlite3_column_text(st, c) + sqlite3_column_bytes(st, c); break;
            }
        }
    }
    sqlite3_finalize(st);
    return checksum;
}

// Creates `table` with the benchmark's columns and fills its rows: the key is the row number, every
// other item `value(row, column)`. False (said on stderr) on a failure.
bool create_and_fill(rt::Transaction& t, const std::string& table,
                     const std::function<rt::Value(int, int)>& value) {
    std::string ddl = "CREATE TABLE " + table + " (";
    for (int c = 1; c <= kColumns; ++c)
        ddl += std::string(c > 1 ? ", " : "") + "c" + std::to_string(c) + " " + kind(c).sql +
               (c == 1 ? " NOT NULL PRIMARY KEY" : " NULL");
    if (!check(t.execute_immediate(ddl + ")"), t, "create")) return false;
    std::string marks;
    for (int c = 1; c <= kColumns; ++c) marks += c > 1 ? ", ?" : "?";
    rt::Statement ins =
        t.prepare("INSERT INTO " + table + " (" + select_list("") + ") VALUES (" + marks + ")");
    std::vector<rt::Value> row(kColumns);
    for (int r = 1; r <= kRows; ++r) {
        row[0] = rt::Value(static_cast<std::int32_t>(r));
        for (int c = 2; c <= kColumns; ++c) row[static_cast<std::size_t>(c - 1)] = value(r, c);
        if (!check(ins.execute(row), t, "insert")) return false;
    }
    return check(t.commit(), t, "commit");
}

// An item of the mixed table: texts of 10 to 30 characters, decimals, date-times and whole numbers.
rt::Value mixed_value(int r, int c) {
    switch (c % 4) {
        case 0: {
            std::string text = "goods " + std::to_string(r * 7 + c) + " ";
            text.append(static_cast<std::size_t>((r + c) % 19), 'x');
            return rt::Value(std::move(text));
        }
        case 1: return rt::Value(rt::Decimal::from_parts(static_cast<long long>(r) * 1013 + c, 4));
        case 2:
            return rt::Value(
                rt::DateTime{rt::Date{2024, 1, 1}.add_days(r % 700), rt::Time{r % 24, c, r % 60, 0}});
        default: return rt::Value(static_cast<std::int32_t>(r * 3 + c));
    }
}

// The mixed table: its own file, every value filled. Prints its lines; false on a failure.
bool mixed_table(int runs, const char* file = nullptr) {
    const std::filesystem::path path =
        file ? std::filesystem::path(file)
             : std::filesystem::temp_directory_path() /
                   ("quovane_bench_dw_mixed_" + std::to_string(::getpid()) + ".db");
    const bool fill = !file || !std::filesystem::exists(path);
    rt::Transaction t;
    if (!check(t.connect("sqlite:" + path.string()), t, "connect")) return false;
    if (fill && !create_and_fill(t, "mixed", mixed_value)) return false;
    // What the values take as the program holds them: 8 bytes a number or date, a text its bytes.
    std::size_t value_bytes = 0;
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kColumns; ++c)
            value_bytes += c % 4 == 0 && c > 1 ? mixed_value(r, c).as_string().size() : 8;

    std::string text = definition("");
    for (std::size_t at = 0; (at = text.find("bench", at)) != std::string::npos;) {
        text.replace(at, 5, "mixed");
        at += 5;
    }
    auto def = rt::dw::Definition::parse(text);
    if (!def.ok()) {
        std::fprintf(stderr, "definition: %s\n", def.error->text().c_str());
        return false;
    }
    const std::string sql = "SELECT " + select_list("mixed.") + " FROM mixed";

    // The bare loop's connection as SQLite opens one by default, serialised by its own mutex; for
    // reference, the same loop on a connection without it, as the program opens its own.
    sqlite3 *raw = nullptr, *unlocked = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open_v2(path.c_str(), &unlocked, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    for (sqlite3* db : {raw, unlocked}) {
        sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    }
    // Every connection's cache filled first.
    long long checksum = mixed_bare_step(raw, sql) + mixed_bare_step(unlocked, sql);
    // Memory is counted from before the process's first retrieve: what the rows hold, and what the
    // retrieves keep for the next one, both count.
    const double base = static_cast<double>(bench::anonymous_resident());
    Times first;
    {
        rt::dw::DataWindow warm;
        warm.SetDefinition(def.definition);
        warm.SetTransObject(t);
        first.keep_best([&] { warm.Retrieve(); });
    }
    malloc_trim(0);

    // The two sides take turns, so that both see the machine in the same state. Each timed
    // retrieve follows an earlier one in the process, as in a program that shows lists one after
    // another: it finds the memory the rows of the one before gave up.
    Times bare, bare_unlocked, dw;
    long rows = 0;
    double added = 0, kept = 0;
    for (int i = 0; i < runs; ++i) {
        bare.keep_best([&] { checksum += mixed_bare_step(raw, sql); });
        bare_unlocked.keep_best([&] { checksum += mixed_bare_step(unlocked, sql); });
        auto w = std::make_unique<rt::dw::DataWindow>();
        w->SetDefinition(def.definition);
        w->SetTransObject(t);
        dw.keep_best([&] { rows = w->Retrieve(); });
        added = std::max(added, static_cast<double>(bench::anonymous_resident()) - base);
        w.reset();
        kept = std::max(kept, static_cast<double>(bench::anonymous_resident()) - base);
    }
    sqlite3_close(raw);
    sqlite3_close(unlocked);
    t.disconnect();
    if (!file) std::filesystem::remove(path);
    if (checksum == 42) std::printf("\n");  // keeps the loop from being optimised away

    std::printf(
        "mixed %d x %d (%ld rows): bare read-only sqlite3_step loop %.3f s wall / %.3f s processor, "
        "DataWindow Retrieve %.3f s wall / %.3f s processor, ratio %.2f wall / %.2f processor (target <= "
        "1.2)\n",
        kRows, kColumns, rows, bare.wall, bare.cpu, dw.wall, dw.cpu, dw.wall / bare.wall, dw.cpu / bare.cpu);
    std::printf("mixed %d x %d: page faults %ld bare / %ld DataWindow, system time %.3f s / %.3f s\n", kRows,
                kColumns, bare.faults, dw.faults, bare.system, dw.system);
    std::printf(
        "mixed %d x %d: for reference, the bare loop on a connection without SQLite's mutex %.3f s "
        "wall / %.3f s processor, ratio %.2f wall / %.2f processor\n",
        kRows, kColumns, bare_unlocked.wall, bare_unlocked.cpu, dw.wall / bare_unlocked.wall,
        dw.cpu / bare_unlocked.cpu);
    std::printf(
        "mixed %d x %d: the process's first Retrieve (fresh memory) %.3f s wall / %.3f s processor, "
        "ratio %.2f wall / %.2f processor, %ld page faults\n",
        kRows, kColumns, first.wall, first.cpu, first.wall / bare.wall, first.cpu / bare.cpu, first.faults);
    std::printf(
        "mixed %d x %d: resident memory added %.1f MB for %.1f MB of values, ratio %.2f (target <= 2); "
        "%.1f MB kept once the DataWindow is gone\n",
        kRows, kColumns, added / 1e6, static_cast<double>(value_bytes) / 1e6,
        added / static_cast<double>(value_bytes), kept / 1e6);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "mixed") == 0)
        return mixed_table(argc > 2 ? std::max(1, std::atoi(argv[2])) : 5, argc > 3 ? argv[3] : nullptr) ? 0
                                                                                                         : 1;
    const auto path = std::filesystem::temp_directory_path() /
                      ("quovane_bench_dw_data_" + std::to_string(::getpid()) + ".db");
    rt::Transaction t;
    if (!check(t.connect("sqlite:" + path.string()), t, "connect")) return 1;

    if (!create_and_fill(t, "bench", [](int r, int c) {
            switch (c % 4) {
                case 0: return rt::Value("text " + std::to_string(r * 7 + c));
                case 1: return rt::Value(rt::Decimal::from_parts(r * 31 + c, 4));
                case 2:
                    return rt::Value(
                        rt::DateTime{rt::Date{2024, 1, 1}.add_days(r % 700), rt::Time{r % 24, c, 0, 0}});
                default: return rt::Value(static_cast<std::int32_t>(r + c));
            }
        }))
        return 1;

    const std::string sql = "SELECT " + select_list() + " FROM bench";
    std::vector<rt::ValueType> types;
    for (int c = 1; c <= kColumns; ++c)
        types.push_back(c == 1 || c % 4 == 3 ? rt::ValueType::Long
                        : c % 4 == 0         ? rt::ValueType::String
                        : c % 4 == 1         ? rt::ValueType::Decimal
                                             : rt::ValueType::DateTime);

    std::size_t bare_rows = 0;
    const double bare_retrieve = seconds(
        [&] {
            rt::Statement st = t.prepare(sql);
            st.execute();
            std::vector<std::vector<rt::Value>> rows;
            while (st.next()) {
                std::vector<rt::Value> r;
                r.reserve(kColumns);
                for (int c = 0; c < kColumns; ++c) r.push_back(st.get(c, types[static_cast<std::size_t>(c)]));
                rows.push_back(std::move(r));
            }
            bare_rows = rows.size();
        },
        3);

    // The same SELECT stepped bare on a connection of its own with the program's cache settings:
    // every value read by its storage class, nothing kept. It takes turns with the DataWindow's
    // retrieve, so that both sides see the machine in the same state; the best of five counts.
    sqlite3* raw = nullptr;
    sqlite3_open(path.c_str(), &raw);
    sqlite3_exec(raw, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "PRAGMA mmap_size=268435456", nullptr, nullptr, nullptr);
    long long checksum = 0;
    const auto step_bare = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < kColumns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER: checksum += sqlite3_column_int64(st, c); break;
                    case SQLITE_FLOAT:
                        checksum += static_cast<long long>(sqlite3_column_double(st, c));
                        break;
                    case SQLITE_NULL: break;
                    default: checksum += *sqlite3_column_text(st, c) + sqlite3_column_bytes(st, c); break;
                }
            }
        }
        sqlite3_finalize(st);
    };

    auto all = rt::dw::Definition::parse(definition(""));
    if (!all.ok()) {
        std::fprintf(stderr, "definition: %s\n", all.error->text().c_str());
        return 1;
    }
    rt::dw::DataWindow dw;
    dw.SetDefinition(all.definition);
    dw.SetTransObject(t);
    long dw_rows = 0;
    double bare_step = 1e9, dw_retrieve = 1e9;
    for (int i = 0; i < 5; ++i) {
        bare_step = std::min(bare_step, seconds(step_bare, 1));
        dw_retrieve = std::min(dw_retrieve, seconds([&] { dw_rows = dw.Retrieve(); }, 1));
    }
    sqlite3_close(raw);
    if (checksum == 42) std::printf("\n");  // keeps the loop from being optimised away

    // Filter, sort and find over the retrieved rows, each against a hand loop over the same values
    // kept as rows of Values (the bare retrieve's form). c3 is a long, c4 a text, c5 a decimal.
    std::vector<std::vector<rt::Value>> hand;
    {
        rt::Statement st = t.prepare(sql);
        st.execute();
        while (st.next()) {
            std::vector<rt::Value> r;
            r.reserve(kColumns);
            for (int c = 0; c < kColumns; ++c) r.push_back(st.get(c, types[static_cast<std::size_t>(c)]));
            hand.push_back(std::move(r));
        }
    }
    const std::int32_t cut = kRows / 2;
    long dw_kept = 0;
    dw.SetFilter("c3 > " + std::to_string(cut));
    constexpr int kQuickRuns = 7;  // filter, sort and find take milliseconds: more runs, steadier best
    double dw_filter = 1e9;
    for (int i = 0; i < kQuickRuns; ++i) {
        const double t0 = bench::cpu_seconds();
        dw.Filter();
        dw_filter = std::min(dw_filter, bench::cpu_seconds() - t0);
        dw_kept = dw.RowCount();
        dw.SetFilter("");
        dw.Filter();
        dw.SetFilter("c3 > " + std::to_string(cut));
    }
    dw.SetFilter("");
    std::size_t hand_kept = 0;
    const double hand_filter = seconds(
        [&] {
            std::vector<std::size_t> keep, out;
            for (std::size_t i = 0; i < hand.size(); ++i) {
                const rt::Value& v = hand[i][2];
                (!v.is_null() && v.as_long() > cut ? keep : out).push_back(i);
            }
            hand_kept = keep.size();
        },
        kQuickRuns);

    // Sort() alone is timed, each time from the retrieve order.
    double dw_sort = 1e9;
    for (int i = 0; i < kQuickRuns; ++i) {
        dw.SetSort("c1 A");
        dw.Sort();
        dw.SetSort("c4 A, c5 D");
        const double t0 = bench::cpu_seconds();
        dw.Sort();
        dw_sort = std::min(dw_sort, bench::cpu_seconds() - t0);
    }
    const double hand_sort = seconds(
        [&] {
            std::vector<std::size_t> idx(hand.size());
            std::iota(idx.begin(), idx.end(), std::size_t{0});
            std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
                const std::string& x = hand[a][3].as_string();
                const std::string& y = hand[b][3].as_string();
                if (x != y) return x < y;
                return hand[b][4].as_decimal() < hand[a][4].as_decimal();
            });
            if (idx.empty()) std::printf("\n");
        },
        kQuickRuns);

    // Find the row whose c3 is a given value, near the end of the rows in retrieve order.
    dw.SetSort("c1 A");
    dw.Sort();
    const std::int32_t wanted = kRows - 10 + 3;
    long dw_found = 0;
    const double dw_find =
        seconds([&] { dw_found = dw.Find("c3 = " + std::to_string(wanted), 1, dw.RowCount()); }, kQuickRuns);
    long hand_found = 0;
    const double hand_find = seconds(
        [&] {
            hand_found = 0;
            for (std::size_t i = 0; i < hand.size(); ++i) {
                const rt::Value& v = hand[i][2];
                if (!v.is_null() && v.as_long() == wanted) {
                    hand_found = static_cast<long>(i + 1);
                    break;
                }
            }
        },
        kQuickRuns);
    hand.clear();

    // Update: the first 10,000 rows, three columns changed in each.
    auto some = rt::dw::Definition::parse(definition(" WHERE bench.c1 <= " + std::to_string(kUpdated)));
    rt::dw::DataWindow upd;
    upd.SetDefinition(some.definition);
    upd.SetTransObject(t);
    // Update() alone is timed; the edits are made before the clock starts.
    double dw_update_only = 1e9;
    for (int i = 0; i < 3; ++i) {
        upd.Retrieve();
        for (long r = 1; r <= upd.RowCount(); ++r) {
            upd.SetItem(r, "c4", rt::Value("changed " + std::to_string(r + i)));
            upd.SetItem(r, "c5", rt::Value(rt::Decimal::from_parts(r + i, 2)));
            upd.SetItem(r, "c7", rt::Value(static_cast<std::int32_t>(r + i)));
        }
        const double t0 = bench::cpu_seconds();
        if (upd.Update() < 0) std::fprintf(stderr, "update: %s\n", t.SQLErrText.c_str());
        const double t1 = bench::cpu_seconds();
        t.rollback();
        dw_update_only = std::min(dw_update_only, t1 - t0);
    }

    const double bare_update = seconds(
        [&] {
            rt::Statement st = t.prepare("UPDATE bench SET c4 = ?, c5 = ?, c7 = ? WHERE c1 = ?");
            for (int r = 1; r <= kUpdated; ++r) {
                st.execute({rt::Value("changed " + std::to_string(r)),
                            rt::Value(rt::Decimal::from_parts(r, 2)), rt::Value(static_cast<std::int32_t>(r)),
                            rt::Value(static_cast<std::int32_t>(r))});
            }
            t.rollback();
        },
        3);

    t.disconnect();
    std::filesystem::remove(path);

    std::printf(
        "retrieve %d x %d: bare %.3f s (%zu rows), DataWindow %.3f s (%ld rows), ratio %.2f (target <= 2)\n",
        kRows, kColumns, bare_retrieve, bare_rows, dw_retrieve, dw_rows, dw_retrieve / bare_retrieve);
    std::printf(
        "retrieve %d x %d: bare read-only sqlite3_step loop %.3f s, DataWindow %.3f s, ratio %.2f (target <= "
        "1.2)\n",
        kRows, kColumns, bare_step, dw_retrieve, dw_retrieve / bare_step);
    std::printf(
        "filter %d rows (%ld / %zu kept): hand loop %.4f s, DataWindow %.4f s, ratio %.2f (target <= 3)\n",
        kRows, dw_kept, hand_kept, hand_filter, dw_filter, dw_filter / hand_filter);
    std::printf(
        "sort %d rows by a text and a decimal: hand loop %.4f s, DataWindow %.4f s, ratio %.2f (target <= "
        "3)\n",
        kRows, hand_sort, dw_sort, dw_sort / hand_sort);
    std::printf(
        "find in %d rows (row %ld / %ld): hand loop %.5f s, DataWindow %.5f s, ratio %.2f (target <= 3)\n",
        kRows, dw_found, hand_found, hand_find, dw_find, dw_find / hand_find);
    std::printf("update %d rows: bare %.3f s, DataWindow %.3f s, ratio %.2f (target <= 2)\n", kUpdated,
                bare_update, dw_update_only, dw_update_only / bare_update);
    return mixed_table(5) ? 0 : 1;
}

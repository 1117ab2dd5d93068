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
//             vs. the bare read-only sqlite3_step loop (target: at most 1.2x on both clocks), and,
//             for information, vs. the same loop reading each item through its value handle. The
//             timed retrieves each follow an earlier one in the process, so they reuse the memory
//             the rows before them gave up. The first read of each side on a connection just
//             opened, the DataWindow's on memory the process never had, is compared too (target:
//             at most 1.3x on both clocks). Memory: what the process holds after a retrieve more
//             than before its first one (rows and memory kept for reuse alike) against the bytes
//             of the values (texts at their length, 8 bytes for a number or a date; target: at
//             most 1.2x), and what stays once the DataWindow is gone, at once and 3 s later (the
//             memory kept for a next list goes back to the system after a moment without one).
//             Then every row copied into a second DataWindow, the list staying open: the memory
//             the copy adds, and what stays 3 s after it is gone (target: at most 10 MB).
// Every bare loop reads through a connection opened by the program's own function (bench/peer.h),
// so that both sides lock and cache alike. Both clocks are printed: wall time and the thread's
// processor time. Each side runs a few times; the best time counts. The ratios are printed at the end.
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
#include <thread>
#include <vector>

#include "bench/measure.h"
#include "bench/peer.h"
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

// The bare read-only loop: every value read by its storage class, nothing kept. A function of its
// own so that a profiler can tell it apart.
[[gnu::noinline]] long long bare_read(sqlite3* db, const std::string& sql) {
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

// The same loop reading each item through its column's value handle, taken once, as the program's
// own statements read (one column call per item instead of two or three): the leanest bare read,
// printed beside the other to show what the program's side costs beyond the reads themselves.
[[gnu::noinline]] long long bare_read_handles(sqlite3* db, const std::string& sql) {
    long long checksum = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < kColumns; ++c) {
            sqlite3_value* v = sqlite3_column_value(st, c);
            switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER: checksum += sqlite3_value_int64(v); break;
                case SQLITE_FLOAT: checksum += static_cast<long long>(sqlite3_value_double(v)); break;
                case SQLITE_NULL: break;
                default: checksum += *sqlite3_value_text(v) + sqlite3_value_bytes(v); break;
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
    if (fill) {
        rt::Transaction filler;
        if (!check(filler.connect("sqlite:" + path.string()), filler, "connect")) return false;
        if (!create_and_fill(filler, "mixed", mixed_value)) return false;
    }
    // Both sides read the file itself, not a write-ahead log the filling left behind.
    bench::checkpoint(path.string());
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
    long long checksum = 0;

    // The first read of each side on a connection of its own, just opened: the page cache and the
    // memory map of the connection start empty on both, and the DataWindow's rows take memory the
    // process never had (what a user meets opening a list after the program started). The bare
    // loop's connection is opened as the program opens its own.
    bench::Clocks bare_first, dw_first;
    sqlite3* raw = bench::program_connection(path.string());
    bare_first.keep_best([&] { checksum += bare_read(raw, sql); });
    rt::Transaction t;
    if (!check(t.connect("sqlite:" + path.string()), t, "connect")) return false;
    // Memory is counted from before the process's first retrieve: what the rows hold, and what the
    // retrieves keep for the next one, both count.
    const double base = static_cast<double>(bench::anonymous_resident());
    long rows = 0;
    {
        rt::dw::DataWindow w;
        w.SetDefinition(def.definition);
        w.SetTransObject(t);
        dw_first.keep_best([&] { rows = w.Retrieve(); });
        bench::require(rows == kRows, "the first retrieve read " + std::to_string(rows) + " rows");
    }

    // The two sides take turns, so that both see the machine in the same state. Each timed
    // retrieve follows an earlier one in the process, as in a program that shows lists one after
    // another: it finds the memory the rows of the one before gave up. The heap is left as the
    // program leaves it (the readings here do not trim it), so that memory it keeps for reuse counts
    // as memory held, and is found again by the next retrieve as in the program.
    bench::Clocks bare, bare_handles, dw;
    double added = 0, kept = 0;
    for (int i = 0; i < runs; ++i) {
        bare.keep_best([&] { checksum += bare_read(raw, sql); });
        bare_handles.keep_best([&] { checksum += bare_read_handles(raw, sql); });
        auto w = std::make_unique<rt::dw::DataWindow>();
        w->SetDefinition(def.definition);
        w->SetTransObject(t);
        dw.keep_best([&] { rows = w->Retrieve(); });
        bench::require(rows == kRows, "a retrieve read " + std::to_string(rows) + " rows");
        added = std::max(added, static_cast<double>(bench::status_bytes("RssAnon:")) - base);
        w.reset();
        kept = std::max(kept, static_cast<double>(bench::status_bytes("RssAnon:")) - base);
    }
    // The rows' memory kept for a next list goes back to the system after a moment without one.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double kept_later = static_cast<double>(bench::status_bytes("RssAnon:")) - base;

    // Every row copied into a second DataWindow (as a preview of a list holds them), the list
    // itself staying open: what the copy adds, and what stays 3 s after it is gone. Copied rows
    // are made one by one from the heap, not carved from chunks as a retrieve's are.
    bench::Clocks copy;
    double copy_added = 0, copy_kept_later = 0;
    {
        rt::dw::DataWindow list;
        list.SetDefinition(def.definition);
        list.SetTransObject(t);
        rows = list.Retrieve();
        bench::require(rows == kRows, "the copied list's retrieve read " + std::to_string(rows) + " rows");
        const double open = static_cast<double>(bench::anonymous_resident());
        {
            rt::dw::DataWindow preview;
            preview.SetDefinition(def.definition);
            copy.keep_best([&] {
                list.RowsCopy(1, rows, rt::dw::Buffer::Primary, preview, 0, rt::dw::Buffer::Primary);
            });
            bench::require(preview.RowCount() == kRows,
                           "the copy holds " + std::to_string(preview.RowCount()) + " rows");
            copy_added = static_cast<double>(bench::status_bytes("RssAnon:")) - open;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));
        copy_kept_later = static_cast<double>(bench::status_bytes("RssAnon:")) - open;
    }
    sqlite3_close(raw);
    t.disconnect();
    if (!file)
        for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + tail);
    if (checksum == 42) std::printf("\n");  // keeps the loop from being optimised away

    const std::string what = "mixed " + std::to_string(kRows) + " x " + std::to_string(kColumns);
    bench::print_ratio((what + ", Retrieve against the bare read-only sqlite3_step loop"), dw, bare, 1.2);
    bench::print_ratio((what + ", the same against the bare loop reading through value handles"), dw,
                       bare_handles, 0);
    bench::print_ratio((what + ", the first of each on a new connection (fresh memory)"), dw_first,
                       bare_first, 1.3);
    std::printf(
        "%s: page faults %ld bare / %ld DataWindow, system time %.3f s / %.3f s; first: %ld / %ld, "
        "%.3f s / %.3f s\n",
        what.c_str(), bare.faults, dw.faults, bare.system, dw.system, bare_first.faults, dw_first.faults,
        bare_first.system, dw_first.system);
    std::printf(
        "%s: resident memory added %.1f MB for %.1f MB of values, ratio %.2f (target <= 1.2); "
        "%.1f MB kept once the DataWindow is gone, %.1f MB 3 s later (target <= 10)\n",
        what.c_str(), added / 1e6, static_cast<double>(value_bytes) / 1e6,
        added / static_cast<double>(value_bytes), kept / 1e6, kept_later / 1e6);
    std::printf(
        "%s: every row copied into a second DataWindow in %.3f s, resident memory added %.1f MB; "
        "%.1f MB kept 3 s after the copy is gone (target <= 10)\n",
        what.c_str(), copy.wall, copy_added / 1e6, copy_kept_later / 1e6);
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

    bench::checkpoint(path.string());  // both sides read the file itself, not the log

    std::size_t bare_rows = 0;
    bench::Clocks bare_retrieve;
    for (int i = 0; i < 3; ++i)
        bare_retrieve.keep_best([&] {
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
        });
    bench::require(bare_rows == kRows, "the bare retrieve read " + std::to_string(bare_rows) + " rows");

    // The same SELECT stepped bare on a connection of its own, opened as the program opens its
    // connections: every value read by its storage class, nothing kept. It takes turns with the
    // DataWindow's retrieve, so that both sides see the machine in the same state; the best of five
    // counts.
    sqlite3* raw = bench::program_connection(path.string());
    long long checksum = 0;

    auto all = rt::dw::Definition::parse(definition(""));
    if (!all.ok()) {
        std::fprintf(stderr, "definition: %s\n", all.error->text().c_str());
        return 1;
    }
    rt::dw::DataWindow dw;
    dw.SetDefinition(all.definition);
    dw.SetTransObject(t);
    long dw_rows = 0;
    bench::Clocks bare_step, dw_retrieve;
    for (int i = 0; i < 5; ++i) {
        bare_step.keep_best([&] { checksum += bare_read(raw, sql); });
        dw_retrieve.keep_best([&] { dw_rows = dw.Retrieve(); });
        bench::require(dw_rows == kRows, "the retrieve read " + std::to_string(dw_rows) + " rows");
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
    bench::require(dw_kept == static_cast<long>(hand_kept) && dw_kept > 0, "the filter kept different rows");
    bench::require(dw_found == hand_found && dw_found > 0, "the find did not find the row");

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
        bench::require(upd.Update() >= 0, "update: " + t.SQLErrText);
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
    for (const char* tail : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + tail);

    const std::string what = "retrieve " + std::to_string(kRows) + " x " + std::to_string(kColumns);
    bench::print_ratio((what + ", DataWindow against a bare statement loop keeping the values"), dw_retrieve,
                       bare_retrieve, 2);
    bench::print_ratio((what + ", DataWindow against the bare read-only sqlite3_step loop"), dw_retrieve,
                       bare_step, 1.2);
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

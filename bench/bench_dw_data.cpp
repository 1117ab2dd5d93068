// DataWindow retrieve and update against bare SQL in the same run.
//
//   retrieve: 100,000 rows x 50 columns into a DataWindow vs. a bare statement loop that copies the
//             same values into vectors (target: at most 2x), and vs. a bare read-only sqlite3_step
//             loop that reads every value and keeps nothing (target: at most 1.2x);
//   filter, sort, find: over the 100,000 retrieved rows vs. hand-written loops doing the same
//             comparisons on the same values held as rows of Values (target: at most 3x each);
//   update:   10,000 changed rows through Update() vs. one reused prepared UPDATE per row, both in
//             one transaction that is rolled back afterwards (target: at most 2x).
// Each side runs a few times; the best processor time counts. The ratios are printed at the end.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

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

// Processor time of this thread (page faults included): on a shared machine, time spent waiting
// for a processor would otherwise swamp the difference.
double cpu_seconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double seconds(const std::function<void()>& f, int runs) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const double t0 = cpu_seconds();
        f();
        best = std::min(best, cpu_seconds() - t0);
    }
    return best;
}

bool check(int code, const rt::Transaction& t, const char* what) {
    if (code >= 0) return true;
    std::fprintf(stderr, "%s: %s\n", what, t.SQLErrText.c_str());
    return false;
}

}  // namespace

int main() {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quovane_bench_dw_data_" + std::to_string(::getpid()) + ".db");
    rt::Transaction t;
    if (!check(t.connect("sqlite:" + path.string()), t, "connect")) return 1;

    std::string ddl = "CREATE TABLE bench (";
    for (int c = 1; c <= kColumns; ++c)
        ddl += std::string(c > 1 ? ", " : "") + "c" + std::to_string(c) + " " + kind(c).sql +
               (c == 1 ? " NOT NULL PRIMARY KEY" : " NULL");
    ddl += ")";
    if (!check(t.execute_immediate(ddl), t, "create")) return 1;
    {
        std::string marks;
        for (int c = 1; c <= kColumns; ++c) marks += c > 1 ? ", ?" : "?";
        rt::Statement ins = t.prepare("INSERT INTO bench (" + select_list("") + ") VALUES (" + marks + ")");
        std::vector<rt::Value> row(kColumns);
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                auto& v = row[static_cast<std::size_t>(c - 1)];
                if (c == 1) {
                    v = rt::Value(static_cast<std::int32_t>(r));
                    continue;
                }
                switch (c % 4) {
                    case 0: v = rt::Value("text " + std::to_string(r * 7 + c)); break;
                    case 1: v = rt::Value(rt::Decimal::from_parts(r * 31 + c, 4)); break;
                    case 2:
                        v = rt::Value(
                            rt::DateTime{rt::Date{2024, 1, 1}.add_days(r % 700), rt::Time{r % 24, c, 0, 0}});
                        break;
                    default: v = rt::Value(static_cast<std::int32_t>(r + c)); break;
                }
            }
            if (!check(ins.execute(row), t, "insert")) return 1;
        }
        if (!check(t.commit(), t, "commit")) return 1;
    }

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
        const double t0 = cpu_seconds();
        dw.Filter();
        dw_filter = std::min(dw_filter, cpu_seconds() - t0);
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
        const double t0 = cpu_seconds();
        dw.Sort();
        dw_sort = std::min(dw_sort, cpu_seconds() - t0);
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
        const double t0 = cpu_seconds();
        if (upd.Update() < 0) std::fprintf(stderr, "update: %s\n", t.SQLErrText.c_str());
        const double t1 = cpu_seconds();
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
    return 0;
}

// Memory a DataWindow holds for retrieved rows: 100,000 rows x 50 columns (texts, decimals,
// datetimes and integers, as in bench_dw_data) retrieved into one DataWindow.
//
//   added / values: resident memory the Retrieve adds, divided by the bytes of the values themselves
//                   (texts at their UTF-8 length, 8 bytes for a number or a date), the
//                   connection's caches filled beforehand; target <= 2;
//   ten retrieves:  resident memory after the tenth retrieve of the same rows against the first
//                   (a second retrieve must give back what the first held: about 1.0).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"

namespace {

constexpr int kRows = 100'000;
constexpr int kColumns = 50;

// Column c (1-based): the key, then texts, decimals, datetimes and integers in turn.
const char* sql_type(int c) {
    if (c == 1) return "int";
    switch (c % 4) {
        case 0: return "varchar(30)";
        case 1: return "numeric(14,4)";
        case 2: return "datetime";
        default: return "int";
    }
}
const char* dw_type(int c) {
    if (c == 1) return "long";
    switch (c % 4) {
        case 0: return "char(30)";
        case 1: return "decimal(4)";
        case 2: return "datetime";
        default: return "long";
    }
}

std::string columns() {
    std::string s;
    for (int c = 1; c <= kColumns; ++c) s += (c > 1 ? ", " : "") + std::string("c") + std::to_string(c);
    return s;
}

std::size_t resident_bytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

bool check(int code, const rt::Transaction& t, const char* what) {
    if (code >= 0) return true;
    std::fprintf(stderr, "%s: %s\n", what, t.SQLErrText.c_str());
    return false;
}

}  // namespace

int main() {
    const auto path = std::filesystem::temp_directory_path() /
                      ("quovane_bench_dw_memory_" + std::to_string(::getpid()) + ".db");
    rt::Transaction t;
    if (!check(t.connect("sqlite:" + path.string()), t, "connect")) return 1;
    std::string ddl = "CREATE TABLE bench (";
    for (int c = 1; c <= kColumns; ++c)
        ddl += std::string(c > 1 ? ", " : "") + "c" + std::to_string(c) + " " + sql_type(c) +
               (c == 1 ? " NOT NULL PRIMARY KEY" : " NULL");
    if (!check(t.execute_immediate(ddl + ")"), t, "create")) return 1;

    std::size_t value_bytes = 0;
    {
        std::string marks;
        for (int c = 1; c <= kColumns; ++c) marks += c > 1 ? ", ?" : "?";
        rt::Statement ins = t.prepare("INSERT INTO bench (" + columns() + ") VALUES (" + marks + ")");
        std::vector<rt::Value> row(kColumns);
        for (int r = 1; r <= kRows; ++r) {
            for (int c = 1; c <= kColumns; ++c) {
                auto& v = row[static_cast<std::size_t>(c - 1)];
                if (c == 1) {
                    v = rt::Value(static_cast<std::int32_t>(r));
                } else if (c % 4 == 0) {
                    v = rt::Value("text " + std::to_string(r * 7 + c));
                } else if (c % 4 == 1) {
                    v = rt::Value(rt::Decimal::from_parts(r * 31 + c, 4));
                } else if (c % 4 == 2) {
                    v = rt::Value(
                        rt::DateTime{rt::Date{2024, 1, 1}.add_days(r % 700), rt::Time{r % 24, c, 0, 0}});
                } else {
                    v = rt::Value(static_cast<std::int32_t>(r + c));
                }
                value_bytes += c % 4 == 0 && c != 1 ? v.to_string().str().size() : 8;
            }
            if (!check(ins.execute(row), t, "insert")) return 1;
        }
        if (!check(t.commit(), t, "commit")) return 1;
    }

    std::string definition = "release 10;\ndatawindow(units=0 processing=1 )\ndetail(height=72 )\ntable(";
    for (int c = 1; c <= kColumns; ++c)
        definition += std::string(c > 1 ? " " : "") + "column=(type=" + dw_type(c) +
                      " update=yes updatewhereclause=yes" + (c == 1 ? " key=yes" : "") + " name=c" +
                      std::to_string(c) + " dbname=\"bench.c" + std::to_string(c) + "\" )\n";
    definition += " retrieve=\"SELECT " + columns() + " FROM bench\" update=\"bench\" updatewhere=0 )\n";
    auto loaded = rt::dw::Definition::parse(definition);
    if (!loaded.ok()) return 1;

    // The connection's page cache and memory map fill once with the table's pages: stepped through
    // here first, so that what the retrieve adds is the rows alone.
    {
        rt::Statement warm = t.prepare("SELECT " + columns() + " FROM bench");
        warm.execute();
        while (warm.next())
            for (int c = 0; c < kColumns; ++c) (void)warm.get(c);
    }

    std::size_t first = 0, last = 0, before = 0;
    {
        rt::dw::DataWindow dw;
        dw.SetDefinition(std::move(loaded.definition));
        dw.SetTransObject(t);
        before = resident_bytes();
        for (int i = 1; i <= 10; ++i) {
            if (dw.Retrieve() != kRows) return 1;
            const std::size_t now = resident_bytes();
            if (i == 1) first = now;
            last = now;
        }
    }
    const std::size_t after_close = resident_bytes();
    const double added = static_cast<double>(first - before);
    std::printf(
        "retrieve %d rows x %d columns: %.1f MB added for %.1f MB of values, ratio %.2f (target <= 2)\n",
        kRows, kColumns, added / 1e6, static_cast<double>(value_bytes) / 1e6,
        added / static_cast<double>(value_bytes));
    std::printf(
        "ten retrieves of the same rows: resident after the tenth / after the first = %.2f (target 1.0)\n",
        static_cast<double>(last) / static_cast<double>(first));
    std::printf("DataWindow destroyed: %.1f MB of the added memory still resident\n",
                (static_cast<double>(after_close) - static_cast<double>(before)) / 1e6);
    std::filesystem::remove(path);
    return 0;
}

// What rows take from the system comes back once they are gone, however they were made: within a
// few seconds the process holds at most a small part more than before (kept for the next list).
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/rows.h"
#include "runtime/sql/transaction.h"

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer keeps freed memory aside on purpose
using rt::Decimal;
using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;
using rt::dw::detail::Row;

namespace {

constexpr std::size_t kMB = 1'000'000;
constexpr std::size_t kKeptForTheNextList = 10 * kMB;

std::size_t anonymous_resident_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::stoul(line.substr(8)) * 1024;
    return 0;
}

// The same once the heap has given back its free pages: memory the rows made next take then shows
// in full, rather than being found among pages earlier work left free.
std::size_t anonymous_resident_bytes_trimmed() {
    ::malloc_trim(0);
    return anonymous_resident_bytes();
}

// The rows' memory is kept two seconds for the next list before it goes back: a wait for it allows
// five times as long, which no busy machine runs past.
constexpr std::chrono::seconds kSettling{10};

// Waits until the resident memory falls to `bound`, kSettling at most; what it fell to.
std::size_t resident_after_settling(std::size_t bound) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t now = anonymous_resident_bytes();
    while (now > bound && std::chrono::steady_clock::now() - start < kSettling) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        now = anonymous_resident_bytes();
    }
    return now;
}

// About 40 MB of rows, built as a retrieve builds them.
void build_and_drop_large_list() {
    rt::dw::detail::CellsBuilder builder(3);
    std::vector<std::unique_ptr<Row>> rows;
    rows.reserve(100'000);
    for (int r = 0; r < 100'000; ++r) {
        builder.set(0, Value(static_cast<std::int32_t>(r)));
        builder.set(1, Value(std::string(360, static_cast<char>('a' + r % 26))));
        builder.set(2, Value(Decimal::from_parts(r, 2)));
        rows.push_back(builder.build_row());
    }
    ASSERT_EQ(rows.back()->item(2), Value(std::string(360, static_cast<char>('a' + 99'999 % 26))));
}

TEST(RowMemory, ALargeListGoneGivesItsMemoryBack) {
    // A large list made and dropped again and again does not make the process grow either.
    const std::size_t before = anonymous_resident_bytes() + kKeptForTheNextList;
    build_and_drop_large_list();
    EXPECT_LE(resident_after_settling(before), before) << "after one large list";
    for (int i = 0; i < 20; ++i) build_and_drop_large_list();
    EXPECT_LE(resident_after_settling(before), before) << "after twenty large lists";
}

// A ledger of 50,000 goods (rows of about 300 bytes) in an in-memory database, and its list.
constexpr long kGoods = 50'000;

std::string goods_name(long k) {
    return "goods " + std::to_string(k) + " " + std::string(static_cast<std::size_t>(200 + k % 50), 'n');
}

struct Ledger {
    rt::Transaction t;
    rt::dw::Definition definition;
    Ledger() {
        EXPECT_EQ(t.connect("sqlite::memory:"), 0);
        EXPECT_EQ(
            t.execute_immediate("CREATE TABLE goods (k int NOT NULL PRIMARY KEY, name varchar(300) NULL, "
                                "qty numeric(14,4) NULL, made datetime NULL)"),
            0);
        rt::Statement ins = t.prepare("INSERT INTO goods (k, name, qty, made) VALUES (?, ?, ?, ?)");
        for (long k = 1; k <= kGoods; ++k)
            EXPECT_EQ(ins.execute({Value(static_cast<std::int32_t>(k)), Value(goods_name(k)),
                                   Value(Decimal::from_parts(k * 7, 4)),
                                   Value(rt::DateTime{rt::Date{2024, 1, 1}, rt::Time{8, 0, 0, 0}})}),
                      0)
                << t.SQLErrText;
        EXPECT_EQ(t.commit(), 0);
        auto parsed = rt::dw::Definition::parse(
            "release 10;\ndatawindow(units=0 processing=1 )\ndetail(height=72 )\ntable("
            "column=(type=long update=yes key=yes name=k dbname=\"goods.k\" )\n"
            "column=(type=char(300) update=yes name=name dbname=\"goods.name\" )\n"
            "column=(type=decimal(4) update=yes name=qty dbname=\"goods.qty\" )\n"
            "column=(type=datetime update=yes name=made dbname=\"goods.made\" )\n"
            " retrieve=\"SELECT goods.k, goods.name, goods.qty, goods.made FROM goods ORDER BY goods.k\" "
            "update=\"goods\" updatewhere=0 )\n");
        EXPECT_TRUE(parsed.ok());
        definition = parsed.definition;
    }
    void open(DataWindow& dw) {
        dw.SetDefinition(definition);
        dw.SetTransObject(t);
    }
};

TEST(RowMemory, RowsMadeAnyWayGoBackOnceTheirDataWindowIsGone) {
    // The list the rows come from stays open throughout, its rows carved from chunks, as a
    // program's main list stays open under a preview of a copy of it.
    Ledger ledger;
    DataWindow list;
    ledger.open(list);
    ASSERT_EQ(list.Retrieve(), kGoods);
    struct Case {
        const char* how;
        void (*make)(DataWindow& dw, DataWindow& list);
    };
    const Case cases[] = {
        {"copied from an open list",
         [](DataWindow& dw, DataWindow& from) {
             ASSERT_EQ(from.RowsCopy(1, kGoods, Buffer::Primary, dw, 0, Buffer::Primary), 1);
         }},
        {"inserted and filled in",
         [](DataWindow& dw, DataWindow&) {
             for (long k = 1; k <= kGoods; ++k) {
                 const long r = dw.InsertRow(0);
                 dw.SetItem(r, "k", Value(static_cast<std::int32_t>(k)));
                 dw.SetItem(r, "name", Value(goods_name(k)));
                 dw.SetItem(r, "qty", Value(Decimal::from_parts(k, 2)));
             }
         }},
        {"retrieved, then each rebuilt by a longer text",
         [](DataWindow& dw, DataWindow&) {
             ASSERT_EQ(dw.Retrieve(), kGoods);
             for (long r = 1; r <= kGoods; ++r) dw.SetItem(r, "name", Value(goods_name(r) + " and more"));
         }},
    };
    for (const Case& c : cases) {
        const std::size_t before = anonymous_resident_bytes_trimmed() + kKeptForTheNextList;
        {
            DataWindow dw;
            ledger.open(dw);
            c.make(dw, list);
            ASSERT_EQ(dw.RowCount(), kGoods) << c.how;
            ASSERT_EQ(dw.GetItem(kGoods, "k"), Value(static_cast<std::int32_t>(kGoods))) << c.how;
            EXPECT_GT(anonymous_resident_bytes(), before) << c.how << ": rows too small to tell";
        }
        EXPECT_LE(resident_after_settling(before), before) << c.how;
    }
}

}  // namespace
#endif

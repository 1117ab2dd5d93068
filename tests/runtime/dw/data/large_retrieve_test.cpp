// A retrieve large enough that its rows and their blocks come from shared chunks rather than one
// heap block each: every row reads back as stored, and rows edited, deleted, moved, copied
// elsewhere or retrieved over keep or give up their blocks without touching another row's, also
// when a later retrieve takes up the chunks they gave up.
#include <gtest/gtest.h>

#include <string>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/data/row_memory.h"
#include "runtime/sql/transaction.h"

using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;

namespace {

constexpr long kRows = 30'000;  // about 6 MB of blocks: past the heap's first share, several chunks

std::string name_of(long r) {
    return "goods " + std::to_string(r) + " " + std::string(static_cast<std::size_t>(100 + r % 50), 'x');
}
rt::Decimal qty_of(long r) {
    return rt::Decimal::from_parts(r * 10007, 4);
}
rt::DateTime made_of(long r) {
    return rt::DateTime{rt::Date{2024, 1, 1}.add_days(static_cast<int>(r % 700)),
                        rt::Time{static_cast<int>(r % 24), 5, 0, 0}};
}

class LargeRetrieve : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.connect("sqlite::memory:"), 0);
        ASSERT_EQ(t.execute_immediate("CREATE TABLE big (k int NOT NULL PRIMARY KEY, name varchar(200) NULL, "
                                      "qty numeric(14,4) NULL, made datetime NULL)"),
                  0);
        rt::Statement ins = t.prepare("INSERT INTO big (k, name, qty, made) VALUES (?, ?, ?, ?)");
        for (long r = 1; r <= kRows; ++r)
            ASSERT_EQ(ins.execute({Value(static_cast<std::int32_t>(r)), Value(name_of(r)), Value(qty_of(r)),
                                   Value(made_of(r))}),
                      0)
                << t.SQLErrText;
        ASSERT_EQ(t.commit(), 0);
        auto def = rt::dw::Definition::parse(
            "release 10;\ndatawindow(units=0 processing=1 )\ndetail(height=72 )\ntable("
            "column=(type=long update=yes key=yes name=k dbname=\"big.k\" )\n"
            "column=(type=char(200) update=yes name=name dbname=\"big.name\" )\n"
            "column=(type=decimal(4) update=yes name=qty dbname=\"big.qty\" )\n"
            "column=(type=datetime update=yes name=made dbname=\"big.made\" )\n"
            " retrieve=\"SELECT big.k, big.name, big.qty, big.made FROM big ORDER BY big.k\" update=\"big\" "
            "updatewhere=0 )\n");
        ASSERT_TRUE(def.ok());
        for (DataWindow* d : {&dw, &other, &third}) {
            d->SetDefinition(def.definition);
            d->SetTransObject(t);
        }
    }

    // Row `row` of `b` holds the values stored under key `k`.
    static void expect_row(const DataWindow& d, long row, long k, Buffer b = Buffer::Primary) {
        SCOPED_TRACE("row " + std::to_string(row) + ", key " + std::to_string(k));
        EXPECT_EQ(d.GetItem(row, "k", b), Value(static_cast<std::int32_t>(k)));
        EXPECT_EQ(d.GetItem(row, "name", b), Value(name_of(k)));
        EXPECT_EQ(d.GetItem(row, "qty", b), Value(qty_of(k)));
        EXPECT_EQ(d.GetItem(row, "made", b), Value(made_of(k)));
    }

    rt::Transaction t;
    DataWindow dw, other, third;
};

TEST_F(LargeRetrieve, EveryRowReadsBackAsStored) {
    ASSERT_EQ(dw.Retrieve(), kRows);
    for (long r = 1; r <= kRows; r += 997) expect_row(dw, r, r);
    expect_row(dw, kRows, kRows);
}

TEST_F(LargeRetrieve, RowsSitInChunksUntilTheyAreGone) {
    // About 6 MB of rows and blocks: all but the first megabyte's worth come from 2 MiB chunks,
    // held while a row lives in them.
    const std::size_t before = rt::dw::detail::chunks_in_use();
    ASSERT_EQ(dw.Retrieve(), kRows);
    EXPECT_GE(rt::dw::detail::chunks_in_use(), before + 2);
    dw.Reset();
    EXPECT_EQ(rt::dw::detail::chunks_in_use(), before);
}

TEST_F(LargeRetrieve, RowsEditedDeletedAndMovedKeepTheirNeighboursIntact) {
    ASSERT_EQ(dw.Retrieve(), kRows);
    // A longer text builds the row's block again elsewhere; a shorter one is written in place.
    ASSERT_EQ(dw.SetItem(kRows - 1, "name", Value(std::string(190, 'y'))), 1);
    ASSERT_EQ(dw.SetItem(kRows - 2, "name", Value("short")), 1);
    EXPECT_EQ(dw.GetItem(kRows - 1, "name"), Value(std::string(190, 'y')));
    EXPECT_EQ(dw.GetItem(kRows - 2, "name"), Value("short"));
    expect_row(dw, kRows, kRows);
    expect_row(dw, kRows - 3, kRows - 3);

    // Deleted rows go to the delete buffer with their blocks.
    ASSERT_EQ(dw.DeleteRow(kRows - 10), 1);
    expect_row(dw, 1, kRows - 10, Buffer::Delete);
    ASSERT_EQ(dw.RowsMove(20'001, 25'000, Buffer::Primary, dw, 1, Buffer::Filter), 1);
    expect_row(dw, 1, 20'001, Buffer::Filter);
    expect_row(dw, 20'001, 25'001);

    // Copies in another instance outlive every row of this one.
    ASSERT_EQ(dw.RowsCopy(1, 5'000, Buffer::Filter, other, 0, Buffer::Primary), 1);
    dw.Reset();
    ASSERT_EQ(other.RowCount(), 5'000);
    expect_row(other, 1, 20'001);
    expect_row(other, 5'000, 25'000);
}

TEST_F(LargeRetrieve, RetrievingAgainReplacesEveryRow) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(dw.Retrieve(), kRows);
        ASSERT_EQ(dw.SetItem(7, "name", Value(std::string(150, 'z'))), 1);
    }
    EXPECT_EQ(dw.GetItem(7, "name"), Value(std::string(150, 'z')));
    expect_row(dw, 8, 8);
    expect_row(dw, kRows, kRows);
}

TEST_F(LargeRetrieve, ChunksAreReusedOnlyWhenNoRowIsLeftInThem) {
    // Most rows leave for another instance (as copies there), which frees their chunks but the
    // last; the next retrieve takes those chunks up again while the last rows still live.
    ASSERT_EQ(dw.Retrieve(), kRows);
    ASSERT_EQ(dw.RowsMove(1, kRows - 10, Buffer::Primary, other, 0, Buffer::Primary), 1);
    ASSERT_EQ(dw.RowCount(), 10);
    ASSERT_EQ(third.Retrieve(), kRows);
    ASSERT_EQ(dw.SetItem(1, "name", Value(std::string(180, 'w'))), 1);
    EXPECT_EQ(dw.GetItem(1, "name"), Value(std::string(180, 'w')));
    for (long r = 2; r <= 10; ++r) expect_row(dw, r, kRows - 10 + r);
    for (long r = 1; r <= kRows - 10; r += 1999) expect_row(other, r, r);
    for (long r = 1; r <= kRows; r += 1999) expect_row(third, r, r);
    expect_row(third, kRows, kRows);

    // Again, with every row of both retrieves given up in between.
    dw.Reset();
    third.Reset();
    ASSERT_EQ(dw.Retrieve(), kRows);
    for (long r = 1; r <= kRows; r += 1999) expect_row(dw, r, r);
    expect_row(other, kRows - 10, kRows - 10);
}

TEST(RetrievePacking, RowsMixingEveryFormOfItemReadBackAsStored) {
    // Rows packed one after another by the same builder, each item changing form from row to row:
    // null, a text in the item's slot or past it, a decimal too large for a slot (kept as a
    // Value), a number read as a text (read through the statement's Value). Every row reads back
    // as stored, whatever the row before held.
    rt::Transaction t;
    ASSERT_EQ(t.connect("sqlite::memory:"), 0);
    ASSERT_EQ(t.execute_immediate("CREATE TABLE m (k int NOT NULL PRIMARY KEY, a varchar(40) NULL, "
                                  "d numeric(20,0) NULL, b varchar(40) NULL, f real NULL)"),
              0);
    struct Stored {
        const char* a;  // nullptr: null
        const char* d;  // an SQL literal
        const char* b;
        const char* f;
    };
    const Stored rows[] = {
        {"short", "NULL", "a text past the slot", "2.5"},
        {nullptr, "40000000000000000", "tiny", "NULL"},
        {"a text well past its slot, longer", "7", nullptr, "-0.125"},
        {"", "-40000000000000001", "also a longer text", "3"},
        {"x", "NULL", "", "NULL"},
        {"the last text of the lot", "123456789012", "1234567", "0.1"},
    };
    rt::Statement ins = t.prepare("INSERT INTO m (k, a, d, b, f) VALUES (?, ?, ?, ?, ?)");
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const Stored& s = rows[r];
        auto text = [](const char* v) {
            return v ? Value(std::string(v)) : Value::null(rt::ValueType::String);
        };
        auto literal = [&](const char* v) {
            return std::string(v) == "NULL" ? Value::null(rt::ValueType::Decimal)
                                            : Value(*rt::Decimal::parse(v));
        };
        ASSERT_EQ(ins.execute({Value(static_cast<std::int32_t>(r + 1)), text(s.a), literal(s.d), text(s.b),
                               literal(s.f)}),
                  0)
            << t.SQLErrText;
    }
    ASSERT_EQ(t.commit(), 0);
    auto def = rt::dw::Definition::parse(
        "release 10;\ndatawindow(units=0 processing=1 )\ndetail(height=72 )\ntable("
        "column=(type=long key=yes name=k dbname=\"m.k\" )\n"
        "column=(type=char(40) name=a dbname=\"m.a\" )\n"
        "column=(type=decimal(0) name=d dbname=\"m.d\" )\n"
        "column=(type=char(40) name=b dbname=\"m.b\" )\n"
        "column=(type=char(40) name=f dbname=\"m.f\" )\n"
        " retrieve=\"SELECT m.k, m.a, m.d, m.b, m.f FROM m ORDER BY m.k\" )\n");
    ASSERT_TRUE(def.ok());
    DataWindow dw;
    dw.SetDefinition(def.definition);
    dw.SetTransObject(t);
    ASSERT_EQ(dw.Retrieve(), static_cast<long>(std::size(rows)));
    // What each item reads as, by the statement's own reading of the same row.
    rt::Statement q = t.prepare("SELECT k, a, d, b, f FROM m ORDER BY k");
    ASSERT_EQ(q.execute(), 0) << t.SQLErrText;
    const rt::ValueType types[] = {rt::ValueType::Long, rt::ValueType::String, rt::ValueType::Decimal,
                                   rt::ValueType::String, rt::ValueType::String};
    for (long r = 1; q.next(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        for (int c = 0; c < 5; ++c) EXPECT_EQ(dw.GetItem(r, c + 1), q.get(c, types[c])) << "column " << c + 1;
    }
    EXPECT_EQ(dw.GetItem(2, "d"), Value(*rt::Decimal::parse("40000000000000000")));
    EXPECT_TRUE(dw.GetItem(2, "a").is_null());
    EXPECT_EQ(dw.GetItem(6, "f"), Value("0.1"));
}

}  // namespace

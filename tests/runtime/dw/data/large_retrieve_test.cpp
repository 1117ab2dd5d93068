// A retrieve large enough that its rows and their blocks come from shared chunks rather than one
// heap block each: every row reads back as stored, and rows edited, deleted, moved, copied
// elsewhere or retrieved over keep or give up their blocks without touching another row's, also
// when a later retrieve takes up the chunks they gave up.
#include <gtest/gtest.h>

#include <string>

#include "runtime/dw/data/datawindow.h"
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

}  // namespace

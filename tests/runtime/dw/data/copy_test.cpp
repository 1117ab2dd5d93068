// RowsCopy and RowsMove between instances and buffers.
#include <gtest/gtest.h>

#include "runtime/dw/data/datawindow.h"
#include "support.h"

using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;
using rt::dw::RowStatus;

namespace {

// Rows with the given codes, as if read from the database.
void fill(DataWindow& dw, std::initializer_list<const char*> codes) {
    // InsertRow(0) appends a row. Marking it NotModified makes it look read from the database
    // rather than newly entered.
    for (const char* c : codes) {
        const long r = dw.InsertRow(0);
        dw.SetItem(r, "code", c);
        dw.SetItemStatus(r, 0, Buffer::Primary, RowStatus::NotModified);
    }
}

// Rows start to end are copied before row `before`. A `before` of 0 or past the last row appends,
// and an end past the last row is cut to it. For example, rows 2..3 (b, c) before row 2 of x, y
// give x, b, c, y. The source always keeps its 3 rows.
TEST(RowsCopy, PlacesCopiesBeforeRowNOrAtTheEnd) {
    struct Case {
        const char* name;
        long start, end, before;
        std::vector<std::string> target;
    };
    const Case cases[] = {
        {"before row 1", 1, 2, 1, {"a", "b", "x", "y"}},
        {"before row 2", 2, 3, 2, {"x", "b", "c", "y"}},
        {"past the end appends", 1, 1, 9, {"x", "y", "a"}},
        {"0 appends", 3, 3, 0, {"x", "y", "c"}},
        {"an end past the last row stops at it", 2, 99, 1, {"b", "c", "x", "y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataWindow src(dwdata::library()), dst(dwdata::library());
        dwdata::open(src, "d_goods");
        dwdata::open(dst, "d_goods");
        fill(src, {"a", "b", "c"});
        fill(dst, {"x", "y"});
        ASSERT_EQ(src.RowsCopy(c.start, c.end, Buffer::Primary, dst, c.before, Buffer::Primary), 1);
        EXPECT_EQ(dwdata::column_texts(dst, "code"), c.target);
        EXPECT_EQ(src.RowCount(), 3);
    }
}

// Every copy arrives as a new row of the target. The copy of a retrieved row becomes NewModified
// with its columns DataModified. The copy of a New row holding only initial values stays New. The
// source rows keep their own status.
TEST(RowsCopy, CopiesAreNewRowsOfTheTarget) {
    DataWindow src(dwdata::library()), dst(dwdata::library());
    dwdata::open(src, "d_goods");
    dwdata::open(dst, "d_goods");
    fill(src, {"a"});
    src.InsertRow(0);  // New, only initial values
    src.SetItem(2, "made", Value());
    src.SetItemStatus(2, 0, Buffer::Primary, RowStatus::New);
    ASSERT_EQ(src.RowsCopy(1, 2, Buffer::Primary, dst, 1, Buffer::Primary), 1);
    EXPECT_EQ(dst.GetItemStatus(1, 0), RowStatus::NewModified);
    EXPECT_EQ(dst.GetItemStatus(1, "code"), RowStatus::DataModified);
    EXPECT_EQ(dst.GetItemStatus(2, 0), RowStatus::New);  // nothing to insert in it
    EXPECT_EQ(src.GetItemStatus(1, 0), RowStatus::NotModified);
    // Copies do not share anything with their source.
    dst.SetItem(1, "code", "changed");
    EXPECT_EQ(src.GetItemString(1, "code"), rt::String("a"));
}

// The filter moves b into the Filter buffer, so RowCount is 2 and only a and c are copied. Row 1
// of the Filter buffer is then b, and a `before` of 0 appends it.
TEST(RowsCopy, OnlyTheRowsAFilterLeftAreCopiedFromPrimary) {
    DataWindow src(dwdata::library()), dst(dwdata::library());
    dwdata::open(src, "d_goods");
    dwdata::open(dst, "d_goods");
    fill(src, {"a", "b", "c"});
    src.SetFilter("code <> 'b'");
    src.Filter();
    dst.Reset();
    ASSERT_EQ(src.RowsCopy(1, src.RowCount(), Buffer::Primary, dst, 1, Buffer::Primary), 1);
    EXPECT_EQ(dwdata::column_texts(dst, "code"), (std::vector<std::string>{"a", "c"}));
    // The filtered row can be copied from its own buffer.
    ASSERT_EQ(src.RowsCopy(1, 1, Buffer::Filter, dst, 0, Buffer::Primary), 1);
    EXPECT_EQ(dwdata::column_texts(dst, "code"), (std::vector<std::string>{"a", "c", "b"}));
}

// Each call is refused with -1: a target with other columns (d_external), a start of 0, a start
// after the end, and a start past the 2 rows. The target stays empty.
TEST(RowsCopy, RefusesWrongRangesAndOtherColumns) {
    DataWindow src(dwdata::library()), other(dwdata::library());
    dwdata::open(src, "d_goods");
    dwdata::open(other, "d_external");
    fill(src, {"a", "b"});
    EXPECT_EQ(src.RowsCopy(1, 1, Buffer::Primary, other, 1, Buffer::Primary), -1);
    EXPECT_EQ(src.RowsCopy(0, 1, Buffer::Primary, src, 1, Buffer::Primary), -1);
    EXPECT_EQ(src.RowsCopy(2, 1, Buffer::Primary, src, 1, Buffer::Primary), -1);
    EXPECT_EQ(src.RowsCopy(3, 3, Buffer::Primary, src, 1, Buffer::Primary), -1);
    EXPECT_EQ(other.RowCount(), 0);
}

// A move inside one instance keeps each row's status. With 4 rows, a `before` of 5 appends, so a
// moves to the end.
TEST(RowsMove, WithinOneInstanceRowsKeepTheirStatus) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    fill(dw, {"a", "b", "c", "d"});
    dw.SetItem(1, "name", "edited");
    // a (DataModified) moves to the end of the same buffer.
    ASSERT_EQ(dw.RowsMove(1, 1, Buffer::Primary, dw, 5, Buffer::Primary), 1);
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"b", "c", "d", "a"}));
    EXPECT_EQ(dw.GetItemStatus(4, 0), RowStatus::DataModified);
    // b, c moved before d's position counted before the move.
    ASSERT_EQ(dw.RowsMove(1, 2, Buffer::Primary, dw, 4, Buffer::Primary), 1);
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"d", "b", "c", "a"}));
    // Into the Delete buffer: deleted, with the original values for the update.
    ASSERT_EQ(dw.RowsMove(4, 4, Buffer::Primary, dw, 1, Buffer::Delete), 1);
    EXPECT_EQ(dw.DeletedCount(), 1);
    EXPECT_EQ(dw.GetItemString(1, "code", Buffer::Delete), rt::String("a"));
    EXPECT_EQ(dw.GetItemString(1, "name", Buffer::Delete, true), rt::String());
}

// Moving rows to another instance takes them out of the source without putting them in its Delete
// buffer. They arrive in the target as NewModified, placed before row 1.
TEST(RowsMove, ToAnotherInstanceTheRowsLeaveAndArriveNew) {
    DataWindow src(dwdata::library()), dst(dwdata::library());
    dwdata::open(src, "d_goods");
    dwdata::open(dst, "d_goods");
    fill(src, {"a", "b", "c"});
    fill(dst, {"x"});
    ASSERT_EQ(src.RowsMove(2, 3, Buffer::Primary, dst, 1, Buffer::Primary), 1);
    EXPECT_EQ(dwdata::column_texts(src, "code"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(dwdata::column_texts(dst, "code"), (std::vector<std::string>{"b", "c", "x"}));
    EXPECT_EQ(dst.GetItemStatus(1, 0), RowStatus::NewModified);
    EXPECT_EQ(src.DeletedCount(), 0);
}

}  // namespace

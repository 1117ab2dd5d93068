// Rows and buffers: insert, delete, reset, current row, selection, typed items, statuses.
#include <gtest/gtest.h>

#include "runtime/dw/data/datawindow.h"
#include "runtime/value/datetime.h"
#include "support.h"

using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;
using rt::dw::RowStatus;

namespace {

// Each test gets a DataWindow opened on d_goods with the clock pinned to 2026-03-14 09:30:00, so
// that "today" initial values can be checked exactly. TearDown unpins the clock so that later
// tests see real time.
class Buffers : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Clock::pin(rt::DateTime{{2026, 3, 14}, {9, 30, 0}});
        dwdata::open(dw, "d_goods");
    }
    void TearDown() override { rt::Clock::pin(std::nullopt); }

    // Rows with codes a, b, c … as if read from the database (NotModified).
    void rows(std::initializer_list<const char*> codes) {
        for (const char* c : codes) {
            const long r = dw.InsertRow(0);
            dw.SetItem(r, "code", c);
            // Without this step the row would stay NewModified because SetItem edited it. Forcing
            // NotModified makes it look like a retrieved row, which DeleteRow keeps in the Delete
            // buffer instead of dropping.
            dw.SetItemStatus(r, 0, Buffer::Primary, RowStatus::NotModified);
        }
    }

    DataWindow dw{dwdata::library()};
};

TEST_F(Buffers, InsertRowPlacesRowsAndSetsInitialValues) {
    rows({"a", "b"});
    // Starting from a, b: inserting at 1 gives new, a, b. Inserting at 0 then lands at 4, and
    // inserting at 99 lands at 5.
    EXPECT_EQ(dw.InsertRow(1), 1);   // before row 1
    EXPECT_EQ(dw.InsertRow(0), 4);   // 0 appends
    EXPECT_EQ(dw.InsertRow(99), 5);  // past the end appends
    dw.SetItem(1, "code", "first");
    dw.SetItem(4, "code", "last");
    // Row 5's code was never set, so it reads as null.
    EXPECT_EQ(dwdata::column_texts(dw, "code"),
              (std::vector<std::string>{"first", "a", "b", "last", "null"}));

    // "today" on a datetime column: the clock's date and time; other columns start null.
    EXPECT_EQ(dw.GetItemDateTime(5, "made"), (rt::DateTime{{2026, 3, 14}, {9, 30, 0}}));
    EXPECT_TRUE(dw.GetItem(5, "qty").is_null());
    EXPECT_EQ(dw.GetItem(5, "qty").type(), rt::ValueType::Decimal);
    // Initial values are not edits: the row is New, not NewModified.
    EXPECT_EQ(dw.GetItemStatus(5, 0), RowStatus::New);
    // Rows 1 and 4 were given a code and are NewModified. Row 5 holds only initial values and
    // stays New, and a and b were forced to NotModified, so only the two NewModified rows count.
    EXPECT_EQ(dw.ModifiedCount(), 2);
}

TEST_F(Buffers, DeleteRowDropsNewRowsAndKeepsOthersForUpdate) {
    rows({"a", "b"});
    dw.InsertRow(0);                  // New
    const long nm = dw.InsertRow(0);  // NewModified
    dw.SetItem(nm, "name", "typed");
    ASSERT_EQ(dw.RowCount(), 4);

    // Row 4 is the typed NewModified row and row 3 is the plain New row. Neither was read from the
    // database, so neither goes to the Delete buffer.
    EXPECT_EQ(dw.DeleteRow(4), 1);
    EXPECT_EQ(dw.DeleteRow(3), 1);
    EXPECT_EQ(dw.DeletedCount(), 0);  // new rows vanish
    // Row 1 is "a", which is NotModified, so it moves to the Delete buffer and "b" becomes row 1.
    EXPECT_EQ(dw.DeleteRow(1), 1);
    EXPECT_EQ(dw.DeletedCount(), 1);
    EXPECT_EQ(dw.GetItemString(1, "code", Buffer::Delete), rt::String("a"));
    EXPECT_EQ(dw.RowCount(), 1);
    // Only one row is left, so row 5 is out of range.
    EXPECT_EQ(dw.DeleteRow(5), -1);

    // 0 deletes the current row.
    dw.SetRow(1);
    EXPECT_EQ(dw.DeleteRow(0), 1);
    EXPECT_EQ(dw.RowCount(), 0);
    EXPECT_EQ(dw.DeletedCount(), 2);

    // Reset empties the Delete buffer as well as Primary, and leaves no current row.
    EXPECT_EQ(dw.Reset(), 1);
    EXPECT_EQ(dw.DeletedCount(), 0);
    EXPECT_EQ(dw.GetRow(), 0);
}

TEST_F(Buffers, RowIdsFollowTheirRowsThroughInsertsDeletesAndSorts) {
    rows({"b", "c", "a"});
    const std::uint64_t b = dw.GetRowIdFromRow(1), c = dw.GetRowIdFromRow(2), a = dw.GetRowIdFromRow(3);
    EXPECT_NE(b, 0u);
    EXPECT_NE(b, c);
    EXPECT_NE(c, a);
    // Row numbers outside 1..RowCount give id 0, and id 0 is never handed to a real row.
    EXPECT_EQ(dw.GetRowIdFromRow(4), 0u);
    EXPECT_EQ(dw.GetRowIdFromRow(0), 0u);

    dw.InsertRow(1);  // rows after it move down
    EXPECT_EQ(dw.GetRowFromRowId(b), 2);
    dw.SetSort("code A");
    // After InsertRow(1) the rows are null, b, c, a. An ascending sort puts the null code first,
    // so a moves to 2 and c to 4.
    dw.Sort();  // null, a, b, c
    EXPECT_EQ(dw.GetRowFromRowId(a), 2);
    EXPECT_EQ(dw.GetRowFromRowId(c), 4);

    // Row 2 after the sort is "a". Deleting it moves c up from 4 to 3.
    dw.DeleteRow(2);  // "a" waits in the Delete buffer under the same id
    EXPECT_EQ(dw.GetRowFromRowId(a), 0);
    EXPECT_EQ(dw.GetRowFromRowId(a, Buffer::Delete), 1);
    EXPECT_EQ(dw.GetRowIdFromRow(1, Buffer::Delete), a);
    EXPECT_EQ(dw.GetRowFromRowId(c), 3);
    EXPECT_EQ(dw.GetRowFromRowId(0), 0);

    // A row deleted and a row inserted next never share an id.
    const std::uint64_t fresh = dw.GetRowIdFromRow(dw.InsertRow(0));
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, c);
}

TEST_F(Buffers, CurrentRowIsClampedAndNotified) {
    std::vector<long> seen;
    dw.events().rowfocuschanged = [&](long r) { seen.push_back(r); };
    EXPECT_EQ(dw.GetRow(), 0);
    EXPECT_EQ(dw.ScrollToRow(1), -1);  // no rows
    rows({"a", "b", "c"});
    // The test expects one rowfocuschanged event here, for row 1.
    EXPECT_EQ(dw.GetRow(), 1);  // the first row inserted into an empty instance becomes current

    struct Case {
        const char* name;
        long scroll_to;
        long expected;
    };
    // Trace of the events: 10 clamps to 3 and fires 3, 0 fires 1, and -4 also lands on 1 but fires
    // nothing because the row does not change. Row 2 then fires 2.
    for (const Case& c :
         {Case{"past the end goes to the last row", 10, 3}, Case{"0 goes to the first row", 0, 1},
          Case{"negative goes to the first row", -4, 1}, Case{"a row in range", 2, 2}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dw.ScrollToRow(c.scroll_to), 1);
        EXPECT_EQ(dw.GetRow(), c.expected);
    }
    // Row 4 does not exist, so the current row stays 2 and no event fires.
    EXPECT_EQ(dw.SetRow(4), -1);
    EXPECT_EQ(dw.GetRow(), 2);
    EXPECT_EQ(dw.SetRow(3), 1);
    dw.DeleteRow(3);  // the current row goes: the last remaining row becomes current
    EXPECT_EQ(dw.GetRow(), 2);
    // The final 2 comes from the delete that took away current row 3.
    EXPECT_EQ(seen, (std::vector<long>{1, 3, 1, 2, 3, 2}));
}

TEST_F(Buffers, SelectionMarksPrimaryRows) {
    rows({"a", "b", "c", "d"});
    dw.SelectRow(2, true);
    dw.SelectRow(4, true);
    EXPECT_TRUE(dw.IsSelected(2));
    EXPECT_FALSE(dw.IsSelected(3));
    // GetSelectedRow(n) returns the first selected row after n, or 0 when there is none, so it can
    // be called in a loop starting from 0.
    EXPECT_EQ(dw.GetSelectedRow(0), 2);
    EXPECT_EQ(dw.GetSelectedRow(2), 4);
    EXPECT_EQ(dw.GetSelectedRow(4), 0);
    // Row 0 applies the selection to every row: first all rows are cleared, then all are selected,
    // so the first selected row after 3 is 4.
    dw.SelectRow(0, false);
    EXPECT_EQ(dw.GetSelectedRow(0), 0);
    dw.SelectRow(0, true);
    EXPECT_EQ(dw.GetSelectedRow(3), 4);
    EXPECT_EQ(dw.SelectRow(9, true), -1);
}

TEST_F(Buffers, SetItemConvertsToTheColumnTypeOrRefuses) {
    struct Case {
        const char* name;
        const char* column;
        Value value;
        int rc;
        Value stored;  // when accepted
    };
    const rt::DateTime noon{{2026, 1, 2}, {12, 0, 0}};
    // "12.345" is stored as 12.35, so qty keeps two decimal places and rounds half up.
    // "3000000000" is refused because it exceeds the 32-bit maximum of 2147483647.
    const Case cases[] = {
        {"text into text", "name", Value("苹果"), 1, Value("苹果")},
        {"number text into decimal, rounded to its places", "qty", Value("12.345"), 1,
         Value(*rt::Decimal::parse("12.35"))},
        {"double into decimal", "qty", Value(2.5), 1, Value(*rt::Decimal::parse("2.5"))},
        {"word into decimal is refused", "qty", Value("twelve"), -1, {}},
        {"text into long", "cls", Value("42"), 1, Value(std::int32_t{42})},
        {"fraction into long is refused", "cls", Value("4.5"), -1, {}},
        {"too big for long is refused", "cls", Value("3000000000"), -1, {}},
        {"date text into datetime", "made", Value("2026-01-02 12:00:00"), 1, Value(noon)},
        {"date into datetime is midnight", "made", Value(rt::Date{2026, 1, 2}), 1,
         Value(rt::DateTime{{2026, 1, 2}, {}})},
        {"month 13 is refused", "made", Value("2026-13-01"), -1, {}},
        {"empty text into datetime is null", "made", Value(""), 1, Value::null(rt::ValueType::DateTime)},
        {"null of any type takes the column's type", "qty", Value(), 1, Value::null(rt::ValueType::Decimal)},
        {"number into text", "name", Value(std::int32_t{7}), 1, Value("7")},
        {"boolean into long is refused", "cls", Value(true), -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from one fresh New row, so a refused write can be compared with the
        // row's initial value and status.
        dw.Reset();
        dw.InsertRow(0);
        const Value before = dw.GetItem(1, c.column);
        EXPECT_EQ(dw.SetItem(1, c.column, c.value), c.rc);
        if (c.rc == 1) {
            EXPECT_EQ(dw.GetItem(1, c.column), c.stored);
            // An accepted write marks the column DataModified even on a New row.
            EXPECT_EQ(dw.GetItemStatus(1, c.column), RowStatus::DataModified);
        } else {
            EXPECT_EQ(dw.GetItem(1, c.column), before);
            EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::New);
        }
    }
    EXPECT_EQ(dw.SetItem(2, "name", "x"), -1);  // no such row
    EXPECT_EQ(dw.SetItem(1, "nope", "x"), -1);  // no such column
    EXPECT_EQ(dw.SetItem(1, 9, "x"), -1);
}

TEST_F(Buffers, TypedGettersReadTheirTypes) {
    dw.InsertRow(0);
    dw.SetItem(1, "qty", "3.5");
    dw.SetItem(1, "made", "2026-02-03 04:05:06");
    dw.SetItem(1, 5, std::int32_t{8});
    EXPECT_EQ(dw.GetItemDecimal(1, "qty"), rt::Decimal::parse("3.5"));
    EXPECT_EQ(dw.GetItemNumber(1, "qty"), 3.5);
    EXPECT_EQ(dw.GetItemNumber(1, "cls"), 8.0);
    EXPECT_EQ(dw.GetItemDate(1, "made"), (rt::Date{2026, 2, 3}));
    EXPECT_EQ(dw.GetItemTime(1, "made"), (rt::Time{4, 5, 6}));
    EXPECT_EQ(dw.GetItemString(1, "made"), rt::String("2026-02-03 04:05:06"));
    // A null text reads back as an empty String, while GetItemNumber reports null as nullopt.
    EXPECT_EQ(dw.GetItemString(1, "name"), rt::String());  // null
    EXPECT_EQ(dw.GetItemNumber(1, "name"), std::nullopt);
    // A missing row also gives nullopt rather than 0.
    EXPECT_EQ(dw.GetItemNumber(2, "qty"), std::nullopt);
}

TEST_F(Buffers, StatusesFollowEditsAndResets) {
    rows({"a"});
    EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::NotModified);
    dw.SetItem(1, "name", "x");
    EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::DataModified);
    EXPECT_EQ(dw.GetItemStatus(1, "name"), RowStatus::DataModified);
    EXPECT_EQ(dw.GetItemStatus(1, "qty"), RowStatus::NotModified);
    // The original value stays for the WHERE clause of the update.
    dw.SetItem(1, "code", "a2");
    // The final true asks for the original value, which stays "a" after the edit to "a2".
    EXPECT_EQ(dw.GetItemString(1, "code", Buffer::Primary, true), rt::String("a"));

    // Marking the only changed item back takes the row back to NotModified.
    dw.SetItemStatus(1, "name", Buffer::Primary, RowStatus::NotModified);
    dw.SetItemStatus(1, "code", Buffer::Primary, RowStatus::NotModified);
    EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::NotModified);

    dw.InsertRow(0);
    dw.SetItemStatus(2, 0, Buffer::Primary, RowStatus::NewModified);
    EXPECT_EQ(dw.GetItemStatus(2, 0), RowStatus::NewModified);
    // This moves "a" to the Delete buffer. The forced NewModified row becomes row 1 and is the one
    // row ModifiedCount counts.
    dw.DeleteRow(1);
    EXPECT_EQ(dw.ModifiedCount(), 1);
    EXPECT_EQ(dw.DeletedCount(), 1);
    // ResetUpdate empties the Delete buffer and marks the remaining NewModified row NotModified.
    dw.ResetUpdate();
    EXPECT_EQ(dw.ModifiedCount(), 0);
    EXPECT_EQ(dw.DeletedCount(), 0);
    EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::NotModified);
}

TEST(ExternalDataWindow, RowsComeOnlyFromScripts) {
    rt::Transaction t;
    ASSERT_EQ(t.connect("sqlite::memory:"), 0);
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_external", &t);
    EXPECT_EQ(dw.SetTransObject(t), 1);
    // d_external has no SELECT, so Retrieve fails even with a connected transaction.
    EXPECT_EQ(dw.Retrieve(), -1);  // no SELECT to run
    EXPECT_EQ(dw.InsertRow(0), 1);
    EXPECT_EQ(dw.SetItem(1, "label", "合计"), 1);
    EXPECT_EQ(dw.SetItem(1, "amount", "12"), 1);
    EXPECT_EQ(dw.GetItemNumber(1, "amount"), 12.0);
    // The inserted row stays in the buffer after the failed Update.
    EXPECT_EQ(dw.Update(), -1);  // nothing to write to
    EXPECT_EQ(dw.RowCount(), 1);
}

TEST(EmptyDataWindow, CallsWithoutDataObjectDoNoHarm) {
    rt::Transaction t;
    // With no data object, calls that need columns return -1, while SetTransObject, Reset and
    // ShareData still return 1.
    DataWindow dw;
    EXPECT_EQ(dw.SetTransObject(t), 1);
    EXPECT_EQ(dw.Reset(), 1);
    EXPECT_EQ(dw.InsertRow(0), -1);
    EXPECT_EQ(dw.RowCount(), 0);
    EXPECT_EQ(dw.Retrieve(), -1);
    DataWindow other;
    EXPECT_EQ(dw.ShareData(other), 1);
}

}  // namespace

namespace {

TEST(Columns, ScriptsNameColumnsByNumberOrAnyText) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    dw.InsertRow(0);
    // Lookup ignores case, so "NAME" finds column 2, the same column as "name" and the number 2.
    const rt::String script_name("NAME");  // names are not case-sensitive
    EXPECT_EQ(dw.SetItem(1, script_name, "x"), 1);
    EXPECT_EQ(dw.GetItemString(1, 2), rt::String("x"));
    EXPECT_EQ(dw.GetItemString(1, std::string("name")), rt::String("x"));
    // Column number 0 means no such column. An empty name, 0 and 6 all give it, so d_goods numbers
    // its columns 1 to 5.
    EXPECT_EQ(dw.column_number(rt::String()), 0);
    EXPECT_EQ(dw.column_number(0), 0);
    EXPECT_EQ(dw.column_number(6), 0);
}

}  // namespace

// The item-changed protocol: what the handler answers and does decides what the item holds.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/dw/data/datawindow.h"
#include "support.h"

using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;
using rt::dw::RowStatus;

namespace {

// The scripted itemchanged handler for one case: `answer` is what it returns, `accept_inside`
// makes it call AcceptText and record what the row then holds, and `set_item` makes it write that
// value into the edited item with SetItem before answering.
struct Handler {
    int answer = 0;
    bool accept_inside = false;           // calls AcceptText first, as the module's forms do
    std::optional<std::string> set_item;  // writes this into the edited item
};

// One table row: the column and text typed, the handler's behaviour, then what must follow
// AcceptText: its return code, the item's text, whether the edit is still pending, how often each
// event fired and the row status read with GetItemStatus(2, 0).
struct EditCase {
    const char* name;
    const char* column;
    const char* text;
    Handler handler;
    int accept_rc;
    const char* value;  // the item afterwards ("null" for null)
    // When true, GetText must still return the typed text after AcceptText.
    bool still_pending;
    int itemchanged_calls;
    int itemerror_calls;
    RowStatus status;
};

TEST(ItemChanged, AnswerAndHandlerWritesDecideTheItem) {
    // Traced example: answer 1 with no handler write gives -1, "old", a pending edit, one
    // itemerror call and NotModified; once the handler wrote the item with SetItem, answer 1 still
    // gives -1, but the handler's value stays, itemerror is not raised and nothing stays pending.
    const EditCase cases[] = {
        {"0 accepts the text", "name", "new", {0, false, {}}, 1, "new", false, 1, 0, RowStatus::DataModified},
        {"1 refuses and keeps the edit",
         "name",
         "new",
         {1, false, {}},
         -1,
         "old",
         true,
         1,
         1,
         RowStatus::NotModified},
        {"2 refuses and lets focus move",
         "name",
         "new",
         {2, false, {}},
         1,
         "old",
         false,
         1,
         0,
         RowStatus::NotModified},
        {"AcceptText inside then 0",
         "name",
         "new",
         {0, true, {}},
         1,
         "new",
         false,
         1,
         0,
         RowStatus::DataModified},
        {"AcceptText inside then 2 takes the value back",
         "name",
         "new",
         {2, true, {}},
         1,
         "old",
         false,
         1,
         0,
         RowStatus::NotModified},
        {"AcceptText inside then 1 takes the value back",
         "name",
         "new",
         {1, true, {}},
         -1,
         "old",
         true,
         1,
         1,
         RowStatus::NotModified},
        {"SetItem inside then 2 keeps the handler's value",
         "name",
         "new",
         {2, false, std::string("")},
         1,
         "",
         false,
         1,
         0,
         RowStatus::DataModified},
        {"AcceptText and SetItem inside then 2 keep the handler's value",
         "name",
         "new",
         {2, true, std::string("chosen")},
         1,
         "chosen",
         false,
         1,
         0,
         RowStatus::DataModified},
        {"SetItem inside then 1: the handler's value, no item error, focus kept",
         "name",
         "new",
         {1, false, std::string("")},
         -1,
         "",
         false,
         1,
         0,
         RowStatus::DataModified},
        {"AcceptText and SetItem inside then 1 keep the handler's value",
         "name",
         "new",
         {1, true, std::string("=")},
         -1,
         "=",
         false,
         1,
         0,
         RowStatus::DataModified},
        {"SetItem inside then 0: the text wins",
         "name",
         "new",
         {0, false, std::string("handler")},
         1,
         "new",
         false,
         1,
         0,
         RowStatus::DataModified},
        {"a text that is no number never reaches the handler",
         "qty",
         "abc",
         {0, false, {}},
         -1,
         "1",
         true,
         0,
         1,
         RowStatus::NotModified},
        {"an unchanged value raises nothing",
         "name",
         "old",
         {1, false, {}},
         1,
         "old",
         false,
         0,
         0,
         RowStatus::NotModified},
        {"a number is stored in the column's type",
         "qty",
         " 2.50 ",
         {0, false, {}},
         1,
         "2.5",
         false,
         1,
         0,
         RowStatus::DataModified},
        {"an empty number is null",
         "qty",
         "",
         {0, false, {}},
         1,
         "null",
         false,
         1,
         0,
         RowStatus::DataModified},
    };
    // Each case builds its own DataWindow, so no handler, edit or status carries over from the
    // previous case.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        DataWindow dw(dwdata::library());
        dwdata::open(dw, "d_goods");
        dw.InsertRow(0);
        // Two rows, with the edit typed into row 2, so the handler's check on its row argument
        // cannot pass by the default of row 1.
        dw.InsertRow(0);
        dw.SetItem(2, "name", "old");
        dw.SetItem(2, "qty", "1");
        // Resetting the status to NotModified lets the final status check show whether AcceptText
        // or the handler wrote the row; the setup's own SetItem calls would otherwise leave it
        // modified.
        dw.SetItemStatus(2, 0, Buffer::Primary, RowStatus::NotModified);
        dw.SetRow(2);

        int changed = 0, errors = 0;
        std::string seen_inside;
        // The lambda captures the case and counters by reference; it checks that it receives the
        // row, column and typed text, not the item's old value.
        dw.events().itemchanged = [&](long row, const std::string& column, const std::string& data) {
            ++changed;
            EXPECT_EQ(row, 2);
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(data, c.text);
            if (c.handler.accept_inside) {
                EXPECT_EQ(dw.AcceptText(), 1);
                seen_inside = dw.GetItemString(row, column).str();  // the new value is in the row
            }
            if (c.handler.set_item) {
                EXPECT_EQ(dw.SetItem(row, column, *c.handler.set_item), 1);
            }
            return c.handler.answer;
        };
        // Only counts calls; answering 0 leaves the outcome to the default handling of the refused
        // text.
        dw.events().itemerror = [&](long, const std::string&, const std::string&) {
            ++errors;
            return 0;
        };
        ASSERT_EQ(dw.SetColumn(c.column), 1);
        // SetText only fills the edit; the item is written, or not, by the AcceptText that
        // follows.
        ASSERT_EQ(dw.SetText(c.text), 1);
        EXPECT_EQ(dw.AcceptText(), c.accept_rc);
        const rt::String v = dw.GetItemString(2, c.column);
        // A null item is mapped to "null" so it compares with the table's text.
        EXPECT_EQ(v.is_null() ? "null" : v.str(), c.value);
        EXPECT_EQ(dw.edit_pending(), c.still_pending);
        EXPECT_EQ(changed, c.itemchanged_calls);
        EXPECT_EQ(errors, c.itemerror_calls);
        EXPECT_EQ(dw.GetItemStatus(2, 0), c.status);
        if (c.handler.accept_inside) {
            EXPECT_EQ(seen_inside, "new");
        }
        if (c.still_pending) {
            EXPECT_EQ(dw.GetText(), c.text);
        }
    }
}

// SetItem writes the item directly, and AcceptText with no edit pending returns 1; neither raises
// itemchanged.
TEST(ItemChanged, SetItemAndAcceptWithoutEditRaiseNothing) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    int changed = 0;
    dw.events().itemchanged = [&](long, const std::string&, const std::string&) { return ++changed, 0; };
    dw.InsertRow(0);
    EXPECT_EQ(dw.SetItem(1, "name", "x"), 1);
    EXPECT_EQ(dw.AcceptText(), 1);
    EXPECT_EQ(changed, 0);
    // No current column: nothing to edit.
    EXPECT_EQ(dw.SetText("x"), -1);
}

// The edited column cannot take the typed text; itemerror answering 3 makes AcceptText return -1
// but drops the edit, so the second AcceptText finds nothing pending and returns 1.
TEST(ItemChanged, ItemErrorThreeDropsTheEdit) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    dw.InsertRow(0);
    dw.events().itemerror = [](long, const std::string&, const std::string&) { return 3; };
    dw.SetColumn("made");
    dw.SetText("2026-02-30");
    EXPECT_EQ(dw.AcceptText(), -1);
    EXPECT_FALSE(dw.edit_pending());
    EXPECT_EQ(dw.AcceptText(), 1);
}

// The handler deletes the edited row 1; AcceptText still returns 1, one row remains, and the typed
// "x" is not written into the row that moved up into position 1.
TEST(ItemChanged, HandlerThatDeletesTheRowEndsTheEdit) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    dw.InsertRow(0);
    dw.InsertRow(0);
    dw.SetRow(1);
    dw.events().itemchanged = [&](long row, const std::string&, const std::string&) {
        dw.DeleteRow(row);
        return 0;
    };
    dw.SetColumn("name");
    dw.SetText("x");
    EXPECT_EQ(dw.AcceptText(), 1);
    EXPECT_EQ(dw.RowCount(), 1);
    EXPECT_TRUE(dw.GetItem(1, "name").is_null());
}

}  // namespace

namespace {

// The supplier look-up of the receiving form: the handler accepts the typed text, writes the code
// it found into another column and answers 2.
TEST(ItemChanged, WritesElsewhereInTheRowSurviveAnswerTwo) {
    // The handler answers 2, so name goes back to "old" and NotModified, yet its own SetItem on
    // cls stays and marks the row DataModified.
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    dw.InsertRow(0);
    dw.SetItem(1, "name", "old");
    // Status reset so that only writes made during AcceptText can mark the row.
    dw.SetItemStatus(1, 0, Buffer::Primary, RowStatus::NotModified);
    dw.events().itemchanged = [&](long row, const std::string&, const std::string&) {
        dw.AcceptText();
        dw.SetItem(row, "cls", std::int32_t{7});
        return 2;
    };
    dw.SetColumn("name");
    dw.SetText("typed");
    EXPECT_EQ(dw.AcceptText(), 1);
    EXPECT_EQ(dw.GetItemString(1, "name"), rt::String("old"));
    EXPECT_EQ(dw.GetItemStatus(1, "name"), RowStatus::NotModified);
    EXPECT_EQ(dw.GetItemNumber(1, "cls"), 7.0);
    EXPECT_EQ(dw.GetItemStatus(1, "cls"), RowStatus::DataModified);
    EXPECT_EQ(dw.GetItemStatus(1, 0), RowStatus::DataModified);
}

// The edit belongs to the row it was typed into, whatever happens to the row numbers meanwhile.
TEST(ItemChanged, PendingEditFollowsItsRow) {
    DataWindow form(dwdata::library()), list(dwdata::library());
    dwdata::open(form, "d_goods");
    dwdata::open(list, "d_goods");
    // InsertRow(0) appends and returns the new row number, so codes a and b land in rows 1 and 2.
    for (const char* code : {"a", "b"}) form.SetItem(form.InsertRow(0), "code", code);
    // After ShareData both objects see the same rows, so inserts, sorts and filters made through
    // list renumber form's rows.
    form.ShareData(list);
    form.SetRow(2);
    form.SetColumn("name");
    // The edit is typed while form's row 2 holds code b.
    form.SetText("for b");
    list.InsertRow(1);  // b is now row 3
    list.SetSort("code D");
    // Sorting by code descending moves b to row 1, so AcceptText must write "for b" into row 1 and
    // leave row 2 (a) without a name.
    list.Sort();  // b, a, (empty)
    EXPECT_EQ(form.AcceptText(), 1);
    EXPECT_EQ(form.GetItemString(1, "code"), rt::String("b"));
    EXPECT_EQ(form.GetItemString(1, "name"), rt::String("for b"));
    EXPECT_TRUE(form.GetItem(2, "name").is_null());

    // A row filtered away takes its edit with it.
    form.SetRow(2);
    form.SetText("for a");
    // The filter moves row a, which holds the pending edit, into the filter buffer; AcceptText
    // then returns 1 with nothing pending, and a's name stays null there.
    list.SetFilter("code <> 'a'");
    list.Filter();
    EXPECT_EQ(form.AcceptText(), 1);
    EXPECT_FALSE(form.edit_pending());
    EXPECT_TRUE(form.GetItem(1, "name", Buffer::Filter).is_null());
}

}  // namespace

// A form and a list over one set of rows, as the maintenance sheets use them.
#include <gtest/gtest.h>

#include <functional>

#include "runtime/dw/data/datawindow.h"
#include "support.h"

using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;
using rt::dw::RowStatus;

namespace {

class FormAndList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.connect("sqlite::memory:"), 0);
        dwdata::create_module_tables(t);
        for (const char* no : {"1001", "1002", "1003"})
            ASSERT_EQ(t.execute("INSERT INTO sp_t_item_info (item_no, item_name) VALUES (?, ?)",
                                {Value(no), Value(std::string("goods ") + no)}),
                      0)
                << t.SQLErrText;
        ASSERT_EQ(t.commit(), 0);
        // The sheet's opening: bind both, one empty row each, then share the form's rows.
        dwdata::open(form, "dw_item_info_freeform", &t);
        dwdata::open(list, "dw_item_info_grid", &t);
        form.Reset();
        form.InsertRow(0);
        list.InsertRow(0);
        ASSERT_EQ(form.ShareData(list), 1);
    }

    rt::Transaction t;
    DataWindow form{dwdata::library()};
    DataWindow list{dwdata::library()};
};

TEST_F(FormAndList, RowsInsertedThroughEitherAreSeenByBoth) {
    // The row the list had before sharing is gone: both show the form's single row.
    EXPECT_EQ(form.RowCount(), 1);
    EXPECT_EQ(list.RowCount(), 1);
    EXPECT_EQ(list.GetItemStatus(1, 0), RowStatus::New);

    std::vector<long> form_focus;
    form.events().rowfocuschanged = [&](long r) { form_focus.push_back(r); };
    EXPECT_EQ(list.InsertRow(0), 2);
    EXPECT_EQ(form.RowCount(), 2);
    form.ScrollToRow(form.RowCount());
    EXPECT_EQ(form.GetRow(), 2);
    EXPECT_EQ(list.GetRow(), 1);  // each keeps its own current row
    EXPECT_EQ(form_focus, (std::vector<long>{2}));

    form.SetItem(2, "item_no", "2001");
    EXPECT_EQ(list.GetItemString(2, "item_no"), rt::String("2001"));
    EXPECT_EQ(list.GetItemStatus(2, 0), RowStatus::NewModified);
    EXPECT_EQ(list.ModifiedCount(), 1);

    // Deleting the last row through the list leaves the form with no current row.
    list.DeleteRow(2);
    list.DeleteRow(1);
    EXPECT_EQ(form.RowCount(), 0);
    EXPECT_EQ(form.GetRow(), 0);
    EXPECT_EQ(form_focus, (std::vector<long>{2, 1, 0}));
}

TEST_F(FormAndList, RetrieveFilterAndUpdateActOnTheSharedRows) {
    ASSERT_EQ(list.Retrieve(), 3);
    EXPECT_EQ(form.RowCount(), 3);
    EXPECT_EQ(form.GetRow(), 1);

    ASSERT_EQ(list.SetFilter("item_no <> '1002'"), 1);
    ASSERT_EQ(list.Filter(), 1);
    EXPECT_EQ(form.RowCount(), 2);
    EXPECT_EQ(form.FilteredCount(), 1);

    // Edits through the form and the list, then one update through the form writes them all,
    // including the filtered row's edit.
    form.SetItem(1, "item_name", "edited in the form");
    list.SetItem(1, "item_name", "filtered row", Buffer::Filter);
    list.DeleteRow(2);
    ASSERT_EQ(form.Update(), 1) << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);
    EXPECT_EQ(list.ModifiedCount(), 0);
    EXPECT_EQ(list.DeletedCount(), 0);

    DataWindow check(dwdata::library());
    dwdata::open(check, "dw_item_info_grid", &t);
    ASSERT_EQ(check.Retrieve(), 2);
    EXPECT_EQ(dwdata::column_texts(check, "item_name"),
              (std::vector<std::string>{"edited in the form", "filtered row"}));
}

TEST_F(FormAndList, PresentationStaysPerInstance) {
    const std::string before = form.Describe("item_no.width");
    EXPECT_EQ(list.Modify("item_no.width=999"), "");
    EXPECT_EQ(list.Describe("item_no.width"), "999");
    EXPECT_EQ(form.Describe("item_no.width"), before);
    // Sort criteria are the instance's own; the order they make is the shared rows' order.
    list.Retrieve();
    list.SetSort("item_no D");
    list.Sort();
    EXPECT_EQ(dwdata::column_texts(form, "item_no"), (std::vector<std::string>{"1003", "1002", "1001"}));
    EXPECT_EQ(form.Describe("datawindow.table.sort"), "?");
}

TEST_F(FormAndList, ShareDataOffLeavesTheSecondaryEmpty) {
    list.Retrieve();
    EXPECT_TRUE(form.shares_with(list));
    EXPECT_EQ(list.ShareDataOff(), 1);
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(form.RowCount(), 3);
    EXPECT_FALSE(form.shares_with(list));
    // From the primary's side, every secondary leaves.
    ASSERT_EQ(form.ShareData(list), 1);
    EXPECT_EQ(list.RowCount(), 3);
    form.ShareDataOff();
    EXPECT_EQ(list.RowCount(), 0);
    EXPECT_EQ(form.RowCount(), 3);
}

TEST_F(FormAndList, SecondaryOutlivesItsPrimary) {
    auto primary = std::make_unique<DataWindow>(dwdata::library());
    dwdata::open(*primary, "dw_item_info_freeform", &t);
    DataWindow secondary(dwdata::library());
    dwdata::open(secondary, "dw_item_info_grid", &t);
    ASSERT_EQ(primary->ShareData(secondary), 1);
    primary->Retrieve();
    primary.reset();
    EXPECT_EQ(secondary.RowCount(), 3);
    EXPECT_EQ(secondary.InsertRow(0), 4);
}

TEST(ShareData, DefinitionsWithOtherColumnsAreRefused) {
    DataWindow goods(dwdata::library()), external(dwdata::library());
    dwdata::open(goods, "d_goods");
    dwdata::open(external, "d_external");
    external.InsertRow(0);
    EXPECT_EQ(goods.ShareData(external), -1);
    EXPECT_EQ(external.RowCount(), 1);
    EXPECT_EQ(goods.ShareData(goods), -1);
}

}  // namespace

namespace {

TEST(DataChanged, EverySharingInstanceHearsOfChanges) {
    DataWindow form(dwdata::library()), list(dwdata::library());
    dwdata::open(form, "d_goods");
    dwdata::open(list, "d_goods");
    form.ShareData(list);
    int form_heard = 0, list_heard = 0;
    form.events().data_changed = [&] { ++form_heard; };
    list.events().data_changed = [&] { ++list_heard; };
    list.InsertRow(0);
    form.SetItem(1, "name", "x");
    list.DeleteRow(1);
    EXPECT_EQ(form_heard, 3);
    EXPECT_EQ(list_heard, 3);
    EXPECT_EQ(form.SetItem(1, "name", "y"), -1);  // no row: nothing changed, nothing heard
    EXPECT_EQ(form_heard, 3);
}

// Changes of what an instance shows that leave the rows alone: heard by the instance itself, a
// selection by every instance over the rows; an operation that changes nothing is not heard.
TEST(ViewChanged, HeardByTheInstancesThatShowTheChange) {
    DataWindow form(dwdata::library()), list(dwdata::library());
    dwdata::open(form, "d_goods");
    dwdata::open(list, "d_goods");
    form.ShareData(list);
    form.InsertRow(0);
    form.SetColumn("code");
    int form_heard = 0, list_heard = 0;
    form.events().view_changed = [&] { ++form_heard; };
    list.events().view_changed = [&] { ++list_heard; };
    const struct {
        const char* what;
        std::function<void()> change;
        int form, list;
    } cases[] = {
        {"Modify", [&] { form.Modify("name.width='900'"); }, 1, 0},
        {"ModifyLayout", [&] { form.ModifyLayout("name.x='50'"); }, 1, 0},
        {"another current column", [&] { form.SetColumn("name"); }, 1, 0},
        {"the same current column", [&] { form.SetColumn("name"); }, 0, 0},
        {"no such column", [&] { form.SetColumn("nope"); }, 0, 0},
        {"a row selected", [&] { list.SelectRow(1, true); }, 1, 1},
        {"every row deselected", [&] { form.SelectRow(0, false); }, 1, 1},
        {"no such row selected", [&] { form.SelectRow(9, true); }, 0, 0},
        {"another data object", [&] { list.SetDataObject("d_goods"); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        form_heard = list_heard = 0;
        c.change();
        EXPECT_EQ(form_heard, c.form);
        EXPECT_EQ(list_heard, c.list);
    }
}

}  // namespace

namespace {

// The receiving sheet: lines for one sheet number shown through a filter, approved through the
// form; approved lines are no longer read.
TEST(Receiving, ApprovalThroughTheFormWritesTheLine) {
    rt::Transaction t;
    ASSERT_EQ(t.connect("sqlite::memory:"), 0);
    dwdata::create_module_tables(t);
    ASSERT_EQ(t.execute("INSERT INTO sp_t_item_info (item_no, item_name) VALUES ('6901', '酱油')", {}), 0);
    for (const char* sheet : {"PI001", "PI001", "PI002"})
        ASSERT_EQ(t.execute("INSERT INTO sp_t_yw_purchase_detail (sheet_no, item_no, item_qty, approve_flag) "
                            "VALUES (?, '6901', 2.5, NULL)",
                            {Value(sheet)}),
                  0)
            << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);

    DataWindow form(dwdata::library()), list(dwdata::library());
    dwdata::open(form, "dw_in_freeform", &t);
    dwdata::open(list, "dw_in_grid", &t);
    form.Reset();
    form.InsertRow(0);
    list.InsertRow(0);
    ASSERT_EQ(form.ShareData(list), 1);
    ASSERT_EQ(list.Retrieve(), 3);
    ASSERT_EQ(list.SetFilter("sheet_no='PI001'"), 1);
    ASSERT_EQ(list.Filter(), 1);
    EXPECT_EQ(list.RowCount(), 2);
    EXPECT_EQ(form.GetItemDecimal(1, "item_qty"), rt::Decimal::parse("2.5"));

    form.ScrollToRow(2);
    ASSERT_EQ(form.SetItem(form.GetRow(), "approve_flag", "1"), 1);
    ASSERT_EQ(form.AcceptText(), 1);
    ASSERT_EQ(form.Update(), 1) << t.SQLErrText;
    ASSERT_EQ(t.commit(), 0);

    // The filter stays in force for the next retrieve; cleared, every unapproved line shows.
    EXPECT_EQ(list.Retrieve(), 1);
    EXPECT_EQ(dwdata::column_texts(list, "flow_id"), (std::vector<std::string>{"1"}));
    list.SetFilter("");
    list.Filter();
    EXPECT_EQ(dwdata::column_texts(list, "flow_id"), (std::vector<std::string>{"1", "3"}));
}

}  // namespace

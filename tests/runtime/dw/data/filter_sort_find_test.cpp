// Filter, sort, find, group calculation and Describe's evaluate over rows set up by script.
#include <gtest/gtest.h>

#include "runtime/dw/data/datawindow.h"
#include "support.h"

using rt::Value;
using rt::dw::Buffer;
using rt::dw::DataWindow;

namespace {

// Each test starts from five rows appended in order: a apple 5, b banana 0, c cherry 12, d date 0,
// e elder 7.
class Rows : public ::testing::Test {
protected:
    void SetUp() override {
        dwdata::open(dw, "d_goods");
        struct R {
            const char* code;
            const char* name;
            const char* qty;
        };
        for (const R& r : {R{"a", "apple", "5"}, R{"b", "banana", "0"}, R{"c", "cherry", "12"},
                           R{"d", "date", "0"}, R{"e", "elder", "7"}}) {
            const long n = dw.InsertRow(0);
            dw.SetItem(n, "code", r.code);
            dw.SetItem(n, "name", r.name);
            dw.SetItem(n, "qty", r.qty);
        }
    }
    // Built with the library here; SetUp then opens the d_goods definition on it.
    DataWindow dw{dwdata::library()};
};

// A start after the end searches backwards: "qty = 0" from 5 to 1 checks row 5 (qty 7), then row 4
// (qty 0), and returns 4; no match gives 0 and a broken expression a negative value.
TEST_F(Rows, FindSearchesForwardsBackwardsAndReportsBrokenExpressions) {
    struct Case {
        const char* name;
        const char* expression;
        long start, end;
        long expected;
    };
    // double_qty is twice qty, so 24 is found at row 3 (qty 12).
    const Case cases[] = {
        {"first match from the start", "qty = 0", 1, 5, 2},
        {"a later start skips earlier matches", "qty = 0", 3, 5, 4},
        {"start after end searches backwards", "qty = 0", 5, 1, 4},
        {"backwards from a match finds it", "qty = 0", 2, 1, 2},
        {"no match", "name = 'fig'", 1, 5, 0},
        {"a start past the last row finds nothing", "qty > 0", 6, 9, 0},
        {"an end past the last row is the last row", "code = 'e'", 1, 99, 5},
        {"text comparison as the find dialog builds it", "(name like '%an%')", 1, 5, 2},
        {"computed field by name", "double_qty = 24", 1, 5, 3},
        {"unbalanced brackets", "(qty = 0", 1, 5, -1},
        {"text compared with a number", "qty = 'x'", 1, 5, -1},
        {"unknown column", "nothing = 1", 1, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long found = dw.Find(c.expression, c.start, c.end);
        // Only the sign of an error result is checked, not a specific code.
        if (c.expected < 0)
            EXPECT_LT(found, 0);
        else
            EXPECT_EQ(found, c.expected);
    }
}

// "qty > 0" leaves a, c, e and moves b and d to the filter buffer.
TEST_F(Rows, FilterMovesRowsBetweenBuffersAndBack) {
    ASSERT_EQ(dw.SetFilter("qty > 0"), 1);
    ASSERT_EQ(dw.Filter(), 1);
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(dwdata::column_texts(dw, "code", Buffer::Filter), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(dw.Describe("datawindow.table.filter"), "qty > 0");

    // A changed criterion is applied to every row, wherever it is.
    ASSERT_EQ(dw.SetFilter("qty < 10"), 1);
    ASSERT_EQ(dw.Filter(), 1);
    // "qty < 10" is judged on all five rows: c (12) leaves, and b and d return after the rows that
    // stayed, giving a, e, b, d.
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"a", "e", "b", "d"}));

    // An expression that does not compile is refused and the criterion stays.
    EXPECT_EQ(dw.SetFilter("qty <"), -1);
    EXPECT_EQ(dw.Describe("datawindow.table.filter"), "qty < 10");

    // The empty text brings every row back.
    ASSERT_EQ(dw.SetFilter(""), 1);
    ASSERT_EQ(dw.Filter(), 1);
    EXPECT_EQ(dw.RowCount(), 5);
    EXPECT_EQ(dw.FilteredCount(), 0);
}

// The first Filter keeps the rows above 4.8 (a 5, c 12, e 7); the second is only checked to keep
// all five rows across the two buffers.
TEST_F(Rows, FilterWithAnAggregateReadsEveryRowOfItsBuffer) {
    // The aggregate reads the other rows of the buffer while each row is judged; a second Filter
    // judges the rows of the filter buffer as well. qty: a 5, b 0, c 12, d 0, e 7 (average 4.8).
    ASSERT_EQ(dw.SetFilter("qty > avg(qty for all)"), 1);
    ASSERT_EQ(dw.Filter(), 1);
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"a", "c", "e"}));
    EXPECT_EQ(dwdata::column_texts(dw, "code", Buffer::Filter), (std::vector<std::string>{"b", "d"}));
    ASSERT_EQ(dw.Filter(), 1);
    EXPECT_EQ(dw.RowCount() + dw.FilteredCount(), 5);
}

// A null criterion asks nothing at once; the next Filter calls ask_filter with the current text
// "qty > 100" and applies the answer "code = 'c'".
TEST_F(Rows, NullCriteriaMakeTheNextFilterOrSortAskTheDialog) {
    std::vector<std::string> offered;
    std::optional<std::string> answer = "code = 'c'";
    dw.events().ask_filter = [&](const std::string& current) {
        offered.push_back(current);
        return answer;
    };
    dw.SetFilter("qty > 100");
    EXPECT_EQ(dw.SetFilter(rt::String()), 1);
    EXPECT_TRUE(offered.empty());  // not yet: the next Filter asks
    EXPECT_EQ(dw.Filter(), 1);
    EXPECT_EQ(offered, (std::vector<std::string>{"qty > 100"}));
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"c"}));
    EXPECT_EQ(dw.Filter(), 1);  // asked once only
    EXPECT_EQ(offered.size(), 1u);

    struct Case {
        const char* name;
        std::optional<std::string> answer;
        int rc;
        std::vector<std::string> codes;
    };
    // A cancelled or uncompilable answer returns -1 and keeps c alone; the empty answer brings the
    // other rows back after c.
    const Case cases[] = {
        {"cancelled: nothing changes", std::nullopt, -1, {"c"}},
        {"an expression that does not compile changes nothing", std::string("qty >"), -1, {"c"}},
        {"the empty answer removes the filter", std::string(""), 1, {"c", "a", "b", "d", "e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        // Each case sets the null criterion again, so its Filter asks anew.
        dw.SetFilter(rt::String());
        EXPECT_EQ(dw.Filter(), c.rc);
        EXPECT_EQ(dwdata::column_texts(dw, "code"), c.codes);
    }

    dw.events().ask_sort = [](const std::string&) -> std::optional<std::string> {
        return std::string("code D");
    };
    EXPECT_EQ(dw.SetSort(rt::String()), 1);
    EXPECT_EQ(dw.Sort(), 1);
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    // With a null criterion and no ask_sort handler, Sort has no criteria and returns -1.
    dw.events().ask_sort = nullptr;  // no dialog: nothing to sort by
    dw.SetSort(rt::String());
    EXPECT_EQ(dw.Sort(), -1);
}

// Each case sorts the previous result; "qty A" from a..e gives b, d (both 0, kept in their order),
// a 5, e 7, c 12.
TEST_F(Rows, SortOrdersTheRowsStably) {
    struct Case {
        const char* criteria;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"qty A", {"b", "d", "a", "e", "c"}},
        {"qty D, code D", {"c", "e", "a", "d", "b"}},
        {"#2 D", {"e", "d", "c", "b", "a"}},
        {"", {"e", "d", "c", "b", "a"}},  // no criteria: the order stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criteria);
        ASSERT_EQ(dw.SetSort(c.criteria), 1);
        ASSERT_EQ(dw.Sort(), 1);
        EXPECT_EQ(dwdata::column_texts(dw, "code"), c.codes);
    }
    // A criterion naming an unknown column is refused with -1.
    EXPECT_EQ(dw.SetSort("nothing A"), -1);
}

// The second argument of evaluate is the row: getrow() gives that row (2), currentrow() the
// current row (4), and sum(qty for all) is 5+0+12+0+7 = 24.
TEST_F(Rows, DescribeEvaluatesExpressionsOnARow) {
    EXPECT_EQ(dw.Describe("evaluate('upper(name)', 3)"), "CHERRY");
    EXPECT_EQ(dw.Describe("evaluate('sum(qty for all)', 1)"), "24");
    EXPECT_EQ(dw.Describe("evaluate('double_qty', 1)"), "10");
    dw.SetRow(4);
    EXPECT_EQ(dw.Describe("evaluate('getrow()', 2)"), "2");
    EXPECT_EQ(dw.Describe("evaluate('currentrow()', 2)"), "4");
    EXPECT_EQ(dw.Evaluate("qty +", 1), std::nullopt);

    // The same rows through the renderer's view.
    const auto ctx = dw.context();
    EXPECT_EQ(ctx->row_count(), 5);
    EXPECT_EQ(ctx->current_row(), 4);
    EXPECT_EQ(&ctx->item(3, 2), &dw.item(3, 2));
    EXPECT_EQ(dw.item(3, 2), Value("cherry"));
    EXPECT_TRUE(dw.item(6, 2).is_null());
    EXPECT_TRUE(dw.item(1, 9).is_null());
}

// Before sharing, list's group 1 at row 1 ends at row 1 (classes 1, 2, 2, 2); after ShareData it
// sees form's 1, 1, 1, 2, so the group ends at row 3.
TEST(GroupCalc, ASharingInstanceSeesTheGroupsOfTheSharedRows) {
    // Two row sets changed equally often: boundaries worked out for the list's own rows must not
    // stand for the rows it shares afterwards.
    DataWindow form(dwdata::library()), list(dwdata::library());
    dwdata::open(form, "d_goods_groups");
    dwdata::open(list, "d_goods_groups");
    const auto fill = [](DataWindow& dw, std::initializer_list<int> classes) {
        for (int cls : classes) dw.SetItem(dw.InsertRow(0), "cls", std::int32_t{cls});
    };
    fill(form, {1, 1, 1, 2});
    fill(list, {1, 2, 2, 2});
    EXPECT_EQ(list.group_range(1, 1).last, 1);
    ASSERT_EQ(form.ShareData(list), 1);
    EXPECT_EQ(list.group_range(1, 1).last, 3);
    EXPECT_EQ(list.Describe("evaluate('count(cls for group 1)', 1)"), "3");
}

// Sorting by cls then code gives b, d (cls 1) and a, c (cls 2); group 1 at row 1 sums 10+20 = 30
// and group_qty at row 4 gives 4, the 1+3 of a and c.
TEST(GroupCalc, GroupAggregatesFollowTheRowsOrder) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods_groups");
    struct R {
        const char* code;
        int cls;
        const char* qty;
    };
    for (const R& r : {R{"a", 2, "1"}, R{"b", 1, "10"}, R{"c", 2, "3"}, R{"d", 1, "20"}}) {
        const long n = dw.InsertRow(0);
        dw.SetItem(n, "code", r.code);
        dw.SetItem(n, "cls", std::int32_t{r.cls});
        dw.SetItem(n, "qty", r.qty);
    }
    ASSERT_EQ(dw.Sort(), 1);  // the definition's "cls A, code A"
    EXPECT_EQ(dwdata::column_texts(dw, "code"), (std::vector<std::string>{"b", "d", "a", "c"}));
    ASSERT_EQ(dw.GroupCalc(), 1);
    EXPECT_EQ(dw.group_range(1, 2).first, 1);
    EXPECT_EQ(dw.group_range(1, 2).last, 2);
    EXPECT_EQ(dw.group_range(1, 3).first, 3);
    EXPECT_EQ(dw.group_range(1, 3).last, 4);
    EXPECT_EQ(dw.Describe("evaluate('sum(qty for group 1)', 1)"), "30");
    EXPECT_EQ(dw.Describe("evaluate('group_qty', 4)"), "4");
    // A changed value moves a row to another group once recalculated.
    dw.SetItem(3, "cls", std::int32_t{1});
    dw.GroupCalc();
    EXPECT_EQ(dw.Describe("evaluate('sum(qty for group 1)', 1)"), "31");
    EXPECT_EQ(dw.Describe("evaluate('sum(qty for group 1)', 4)"), "3");
}

}  // namespace

namespace {

// Default and expression are parted by ~t; a syntax error or an unknown column makes Modify return
// error text, while the created compute triple (4 * 3 = 12) works in evaluate and Find.
TEST(Modify, ExpressionsAreCheckedAgainstTheColumns) {
    DataWindow dw(dwdata::library());
    dwdata::open(dw, "d_goods");
    dw.InsertRow(0);
    dw.SetItem(1, "qty", "4");
    EXPECT_EQ(dw.Modify("qty.color='0~tif(qty > 3, 255, 0)'"), "");
    EXPECT_NE(dw.Modify("qty.color='0~tif(qty >, 255, 0)'"), "");
    EXPECT_NE(dw.Modify("qty.color='0~tif(no_such_column > 3, 255, 0)'"), "");
    EXPECT_EQ(dw.Modify("create compute(band=detail x='0' y='0' height='10' width='10' expression='qty * 3' "
                        "name=triple)"),
              "");
    EXPECT_EQ(dw.Describe("evaluate('triple', 1)"), "12");
    EXPECT_EQ(dw.Find("triple = 12", 1, 1), 1);
}

}  // namespace

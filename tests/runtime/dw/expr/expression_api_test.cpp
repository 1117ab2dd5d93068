// What the data layer relies on beyond single values: compiled expressions that follow changed
// items, aggregates that are recomputed when the rows change, items of an unexpected type, and the
// sort criteria as a reusable comparator.
#include <gtest/gtest.h>

#include "runtime/dw/expr/sort.h"
#include "runtime/dw/expr/table_context.h"

namespace rt::dw {
namespace {

using test::Table;

Table goods() {
    Table t;
    t.add_column("item_no", ValueType::String);
    t.add_column("qty", ValueType::Decimal);
    t.add_row({Value("6901"), Value(Decimal(2))});
    t.add_row({Value("6902"), Value(Decimal(3))});
    return t;
}

// A context that does not report a generation: aggregates are never cached.
class Uncounted final : public EvalContext {
public:
    explicit Uncounted(const Table& t) : t_(t) {}
    long row_count() const override { return t_.row_count(); }
    const Value& item(long row, int column) const override { return t_.item(row, column); }

private:
    // Only a reference is held, so the table must outlive the wrapper, and later changes to the
    // table show through it.
    const Table& t_;
};

TEST(CompiledExpression, AggregateFollowsChangedRows) {
    Table t = goods();
    const auto e = Expression::compile("sum(qty for all)", t);
    ASSERT_TRUE(e) << e.error().text();
    EXPECT_EQ(e->evaluate(t, 1), Value(Decimal(5)));
    // Row 2 goes from 3 to 10, so the cached total of 2 + 3 = 5 must be dropped and 2 + 10 = 12
    // recomputed.
    t.set_item(2, 2, Value(Decimal(10)));
    EXPECT_EQ(e->evaluate(t, 1), Value(Decimal(12)));
    // A third row with qty 1 gives 12 + 1 = 13, and evaluating at the new row 3 sees the same
    // all-rows total.
    t.add_row({Value("6903"), Value(Decimal(1))});
    EXPECT_EQ(e->evaluate(t, 3), Value(Decimal(13)));

    const Uncounted plain(t);
    EXPECT_EQ(e->evaluate(plain, 1), Value(Decimal(13)));
    // Through Uncounted nothing is cached, and the nulled qty of row 1 is left out of the sum: 10
    // + 1 = 11.
    t.set_item(1, 2, Value::null(ValueType::Decimal));
    EXPECT_EQ(e->evaluate(plain, 1), Value(Decimal(11)));
}

TEST(CompiledExpression, ItemsOfAnUnexpectedTypeGiveNull) {
    Table t;
    t.add_column("code", ValueType::String);
    t.add_column("n", ValueType::Long);
    t.add_row({Value(std::int32_t{7}), Value("seven")});  // neither matches its column type
    const struct {
        const char* text;
        Value expected;
    } cases[] = {
        {"len(code)", Value::null(ValueType::Long)}, {"upper(code)", Value::null(ValueType::String)},
        {"n * 2", Value::null(ValueType::Long)},     {"left(code, 1)", Value::null(ValueType::String)},
        {"abs(n)", Value::null(ValueType::Long)},    {"n + 1", Value::null(ValueType::Long)},
    };
    // Each expression still compiles against the declared column types, and evaluating a
    // mismatched item gives a null of the expression's result type rather than an error.
    for (const auto& c : cases) {
        const auto e = Expression::compile(c.text, t);
        ASSERT_TRUE(e) << c.text << ": " << e.error().text();
        EXPECT_EQ(e->evaluate(t, 1), c.expected) << c.text;
    }
    // A comparison against a mismatched item is neither true nor false but Tri::Null.
    const auto cmp = Expression::compile("n = 7", t);
    ASSERT_TRUE(cmp);
    EXPECT_EQ(cmp->test(t, 1), Tri::Null);
}

TEST(CompiledExpression, RowsOutsideTheBufferReadNulls) {
    Table t = goods();
    // Group level 1 splits the two rows into the ranges 1-1 and 2-2; rows 0 and 3 lie outside the
    // two-row buffer.
    t.set_groups(1, {{1, 1}, {2, 2}});
    const struct {
        const char* text;
        long row;
        Value expected;
    } cases[] = {
        {"item_no + 'x'", 0, Value::null(ValueType::String)},
        {"item_no + 'x'", 3, Value::null(ValueType::String)},
        {"lookupdisplay(item_no)", 0, Value::null(ValueType::String)},
        {"isnull(qty)", 0, Value(true)},
        {"getrow()", 0, Value(std::int32_t{0})},
        {"sum(qty for group 1)", 0, Value(Decimal(5))},
        {"sum(qty for group 1)", 2, Value(Decimal(3))},
    };
    for (const auto& c : cases) {
        const auto e = Expression::compile(c.text, t);
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->evaluate(t, c.row), c.expected) << c.text << " at row " << c.row;
    }
    // Once the rows are cleared, the aggregate still compiles. Reading item_no at row 0 is null,
    // so the whole concatenation is null, and testing row 1, now outside the buffer, is Tri::Null.
    t.clear_rows();
    const auto e = Expression::compile("'共 ' + string(count(qty for all)) + ' 行 ' + item_no", t);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->evaluate(t, 0), Value::null(ValueType::String));
    EXPECT_EQ(e->test(t, 1), Tri::Null);
}

TEST(CompiledExpression, FooterTextWithItsTrailingBlank) {
    Table t = goods();
    t.set_page(2, 5);
    // The blank after the final literal is outside any quotes, so the value ends at the last
    // character. The numbers set by set_page(2, 5) are joined into the text, and the result type
    // is String.
    const auto e = Expression::compile("'第 ' + page() + '页 共 ' + pageCount() + '页' ", t);
    ASSERT_TRUE(e) << e.error().text();
    EXPECT_EQ(e->evaluate(t, 1), Value("第 2页 共 5页"));
    EXPECT_EQ(e->type(), ValueType::String);
}

TEST(CompiledExpression, PlainColumnsAreRecognised) {
    const Table t = goods();
    const struct {
        const char* text;
        int column;
    } cases[] = {{"item_no", 1}, {"QTY", 2}, {"#2", 2}, {"(item_no)", 1}, {"item_no + 'x'", 0}, {"1", 0}};
    for (const auto& c : cases) {
        // column() gives the column number for a bare reference, whether written in any letter
        // case, as #N or in parentheses. It is 0 for anything else, while text() keeps the source
        // exactly as written.
        const auto e = Expression::compile(c.text, t);
        ASSERT_TRUE(e) << c.text;
        EXPECT_EQ(e->column(), c.column) << c.text;
        EXPECT_EQ(e->text(), c.text);
    }
}

TEST(CompiledExpression, FindClampsItsRowsAndSearchesBothWays) {
    Table t = goods();
    t.add_row({Value("6901"), Value(Decimal(4))});
    const auto e = Expression::compile("item_no = '6901'", t);
    ASSERT_TRUE(e);
    // The rows are 1 "6901", 2 "6902" and 3 "6901". A start of 0 is clamped to 1 and an end of 99
    // to the last row, so the first match is row 1.
    EXPECT_EQ(e->find(t, 0, 99), 1);
    EXPECT_EQ(e->find(t, 2, 99), 3);
    // A start after the end searches backwards, finding row 3 first. The range 2 to 2 holds no
    // match, so the result is 0, and the same happens with no rows at all.
    EXPECT_EQ(e->find(t, 3, 1), 3);
    EXPECT_EQ(e->find(t, 2, 2), 0);
    t.clear_rows();
    EXPECT_EQ(e->find(t, 1, 1), 0);
}

TEST(SortCriteria, TextCompareAndSubsets) {
    Table t = goods();
    t.add_row({Value::null(ValueType::String), Value(Decimal(3))});
    const auto keys = SortKeys::parse("qty d,item_no a", t);
    ASSERT_TRUE(keys) << keys.error().text();
    // Parsing normalises the direction letters to upper case and the separator to ", ".
    EXPECT_EQ(keys->text(), "qty D, item_no A");
    EXPECT_EQ(keys->keys().size(), 2u);
    EXPECT_EQ(keys->keys()[0].column, 2);
    // Row 3 (null item_no) and row 2 tie on qty; the null sorts first ascending.
    EXPECT_LT(keys->compare_rows(t, 3, 2), 0);
    // Row 1 has qty 2 and row 2 has qty 3; descending puts row 2 first, so comparing 1 with 2 is
    // positive.
    EXPECT_GT(keys->compare_rows(t, 1, 2), 0);
    EXPECT_EQ(keys->compare_rows(t, 2, 2), 0);
    const std::vector<long> subset{1, 2};
    // order can sort just the given subset of rows; without one it covers every row.
    EXPECT_EQ(keys->order(t, subset), (std::vector<long>{2, 1}));
    EXPECT_EQ(keys->order(t), (std::vector<long>{3, 2, 1}));

    // Blank criteria parse successfully into an empty key list whose text is empty.
    const auto none = SortKeys::parse("  ", t);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(none->text(), "");
}

TEST(SortCriteria, NullsAndMixedKinds) {
    const Value null_text = Value::null(ValueType::String);
    // A null sorts before any non-null value, and two nulls are equal even when their types
    // differ.
    EXPECT_EQ(sort_compare(null_text, Value("a")), -1);
    EXPECT_EQ(sort_compare(Value("a"), null_text), 1);
    EXPECT_EQ(sort_compare(null_text, Value::null(ValueType::Long)), 0);
    // Numbers of different types compare by value: 2 is greater than 1.5. A date sorts before a
    // datetime one second into the same day. A string against a number compares as 0.
    EXPECT_EQ(sort_compare(Value(std::int32_t{2}), Value(*Decimal::parse("1.5"))), 1);
    EXPECT_EQ(sort_compare(Value(*Date::parse("2024-03-05")), Value(*DateTime::parse("2024-03-05 00:00:01"))),
              -1);
    EXPECT_EQ(sort_compare(Value("b"), Value(std::int32_t{1})), 0);
}

}  // namespace
}  // namespace rt::dw

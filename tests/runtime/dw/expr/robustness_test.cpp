// Texts typed by users and spliced by scripts: whatever they hold, compiling and evaluating them
// never crashes, errors carry a position inside the text, and escaped values read back unchanged.
#include <gtest/gtest.h>

#include "runtime/dw/expr/table_context.h"

namespace rt::dw {
namespace {

using test::Table;

// Every expression is tried against two rows: row 1 with a value in each column and row 2 null in
// each column. "total" is a computed field built from two of the columns. Level 1 puts each row in
// a group of its own.
Table sale_lines() {
    Table t;
    t.add_column("item_no", ValueType::String);
    t.add_column("item_name", ValueType::String);
    t.add_column("qty", ValueType::Decimal);
    t.add_column("oper_date", ValueType::DateTime);
    t.add_column("quality_day", ValueType::Long);
    t.add_computed("total", "qty * quality_day");
    t.add_row({Value("6901"), Value("牛奶"), Value(Decimal(5)),
               Value(*DateTime::parse("2024-03-05 10:00:00")), Value(std::int32_t{30})});
    t.add_row({Value::null(ValueType::String), Value::null(ValueType::String),
               Value::null(ValueType::Decimal), Value::null(ValueType::DateTime),
               Value::null(ValueType::Long)});
    t.set_groups(1, {{1, 1}, {2, 2}});
    return t;
}

// Counts UTF-8 characters rather than bytes by skipping continuation bytes, whose top two bits are
// 10. For example, "牛奶" is 6 bytes but counts as 2, since error positions are measured in
// characters.
int characters(std::string_view s) {
    int n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Either the compile fails with a message and a 1-based position no further than one past the last
// character, or every row is evaluated and tested. Results are discarded because only getting
// through without a crash is checked.
void compile_and_run(const Table& t, const std::string& text) {
    const auto c = Expression::compile(text, t);
    if (!c) {
        EXPECT_FALSE(c.error().message.empty()) << text;
        EXPECT_GE(c.error().position, 1) << text;
        EXPECT_LE(c.error().position, characters(text) + 1) << text << ": " << c.error().text();
        return;
    }
    for (long r = 1; r <= t.row_count(); ++r) {
        (void)c->evaluate(t, r);
        (void)c->test(t, r);
    }
}

// Deleting one byte can cut a multi-byte character in half, so broken UTF-8 reaches the compiler
// as well as truncated syntax.
TEST(ExpressionRobustness, EveryPrefixAndEveryDeletionCompilesOrReportsAPosition) {
    const Table t = sale_lines();
    const std::string texts[] = {
        "(STRING(DATE(oper_date)) >= STRING(DATE('2024-03-05'))) and (pos('牛奶,酸奶', item_name)>0)",
        "(item_no like '%69%') or (qty <> 5) and not isnull(total)",
        "Case ( lower(describe('datawindow.table.sort')) when 'item_no a' then 'ñ'  when 'item_no d' then "
        "'ò' else '')",
        "'第 ' + page() + '页 共 ' + pageCount() + '页' ",
        "if (getrow()=currentrow(),rgb(192,0,0),rgb(0,0,0))",
        "case(quality_day when 1, 2 then 'a' when 3 to 9 then 'b' when is > 9 then 'c' else 'd')",
        "sum(qty * 2 for group 1) / count(item_no for all) + -2^-1",
        "item_no in ('6901', \"69~\"02\", '~~') and mid(item_name, 2, 1) = '奶'",
        "string(relativedate(date(oper_date), -3), 'yyyy-mm-dd') + lookupdisplay(item_no)",
    };
    for (const std::string& text : texts) {
        // n runs from 0 to the full length inclusive, so both the empty text and the whole text
        // are tried.
        for (std::size_t n = 0; n <= text.size(); ++n) compile_and_run(t, text.substr(0, n));
        for (std::size_t i = 0; i < text.size(); ++i)
            compile_and_run(t, text.substr(0, i) + text.substr(i + 1));
    }
}

// Nesting 50000 to 100000 deep is tried four ways: parentheses, repeated not, repeated unary minus
// and nested calls. Each must give the nesting error rather than exhaust the stack.
TEST(ExpressionRobustness, DeepNestingIsAnErrorNotACrash) {
    const Table t = sale_lines();
    const std::string deep[] = {
        std::string(100000, '(') + "1" + std::string(100000, ')'),
        [] {
            std::string s;
            for (int i = 0; i < 50000; ++i) s += "not ";
            return s + "1 = 1";
        }(),
        std::string(100000, '-') + "1",
        [] {
            std::string s;
            for (int i = 0; i < 50000; ++i) s += "abs(";
            return s + "1" + std::string(50000, ')');
        }(),
    };
    for (const std::string& text : deep) {
        const auto c = Expression::compile(text, t);
        ASSERT_FALSE(c);
        EXPECT_EQ(c.error().message, "expression nested too deeply");
    }
    // 150 levels lies under the nesting limit, so the limit does not reject ordinary deep
    // expressions.
    const auto fine = Expression::compile(std::string(150, '(') + "1" + std::string(150, ')'), t);
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->evaluate(t, 1), Value(std::int32_t{1}));
}

TEST(ExpressionText, EscapedValuesReadBackUnchanged) {
    const Table t = sale_lines();
    // Each value holds a quote, a tilde, a tab, a line break or nothing at all, and each must come
    // back from the quoted literal unchanged.
    const std::string values[] = {"it's", "a~b", "~'", "say \"hi\"", "~n",          "牛奶'",
                                  "'",    "",    "\t", "a\tb",       "line\r\nnext"};
    for (const std::string& v : values) {
        const auto c = Expression::compile("'" + escape_text(v) + "'", t);
        ASSERT_TRUE(c) << v << ": " << c.error().text();
        EXPECT_EQ(c->evaluate(t, 1), Value(v)) << v;
    }
    // A licence number holding a quote is searched for, not read as expression text.
    const auto find = Expression::compile("item_no='" + escape_text("69' or '1'='1") + "'", t);
    ASSERT_TRUE(find) << find.error().text();
    // The search over rows 1 to 2 must find nothing (0). The escaped text is one string value
    // compared with item_no, and neither row holds it.
    EXPECT_EQ(find->find(t, 1, 2), 0);
}

}  // namespace
}  // namespace rt::dw

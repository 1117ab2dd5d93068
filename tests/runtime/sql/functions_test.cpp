// Server functions and LIKE on the embedded database, driven by case files.
#include <gtest/gtest.h>

#include "runtime/sql/sqlite_functions.h"
#include "runtime/value/datetime.h"
#include "sql_test_support.h"
#include "support/case_file.h"

namespace {

// "expression => result" (or "value | pattern => 1 or 0"), one case a line.
const support::CaseFormat kFunctionFormat = support::CaseFormat::one_line_cases(" => ");

// Each test gets a fresh in-memory connection and a pinned clock, so getdate() answers 2009-03-18
// 14:30:05 and expected results in the case files do not depend on when the tests run.
class Functions : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Clock::pin(rt::DateTime{{2009, 3, 18}, {14, 30, 5, 0}});
        sqltest::connect_memory(sqlca);
    }
    // The clock is pinned through a static call, so without this reset the pinned time would carry
    // over into any later test in the same process.
    void TearDown() override { rt::Clock::pin(std::nullopt); }
    rt::Transaction sqlca;
};

class FunctionCases : public Functions, public testing::WithParamInterface<support::CaseBlock> {};

// The case header is the whole expression, run as "select <header>". The text compared is the
// String read back, "NULL" for a null, or "error: " plus SQLErrText when select_into fails.
TEST_P(FunctionCases, AnswersAsWritten) {
    const support::CaseBlock& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.where() << ": " << c.error;
    SCOPED_TRACE(c.where() + ": " + c.header);
    // The "unset" preset means a case that returns no row shows up as "unset" rather than as an
    // empty string.
    rt::String got = "unset";
    const int rc = sqlca.select_into("select " + c.header, {}, {got});
    std::string text = rc == 0 ? (got.is_null() ? "NULL" : got.str()) : "error: " + sqlca.SQLErrText;
    EXPECT_EQ(text, c.expected_lines());
}

INSTANTIATE_TEST_SUITE_P(File, FunctionCases,
                         testing::ValuesIn(support::read_case_file(support::fixture_path("sql/functions.txt"),
                                                                   kFunctionFormat)),
                         support::case_name);

class LikeCases : public Functions, public testing::WithParamInterface<support::CaseBlock> {};

// The header has the form "value | pattern" and is split at the first " | ". For example, "abc |
// a%" gives value "abc" and pattern "a%".
TEST_P(LikeCases, AnswersAsWritten) {
    const support::CaseBlock& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.where() << ": " << c.error;
    const auto bar = c.header.find(" | ");
    ASSERT_NE(bar, std::string::npos) << c.where() << ": " << c.header;
    // Adding 3 skips the three characters of " | ". The pattern is everything after the separator,
    // including any further " | ".
    const std::string value = c.header.substr(0, bar), pattern = c.header.substr(bar + 3);
    SCOPED_TRACE(c.where() + ": '" + value + "' LIKE '" + pattern + "'");
    rt::Value got = rt::Value::null(rt::ValueType::Long);
    // Any '!' in the pattern switches to the ESCAPE '!' form, so within like.txt '!' always acts
    // as the escape character and a literal '!' has to be written as "!!".
    const bool escape = pattern.find('!') != std::string::npos;
    ASSERT_EQ(
        sqlca.select_into(escape ? "select ? like ? escape '!'" : "select ? like ?", {value, pattern}, {got}),
        0)
        << sqlca.SQLErrText;
    // An expected text of "1" means a match; any other text counts as no match. The result is
    // compared as a 32-bit Long value.
    EXPECT_EQ(got, rt::Value(std::int32_t{c.expected_lines() == "1" ? 1 : 0}));
}

INSTANTIATE_TEST_SUITE_P(File, LikeCases,
                         testing::ValuesIn(support::read_case_file(support::fixture_path("sql/like.txt"),
                                                                   kFunctionFormat)),
                         support::case_name);

// The supplier chooser's pattern ends in "% " and must find blank-padded names containing the text.
TEST_F(Functions, LikeOnCharColumnsWithTheChoosersPattern) {
    // The columns are declared in bracketed server-dialect char form. The first name is padded
    // with blanks, and the second does not contain the searched text, so only row 001 can match.
    ASSERT_EQ(sqlca.execute_immediate(
                  "create table s ([supc_no] [char] (20) NOT NULL, [supc_name] [char] (50) NOT NULL)"),
              0);
    ASSERT_EQ(sqlca.execute("insert into s values (?, ?)", {"001", "天津食品公司                "}), 0);
    ASSERT_EQ(sqlca.execute("insert into s values (?, ?)", {"002", "北京副食"}), 0);
    rt::String no;
    EXPECT_EQ(sqlca.select_into("select supc_no from s where supc_name like '%食品% '", {}, {no}), 0);
    EXPECT_EQ(no, rt::String("001"));
}

// Each row holds a WHERE clause, a bound value and an expected code: 0 when a row is found, 100
// when none is. A stored "ab  " equals "ab" and "ab      ", the varchar "x " equals "x", and "ab "
// is not greater than it.
TEST_F(Functions, TextComparisonIgnoresTrailingBlanks) {
    ASSERT_EQ(sqlca.execute_immediate("create table s ([k] [char] (10) NOT NULL, [v] [varchar] (10) NULL, "
                                      "CONSTRAINT [PK_s] PRIMARY KEY CLUSTERED ([k]) ON [PRIMARY])"),
              0);
    ASSERT_EQ(sqlca.execute("insert into s values (?, ?)", {"ab  ", "x "}), 0);
    struct Row {
        const char* where;
        rt::Value param;
        long code;
    };
    const Row rows[] = {
        {"k = ?", rt::Value("ab"), 0},    {"k = ?", rt::Value("ab      "), 0},
        {"v = ?", rt::Value("x"), 0},     {"k = 'ab'", rt::Value("unused"), 0},
        {"k > ?", rt::Value("ab "), 100}, {"k = ?", rt::Value("a"), 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.where) + " with '" + r.param.to_string().str() + "'");
        rt::String k;
        std::string sql = std::string("select k from s where ") + r.where;
        // A parameter is bound only when the clause has a '?', so the literal 'ab' row runs
        // without its unused value.
        int rc = sql.find('?') != std::string::npos ? sqlca.select_into(sql, {r.param}, {k})
                                                    : sqlca.select_into(sql, {}, {k});
        EXPECT_EQ(rc, r.code) << sqlca.SQLErrText;
    }
    // "ab" collides with the stored key "ab  " because trailing blanks do not count, so the insert
    // fails with -1.
    EXPECT_EQ(sqlca.execute("insert into s values (?, null)", {"ab"}), -1)
        << "the key ignores trailing blanks";
}

// Datetimes are written in one canonical text by binds and by every function, so that equal
// values have equal text and text order is time order.
TEST_F(Functions, CanonicalDatetimes) {
    // Rows 1–5 cover a bound DateTime, a DateTime with milliseconds, a bound Date, getdate() and
    // dateadd().
    ASSERT_EQ(sqlca.execute_immediate("create table d (k int, t datetime)"), 0);
    const rt::DateTime whole{{2009, 3, 18}, {9, 5, 0, 0}};
    const rt::DateTime with_ms{{2009, 3, 18}, {9, 5, 0, 250000}};
    ASSERT_EQ(sqlca.execute("insert into d values (1, ?)", {whole}), 0);
    ASSERT_EQ(sqlca.execute("insert into d values (2, ?)", {with_ms}), 0);
    ASSERT_EQ(sqlca.execute("insert into d values (3, ?)", {rt::Date{2009, 3, 18}}), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into d values (4, getdate())"), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into d values (5, dateadd(day, 1, getdate()))"), 0);
    // Whole seconds have no fraction, and 250000 microseconds print as ".250". A Date is stored as
    // midnight. getdate() gives the pinned 14:30:05, and dateadd adds one day, giving 03-19.
    const char* expected[] = {"2009-03-18 09:05:00", "2009-03-18 09:05:00.250", "2009-03-18 00:00:00",
                              "2009-03-18 14:30:05", "2009-03-19 14:30:05"};
    for (int k = 1; k <= 5; ++k) {
        rt::String text;
        ASSERT_EQ(sqlca.select_into("select t from d where k = ?", {std::int32_t{k}}, {text}), 0);
        EXPECT_EQ(text, rt::String(expected[k - 1])) << k;
    }
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    // The equality test compares canonical texts, so the bound 09:05:00 matches only row 1. Row 2
    // differs by its fraction and row 3 by its time.
    ASSERT_EQ(sqlca.select_into("select count(*) from d where t = ?", {whole}, {n}), 0);
    EXPECT_EQ(n, rt::Value(std::int32_t{1}));
    // Reading row 2 back as a DateTime gives the 250000-microsecond value unchanged.
    rt::Value back = rt::Value::null(rt::ValueType::DateTime);
    ASSERT_EQ(sqlca.select_into("select t from d where k = 2", {}, {back}), 0);
    EXPECT_EQ(back, rt::Value(with_ms));
}

// server_like takes the pattern first and the text second. "a![b" with escape '!' matches the
// literal "a[b". The class [a-c] rejects 'd'. "%%%" matches any text.
TEST(ServerLike, EscapeAndClassesWithoutSql) {
    EXPECT_TRUE(rt::sql::server_like("a![b", "a[b", U'!'));
    EXPECT_FALSE(rt::sql::server_like("[a-c]x", "dx"));
    EXPECT_TRUE(rt::sql::server_like("%%%", "anything"));
}

}  // namespace

// The dialect translation, driven by the case file of server texts and their translations.
#include "runtime/sql/dialect.h"

#include <gtest/gtest.h>

#include "sql_test_support.h"
#include "support/case_file.h"

namespace {

std::string trim_trailing_lines(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// "=== name" opens a case; the server text runs to "---", the expected translation to the next case.
const support::CaseFormat kFormat = support::CaseFormat::marked_blocks("=== ", "---");

class DialectCases : public testing::TestWithParam<support::CaseBlock> {};

TEST_P(DialectCases, TranslatesAsWritten) {
    const support::CaseBlock& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.where() << ": " << c.error;
    const auto tr = rt::sql::translate_to_sqlite(c.text_lines());
    const std::string got = tr.ok ? trim_trailing_lines(tr.sql) : "error: " + tr.error;
    EXPECT_EQ(got, c.expected_lines()) << c.where() << ": " << c.header;
}

// Every translation the case file expects must also be accepted by SQLite itself, so that a
// case cannot pass with a text the engine would refuse.
TEST_P(DialectCases, TranslationPreparesOnSqlite) {
    const support::CaseBlock& c = GetParam();
    ASSERT_TRUE(c.error.empty()) << c.where() << ": " << c.error;
    const std::string input = c.text_lines();
    if (c.expected_lines().rfind("error: ", 0) == 0) return;
    if (input.find("create") != std::string::npos || input.find("CREATE") != std::string::npos ||
        input.find("drop") != std::string::npos)
        return;  // DDL cases run in the schema tests
    rt::Transaction t;
    sqltest::connect_memory(t);
    ASSERT_EQ(t.execute_immediate("create table t (a varchar(10), b varchar(10), c int, k int, n int, "
                                  "x int, y int, address varchar(10), zip varchar(10))"),
              0);
    ASSERT_EQ(t.execute_immediate("create table u (c int, k int)"), 0);
    ASSERT_EQ(t.execute_immediate("create table c (address varchar(10), zip varchar(10))"), 0);
    ASSERT_EQ(
        t.execute_immediate("create table sys_t_system (sys_var_id varchar(40), sys_var_value varchar(40))"),
        0);
    ASSERT_EQ(t.execute_immediate("create table sp_t_item_info (item_class varchar(10))"), 0);
    ASSERT_EQ(t.execute_immediate(
                  "create table sys_t_sheet_master_info (main_name varchar(10), other_property varchar(10))"),
              0);
    rt::Statement st = t.prepare(input);
    EXPECT_TRUE(st.valid()) << c.where() << ": " << c.header << ": " << t.SQLErrText;
}

INSTANTIATE_TEST_SUITE_P(
    File, DialectCases,
    testing::ValuesIn(support::read_case_file(support::fixture_path("sql/dialect_cases.txt"), kFormat)),
    support::case_name);

TEST(Dialect, CacheAnswersTheSameTranslation) {
    rt::sql::DialectCache cache;
    const auto& a = cache.get("select top 1 a from t");
    const auto& b = cache.get("select top 1 a from t");
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.sql, "select a from t LIMIT 1");
}

// Behind the SQLite ODBC driver only SQLite's own functions exist: the server functions the
// module's statements use are written out in SQLite terms; everything else translates as on the
// embedded path.
TEST(Dialect, ForTheOdbcDriverServerFunctionsBecomeSqliteOnes) {
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT '1' FROM sysobjects WHERE id = object_id(?)",
         "SELECT '1' FROM sysobjects WHERE id = (SELECT id FROM sysobjects WHERE name = (?) COLLATE NOCASE)"},
        {"insert into t (d) values (getdate())",
         "insert into t (d) values (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))"},
        {"select top 2 isnull(a, '') + 'x' from t", "select ifnull(a, '') || 'x' from t LIMIT 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto tr = rt::sql::translate_to_sqlite(c.input, rt::sql::SqliteTarget::OdbcDriver);
        ASSERT_TRUE(tr.ok) << tr.error;
        EXPECT_EQ(tr.sql, c.expected);
    }
    // The embedded connection keeps its registered functions.
    EXPECT_EQ(rt::sql::translate_to_sqlite("select getdate()").sql, "select getdate()");
    EXPECT_FALSE(rt::sql::translate_to_sqlite("select getdate(1)", rt::sql::SqliteTarget::OdbcDriver).ok);
}

}  // namespace

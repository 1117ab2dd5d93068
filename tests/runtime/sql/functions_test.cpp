// Server functions and LIKE on the embedded database, driven by case files.
#include <gtest/gtest.h>

#include "runtime/sql/sqlite_functions.h"
#include "runtime/value/datetime.h"
#include "sql_test_support.h"

namespace {

struct Line {
    std::string left, right;
};

std::vector<Line> case_lines(const std::string& file) {
    std::vector<Line> out;
    std::istringstream in(sqltest::read_fixture(file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto at = line.find(" => ");
        if (at == std::string::npos) {
            // "expr =>" with an empty result
            if (line.size() >= 3 && line.compare(line.size() - 3, 3, " =>") == 0)
                out.push_back({line.substr(0, line.size() - 3), ""});
            continue;
        }
        out.push_back({line.substr(0, at), line.substr(at + 4)});
    }
    return out;
}

class Functions : public ::testing::Test {
protected:
    void SetUp() override {
        rt::Clock::pin(rt::DateTime{{2009, 3, 18}, {14, 30, 5, 0}});
        sqltest::connect_memory(sqlca);
    }
    void TearDown() override { rt::Clock::pin(std::nullopt); }
    rt::Transaction sqlca;
};

TEST_F(Functions, CaseFile) {
    const auto lines = case_lines("functions.txt");
    ASSERT_FALSE(lines.empty());
    for (const auto& [expr, expected] : lines) {
        SCOPED_TRACE(expr);
        rt::String got = "unset";
        const int rc = sqlca.select_into("select " + expr, {}, {got});
        std::string text = rc == 0 ? (got.is_null() ? "NULL" : got.str()) : "error: " + sqlca.SQLErrText;
        EXPECT_EQ(text, expected);
    }
}

TEST_F(Functions, LikeCaseFile) {
    const auto lines = case_lines("like.txt");
    ASSERT_FALSE(lines.empty());
    for (const auto& [pair, expected] : lines) {
        auto bar = pair.find(" | ");
        ASSERT_NE(bar, std::string::npos) << pair;
        const std::string value = pair.substr(0, bar), pattern = pair.substr(bar + 3);
        SCOPED_TRACE("'" + value + "' LIKE '" + pattern + "'");
        rt::Value got = rt::Value::null(rt::ValueType::Long);
        const bool escape = pattern.find('!') != std::string::npos;
        ASSERT_EQ(sqlca.select_into(escape ? "select ? like ? escape '!'" : "select ? like ?",
                                    {value, pattern}, {got}),
                  0)
            << sqlca.SQLErrText;
        EXPECT_EQ(got, rt::Value(std::int32_t{expected == "1" ? 1 : 0}));
    }
}

// The supplier chooser's pattern ends in "% " and must find blank-padded names containing the text.
TEST_F(Functions, LikeOnCharColumnsWithTheChoosersPattern) {
    ASSERT_EQ(sqlca.execute_immediate(
                  "create table s ([supc_no] [char] (20) NOT NULL, [supc_name] [char] (50) NOT NULL)"),
              0);
    ASSERT_EQ(sqlca.execute("insert into s values (?, ?)", {"001", "天津食品公司                "}), 0);
    ASSERT_EQ(sqlca.execute("insert into s values (?, ?)", {"002", "北京副食"}), 0);
    rt::String no;
    EXPECT_EQ(sqlca.select_into("select supc_no from s where supc_name like '%食品% '", {}, {no}), 0);
    EXPECT_EQ(no, rt::String("001"));
}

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
        int rc = sql.find('?') != std::string::npos ? sqlca.select_into(sql, {r.param}, {k})
                                                    : sqlca.select_into(sql, {}, {k});
        EXPECT_EQ(rc, r.code) << sqlca.SQLErrText;
    }
    EXPECT_EQ(sqlca.execute("insert into s values (?, null)", {"ab"}), -1)
        << "the key ignores trailing blanks";
}

// Datetimes are written in one canonical text by binds and by every function, so that equal
// values have equal text and text order is time order.
TEST_F(Functions, CanonicalDatetimes) {
    ASSERT_EQ(sqlca.execute_immediate("create table d (k int, t datetime)"), 0);
    const rt::DateTime whole{{2009, 3, 18}, {9, 5, 0, 0}};
    const rt::DateTime with_ms{{2009, 3, 18}, {9, 5, 0, 250000}};
    ASSERT_EQ(sqlca.execute("insert into d values (1, ?)", {whole}), 0);
    ASSERT_EQ(sqlca.execute("insert into d values (2, ?)", {with_ms}), 0);
    ASSERT_EQ(sqlca.execute("insert into d values (3, ?)", {rt::Date{2009, 3, 18}}), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into d values (4, getdate())"), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into d values (5, dateadd(day, 1, getdate()))"), 0);
    const char* expected[] = {"2009-03-18 09:05:00", "2009-03-18 09:05:00.250", "2009-03-18 00:00:00",
                              "2009-03-18 14:30:05", "2009-03-19 14:30:05"};
    for (int k = 1; k <= 5; ++k) {
        rt::String text;
        ASSERT_EQ(sqlca.select_into("select t from d where k = ?", {std::int32_t{k}}, {text}), 0);
        EXPECT_EQ(text, rt::String(expected[k - 1])) << k;
    }
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    ASSERT_EQ(sqlca.select_into("select count(*) from d where t = ?", {whole}, {n}), 0);
    EXPECT_EQ(n, rt::Value(std::int32_t{1}));
    rt::Value back = rt::Value::null(rt::ValueType::DateTime);
    ASSERT_EQ(sqlca.select_into("select t from d where k = 2", {}, {back}), 0);
    EXPECT_EQ(back, rt::Value(with_ms));
}

TEST(ServerLike, EscapeAndClassesWithoutSql) {
    EXPECT_TRUE(rt::sql::server_like("a![b", "a[b", U'!'));
    EXPECT_FALSE(rt::sql::server_like("[a-c]x", "dx"));
    EXPECT_TRUE(rt::sql::server_like("%%%", "anything"));
}

}  // namespace

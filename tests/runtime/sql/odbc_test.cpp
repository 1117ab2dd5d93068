// The ODBC backend against the SQLite ODBC driver: plain SQL, and the server dialect, which the
// backend translates because the connection reports a SQLite database.
#include <gtest/gtest.h>

#include <filesystem>

#include "sql_test_support.h"

namespace {

// Absolute path to the SQLite ODBC driver library. It goes into the DRIVER key of the connection
// string, and SetUp fails each fixture test when the file is not there.
const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// Fixture that gives each test its own SQLite file, connected through ODBC, with table t already
// created and committed. TearDown disconnects and then deletes the file.
class Odbc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(kDriver))
            << "the SQLite ODBC driver (libsqliteodbc) must be installed";
        // The file name carries the running test's name so tests never share a database; for
        // example, ReportsItsDbms uses quovane_odbc_ReportsItsDbms.db in the temp directory.
        path_ = std::filesystem::temp_directory_path() /
                ("quovane_odbc_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".db");
        // Deletes a file left over from an earlier run, so the create table below starts on an
        // empty database.
        std::filesystem::remove(path_);
        ASSERT_EQ(sqlca.connect(connection()), 0) << sqlca.SQLErrText;
        ASSERT_EQ(sqlca.execute_immediate(
                      "create table t (k varchar(10) primary key not null, c char(10), n integer, "
                      "q numeric(14,4), d timestamp, b blob)"),
                  0)
            << sqlca.SQLErrText;
        // Commits the schema so that a rollback inside a test cannot take the table away.
        ASSERT_EQ(sqlca.commit(), 0);
    }
    void TearDown() override {
        sqlca.disconnect();
        // path_ stays empty only if SetUp stopped before assigning it, and then there is no file
        // to remove.
        if (!path_.empty()) std::filesystem::remove(path_);
    }
    std::string connection() const {
        // The odbc: prefix selects the ODBC backend; the rest names the driver and the per-test
        // database file.
        return "odbc:DRIVER=" + std::string(kDriver) + ";Database=" + path_.string();
    }
    // Returns the row count of t, or -99 when the select fails, since no real count can be
    // negative.
    long count() {
        rt::Value n = rt::Value::null(rt::ValueType::Long);
        if (sqlca.select_into("select count(*) from t", {}, {n}) != 0) return -99;
        return n.as_long();
    }

    std::filesystem::path path_;
    rt::Transaction sqlca;
};

TEST_F(Odbc, ReportsItsDbms) {
    EXPECT_EQ(sqlca.DBMS, "SQLite");
}

TEST_F(Odbc, BindsAndFetchesTypedValuesAndNulls) {
    // A DateTime built from a date part and a time part, with the last time field set to zero.
    const rt::DateTime when{{2009, 3, 18}, {14, 30, 5, 0}};
    ASSERT_EQ(sqlca.execute("insert into t (k, c, n, q, d) values (?, ?, ?, ?, ?)",
                            {"食品", "正常", std::int32_t{42}, *rt::Decimal::parse("12.3456"), when}),
              0)
        << sqlca.SQLErrText;
    // SQLNRows holds the number of rows touched by the last statement.
    EXPECT_EQ(sqlca.SQLNRows, 1);
    // Typed nulls for every non-key column, which the second select checks come back as null.
    ASSERT_EQ(
        sqlca.execute("insert into t (k, c, n, q, d) values (?, ?, ?, ?, ?)",
                      {"空", rt::Value::null(rt::ValueType::String), rt::Value::null(rt::ValueType::Long),
                       rt::Value::null(rt::ValueType::Decimal), rt::Value::null(rt::ValueType::DateTime)}),
        0)
        << sqlca.SQLErrText;
    // c starts non-null ("x"), so the is_null checks later show that the fetch replaced it.
    rt::String c = "x";
    rt::Value n = rt::Value::null(rt::ValueType::Long), q = rt::Value::null(rt::ValueType::Decimal);
    rt::Value d = rt::Value::null(rt::ValueType::DateTime);
    ASSERT_EQ(sqlca.select_into("select c, n, q, d from t where k = ?", {"食品"}, {c, n, q, d}), 0)
        << sqlca.SQLErrText;
    EXPECT_EQ(c, rt::String("正常"));
    EXPECT_EQ(n, rt::Value(std::int32_t{42}));
    EXPECT_EQ(q, rt::Value(*rt::Decimal::parse("12.3456")));
    EXPECT_EQ(d, rt::Value(when));
    // Reuses the output variables that still hold the first row's values, so the null checks prove
    // select_into overwrites them with nulls.
    ASSERT_EQ(sqlca.select_into("select c, n, q, d from t where k = ?", {"空"}, {c, n, q, d}), 0)
        << sqlca.SQLErrText;
    EXPECT_TRUE(c.is_null());
    EXPECT_TRUE(n.is_null());
    EXPECT_TRUE(q.is_null());
    EXPECT_TRUE(d.is_null());
    // Fixed-width char values come back without their trailing blanks; varchar keeps them.
    ASSERT_EQ(sqlca.execute("insert into t (k, c) values (?, ?)", {"pad  ", "ab    "}), 0);
    rt::String k;
    // Only the "pad  " row has a null n and a non-null c, so exactly one row matches.
    ASSERT_EQ(sqlca.select_into("select k, c from t where n is null and c is not null", {}, {k, c}), 0)
        << sqlca.SQLErrText;
    EXPECT_EQ(c, rt::String("ab"));
    // k is varchar(10), so its two trailing blanks survive the round trip.
    EXPECT_EQ(k, rt::String("pad  "));
}

TEST_F(Odbc, CursorAndPreparedStatement) {
    rt::Statement ins = sqlca.prepare("insert into t (k, n) values (?, ?)");
    ASSERT_TRUE(ins.valid()) << sqlca.SQLErrText;
    for (int i = 1; i <= 3; ++i)
        ASSERT_EQ(ins.execute({"k" + std::to_string(i), std::int32_t{i}}), 0) << sqlca.SQLErrText;
    rt::Cursor cur(sqlca, "select k, n from t where n >= ? order by n");
    ASSERT_EQ(cur.open({std::int32_t{2}}), 0) << sqlca.SQLErrText;
    rt::String k;
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    std::vector<std::string> seen;
    while (cur.fetch_into({k, n}) == 0) seen.push_back(k.str());
    EXPECT_EQ(sqlca.SQLCode, 100);
    // Only rows with n 2 and n 3 satisfy n >= 2, and they come back ordered by n.
    EXPECT_EQ(seen, (std::vector<std::string>{"k2", "k3"}));
    cur.close();
    rt::Statement q = sqlca.prepare("select k, n from t order by n");
    ASSERT_EQ(q.execute(), 0);
    ASSERT_EQ(q.column_count(), 2);
    // Column indexes start at zero, so column 1 is n, the integer column, reported as Long.
    EXPECT_EQ(q.column(1).type, rt::ValueType::Long);
    ASSERT_TRUE(q.next());
    // After next(), the first row in n order is k1, whose n is 1.
    EXPECT_EQ(q.get(1), rt::Value(std::int32_t{1}));
}

TEST_F(Odbc, StatusCodes) {
    ASSERT_EQ(sqlca.execute_immediate("insert into t (k) values ('a')"), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into t (k) values ('b')"), 0);
    rt::String s = "before";
    // No matching row gives 100.
    EXPECT_EQ(sqlca.select_into("select k from t where k = 'zz'", {}, {s}), 100);
    // Two matching rows make a single-row select_into fail with -1, and the next check shows s
    // keeps its previous value.
    EXPECT_EQ(sqlca.select_into("select k from t", {}, {s}), -1);
    EXPECT_EQ(s, rt::String("before"));
    // An update that matches nothing still returns 0 and sets SQLNRows to 0.
    EXPECT_EQ(sqlca.execute_immediate("update t set n = 1 where k = 'zz'"), 0) << "no row touched is success";
    EXPECT_EQ(sqlca.SQLNRows, 0);
    EXPECT_EQ(sqlca.execute_immediate("delete from t where k = 'zz'"), 0);
    EXPECT_EQ(sqlca.SQLNRows, 0);
    // Rows a and b are both updated, so SQLNRows is 2.
    EXPECT_EQ(sqlca.execute_immediate("update t set n = 2"), 0);
    EXPECT_EQ(sqlca.SQLNRows, 2);
}

TEST_F(Odbc, ErrorTextsAndAUsableConnectionAfterwards) {
    EXPECT_EQ(sqlca.execute_immediate("select * from no_such_table"), -1);
    EXPECT_NE(sqlca.SQLErrText.find("no such table: no_such_table"), std::string::npos) << sqlca.SQLErrText;
    ASSERT_EQ(sqlca.execute_immediate("insert into t (k) values ('a')"), 0);
    // Repeating key 'a' violates the primary key. The count afterwards shows the first row
    // survived and the connection still answers queries.
    EXPECT_EQ(sqlca.execute_immediate("insert into t (k) values ('a')"), -1);
    EXPECT_NE(sqlca.SQLErrText.find("UNIQUE constraint failed"), std::string::npos) << sqlca.SQLErrText;
    EXPECT_EQ(count(), 1);
}

TEST_F(Odbc, TransactionsCommitAndRollBack) {
    // A commit with no pending work still succeeds.
    EXPECT_EQ(sqlca.commit(), 0) << "nothing pending";
    ASSERT_EQ(sqlca.execute_immediate("insert into t (k) values ('a')"), 0);
    // The rollback undoes 'a', so inserts stay pending until commit.
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(count(), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into t (k) values ('b')"), 0);
    ASSERT_EQ(sqlca.commit(), 0);
    // A second connection sees only what was committed.
    rt::Transaction other;
    // A second connection to the same file sees only the committed 'b', giving a count of 1.
    ASSERT_EQ(other.connect(connection()), 0) << other.SQLErrText;
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    ASSERT_EQ(other.select_into("select count(*) from t", {}, {n}), 0) << other.SQLErrText;
    EXPECT_EQ(n, rt::Value(std::int32_t{1}));
    other.disconnect();
}

TEST_F(Odbc, BlobsOfOneMegabyteInPieces) {
    // One MiB plus 17 bytes, so the length is not a round megabyte.
    rt::Blob bytes(1024 * 1024 + 17);
    // The pattern mixes i with i >> 9 so byte values vary along the buffer and a misplaced piece
    // would not compare equal.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 9));
    ASSERT_EQ(sqlca.execute_immediate("insert into t (k) values ('p')"), 0);
    // Writes column b of t in the rows matching the where clause, with its ? bound to "p".
    ASSERT_EQ(sqlca.update_blob("t", "b", bytes, "k = ?", {"p"}), 0) << sqlca.SQLErrText;
    EXPECT_EQ(sqlca.SQLNRows, 1);
    ASSERT_EQ(sqlca.commit(), 0);
    rt::Value got = rt::Value::null(rt::ValueType::Blob);
    ASSERT_EQ(sqlca.select_into("select b from t where k = ?", {"p"}, {got}), 0) << sqlca.SQLErrText;
    ASSERT_EQ(got.type(), rt::ValueType::Blob);
    EXPECT_EQ(got.as_blob().size(), bytes.size());
    EXPECT_TRUE(got.as_blob() == bytes);
}

TEST_F(Odbc, LongTextRoundTripsInPieces) {
    std::string text;
    // Each repetition is two CJK characters of three UTF-8 bytes each plus 'a', 7 bytes, so the
    // text is 350000 bytes.
    for (int i = 0; i < 50000; ++i) text += "食品a";
    ASSERT_EQ(sqlca.execute_immediate("create table long_text (v text)"), 0);
    ASSERT_EQ(sqlca.execute("insert into long_text values (?)", {text}), 0) << sqlca.SQLErrText;
    rt::String got;
    ASSERT_EQ(sqlca.select_into("select v from long_text", {}, {got}), 0) << sqlca.SQLErrText;
    EXPECT_EQ(got.str().size(), text.size());
    EXPECT_TRUE(got.str() == text);
}

// A plain test with no fixture, because no database is needed.
TEST(OdbcConnect, AFailedConnectionIsAMessageWithoutTheConnectionString) {
    rt::Transaction t;
    // The connection string carries a password that must not appear in the error text.
    EXPECT_EQ(t.connect("odbc:DRIVER=/nonexistent/driver.so;PWD=secret-pw"), -1);
    // rfind with position 0 returns 0 only when the message starts with the given prefix.
    EXPECT_EQ(t.SQLErrText.rfind("Cannot connect through ODBC: ", 0), 0u) << t.SQLErrText;
    EXPECT_EQ(t.SQLErrText.find("secret-pw"), std::string::npos);
}

// The connection reports a SQLite database: the server dialect is translated as on the embedded
// path, with the catalogue views and the server functions the module's statements use.
TEST_F(Odbc, ServerDialectIsTranslatedForASqliteFile) {
    // Server-dialect DDL with bracketed names, a dbo schema, IDENTITY, a getdate() default and ON
    // [PRIMARY]; it succeeds only if the backend translates it for SQLite.
    ASSERT_EQ(sqlca.execute_immediate(
                  "CREATE TABLE [dbo].[x] ([k] [int] IDENTITY (1, 1) NOT NULL , [n] [varchar] (10) NULL , "
                  "[d] [datetime] NULL DEFAULT (getdate()) , CONSTRAINT [PK_x] PRIMARY KEY CLUSTERED ([k]) "
                  "ON [PRIMARY]) ON [PRIMARY]"),
              0)
        << sqlca.SQLErrText;
    ASSERT_EQ(sqlca.execute("insert into x (n) values (?)", {rt::Value("甲")}), 0) << sqlca.SQLErrText;
    // The IDENTITY column k gives the first inserted row the value 1.
    EXPECT_EQ(sqlca.last_insert_id(), 1);
    ASSERT_EQ(sqlca.commit(), 0);
    rt::String found, text;
    // sysobjects and object_id must resolve on SQLite. The lookup passes "X" while the table was
    // created as x, and the expected "1" requires that to match.
    EXPECT_EQ(
        sqlca.select_into("SELECT '1' FROM sysobjects WHERE id = object_id(?)", {rt::Value("X")}, {found}), 0)
        << sqlca.SQLErrText;
    EXPECT_EQ(found, "1");
    // top, isnull and + as string concatenation must all be translated. The getdate() default
    // filled d, so the row passes the filter and yields "甲" followed by "-".
    EXPECT_EQ(sqlca.select_into("select top 1 isnull(n, '') + '-' from x where d is not null", {}, {text}), 0)
        << sqlca.SQLErrText;
    EXPECT_EQ(text, "甲-");
}

}  // namespace

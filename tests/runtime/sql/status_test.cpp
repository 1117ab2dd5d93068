// The status rules of the transaction object: SQLCode, SQLNRows, targets and transactions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sql_test_support.h"

namespace {

// Each test gets a fresh in-memory connection holding table t with two committed rows: 'a' with
// every column set and 'b' with only k and n, the rest null. Tests that write start from that
// state, and a rollback returns to it.
class Status : public ::testing::Test {
protected:
    void SetUp() override {
        sqltest::connect_memory(sqlca);
        // The datetime, numeric(14,4) and char(10) columns let tests check typed reads, and c
        // stores 'x  ' so a read can show the trailing blanks dropped.
        ASSERT_EQ(sqlca.execute_immediate("create table t (k varchar(10) not null, n int null, "
                                          "d datetime null, q numeric(14,4) null, c char(10) null, "
                                          "primary key (k))"),
                  0);
        ASSERT_EQ(sqlca.execute_immediate("insert into t values ('a', 1, '2009-03-18 10:00:00', 1.5, 'x  ')"),
                  0);
        ASSERT_EQ(sqlca.execute_immediate("insert into t values ('b', 2, null, null, null)"), 0);
        // The commit makes the two rows the state that RollbackUndoesEverySinceTheLastCommit and
        // AFailedStatementLeavesTheTransactionOpenForRollback expect back after a rollback.
        ASSERT_EQ(sqlca.commit(), 0);
    }
    // Counts rows matching `where`, which is spliced into the text, so callers pass fixed
    // conditions only. n starts null and select_into leaves a target untouched on failure, so -99
    // means the count itself failed.
    long count(const char* where = "1=1") {
        rt::Value n = rt::Value::null(rt::ValueType::Long);
        sqlca.select_into(std::string("select count(*) from t where ") + where, {}, {n});
        return n.is_null() ? -99 : n.as_long();
    }
    rt::Transaction sqlca;
};

// Each row gives the return value, which SQLCode must match: 0 when exactly one row is found, 100
// when none is, -1 for two rows or a failing statement. Only the one-row case writes the target.
TEST_F(Status, SelectIntoOutcomes) {
    struct Row {
        const char* name;
        const char* sql;
        long code;
        const char* target_after;  // the text target after the call
    };
    const Row rows[] = {
        {"one row sets the target", "select k from t where n = 1", 0, "a"},
        {"no row leaves the target", "select k from t where n = 99", 100, "before"},
        {"two rows are an error and leave the target", "select k from t", -1, "before"},
        {"a failing statement leaves the target", "select k from no_such_table", -1, "before"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        rt::String target = "before";
        EXPECT_EQ(sqlca.select_into(r.sql, {}, {target}), r.code);
        EXPECT_EQ(sqlca.SQLCode, r.code);
        EXPECT_EQ(target, rt::String(r.target_after));
        // SQLErrText is filled exactly when the code is -1, so a select that finds nothing (100)
        // carries no error text.
        EXPECT_EQ(sqlca.SQLErrText.empty(), r.code != -1);
    }
}

// A refusal in the clerk's words, then the database's own text; a statement the database could not
// read, or one the program refused itself, in its own text alone.
TEST_F(Status, ErrorTextsAreTheDatabasesMessage) {
    rt::String s;
    // A failure SQLite reports with no clerk's wording gets its own text alone, and SQLDBCode
    // keeps SQLite's nonzero number.
    EXPECT_EQ(sqlca.select_into("select k from no_such_table", {}, {s}), -1);
    EXPECT_EQ(sqlca.SQLErrText, "no such table: no_such_table");
    EXPECT_NE(sqlca.SQLDBCode, 0);
    EXPECT_EQ(sqlca.select_into("select k from t", {}, {s}), -1);
    // The refusal of two rows for one target is the program's own English text, not SQLite's.
    EXPECT_EQ(sqlca.SQLErrText, "Select returned more than one row");
    EXPECT_EQ(sqlca.execute_immediate("insert into t (k) values ('a')"), -1);
    // No field names are given here, so the duplicate key is told in the nameless wording, with
    // SQLite's message on the next line.
    EXPECT_EQ(sqlca.SQLErrText, "已有相同的记录，不能重复。\nUNIQUE constraint failed: t.k");
    EXPECT_EQ(sqlca.execute_immediate("insert into t (n) values (5)"), -1);
    EXPECT_EQ(sqlca.SQLErrText, "必填的内容不能为空。\nNOT NULL constraint failed: t.k");
    EXPECT_EQ(sqlca.execute_immediate("selec k from t"), -1);
    EXPECT_EQ(sqlca.SQLErrText, "near \"selec\": syntax error");
    // The connection stays usable.
    EXPECT_EQ(count(), 2);
}

TEST_F(Status, NullColumnsSetNullTargets) {
    rt::String c = "x";
    rt::Value n(std::int32_t{7});
    rt::Value d(rt::DateTime{});
    rt::Value q = rt::Value::null(rt::ValueType::Decimal);
    // Three targets for two columns are refused as a mismatch. The next calls show a null column
    // making its target null while keeping its type: d is null yet still DateTime.
    EXPECT_EQ(sqlca.select_into("select c, n from t where k = ?", {"b"}, {c, n, q}), -1);
    EXPECT_EQ(sqlca.SQLErrText, "SELECT INTO has 3 targets for 2 columns");
    EXPECT_EQ(sqlca.select_into("select c, n, d from t where k = ?", {"b"}, {c, n, d}), 0);
    EXPECT_TRUE(c.is_null());
    EXPECT_TRUE(d.is_null());
    EXPECT_EQ(d.type(), rt::ValueType::DateTime);
    EXPECT_EQ(sqlca.select_into("select n, q, c from t where k = ?", {"a"}, {n, q, c}), 0);
    EXPECT_EQ(n, rt::Value(std::int32_t{1}));
    EXPECT_EQ(q, rt::Value(*rt::Decimal::parse("1.5")));
    // c is char(10) and stored as 'x  ', and it reads back as "x".
    EXPECT_EQ(c, rt::String("x")) << "char values come back without trailing blanks";
}

// Each amount goes in as a Decimal and comes back twice, as a Decimal equal to the exact value and
// as text equal to the written form. Values such as 2.675 or 0.3 have no exact binary double, so a
// lossy path would change them. "0.000001" must survive even though it has more places than the
// declared scale of 4.
TEST_F(Status, NumericValuesReadBackExactly) {
    // numeric(14,4) amounts: small fractions of large values must survive the round trip.
    const char* const amounts[] = {
        "123456.0001", "1234567.0005", "9999999999.9999", "-9999999999.9999", "0.0001", "2.675",
        "0.3",         "42",           "999999999.9999",  "1000000000.5",     "-0.5",   "0.000001",
        "100"};
    for (const char* a : amounts) {
        SCOPED_TRACE(a);
        const rt::Decimal exact = *rt::Decimal::parse(a);
        ASSERT_EQ(sqlca.execute("update t set q = ? where k = 'b'", {rt::Value(exact)}), 0)
            << sqlca.SQLErrText;
        rt::Value q = rt::Value::null(rt::ValueType::Decimal);
        rt::String text;
        ASSERT_EQ(sqlca.select_into("select q, q from t where k = 'b'", {}, {q, text}), 0)
            << sqlca.SQLErrText;
        EXPECT_EQ(q, rt::Value(exact));
        EXPECT_EQ(text, rt::String(a));
    }
}

// The rows run in order on the same data. After the update touches both rows, the insert…select
// copies two keys, 'a2' and 'b2', so SQLNRows is 2. Touching no row is still code 0.
TEST_F(Status, DmlThatTouchesNoRowIsSuccess) {
    struct Row {
        const char* sql;
        long nrows;
    };
    const Row rows[] = {
        {"update t set n = 5 where k = 'zz'", 0},
        {"delete from t where k = 'zz'", 0},
        {"update t set n = n + 1", 2},
        {"insert into t (k) select k || '2' from t", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sql);
        EXPECT_EQ(sqlca.execute_immediate(r.sql), 0) << sqlca.SQLErrText;
        EXPECT_EQ(sqlca.SQLNRows, r.nrows);
    }
}

// Commit and rollback with nothing pending both return 0, and a select_into opens nothing that the
// last rollback would have to end.
TEST_F(Status, CommitAndRollbackWithNothingPendingSucceed) {
    EXPECT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(sqlca.commit(), 0);
    rt::String s;
    sqlca.select_into("select k from t where n = 1", {}, {s});  // a read begins nothing
    EXPECT_EQ(sqlca.rollback(), 0);
}

// count runs in the same transaction, so it sees the delete of both rows plus 'c' as 1. The
// rollback restores the two committed rows and removes 'c'.
TEST_F(Status, RollbackUndoesEverySinceTheLastCommit) {
    ASSERT_EQ(sqlca.execute_immediate("delete from t"), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into t (k) values ('c')"), 0);
    EXPECT_EQ(count(), 1) << "the transaction sees its own changes";
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(count("k = 'c'"), 0);
}

// The duplicate 'b' fails with -1 but does not end the transaction, so the rollback also undoes
// the earlier delete of 'a', bringing the count back to 2.
TEST_F(Status, AFailedStatementLeavesTheTransactionOpenForRollback) {
    ASSERT_EQ(sqlca.execute_immediate("delete from t where k = 'a'"), 0);
    EXPECT_EQ(sqlca.execute_immediate("insert into t (k) values ('b')"), -1);
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(count(), 2) << "the delete before the failure is undone too";
}

// The loop fetches once before testing SQLCode. The fetch that finds no row sets 100 and leaves k
// and n at the last row's values. After close, a fetch returns -1 with "Cursor is not open".
TEST_F(Status, CursorLoopWhileSqlCodeIsZero) {
    rt::Cursor cur(sqlca, "select k, n from t where n >= ? order by k");
    ASSERT_EQ(cur.open({std::int32_t{1}}), 0);
    rt::String k;
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    std::vector<std::string> seen;
    cur.fetch_into({k, n});
    while (sqlca.SQLCode == 0) {
        seen.push_back(k.str() + "=" + std::to_string(n.as_long()));
        cur.fetch_into({k, n});
    }
    EXPECT_EQ(sqlca.SQLCode, 100);
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(k, rt::String("b")) << "the fetch past the end leaves the targets";
    EXPECT_EQ(cur.close(), 0);
    EXPECT_EQ(cur.fetch_into({k, n}), -1);
    EXPECT_EQ(sqlca.SQLErrText, "Cursor is not open");
}

// A loop that writes while its cursor reads: the first write begins the transaction under the
// open cursor, and the cursor goes on to its end.
TEST_F(Status, WritesInsideACursorLoop) {
    // Each fetched key is updated while the cursor still has rows to read. Both keys are seen, and
    // after the commit both n values exceed 10 (1+10 and 2+10).
    rt::Cursor cur(sqlca, "select k from t order by k");
    ASSERT_EQ(cur.open(), 0);
    rt::String k;
    std::vector<std::string> seen;
    while (cur.fetch_into({k}) == 0) {
        seen.push_back(k.str());
        ASSERT_EQ(sqlca.execute("update t set n = n + 10 where k = ?", {k.str()}), 0) << sqlca.SQLErrText;
    }
    EXPECT_EQ(sqlca.SQLCode, 100);
    cur.close();
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(count("n > 10"), 2);
}

// The failing select is refused at open, and a fetch on that cursor also returns -1, so a loop on
// fetch_into() == 0 never runs its body.
TEST_F(Status, CursorOnAFailingStatementEndsTheLoop) {
    rt::Cursor cur(sqlca, "select k from no_such_table");
    EXPECT_EQ(cur.open(), -1);
    rt::String k;
    EXPECT_EQ(cur.fetch_into({k}), -1);
}

// The hostile text is bound as a value and stored as a key verbatim. The count rises from 2 to 3,
// so the embedded delete never ran. The bound DateTime reads back as text with seconds.
TEST_F(Status, DynamicSqlBindsValuesNeverSplicesThem) {
    const char* hostile = "x'); delete from t; --";
    EXPECT_EQ(sqlca.execute("insert into t (k, d) values (?, ?)",
                            {hostile, rt::DateTime{{2009, 3, 18}, {0, 0, 0, 0}}}),
              0);
    EXPECT_EQ(count(), 3);
    rt::String d;
    EXPECT_EQ(sqlca.select_into("select d from t where k = ?", {hostile}, {d}), 0);
    EXPECT_EQ(d, rt::String("2009-03-18 00:00:00"));
    // Two placeholders with one value are refused before running, with a text giving both counts.
    EXPECT_EQ(sqlca.execute("update t set n = ? where k = ?", {rt::Value(std::int32_t{1})}), -1);
    EXPECT_EQ(sqlca.SQLErrText, "The statement expects 2 parameters, 1 given");
}

// The statement is prepared once and run with new values each time, each run touching one row. The
// duplicate key "p0" fails, and a later run with fresh values still succeeds.
TEST_F(Status, PreparedStatementRunsAgainWithNewValues) {
    rt::Statement ins = sqlca.prepare("insert into t (k, n) values (?, ?)");
    ASSERT_TRUE(ins.valid());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ins.execute({"p" + std::to_string(i), std::int32_t{10 + i}}), 0) << sqlca.SQLErrText;
        EXPECT_EQ(sqlca.SQLNRows, 1);
    }
    EXPECT_EQ(count("n >= 10"), 3);
    EXPECT_EQ(ins.execute({"p0", std::int32_t{1}}), -1);
    EXPECT_EQ(ins.execute({"p9", std::int32_t{19}}), 0) << "usable after a failed run";
}

// Reconnecting sqlca to a new memory database leaves q tied to the closed connection: execute
// refuses it with a text, and next() yields no row.
TEST_F(Status, AStatementOfAnEarlierConnectionIsRefused) {
    rt::Statement q = sqlca.prepare("select k from t");
    ASSERT_TRUE(q.valid());
    ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0);
    EXPECT_EQ(q.execute(), -1);
    EXPECT_EQ(sqlca.SQLErrText, "The statement was prepared on a connection that is no longer open");
    EXPECT_FALSE(q.next());
}

// Column types come from the declared types: d is DateTime, q is Decimal, and c keeps "char(10)"
// and is marked fixed_char. The expression n * 2 reads back as a 32-bit value, and get(1, String)
// converts n to "1". After the last row, next() is false and SQLCode is 100.
TEST_F(Status, StatementReadsRowsWithColumnTypes) {
    rt::Statement q = sqlca.prepare("select k, n, d, q, c, n * 2 as twice from t order by k");
    ASSERT_TRUE(q.valid());
    ASSERT_EQ(q.column_count(), 6);
    EXPECT_EQ(q.column(0).name, "k");
    EXPECT_EQ(q.column(2).type, rt::ValueType::DateTime);
    EXPECT_EQ(q.column(3).type, rt::ValueType::Decimal);
    EXPECT_EQ(q.column(4).decl_type, "char(10)");
    EXPECT_TRUE(q.column(4).fixed_char);
    ASSERT_EQ(q.execute(), 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.get(2), rt::Value(rt::DateTime{{2009, 3, 18}, {10, 0, 0, 0}}));
    EXPECT_EQ(q.get(3), rt::Value(*rt::Decimal::parse("1.5")));
    EXPECT_EQ(q.get(4), rt::Value("x"));
    EXPECT_EQ(q.get(5), rt::Value(std::int32_t{2}));
    EXPECT_EQ(q.get(1, rt::ValueType::String), rt::Value("1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.get(2), rt::Value::null(rt::ValueType::DateTime));
    EXPECT_FALSE(q.next());
    EXPECT_EQ(sqlca.SQLCode, 100);
    // Run again: the same statement starts from the first row.
    ASSERT_EQ(q.execute(), 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.get(0), rt::Value("a"));
}

// The 300000 bytes hold (i * 7) mod 256, so every byte value occurs. They go in through
// update_blob and must read back equal. A where that matches nothing is still success with
// SQLNRows 0. A table name carrying a second statement is refused with -1.
TEST_F(Status, UpdateBlobStoresBytes) {
    ASSERT_EQ(sqlca.execute_immediate("create table pics (k varchar(10), pic image null)"), 0);
    ASSERT_EQ(sqlca.execute_immediate("insert into pics (k) values ('a')"), 0);
    rt::Blob bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    EXPECT_EQ(sqlca.update_blob("pics", "pic", bytes, "k = ?", {"a"}), 0) << sqlca.SQLErrText;
    EXPECT_EQ(sqlca.SQLNRows, 1);
    rt::Value got = rt::Value::null(rt::ValueType::Blob);
    ASSERT_EQ(sqlca.select_into("select pic from pics where k = ?", {"a"}, {got}), 0);
    EXPECT_EQ(got, rt::Value(bytes));
    EXPECT_EQ(sqlca.update_blob("pics", "pic", bytes, "k = ?", {"zz"}), 0);
    EXPECT_EQ(sqlca.SQLNRows, 0);
    EXPECT_EQ(sqlca.update_blob("pics; drop table t", "pic", bytes, "k = ?", {"a"}), -1);
}

// The server-dialect DDL, with bracketed names, IDENTITY and ON [PRIMARY], is accepted. Ids run 1
// and 2, and after every row is deleted the next is 3, not 1.
TEST_F(Status, LastInsertIdOfAnIdentityKey) {
    ASSERT_EQ(sqlca.execute_immediate("CREATE TABLE [r] ([flow_id] [int] IDENTITY (1, 1) NOT NULL, "
                                      "[x] [varchar] (10) NULL, "
                                      "CONSTRAINT [PK_r] PRIMARY KEY CLUSTERED ([flow_id]) ON [PRIMARY])"),
              0);
    ASSERT_EQ(sqlca.execute("insert into r (x) values (?)", {"a"}), 0);
    EXPECT_EQ(sqlca.last_insert_id(), 1);
    ASSERT_EQ(sqlca.execute("insert into r (x) values (?)", {"b"}), 0);
    EXPECT_EQ(sqlca.last_insert_id(), 2);
    ASSERT_EQ(sqlca.execute_immediate("delete from r"), 0);
    ASSERT_EQ(sqlca.execute("insert into r (x) values (?)", {"c"}), 0);
    EXPECT_EQ(sqlca.last_insert_id(), 3) << "numbers are never reused";
}

// The log gets each statement's text as given, with ? left in place, in the order run. It includes
// the failing select and shows commit and rollback as COMMIT and ROLLBACK.
TEST_F(Status, StatementLogShowsWhatRanInOrder) {
    std::vector<std::string> log;
    sqlca.set_statement_log([&](std::string_view s) { log.emplace_back(s); });
    rt::String s;
    sqlca.select_into("select k from t where n = ?", {std::int32_t{1}}, {s});
    sqlca.execute_immediate("delete from t where k = 'a'");
    sqlca.rollback();
    sqlca.execute_immediate("select nothing from nowhere");
    sqlca.commit();
    EXPECT_EQ(log, (std::vector<std::string>{"select k from t where n = ?", "delete from t where k = 'a'",
                                             "ROLLBACK", "select nothing from nowhere", "COMMIT"}));
}

TEST(Connection, FailuresAreClearMessages) {
    // The folder name is fixed under the temporary directory and removed at the end. The junk file
    // is plain text, long enough to stand where a database header would.
    const auto dir = std::filesystem::temp_directory_path() / "quovane_sql_conn_test";
    std::filesystem::create_directories(dir);
    const auto junk = dir / "junk.db";
    {
        std::ofstream f(junk, std::ios::binary);
        f << "this is not a database file, only text that is long enough to have a header........"
             "............................................................................";
    }
    struct Row {
        std::string conn;
        std::string message;
    };
    // A missing folder is told by the folder's name and as not existing, a non-database file by
    // its name. An unknown prefix gets the program's own text listing the two accepted kinds.
    const Row rows[] = {
        {"sqlite:" + (dir / "missing" / "x.db").string(), "无法在文件夹 " + (dir / "missing").string() +
                                                              " 中建立数据库文件：文件夹不存在。\n"
                                                              "unable to open database file"},
        {"sqlite:" + junk.string(),
         "文件 " + junk.string() + " 不是数据库文件，或者已经损坏。\nfile is not a database"},
        {"mysql:whatever",
         "Unknown connection kind: the connection string must begin with \"sqlite:\" or \"odbc:\""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.conn);
        rt::Transaction t;
        // A failed connect leaves the object unconnected, and any statement then fails with the
        // not-connected text.
        EXPECT_EQ(t.connect(r.conn), -1);
        EXPECT_EQ(t.SQLErrText, r.message);
        EXPECT_FALSE(t.connected());
        EXPECT_EQ(t.execute_immediate("select 1"), -1);
        EXPECT_EQ(t.SQLErrText, "The transaction object is not connected");
    }
    // The kind is read in any case, as the launcher's option check reads it.
    rt::Transaction upper;
    // The prefix is matched without regard to case, so "SQLite:" connects.
    EXPECT_EQ(upper.connect("SQLite::memory:"), 0) << upper.SQLErrText;
    std::filesystem::remove_all(dir);
}

// Two objects on one file: while a's insert is uncommitted, b still counts 0, and it counts 1 once
// a commits.
TEST(Connection, TwoConnectionsOnOneFileWaitForEachOther) {
    const auto path = std::filesystem::temp_directory_path() / "quovane_sql_two_copies.db";
    std::filesystem::remove(path);
    rt::Transaction a, b;
    ASSERT_EQ(a.connect("sqlite:" + path.string()), 0);
    ASSERT_EQ(b.connect("sqlite:" + path.string()), 0);
    ASSERT_EQ(a.execute_immediate("create table t (k int)"), 0);
    ASSERT_EQ(a.commit(), 0);
    ASSERT_EQ(a.execute_immediate("insert into t values (1)"), 0);
    // While a's write is pending, b reads the committed state.
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    ASSERT_EQ(b.select_into("select count(*) from t", {}, {n}), 0);
    EXPECT_EQ(n, rt::Value(std::int32_t{0}));
    ASSERT_EQ(a.commit(), 0);
    ASSERT_EQ(b.select_into("select count(*) from t", {}, {n}), 0);
    EXPECT_EQ(n, rt::Value(std::int32_t{1}));
    ASSERT_EQ(b.execute_immediate("insert into t values (2)"), 0);
    ASSERT_EQ(b.commit(), 0);
    // A writer waits for the other's transaction to end instead of failing.
    ASSERT_EQ(a.execute_immediate("insert into t values (3)"), 0);
    // a holds an uncommitted insert, so b's insert on the other thread can only succeed by waiting
    // until a commits about 300 ms later. The final count of 4 shows both writes landed.
    std::thread other([&] {
        EXPECT_EQ(b.execute_immediate("insert into t values (4)"), 0) << b.SQLErrText;
        EXPECT_EQ(b.commit(), 0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(a.commit(), 0);
    other.join();
    ASSERT_EQ(a.select_into("select count(*) from t", {}, {n}), 0);
    EXPECT_EQ(n, rt::Value(std::int32_t{4}));
    a.disconnect();
    b.disconnect();
    std::filesystem::remove(path);
    // The -wal and -shm companion files that the connections may leave beside the database are
    // removed along with it.
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
}

}  // namespace

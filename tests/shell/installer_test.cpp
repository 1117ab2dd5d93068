// The database object installer and the set-up of the module's tables, watched through the
// statement log: which statements reach the database, in which order, and what they leave behind.
#include <string>
#include <vector>

#include "shell/module_ddl.h"
#include "shell/pub_f_create_dbobj_quov.h"
#include "shell/pub_f_create_table_quov.h"
#include "shell_fixture.h"

namespace {

using Log = std::vector<std::string>;

// A short name for each statement the installer sends, so that expected logs read as steps.
std::string step(const std::string& sql) {
    // Exact matches are tried before the substring checks, and the substring checks run in a fixed
    // order. A statement that contains several of the fragments gets the first label that matches.
    // For example, "SELECT last_date FROM sys_t_dbobj_verinfo" is labelled "read version" and not
    // "row exists?".
    if (sql == "COMMIT") return "commit";
    if (sql == "ROLLBACK") return "rollback";
    // The match is on the whole text, so the bookkeeping table's DDL is recognised only when the
    // installer sends kDbObjVerInfoDdl unchanged.
    if (sql == kDbObjVerInfoDdl) return "create sys_t_dbobj_verinfo";
    // Each module table is named only when its CREATE statement equals the t.ddl text of its entry
    // exactly.
    for (const ModuleTableDdl& t : kModuleTableDdl)
        if (sql == t.ddl) return "create " + std::string(t.table);
    // The lambda captures sql by reference and reports whether the fragment occurs anywhere in it.
    auto has = [&](std::string_view part) { return sql.find(part) != std::string::npos; };
    if (has("object_id('sys_t_dbobj_verinfo')")) return "probe bookkeeping";
    if (has("sysindexes")) return "index exists?";
    if (has("sysobjects")) return "exists?";
    if (has("SELECT last_date")) return "read version";
    if (has("FROM sys_t_dbobj_verinfo")) return "row exists?";
    if (has("INSERT INTO sys_t_dbobj_verinfo")) return "insert version";
    if (has("UPDATE sys_t_dbobj_verinfo")) return "update version";
    // Statements that match none of the checks come back unchanged, so expected logs list them
    // word for word, as with "drop view v_goods" below.
    return sql;  // the caller's own statements (drop, create view …) as written
}

class Installer : public ShellTest {
protected:
    // The labels keep the order of log_, so a comparison with an expected Log checks both which
    // statements were sent and their sequence.
    Log steps() const {
        Log out;
        for (const std::string& s : log_) out.push_back(step(s));
        return out;
    }
    // Steps of one table created on a database that already has the bookkeeping table.
    static Log created(const std::string& table) {
        // The steps are: the object probe finds the table missing, the bookkeeping probe finds
        // that table present, and the lookup finds no row. Then come the table's CREATE with its
        // commit, and the new version row with its commit.
        return {"exists?", "probe bookkeeping", "row exists?", "create " + table,
                "commit",  "insert version",    "commit"};
    }
    // Every version row as "name|type|last_date"; the reserved columns must stay null.
    std::vector<std::string> version_rows() {
        // Opening the cursor goes through sqlca_ and is logged. Cutting log_ back to this size
        // afterwards keeps the helper's own query out of steps().
        const auto saved = log_.size();
        std::vector<std::string> out;
        rt::Cursor cur(
            sqlca_,
            "SELECT obj_name, obj_type, last_date FROM sys_t_dbobj_verinfo WHERE obj_desc IS NULL "
            "AND obj_memo IS NULL AND create_date IS NULL AND ver_no IS NULL AND flag1 IS NULL "
            "AND flag2 IS NULL AND flag3 IS NULL AND other1 IS NULL AND other2 IS NULL "
            "AND other3 IS NULL AND num1 IS NULL AND num2 IS NULL AND num3 IS NULL ORDER BY obj_name");
        // A failed open becomes an entry, so a comparison shows the error text instead of an empty
        // list.
        if (cur.open() != 0) out.push_back("error: " + sqlca_.SQLErrText);
        rt::String name, type, last;
        // fetch_into answers 0 while a row was read, and the loop ends at the first other code.
        while (cur.fetch_into({name, type, last}) == 0)
            out.push_back(name.str() + "|" + type.opt().value_or("NULL") + "|" + last.opt().value_or("NULL"));
        cur.close();
        // This drops the SELECT and any fetch statements that the cursor added to the log.
        log_.resize(saved);
        return out;
    }
    std::string last_date() {
        const auto rows = column("SELECT last_date FROM sys_t_dbobj_verinfo");
        // With exactly one row the date itself is returned. Otherwise the count is returned, e.g.
        // "rows: 0", so a wrong number of rows fails the comparison with a readable value.
        return rows.size() == 1 ? rows[0] : "rows: " + std::to_string(rows.size());
    }
    bool object_exists(const std::string& name) {
        // The name is looked up in sysobjects, and any row at all counts as present.
        return !column("SELECT name FROM sysobjects WHERE name = ?", {name}).empty();
    }
    void drop_module_tables() {
        // IF EXISTS lets this run on any partial state. exec commits each statement and keeps it
        // out of the log.
        for (const ModuleTableDdl& t : kModuleTableDdl) exec("DROP TABLE IF EXISTS " + std::string(t.table));
        exec("DROP TABLE IF EXISTS sys_t_dbobj_verinfo");
    }
    // The message the installer shows for a failure with that error text.
    static std::string failure_text(const std::string& error) {
        // failure_text("") gives the bare prefix, which the tests below use to check how a message
        // begins.
        return "数据库升级失败！\r\n错误信息：" + error;
    }
};

// version_rows sorts by obj_name, so comparing with this list in kModuleTableDdl order holds only
// when that list is in name order. The date-only version 2008-01-10 comes back with a zero time.
std::vector<std::string> all_version_rows() {
    std::vector<std::string> rows;
    for (const ModuleTableDdl& t : kModuleTableDdl)
        rows.push_back(std::string(t.table) + "|table|2008-01-10 00:00:00");
    return rows;
}

// Only the first table sees the bookkeeping table missing. It is created and committed first, and
// no row lookup follows because the new table is empty.
TEST_F(Installer, FreshDatabaseGetsTheBookkeepingTableThenTheNineTablesInOrderEachWithItsRow) {
    pub_f_create_table_quov();

    Log want = {"exists?",
                "probe bookkeeping",
                "create sys_t_dbobj_verinfo",
                "commit",
                "create sp_t_factory_info",
                "commit",
                "insert version",
                "commit"};
    // The loop starts at 1 because entry 0 is written out above with the creation of the
    // bookkeeping table.
    for (std::size_t i = 1; i < kModuleTableDdl.size(); ++i) {
        const Log one = created(std::string(kModuleTableDdl[i].table));
        want.insert(want.end(), one.begin(), one.end());
    }
    EXPECT_EQ(steps(), want);
    EXPECT_EQ(version_rows(), all_version_rows());
    for (const ModuleTableDdl& t : kModuleTableDdl)
        EXPECT_TRUE(object_exists(std::string(t.table))) << t.table;
    // No dialog call means no step failed.
    EXPECT_TRUE(dialogs_.calls().empty());
}

// Once every table exists, each probe finds its table and nothing else is sent. The version rows
// of the first run stay as they were.
TEST_F(Installer, SecondOpeningOnlyAsksNineTimesWhetherATableExists) {
    pub_f_create_table_quov();
    // The log is cleared so that only the second run is counted.
    log_.clear();

    pub_f_create_table_quov();
    EXPECT_EQ(steps(), Log(9, "exists?"));
    EXPECT_EQ(version_rows(), all_version_rows());
}

// Presence alone skips a table: its columns are not compared with the DDL, and without any
// creation the bookkeeping table is never probed.
TEST_F(Installer, PresentTablesAreLeftAloneAndWithoutBookkeeping) {
    // Tables made by someone else, one of them with other columns: none is touched, and no
    // bookkeeping table appears.
    exec("CREATE TABLE sp_t_pic_info (pic_type char(20) NOT NULL, other_layout int NULL)");
    for (const ModuleTableDdl& t : kModuleTableDdl)
        if (t.table != "sp_t_pic_info") exec(t.ddl);
    log_.clear();

    pub_f_create_table_quov();
    EXPECT_EQ(steps(), Log(9, "exists?"));
    EXPECT_FALSE(object_exists("sys_t_dbobj_verinfo"));
    // The query succeeds and gives no rows, so the extra column is still there. A recreated table
    // would have made it an "error:" entry.
    EXPECT_EQ(column("SELECT other_layout FROM sp_t_pic_info"), std::vector<std::string>{});
}

// In each case sp_t_supcust_info is dropped, and only it is recreated. How its version row is
// written depends on whether the bookkeeping table and the row already exist.
TEST_F(Installer, OnlyTheMissingTableIsCreated) {
    struct Case {
        const char* name;
        // When true, the installer made all nine rows first. Otherwise the tables come from plain
        // DDL and there is no bookkeeping table.
        bool installed_before;  // by this installer (its row stays when the table is dropped)
        Log missing_steps;
        const char* row;
    };
    const Case cases[] = {
        {"bookkeeping table missing too",
         false,
         {"exists?", "probe bookkeeping", "create sys_t_dbobj_verinfo", "commit", "create sp_t_supcust_info",
          "commit", "insert version", "commit"},
         "sp_t_supcust_info|table|2008-01-10 00:00:00"},
        {"table dropped after its installation",
         true,
         {"exists?", "probe bookkeeping", "row exists?", "create sp_t_supcust_info", "commit",
          "update version", "commit"},
         "sp_t_supcust_info|table|2008-01-10 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drop_module_tables();
        if (c.installed_before) {
            pub_f_create_table_quov();
            // The row is backdated to 2001, so finding 2008-01-10 afterwards shows the update
            // rewrote last_date.
            exec("UPDATE sys_t_dbobj_verinfo SET last_date = ? WHERE obj_name = 'sp_t_supcust_info'",
                 {rt::Value(rt::DateTime{{2001, 1, 1}, {}})});
        } else {
            // Tables made this way leave no version rows, so afterwards only the recreated table
            // has one.
            for (const ModuleTableDdl& t : kModuleTableDdl) exec(t.ddl);
        }
        exec("DROP TABLE sp_t_supcust_info");
        log_.clear();

        pub_f_create_table_quov();
        // sp_t_supcust_info is fourth in kModuleTableDdl: three probes come before its steps and
        // five after, nine tables in all.
        Log want = {"exists?", "exists?", "exists?"};  // the three tables before it
        want.insert(want.end(), c.missing_steps.begin(), c.missing_steps.end());
        want.insert(want.end(), 5, "exists?");
        EXPECT_EQ(steps(), want);
        EXPECT_TRUE(object_exists("sp_t_supcust_info"));
        const auto rows = version_rows();
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.row), rows.end());
        // The count is 9 when the earlier run wrote every row, and 1 when only the recreated table
        // got one.
        EXPECT_EQ(rows.size(), c.installed_before ? 9u : 1u);
    }
}

// Each failed CREATE shows its own beep and message box and the loop goes on. The tables that
// succeeded keep their commits and version rows.
TEST_F(Installer, FailingCreateShowsTheMessageOncePerFailureAndTheOthersAreInstalled) {
    // On the embedded database an index shares the name space of tables, so an index named like
    // a module table makes that table's CREATE fail although the catalogue does not list a table.
    exec("CREATE TABLE t_blocker (a int NULL)");
    // Only these two module tables are blocked, the second and eighth entries of kModuleTableDdl.
    exec("CREATE INDEX sp_t_item_info ON t_blocker (a)");
    exec("CREATE INDEX sp_t_yw_check_record ON t_blocker (a)");

    pub_f_create_table_quov();

    const auto& calls = dialogs_.calls();
    // Each failure yields a beep followed by a message box, so two failures give four calls.
    ASSERT_EQ(dialog_kinds(), (std::vector<std::string>{"beep", "messagebox", "beep", "messagebox"}));
    // Indices 1 and 3 are the two message boxes.
    for (int i : {1, 3}) {
        // This is the app title the fixture sets in host_->gvar.apptitle.
        EXPECT_EQ(calls[i].title, "食品安全台账");
        // rfind with position 0 answers 0 only when the text begins with the prefix.
        EXPECT_EQ(calls[i].text.rfind(failure_text(""), 0), 0u) << calls[i].text;
        EXPECT_GT(calls[i].text.size(), failure_text("").size()) << "the error text follows";
    }
    EXPECT_NE(calls[1].text.find("sp_t_item_info"), std::string::npos) << calls[1].text;
    EXPECT_NE(calls[3].text.find("sp_t_yw_check_record"), std::string::npos) << calls[3].text;
    // No rollback: the tables before and after each failure stay, and only they have rows.
    const auto rows = version_rows();
    // Nine tables less the two that failed give 7 rows.
    EXPECT_EQ(rows.size(), 7u);
    for (const char* failed : {"sp_t_item_info", "sp_t_yw_check_record"})
        for (const std::string& r : rows) EXPECT_NE(r.rfind(failed, 0), 0u) << r;
    // This is the last entry of kModuleTableDdl, so installation went on past both failures.
    EXPECT_TRUE(object_exists("sp_t_yw_purchase_detail"));
    for (const std::string& s : log_) EXPECT_NE(s, "ROLLBACK");
}

// The CREATE text is cut off, so the database rejects it. The answer is -1, and the message
// carries the connection's error text.
TEST_F(Installer, FailureMessageCarriesTheConnectionsErrorText) {
    const int rc =
        pub_f_create_dbobj_quov("table", "t_bad", "create table t_bad (", "2008-01-10", "", "", "");
    EXPECT_EQ(rc, -1);
    // SQLErrText is read after the call, so it is the text the failed statement left on the
    // connection.
    const std::string error = sqlca_.SQLErrText;
    ASSERT_FALSE(error.empty());
    ASSERT_EQ(dialog_kinds(), (std::vector<std::string>{"beep", "messagebox"}));
    EXPECT_EQ(dialogs_.calls()[1].title, "食品安全台账");
    EXPECT_EQ(dialogs_.calls()[1].text, failure_text(error));
    EXPECT_EQ(dialogs_.calls()[1].buttons, rt::Buttons::OK);
    // The bookkeeping table created before the failure stays committed.
    EXPECT_TRUE(object_exists("sys_t_dbobj_verinfo"));
    // The log ends at the failed statement: no ROLLBACK and no version row follow it.
    EXPECT_EQ(steps(), (Log{"exists?", "probe bookkeeping", "create sys_t_dbobj_verinfo", "commit",
                            "create table t_bad ("}));
}

// A type, id or sql that is null or empty is refused before anything reaches the database. So is a
// type that is not an exact, lower-case known word: upper or mixed case, a leading blank, a plural
// or "function".
TEST_F(Installer, RejectedArgumentsAnswerMinusOneWithoutAnyStatement) {
    struct Case {
        rt::String type, id, sql;
    };
    const rt::String sql = "create table t_x (a int null)";
    const Case cases[] = {
        {rt::String(), "t_x", sql},     {"", "t_x", sql},
        {"table", rt::String(), sql},   {"table", "", sql},
        {"table", "t_x", rt::String()}, {"table", "t_x", ""},
        {"TABLE", "t_x", sql},          {"Table", "t_x", sql},
        {" table", "t_x", sql},         {"function", "t_x", sql},
        {"tables", "t_x", sql},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.opt().value_or("<null>") + " / " + c.id.opt().value_or("<null>") + " / " +
                     c.sql.opt().value_or("<null>"));
        EXPECT_EQ(pub_f_create_dbobj_quov(c.type, c.id, c.sql, "2008-01-10", "", "", ""), -1);
        // An empty log shows that not even the existence probe was sent.
        EXPECT_TRUE(log_.empty());
        EXPECT_TRUE(dialogs_.calls().empty());
    }
    // No case created t_x.
    EXPECT_FALSE(object_exists("t_x"));
}

// An index counts as present by name alone. ix_shared exists on t_a, so asking for ix_shared on
// t_b answers 0 and creates nothing.
TEST_F(Installer, IndexesCountAsPresentUnderTheirNameOnAnyTable) {
    exec("CREATE TABLE t_a (a int NULL)");
    exec("CREATE TABLE t_b (b int NULL)");
    exec("CREATE INDEX ix_shared ON t_a (a)");

    // 0 means the object was already present, 1 that it was created, and -1, as above, a failure.
    EXPECT_EQ(pub_f_create_dbobj_quov("index", "ix_shared", "CREATE INDEX ix_shared ON t_b (b)", "2008-01-10",
                                      "", "", ""),
              0);
    EXPECT_EQ(steps(), Log{"index exists?"});
    log_.clear();

    EXPECT_EQ(
        pub_f_create_dbobj_quov("index", "ix_b", "CREATE INDEX ix_b ON t_b (b)", "2008-01-10", "", "", ""),
        1);
    // The index is missing and the fixture's database has no bookkeeping table, so that table is
    // created and committed before the index and its version row.
    EXPECT_EQ(steps(), (Log{"index exists?", "probe bookkeeping", "create sys_t_dbobj_verinfo", "commit",
                            "CREATE INDEX ix_b ON t_b (b)", "commit", "insert version", "commit"}));
    // The row is named after the id argument, with obj_type "index".
    EXPECT_EQ(version_rows(), std::vector<std::string>{"ix_b|index|2008-01-10 00:00:00"});
    log_.clear();
    // Present now: nothing more, whatever the version.
    EXPECT_EQ(
        pub_f_create_dbobj_quov("index", "ix_b", "CREATE INDEX ix_b ON t_b (b)", "2030-01-01", "", "", ""),
        0);
    // For an index, presence is all that counts: the newer version 2030-01-01 causes no
    // replacement.
    EXPECT_EQ(steps(), Log{"index exists?"});
}

// A view is replaced when the caller brings a newer version than the recorded one.
TEST_F(Installer, ViewVersionDecidesWhetherItIsReplaced) {
    const std::string new_view = "create view v_goods as select 2 as a";
    const Log replaced_update = {"exists?", "read version", "drop view v_goods", "commit",
                                 new_view,  "commit",       "update version",    "commit"};
    const Log replaced_insert = {"exists?", "read version", "drop view v_goods", "commit",
                                 new_view,  "commit",       "insert version",    "commit"};
    struct Case {
        const char* name;
        // The three forms of this field select how the setup below writes the row.
        const char* recorded;  // last_date of the row; nullptr: null; "" no row
        int result;
        Log steps;
        const char* view_value;  // what the view gives afterwards
        const char* row_after;
    };
    const Case cases[] = {
        {"same version", "2008-01-10", 0, {"exists?", "read version"}, "1", "2008-01-10 00:00:00"},
        {"recorded later that day",
         "2008-01-10 08:00:00",
         0,
         {"exists?", "read version"},
         "1",
         "2008-01-10 08:00:00"},
        {"newer recorded", "2008-02-01", 0, {"exists?", "read version"}, "1", "2008-02-01 00:00:00"},
        {"a day older", "2008-01-09", 1, replaced_update, "2", "2008-01-10 00:00:00"},
        {"row with a null version", nullptr, 1, replaced_update, "2", "2008-01-10 00:00:00"},
        {"no row", "", 1, replaced_insert, "2", "2008-01-10 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the old view (value 1) and a fresh bookkeeping table, so no case
        // sees rows left by another.
        exec("DROP VIEW IF EXISTS v_goods");
        exec("DROP TABLE IF EXISTS sys_t_dbobj_verinfo");
        exec(kDbObjVerInfoDdl);
        exec("create view v_goods as select 1 as a");
        // A null recorded writes a row without last_date, a non-empty text writes the parsed date,
        // and "" writes no row.
        if (c.recorded == nullptr)
            exec("INSERT INTO sys_t_dbobj_verinfo (obj_name, obj_type) VALUES ('v_goods', 'view')");
        else if (*c.recorded)
            exec(
                "INSERT INTO sys_t_dbobj_verinfo (obj_name, obj_type, last_date) VALUES ('v_goods', 'view', "
                "?)",
                {rt::Value(*rt::DateTime::parse(c.recorded))});
        log_.clear();

        EXPECT_EQ(pub_f_create_dbobj_quov("view", "v_goods", new_view, "2008-01-10", "", "", ""), c.result);
        EXPECT_EQ(steps(), c.steps);
        // 1 means the old view is still there and 2 that the new definition replaced it.
        EXPECT_EQ(column("SELECT a FROM v_goods"), std::vector<std::string>{c.view_value});
        EXPECT_EQ(last_date(), c.row_after);
        EXPECT_TRUE(dialogs_.calls().empty());
    }
}

// The drop is committed before the new CREATE runs, so when "selec" fails the view stays gone. Its
// row keeps 2008-01-09 because no update follows the failure.
TEST_F(Installer, ViewWhoseNewDefinitionFailsStaysDroppedWithItsOldRow) {
    exec(kDbObjVerInfoDdl);
    exec("create view v_goods as select 1 as a");
    exec("INSERT INTO sys_t_dbobj_verinfo (obj_name, obj_type, last_date) VALUES ('v_goods', 'view', ?)",
         {rt::Value(rt::DateTime{{2008, 1, 9}, {}})});
    log_.clear();

    EXPECT_EQ(pub_f_create_dbobj_quov("view", "v_goods", "create view v_goods as selec 2", "2008-01-10", "",
                                      "", ""),
              -1);
    EXPECT_EQ(steps(), (Log{"exists?", "read version", "drop view v_goods", "commit",
                            "create view v_goods as selec 2"}));
    EXPECT_EQ(dialog_kinds(), (std::vector<std::string>{"beep", "messagebox"}));
    EXPECT_FALSE(object_exists("v_goods"));
    EXPECT_EQ(last_date(), "2008-01-09 00:00:00");
}

// The version is read before the bookkeeping table is probed. Only after that table is created
// does the replacement run, and the version row is inserted.
TEST_F(Installer, PresentViewWithoutBookkeepingTableGetsTheTableThenIsReplaced) {
    exec("create view v_goods as select 1 as a");
    log_.clear();

    EXPECT_EQ(pub_f_create_dbobj_quov("view", "v_goods", "create view v_goods as select 2 as a", "2008-01-10",
                                      "", "", ""),
              1);
    EXPECT_EQ(steps(), (Log{"exists?", "read version", "probe bookkeeping", "create sys_t_dbobj_verinfo",
                            "commit", "drop view v_goods", "commit", "create view v_goods as select 2 as a",
                            "commit", "insert version", "commit"}));
    EXPECT_EQ(version_rows(), std::vector<std::string>{"v_goods|view|2008-01-10 00:00:00"});
}

// The bookkeeping table has no last_date column, so reading the version fails. The probe then
// finds the table present, and the call answers -1 before any drop and without any dialog, leaving
// the old view.
TEST_F(Installer, UnreadableVersionRowAlthoughTheBookkeepingTableExistsAnswersMinusOneSilently) {
    exec("create table sys_t_dbobj_verinfo (obj_name varchar(80) not null primary key)");
    exec("create view v_goods as select 1 as a");
    log_.clear();

    EXPECT_EQ(pub_f_create_dbobj_quov("view", "v_goods", "create view v_goods as select 2 as a", "2008-01-10",
                                      "", "", ""),
              -1);
    EXPECT_EQ(steps(), (Log{"exists?", "read version", "probe bookkeeping"}));
    EXPECT_TRUE(dialogs_.calls().empty());
    EXPECT_EQ(column("SELECT a FROM v_goods"), std::vector<std::string>{"1"});
}

}  // namespace

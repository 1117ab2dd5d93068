// The module's tables as installed on the embedded database: their columns, auto-numbered keys,
// defaults and key constraints, as the sheets rely on them.
#include <string>
#include <vector>

#include "runtime/value/datetime.h"
#include "shell/module_ddl.h"
#include "shell/pub_f_create_table_quov.h"
#include "shell_fixture.h"

namespace {

// SetUp runs the installer on the fixture's database, so every test starts with all nine tables
// created and an empty statement log.
class ModuleTables : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        pub_f_create_table_quov();
        // The streamed text is only built when the assertion fails, that is, when at least one
        // dialog call exists for front() to read.
        ASSERT_TRUE(dialogs_.calls().empty()) << dialogs_.calls().front().text;
        log_.clear();
    }
    void TearDown() override {
        // The clock is released here so that a pin set inside a test, as below, also ends when
        // that test fails early.
        rt::Clock::pin(std::nullopt);
        ShellTest::TearDown();
    }
};

// Each case gives a table's column count and the names of its first and last columns.
TEST_F(ModuleTables, EveryTableHasItsColumnsInOrder) {
    struct Case {
        const char* table;
        int columns;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {"sp_t_factory_info", 26, "fac_yyzz", "factory_zlrzzs"},
        {"sp_t_item_info", 50, "item_no", "report_valid_date"},
        {"sp_t_pic_info", 8, "pic_type", "pic_info"},
        {"sp_t_supcust_info", 24, "supc_no", "swdjz_valid_date"},
        {"sp_t_sys_operator", 10, "oper_id", "confirm_pw"},
        {"sp_t_sys_sheet_detail_info", 22, "main_name", "oper_id"},
        {"sp_t_sys_sheet_master_info", 11, "main_name", "oper_id"},
        {"sp_t_yw_check_record", 15, "flow_id", "other6"},
        {"sp_t_yw_purchase_detail", 25, "flow_id", "item_sjzm_no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Preparing SELECT * exposes the table's columns without reading any rows.
        rt::Statement st = sqlca_.prepare(std::string("SELECT * FROM ") + c.table);
        ASSERT_TRUE(st.valid()) << sqlca_.SQLErrText;
        // ASSERT stops the case on a wrong count, so column(c.columns - 1) is only read when that
        // index exists.
        ASSERT_EQ(st.column_count(), c.columns);
        EXPECT_EQ(st.column(0).name, c.first);
        EXPECT_EQ(st.column(c.columns - 1).name, c.last);
    }
}

// flow_id is filled in by the database, and the inserts give no value for it.
TEST_F(ModuleTables, LedgerLinesAreNumberedByTheDatabase) {
    struct Case {
        const char* table;
        const char* insert;
    };
    const Case cases[] = {
        {"sp_t_yw_check_record",
         "INSERT INTO sp_t_yw_check_record (check_date, item_no) VALUES ('2026-03-01', ?)"},
        {"sp_t_yw_purchase_detail",
         "INSERT INTO sp_t_yw_purchase_detail (sheet_no, item_no) VALUES ('PI0001', ?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // A1, A2 and A3 receive 1, 2 and 3. After A3 is deleted, A4 receives 4 and not 3, which
        // gives 1, 2, 4.
        for (const char* item : {"A1", "A2", "A3"}) exec(c.insert, {item});
        exec(std::string("DELETE FROM ") + c.table + " WHERE item_no = 'A3'");
        exec(c.insert, {"A4"});
        // Numbers are given in order and a deleted number is not given again.
        EXPECT_EQ(column(std::string("SELECT flow_id FROM ") + c.table + " ORDER BY flow_id"),
                  (std::vector<std::string>{"1", "2", "4"}));
    }
}

// With the clock pinned to 2026-03-05 14:30:00, the inspection row takes that time as oper_date,
// while the purchase line's oper_date stays null.
TEST_F(ModuleTables, InspectionsAreStampedWithTheServerTimeAndReceivedLinesAreNot) {
    rt::Clock::pin(rt::DateTime{{2026, 3, 5}, {14, 30, 0, 0}});
    exec("INSERT INTO sp_t_yw_check_record (check_date, item_no) VALUES ('2026-03-01', 'A1')");
    exec("INSERT INTO sp_t_yw_purchase_detail (sheet_no, item_no) VALUES ('PI0001', 'A1')");
    EXPECT_EQ(column("SELECT oper_date FROM sp_t_yw_check_record"),
              std::vector<std::string>{"2026-03-05 14:30:00"});
    EXPECT_EQ(column("SELECT oper_date FROM sp_t_yw_purchase_detail"), std::vector<std::string>{"NULL"});
}

// Each insert names only the columns that are required or part of a key, so every other column
// reads back as its default, or as NULL where it has none.
TEST_F(ModuleTables, ColumnsLeftOutTakeTheirDefaults) {
    exec("INSERT INTO sp_t_item_info (item_no) VALUES ('A1')");
    exec("INSERT INTO sp_t_sys_operator (oper_id, oper_name) VALUES ('0001', 'op')");
    exec(
        "INSERT INTO sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, title_label, "
        "column_code, "
        "head_code, order_no, oper_id) VALUES ('m', '默认', 'dw', 't', 'c', 'c_t', 1, '0001')");
    exec(
        "INSERT INTO sp_t_sys_sheet_master_info (main_name, template_name, title_desc, title_code, oper_id) "
        "VALUES ('m', '默认', 'd', 'c', '0001')");
    exec("INSERT INTO sp_t_yw_purchase_detail (sheet_no, item_no) VALUES ('PI0001', 'A1')");
    struct Case {
        const char* select;
        const char* value;
    };
    // item_name has no default and shows "NULL", set against the defaulted columns around it.
    const Case cases[] = {
        {"SELECT item_status FROM sp_t_item_info", "0"},
        {"SELECT quality_day FROM sp_t_item_info", "0"},
        {"SELECT item_name FROM sp_t_item_info", "NULL"},
        {"SELECT oper_status FROM sp_t_sys_operator", "正常"},
        {"SELECT oper_type FROM sp_t_sys_operator", "用户"},
        {"SELECT data_grant FROM sp_t_sys_operator", "0"},
        {"SELECT print_flag FROM sp_t_sys_sheet_detail_info", "1"},
        {"SELECT display_flag FROM sp_t_sys_sheet_detail_info", "1"},
        {"SELECT masterdetail_flag FROM sp_t_sys_sheet_detail_info", "0"},
        {"SELECT modify_flag FROM sp_t_sys_sheet_detail_info", "0"},
        {"SELECT type_flag FROM sp_t_sys_sheet_detail_info", "1"},
        {"SELECT print_flag FROM sp_t_sys_sheet_master_info", "1"},
        {"SELECT display_flag FROM sp_t_sys_sheet_master_info", "1"},
        {"SELECT headfooter_flag FROM sp_t_sys_sheet_master_info", "0"},
        {"SELECT type_flag FROM sp_t_sys_sheet_master_info", "1"},
        {"SELECT item_qty FROM sp_t_yw_purchase_detail", "0"},
        {"SELECT in_price FROM sp_t_yw_purchase_detail", "0"},
        {"SELECT sale_price FROM sp_t_yw_purchase_detail", "0"},
        {"SELECT amount FROM sp_t_yw_purchase_detail", "0"},
        {"SELECT approve_flag FROM sp_t_yw_purchase_detail", "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(column(c.select), std::vector<std::string>{c.value}) << c.select;
}

// For each table a stored key is committed. Then an exact duplicate and a copy with trailing
// blanks must both be refused (-1), while each key that differs in one column must be accepted.
TEST_F(ModuleTables, KeysRefuseDuplicatesAndAcceptRowsThatDifferInAnyKeyColumn) {
    struct Case {
        const char* insert;                            // with one ? per key column, key columns first
        std::vector<const char*> key;                  // a key already stored
        std::vector<std::vector<const char*>> others;  // keys that differ from it in one column
    };
    const Case cases[] = {
        {"INSERT INTO sp_t_factory_info (fac_yyzz) VALUES (?)", {"Y1"}, {{"Y2"}}},
        {"INSERT INTO sp_t_item_info (item_no) VALUES (?)", {"A1"}, {{"A2"}}},
        {"INSERT INTO sp_t_pic_info (pic_type, pic_no, flow_id) VALUES (?, ?, ?)",
         {"item_hgzm", "HG1", "1"},
         {{"item_jyzm", "HG1", "1"}, {"item_hgzm", "HG2", "1"}, {"item_hgzm", "HG1", "2"}}},
        {"INSERT INTO sp_t_supcust_info (supc_no, supc_name) VALUES (?, 'n')", {"S1"}, {{"S2"}}},
        {"INSERT INTO sp_t_sys_operator (oper_id, oper_name) VALUES (?, 'n')", {"0001"}, {{"0002"}}},
        {"INSERT INTO sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, column_code, type_flag, "
         "oper_id, "
         "title_label, head_code, order_no) VALUES (?, ?, ?, ?, ?, ?, 't', 'h', 1)",
         {"m", "默认", "dw", "c", "1", "0001"},
         {{"m2", "默认", "dw", "c", "1", "0001"},
          {"m", "t2", "dw", "c", "1", "0001"},
          {"m", "默认", "dw2", "c", "1", "0001"},
          {"m", "默认", "dw", "c2", "1", "0001"},
          {"m", "默认", "dw", "c", "0", "0001"},
          {"m", "默认", "dw", "c", "1", "0002"}}},
        {"INSERT INTO sp_t_sys_sheet_master_info (main_name, template_name, title_desc, headfooter_flag, "
         "type_flag, "
         "oper_id, title_code) VALUES (?, ?, ?, ?, ?, ?, 'c')",
         {"m", "默认", "d", "0", "1", "0001"},
         {{"m2", "默认", "d", "0", "1", "0001"},
          {"m", "t2", "d", "0", "1", "0001"},
          {"m", "默认", "d2", "0", "1", "0001"},
          {"m", "默认", "d", "1", "1", "0001"},
          {"m", "默认", "d", "0", "0", "0001"},
          {"m", "默认", "d", "0", "1", "0002"}}},
    };
    // Each text becomes one bound value, in the order of the insert's placeholders.
    auto values = [](const std::vector<const char*>& key) {
        std::vector<rt::Value> v;
        for (const char* k : key) v.emplace_back(k);
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        const auto stored = values(c.key);
        // The commit keeps the stored key, so the later rollbacks undo only the trial inserts.
        ASSERT_EQ(sqlca_.execute(c.insert, stored), 0) << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
        // The duplicate is refused with -1, and the rollback clears the failed statement before
        // the next attempt.
        EXPECT_EQ(sqlca_.execute(c.insert, stored), -1);
        sqlca_.rollback();
        // The server ignores trailing blanks when it compares texts: a padded copy is the same key.
        auto padded = stored;
        // Only the first key column is padded, e.g. "Y1" becomes "Y1  ".
        padded[0] = rt::Value(std::string(c.key[0]) + "  ");
        EXPECT_EQ(sqlca_.execute(c.insert, padded), -1);
        sqlca_.rollback();
        // Each other key is rolled back after its insert, so each one is tried against the stored
        // row alone. For example, type_flag "0" instead of "1" is accepted, which shows that
        // type_flag is part of the key.
        for (const auto& other : c.others) {
            EXPECT_EQ(sqlca_.execute(c.insert, values(other)), 0) << sqlca_.SQLErrText;
            sqlca_.rollback();
        }
    }
    // The two ledger tables are keyed by their own numbers.
    exec("INSERT INTO sp_t_yw_check_record (check_date, item_no) VALUES ('2026-03-01', 'A1')");
    // This row asks for flow_id 1 explicitly, the number the row above received on the fresh
    // table, and is refused with -1.
    EXPECT_EQ(sqlca_.execute("INSERT INTO sp_t_yw_check_record (flow_id, check_date, item_no) VALUES (1, "
                             "'2026-03-01', 'A2')",
                             std::span<const rt::Value>{}),
              -1);
    // The rollback ends the failed statement's transaction.
    sqlca_.rollback();
}

}  // namespace

// The module's own statements, written in the server dialect, run on the embedded database
// against small fixture data: installer, edition read, expiry alarm, imports, print counters,
// rights, layout templates and certificate pictures.
#include <gtest/gtest.h>

#include "runtime/value/datetime.h"
#include "sql_test_support.h"

namespace {

using rt::DateTime;
using rt::String;
using rt::Value;

// The fixture builds both the module's tables and the host tables, so the import tests can read
// host data. TearDown unpins the clock because several tests pin it.
class ModuleStatements : public ::testing::Test {
protected:
    void SetUp() override {
        sqltest::connect_memory(sqlca);
        sqltest::run_blocks(sqlca, sqltest::module_ddl_blocks());
        sqltest::run_blocks(sqlca, sqltest::host_ddl_blocks());
    }
    void TearDown() override { rt::Clock::pin(std::nullopt); }

    // The ASSERT inside this helper stops only the helper on failure. The calling test goes on
    // running after reporting the statement and its error.
    void exec(const std::string& sql, std::initializer_list<Value> params = {}) {
        ASSERT_EQ(sqlca.execute(sql, params), 0) << sql << "\n" << sqlca.SQLErrText;
    }
    // A failed select yields -99, a value no real count can have, so the failure shows as a
    // mismatch instead of passing as zero.
    long count(const std::string& from_where, std::initializer_list<Value> params = {}) {
        Value n = Value::null(rt::ValueType::Long);
        if (sqlca.select_into("select count(*) from " + from_where, params, {n}) != 0) return -99;
        return n.as_long();
    }
    // The helper reads the first column of every row as text, with "NULL" for a null. If the open
    // fails, it returns the single element "error: …", which then appears in the failing
    // comparison.
    std::vector<std::string> column(const std::string& sql, std::initializer_list<Value> params = {}) {
        std::vector<std::string> out;
        rt::Cursor cur(sqlca, sql);
        if (cur.open(params) != 0) return {"error: " + sqlca.SQLErrText};
        String s;
        while (cur.fetch_into({s}) == 0) out.push_back(s.is_null() ? "NULL" : s.str());
        cur.close();
        return out;
    }

    rt::Transaction sqlca;
};

// ---- installer ------------------------------------------------------------------------------

TEST_F(ModuleStatements, InstallerExistenceTestsAndVersionRows) {
    struct Row {
        const char* sql;
        const char* name;
        long code;
    };
    // The index gives sysindexes a row to find. Dropping the bookkeeping table makes its lookup
    // miss, and the commit makes both changes stand before the probes run.
    ASSERT_EQ(sqlca.execute_immediate("create index ix_item_name on sp_t_item_info (item_name)"), 0);
    ASSERT_EQ(sqlca.execute_immediate("drop table sys_t_dbobj_verinfo"), 0);
    ASSERT_EQ(sqlca.commit(), 0);
    // object_id matches names without regard to case, so the upper-case name is found. The dropped
    // table and an unknown name both give 100.
    const Row rows[] = {
        {"select '1' from sysobjects where id = object_id(?)", "sp_t_item_info", 0},
        {"select '1' from sysobjects where id = object_id(?)", "SP_T_ITEM_INFO", 0},
        {"select '1' from sysobjects where id = object_id(?)", "sys_t_dbobj_verinfo", 100},
        {"select '1' from sysobjects where id = object_id(?)", "v_nothing", 100},
        {"select '1' from sysindexes where name = ?", "ix_item_name", 0},
        {"select '1' from sysindexes where name = ?", "ix_missing", 100},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.sql) + " / " + r.name);
        String flag = "0";
        EXPECT_EQ(sqlca.select_into(r.sql, {r.name}, {flag}), r.code) << sqlca.SQLErrText;
        // With code 100 the target is left untouched, so the flag stays "0". Only a found row sets
        // it to "1".
        EXPECT_EQ(flag, String(r.code == 0 ? "1" : "0"));
    }
    String xtype;
    ASSERT_EQ(sqlca.select_into("select xtype from sysobjects where name = ?", {"sp_t_item_info"}, {xtype}),
              0);
    EXPECT_EQ(xtype, String("U"));
    // The index is dropped in the server form "table.index". After that, sysindexes no longer
    // lists it.
    ASSERT_EQ(sqlca.execute_immediate("drop index sp_t_item_info.ix_item_name"), 0) << sqlca.SQLErrText;
    String gone = "0";
    EXPECT_EQ(sqlca.select_into("select '1' from sysindexes where name = ?", {"ix_item_name"}, {gone}), 100);
    // The probe for the bookkeeping table with its name as a literal.
    Value probe(std::int32_t{0});
    // The name is a literal here rather than a bound value. The miss gives 100 and leaves probe at
    // 0.
    EXPECT_EQ(sqlca.select_into("select 1 from sysobjects where id = object_id('sys_t_dbobj_verinfo')", {},
                                {probe}),
              100);
    EXPECT_EQ(probe, Value(std::int32_t{0}));
    // The bookkeeping table is rebuilt from its DDL and committed. The same probe then finds it
    // and sets probe to 1.
    ASSERT_EQ(sqlca.execute_immediate(std::string(kDbObjVerInfoDdl)), 0);
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(sqlca.select_into("select 1 from sysobjects where id = object_id('sys_t_dbobj_verinfo')", {},
                                {probe}),
              0);
    EXPECT_EQ(probe, Value(std::int32_t{1}));
    // Version rows: inserted with the version as a datetime at midnight, then read and updated.
    const DateTime version{{2008, 1, 10}, {}};
    exec("insert into sys_t_dbobj_verinfo (obj_name, obj_type, last_date) values (?, ?, ?)",
         {"v_quov", "view", version});
    ASSERT_EQ(sqlca.commit(), 0);
    Value last = Value::null(rt::ValueType::DateTime);
    String row_flag = "";
    ASSERT_EQ(sqlca.select_into("select last_date, '1' from sys_t_dbobj_verinfo where obj_name = ?",
                                {"v_quov"}, {last, row_flag}),
              0);
    EXPECT_EQ(last, Value(version));
    EXPECT_EQ(row_flag, String("1"));
    String text;
    ASSERT_EQ(
        sqlca.select_into("select last_date from sys_t_dbobj_verinfo where obj_name = ?", {"v_quov"}, {text}),
        0);
    EXPECT_EQ(text, String("2008-01-10 00:00:00"));
    // Moving the date to 2008-01-11 changes one row. That row is then the only one later than
    // 2008-01-10, since canonical datetime texts compare in time order.
    exec("update sys_t_dbobj_verinfo set last_date = ? where obj_name = ?",
         {DateTime{{2008, 1, 11}, {}}, "v_quov"});
    EXPECT_EQ(sqlca.SQLNRows, 1);
    EXPECT_EQ(count("sys_t_dbobj_verinfo where last_date > ?", {version}), 1);
}

TEST_F(ModuleStatements, InstallerDropsAndRecreatesAView) {
    // The view is created, found through object_id, dropped and looked up again, after which the
    // lookup gives 100. A second create then succeeds under the same name.
    exec("create view v_quov as select item_no from sp_t_item_info");
    ASSERT_EQ(sqlca.commit(), 0);
    String flag = "0";
    ASSERT_EQ(sqlca.select_into("select '1' from sysobjects where id = object_id(?)", {"v_quov"}, {flag}), 0);
    exec(std::string("drop ") + "view" + " " + "v_quov");
    ASSERT_EQ(sqlca.commit(), 0);
    flag = "0";
    EXPECT_EQ(sqlca.select_into("select '1' from sysobjects where id = object_id(?)", {"v_quov"}, {flag}),
              100);
    exec("create view v_quov as select item_no, item_name from sp_t_item_info");
    // Dropping a missing trigger fails with SQLite's own message. Dropping a procedure fails with
    // the runtime's "Not supported" text.
    EXPECT_EQ(sqlca.execute_immediate("drop trigger tr_missing"), -1);
    EXPECT_EQ(sqlca.SQLErrText, "no such trigger: tr_missing");
    EXPECT_EQ(sqlca.execute_immediate("drop procedure p_quov"), -1);
    EXPECT_EQ(sqlca.SQLErrText, "Not supported by the embedded database: stored procedure (DROP PROCEDURE)");
}

// ---- tables: keys, identity, defaults ------------------------------------------------------

TEST_F(ModuleStatements, TablesNumberIdentityApplyDefaultsAndKeepKeys) {
    // With the clock pinned at 09:30, both rows get that time as their default oper_date even
    // though their check_date values differ. flow_id numbers the rows 1 and 2. Style 120 formats
    // the date as yyyy-mm-dd hh:mi:ss.
    rt::Clock::pin(DateTime{{2009, 3, 18}, {9, 30, 0, 0}});
    exec("insert into sp_t_yw_check_record (check_date, item_no) values (?, ?)",
         {DateTime{{2009, 3, 18}, {}}, "A1"});
    exec("insert into sp_t_yw_check_record (check_date, item_no) values (?, ?)",
         {DateTime{{2009, 3, 19}, {}}, "A2"});
    EXPECT_EQ(
        column(
            "select convert(varchar, flow_id) + ':' + item_no + ':' + convert(varchar(19), oper_date, 120) "
            "from sp_t_yw_check_record order by flow_id"),
        (std::vector<std::string>{"1:A1:2009-03-18 09:30:00", "2:A2:2009-03-18 09:30:00"}));
    // Columns not named in the insert take their defaults: approve_flag "0", and item_qty and
    // amount 0.
    exec("insert into sp_t_yw_purchase_detail (sheet_no, item_no) values ('PI1', 'A1')");
    EXPECT_EQ(column("select approve_flag from sp_t_yw_purchase_detail"), std::vector<std::string>{"0"});
    EXPECT_EQ(column("select convert(varchar, item_qty) + '/' + convert(varchar, amount) from "
                     "sp_t_yw_purchase_detail"),
              std::vector<std::string>{"0/0"});
    // The operator row takes its status and type texts and data_grant "0" from defaults.
    exec("insert into sp_t_sys_operator (oper_id, oper_name) values ('1001', 'x')");
    EXPECT_EQ(column("select oper_status + '/' + oper_type + '/' + data_grant from sp_t_sys_operator"),
              std::vector<std::string>{"正常/用户/0"});
    exec("insert into sp_t_item_info (item_no) values ('A1')");
    EXPECT_EQ(column("select item_status + '/' + convert(varchar, quality_day) from sp_t_item_info"),
              std::vector<std::string>{"0/0"});
    struct Bad {
        const char* sql;
        const char* message;
    };
    // Each bad insert returns -1. Its message is a fixed first line, a newline, and then SQLite's
    // constraint text. The picture insert fails on its own second row, which repeats the
    // three-column key.
    const Bad bad[] = {
        {"insert into sp_t_item_info (item_no) values ('A1')",
         "已有相同的记录，不能重复。\nUNIQUE constraint failed: sp_t_item_info.item_no"},
        {"insert into sp_t_supcust_info (supc_no) values ('S1')",
         "必填的内容不能为空。\nNOT NULL constraint failed: sp_t_supcust_info.supc_name"},
        {"insert into sp_t_pic_info (pic_type, pic_no, flow_id) values ('item_hgzm', 'N1', 1), "
         "('item_hgzm', 'N1', 1)",
         "已有相同的记录，不能重复。\n"
         "UNIQUE constraint failed: sp_t_pic_info.pic_type, sp_t_pic_info.pic_no, sp_t_pic_info.flow_id"},
        {"insert into sp_t_yw_check_record (item_no) values ('A3')",
         "必填的内容不能为空。\nNOT NULL constraint failed: sp_t_yw_check_record.check_date"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.sql);
        EXPECT_EQ(sqlca.execute_immediate(b.sql), -1);
        EXPECT_EQ(sqlca.SQLErrText, b.message);
    }
}

// ---- frame: edition read ---------------------------------------------------------------------

TEST_F(ModuleStatements, EditionRead) {
    const char* sql =
        "SELECT LOWER ( RTRIM ( LTRIM ( ISNULL ( sys_var_value , '' ) ) ) ) FROM sys_t_system WHERE "
        "sys_var_id "
        "='DataBase_Version' ";
    struct Row {
        const char* name;
        std::optional<Value> stored;  // nullopt: no row
        long code;
        const char* read;
    };
    // A padded, mixed-case value comes back as "selbr-adv-2008". A null becomes "" through ISNULL.
    // With no row the code is 100 and the target keeps "unchanged".
    const Row rows[] = {
        {"trimmed and lower-cased", Value("  Selbr-ADV-2008  "), 0, "selbr-adv-2008"},
        {"a null value reads as empty", Value::null(rt::ValueType::String), 0, ""},
        {"no row leaves the target", std::nullopt, 100, "unchanged"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The table is emptied before each row so that at most one DataBase_Version row exists.
        exec("delete from sys_t_system");
        if (r.stored) exec("insert into sys_t_system values ('DataBase_Version', ?)", {*r.stored});
        String ls_val = "unchanged";
        EXPECT_EQ(sqlca.select_into(sql, {}, {ls_val}), r.code) << sqlca.SQLErrText;
        EXPECT_EQ(ls_val, String(r.read));
    }
}

// ---- queries: the licence expiry alarm ---------------------------------------------------------

TEST_F(ModuleStatements, ExpiryAlarmCondition) {
    // The pinned date plus 30 days is 2009-04-17, which style 112 turns into the text "20090417".
    rt::Clock::pin(DateTime{{2009, 3, 18}, {16, 45, 0, 0}});
    // Both sides are yyyymmdd texts, so the time of day drops out. A null valid date becomes
    // "19000101", which is always listed. A due value of "19000101" also falls back to the server
    // date plus 30 days.
    const char* sql =
        "SELECT supc_no FROM sp_t_supcust_info "
        "WHERE supc_no LIKE ? "
        "AND convert(char(8), isnull(wsxkz_valid_date, '1900-01-01'), 112) <= "
        "CASE WHEN convert(char(8), isnull(?, '1900-01-01'), 112) = '19000101' "
        "THEN convert(char(8), dateadd(day, 30, getdate()), 112) "
        "ELSE convert(char(8), ?, 112) END";
    const struct {
        const char* no;
        std::optional<DateTime> valid;
    } suppliers[] = {
        {"S1", DateTime{{2009, 4, 17}, {23, 59, 0, 0}}},
        {"S2", DateTime{{2009, 4, 18}, {}}},
        {"S3", DateTime{{2008, 12, 31}, {}}},
        {"S4", std::nullopt},
        {"S5", DateTime{{2009, 6, 30}, {}}},
    };
    for (const auto& s : suppliers)
        exec("insert into sp_t_supcust_info (supc_no, supc_name, wsxkz_valid_date) values (?, ?, ?)",
             {s.no, "name", s.valid ? Value(*s.valid) : Value::null(rt::ValueType::DateTime)});
    struct Row {
        const char* name;
        Value due;
        std::vector<std::string> listed;
    };
    // With the server date plus 30, S1 (04-17 23:59) is listed but S2 (04-18) is not. A due date
    // of 2009-06-30 also admits S2 and, by equality, S5.
    const Row rows[] = {
        {"no due date: server date plus 30 days", Value::null(rt::ValueType::DateTime), {"S1", "S3", "S4"}},
        {"1900-01-01 typed counts as no due date", Value(DateTime{{1900, 1, 1}, {}}), {"S1", "S3", "S4"}},
        {"a typed due date, whatever the server date",
         Value(DateTime{{2009, 6, 30}, {}}),
         {"S1", "S2", "S3", "S4", "S5"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The "%" pattern admits every supplier, and the due value is bound to both remaining
        // placeholders.
        auto got = column(std::string(sql) + " ORDER BY supc_no", {"%", r.due, r.due});
        EXPECT_EQ(got, r.listed);
    }
}

// ---- imports of the base edition ----------------------------------------------------------------

class Imports : public ModuleStatements {
protected:
    // Each test appends its own WHERE tail to this goods insert.
    static constexpr const char* kGoodsInsert =
        "insert into sp_t_item_info (item_no, item_name, item_size, item_class, item_unit, supcust_no, "
        "item_product_area, quality_day) select item_subno, item_name, item_size, item_clsno, unit_no, "
        "sup_no, "
        "product_area, valid_days from bi_t_item_info where ";
    // The supplier insert copies sup_tel1 into mobile and is used with or without an added WHERE.
    static constexpr const char* kSupInsert =
        "insert into sp_t_supcust_info (supc_no, supc_name, supc_man, supc_addr, zip, supcust_tel, "
        "supcust_fax, "
        "supcust_email, mobile) select supcust_no, sup_name, sup_man, sup_addr, zip, sup_tel, sup_fax, "
        "sup_email, "
        "sup_tel1 from bi_t_supcust_info";
    // The join keeps only approved C and A sheets and only lines whose host sub-code already
    // stands in the ledger. in_price and sale_price both come from valid_price.
    static constexpr const char* kReceiptInsert =
        "insert into sp_t_yw_purchase_detail (sheet_no, item_no, batch_no, item_unit, end_valid_date, "
        "supcust_no, "
        "item_qty, sale_price, in_price, amount, purchase_date, produce_date, oper_id, oper_date, "
        "item_hg_no, "
        "item_jyjyhg_no, item_jcbg_no, item_sjzm_no) "
        "select tm.sheet_no, bi.item_subno, td.batch_no, td.unit_no, valid_date, tm.supcust_no, td.in_qty, "
        "td.valid_price, td.valid_price, td.sub_amount, tm.oper_date, td.outwork_date, tm.oper_id, "
        "tm.oper_date, "
        "sp.item_hgzm_no, sp.item_jyzm_no, sp.item_check_report, sp.item_sjzm_no "
        "from ic_t_inout_store_master tm, ic_t_inout_store_detail td, bi_t_item_info bi, sp_t_item_info sp "
        "where tm.sheet_no = td.sheet_no and td.item_no = bi.item_no and bi.item_subno = sp.item_no "
        "and tm.trans_no in ('C','A') and tm.approve_flag='1'";

    void SetUp() override {
        ModuleStatements::SetUp();
        // Items 1002 and 1003 share the sub-code 6902, and item 1004's sub-code is three blanks.
        const char* items[][5] = {
            {"1001", "6901", "牛奶", "0101", "30"}, {"1002", "6902", "面包", "0102", "5"},
            {"1003", "6902", "面包2", "0102", "5"}, {"1004", "   ", "散装", "02", "1"},
            {"1005", "6905", "饼干", "02", "180"},
        };
        for (auto& i : items)
            exec(
                "insert into bi_t_item_info (item_no, item_subno, item_name, item_clsno, valid_days, "
                "unit_no, "
                "item_size, sup_no, product_area) values (?, ?, ?, ?, ?, '个', '1*1', 'S1', '天津')",
                {i[0], i[1], i[2], i[3], i[4]});
        ASSERT_EQ(sqlca.commit(), 0);
    }
    // One import step: the statement, then the status test of the import functions.
    long run(const std::string& sql, std::initializer_list<Value> params = {}) {
        sqlca.execute(sql, params);
        return sqlca.SQLCode;
    }
};

TEST_F(Imports, GoodsNewAddsNewSubCodesOnlyAndFailsWholeOnASharedSubCode) {
    // 6902 is shared by two new host rows: the INSERT fails on the ledger key, nothing stays.
    EXPECT_EQ(run(std::string(kGoodsInsert) +
                  "item_subno not in (select item_no from sp_t_item_info) and len(item_subno)>0"),
              -1);
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(count("sp_t_item_info"), 0);
    // Without the shared code the same statement adds every non-empty sub-code once.
    exec("delete from bi_t_item_info where item_no = '1003'");
    EXPECT_EQ(run(std::string(kGoodsInsert) +
                  "item_subno not in (select item_no from sp_t_item_info) and len(item_subno)>0"),
              0);
    // With 1003 gone, only 6901, 6902 and 6905 are added; the blank-only sub-code is left out by
    // len.
    EXPECT_EQ(sqlca.SQLNRows, 3) << "the sub-code of blanks only is never imported";
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(
        column("select item_no + ':' + item_name + ':' + item_class + ':' + convert(varchar, quality_day) "
               "from sp_t_item_info order by item_no"),
        (std::vector<std::string>{"6901:牛奶:0101:30", "6902:面包:0102:5", "6905:饼干:02:180"}));
    EXPECT_EQ(run(std::string(kGoodsInsert) +
                  "item_subno not in (select item_no from sp_t_item_info) and len(item_subno)>0"),
              0);
    // On a rerun, NOT IN excludes every sub-code already in the ledger, so nothing is added.
    EXPECT_EQ(sqlca.SQLNRows, 0) << "a second run finds nothing new";
}

TEST_F(Imports, GoodsAllKeepsTheGreatestItemNoPerSubCodeInOneTransaction) {
    exec("insert into sp_t_item_info (item_no, item_name) values ('OLD', 'old')");
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(run("delete from sp_t_item_info"), 0);
    // For 6902, max(item_no) is 1003, so the name kept is the second one. The old OLD row is gone
    // because the delete and insert run in one transaction.
    EXPECT_EQ(run(std::string(kGoodsInsert) +
                  "len(item_subno)>0  and (item_no in (select max(item_no) from bi_t_item_info group by  "
                  "item_subno))"),
              0);
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(column("select item_no + ':' + item_name from sp_t_item_info order by item_no"),
              (std::vector<std::string>{"6901:牛奶", "6902:面包2", "6905:饼干"}));
}

TEST_F(Imports, GoodsByClassIsAPrefixMatchAndAFailedInsertRestoresTheDeletedRows) {
    exec("insert into sp_t_item_info (item_no, item_name, item_class) values ('6902', '面包', '99')");
    exec("insert into sp_t_item_info (item_no, item_name, item_class) values ('X1', 'x', '0109')");
    ASSERT_EQ(sqlca.commit(), 0);
    const std::string pattern = std::string("01") + "%";
    // "01%" is a prefix match. It deletes only X1 (class 0109); 6902 in class 99 stays.
    EXPECT_EQ(run("delete from sp_t_item_info where item_class like ?", {pattern}), 0);
    EXPECT_EQ(sqlca.SQLNRows, 1);
    // 6902 stands in the ledger under class 99, outside the prefix: the INSERT fails.
    EXPECT_EQ(run(std::string(kGoodsInsert) + "item_clsno like ? and len(item_subno)>0", {pattern}), -1);
    // The rollback undoes the delete as well, so X1 is back beside 6902.
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(column("select item_no from sp_t_item_info order by item_no"),
              (std::vector<std::string>{"6902", "X1"}));
}

TEST_F(Imports, SuppliersWithoutANameFailTheWholeImport) {
    exec("insert into bi_t_supcust_info (supcust_no, sup_name, sup_tel1) values ('S1', '天津食品', '139')");
    exec("insert into bi_t_supcust_info (supcust_no, sup_name) values ('S2', null)");
    exec("insert into sp_t_supcust_info (supc_no, supc_name) values ('S0', 'old')");
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(run("delete from sp_t_supcust_info"), 0);
    // S2 has no name, so the NOT NULL on supc_name fails the whole insert. The rollback restores
    // S0.
    EXPECT_EQ(run(kSupInsert), -1);
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(column("select supc_no from sp_t_supcust_info"), std::vector<std::string>{"S0"});
    exec("update bi_t_supcust_info set sup_name = 'x' where supcust_no = 'S2'");
    // Once S2 is named, S1 and S2 are added, while S0 is still left out by NOT IN.
    EXPECT_EQ(
        run(std::string(kSupInsert) + " where supcust_no not in (select supc_no from sp_t_supcust_info)"), 0);
    EXPECT_EQ(sqlca.SQLNRows, 2);
    EXPECT_EQ(column("select mobile from sp_t_supcust_info where supc_no = 'S1'"),
              std::vector<std::string>{"139"});
}

TEST_F(Imports, ReceiptsByModeAndByDateRange) {
    exec("insert into sp_t_item_info (item_no, item_name, item_hgzm_no) values ('6901', '牛奶', 'HG-1')");
    struct Sheet {
        const char* no;
        const char* trans;
        const char* approved;
        DateTime date;
    };
    // PI-3 is unapproved and RO-4 has trans_no D, so neither is imported. Each sheet gets a 1001
    // line, whose sub-code 6901 is in the ledger, and a 1005 line, whose sub-code 6905 is not.
    const Sheet sheets[] = {
        {"PI-1", "A", "1", DateTime{{2009, 3, 1}, {10, 0, 0, 0}}},
        {"PI-2", "C", "1", DateTime{{2009, 3, 5}, {23, 59, 0, 0}}},
        {"PI-3", "A", "0", DateTime{{2009, 3, 5}, {}}},
        {"RO-4", "D", "1", DateTime{{2009, 3, 5}, {}}},
    };
    for (const Sheet& s : sheets) {
        exec(
            "insert into ic_t_inout_store_master (sheet_no, trans_no, approve_flag, supcust_no, oper_id, "
            "oper_date) "
            "values (?, ?, ?, 'S1', '1001', ?)",
            {s.no, s.trans, s.approved, s.date});
        exec(
            "insert into ic_t_inout_store_detail (sheet_no, item_no, in_qty, valid_price, sub_amount, "
            "valid_date) values (?, '1001', 2, 3.5, 7, ?)",
            {s.no, DateTime{{2009, 12, 31}, {}}});
        exec(
            "insert into ic_t_inout_store_detail (sheet_no, item_no, in_qty, valid_price, sub_amount) "
            "values (?, '1005', 1, 1, 1)",
            {s.no});
    }
    ASSERT_EQ(sqlca.commit(), 0);
    // "new": approved C/A sheets not yet in the ledger, lines whose goods the ledger knows.
    EXPECT_EQ(run(std::string(kReceiptInsert) +
                  " and tm.sheet_no not in (select sheet_no from sp_t_yw_purchase_detail)"),
              0);
    // Only the 6901 lines of PI-1 and PI-2 qualify. Their approve_flag comes from the default "0",
    // and the certificate number comes from the ledger.
    EXPECT_EQ(sqlca.SQLNRows, 2);
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(
        column(
            "select convert(varchar, flow_id) + ' ' + sheet_no + ' ' + item_no + ' ' + approve_flag + ' ' + "
            "convert(varchar, in_price) + '=' + convert(varchar, sale_price) + ' ' + item_hg_no + ' ' + "
            "convert(varchar(10), end_valid_date, 120) from sp_t_yw_purchase_detail order by flow_id"),
        (std::vector<std::string>{"1 PI-1 6901 0 3.5=3.5 HG-1 2009-12-31",
                                  "2 PI-2 6901 0 3.5=3.5 HG-1 2009-12-31"}));
    // "choose": DELETE and INSERT by the day texts, both ends included, in one transaction.
    exec("insert into sp_t_yw_purchase_detail (sheet_no, item_no, purchase_date) values ('HAND', 'x', ?)",
         {DateTime{{2009, 3, 5}, {8, 0, 0, 0}}});
    ASSERT_EQ(sqlca.commit(), 0);
    // Comparing the char(10) day texts ignores time, so the range 2009-03-05..2009-03-05 takes
    // both PI-2 (at 23:59) and the HAND line (at 08:00).
    EXPECT_EQ(
        run("delete from sp_t_yw_purchase_detail where convert(char(10), purchase_date, 120) between ? and ?",
            {"2009-03-05", "2009-03-05"}),
        0);
    EXPECT_EQ(sqlca.SQLNRows, 2) << "PI-2 (23:59 on the last day) and the line entered by hand";
    // On that day only PI-2 is approved with trans_no C or A, so one row is inserted again.
    EXPECT_EQ(run(std::string(kReceiptInsert) + " and convert(char(10), tm.oper_date, 120) between ? and ?",
                  {"2009-03-05", "2009-03-05"}),
              0);
    EXPECT_EQ(sqlca.SQLNRows, 1);
    ASSERT_EQ(sqlca.commit(), 0);
    EXPECT_EQ(column("select sheet_no from sp_t_yw_purchase_detail order by flow_id"),
              (std::vector<std::string>{"PI-1", "PI-2"}));
    // An empty first day sorts before every date: everything up to the last day is in the range.
    EXPECT_EQ(
        run("delete from sp_t_yw_purchase_detail where convert(char(10), purchase_date, 120) between ? and ?",
            {"", "2009-03-01"}),
        0);
    EXPECT_EQ(sqlca.SQLNRows, 1);
    ASSERT_EQ(sqlca.rollback(), 0);
    // "all": a failed INSERT rolls the DELETE back with it.
    EXPECT_EQ(run("delete from sp_t_yw_purchase_detail where 1=1 "), 0);
    // The unknown column fails the insert. The rollback then restores the two rows that the delete
    // had removed.
    EXPECT_EQ(run(std::string(kReceiptInsert) + " and tm.sheet_no = no_such_column"), -1);
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(count("sp_t_yw_purchase_detail"), 2);
}

// ---- preview: header texts, print counters ---------------------------------------------------

TEST_F(ModuleStatements, CompanyAddressIsJoinedInTheDatabase) {
    // The + joins texts in the database. "~r~n" is kept as four plain characters.
    exec("insert into sys_t_customer_i values ('店', '南京路1号', '300000', '022-1234')");
    String flag = "";
    ASSERT_EQ(
        sqlca.select_into("select '地址：' + address + '(' + zip + ')  ~r~n电话：' + tel + ' 邮编：' + zip "
                          "from sys_t_customer_i where name = ?",
                          {"店"}, {flag}),
        0)
        << sqlca.SQLErrText;
    EXPECT_EQ(flag, String("地址：南京路1号(300000)  ~r~n电话：022-1234 邮编：300000"));
}

TEST_F(ModuleStatements, PrintCountersAndMasterRows) {
    exec("insert into ic_t_inout_store_master (sheet_no, print_times) values ('PI-1', null)");
    // The counter starts as null and becomes 1 and then 2 through isnull(print_times, 0) + 1. An
    // unknown sheet changes 0 rows.
    for (int i = 0; i < 2; ++i)
        exec("update ic_t_inout_store_master set print_times = isnull(print_times, 0) + 1 where sheet_no = ?",
             {"PI-1"});
    EXPECT_EQ(column("select print_times from ic_t_inout_store_master"), std::vector<std::string>{"2"});
    exec("update ic_t_inout_store_master set print_times = isnull(print_times, 0) + 1 where sheet_no = ?",
         {"none"});
    EXPECT_EQ(sqlca.SQLNRows, 0);
    String counter = "";
    // A missing row returns 100 and leaves the counter "".
    EXPECT_EQ(sqlca.select_into("select other3 from rp_t_check_supsheet_master where sheet_no = ?", {"X"},
                                {counter}),
              100);
    EXPECT_EQ(counter, String(""));
    exec(
        "insert into sys_t_sheet_master_info (main_name, template_name, title_code, title_text, "
        "other_property, print_flag) values ('收货单', '默认', 'T_Footer_3', '制单', null, '1')");
    String pf, txt;
    // lower(title_code) lets the lower-case value "t_footer_3" match "T_Footer_3".
    ASSERT_EQ(sqlca.select_into(
                  "select print_flag, title_text from sys_t_sheet_master_info where main_name = ? and "
                  "template_name = ? and lower(title_code) = ?",
                  {"收货单", "默认", "t_footer_3"}, {pf, txt}),
              0);
    EXPECT_EQ(pf.str() + txt.str(), "1制单");
    // The server form UPDATE … FROM on the table itself changes exactly the one matching row.
    exec(
        "UPDATE sys_t_sheet_master_info SET other_property = ? FROM sys_t_sheet_master_info WHERE main_name "
        "= ? AND "
        "template_name = ? AND lower(title_code) = ?",
        {"t_footer_3.x='10' ", "收货单", "默认", "t_footer_3"});
    EXPECT_EQ(sqlca.SQLNRows, 1);
    EXPECT_EQ(
        column("select distinct template_name from sys_t_sheet_master_info where ltrim(rtrim(main_name)) = ?",
               {"收货单"}),
        std::vector<std::string>{"默认"});
}

// ---- window base classes: the right check ---------------------------------------------------

TEST_F(ModuleStatements, GrantStringRead) {
    exec("insert into sa_t_oper_grant values ('1001', '商品档案', '  1111111101')");
    String grant = "";
    // rtrim(ltrim(?)) strips the padded func_id before the comparison. ltrim then drops the grant
    // string's leading blanks.
    ASSERT_EQ(
        sqlca.select_into("select ltrim(grant_string) from sa_t_oper_grant where oper_id = ? and func_id = "
                          "rtrim(ltrim(?))",
                          {"1001", "  商品档案 "}, {grant}),
        0);
    EXPECT_EQ(grant, String("1111111101"));
}

// ---- find dialog: the goods-class pick list --------------------------------------------------

TEST_F(ModuleStatements, GoodsClassPickListWithComputedColumns) {
    exec(
        "insert into bi_t_item_cls (item_clsno, item_clsname, item_flag, display_flag) "
        "values ('01', '食品', '0', '1')");
    exec(
        "insert into bi_t_item_cls (item_clsno, item_clsname, item_flag, display_flag) "
        "values ('02', '品牌A', '1', '0')");
    exec(
        "insert into bi_t_item_cls (item_clsno, item_clsname, item_flag, display_flag) "
        "values ('03', '饮料', '0', '0')");
    // The server form "name = ( CASE … )" names the computed columns item_flag1 and display_flag1.
    // Only classes with item_flag '0' (01 and 03) are selected.
    const std::string sql =
        std::string("select item_clsno, item_clsname, item_flag1 = ( CASE item_flag ") +
        " WHEN '2' then '品名'    WHEN '1' then '品牌'   ELSE '类别'   END ), display_flag1 = "
        "( CASE display_flag " +
        " WHEN '1' then '显示'  ELSE '不显示'   END ) from bi_t_item_cls where item_flag='0'";
    rt::Statement q = sqlca.prepare(sql);
    ASSERT_TRUE(q.valid()) << sqlca.SQLErrText;
    ASSERT_EQ(q.column_count(), 4);
    EXPECT_EQ(q.column(2).name, "item_flag1");
    EXPECT_EQ(q.column(3).name, "display_flag1");
    ASSERT_EQ(q.execute(), 0);
    std::vector<std::string> rows;
    while (q.next())
        rows.push_back(q.get(0).as_string() + " " + q.get(2).as_string() + " " + q.get(3).as_string());
    EXPECT_EQ(rows, (std::vector<std::string>{"01 类别 显示", "03 类别 不显示"}));
}

// ---- column layout templates ------------------------------------------------------------------

TEST_F(ModuleStatements, LayoutTemplateRows) {
    // Most columns are fixed literals. The font literal '''宋体''' stores the name with its single
    // quotes, which the later read confirms.
    const char* ins =
        "insert into sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, title_label, "
        "column_code, "
        "head_name, head_code, print_flag, display_flag, order_no, masterdetail_flag, modify_flag, "
        "type_flag, x, y, "
        "width, height, font, fontsize, other_property, oper_id) values (?, ?, ?, ?, ?, ?, ?, '1', '1', ?, "
        "'0', "
        "'0', '2', ?, ?, '100', '60', '''宋体''', '9', '', '1001')";
    const struct {
        const char* code;
        int order;
        const char* x;
        const char* y;
    } cols[] = {{"item_no", 1, "900", "12"}, {"item_name", 2, "100", "12"}, {"amount", 3, "50", "8"}};
    // The y values 8 and 12 and the x values 900, 100 and 50 are stored as text. Ordered as text,
    // "12" would come before "8".
    for (auto& c : cols)
        exec(ins, {"商品档案", "默认", "dw_item", c.code, c.code, c.code, std::string(c.code) + "_t",
                   Value(std::int32_t{c.order}), c.x, c.y});
    EXPECT_EQ(
        count("sp_t_sys_sheet_detail_info where main_name = ? and template_name = ?", {"商品档案", "默认"}),
        3);
    // Ordered by the numbers in the text columns y and x, not by their text.
    EXPECT_EQ(
        column("select column_code from sp_t_sys_sheet_detail_info where main_name = ? and template_name = ? "
               "order by convert(numeric, y), convert(numeric, x)",
               {"商品档案", "默认"}),
        (std::vector<std::string>{"amount", "item_name", "item_no"}));
    EXPECT_EQ(column("select font from sp_t_sys_sheet_detail_info where column_code = 'amount'"),
              std::vector<std::string>{"'宋体'"});
    exec(
        "update sp_t_sys_sheet_detail_info set x = ?, width = ? where main_name = ? and template_name = ? "
        "and "
        "dw_name = ? and column_code = ?",
        {"5", "200", "商品档案", "默认", "dw_item", "item_no"});
    EXPECT_EQ(sqlca.SQLNRows, 1);
    // Binding a null Long to order_no fails its NOT NULL constraint with the two-line message.
    EXPECT_EQ(sqlca.execute(
                  "insert into sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, "
                  "title_label, column_code, head_code, order_no, oper_id) values ('a','b','c','d','e','f', "
                  "?, '1')",
                  {Value::null(rt::ValueType::Long)}),
              -1);
    EXPECT_EQ(sqlca.SQLErrText,
              "必填的内容不能为空。\nNOT NULL constraint failed: sp_t_sys_sheet_detail_info.order_no");
    exec("delete from sp_t_sys_sheet_detail_info where main_name = ? and template_name = ?",
         {"商品档案", "默认"});
    EXPECT_EQ(sqlca.SQLNRows, 3);
    ASSERT_EQ(sqlca.commit(), 0);
}

// ---- certificate pictures ---------------------------------------------------------------------

TEST_F(ModuleStatements, PictureRowsCountsAndBytes) {
    exec(
        "insert into sp_t_pic_info (pic_type, pic_no, flow_id, save_path) values ('item_hgzm', 'N1', 1, "
        "'a.gif')");
    exec(
        "insert into sp_t_pic_info (pic_type, pic_no, flow_id, save_path) values ('item_hgzm', 'N1', 2, "
        "'b.gif')");
    Value maxid = Value::null(rt::ValueType::Long);
    // Two pictures under N1 give a maximum flow_id of 2.
    ASSERT_EQ(sqlca.select_into("select max(flow_id) from sp_t_pic_info where pic_type = ? and pic_no = ?",
                                {"item_hgzm", "N1"}, {maxid}),
              0);
    EXPECT_EQ(maxid, Value(std::int32_t{2}));
    // An aggregate over no rows still returns one row, so the code is 0 and maxid comes back null.
    ASSERT_EQ(sqlca.select_into("select max(flow_id) from sp_t_pic_info where pic_type = ? and pic_no = ?",
                                {"item_hgzm", "none"}, {maxid}),
              0);
    EXPECT_TRUE(maxid.is_null()) << "no stored picture: the maximum is absent";
    EXPECT_EQ(count("sp_t_pic_info where pic_type = ? and pic_no = ? and flow_id = ?",
                    {"item_hgzm", "N1", std::int32_t{2}}),
              1);
    rt::Blob gif = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 2, 0xff};
    // update_blob writes pic_info only for the row matched by the three-key condition, here
    // flow_id 2. Its save_path "b.gif" is 5 characters long.
    EXPECT_EQ(
        sqlca.update_blob("sp_t_pic_info", "pic_info", gif, "pic_type = ? and pic_no = ? and flow_id = ?",
                          {"item_hgzm", "N1", std::int32_t{2}}),
        0);
    EXPECT_EQ(sqlca.SQLNRows, 1);
    EXPECT_EQ(column("select len(save_path) from sp_t_pic_info where pic_info is not null"),
              std::vector<std::string>{"5"});
    // Patterns with no wildcards match like equality, so both rows come back in flow_id order.
    EXPECT_EQ(
        column("select save_path from sp_t_pic_info where pic_type like ? and pic_no like ? order by flow_id",
               {"item_hgzm", "N1"}),
        (std::vector<std::string>{"a.gif", "b.gif"}));
    // None of this test's inserts were committed, so the rollback leaves the table empty.
    ASSERT_EQ(sqlca.rollback(), 0);
    EXPECT_EQ(count("sp_t_pic_info"), 0);
}

}  // namespace

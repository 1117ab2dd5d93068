// The import functions of every window class run end to end on small host fixtures: the ledger
// rows each edition and mode leaves behind, the messages, the transaction kept whole when a
// statement or the COMMIT fails, the flag file, and the checks of the mode, the host table, the
// class and the date range before any statement runs.
#include "import/import_statements.h"

#include <string>
#include <vector>

#include "import/w_interface_quov.h"
#include "import/w_interface_quov_std_1.h"
#include "import_fixture.h"
#include "runtime/value/datetime.h"

namespace {

using import_test::Strings;
using rt::DateTime;
using rt::Value;

// Tests that run each window class's goods, supplier and receipt imports against a seeded host and
// ledger database, then compare the ledger rows, the messages shown, the logged statements and the
// written flags with what each edition and mode should leave. ImportRun seeds the host tables and
// a few ledger rows once per test, then empties the log and the message list. Each case usually
// resets the ledger table it checks and opens a window. It sets the class cell or the two date
// fields, calls one import function, compares sorted rows joined by "|" (nulls as NULL), and
// closes the window. kClasses lets checks that hold for every edition loop over all four classes.
constexpr const char* kBase = "w_interface_quov";
constexpr const char* kAdv = "w_interface_quov_adv";
constexpr const char* kStd = "w_interface_quov_std";
constexpr const char* kOlder = "w_interface_quov_std_1";
// Base, adv, std and older, in that order; loops over this array run one window of each class.
const char* const kClasses[] = {kBase, kAdv, kStd, kOlder};

// Host data readable by every edition: the goods, suppliers and stock sheets carry both their
// codes and their internal ids. The ledger starts with two goods, two suppliers and two
// receiving lines of its own.
class ImportRun : public import_test::ImportTest {
protected:
    // Seeding is skipped when the base fixture's setup already failed fatally, since the tables
    // may not exist. clear() comes last so every test starts with an empty log_ and an empty
    // messages().
    void SetUp() override {
        ImportTest::SetUp();
        if (HasFatalFailure()) return;
        seed_goods();
        seed_suppliers();
        seed_receipts();
        clear();
    }

    void seed_goods() {
        // item_no, item_id, sub-code, name, class code, shelf life; 6902 is shared by two codes,
        // 1004 has a sub-code of blanks, 1006 none.
        const struct {
            const char* no;
            int id;
            Value sub;
            const char* name;
            const char* cls;
            int days;
        } items[] = {
            {"1001", 1, Value("6901"), "牛奶", "0101", 30},
            {"1002", 2, Value("6902"), "面包", "0102", 5},
            {"1003", 3, Value("6902"), "面包2", "0102", 5},
            {"1004", 4, Value("   "), "散装", "02", 1},
            {"1005", 5, Value("6905"), "饼干", "02", 180},
            {"1006", 6, Value::null(rt::ValueType::String), "无码", "0101", 9},
        };
        // Every host row gets the same unit, size, supplier S1 and origin; GoodsKeepTheirHostData
        // reads these back from the ledger. Ids are passed as int32 so the bound value is an
        // integer, not text.
        for (const auto& i : items)
            exec(
                "insert into bi_t_item_info (item_no, item_id, item_subno, item_name, item_clsno, "
                "valid_days, unit_no, "
                "item_size, sup_no, product_area) values (?, ?, ?, ?, ?, ?, '个', '1*1', 'S1', '天津')",
                {i.no, std::int32_t{i.id}, i.sub, i.name, i.cls, std::int32_t{i.days}});
        // The adv edition's goods by id: extension, supplier and class rows, or not.
        exec(
            "insert into bi_t_item_cls (item_clsno, item_clsid, item_clsname) values ('0101', 11, '牛奶类'), "
            "('0102', 12, '面包类'), ('02', 20, '饼干类')");
        // Ids 3 to 5 each lack one join: id 3 has no extension row below, id 4 names supplier 9,
        // which does not exist, and id 5 names class 99, which does not exist. So the adv edition
        // imports only 6901, 6902 and 6906.
        const struct {
            int id;
            const char* sub;
            const char* name;
            int sup;
            int cls;
        } adv[] = {
            {1, "6901", "牛奶", 1, 11},     {2, "6902", "面包", 1, 12},   {3, "6903", "无扩展", 1, 11},
            {4, "6904", "无供应商", 9, 11}, {5, "6907", "无类别", 1, 99}, {6, "6906", "饼干", 1, 20},
        };
        for (const auto& i : adv)
            exec(
                "insert into bi_t_item_i (item_id, item_subno, item_name, item_size, unit_no, product_area, "
                "sup_id, "
                "item_clsid) values (?, ?, ?, '1*1', '个', '天津', ?, ?)",
                {std::int32_t{i.id}, i.sub, i.name, std::int32_t{i.sup}, std::int32_t{i.cls}});
        // Id 6 has a null shelf life, which the adv edition stores as 0. Id 3 has no row at all.
        exec(
            "insert into bi_t_item_e (item_id, valid_days) values (1, 30), (2, 5), (4, 1), (5, 1), (6, "
            "null)");
        // The ledger's own goods. X9's class 99 lies outside classes 01 and 02. OLD's class 0109
        // begins with 01, so an import of class 01 removes it and one of class 02 keeps it.
        exec(
            "insert into sp_t_item_info (item_no, item_name, item_class, quality_day) values ('OLD', '旧', "
            "'0109', 7), "
            "('X9', '其他', '99', 3)");
    }

    // S1 is in both host and ledger under different names, S0 only in the ledger and S2 only in
    // the host. "new" therefore adds S2 alone, and "all" replaces the ledger, dropping S0.
    void seed_suppliers() {
        exec(
            "insert into bi_t_supcust_info (supcust_no, supcust_id, sup_name, sup_man, sup_addr, zip, "
            "sup_tel, "
            "sup_tel1, mobile_phone, sup_fax, sup_email) values "
            "('S1', 1, '天津食品', '张三', '天津路1号', '300000', '022-1111', '022-2222', '139', '022-3333', "
            "'s1@x'), "
            "('S2', 2, '北京食品', '李四', null, null, '010-1111', '010-2222', '138', null, null)");
        exec(
            "insert into sp_t_supcust_info (supc_no, supc_name, mobile) values ('S0', '老供应商', '137'), "
            "('S1', '旧名', null)");
    }

    void seed_receipts() {
        exec(
            "update sp_t_item_info set item_hgzm_no = 'HG-1', item_jyzm_no = 'JY-1', item_check_report = "
            "'JC-1', "
            "item_sjzm_no = 'SJ-1' where item_no = 'OLD'");
        // The ledger goods 6901 that the receipts find their certificates in; 6905 is no ledger goods.
        exec(
            "insert into sp_t_item_info (item_no, item_name, item_class, item_hgzm_no, item_jyzm_no, "
            "item_check_report, item_sjzm_no) values ('6901', '牛奶', '0101', 'HG-1', 'JY-1', 'JC-1', "
            "'SJ-1')");
        // The sheets cover each selection rule. PI-3 is unapproved, so no edition takes it. RO-4
        // is kind A but not numbered PI, and PI-6 is numbered PI but of kind D, so they separate
        // the code editions from adv. PI-2 at 23:59 on 03-05 shows that a range ending on a day
        // takes that whole day.
        const struct {
            const char* no;
            const char* trans;
            const char* approved;
            DateTime date;
        } sheets[] = {
            {"PI-1", "A", "1", DateTime{{2009, 3, 1}, {10, 0, 0, 0}}},
            {"PI-2", "C", "1", DateTime{{2009, 3, 5}, {23, 59, 0, 0}}},
            {"PI-3", "A", "0", DateTime{{2009, 3, 5}, {12, 0, 0, 0}}},
            {"RO-4", "A", "1", DateTime{{2009, 3, 5}, {12, 0, 0, 0}}},
            {"PI-5", "A", "1", DateTime{{2009, 3, 7}, {9, 0, 0, 0}}},
            {"PI-6", "D", "1", DateTime{{2009, 3, 6}, {9, 0, 0, 0}}},
        };
        // Each sheet gets two lines. Goods 1001 maps to ledger goods 6901, while goods 1005 maps
        // to 6905, which is not in the ledger, so that line is never imported.
        for (const auto& s : sheets) {
            exec(
                "insert into ic_t_inout_store_master (sheet_no, trans_no, approve_flag, supcust_no, "
                "supcust_id, "
                "oper_id, oper_date) values (?, ?, ?, 'S1', 1, '1001', ?)",
                {s.no, s.trans, s.approved, s.date});
            // Batch, unit, valid date, both quantities and both production dates are filled so
            // that ReceivingLinesCarryTheMappingOfEachEdition can tell which host column each
            // edition reads.
            exec(
                "insert into ic_t_inout_store_detail (sheet_no, item_no, item_id, batch_no, unit_no, "
                "valid_date, "
                "in_qty, total_qty, valid_price, sub_amount, outwork_date, producte_date) values "
                "(?, '1001', 1, 'B1', '箱', ?, 2, 4, 3.5, 7, ?, ?)",
                {s.no, DateTime{{2009, 12, 31}, {}}, DateTime{{2009, 1, 1}, {}}, DateTime{{2009, 1, 2}, {}}});
            exec(
                "insert into ic_t_inout_store_detail (sheet_no, item_no, item_id, in_qty, total_qty, "
                "valid_price, "
                "sub_amount) values (?, '1005', 5, 1, 1, 1, 1)",
                {s.no});
        }
        // A line entered by hand, and a sheet already partly in the ledger.
        exec(
            "insert into sp_t_yw_purchase_detail (sheet_no, item_no, purchase_date, approve_flag) values "
            "('HAND', '6901', ?, '1'), ('PI-5', '6901', ?, '1')",
            {DateTime{{2009, 3, 5}, {8, 0, 0, 0}}, DateTime{{2009, 3, 7}, {9, 0, 0, 0}}});
    }

    // EXPECT_NE reports a window that failed to open under its class name without stopping the
    // test. Each caller still needs its own ASSERT_NE before using the pointer, and rt::Close when
    // done.
    import_quov::import_window* open_clean(const char* cls) {
        import_quov::import_window* w = open(cls);
        EXPECT_NE(w, nullptr) << cls;
        return w;
    }

    // All three readers sort by key so comparisons do not depend on insert order; sheets() reports
    // each sheet once, however many lines it has.
    Strings ledger_goods() {
        return rows(
            "select item_no, item_name, item_class, quality_day from sp_t_item_info order by item_no");
    }
    Strings suppliers() {
        return rows(
            "select supc_no, supc_name, supc_man, supcust_tel, mobile from sp_t_supcust_info order by "
            "supc_no");
    }
    Strings sheets() {
        return rows("select distinct sheet_no from sp_t_yw_purchase_detail order by sheet_no");
    }
};

// ---- goods -------------------------------------------------------------------------------------

TEST_F(ImportRun, GoodsByEditionAndMode) {
    // seed_receipts put 6901 in the ledger; without this delete, the ledgers expected below would
    // carry an extra 6901 row.
    exec("delete from sp_t_item_info where item_no = '6901'");  // the receipts' goods are not wanted here
    struct Case {
        const char* cls;
        const char* mode;
        const char* picked;
        Strings ledger;
        std::string message;
    };
    // The ledger as it stands when a case fails: a failed import rolls back to exactly the two
    // reset rows.
    const Strings before = {"OLD|旧|0109|7", "X9|其他|99|3"};
    const Case cases[] = {
        // Base: "new" and "cls" take every host row, so the shared sub-code 6902 fails them whole.
        {kBase, "new", "", before,
         "提示: 导入商品档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
         "sp_t_item_info.item_no\n重复的商品编码：6902"},
        {kBase,
         "all",
         "",
         {"6901|牛奶|0101|30", "6902|面包2|0102|5", "6905|饼干|02|180"},
         "提示: 导入商品档案成功(一品多码商品程序只导入一条记录)"},
        {kBase, "cls", "01", before,
         "提示: 导入商品01类档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
         "sp_t_item_info.item_no\n重复的商品编码：6902"},
        {kBase,
         "cls",
         "02",
         {"6905|饼干|02|180", "OLD|旧|0109|7", "X9|其他|99|3"},
         "提示: 导入商品02类档案成功"},
        // Std: one row per sub-code (the greatest goods code) in every mode; no shelf life.
        {kStd,
         "new",
         "",
         {"6901|牛奶|0101|0", "6902|面包2|0102|0", "6905|饼干|02|0", "OLD|旧|0109|7", "X9|其他|99|3"},
         "提示: 导入商品档案成功"},
        {kStd,
         "all",
         "",
         {"6901|牛奶|0101|0", "6902|面包2|0102|0", "6905|饼干|02|0"},
         "提示: 导入商品档案成功(一品多码商品程序只导入一条记录)"},
        {kStd,
         "cls",
         "01",
         {"6901|牛奶|0101|0", "6902|面包2|0102|0", "X9|其他|99|3"},
         "提示: 导入商品01类档案成功"},
        // The older schema: the base edition's conditions without shelf life.
        {kOlder, "new", "", before,
         "提示: 导入商品档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
         "sp_t_item_info.item_no\n重复的商品编码：6902"},
        {kOlder,
         "all",
         "",
         {"6901|牛奶|0101|0", "6902|面包2|0102|0", "6905|饼干|02|0"},
         "提示: 导入商品档案成功(一品多码商品程序只导入一条记录)"},
        {kOlder, "cls", "01", before,
         "提示: 导入商品01类档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
         "sp_t_item_info.item_no\n重复的商品编码：6902"},
        // Adv: by ids; goods without extension, supplier or class row never come; a null shelf
        // life is 0; a sub-code the ledger holds is left out.
        {kAdv,
         "new",
         "",
         {"6901|牛奶|0101|30", "6902|面包|0102|5", "6906|饼干|02|0", "OLD|旧|0109|7", "X9|其他|99|3"},
         "提示: 导入商品档案成功"},
        {kAdv,
         "all",
         "",
         {"6901|牛奶|0101|30", "6902|面包|0102|5", "6906|饼干|02|0"},
         "提示: 导入商品档案成功(一品多码商品程序只导入一条记录)"},
        {kAdv,
         "cls",
         "01",
         {"6901|牛奶|0101|30", "6902|面包|0102|5", "X9|其他|99|3"},
         "提示: 导入商品01类档案成功"},
    };
    // Each case starts from the same two ledger rows so that one case's import cannot feed the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.mode + " " + c.picked);
        exec("delete from sp_t_item_info");
        exec(
            "insert into sp_t_item_info (item_no, item_name, item_class, quality_day) values ('OLD', '旧', "
            "'0109', 7), "
            "('X9', '其他', '99', 3)");
        import_quov::import_window* w = open_clean(c.cls);
        ASSERT_NE(w, nullptr);
        // The class cell is set only for the "cls" cases, so "new" and "all" run with no class
        // picked.
        if (*c.picked) w->dw_1->SetItem(1, "as_cls_no", Value(c.picked));
        // In the base "all" case, goods 1002 and 1003 both carry 6902 and only one row comes in:
        // the one named 面包2, from the greater code 1003. Goods 1004, whose sub-code is blanks, and
        // 1006, whose sub-code is null, never come in.
        w->wf_import_iteminfo(c.mode, "bi_t_item_info");
        EXPECT_EQ(ledger_goods(), c.ledger);
        EXPECT_EQ(messages(), Strings{c.message});
        rt::Close(w);
    }
}

TEST_F(ImportRun, GoodsKeepTheirHostDataAndASecondNewImportAddsNothing) {
    // Removing 1003 leaves no shared sub-code, and removing ledger goods 6901 lets it be inserted,
    // so the first "new" succeeds with three rows.
    exec("delete from bi_t_item_info where item_no = '1003'");
    exec("delete from sp_t_item_info where item_no = '6901'");
    import_quov::import_window* w = open_clean(kBase);
    ASSERT_NE(w, nullptr);
    w->wf_import_iteminfo("new", "bi_t_item_info");
    EXPECT_EQ(
        rows("select item_no, item_name, item_size, item_class, item_unit, supcust_no, item_product_area, "
             "quality_day, item_status, item_hgzm_no from sp_t_item_info where item_no like '69%' order by "
             "item_no"),
        (Strings{"6901|牛奶|1*1|0101|个|S1|天津|30|0|NULL", "6902|面包|1*1|0102|个|S1|天津|5|0|NULL",
                 "6905|饼干|1*1|02|个|S1|天津|180|0|NULL"}));
    // The second "new" finds every code already in the ledger and skips it: the count stays at
    // OLD, X9 and the three imported goods, and it reports success, not a clash.
    w->wf_import_iteminfo("new", "bi_t_item_info");
    EXPECT_EQ(ledger_goods().size(), 5u);
    EXPECT_EQ(messages(), (Strings{"提示: 导入商品档案成功", "提示: 导入商品档案成功"}));
}

TEST_F(ImportRun, AdvGoodsSharingASubCodeFailTheWholeImport) {
    // Goods 7 passes every adv join, like goods 6, and carries the same sub-code 6906, so "all"
    // hits the ledger key.
    exec(
        "insert into bi_t_item_i (item_id, item_subno, item_name, sup_id, item_clsid) values (7, '6906', "
        "'饼干2', 1, 20)");
    exec("insert into bi_t_item_e (item_id, valid_days) values (7, 3)");
    const Strings before = ledger_goods();
    import_quov::import_window* w = open_clean(kAdv);
    ASSERT_NE(w, nullptr);
    w->wf_import_iteminfo("all", "bi_t_item_info");
    EXPECT_EQ(ledger_goods(), before);
    EXPECT_EQ(messages(),
              Strings{"提示: 导入商品档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
                      "sp_t_item_info.item_no\n重复的商品编码：6906"});
    // The last logged statement being ROLLBACK shows that the whole call was undone, not only the
    // failing insert.
    EXPECT_EQ(log_.back(), "ROLLBACK");
}

// Goods by class meet a sub-code the ledger holds under another class: editions by code fail the
// call whole (the class's ledger goods are back), the adv edition leaves that ledger row alone.
TEST_F(ImportRun, GoodsByClassMeetASubCodeHeldUnderAnotherClass) {
    // The ledger's 6902 is in class 99, while host 6902 belongs to 0102 and so falls under class
    // 01.
    exec(
        "insert into sp_t_item_info (item_no, item_name, item_class, quality_day) values ('6902', '旧面包', "
        "'99', 2)");
    struct Case {
        const char* cls;
        Strings ledger;
        std::string message;
    };
    // The 6901 row comes from seed_receipts, inserted without a shelf life, hence 0.
    const Strings before = {"6901|牛奶|0101|0", "6902|旧面包|99|2", "OLD|旧|0109|7", "X9|其他|99|3"};
    const Case cases[] = {
        {kBase, before,
         "提示: 导入商品01类档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
         "sp_t_item_info.item_no\n重复的商品编码：6902"},
        {kStd, before,
         "提示: 导入商品01类档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
         "sp_t_item_info.item_no\n重复的商品编码：6902"},
        {kOlder, before,
         "提示: 导入商品01类档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
         "sp_t_item_info.item_no\n重复的商品编码：6902"},
        {kAdv, {"6901|牛奶|0101|30", "6902|旧面包|99|2", "X9|其他|99|3"}, "提示: 导入商品01类档案成功"},
    };
    // In the adv row, OLD is gone and 6901 is refreshed with shelf life 30, while the class-99
    // 6902 row is untouched and no second 6902 is added. The code editions roll back to before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        import_quov::import_window* w = open_clean(c.cls);
        ASSERT_NE(w, nullptr);
        w->dw_1->SetItem(1, "as_cls_no", Value("01"));
        w->wf_import_iteminfo("cls", "bi_t_item_info");
        EXPECT_EQ(ledger_goods(), c.ledger);
        EXPECT_EQ(messages(), Strings{c.message});
        rt::Close(w);
    }
}

// ---- suppliers ---------------------------------------------------------------------------------

TEST_F(ImportRun, SuppliersByEditionAndMode) {
    struct Case {
        const char* cls;
        const char* mode;
        Strings ledger;
    };
    // Which host phone lands in mobile differs by edition: base takes sup_tel1 (010-2222), adv
    // takes mobile_phone (138), and std and older leave it null. supcust_tel is sup_tel in every
    // edition.
    const Case cases[] = {
        {kBase,
         "new",
         {"S0|老供应商|NULL|NULL|137", "S1|旧名|NULL|NULL|NULL", "S2|北京食品|李四|010-1111|010-2222"}},
        {kBase, "all", {"S1|天津食品|张三|022-1111|022-2222", "S2|北京食品|李四|010-1111|010-2222"}},
        {kStd,
         "new",
         {"S0|老供应商|NULL|NULL|137", "S1|旧名|NULL|NULL|NULL", "S2|北京食品|李四|010-1111|NULL"}},
        {kStd, "all", {"S1|天津食品|张三|022-1111|NULL", "S2|北京食品|李四|010-1111|NULL"}},
        {kOlder, "all", {"S1|天津食品|张三|022-1111|NULL", "S2|北京食品|李四|010-1111|NULL"}},
        {kAdv,
         "new",
         {"S0|老供应商|NULL|NULL|137", "S1|旧名|NULL|NULL|NULL", "S2|北京食品|李四|010-1111|138"}},
        {kAdv, "all", {"S1|天津食品|张三|022-1111|139", "S2|北京食品|李四|010-1111|138"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.mode);
        // Each case resets the ledger to S0 and S1 so that "new" has both an existing and a
        // missing supplier to deal with.
        exec("delete from sp_t_supcust_info");
        exec(
            "insert into sp_t_supcust_info (supc_no, supc_name, mobile) values ('S0', '老供应商', '137'), "
            "('S1', '旧名', null)");
        import_quov::import_window* w = open_clean(c.cls);
        ASSERT_NE(w, nullptr);
        w->wf_import_supcustinfo(c.mode, "bi_t_supcust_info");
        EXPECT_EQ(suppliers(), c.ledger);
        EXPECT_EQ(messages(), Strings{"提示: 导入供应商档案成功"});
        rt::Close(w);
    }
    // This runs after the loop, so it reads what the last case, adv "all", left. The address, zip,
    // fax and email of S1 reach the ledger columns.
    EXPECT_EQ(
        rows("select supc_addr, zip, supcust_fax, supcust_email from sp_t_supcust_info where supc_no = 'S1'"),
        Strings{"天津路1号|300000|022-3333|s1@x"});
}

// An INSERT that fails after its DELETE takes the DELETE back with it.
TEST_F(ImportRun, SupplierWithoutANameFailsTheImportAndKeepsTheLedger) {
    // The host supplier S3 has a null name, so "all" deletes the ledger and then fails on the
    // ledger's NOT NULL name.
    exec("insert into bi_t_supcust_info (supcust_no, supcust_id, sup_name) values ('S3', 3, null)");
    for (const char* cls : kClasses) {
        SCOPED_TRACE(cls);
        // Taken inside the loop, because each class must find the ledger as the previous class's
        // rollback left it.
        const Strings before = suppliers();
        import_quov::import_window* w = open_clean(cls);
        ASSERT_NE(w, nullptr);
        w->wf_import_supcustinfo("all", "bi_t_supcust_info");
        EXPECT_EQ(suppliers(), before);
        EXPECT_EQ(messages(), Strings{"提示: 导入供应商档案失败：\n必填的内容不能为空。\nNOT NULL "
                                      "constraint failed: sp_t_supcust_info.supc_name"});
        // Three entries: the DELETE, the failing INSERT and the ROLLBACK. No statement runs after
        // the failure.
        ASSERT_EQ(log_.size(), 3u);
        EXPECT_EQ(log_[0], "delete from sp_t_supcust_info");
        EXPECT_EQ(log_[2], "ROLLBACK");
        rt::Close(w);
    }
}

// ---- receipts ----------------------------------------------------------------------------------

TEST_F(ImportRun, ReceivingLinesCarryTheMappingOfEachEdition) {
    // convert style 120 yields "yyyy-mm-dd hh:mi:ss"; the varchar(10) and varchar(16) lengths cut
    // it to the day or to the minute.
    const char* sql =
        "select sheet_no, item_no, batch_no, item_unit, convert(varchar(10), end_valid_date, 120), "
        "supcust_no, "
        "item_qty, in_price, sale_price, amount, convert(varchar(16), purchase_date, 120), "
        "convert(varchar(10), produce_date, 120), oper_id, convert(varchar(16), oper_date, 120), item_hg_no, "
        "item_jyjyhg_no, item_jcbg_no, item_sjzm_no, approve_flag from sp_t_yw_purchase_detail where "
        "sheet_no = 'PI-1'";
    struct Case {
        const char* cls;
        std::string line;
    };
    // Base takes in_qty (2) and outwork_date (01-01) and keeps the batch. Adv takes total_qty (4)
    // and producte_date (01-02). Std and older drop batch and production date. The certificate
    // numbers come from ledger goods 6901 in every edition.
    const Case cases[] = {
        {kBase,
         "PI-1|6901|B1|箱|2009-12-31|S1|2|3.5|3.5|7|2009-03-01 10:00|2009-01-01|1001|2009-03-01 "
         "10:00|HG-1|JY-1|JC-1|SJ-1|0"},
        {kStd,
         "PI-1|6901|NULL|箱|2009-12-31|S1|2|3.5|3.5|7|2009-03-01 10:00|NULL|1001|2009-03-01 "
         "10:00|HG-1|JY-1|JC-1|SJ-1|0"},
        {kOlder,
         "PI-1|6901|NULL|箱|2009-12-31|S1|2|3.5|3.5|7|2009-03-01 10:00|NULL|1001|2009-03-01 "
         "10:00|HG-1|JY-1|JC-1|SJ-1|0"},
        {kAdv,
         "PI-1|6901|B1|箱|2009-12-31|S1|4|3.5|3.5|7|2009-03-01 10:00|2009-01-02|1001|2009-03-01 "
         "10:00|HG-1|JY-1|JC-1|SJ-1|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        import_quov::import_window* w = open_clean(c.cls);
        ASSERT_NE(w, nullptr);
        w->wf_import_purchase("all", "ic_t_inout_store_master");
        EXPECT_EQ(messages(), Strings{"提示: 导入商品入库数据成功"});
        // One line per sheet: the line whose goods are no ledger goods stays out.
        EXPECT_EQ(rows(sql), Strings{c.line});
        // "all" also removes the hand-entered HAND line, whose flag was '1', so every remaining
        // line is an imported one and carries flag 0.
        EXPECT_EQ(rows("select distinct approve_flag from sp_t_yw_purchase_detail"), Strings{"0"});
        rt::Close(w);
    }
}

TEST_F(ImportRun, ReceiptsByEditionAndMode) {
    struct Case {
        const char* cls;
        const char* mode;
        const char* first;
        const char* last;
        Strings sheets;
    };
    // Base, std and older: approved sheets of kinds C and A. Adv: approved sheets numbered PI….
    // "new" skips PI-5, already partly in the ledger; "all" replaces the line entered by hand;
    // "choose" replaces the days from 03-05 to 03-06, both ends included.
    const Case cases[] = {
        {kBase, "new", "", "", {"HAND", "PI-1", "PI-2", "PI-5", "RO-4"}},
        {kBase, "all", "", "", {"PI-1", "PI-2", "PI-5", "RO-4"}},
        {kBase, "choose", "2009-03-05", "2009-03-06", {"PI-2", "PI-5", "RO-4"}},
        {kStd, "new", "", "", {"HAND", "PI-1", "PI-2", "PI-5", "RO-4"}},
        {kStd, "choose", "2009-03-05", "2009-03-06", {"PI-2", "PI-5", "RO-4"}},
        {kOlder, "new", "", "", {"HAND", "PI-1", "PI-2", "PI-5", "RO-4"}},
        {kOlder, "choose", "2009-03-01", "2009-03-01", {"HAND", "PI-1", "PI-5"}},
        {kAdv, "new", "", "", {"HAND", "PI-1", "PI-2", "PI-5", "PI-6"}},
        {kAdv, "all", "", "", {"PI-1", "PI-2", "PI-5", "PI-6"}},
        {kAdv, "choose", "2009-03-05", "2009-03-06", {"PI-2", "PI-5", "PI-6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.mode + " " + c.first + ".." + c.last);
        // The two ledger lines are put back before every case; the ASSERT makes sure the reset
        // took before the import runs.
        exec("delete from sp_t_yw_purchase_detail");
        exec(
            "insert into sp_t_yw_purchase_detail (sheet_no, item_no, purchase_date, approve_flag) values "
            "('HAND', '6901', ?, '1'), ('PI-5', '6901', ?, '1')",
            {DateTime{{2009, 3, 5}, {8, 0, 0, 0}}, DateTime{{2009, 3, 7}, {9, 0, 0, 0}}});
        ASSERT_EQ(sheets(), (Strings{"HAND", "PI-5"}));
        import_quov::import_window* w = open_clean(c.cls);
        ASSERT_NE(w, nullptr);
        // The date fields are set in every case, but only "choose" reads them; "new" and "all" run
        // here with both fields empty.
        w->em_1->Text = rt::String(c.first);
        w->em_2->Text = rt::String(c.last);
        w->wf_import_purchase(c.mode, "ic_t_inout_store_master");
        EXPECT_EQ(sheets(), c.sheets);
        EXPECT_EQ(messages(), Strings{"提示: 导入商品入库数据成功"});
        rt::Close(w);
    }
}

// ---- failures and the transaction ------------------------------------------------------------

TEST_F(ImportRun, FailedDeleteIsToldUnderItsOwnTitleAndChangesNothing) {
    // guard_rows makes these ledger rows impossible to delete. Goods "all" must delete X9, and
    // "choose" over March must delete the guarded purchase line, so both DELETEs are refused.
    guard_rows("sp_t_item_info", "item_no", rt::Value("X9"));
    guard_rows("sp_t_yw_purchase_detail", "flow_id", rt::Value(std::int32_t{1}));
    const Strings goods_before = ledger_goods();
    const Strings lines_before = sheets();
    for (const char* cls : kClasses) {
        SCOPED_TRACE(cls);
        import_quov::import_window* w = open_clean(cls);
        ASSERT_NE(w, nullptr);
        w->wf_import_iteminfo("all", "bi_t_item_info");
        w->em_1->Text = rt::String("2009-03-01");
        w->em_2->Text = rt::String("2009-03-31");
        w->wf_import_purchase("choose", "ic_t_inout_store_master");
        EXPECT_EQ(
            messages(),
            (Strings{
                "提示1: 导入商品档案失败：\n这条记录引用的资料不存在，或者还有别的记录引用着它。\nFOREIGN "
                "KEY constraint failed",
                "提示1: "
                "导入商品入库数据失败：\n这条记录引用的资料不存在，或者还有别的记录引用着它。\nFOREIGN KEY "
                "constraint failed"}));
        // Two statements per import, the refused DELETE and its ROLLBACK, make four. The title
        // "提示1" marks a failed DELETE, while an INSERT failure is titled "提示".
        EXPECT_EQ(log_.size(), 4u) << "no INSERT after a failed DELETE";
        EXPECT_EQ(log_[1], "ROLLBACK");
        EXPECT_EQ(ledger_goods(), goods_before);
        EXPECT_EQ(sheets(), lines_before);
        rt::Close(w);
    }
}

// A failed import tells the database's own reason after its sentence, whichever statement failed.
TEST_F(ImportRun, AFailedImportNamesTheDatabasesReason) {
    // Two host goods share the sub-code 6902: the INSERT breaks the ledger's key.
    exec("delete from sp_t_item_info where item_no = '6902'");
    const Strings before = ledger_goods();
    import_quov::import_window* w = open_clean(kBase);
    ASSERT_NE(w, nullptr);
    w->wf_import_iteminfo("new", "bi_t_item_info");
    EXPECT_EQ(messages(),
              Strings{"提示: 导入商品档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
                      "sp_t_item_info.item_no\n重复的商品编码：6902"});
    EXPECT_EQ(ledger_goods(), before);

    // A ledger row another table refers to: the DELETE is refused.
    clear();
    guard_rows("sp_t_supcust_info", "supc_no", rt::Value("S0"));
    w->wf_import_supcustinfo("all", "bi_t_supcust_info");
    EXPECT_EQ(
        messages(),
        Strings{"提示1: 导入供应商档案失败：\n这条记录引用的资料不存在，或者还有别的记录引用着它。\nFOREIGN "
                "KEY constraint failed"});
}

// A goods import that breaks the ledger's key names the codes that clash after the database's
// reason, so that they can be found in the retail system: those two host goods share, and those
// the ledger already holds under another class; a few, in order, and "等" for the rest.
TEST_F(ImportRun, AFailedGoodsImportNamesTheCodesThatClash) {
    struct Case {
        const char* name;
        const char* mode;
        std::vector<const char*> shared;  // sub-codes given to two more host goods each
        const char* codes;
    };
    const Case cases[] = {
        {"one shared sub-code", "new", {}, "6902"},
        {"many", "new", {"H007", "H001", "H003", "H002", "H005", "H004"}, "6902、H001、H002、H003、H004等"},
        {"one held under another class", "cls", {}, "6902"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the X goods of the previous case and the ledger 6902 so that each case starts from
        // the same clash.
        exec("delete from bi_t_item_info where item_no like 'X%'");
        exec("delete from sp_t_item_info where item_no = '6902'");
        if (std::string(c.mode) == "cls")
            exec(
                "insert into sp_t_item_info (item_no, item_name, item_class) values ('6902', '旧面包', "
                "'99')");
        int n = 0;
        // Each listed sub-code goes to two host goods named X1, X2 and so on in class 0101, so
        // each becomes a further clash.
        for (const char* sub : c.shared)
            for (int twice = 0; twice < 2; ++twice)
                exec(
                    "insert into bi_t_item_info (item_no, item_subno, item_name, item_clsno) values (?, ?, "
                    "'x', '0101')",
                    {"X" + std::to_string(++n), sub});
        // The order of the shared codes is scrambled on purpose. The message lists clashing codes
        // in ascending order: 6902, then H001 to H004, five in all, followed by "等" for H005 and
        // H007.
        const Strings before = ledger_goods();
        clear();
        import_quov::import_window* w = open_clean(kBase);
        ASSERT_NE(w, nullptr);
        if (std::string(c.mode) == "cls") {
            w->dw_1->SetItem(1, "as_cls_no", Value("01"));
            // The class's own goods go first and come back after the failure.
            exec("delete from bi_t_item_info where item_no = '1003'");
        }
        w->wf_import_iteminfo(c.mode, "bi_t_item_info");
        // A "cls" import names the picked class in its message; the other modes do not.
        const std::string what = std::string(c.mode) == "cls" ? "商品01类档案" : "商品档案";
        EXPECT_EQ(messages(), Strings{"提示: 导入" + what +
                                      "失败：\n已有相同的记录，不能重复。\nUNIQUE constraint "
                                      "failed: sp_t_item_info.item_no\n重复的商品编码：" +
                                      c.codes});
        EXPECT_EQ(ledger_goods(), before);
        EXPECT_EQ(log_.back(), "ROLLBACK");
        rt::Close(w);
    }
}

// A COMMIT the database refuses is a failed import: nothing stays and no flag is written.
TEST_F(ImportRun, RefusedCommitIsAFailedImportWithoutFlag) {
    // With foreign keys on and the check deferred, every INSERT passes and only the COMMIT fails,
    // because sup_guard stays empty.
    exec("PRAGMA foreign_keys = ON");
    exec("DROP TABLE sp_t_supcust_info");
    exec("CREATE TABLE sup_guard (supc_name varchar(50) PRIMARY KEY)");
    exec(
        "CREATE TABLE sp_t_supcust_info (supc_no char(20) PRIMARY KEY, supc_name char(50) NOT NULL, supc_man "
        "varchar(20), supc_addr varchar(80), zip varchar(50), supcust_tel varchar(50), mobile varchar(30), "
        "supcust_fax varchar(50), supcust_email varchar(50), CONSTRAINT fk_sup_guard FOREIGN KEY (supc_name) "
        "REFERENCES sup_guard (supc_name) DEFERRABLE INITIALLY DEFERRED)");
    import_quov::import_window* w = open_clean(kBase);
    ASSERT_NE(w, nullptr);
    w->wf_import_supcustinfo("new", "bi_t_supcust_info");
    EXPECT_EQ(
        messages(),
        Strings{"提示: 导入供应商档案失败：\n这条记录引用的资料不存在，或者还有别的记录引用着它。\nFOREIGN "
                "KEY constraint failed"});
    // The rebuilt ledger starts empty, and the rolled-back inserts of S1 and S2 leave it empty.
    EXPECT_EQ(suppliers(), Strings{});
    EXPECT_EQ(flags(), Strings{});
}

TEST_F(ImportRun, FlagFollowsOnlyACommittedNewImport) {
    // Host goods without a shared sub-code and a ledger without 6901, so every goods step
    // succeeds.
    exec("delete from bi_t_item_info where item_no = '1003'");
    exec("delete from sp_t_item_info where item_no = '6901'");
    struct Step {
        const char* function;
        const char* mode;
        Strings flags;
    };
    // One window, steps in order; the flags add up.
    const Step steps[] = {
        {"goods", "all", {}},
        {"suppliers", "all", {}},
        {"receipts", "all", {}},
        {"receipts", "choose", {}},
        {"goods", "cls", {}},
        {"goods", "new", {"quov_item=1"}},
        {"suppliers", "new", {"quov_item=1", "quov_in=1"}},
        {"receipts", "new", {"quov_item=1", "quov_in=1", "quov_sup=1"}},
    };
    import_quov::import_window* w = open_clean(kBase);
    ASSERT_NE(w, nullptr);
    // The class and date range are set once for the "cls" and "choose" steps. Class 02 and the
    // single day 03-01 keep both imports small.
    w->dw_1->SetItem(1, "as_cls_no", Value("02"));
    w->em_1->Text = rt::String("2009-03-01");
    w->em_2->Text = rt::String("2009-03-01");
    // The earlier goods "all" already filled the ledger, so goods "new" adds no row and still
    // writes its flag: the flag follows a committed "new", not the rows it adds.
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.function) + " " + s.mode);
        clear();
        const std::string f = s.function;
        if (f == "goods") w->wf_import_iteminfo(s.mode, "bi_t_item_info");
        if (f == "suppliers") w->wf_import_supcustinfo(s.mode, "bi_t_supcust_info");
        if (f == "receipts") w->wf_import_purchase(s.mode, "ic_t_inout_store_master");
        ASSERT_EQ(messages().size(), 1u);
        EXPECT_NE(messages()[0].find("成功"), std::string::npos) << messages()[0];
        EXPECT_EQ(flags(), s.flags);
    }
    // A failed "new" writes nothing: the flags of the other imports stay as they were.
    std::filesystem::remove(std::filesystem::current_path() / "pavrix.INI");
    exec(
        "insert into bi_t_item_info (item_no, item_subno, item_name) values ('2001', '7001', 'a'), ('2002', "
        "'7001', 'b')");
    clear();
    w->wf_import_iteminfo("new", "bi_t_item_info");
    EXPECT_EQ(messages(),
              Strings{"提示: 导入商品档案失败：\n已有相同的记录，不能重复。\nUNIQUE constraint failed: "
                      "sp_t_item_info.item_no\n重复的商品编码：7001"});
    EXPECT_EQ(flags(), Strings{});
}

// A flag the settings file does not take (here a folder lies under the name of its lock) leaves
// the import standing; the user is told after its outcome that the flag was not kept, and why.
TEST_F(ImportRun, AFlagThatIsNotKeptIsToldWithItsReason) {
    exec("delete from bi_t_item_info where item_no = '1003'");
    exec("delete from sp_t_item_info where item_no = '6901'");
    // A folder at the lock file's path makes writing the settings file fail while the database
    // work goes on.
    std::filesystem::create_directory(std::filesystem::current_path() / ".pavrix.INI.quovane-lock");
    import_quov::import_window* w = open_clean(kBase);
    ASSERT_NE(w, nullptr);
    const std::size_t before = ledger_goods().size();
    w->wf_import_iteminfo("new", "bi_t_item_info");
    const std::string file = (std::filesystem::current_path() / "pavrix.INI").string();
    EXPECT_EQ(messages(),
              (Strings{"提示: 导入商品档案成功", "提示: 导入标记没有保存到文件“" + file +
                                                     "”：\n锁文件“.pavrix.INI.quovane-lock”是一个文件夹"}));
    // The import stays committed: 6901, 6902 and 6905 are added even though the flag was not
    // written.
    EXPECT_EQ(ledger_goods().size(), before + 3);
    EXPECT_EQ(flags(), Strings{});
}

// ---- checks before any statement ---------------------------------------------------------------

TEST_F(ImportRun, DateRangeMustBeTwoRealDaysInOrder) {
    const struct {
        const char* first;
        const char* last;
    } bad[] = {
        {"", ""},
        {"2009-03-01", ""},
        {"", "2009-03-05"},
        {"2009-03-06", "2009-03-05"},
        {"2009-02-30", "2009-03-05"},
        {"2009-03-01", "2009-13-01"},
        {"2009-03-0", "2009-03-05"},
        {"    -  -  ", "2009-03-05"},
    };
    const Strings before = sheets();
    for (const char* cls : kClasses) {
        import_quov::import_window* w = open_clean(cls);
        ASSERT_NE(w, nullptr);
        // One window per class serves every bad range, so a rejected call must leave the window
        // fit for the next; nothing is logged either way.
        for (const auto& b : bad) {
            SCOPED_TRACE(std::string(cls) + " [" + b.first + "] [" + b.last + "]");
            clear();
            w->em_1->Text = rt::String(b.first);
            w->em_2->Text = rt::String(b.last);
            w->wf_import_purchase("choose", "ic_t_inout_store_master");
            EXPECT_EQ(messages(), Strings{"提示: 请输入正确的起止日期"});
            EXPECT_EQ(log_, Strings{});
        }
        rt::Close(w);
    }
    EXPECT_EQ(sheets(), before);
}

TEST_F(ImportRun, GoodsByClassWithoutAClassRunsNothing) {
    for (const char* cls : kClasses) {
        SCOPED_TRACE(cls);
        import_quov::import_window* w = open_clean(cls);
        ASSERT_NE(w, nullptr);
        // No class cell was set since the window opened, so the check rejects the call before any
        // statement.
        w->wf_import_iteminfo("cls", "bi_t_item_info");
        EXPECT_EQ(messages(), Strings{"提示: 请选择类别"});
        EXPECT_EQ(log_, Strings{});
        rt::Close(w);
    }
}

// Modes a function does not know and host tables other than the buttons' run nothing and say
// nothing; a table name is never pasted into a statement unchecked.
TEST_F(ImportRun, UnknownModesAndTablesRunNothing) {
    const struct {
        const char* function;
        rt::String mode;
        rt::String table;
    } calls[] = {
        {"goods", "choose", "bi_t_item_info"},
        {"goods", "ALL", "bi_t_item_info"},
        {"goods", rt::String(), "bi_t_item_info"},
        {"goods", "all", "bi_t_item_info where 1=0; delete from sp_t_supcust_info"},
        {"goods", "new", "sp_t_item_info"},
        {"goods", "all", rt::String()},
        {"suppliers", "ALL", "bi_t_supcust_info"},
        {"suppliers", "", "bi_t_supcust_info"},
        {"suppliers", rt::String(), "bi_t_supcust_info"},
        {"suppliers", "全部", "bi_t_supcust_info"},
        {"suppliers", "cls", "bi_t_supcust_info"},
        {"suppliers", "choose", "bi_t_supcust_info"},
        {"suppliers", "all", "bi_t_supcust_info s; delete from sp_t_item_info"},
        {"receipts", "cls", "ic_t_inout_store_master"},
        {"receipts", "", "ic_t_inout_store_master"},
    };
    const Strings goods_before = ledger_goods(), suppliers_before = suppliers(), sheets_before = sheets();
    for (const char* cls : kClasses) {
        import_quov::import_window* w = open_clean(cls);
        ASSERT_NE(w, nullptr);
        // The class cell is set so that the goods calls fail on their mode or table, not on the
        // class check, which would show a message.
        w->dw_1->SetItem(1, "as_cls_no", Value("01"));
        for (const auto& c : calls) {
            SCOPED_TRACE(std::string(cls) + " " + c.function + " [" + c.mode.str() + "] [" + c.table.str() +
                         "]");
            clear();
            const std::string f = c.function;
            if (f == "goods") w->wf_import_iteminfo(c.mode, c.table);
            if (f == "suppliers") w->wf_import_supcustinfo(c.mode, c.table);
            if (f == "receipts") w->wf_import_purchase(c.mode, c.table);
            EXPECT_EQ(log_, Strings{});
            EXPECT_EQ(messages(), Strings{});
        }
        rt::Close(w);
    }
    EXPECT_EQ(ledger_goods(), goods_before);
    EXPECT_EQ(suppliers(), suppliers_before);
    EXPECT_EQ(sheets(), sheets_before);
}

// Empty ledgers and empty ranges are no failure: statements that touch no row succeed.
TEST_F(ImportRun, ImportsThatTouchNoRowSucceed) {
    // Host goods, adv goods and ledger lines are emptied, while the host sheets stay; the January
    // 2001 range holds none of them.
    exec("delete from sp_t_item_info");
    exec("delete from bi_t_item_info");
    exec("delete from bi_t_item_i");
    exec("delete from sp_t_yw_purchase_detail");
    for (const char* cls : kClasses) {
        SCOPED_TRACE(cls);
        import_quov::import_window* w = open_clean(cls);
        ASSERT_NE(w, nullptr);
        w->em_1->Text = rt::String("2001-01-01");
        w->em_2->Text = rt::String("2001-01-31");
        w->wf_import_iteminfo("all", "bi_t_item_info");
        w->wf_import_purchase("choose", "ic_t_inout_store_master");
        // Goods "all" on empty tables still shows its usual success message, note included.
        EXPECT_EQ(messages(), (Strings{"提示: 导入商品档案成功(一品多码商品程序只导入一条记录)",
                                       "提示: 导入商品入库数据成功"}));
        rt::Close(w);
    }
}

}  // namespace

// The form's item checks: look-ups that fill a row from a master record, duplicate checks that
// refuse a key with a message, and the receiving line's supplier chooser.
#include <gmock/gmock.h>

#include "host/pub_w_choose_code.h"
#include "runtime/ui/dw_control.h"
#include "sheet_checks_fixture.h"

using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// The refusal messages of the duplicate checks, matched exactly against what messages() collects.
constexpr const char* kGoodsDuplicate = "提示: 输入商品编码重复,请重新输入";
constexpr const char* kSupplierDuplicate = "提示: 输入供应商编码重复,请重新输入";
constexpr const char* kLicenceDuplicate = "提示: 录入营业执照重复,请重新录入";

// The receiving line's ten goods fields, in the order of the goods columns they come from.
const std::vector<std::string> kReceivingGoodsFields = {"item_hg_no",
                                                        "item_jyjyhg_no",
                                                        "item_sjzm_no",
                                                        "item_jcbg_no",
                                                        "item_unit",
                                                        "sp_t_item_info_item_size",
                                                        "supcust_no",
                                                        "other3",
                                                        "sp_t_item_info_item_product_area",
                                                        "sp_t_item_info_item_name"};

// Fixture for the item checks: it adds one goods record and reads a row's fields back in a fixed
// order.
class LookupsTest : public SheetChecksTest {
protected:
    // One goods record with every looked-up column filled but the inspection report (NULL).
    void add_goods() {
        // The report column is left NULL so that its receiving field shows the "NULL" that item()
        // gives for a null value, unlike the nine filled ones.
        exec(
            "insert into sp_t_item_info (item_no, item_name, item_size, item_produce_no, item_product_area, "
            "item_grade, item_unit, supcust_no, item_hgzm_no, item_jyzm_no, item_sjzm_no, item_check_report) "
            "values ('G001', '纯牛奶', '250ml', '蒙牛乳业', '内蒙古', '一级', '盒', 'S001', 'HG-1', 'JY-1', "
            "'SJ-1', NULL)");
    }

    // Reads the fields of one row in the order given, so the result can be compared with an
    // expected vector position by position.
    std::vector<std::string> items(long row, const std::vector<std::string>& columns) const {
        std::vector<std::string> out;
        for (const auto& c : columns) out.push_back(item(row, c));
        return out;
    }
};

TEST_F(LookupsTest, ReceivingGoodsCodeFillsTheTenFieldsWithoutTheChooser) {
    add_goods();
    open_form("dw_in_freeform", "dw_in_grid");
    EXPECT_EQ(type(1, "item_no", "G001"), 1);
    EXPECT_EQ(item(1, "item_no"), "G001");
    // Goods columns mapped to receiving fields: item_hgzm_no to item_hg_no (HG-1), item_jyzm_no to
    // item_jyjyhg_no (JY-1), item_sjzm_no to item_sjzm_no, the NULL report to item_jcbg_no, then
    // unit, size, supplier, item_produce_no to other3, production area and name.
    EXPECT_EQ(items(1, kReceivingGoodsFields),
              (std::vector<std::string>{"HG-1", "JY-1", "SJ-1", "NULL", "盒", "250ml", "S001", "蒙牛乳业",
                                        "内蒙古", "纯牛奶"}));
    EXPECT_EQ(responses(), 0);  // the supplier code written by the look-up opens no chooser
    EXPECT_THAT(messages(), IsEmpty());
}

// A known code fills the fields first; the unknown code then sets all ten to an empty string,
// neither keeping the old values nor leaving them null.
TEST_F(LookupsTest, ReceivingUnknownGoodsCodeEmptiesTheTenFields) {
    add_goods();
    open_form("dw_in_freeform", "dw_in_grid");
    ASSERT_EQ(type(1, "item_no", "G001"), 1);
    EXPECT_EQ(type(1, "item_no", "G404"), 1);
    EXPECT_EQ(item(1, "item_no"), "G404");
    EXPECT_EQ(items(1, kReceivingGoodsFields), std::vector<std::string>(10, ""));
}

// When the typed supplier text is not a code, a chooser opens with a select built from that text.
// Its answer is split at "^" and the first piece replaces the typed text only when it is not
// empty.
TEST_F(LookupsTest, ChooserGetsTheStatementWithQuotesDoubledAndAppliesThePick) {
    struct Case {
        const char* name;
        std::string answer;  // what the chooser leaves in Message.StringParm
        std::string expected;
    } cases[] = {
        {"a pick replaces the typed text", "S007^X公司", "S007"},
        {"an empty answer keeps the typed text", "", "A'B 公司"},
        {"an empty first piece keeps the typed text", "^X公司", "A'B 公司"},
    };
    // A supplier the typed text finds, so that there is something to choose from.
    exec("insert into sp_t_supcust_info (supc_no, supc_name) values ('S007', 'A''B 公司')");
    // Each case reopens the form; the added row makes row 2 the edited one, and the log is cleared
    // so that it holds only the chooser's select.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_form("dw_in_freeform", "dw_in_grid");
        form_.InsertRow(0);
        log_.clear();
        std::string title;
        // Runs when the chooser opens: it records the title and closes the chooser, returning the
        // case's answer as the pick.
        dialogs_.response_drivers.push_back([&](rt::Window& w) {
            title = w.Title().str();
            rt::CloseWithReturn(&w, rt::String(c.answer));
        });
        // The second row is edited: the pick goes to the edited row, whichever it is.
        EXPECT_EQ(type(2, "supcust_no", "A'B 公司"), 1);
        EXPECT_EQ(title, "相同供应商/客户信息");
        // Exactly one statement is run, and the single quote of A'B is doubled inside the like
        // pattern.
        EXPECT_THAT(log_,
                    ElementsAre("select sp_t_supcust_info.supc_no, sp_t_supcust_info.supc_name from "
                                "sp_t_supcust_info where sp_t_supcust_info.supc_name like '%A''B 公司% '"));
        EXPECT_EQ(item(2, "supcust_no"), c.expected);
        // Row 1 was not edited, so its supplier field stays null.
        EXPECT_EQ(item(1, "supcust_no"), "NULL");
        // Lets the closed chooser finish before the next case reopens the form.
        flush();
    }
}

// Of the two stored suppliers only one is expected in the list; wf_pick(1) takes the first listed
// row and writes its code.
TEST_F(LookupsTest, ChooserListsTheSuppliersWhoseNameHoldsTheText) {
    exec("insert into sp_t_supcust_info (supc_no, supc_name) values ('S007', 'X公司'), ('S008', '其他')");
    open_form("dw_in_freeform", "dw_in_grid");
    // Starts at -1 so that a chooser that never opens fails the count check.
    long listed = -1;
    dialogs_.response_drivers.push_back([&](rt::Window& w) {
        auto& chooser = dynamic_cast<pub_w_choose_code&>(w);
        listed = chooser.dw_1->RowCount();
        chooser.wf_pick(1);
    });
    EXPECT_EQ(type(1, "supcust_no", "X"), 1);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(item(1, "supcust_no"), "S007");
}

// Goods codes, supplier codes and licence numbers are checked against stored records. A duplicate
// goods code brings back the previous value, while a duplicate supplier code or licence number
// empties the field. A quote in a licence number does not break the check, and item_name has no
// check.
TEST_F(LookupsTest, DuplicateKeysAreRefusedWithTheirMessage) {
    exec("insert into sp_t_item_info (item_no, item_name) values ('G001', '纯牛奶')");
    exec("insert into sp_t_supcust_info (supc_no, supc_name) values ('S001', '甲公司')");
    exec("insert into sp_t_factory_info (fac_yyzz, fac_name) values ('L001', '乙厂')");
    struct Case {
        const char* name;
        const char* form;
        const char* grid;
        const char* column;
        const char* typed;
        std::string field;  // the field afterwards; it held "OLD" before
        std::vector<std::string> messages;
    } cases[] = {
        {"stored goods code: the previous code stays",
         "dw_item_info_freeform",
         "dw_item_info_grid",
         "item_no",
         "G001",
         "OLD",
         {kGoodsDuplicate}},
        {"new goods code", "dw_item_info_freeform", "dw_item_info_grid", "item_no", "G002", "G002", {}},
        {"stored supplier code: the field is emptied",
         "dw_sup_info_freeform",
         "dw_sup_info_grid",
         "supc_no",
         "S001",
         "",
         {kSupplierDuplicate}},
        {"new supplier code", "dw_sup_info_freeform", "dw_sup_info_grid", "supc_no", "S002", "S002", {}},
        {"stored licence number: the field is emptied",
         "dw_fac_info_freeform",
         "dw_fac_info_grid",
         "fac_yyzz",
         "L001",
         "",
         {kLicenceDuplicate}},
        {"new licence number", "dw_fac_info_freeform", "dw_fac_info_grid", "fac_yyzz", "L002", "L002", {}},
        {"licence number with a quote",
         "dw_fac_info_freeform",
         "dw_fac_info_grid",
         "fac_yyzz",
         "L'9",
         "L'9",
         {}},
        {"a column without a check",
         "dw_item_info_freeform",
         "dw_item_info_grid",
         "item_name",
         "G001",
         "G001",
         {}},
    };
    // Clearing the dialogs keeps each case's messages apart. Writing "OLD" first shows whether a
    // refusal restored the previous value or emptied the field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        open_form(c.form, c.grid);
        ASSERT_EQ(form_.SetItem(1, c.column, rt::Value("OLD")), 1);
        EXPECT_EQ(type(1, c.column, c.typed), 1);
        EXPECT_EQ(item(1, c.column), c.field);
        EXPECT_EQ(messages(), c.messages);
    }
}

// Among unsaved rows, only a licence number held by a row above the edited one counts as a
// duplicate.
TEST_F(LookupsTest, LicenceNumberOfAnUnsavedRowAboveIsRefusedOneBelowIsNot) {
    struct Case {
        const char* name;
        const char* typed;
        std::string field;
        std::vector<std::string> messages;
    } cases[] = {
        {"held by the row above", "L-1", "", {kLicenceDuplicate}},
        {"held by the row above, with a quote", "L'2", "", {kLicenceDuplicate}},
        {"held only by the row below", "L-3", "L-3", {}},
        {"held by no row", "L-4", "L-4", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        open_form("dw_fac_info_freeform", "dw_fac_info_grid");
        // Three inserts give four rows. Rows 1 and 2 lie above edited row 3 and row 4 below it;
        // row 3 has no number before the typing.
        form_.InsertRow(0);
        form_.InsertRow(0);
        form_.InsertRow(0);
        form_.SetItem(1, "fac_yyzz", rt::Value("L-1"));
        form_.SetItem(2, "fac_yyzz", rt::Value("L'2"));
        form_.SetItem(4, "fac_yyzz", rt::Value("L-3"));
        EXPECT_EQ(type(3, "fac_yyzz", c.typed), 1);
        EXPECT_EQ(item(3, "fac_yyzz"), c.field);
        EXPECT_EQ(messages(), c.messages);
    }
}

// A new supplier code found in the host's supplier master fills seven fields; a code the host
// lacks leaves all seven as they were.
TEST_F(LookupsTest, NewSupplierIsFilledFromTheHostSupplierMaster) {
    exec(
        "insert into bi_t_supcust_info (supcust_no, sup_name, sup_man, sup_addr, zip, sup_tel, sup_fax, "
        "sup_email) "
        "values ('H001', '华联供应', '张三', '北京路1号', '100001', '010-1', NULL, 'a@b.cn')");
    const std::vector<std::string> fields = {"supc_name",   "supc_man",    "supc_addr",    "zip",
                                             "supcust_tel", "supcust_fax", "supcust_email"};
    struct Case {
        const char* name;
        const char* typed;
        std::vector<std::string> expected;
    } cases[] = {
        {"held by the host", "H001", {"华联供应", "张三", "北京路1号", "100001", "010-1", "NULL", "a@b.cn"}},
        {"not held by the host: nothing written", "H002", std::vector<std::string>(7, "keep")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_form("dw_sup_info_freeform", "dw_sup_info_grid");
        // Every field is preset to "keep", so fields the look-up does not write can be told apart.
        // The host's NULL fax is written as a null value and reads back as "NULL".
        for (const auto& f : fields) form_.SetItem(1, f, rt::Value("keep"));
        EXPECT_EQ(type(1, "supc_no", c.typed), 1);
        EXPECT_EQ(item(1, "supc_no"), c.typed);
        std::vector<std::string> got;
        for (const auto& f : fields) got.push_back(item(1, f));
        EXPECT_EQ(got, c.expected);
    }
    // Neither case gives a message.
    EXPECT_THAT(messages(), IsEmpty());
}

// On the inspection form only the goods code reads the goods table; a known code fills five
// display fields and an unknown one leaves them as they were.
TEST_F(LookupsTest, InspectionGoodsCodeFillsTheFiveDisplayFields) {
    add_goods();
    const std::vector<std::string> fields = {"sp_t_item_info_item_name", "sp_t_item_info_item_size",
                                             "sp_t_item_info_item_product_area", "sp_t_item_info_item_unit",
                                             "sp_t_item_info_item_grade"};
    struct Case {
        const char* name;
        const char* column;
        const char* typed;
        std::vector<std::string> expected;
        bool reads;  // whether the goods table is read
    } cases[] = {
        {"known goods code", "item_no", "G001", {"纯牛奶", "250ml", "内蒙古", "盒", "一级"}, true},
        {"unknown goods code leaves the fields", "item_no", "G404", std::vector<std::string>(5, "keep"),
         true},
        {"another field reads nothing", "batch_no", "G001", std::vector<std::string>(5, "keep"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_form("dw_jianyan_freeform", "dw_jianyan_grid");
        for (const auto& f : fields) form_.SetItem(1, f, rt::Value("keep"));
        // Clears the log so that its size counts only the reads caused by this one typing.
        log_.clear();
        EXPECT_EQ(type(1, c.column, c.typed), 1);
        std::vector<std::string> got;
        for (const auto& f : fields) got.push_back(item(1, f));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(log_.size(), c.reads ? 1u : 0u);
    }
}

// Each single quote in the text is doubled, so "''x'" becomes "''''x''" inside the like pattern.
TEST(SupplierChooserSelect, DoublesEverySingleQuote) {
    EXPECT_EQ(sheets::supplier_chooser_select("''x'"),
              "select sp_t_supcust_info.supc_no, sp_t_supcust_info.supc_name from sp_t_supcust_info "
              "where sp_t_supcust_info.supc_name like '%''''x''% '");
}

}  // namespace

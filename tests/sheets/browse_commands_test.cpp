// The maintenance commands on the five-mode sheet, driven headless: new rows, saving new, edited
// and deleted rows with commit or rollback, refresh, the delete questions, approval of a
// receiving line and the required-key messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse_fixture.h"

namespace {

using Sheet = sheets::w_base_browse_quov;
using Strings = std::vector<std::string>;

TEST_F(BrowseTest, NewRowOnlyWhenNoUntouchedRowExists) {
    Sheet* w = open_sheet("B");
    w->TriggerEvent("ue_new");
    EXPECT_EQ(w->dw_grid->RowCount(), 1);  // the opening's empty row is still untouched

    enter(w->dw_freeform, 1, "item_no", "0001");
    w->TriggerEvent("ue_new");
    EXPECT_EQ(w->dw_grid->RowCount(), 2);
    EXPECT_EQ(w->dw_freeform->GetRow(), 2);  // the form shows the new row
    EXPECT_EQ(w->dw_grid->GetItemStatus(2, 0), rt::dw::RowStatus::New);

    w->TriggerEvent("ue_new");
    EXPECT_EQ(w->dw_grid->RowCount(), 2);
    EXPECT_EQ(messages(), Strings{});
}

// A new record typed into the form of each mode is saved and committed; the identity key of
// inspections and receiving lines is in the row after the save.
TEST_F(BrowseTest, SavesANewRecordInEachMode) {
    goods("0001", "牛奶");
    struct Field {
        const char* column;
        const char* text;
    };
    struct Case {
        const char* parm;
        std::vector<Field> fields;
        const char* check;  // query of the saved record
        Strings saved;
        bool identity;
    };
    const std::vector<Case> cases = {
        {"B",
         {{"item_no", "6901234"}, {"item_name", "酸奶"}, {"item_unit", "杯"}},
         "SELECT item_no, item_name, item_unit FROM sp_t_item_info WHERE item_no = '6901234'",
         {"6901234|酸奶|杯"},
         false},
        {"S",
         {{"supc_no", "S01"}, {"supc_name", "鲜丰批发"}, {"supc_man", "王"}},
         "SELECT supc_no, supc_name, supc_man FROM sp_t_supcust_info",
         {"S01|鲜丰批发|王"},
         false},
        {"F",
         {{"fac_yyzz", "Y001"}, {"fac_name", "光明乳业"}},
         "SELECT fac_yyzz, fac_name FROM sp_t_factory_info",
         {"Y001|光明乳业"},
         false},
        {"J",
         {{"item_no", "0001"}, {"batch_no", "B1"}, {"check_result", "合格"}},
         "SELECT flow_id, item_no, batch_no, check_result FROM sp_t_yw_check_record",
         {"1|0001|B1|合格"},
         true},
        {"I",
         {{"sheet_no", "PI01"}, {"item_no", "0001"}, {"batch_no", "B7"}},
         "SELECT flow_id, sheet_no, item_no, batch_no, approve_flag FROM sp_t_yw_purchase_detail",
         {"1|PI01|0001|B7|0"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        dialogs_.clear();
        Sheet* w = open_sheet(c.parm);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            // The last field stays in its cell: the save accepts it.
            if (i + 1 < c.fields.size()) {
                enter(w->dw_freeform, 1, c.fields[i].column, c.fields[i].text);
            } else {
                type(w->dw_freeform, 1, c.fields[i].column, c.fields[i].text);
            }
        }
        w->TriggerEvent("ue_save");
        EXPECT_EQ(messages(), Strings{"提示: 保存成功"});
        EXPECT_EQ(rows(c.check), c.saved);
        EXPECT_EQ(w->dw_grid->ModifiedCount(), 0);
        if (c.identity) {
            EXPECT_EQ(w->dw_grid->GetItemNumber(1, "flow_id"), 1.0);
        }
        rt::Close(w);
        flush();
    }
}

TEST_F(BrowseTest, SavesEditedAndDeletedRowsTogether) {
    goods("0001", "牛奶");
    goods("0002", "面包");
    goods("0003", "饼干");
    Sheet* w = open_sheet("B");
    w->TriggerEvent("ue_refresh");
    ASSERT_EQ(w->dw_grid->RowCount(), 3);
    const long bread = w->dw_grid->Find("item_no = '0002'", 1, 3);
    const long biscuit = w->dw_grid->Find("item_no = '0003'", 1, 3);

    w->dw_grid->SetRow(bread);
    w->dw_grid->ScrollToRow(bread);
    EXPECT_EQ(w->dw_freeform->GetRow(), bread);  // the form follows the list
    enter(w->dw_freeform, bread, "item_name", "全麦面包");

    w->dw_grid->SetRow(biscuit);
    dialogs_.message_answers.push_back(1);  // Yes
    w->TriggerEvent("ue_delsheet");
    EXPECT_EQ(rows("SELECT count(*) FROM sp_t_item_info"), Strings{"3"});  // deleted only on save

    w->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), (Strings{"提示: 确认要删除商品0003吗?", "提示: 保存成功"}));
    EXPECT_EQ(rows("SELECT item_no, item_name FROM sp_t_item_info ORDER BY item_no"),
              (Strings{"0001|牛奶", "0002|全麦面包"}));
}

TEST_F(BrowseTest, FailedSaveCommitsNothingAndKeepsTheRowsPending) {
    goods("0001", "牛奶");
    Sheet* w = open_sheet("B");
    w->TriggerEvent("ue_refresh");
    enter(w->dw_freeform, 1, "item_name", "鲜牛奶");
    w->TriggerEvent("ue_new");
    // A duplicate key: typed, the form's duplicate check would refuse it, so it is put in place
    // as a key stored by someone else after the check would be.
    w->dw_freeform->SetItem(2, "item_no", rt::Value("0001"));
    enter(w->dw_freeform, 2, "item_name", "酸奶");

    w->TriggerEvent("ue_save");
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(last_message(), "提示: 保存失败");
    // The update of the first row was rolled back with the failed insert.
    EXPECT_EQ(rows("SELECT item_no, item_name FROM sp_t_item_info"), Strings{"0001|牛奶"});
    EXPECT_EQ(w->dw_grid->ModifiedCount(), 2);
    EXPECT_EQ(w->dw_grid->GetItemStatus(1, 0), rt::dw::RowStatus::DataModified);
    EXPECT_EQ(w->dw_grid->GetItemStatus(2, 0), rt::dw::RowStatus::NewModified);

    dialogs_.clear();
    enter(w->dw_freeform, 2, "item_no", "0002");
    w->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功"});
    EXPECT_EQ(rows("SELECT item_no, item_name FROM sp_t_item_info ORDER BY item_no"),
              (Strings{"0001|鲜牛奶", "0002|酸奶"}));
    EXPECT_EQ(w->dw_grid->ModifiedCount(), 0);
}

// An update that fails before it reaches the database leaves no error status behind it: the
// save is judged by the update's own answer too, and nothing is committed or called saved.
TEST_F(BrowseTest, SaveWhoseUpdateFailsIsNotReportedAsSaved) {
    Sheet* w = open_sheet("B");
    enter(w->dw_freeform, 1, "item_no", "0001");
    enter(w->dw_freeform, 1, "item_name", "牛奶");
    ASSERT_EQ(sqlca_.disconnect(), 0);  // the connection is gone; its status reads as success
    w->TriggerEvent("ue_save");
    EXPECT_EQ(last_message(), "提示: 保存失败");
    EXPECT_EQ(w->dw_grid->GetItemStatus(1, 0), rt::dw::RowStatus::NewModified);
}

// A COMMIT the database refuses (here a deferred constraint) is no save either: the write is
// rolled back, "保存失败" is told and the rows stay pending.
TEST_F(BrowseTest, SaveWhoseCommitFailsIsNotReportedAsSaved) {
    exec("PRAGMA foreign_keys = ON");
    exec("DROP TABLE sp_t_item_info");
    exec("CREATE TABLE item_guard (item_name varchar(60) PRIMARY KEY)");
    exec(
        "CREATE TABLE sp_t_item_info (item_no varchar(20) PRIMARY KEY, item_name varchar(60), "
        "CONSTRAINT fk_item_guard FOREIGN KEY (item_name) REFERENCES item_guard (item_name) "
        "DEFERRABLE INITIALLY DEFERRED)");
    ASSERT_EQ(sqlca_.commit(), 0);
    Sheet* w = open_sheet("B");
    enter(w->dw_freeform, 1, "item_no", "0001");
    enter(w->dw_freeform, 1, "item_name", "牛奶");

    w->TriggerEvent("ue_save");
    EXPECT_EQ(last_message(), "提示: 保存失败");
    EXPECT_EQ(rows("SELECT item_no FROM sp_t_item_info"), Strings{});
    EXPECT_EQ(w->dw_grid->GetItemStatus(1, 0), rt::dw::RowStatus::NewModified);

    exec("INSERT INTO item_guard VALUES ('牛奶')");
    ASSERT_EQ(sqlca_.commit(), 0);
    dialogs_.clear();
    w->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功"});
    EXPECT_EQ(rows("SELECT item_no, item_name FROM sp_t_item_info"), Strings{"0001|牛奶"});
    EXPECT_EQ(w->dw_grid->ModifiedCount(), 0);
}

TEST_F(BrowseTest, SaveWithNothingPendingSaysNothing) {
    goods("0001", "牛奶");
    Sheet* w = open_sheet("B");
    w->TriggerEvent("ue_refresh");
    w->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), Strings{});
}

TEST_F(BrowseTest, RefreshReplacesTheBufferAndTellsAnEmptyResult) {
    Sheet* w = open_sheet("B");
    enter(w->dw_freeform, 1, "item_no", "0009");
    w->TriggerEvent("ue_refresh");
    EXPECT_EQ(messages(), Strings{"提示: 无符合条件记录"});
    ASSERT_EQ(w->dw_grid->RowCount(), 1);  // one empty row, the typed one is gone
    EXPECT_EQ(w->dw_grid->GetItemStatus(1, 0), rt::dw::RowStatus::New);
    EXPECT_TRUE(w->dw_grid->GetItemString(1, "item_no").is_null());
    EXPECT_EQ(w->dw_freeform->RowCount(), 1);

    dialogs_.clear();
    goods("0001", "牛奶");
    goods("0002", "面包");
    w->TriggerEvent("ue_refresh");
    EXPECT_EQ(messages(), Strings{});
    EXPECT_EQ(w->dw_grid->RowCount(), 2);
    EXPECT_EQ(w->dw_freeform->RowCount(), 2);
}

// The question per list kind, answered No (the row stays) and Yes (the row goes; the only row
// is replaced by an empty one).
TEST_F(BrowseTest, DeleteAsksPerKindOfList) {
    goods("0001", "牛奶");
    exec("INSERT INTO sp_t_supcust_info (supc_no, supc_name) VALUES ('S01', '鲜丰')");
    exec("INSERT INTO sp_t_factory_info (fac_yyzz, fac_name) VALUES ('Y001', '光明乳业')");
    exec("INSERT INTO sp_t_yw_check_record (check_date, item_no) VALUES ('2026-12-01', '0001')");
    line("PI01", "0001", "0");
    struct Case {
        const char* parm;
        const char* question;
    };
    const Case cases[] = {
        {"B", "提示: 确认要删除商品0001吗?"},         {"S", "提示: 确认要删除供应商S01吗?"},
        {"F", "提示: 确认要删除生产企业光明乳业吗?"}, {"J", "提示: 确认要删除商品0001的检验记录吗?"},
        {"I", "提示: 确认要删除单据PI01吗?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        dialogs_.clear();
        Sheet* w = open_sheet(c.parm);
        w->TriggerEvent("ue_refresh");
        ASSERT_EQ(w->dw_grid->RowCount(), 1);
        dialogs_.message_answers = {2};  // No
        w->TriggerEvent("ue_delsheet");
        EXPECT_EQ(w->dw_grid->RowCount(), 1);
        EXPECT_EQ(w->dw_grid->DeletedCount(), 0);
        dialogs_.message_answers = {1};  // Yes
        w->TriggerEvent("ue_delsheet");
        EXPECT_EQ(messages(), (Strings{c.question, c.question}));
        ASSERT_EQ(dialogs_.calls().back().buttons, rt::Buttons::YesNo);
        EXPECT_EQ(w->dw_grid->DeletedCount(), 1);
        ASSERT_EQ(w->dw_grid->RowCount(), 1);
        EXPECT_EQ(w->dw_grid->GetItemStatus(1, 0), rt::dw::RowStatus::New);
        rt::Close(w);
        flush();
    }
}

TEST_F(BrowseTest, DeleteOfARowNeverFilledInAsksWithAnEmptyKey) {
    goods("0001", "牛奶");
    Sheet* w = open_sheet("B");
    w->TriggerEvent("ue_refresh");
    w->TriggerEvent("ue_new");
    enter(w->dw_freeform, 2, "item_name", "无编码");
    w->dw_grid->SetRow(2);  // the user picks the new row in the list
    dialogs_.message_answers = {1};
    w->TriggerEvent("ue_delsheet");
    EXPECT_EQ(messages(), Strings{"提示: 确认要删除商品吗?"});
    EXPECT_EQ(w->dw_grid->RowCount(), 1);
    EXPECT_EQ(w->dw_grid->DeletedCount(), 0);  // a new row leaves no trace
    // Saving now has nothing to write.
    w->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), Strings{"提示: 确认要删除商品吗?"});
}

TEST_F(BrowseTest, DeleteWithoutACurrentRowDoesNothing) {
    Sheet* w = open_sheet("IPI99");  // a number that matches no line: no row at all
    ASSERT_EQ(w->dw_grid->RowCount(), 0);
    w->TriggerEvent("ue_delsheet");
    EXPECT_EQ(messages(), Strings{});
    EXPECT_EQ(w->dw_grid->RowCount(), 0);
}

TEST_F(BrowseTest, ApprovalOfAReceivingLine) {
    goods("0001", "牛奶");
    line("PI01", "0001", "0");
    line("PI01", "0001", rt::Value::null(rt::ValueType::String));
    Sheet* w = open_sheet("IPI01");
    ASSERT_EQ(w->dw_grid->RowCount(), 2);
    w->dw_grid->SetRow(2);
    w->dw_grid->ScrollToRow(2);
    const double id = *w->dw_freeform->GetItemNumber(2, "flow_id");
    w->TriggerEvent("ue_confirm");
    EXPECT_EQ(messages(), Strings{"提示: 审核成功"});
    EXPECT_EQ(rows("SELECT flow_id, approve_flag FROM sp_t_yw_purchase_detail ORDER BY flow_id"),
              (Strings{"1|0", std::to_string(int(id)) + "|1"}));
    // An approved line is no longer listed.
    dialogs_.clear();
    w->TriggerEvent("ue_refresh");
    EXPECT_EQ(w->dw_grid->RowCount(), 1);
    EXPECT_EQ(w->dw_grid->GetItemNumber(1, "flow_id"), 1.0);
}

TEST_F(BrowseTest, ApprovalWritesThePendingChangesToo) {
    goods("0001", "牛奶");
    line("PI01", "0001", "0");
    Sheet* w = open_sheet("I");
    w->TriggerEvent("ue_refresh");
    type(w->dw_freeform, 1, "batch_no", "B9");
    w->TriggerEvent("ue_confirm");
    EXPECT_EQ(messages(), Strings{"提示: 审核成功"});
    EXPECT_EQ(rows("SELECT batch_no, approve_flag FROM sp_t_yw_purchase_detail"), Strings{"B9|1"});
}

// The approval writes through the form; when any row of the update fails, the whole update is
// rolled back, "审核失败" is told and the rows stay pending.
TEST_F(BrowseTest, FailedApprovalRollsBackEverything) {
    goods("0001", "牛奶");
    line("PI01", "0001", "0");
    line("PI01", "0001", "0");
    Sheet* w = open_sheet("IPI01");
    ASSERT_EQ(w->dw_grid->RowCount(), 2);
    const double first = *w->dw_grid->GetItemNumber(1, "flow_id");
    const double second = *w->dw_grid->GetItemNumber(2, "flow_id");
    enter(w->dw_freeform, 1, "batch_no", "B1");
    w->dw_grid->SetRow(2);
    w->dw_grid->ScrollToRow(2);
    // Someone else removed the line being approved after it was read.
    exec("DELETE FROM sp_t_yw_purchase_detail WHERE flow_id = ?",
         {rt::Value(static_cast<std::int32_t>(second))});

    w->TriggerEvent("ue_confirm");
    EXPECT_EQ(last_message(), "提示: 审核失败");
    EXPECT_EQ(rows("SELECT flow_id, batch_no, approve_flag FROM sp_t_yw_purchase_detail"),
              Strings{std::to_string(int(first)) + "|NULL|0"});
    EXPECT_EQ(w->dw_grid->ModifiedCount(), 2);
}

TEST_F(BrowseTest, ApprovalStopsOnMissingKeysAndOutsideReceiving) {
    goods("0001", "牛奶");
    line("PI01", "0001", "0");
    {
        // No current row: nothing is written and nothing is told.
        Sheet* w = open_sheet("IPI99");
        w->TriggerEvent("ue_confirm");
        EXPECT_EQ(messages(), Strings{});
        rt::Close(w);
    }
    {
        // A receiving line without its sheet number.
        Sheet* w = open_sheet("I");
        w->TriggerEvent("ue_refresh");
        enter(w->dw_freeform, 1, "sheet_no", "");
        w->TriggerEvent("ue_confirm");
        EXPECT_EQ(messages(), Strings{"提示: 单号不能为空"});
        rt::Close(w);
    }
    {
        // Goods: the key check runs, then nothing happens.
        dialogs_.clear();
        Sheet* w = open_sheet("B");
        enter(w->dw_freeform, 1, "item_name", "奶");
        w->TriggerEvent("ue_confirm");
        EXPECT_EQ(messages(), Strings{"提示: 商品编码不能为空"});
        dialogs_.clear();
        w->TriggerEvent("ue_refresh");
        w->TriggerEvent("ue_confirm");
        EXPECT_EQ(messages(), Strings{});
        rt::Close(w);
    }
    EXPECT_EQ(rows("SELECT sheet_no, approve_flag FROM sp_t_yw_purchase_detail"), Strings{"PI01|0"});
}

TEST_F(BrowseTest, SaveRefusesEmptyKeysWithTheModesMessage) {
    struct Field {
        const char* column;
        const char* text;
    };
    struct Case {
        const char* name;
        const char* parm;
        std::vector<Field> fields;
        Strings shown;
    };
    const std::vector<Case> cases = {
        // The empty row a sheet opens with is not written, so its keys are not asked for.
        {"goods, nothing typed", "B", {}, {}},
        {"any other code", "x", {{"item_name", "奶"}}, {"提示: 商品编码不能为空"}},
        {"suppliers", "S", {{"supc_name", "鲜丰"}}, {"提示: 供应商编码不能为空"}},
        {"manufacturers", "F", {{"fac_name", "光明"}}, {"提示: 企业营业执照不能为空"}},
        {"inspections", "J", {{"batch_no", "B1"}}, {"提示: 商品编码不能为空"}},
        {"receiving, nothing typed", "I", {}, {}},
        {"receiving without either key", "I", {{"batch_no", "B7"}}, {"提示: 商品编码不能为空"}},
        {"receiving without a sheet number", "I", {{"item_no", "0001"}}, {"提示: 单号不能为空"}},
        {"receiving with the sheet number emptied",
         "I",
         {{"item_no", "0001"}, {"sheet_no", ""}},
         {"提示: 单号不能为空"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_.clear();
        Sheet* w = open_sheet(c.parm);
        for (const Field& f : c.fields) enter(w->dw_freeform, 1, f.column, f.text);
        w->TriggerEvent("ue_save");
        EXPECT_EQ(messages(), c.shown);
        EXPECT_EQ(w->dw_grid->ModifiedCount(), c.fields.empty() ? 0 : 1);  // still as the user left it
        rt::Close(w);
        flush();
    }
    EXPECT_EQ(rows("SELECT count(*) FROM sp_t_item_info"), Strings{"0"});
}

// A supplier saved with its code and a validity date but no name: the database refuses it, and the
// clerk reads which field is missing by the heading the sheet shows, the database's own text after.
TEST_F(BrowseTest, ARefusedSaveNamesTheFieldByTheSheetsHeading) {
    exec("INSERT INTO sp_t_supcust_info (supc_no, supc_name) VALUES ('S01', '鲜丰')");
    Sheet* w = open_sheet("S");
    w->TriggerEvent("ue_refresh");
    ASSERT_EQ(w->dw_grid->RowCount(), 1);
    const long r = w->dw_grid->InsertRow(0);
    w->dw_grid->ScrollToRow(r);
    enter(w->dw_freeform, r, "supc_no", "S02");
    w->dw_freeform->SetColumn("yyzz_valid_date");
    w->dw_freeform->SetText("2027-12-31");  // as the edit control hands over what was typed
    ASSERT_EQ(w->dw_freeform->AcceptText(), 1);
    dialogs_.clear();
    w->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), (Strings{"数据库错误: 保存第 2 行（新增）时数据库出错。\n“供应商名称”不能为空。\n"
                                   "NOT NULL constraint failed: sp_t_supcust_info.supc_name",
                                   "提示: 保存失败"}));
    EXPECT_EQ(rows("SELECT supc_no FROM sp_t_supcust_info"), Strings{"S01"});
}

TEST_F(BrowseTest, KeyCheckCoversEveryListedRowButNotFilteredOnes) {
    goods("0001", "牛奶");
    line("PI01", "0001", "0");
    line("", "0001", "0");  // a stored line without its sheet number
    {
        Sheet* w = open_sheet("I");
        w->TriggerEvent("ue_refresh");
        ASSERT_EQ(w->dw_grid->RowCount(), 2);
        const long good = w->dw_grid->Find("sheet_no = 'PI01'", 1, 2);
        w->dw_grid->ScrollToRow(good);
        enter(w->dw_freeform, good, "batch_no", "B1");
        w->TriggerEvent("ue_save");
        EXPECT_EQ(messages(), Strings{"提示: 单号不能为空"});
        rt::Close(w);
        flush();
    }
    {
        // Opened for PI01, the other line is filtered out and not tested.
        dialogs_.clear();
        Sheet* w = open_sheet("IPI01");
        ASSERT_EQ(w->dw_grid->RowCount(), 1);
        enter(w->dw_freeform, 1, "batch_no", "B2");
        w->TriggerEvent("ue_save");
        EXPECT_EQ(messages(), Strings{"提示: 保存成功"});
    }
    EXPECT_EQ(rows("SELECT sheet_no, batch_no FROM sp_t_yw_purchase_detail ORDER BY flow_id"),
              (Strings{"PI01|B2", "|NULL"}));
}

TEST_F(BrowseTest, KeyOfBlanksPasses) {
    Sheet* w = open_sheet("S");
    enter(w->dw_freeform, 1, "supc_no", "  ");
    enter(w->dw_freeform, 1, "supc_name", "空白编码");
    w->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功"});
}

// Deleting the only record leaves the empty new row behind; that row is neither checked nor
// written, so the delete is saved in every mode.
TEST_F(BrowseTest, TheLastRecordCanBeDeletedAndSaved) {
    goods("0001", "牛奶");
    exec("INSERT INTO sp_t_supcust_info (supc_no, supc_name) VALUES ('S01', '鲜丰')");
    exec("INSERT INTO sp_t_factory_info (fac_yyzz, fac_name) VALUES ('Y001', '光明乳业')");
    exec("INSERT INTO sp_t_yw_check_record (check_date, item_no) VALUES ('2026-12-01', '0001')");
    line("PI01", "0001", "0");
    struct Case {
        const char* parm;
        const char* table;
    };
    const Case cases[] = {
        {"J", "sp_t_yw_check_record"}, {"I", "sp_t_yw_purchase_detail"}, {"S", "sp_t_supcust_info"},
        {"F", "sp_t_factory_info"},    {"B", "sp_t_item_info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parm);
        dialogs_.clear();
        Sheet* w = open_sheet(c.parm);
        w->TriggerEvent("ue_refresh");
        ASSERT_EQ(w->dw_grid->RowCount(), 1);
        dialogs_.message_answers = {1};  // Yes
        w->TriggerEvent("ue_delsheet");
        w->TriggerEvent("ue_save");
        EXPECT_EQ(last_message(), "提示: 保存成功");
        EXPECT_EQ(rows(std::string("SELECT count(*) FROM ") + c.table), Strings{"0"});
        rt::Close(w);
        flush();
    }
}

// A date the form refuses stops the save: nothing is written and nothing is reported after the
// item error. The refused text stays in its own cell; another row shows its own value.
TEST_F(BrowseTest, ARefusedEditIsNotSavedAround) {
    goods("0001", "牛奶");
    goods("0002", "面包");
    exec("UPDATE sp_t_item_info SET hgzm_valid_date = '2026-01-31 00:00:00'");
    Sheet* w = open_sheet("B");
    w->TriggerEvent("ue_refresh");
    ASSERT_EQ(w->dw_grid->RowCount(), 2);
    const long milk = w->dw_grid->Find("item_no = '0001'", 1, 2);
    const long bread = w->dw_grid->Find("item_no = '0002'", 1, 2);
    w->dw_grid->SetRow(milk);
    w->dw_grid->ScrollToRow(milk);
    enter(w->dw_freeform, milk, "item_name", "鲜牛奶");
    w->dw_freeform->SetColumn("hgzm_valid_date");
    w->dw_freeform->SetText("2025-13-45");  // as the edit control hands over what was typed
    EXPECT_EQ(w->dw_freeform->AcceptText(), -1);
    ASSERT_EQ(messages().size(), 1u);  // the item error, in Chinese
    EXPECT_EQ(messages()[0], "输入错误: 输入的“2025-13-45”不是这一栏的有效值，请重新输入。");

    w->TriggerEvent("ue_save");
    const Strings said = messages();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[1], said[0]);  // the item error once more, and nothing after it
    EXPECT_EQ(rows("SELECT item_name FROM sp_t_item_info WHERE item_no = '0001'"), Strings{"牛奶"});
    EXPECT_EQ(w->dw_grid->ModifiedCount(), 1);

    // The list moves on: the form's date cell shows the other row's own value.
    w->dw_grid->SetRow(bread);
    w->dw_grid->ScrollToRow(bread);
    w->dw_freeform->SetColumn("hgzm_valid_date");
    auto* edit = qobject_cast<QLineEdit*>(w->dw_freeform->edit_widget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "2026-01-31");
    // Back on the row it was typed into, the refused text is there to be mended.
    w->dw_grid->SetRow(milk);
    w->dw_grid->ScrollToRow(milk);
    w->dw_freeform->SetColumn("hgzm_valid_date");
    EXPECT_TRUE(w->dw_freeform->edit_pending_at(milk, w->dw_freeform->GetColumn()));
    EXPECT_EQ(w->dw_freeform->GetText(), "2025-13-45");
}

}  // namespace

// The module on a SQLite file reached through the SQLite ODBC driver: the connection reports a
// SQLite database, so the server dialect is translated as on the embedded path. The installer
// creates the nine tables without a message, and a sheet saves and reads its rows back.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

#include "browse_fixture.h"
#include "shell/module_ddl.h"
#include "shell/pub_f_create_table_quov.h"

namespace {

using Strings = std::vector<std::string>;
using Sheet = sheets::w_base_browse_quov;

const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class OdbcSqlite : public BrowseTest {
protected:
    QTemporaryDir dir_;

    void SetUp() override {
        BrowseTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(std::filesystem::exists(kDriver)) << "the SQLite ODBC driver is part of the set-up";
        sqlca_.disconnect();
        const std::string file = dir_.filePath(QStringLiteral("ledger.db")).toStdString();
        ASSERT_EQ(sqlca_.connect("odbc:DRIVER=" + std::string(kDriver) + ";Database=" + file), 0)
            << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.DBMS, "SQLite");
        // The host's tables, written once in the server dialect, as a host would have them.
        for (const host::HostTableDdl& t : host::kHostTables)
            ASSERT_EQ(sqlca_.execute_immediate(t.ddl), 0) << t.table << ": " << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
    }
};

TEST_F(OdbcSqlite, InstallerThenASheetsSaveAndRefresh) {
    pub_f_create_table_quov();
    EXPECT_EQ(messages(), Strings{});
    for (const ModuleTableDdl& t : kModuleTableDdl)
        EXPECT_EQ(rows("SELECT count(*) FROM " + std::string(t.table)), Strings{"0"}) << t.table;
    EXPECT_EQ(rows("SELECT count(*) FROM sys_t_dbobj_verinfo"),
              Strings{std::to_string(kModuleTableDdl.size())});
    // A second opening finds every table in place.
    pub_f_create_table_quov();
    EXPECT_EQ(messages(), Strings{});

    Sheet* goods_sheet = open_sheet("B");
    enter(goods_sheet->dw_freeform, 1, "item_no", "6901234");
    enter(goods_sheet->dw_freeform, 1, "item_name", "酸奶");
    goods_sheet->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功"});
    goods_sheet->TriggerEvent("ue_refresh");
    ASSERT_EQ(goods_sheet->dw_grid->RowCount(), 1);
    EXPECT_EQ(goods_sheet->dw_grid->GetItemString(1, "item_name"), "酸奶");

    // An inspection: its identity key comes back, its stamp defaults to the time of the insert.
    dialogs_.clear();
    Sheet* checks = open_sheet("J");
    enter(checks->dw_freeform, 1, "item_no", "6901234");
    checks->TriggerEvent("ue_save");
    EXPECT_EQ(messages(), Strings{"提示: 保存成功"});
    checks->TriggerEvent("ue_refresh");
    ASSERT_EQ(checks->dw_grid->RowCount(), 1);
    EXPECT_EQ(checks->dw_grid->GetItemString(1, "sp_t_item_info_item_name"), "酸奶");  // read from the goods
    EXPECT_FALSE(checks->dw_grid->GetItemString(1, "flow_id").is_null());
    EXPECT_EQ(rows("SELECT count(*) FROM sp_t_yw_check_record WHERE oper_date IS NOT NULL"), Strings{"1"});
}

}  // namespace

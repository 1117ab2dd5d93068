// The module's database and host context with the shell's windows registered, for the sheets
// opened headless.
#pragma once

#include <string>
#include <vector>

#include "shell/shell.h"
#include "support/module_db_fixture.h"

class SheetsTest : public ModuleDbTest {
protected:
    void SetUp() override {
        ModuleDbTest::SetUp();
        if (HasFatalFailure()) return;
        shell::register_classes(registry_);
        host_->gvar.operinfo.operid = "1001";
        host_->gvar.operinfo.operrole = "管理员";
    }

    // Runs a statement with bound values and commits it.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::exec(sqlca_, sql, params);
    }

    // Every row of a query, its columns joined by '|' ("NULL" for null).
    std::vector<std::string> rows(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        return support::rows(sqlca_, sql, params);
    }
};

// The module's database and host context with the shell's windows registered, for the sheets
// opened headless.
#pragma once

#include <string>
#include <vector>

#include "module_db_fixture.h"
#include "shell/shell.h"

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
        ASSERT_EQ(sqlca_.execute(sql, params), 0) << sql << ": " << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
    }

    // Every row of a query, its columns joined by '|' ("NULL" for null).
    std::vector<std::string> rows(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        std::vector<std::string> out;
        rt::Statement st = sqlca_.prepare(sql);
        if (!st.valid() || st.execute(params) != 0) return {"error: " + sqlca_.SQLErrText};
        while (st.next()) {
            std::string line;
            for (int c = 0; c < st.column_count(); ++c) {
                if (c) line += '|';
                const rt::Value v = st.get(c);
                line += v.is_null() ? "NULL" : v.to_string().str();
            }
            out.push_back(line);
        }
        return out;
    }
};

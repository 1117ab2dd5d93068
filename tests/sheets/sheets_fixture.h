// A host context over an in-memory database with the host's and the module's tables, scripted
// dialogs and a class registry holding the shell's windows with the sheets in place of their
// stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/host_schema.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "shell/module_ddl.h"
#include "shell/shell.h"

class SheetsTest : public testing::Test {
protected:
    rt::ScriptedDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;

    void SetUp() override {
        app_.make_current();
        shell::register_classes(registry_);
        ASSERT_EQ(sqlca_.connect("sqlite::memory:"), 0) << sqlca_.SQLErrText;
        for (const host::HostTableDdl& t : host::kHostTables)
            ASSERT_EQ(sqlca_.execute_immediate(t.ddl), 0) << t.table << ": " << sqlca_.SQLErrText;
        for (const ModuleTableDdl& t : kModuleTableDdl)
            ASSERT_EQ(sqlca_.execute_immediate(t.ddl), 0) << t.table << ": " << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
        host_ = std::make_unique<host::Context>(sqlca_, app_);
        host_->gvar.apptitle = "食品安全台账";
        host_->gvar.operinfo.operid = "1001";
        host_->gvar.operinfo.operrole = "管理员";
    }

    void TearDown() override {
        for (rt::Window* w : app_.open_windows()) rt::Close(w);
        flush();
    }

    // Runs posted events and deferred deletions.
    static void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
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

    // The messages shown so far, each as "title: text".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "messagebox") out.push_back(c.title + ": " + c.text);
        return out;
    }
};

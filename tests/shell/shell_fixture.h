// A host context over an in-memory database with the host's tables, scripted dialogs, a class
// registry of the shell's windows (and of stand-ins for the import windows) and a log of every
// statement sent to sqlca.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_context.h"
#include "host/host_schema.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "shell/shell.h"
#include "support/events.h"
#include "support/host_database.h"
#include "support/placeholder_sheets.h"

// The import windows the main menu chooses among live in a layer above the shell; these classes
// take their names and descent so that the menu's choice can be seen here: the base window, its two
// edition heirs, and the separate class that is no heir.
namespace shell_test {
class import_window : public rt::Window {
public:
    static constexpr std::string_view rt_class = "w_interface_quov";
    std::string_view ClassName() const override { return rt_class; }
};
class import_window_adv : public import_window {
public:
    static constexpr std::string_view rt_class = "w_interface_quov_adv";
    std::string_view ClassName() const override { return rt_class; }
};
class import_window_std : public import_window {
public:
    static constexpr std::string_view rt_class = "w_interface_quov_std";
    std::string_view ClassName() const override { return rt_class; }
};
class import_window_std_1 : public rt::Window {
public:
    static constexpr std::string_view rt_class = "w_interface_quov_std_1";
    std::string_view ClassName() const override { return rt_class; }
};
}  // namespace shell_test

// The query sheet belongs to a later subsystem: the frame's menu opens whatever is registered
// under its name, here a stand-in that keeps the parameter it was opened with.
class query_sheet_standin : public support::placeholder_sheet {
public:
    static constexpr std::string_view rt_class = "w_master_query_quov";
    std::string_view ClassName() const override { return rt_class; }
};

class ShellTest : public testing::Test {
protected:
    rt::ScriptedDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;
    std::vector<std::string> log_;

    void SetUp() override {
        app_.make_current();
        shell::register_classes(registry_);
        support::register_browse_sheet_standin(registry_);  // the sheets sit above the shell
        rt::register_window<shell_test::import_window, rt::Window>(registry_);
        rt::register_window<shell_test::import_window_adv, shell_test::import_window>(registry_);
        rt::register_window<shell_test::import_window_std, shell_test::import_window>(registry_);
        rt::register_window<shell_test::import_window_std_1, rt::Window>(registry_);
        rt::register_window<query_sheet_standin, rt::Window>(registry_);
        ASSERT_NO_FATAL_FAILURE(support::open_host_database(sqlca_));
        host_ = std::make_unique<host::Context>(sqlca_, app_);
        host_->gvar.apptitle = "食品安全台账";
        sqlca_.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    }

    void TearDown() override {
        support::close_windows(app_);
        sqlca_.set_statement_log({});
    }

    // Runs posted events and deferred deletions.
    static void flush() { support::flush_events(); }

    // Runs a statement with bound values and commits it, outside the statement log.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::Unlogged hide(log_);
        support::exec(sqlca_, sql, params);
    }

    // The first column of every row as text ("NULL" for null), outside the statement log.
    std::vector<std::string> column(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        const auto saved = log_.size();
        std::vector<std::string> out;
        rt::Cursor cur(sqlca_, std::string(sql));
        if (cur.open(params) != 0) out.push_back("error: " + sqlca_.SQLErrText);
        rt::String s;
        while (cur.fetch_into({s}) == 0) out.push_back(s.is_null() ? "NULL" : s.str());
        cur.close();
        log_.resize(saved);
        return out;
    }

    std::vector<std::string> dialog_kinds() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs_.calls()) out.push_back(c.kind);
        return out;
    }
};

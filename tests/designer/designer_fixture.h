// What the column set-up tests stand on: scripted dialogs, a class registry with the sheets' and
// the set-up dialog's classes, a database file holding the host's and the module's tables, a host
// context over it, and the statement log. The database is a file so that a second connection can
// add a trigger that makes the database refuse chosen rows, as a server would.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "host/host_context.h"
#include "host/host_schema.h"
#include "report/designer/designer.h"
#include "report/designer/template_builder.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "sheets/sheets.h"
#include "shell/module_ddl.h"
#include "shell/shell.h"
#include "support/events.h"
#include "support/handover_standins.h"
#include "support/module_database.h"
#include "support/module_db_fixture.h"

using Strings = std::vector<std::string>;

class DesignerTest : public testing::Test {
protected:
    rt::ScriptedDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    QTemporaryDir dir_;
    std::string db_path_;
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;
    Strings log_;  // statements run on sqlca_ since the last clear_log()

    void SetUp() override {
        app_.make_current();
        ASSERT_TRUE(dir_.isValid());
        db_path_ = dir_.filePath(QStringLiteral("ledger.db")).toStdString();
        ASSERT_EQ(sqlca_.connect("sqlite:" + db_path_), 0) << sqlca_.SQLErrText;
        ASSERT_NO_FATAL_FAILURE(support::create_host_tables(sqlca_));
        ASSERT_NO_FATAL_FAILURE(support::create_module_tables(sqlca_));
        ASSERT_EQ(sqlca_.commit(), 0);
        host_ = std::make_unique<host::Context>(sqlca_, app_);
        host_->gvar.apptitle = "食品安全台账";
        host_->gvar.appname = "食品安全台账";
        host_->gvar.operinfo.operid = "1001";
        host_->gvar.operinfo.operrole = "管理员";
        shell::register_classes(registry_);
        sheets::register_classes(registry_);
        designer::register_classes(registry_);
        support::register_handover_standins(registry_);  // the report preview sits above
        add_module_library_to_controls();
        sqlca_.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    }

    void TearDown() override {
        support::close_windows(app_);
        sqlca_.set_statement_log(nullptr);
        host_.reset();
        sqlca_.disconnect();
    }

    void clear_log() { log_.clear(); }
    // The first word of every logged statement ("SELECT", "DELETE", "INSERT", "COMMIT" …).
    Strings statement_kinds() const {
        Strings out;
        for (const std::string& s : log_) out.push_back(s.substr(0, s.find(' ')));
        return out;
    }

    // Runs a statement with bound values and commits it.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::exec(sqlca_, sql, params);
    }

    // Runs SQLite's own text on a second connection to the same file (triggers, which the
    // program's dialect does not carry).
    void raw(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(db_path_.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    // Every row of a query, its columns joined by '|' ("NULL" for null); the read ends with a
    // commit.
    Strings rows(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        Strings out = support::rows(sqlca_, sql, params);
        sqlca_.commit();
        return out;
    }

    // A stored layout row with the given key parts, captions, flags and position.
    void stored_row(const char* main_name, const char* template_name, const char* dw_name, const char* column,
                    const char* head, const char* flags, const char* x, const char* y, int order_no = 1) {
        exec(
            "INSERT INTO sp_t_sys_sheet_detail_info (main_name, template_name, dw_name, title_label, "
            "column_code, head_name, head_code, print_flag, display_flag, order_no, masterdetail_flag, "
            "modify_flag, type_flag, x, y, width, oper_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0', '1', "
            "'2', ?, "
            "?, '100', '1001')",
            {main_name, template_name, dw_name, head, column, head, std::string(column) + "_t",
             std::string(1, flags[0]), std::string(1, flags[1]), std::int32_t{order_no}, x, y});
    }

    // Messages shown so far, each as "title: text".
    Strings messages() const {
        Strings out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "messagebox") out.push_back(c.title + ": " + c.text);
        return out;
    }
};

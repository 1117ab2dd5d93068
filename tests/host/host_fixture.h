// A host context over an in-memory database that holds every host table, with scripted dialogs
// (HostFixture) or another dialog service.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "host/host_context.h"
#include "host/host_schema.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "support/events.h"
#include "support/host_database.h"

template <class DialogService>
class HostFixtureOver : public testing::Test {
protected:
    DialogService dialogs_;
    rt::AppContext app_{dialogs_};
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;

    ~HostFixtureOver() override { support::close_windows(app_); }
    // Runs posted events and deferred deletions.
    static void flush() { support::flush_events(); }

    void SetUp() override {
        app_.make_current();
        ASSERT_NO_FATAL_FAILURE(support::open_host_database(sqlca_));
        host_ = std::make_unique<host::Context>(sqlca_, app_);
    }

    // Runs a statement with bound values and commits it; fails the test on an error.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::exec(sqlca_, sql, params);
    }

    // A row of the host's operator table: an operator or a role (type "角色"), the password column
    // as stored, and the row whose rights it falls back to (other1).
    struct OperatorRow {
        const char* id;
        const char* name;
        rt::Value type, password, fallback;
    };
    void add_operators(std::initializer_list<OperatorRow> rows) {
        for (const OperatorRow& r : rows)
            exec(
                "insert into sa_t_operator_i (oper_id, oper_name, oper_type, oper_pw, other1) "
                "values (?, ?, ?, ?, ?)",
                {r.id, r.name, r.type, r.password, r.fallback});
    }
    static rt::Value null_text() { return rt::Value::null(rt::ValueType::String); }
};

using HostFixture = HostFixtureOver<rt::ScriptedDialogs>;

// Two stores side by side in one process: each a runtime context with its own scripted dialogs,
// an in-memory database holding the host tables and a host context over both. The first store is
// built first; the second is newer and stays current, so a window that reaches the newest or the
// current context instead of its own reads the wrong store.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "host/host_context.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"
#include "support/events.h"
#include "support/host_database.h"

class TwoStoresFixture : public testing::Test {
protected:
    struct Store {
        rt::ScriptedDialogs dialogs;
        rt::AppContext app{dialogs};
        rt::Transaction sqlca;
        std::unique_ptr<host::Context> host;

        // Runs a statement with bound values on this store's database and commits it.
        void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
            support::exec(sqlca, sql, params);
        }
        // The rows of sys_t_system whose sys_var_id is `id`.
        long count_sysvar(const char* id) {
            rt::Value n = rt::Value::null(rt::ValueType::Long);
            if (sqlca.select_into("select count(*) from sys_t_system where sys_var_id = ?", {rt::Value(id)},
                                  {n}) != 0)
                return -1;
            return n.as_long();
        }
    };
    Store first_;
    Store second_;

    void SetUp() override {
        for (Store* s : {&first_, &second_}) {
            s->app.make_current();
            ASSERT_NO_FATAL_FAILURE(support::open_host_database(s->sqlca));
            s->host = std::make_unique<host::Context>(s->sqlca, s->app);
        }
    }
    ~TwoStoresFixture() override {
        for (Store* s : {&first_, &second_}) support::close_windows(s->app);
    }

    // Runs `make` (which builds or opens windows) in `store`, then makes the second store current
    // again; answers what `make` answered.
    template <class Make>
    auto in(Store& store, Make make) {
        store.app.make_current();
        auto made = make();
        second_.app.make_current();
        return made;
    }
};

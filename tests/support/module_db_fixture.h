// What every maintenance sheet test stands on: scripted dialogs, a class registry, an in-memory
// database holding the host's and the module's tables, and a host context over both. Also the
// module's data objects as a DataWindow library.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dataobjects/dataobjects.h"
#include "host/host_context.h"
#include "host/host_schema.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "shell/module_ddl.h"
#include "support/events.h"
#include "support/module_database.h"

inline rt::dw::Library module_library() {
    return dataobjects::library();
}

// The DataWindow controls of the current context find the module's data objects.
inline void add_module_library_to_controls() {
    rt::app().add_library(module_library());
}

// Over scripted dialogs for nearly every test; over the real boxes where a test is about what the
// window system does around them.
template <class DialogService>
class ModuleDbTestOver : public testing::Test {
protected:
    DialogService dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;

    void SetUp() override {
        app_.make_current();
        ASSERT_NO_FATAL_FAILURE(support::open_module_database(sqlca_));
        host_ = std::make_unique<host::Context>(sqlca_, app_);
        host_->gvar.apptitle = "食品安全台账";
        host_->gvar.appname = "食品安全台账";
    }

    void TearDown() override { support::close_windows(app_); }

    // Runs posted events and deferred deletions.
    static void flush() { support::flush_events(); }

    // The messages shown so far, each as "title: text".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "messagebox") out.push_back(c.title + ": " + c.text);
        return out;
    }
};

using ModuleDbTest = ModuleDbTestOver<rt::ScriptedDialogs>;

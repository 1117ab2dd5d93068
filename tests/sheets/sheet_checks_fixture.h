// A host context over an in-memory database with the host's and the module's tables, scripted
// dialogs, a class registry with the hand-over stand-ins, a log of the statements sent to sqlca,
// and a form and list over one row buffer as the maintenance sheet holds them (the form the
// primary), with the form's item checks installed.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dataobjects/dataobjects.h"
#include "host/host_context.h"
#include "host/host_schema.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "sheets/handover_standins.h"
#include "sheets/lookups.h"
#include "shell/module_ddl.h"

inline rt::dw::Library module_library() {
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        const std::string_view text = dataobjects::find(name);
        if (text.empty()) return std::nullopt;
        return std::string(text);
    });
}

class SheetChecksTest : public testing::Test {
protected:
    rt::ScriptedDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;
    std::vector<std::string> log_;
    rt::dw::DataWindow form_{module_library()};
    rt::dw::DataWindow grid_{module_library()};

    void SetUp() override {
        app_.make_current();
        sheets::register_handover_standins(registry_);
        ASSERT_EQ(sqlca_.connect("sqlite::memory:"), 0) << sqlca_.SQLErrText;
        for (const host::HostTableDdl& t : host::kHostTables)
            ASSERT_EQ(sqlca_.execute_immediate(t.ddl), 0) << t.table << ": " << sqlca_.SQLErrText;
        for (const ModuleTableDdl& t : kModuleTableDdl)
            ASSERT_EQ(sqlca_.execute_immediate(t.ddl), 0) << t.table << ": " << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
        host_ = std::make_unique<host::Context>(sqlca_, app_);
        host_->gvar.apptitle = "食品安全台账";
        host_->gvar.appname = "食品安全台账";
        sqlca_.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    }

    void TearDown() override {
        sqlca_.set_statement_log({});
        for (rt::Window* w : app_.open_windows()) rt::Close(w);
        flush();
    }

    static void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // Runs a statement with bound values and commits it, outside the statement log.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        const auto saved = log_.size();
        ASSERT_EQ(sqlca_.execute(sql, params), 0) << sql << ": " << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.commit(), 0);
        log_.resize(saved);
    }

    // The form and the list of a mode as the sheet opens them: bound to sqlca, one empty row
    // shared, the form's item checks on the form.
    void open_form(std::string_view form_object, std::string_view grid_object) {
        ASSERT_EQ(form_.SetDataObject(form_object), 1);
        ASSERT_EQ(grid_.SetDataObject(grid_object), 1);
        form_.SetTransObject(sqlca_);
        grid_.SetTransObject(sqlca_);
        form_.Reset();
        form_.InsertRow(0);
        ASSERT_EQ(form_.ShareData(grid_), 1);
        form_.events().itemchanged = [this](long row, const std::string& column, const std::string& data) {
            return static_cast<int>(sheets::form_itemchanged(*host_, form_, grid_, row, column, data));
        };
    }

    // The user types `text` into `column` of `row` and leaves the field. AcceptText's answer.
    int type(long row, std::string_view column, std::string_view text) {
        form_.SetRow(row);
        form_.SetColumn(column);
        form_.SetText(text);
        return form_.AcceptText();
    }

    // The item as text, "NULL" for null.
    std::string item(long row, std::string_view column) const {
        const rt::String s = form_.GetItemString(row, column);
        return s.is_null() ? "NULL" : s.str();
    }

    // The messages shown so far, each as "title: text".
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& c : dialogs_.calls())
            if (c.kind == "messagebox") out.push_back(c.title + ": " + c.text);
        return out;
    }

    int responses() const {
        int n = 0;
        for (const auto& c : dialogs_.calls()) n += c.kind == "response" ? 1 : 0;
        return n;
    }

    // The open windows of one class.
    template <class W>
    std::vector<W*> open_of() const {
        std::vector<W*> out;
        for (rt::Window* w : app_.open_windows())
            if (auto* x = dynamic_cast<W*>(w)) out.push_back(x);
        return out;
    }
};

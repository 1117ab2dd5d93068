// A host context over an in-memory database with the host's and the module's tables, scripted
// dialogs, a class registry with the hand-over stand-ins, a log of the statements sent to sqlca,
// and a form and list over one row buffer as the maintenance sheet holds them (the form the
// primary), with the form's item checks installed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sheets/lookups.h"
#include "support/handover_standins.h"
#include "support/module_db_fixture.h"

class SheetChecksTest : public ModuleDbTest {
protected:
    std::vector<std::string> log_;
    rt::dw::DataWindow form_{module_library()};
    rt::dw::DataWindow grid_{module_library()};

    void SetUp() override {
        ModuleDbTest::SetUp();
        if (HasFatalFailure()) return;
        support::register_handover_standins(registry_);
        sqlca_.set_statement_log([this](std::string_view s) { log_.emplace_back(s); });
    }

    void TearDown() override {
        sqlca_.set_statement_log({});
        ModuleDbTest::TearDown();
    }

    // Runs a statement with bound values and commits it, outside the statement log.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::Unlogged hide(log_);
        support::exec(sqlca_, sql, params);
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

// Maintenance sheets opened headless over the fixture database: the sheets' classes registered
// (with doubles for the report windows they hand over to), the module's data objects in the DataWindow
// library, and helpers that type into a DataWindow as a person would and seed the module's tables.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <string>

#include "framework/framework.h"
#include "runtime/ui/dw_control.h"
#include "sheets/sheets.h"
#include "sheets/w_base_browse_quov.h"
#include "sheets_fixture.h"
#include "support/handover_standins.h"

class BrowseTest : public SheetsTest {
protected:
    void SetUp() override {
        SheetsTest::SetUp();
        framework::register_classes(registry_);
        sheets::register_classes(registry_);
        support::register_handover_standins(registry_);  // the report windows sit above
        add_module_library_to_controls();
    }

    // Opens the browse sheet with `parm` as a window of its own, on a pinned 1024 × 768 screen.
    sheets::w_base_browse_quov* open_sheet(const rt::String& parm) {
        auto* w = new sheets::w_base_browse_quov();
        w->pin_screen_size(QSize(1024, 768));
        app_.message().set(rt::Parm(parm));
        EXPECT_EQ(rt::open_window(w, nullptr, nullptr, 0), 1);
        return w;
    }

    // Types `text` into a cell as a person does: the cell becomes current and the text is typed
    // over its content, leaving the edit pending (nothing accepts it).
    static void type(rt::DataWindowControl* dw, long row, const char* column, const std::string& text) {
        dw->SetRow(row);
        dw->SetColumn(column);
        auto* line = qobject_cast<QLineEdit*>(dw->edit_widget());
        if (line && !text.empty()) {
            line->selectAll();
            QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(text));
            QApplication::sendEvent(line, &key);
        } else {
            // A cell emptied, or one without an edit control: the text handed over as typed.
            dw->SetText(text);
        }
    }

    // Types into a cell and leaves it (the edit is accepted through the item-changed protocol).
    static void enter(rt::DataWindowControl* dw, long row, const char* column, const std::string& text) {
        type(dw, row, column, text);
        dw->AcceptText();
    }

    void goods(const char* item_no, const char* name) {
        exec(
            "INSERT INTO sp_t_item_info (item_no, item_name, item_size, item_unit) VALUES (?, ?, '500g', "
            "'袋')",
            {item_no, name});
    }
    void line(const rt::Value& sheet_no, const char* item_no, const rt::Value& approve_flag) {
        exec("INSERT INTO sp_t_yw_purchase_detail (sheet_no, item_no, approve_flag) VALUES (?, ?, ?)",
             {sheet_no, item_no, approve_flag});
    }

    std::string last_message() const {
        const auto m = messages();
        return m.empty() ? std::string() : m.back();
    }
};

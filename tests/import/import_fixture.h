// The import windows over an in-memory database holding the host's and the module's tables, with
// the module's data objects, scripted dialogs that also note what stood on screen when each
// message box came up, a log of the statements sent to sqlca (with the same note per statement),
// and a temporary current directory for the flag file.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dataobjects/dataobjects.h"
#include "host/host_context.h"
#include "host/host_schema.h"
#include "host/progress_display.h"
#include "import/import_classes.h"
#include "import/import_window.h"
#include "runtime/ini/ini.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/open.h"
#include "shell/module_ddl.h"
#include "support/events.h"
#include "support/module_database.h"

namespace import_test {

using Strings = std::vector<std::string>;

// What the user could see and do at one moment of an import.
struct Screen {
    bool progress_open = false;
    std::string progress_text;
    bool busy = false;           // the hour-glass pointer shows
    bool window_enabled = true;  // the import window takes input
    bool operator==(const Screen&) const = default;
};
inline void PrintTo(const Screen& s, std::ostream* os) {
    *os << "{progress " << (s.progress_open ? "open \"" + s.progress_text + "\"" : std::string("closed"))
        << (s.busy ? ", busy" : ", not busy")
        << (s.window_enabled ? ", window enabled}" : ", window disabled}");
}

// Scripted dialogs that also note the screen when a message box comes up.
class NotingDialogs final : public rt::Dialogs {
public:
    rt::ScriptedDialogs scripted;
    std::function<Screen()> screen;
    std::vector<Screen> at_message;
    // The answer to a yes/no question when no answer is queued: a deleting import asks before it
    // runs, and the tests of what an import does confirm it; the tests of the question queue
    // their own answers.
    int unqueued_question_answer = 1;

    int MessageBox(const std::string& title, const std::string& text, rt::Icon icon, rt::Buttons buttons,
                   int default_button) override {
        if (screen && buttons == rt::Buttons::OK) at_message.push_back(screen());
        if (buttons == rt::Buttons::YesNo && scripted.message_answers.empty())
            scripted.message_answers.push_back(unqueued_question_answer);
        return scripted.MessageBox(title, text, icon, buttons, default_button);
    }
    void Beep(int times) override { scripted.Beep(times); }
    std::optional<rt::FileChoice> GetFileOpenName(const std::string& title, const std::string& filter,
                                                  const std::string& folder) override {
        return scripted.GetFileOpenName(title, filter, folder);
    }
    std::optional<rt::FileChoice> GetFileSaveName(const std::string& title, const std::string& filter,
                                                  const std::string& suggested) override {
        return scripted.GetFileSaveName(title, filter, suggested);
    }
    bool PrintDialog(rt::PrintChoice& choice) override { return scripted.PrintDialog(choice); }
    void set_busy(bool busy) override {
        busy_depth += busy ? 1 : (busy_depth > 0 ? -1 : 0);
        scripted.set_busy(busy);
    }
    int busy_depth = 0;  // the busy pointer shows while above 0
    void run_response(rt::Window& w) override { scripted.run_response(w); }
    rt::MenuItem* choose_popup(rt::MenuItem& menu, QPoint global) override {
        return scripted.choose_popup(menu, global);
    }
};

inline rt::dw::Library module_library() {
    return dataobjects::library();
}

class ImportTest : public testing::Test {
protected:
    NotingDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};
    rt::Transaction sqlca_;
    std::unique_ptr<host::Context> host_;
    QTemporaryDir cwd_;
    std::filesystem::path saved_cwd_;
    QPointer<import_quov::import_window> window_;  // the window the screen notes look at
    Strings log_;                                  // statements sent by the window
    std::vector<Screen> at_statement_;             // the screen as each of them was sent

    void SetUp() override {
        rt::app().add_library(module_library());
        app_.make_current();
        import_quov::register_classes(registry_);
        ASSERT_NO_FATAL_FAILURE(support::open_module_database(sqlca_));
        host_ = std::make_unique<host::Context>(sqlca_, app_);
        host_->gvar.apptitle = "食品安全台账";
        ASSERT_TRUE(cwd_.isValid());
        saved_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(cwd_.path().toStdString());
        dialogs_.screen = [this] { return screen(); };
        sqlca_.set_statement_log([this](std::string_view s) {
            log_.emplace_back(s);
            at_statement_.push_back(screen());
        });
    }

    void TearDown() override {
        sqlca_.set_statement_log({});
        support::close_windows(app_);
        std::filesystem::current_path(saved_cwd_);
    }

    static void flush() { support::flush_events(); }

    Screen screen() const {
        Screen s;
        if (const host::ProgressDisplay* p = host_->gfunc.progress_display()) {
            s.progress_open = true;
            s.progress_text = p->text().toStdString();
        }
        s.busy = dialogs_.busy_depth > 0;
        s.window_enabled = !window_ || window_->isEnabled();
        return s;
    }

    // Opens an import window by its class name, as the menu or an outside caller does.
    import_quov::import_window* open(std::string_view cls) {
        QPointer<rt::Window> w;
        if (rt::Open(w, cls) != 1) return nullptr;
        window_ = dynamic_cast<import_quov::import_window*>(w.data());
        clear();
        return window_.data();
    }

    void clear() {
        log_.clear();
        at_statement_.clear();
        dialogs_.scripted.clear();
        dialogs_.at_message.clear();
    }

    // Runs a statement with bound values and commits it, outside the log.
    void exec(std::string_view sql, std::initializer_list<rt::Value> params = {}) {
        support::Unlogged hide(log_);
        support::Unlogged hide_screens(at_statement_);
        support::exec(sqlca_, sql, params);
    }

    // Makes every DELETE of a ledger table's rows fail: a row of another table refers to one of
    // them, and the connection enforces the reference.
    void guard_rows(const char* table, const char* key, const rt::Value& value) {
        const std::string guard = std::string("guard_") + table;
        exec("PRAGMA foreign_keys = ON");
        exec("CREATE TABLE " + guard + " (ref_key varchar(20) REFERENCES " + table + " (" + key + "))");
        exec("INSERT INTO " + guard + " VALUES (?)", {value});
    }

    // Every row of a query, its columns joined by '|' ("NULL" for null), outside the log.
    Strings rows(std::string_view sql) {
        support::Unlogged hide(log_);
        support::Unlogged hide_screens(at_statement_);
        return support::rows(sqlca_, sql);
    }

    // The messages shown so far, each as "title: text"; questions are left out.
    Strings messages() const {
        Strings out;
        for (const auto& c : dialogs_.scripted.calls())
            if (c.kind == "messagebox" && c.buttons == rt::Buttons::OK)
                out.push_back(c.title + ": " + c.text);
        return out;
    }

    // The questions asked so far, each as "title: text (default button): answer".
    Strings questions() const {
        Strings out;
        for (const auto& c : dialogs_.scripted.calls())
            if (c.kind == "messagebox" && c.buttons != rt::Buttons::OK)
                out.push_back(c.title + ": " + c.text + " (" + std::to_string(c.default_button) +
                              "): " + std::to_string(c.answer));
        return out;
    }

    // The import flags in pavrix.INI of the current directory, "key=value" for each key present.
    static Strings flags() {
        const std::string file = (std::filesystem::current_path() / "pavrix.INI").string();
        Strings out;
        for (const char* key : {"quov_item", "quov_in", "quov_sup"}) {
            const rt::String v = rt::ProfileString(file, "app_env", key, "(none)");
            if (v.str() != "(none)") out.push_back(std::string(key) + "=" + v.str());
        }
        return out;
    }
};

}  // namespace import_test

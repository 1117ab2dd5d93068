// The window base classes on test heirs: tracking limits, keys, the edition code, the dialog's
// size, help, the small DataWindow functions, export under the export right, the full-screen form
// and the frame's sheet counter.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/w_master_qv.h"
#include "framework/w_response_qv.h"
#include "framework/w_sheet_qv.h"
#include "framework_fixture.h"
#include "host/sys_w_login.h"
#include "runtime/dw/data/datawindow.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/open.h"
#include "runtime/value/units.h"

namespace {

using Strings = std::vector<std::string>;

// A root heir that may replace ue_close, and sees which help is asked for.
class test_root : public framework::w_master_qv {
public:
    // When true, the override logs the call but skips the root's ue_close, so the window stays
    // open and the test must close it itself.
    bool replace_close = false;
    // Records each ue_close call in order, so a test can tell whether the close ran even when the
    // root then closes the window.
    Strings log;
    void ue_close() override {
        log.push_back("ue_close");
        if (!replace_close) w_master_qv::ue_close();
    }
};

// The dialog opens at 1200 by 800 layout units, and its Tag is the key the Shift+F1 help case
// expects.
class test_dialog : public framework::w_response_qv {
public:
    // help_ is dereferenced by new_winhelp, so it must point to a HelpLog that outlives the dialog
    // whenever help is asked for.
    explicit test_dialog(HelpLog* help = nullptr) : help_(help) {
        Width = 1200;
        Height = 800;
        Tag = rt::String("对话框帮助");
    }

protected:
    // Routes every help request into the test's HelpLog, so a case can compare the calls made.
    std::unique_ptr<nvo_winhelp> new_winhelp() override { return std::make_unique<RecordingHelp>(*help_); }

private:
    HelpLog* help_;
};

// The sheet's Title is the function name that the export tests grant or refuse in sa_t_oper_grant,
// and it appears in the refusal message.
class test_sheet : public framework::w_sheet_qv {
public:
    explicit test_sheet(HelpLog* help = nullptr) : help_(help) {
        Title = rt::String("商品证件");
        Tag = rt::String("报表帮助");
        // dw_1 and cb_1 are the two focus targets: the export acts only when the list has the
        // focus.
        dw_1 = new rt::DataWindowControl(this, "dw_1");
        dw_1->place(10, 10, 1500, 600);
        dw_1->SetDataObject("find_sample_list");
        cb_1 = new rt::CommandButton(this, "cb_1");
        cb_1->place(10, 700, 300, 96);
    }
    rt::DataWindowControl* dw_1;
    rt::CommandButton* cb_1;

protected:
    std::unique_ptr<nvo_winhelp> new_winhelp() override { return std::make_unique<RecordingHelp>(*help_); }

private:
    HelpLog* help_;
};

class WindowClassesTest : public FrameworkTest {
protected:
    // Opens any window heir, expects open_window to report 1 and hands the same pointer back so a
    // test can open and keep it in one line.
    template <class W>
    W* open(W* w) {
        EXPECT_EQ(rt::open_window(w, nullptr, nullptr, 0), 1);
        return w;
    }
    // The key handlers read the held-key state rather than their key argument, so this clears that
    // state and then presses exactly the given keys.
    void press(const std::vector<rt::KeyCode>& keys) {
        app_.keys().clear();
        for (rt::KeyCode k : keys) app_.keys().press(k);
    }
};

// Each assignment to a tracking limit must reach the outer widget at once, and a limit of zero or
// less means none: a minimum of 0 and a maximum of QWIDGETSIZE_MAX. For example, "smallest only"
// gives a minimum of px_x_round(2500) by px_y_round(1500) and leaves the maximum unbounded.
TEST_F(WindowClassesTest, TrackingLimitsFollowEachAssignmentOnTheirOwnAxis) {
    struct Case {
        const char* name;
        long minw, minh, maxw, maxh;
    };
    const Case cases[] = {
        {"no limits", 0, 0, 0, 0},
        {"largest only, as a dialog sets them", 0, 0, 2000, 1100},
        {"negative limits are no limits", -5, -1, -100, -1},
        {"smallest only", 2500, 1500, 0, 0},
        {"all four", 1000, 600, 3000, 2000},
    };
    // One window serves all cases, so each case also checks that a limit set by the case before it
    // is cleared; for example, the negative case must undo the 2000 by 1100 maximum.
    auto* w = open(new test_root());
    // Expected pixels use the same rounding conversion from layout units that the window is
    // expected to use.
    const rt::Units u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w->il_minw = c.minw;
        w->il_minh = c.minh;
        w->il_maxw = c.maxw;
        w->il_maxh = c.maxh;
        const QSize min = w->outer()->minimumSize();
        const QSize max = w->outer()->maximumSize();
        EXPECT_EQ(min.width(), c.minw > 0 ? u.px_x_round(c.minw) : 0);
        EXPECT_EQ(min.height(), c.minh > 0 ? u.px_y_round(c.minh) : 0);
        EXPECT_EQ(max.width(), c.maxw > 0 ? u.px_x_round(c.maxw) : QWIDGETSIZE_MAX);
        EXPECT_EQ(max.height(), c.maxh > 0 ? u.px_y_round(c.maxh) : QWIDGETSIZE_MAX);
    }
}

// Only a held Escape runs ue_close. The heir's override always runs, and only the root's version
// closes the window.
TEST_F(WindowClassesTest, EscapeRunsTheHeirsCloseAndTheRootsClosesTheWindow) {
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced ue_close" : "root ue_close");
        auto* w = new test_root();
        w->replace_close = replaced;
        QPointer<test_root> guard(open(w));
        // The key argument is not what counts: the key state is.
        press({});
        // The key argument names Escape but nothing is held, so no close may run.
        w->key(rt::KeyCode::Escape, 0);
        EXPECT_TRUE(w->log.empty());
        press({rt::KeyCode::Escape});
        // Escape is held while the argument is None, so the close must run exactly once.
        w->key(rt::KeyCode::None, 0);
        EXPECT_EQ(w->log, Strings{"ue_close"});
        EXPECT_EQ(w->is_open(), replaced);
        // A replaced close leaves the window open, so it is closed here and the next case starts
        // clean.
        if (replaced) rt::Close(w);
    }
}

// F12 must open sys_w_login as a response window with StringParm "2", and it must not open a
// second one while the first is still open.
TEST_F(WindowClassesTest, F12OpensTheSignInWithTwoUnlessItIsOpen) {
    auto* w = open(new test_root());
    std::vector<std::string> opened;
    // The driver runs while the sign-in window is open, so the F12 pressed inside it tests the
    // "already open" path; count_calls("response") staying at 1 proves no second window opened.
    dialogs_.response_drivers.push_back([&](rt::Window& login) {
        opened.push_back(std::string(login.ClassName()) + ":" + app_.message().StringParm.str());
        // While the sign-in window is open F12 opens no second one.
        press({rt::KeyCode::F12});
        w->key(rt::KeyCode::F12, 0);
    });
    press({rt::KeyCode::F12});
    w->key(rt::KeyCode::F12, 0);
    EXPECT_EQ(opened, Strings{"sys_w_login:2"});
    EXPECT_EQ(count_calls("response"), 1);
    EXPECT_TRUE(w->is_open());
}

// The edition is read from the DataBase_Version row of sys_t_system when the window opens. For
// example, "  ABCDEFGHIJK  " trimmed gives "ABCDEFGHIJK", its characters 7 to 9 are "GHI", and the
// result is lowercased to "ghi". A shorter text gives what is there, and a null value or no row
// gives "".
TEST_F(WindowClassesTest, OpenReadsCharactersSevenToNineOfTheEdition) {
    struct Case {
        const char* name;
        std::optional<rt::Value> stored;  // nullopt: no row
        const char* is_ver;
    };
    const Case cases[] = {
        {"eleven capitals with blanks", rt::Value("  ABCDEFGHIJK  "), "ghi"},
        {"eight characters", rt::Value("abcdefGH"), "gh"},
        {"six characters", rt::Value("ABCDEF"), ""},
        {"a null value", rt::Value::null(rt::ValueType::String), ""},
        {"no row", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied for each case, so only that case's row, or none, can be read.
        exec("delete from sys_t_system");
        if (c.stored)
            exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('DataBase_Version', ?)",
                 {*c.stored});
        auto* w = open(new test_root());
        EXPECT_EQ(w->is_ver, rt::String(c.is_ver));
        // A sheet extends the root's open and reads it too; a dialog replaces it and does not.
        auto* s = open(new test_sheet());
        EXPECT_EQ(s->is_ver, rt::String(c.is_ver));
        rt::Close(w);
        rt::Close(s);
    }
    // The dialog case stores a value that would give "ghi", so an empty is_ver shows the response
    // window does not read it.
    exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('DataBase_Version', 'ABCDEFGHIJK')");
    // "unread" makes the check fail if the driver never ran, instead of matching a default empty
    // string.
    rt::String dialog_ver = "unread";
    dialogs_.response_drivers.push_back(
        [&](rt::Window& d) { dialog_ver = dynamic_cast<test_dialog&>(d).is_ver; });
    open(new test_dialog());
    EXPECT_EQ(dialog_ver, rt::String(""));
}

// A dialog stores its opening size as its largest size and snaps any later Width or Height back to
// the stored values. Setting Width to 1500 leaves 1200 by 800; after the heir stores 1000 by 700,
// setting Width to 1100 gives 1000 by 700 on both axes.
TEST_F(WindowClassesTest, ADialogKeepsItsOpeningSize) {
    long maxw = 0, maxh = 0;
    std::vector<std::pair<long, long>> after;
    dialogs_.response_drivers.push_back([&](rt::Window& w) {
        auto& d = dynamic_cast<test_dialog&>(w);
        maxw = d.il_maxw;
        maxh = d.il_maxh;
        d.Width = 1500;
        after.emplace_back(d.Width, d.Height);
        d.Height = 500;
        after.emplace_back(d.Width, d.Height);
        // An heir that stores other sizes is snapped back to those.
        d.il_maxw = 1000;
        d.il_maxh = 700;
        d.Width = 1100;
        after.emplace_back(d.Width, d.Height);
    });
    open(new test_dialog());
    // Sizes read back in the layout units they were set in.
    EXPECT_EQ(maxw, 1200);
    EXPECT_EQ(maxh, 800);
    const std::vector<std::pair<long, long>> expected = {{1200, 800}, {1200, 800}, {1000, 700}};
    EXPECT_EQ(after, expected);
}

// F1 asks for help by the keys held down. Shift wins and asks for the window's Tag as key, Ctrl
// alone asks for "finder" and F1 alone asks for "contents". Without a held F1 nothing is asked,
// even though the key argument is F1.
TEST_F(WindowClassesTest, F1AskesForHelpByTheKeysHeldDown) {
    struct Case {
        const char* name;
        std::vector<rt::KeyCode> keys;
        Strings help;
    };
    const std::vector<Case> cases = {
        {"F1 alone", {rt::KeyCode::F1}, {"contents"}},
        {"F1 and Ctrl", {rt::KeyCode::F1, rt::KeyCode::Control}, {"finder"}},
        {"F1 and Shift: the window's Tag", {rt::KeyCode::F1, rt::KeyCode::Shift}, {"key:TAG"}},
        {"Shift wins over Ctrl", {rt::KeyCode::F1, rt::KeyCode::Shift, rt::KeyCode::Control}, {"key:TAG"}},
        {"Shift without F1", {rt::KeyCode::Shift}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TAG is a placeholder, replaced here by each window's own Tag, so one case list serves
        // both the sheet and the dialog.
        Strings expected_sheet, expected_dialog;
        for (const std::string& h : c.help) {
            expected_sheet.push_back(h == "key:TAG" ? "key:报表帮助" : h);
            expected_dialog.push_back(h == "key:TAG" ? "key:对话框帮助" : h);
        }
        // A fresh HelpLog for each case keeps calls from building up across cases.
        HelpLog sheet_help;
        auto* s = open(new test_sheet(&sheet_help));
        press(c.keys);
        s->key(rt::KeyCode::F1, 0);
        EXPECT_EQ(sheet_help.calls, expected_sheet);
        rt::Close(s);

        HelpLog dialog_help;
        // The dialog is modal, so its keys are pressed and F1 sent from the driver while it is
        // open.
        dialogs_.response_drivers.push_back([&](rt::Window& d) {
            press(c.keys);
            d.key(rt::KeyCode::F1, 0);
        });
        open(new test_dialog(&dialog_help));
        EXPECT_EQ(dialog_help.calls, expected_dialog);
    }
}

// wf_closecheck reports 1 when the DataWindow has modified or deleted rows pending, and 0
// otherwise.
TEST_F(WindowClassesTest, CloseCheckAndItemAccess) {
    framework::w_response_qv d;
    rt::dw::DataWindow dw(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "find_sample_list") return std::string(kSampleList);
        return std::nullopt;
    }));
    ASSERT_EQ(dw.SetDataObject("find_sample_list"), 1);
    // Three rows are appended, and ResetUpdate makes the current contents the unchanged baseline
    // for the later checks.
    for (int i = 0; i < 3; ++i) dw.InsertRow(0);
    dw.SetItem(1, "item_name", rt::Value("牛奶"));
    dw.ResetUpdate();
    EXPECT_EQ(d.wf_closecheck(dw), 0);

    // Item access: empty texts write nothing, reads never give null.
    EXPECT_EQ(d.wf_dwdata_set(dw, 1, "item_name", rt::String("")), 1);
    EXPECT_EQ(d.wf_dwdata_set(dw, 1, "item_name", rt::String()), 1);
    EXPECT_EQ(dw.GetItemString(1, "item_name"), rt::String("牛奶"));
    EXPECT_EQ(d.wf_closecheck(dw), 0);
    EXPECT_EQ(d.wf_dwdata_get(dw, 1, "item_name"), rt::String("牛奶"));
    // A null item, row 0 and an empty column name each read as "", never as null.
    EXPECT_EQ(d.wf_dwdata_get(dw, 2, "item_name"), rt::String(""));
    EXPECT_EQ(d.wf_dwdata_get(dw, 0, "item_name"), rt::String(""));
    EXPECT_EQ(d.wf_dwdata_get(dw, 1, ""), rt::String(""));

    EXPECT_EQ(d.wf_dwdata_set(dw, 2, "item_name", rt::String("面包")), 1);
    EXPECT_EQ(d.wf_dwdata_set(dw, 3, "qty", rt::String("2")), 1);
    EXPECT_EQ(dw.GetItemString(3, "qty"), rt::String("2"));
    // Rows 2 and 3 were changed, so there is something to save.
    EXPECT_EQ(d.wf_closecheck(dw), 1);  // two modified rows

    dw.ResetUpdate();
    // After the baseline is reset, the one deleted row is enough for closecheck to report 1.
    dw.DeleteRow(3);
    EXPECT_EQ(d.wf_closecheck(dw), 1);  // one deleted row
    dw.ResetUpdate();

    // A pending edit the DataWindow refuses: no change is reported.
    dw.events().itemchanged = [](long, const std::string&, const std::string&) { return 1; };
    dw.SetRow(1);
    dw.SetColumn("item_name");
    dw.SetText("酸奶");
    EXPECT_EQ(d.wf_closecheck(dw), 0);
}

// The ninth character of the grant string decides the export right: '0' refuses with a message and
// '1' allows. Only an allowed export resets the current folder to appdir, and only a focused list
// opens the save dialog.
TEST_F(WindowClassesTest, ExportNeedsTheRightAndResetsTheCurrentFolderOnlyWhenAllowed) {
    QTemporaryDir appdir, elsewhere;
    host_->gvar.appdir = appdir.path().toStdString();
    host_->gvar.operinfo.operid = "1001";
    host_->gvar.operinfo.operrole = "店员";
    struct Case {
        const char* name;
        const char* grant;
        const char* event;
        bool focus_on_list;
        int save_dialogs;
        bool folder_reset;
        Strings messages;
    };
    const Case cases[] = {
        {"Save As refused",
         "111111110",
         "ue_dw_saveas",
         true,
         0,
         false,
         {"对不起，你没有[商品证件]导出的权限!"}},
        {"Excel refused",
         "111111110",
         "ue_dw_to_excel",
         true,
         0,
         false,
         {"对不起，你没有[商品证件]导出的权限!"}},
        {"Save As of the focused list", "111111111", "ue_dw_saveas", true, 1, true, {}},
        {"Excel of the focused list", "111111111", "ue_dw_to_excel", true, 1, true, {}},
        {"a button has the focus: nothing exported", "111111111", "ue_dw_saveas", false, 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("delete from sa_t_oper_grant");
        exec("insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('1001', '商品证件', ?)",
             {c.grant});
        auto* s = open(new test_sheet());
        // The sheet is made active before focus is set, so each case differs only in which control
        // was focused.
        s->activateWindow();
        QApplication::setActiveWindow(s);
        if (c.focus_on_list)
            s->dw_1->SetFocus();
        else
            s->cb_1->SetFocus();
        // The current folder is moved away from appdir so that a reset can be seen.
        QDir::setCurrent(elsewhere.path());
        // Clearing the dialog record lets count_calls and messages see only this case.
        dialogs_.clear();
        s->TriggerEvent(c.event);
        EXPECT_EQ(count_calls("save"), c.save_dialogs);
        // In the button case the folder is still reset although nothing is exported: the reset
        // follows the right, not the focus.
        EXPECT_EQ(QDir::currentPath(), c.folder_reset ? QDir(appdir.path()).absolutePath()
                                                      : QDir(elsewhere.path()).absolutePath());
        EXPECT_EQ(messages(), c.messages);
        rt::Close(s);
    }
}

// A Save As of the focused list that cannot write its file tells the clerk which file and why,
// under the program's title; a cancelled file dialog tells nothing, nor does a Save As that wrote.
TEST_F(WindowClassesTest, ASaveAsThatFailsTellsWhy) {
    QTemporaryDir appdir;
    host_->gvar.appdir = appdir.path().toStdString();
    host_->gvar.operinfo.operid = "1001";
    exec(
        "insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('1001', '商品证件', "
        "'111111111')");
    // The folders in this path are never created, so writing the file must fail with "文件夹不存在".
    const std::string missing = appdir.filePath(QStringLiteral("no/such/folder/证件.csv")).toStdString();
    const std::string written = appdir.filePath(QStringLiteral("证件.csv")).toStdString();
    struct Case {
        const char* name;
        // nullopt stands for a cancelled file dialog.
        std::optional<rt::FileChoice> answer;
        Strings messages;
    };
    const Case cases[] = {
        {"a missing folder",
         rt::FileChoice{missing, "证件.csv"},
         {host_->gvar.apptitle.str() + "|无法写入文件：" + missing + "：\n文件夹不存在"}},
        {"cancelled", std::nullopt, {}},
        {"written", rt::FileChoice{written, "证件.csv"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = open(new test_sheet());
        s->activateWindow();
        QApplication::setActiveWindow(s);
        s->dw_1->SetFocus();
        dialogs_.clear();
        dialogs_.file_answers.push_back(c.answer);
        s->TriggerEvent("ue_dw_saveas");
        EXPECT_EQ(count_calls("save"), 1);
        EXPECT_EQ(titled_messages(), c.messages);
        // Any message shown on failure must carry the stop-sign icon.
        for (const auto& call : dialogs_.calls()) {
            if (call.kind == "messagebox") {
                EXPECT_EQ(call.icon, rt::Icon::StopSign);
            }
        }
        rt::Close(s);
    }
    // Confirms that the "written" case really produced its file.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(written)));
}

// With gvar.fullscreen set, wf_fullscreen_sheet clears the system-menu style bit and maximizes the
// sheet; otherwise it leaves both alone.
TEST_F(WindowClassesTest, FullScreenFormOnlyWhenTheHostAsksForIt) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full screen" : "normal");
        host_->gvar.fullscreen = full;
        auto* s = open(new test_sheet());
        s->wf_fullscreen_sheet();
        const long style = host_->gefunc.getwindowlong(s->outer(), pub_u_external_func::kStyleIndex);
        EXPECT_EQ((style & pub_u_external_func::kSysMenu) != 0, !full);
        EXPECT_EQ(s->WindowState() == rt::WindowState::Maximized, full);
        // Asked again, the bit stays cleared (it is cleared, never subtracted).
        s->wf_fullscreen_sheet();
        const long again = host_->gefunc.getwindowlong(s->outer(), pub_u_external_func::kStyleIndex);
        EXPECT_EQ(again, style);
        rt::Close(s);
    }
}

// Opening sheets does not raise the frame's counter, which stays at the 3 set by wf_sheetcount.
// Each close that returns 1 lowers it by one, and a second Close of the same sheet returns -1 and
// leaves the counter as it was.
TEST_F(WindowClassesTest, EachClosedSheetCountsOnceAndNeverRefusesTheClose) {
    host_->main_frame.wf_sheetcount(3);
    auto* a = open(new test_sheet());
    auto* b = open(new test_sheet());
    EXPECT_EQ(host_->main_frame.sheet_count(), 3);
    EXPECT_EQ(rt::Close(a), 1);
    EXPECT_EQ(host_->main_frame.sheet_count(), 2);
    EXPECT_EQ(rt::Close(b), 1);
    EXPECT_EQ(host_->main_frame.sheet_count(), 1);
    EXPECT_EQ(rt::Close(b), -1);  // closed already: not counted again
    EXPECT_EQ(host_->main_frame.sheet_count(), 1);
}

}  // namespace

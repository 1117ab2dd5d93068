// The host's report panes, splitter and the layout designer's property dialog.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <optional>

#include "host/pub_w_layout_designer_option.h"
#include "host/u_st_hpanel.h"
#include "host/uo_cb.h"
#include "host/uo_dw_panes.h"
#include "runtime/dw/model/definition.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/value/units.h"

namespace {

// One grid definition served under two library names, with five objects: two header texts, the
// hidden compute zelmo_no and two columns. The object-list test expects that count of five and
// expects zelmo_no at index 3.
constexpr const char* kGrid = R"srd(release 10;
datawindow(units=0 processing=1 color=255 )
header(height=72 color="536870912" )
detail(height=76 color="536870912" )
table(column=(type=char(20) name=code dbname="code" )
 column=(type=char(20) name=name dbname="name" ) )
text(band=header text="编码" x="180" y="8" height="56" width="200" name=code_t )
text(band=header text="名称" x="390" y="8" height="56" width="200" name=name_t )
compute(band=detail expression="getrow()" x="9" y="4" height="64" width="160" name=zelmo_no visible="0" )
column(band=detail id=1 x="180" y="4" height="64" width="200" tabsequence=10 name=code )
column(band=detail id=2 x="390" y="4" height="64" width="200" tabsequence=20 name=name )
)srd";

void add_library() {
    // The lookup returns this same grid text for both "pane_grid" and "pane_head", and nullopt for
    // any other name, so only those two DataObject values resolve.
    rt::app().add_library(rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        if (name == "pane_grid" || name == "pane_head") return std::string(kGrid);
        return std::nullopt;
    }));
}

// The splitter sits between the upper pane (ending at y 310) and the lower pane (starting at y
// 400), so dragging it can trade height between them.
class pane_window : public rt::Response {
public:
    pane_window() {
        Width = 2000;
        Height = 1600;
        upper = new uo_dw_view_ff(this, "upper");
        upper->place(10, 10, 1800, 300);
        splitter = new u_st_hpanel(this, "splitter");
        splitter->place(10, 320, 407, 40);
        lower = new uo_dw_input_gr(this, "lower");
        lower->place(10, 400, 1800, 1000);
    }
    uo_dw_view_ff* upper;
    u_st_hpanel* splitter;
    uo_dw_input_gr* lower;
};

// app_ is declared after dialogs_ and registry_ because it is built from them, and members are
// constructed in declaration order.
class ReportPanesTest : public testing::Test {
protected:
    rt::ScriptedDialogs dialogs_;
    rt::ClassRegistry registry_;
    rt::AppContext app_{dialogs_, registry_};

    void SetUp() override {
        app_.make_current();
        add_library();
    }
    // Runs `body` while a window with the two panes and the splitter is open.
    void with_window(const std::function<void(pane_window&)>& body) {
        auto* w = new pane_window();
        dialogs_.response_drivers.push_back([&](rt::Window&) { body(*w); });
        rt::open_window(w, nullptr, nullptr, 0);
    }
    // Only a press is sent, with no release, through sendEvent, so the pane handles it before the
    // next line runs.
    static void key(QWidget* target, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
};

TEST_F(ReportPanesTest, KeysRaiseUeDwkeyAndEnterTabAndEnterMovesToTheNextColumn) {
    with_window([&](pane_window& w) {
        w.lower->DataObject = "pane_grid";
        w.lower->InsertRow(0);
        w.lower->SetColumn(1);
        std::vector<std::string> seen;
        w.lower->extend_event("ue_dwkey", [&] {
            seen.push_back("dwkey " + std::to_string(static_cast<int>(w.lower->event_args().key)));
            return 0L;
        });
        w.lower->extend_event("ue_enter_tab", [&] {
            seen.push_back("enter_tab");
            return 0L;
        });
        // Without an open editor the key goes to the pane itself; the target is fetched again
        // below because the current column has changed by then.
        QWidget* target = w.lower->edit_widget() ? w.lower->edit_widget() : static_cast<QWidget*>(w.lower);
        key(target, Qt::Key_Down);
        key(target, Qt::Key_Return);
        // Down raises only ue_dwkey, while Return raises ue_dwkey first and then ue_enter_tab.
        EXPECT_EQ(seen, (std::vector<std::string>{"dwkey 40", "dwkey 13", "enter_tab"}));
        EXPECT_EQ(w.lower->GetColumn(), 2) << "Enter moves on as Tab does";
        // A window that replaces the handler keeps the pane from acting.
        w.lower->declare_event("ue_enter_tab", [] { return 1L; });
        w.lower->SetColumn(1);
        target = w.lower->edit_widget() ? w.lower->edit_widget() : static_cast<QWidget*>(w.lower);
        key(target, Qt::Key_Return);
        EXPECT_EQ(w.lower->GetColumn(), 1);
    });
}

TEST_F(ReportPanesTest, ObjectListRowNumbersAndSheetColours) {
    with_window([&](pane_window& w) {
        w.lower->DataObject = "pane_grid";
        w.lower->uf_getobjects();
        EXPECT_EQ(w.lower->ii_obj_count, 5);
        EXPECT_EQ(w.lower->is_objects[3], "zelmo_no");
        // With false, grid lines stay at "1" and zelmo_no stays hidden; with (true, true),
        // numbering shows and grid lines turn off.
        w.lower->uf_lineno(false);
        EXPECT_EQ(w.lower->Describe("datawindow.grid.lines"), "1");
        EXPECT_EQ(w.lower->Describe("zelmo_no.visible"), "0");
        w.lower->uf_lineno(true, true);
        EXPECT_EQ(w.lower->Describe("datawindow.grid.lines"), "0");
        EXPECT_EQ(w.lower->Describe("zelmo_no.visible"), "1");
        w.lower->uf_dwcolor_sheet();
        EXPECT_EQ(w.lower->Describe("datawindow.color"), "16777215");
        std::vector<std::string> log;
        // Each change is logged under its kind, so a plain Modify and a ModifyLayout can be told
        // apart.
        w.lower->set_modify_log([&](std::string_view kind, std::string_view text) {
            log.push_back(std::string(kind) + ": " + std::string(text));
        });
        w.lower->Modify("code.x='200'");
        w.lower->ModifyLayout("code.y='8'");
        EXPECT_EQ(log, (std::vector<std::string>{"modify: code.x='200'", "layout: code.y='8'"}));
    });
}

TEST_F(ReportPanesTest, SplitterDraggedMovesTheBoundaryAndShowsOnlyForATitleBlockOfItsOwn) {
    with_window([&](pane_window& w) {
        w.lower->DataObject = "pane_grid";
        w.upper->DataObject = "pane_grid";
        // Both panes show the same object, so registering hides the upper pane and the splitter.
        w.splitter->uf_register(&w, w.upper, w.lower, 5, 100);
        EXPECT_FALSE(w.upper->Visible) << "the same object in both panes";
        EXPECT_FALSE(w.splitter->Visible);

        // A title block of its own.
        w.splitter->Visible = true;
        w.upper->DataObject = "pane_head";
        w.splitter->uf_register(&w, w.upper, w.lower, 5, 100);
        EXPECT_TRUE(w.upper->Visible);
        EXPECT_TRUE(w.splitter->Visible);
        // The lower pane's bottom edge is saved to prove that the drag moves only the boundary
        // between the panes.
        const long bottom = w.lower->Y + w.lower->Height;
        const long height = w.upper->Height;
        // Dragged down by 20 pixels with the mouse.
        const QPoint at(10, 5);
        // The global position is the local one plus the splitter's origin, so a press at (10,5), a
        // move of 10 and a release at 20 add up to a 20-pixel drag downward.
        const QPoint origin = w.splitter->mapToGlobal(QPoint(0, 0));  // the mouse stays where it is
        auto send = [&](QEvent::Type type, QPoint p) {
            QMouseEvent e(
                type, QPointF(p), QPointF(origin + p), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                Qt::NoModifier);
            QCoreApplication::sendEvent(w.splitter, &e);
        };
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseMove, at + QPoint(0, 10));
        send(QEvent::MouseButtonRelease, at + QPoint(0, 20));
        // The pixels are converted to y units, with room for rounding; for example, 20 pixels add
        // their rounded unit height to the upper pane.
        EXPECT_NEAR(w.upper->Height, height + rt::Units().units_y_round(20), 4);
        EXPECT_NEAR(w.lower->Y + w.lower->Height, bottom, 2);
        // Never below the upper pane's least height.
        w.splitter->uf_move(-5000);
        EXPECT_NEAR(w.upper->Height, 100, 4);
    });
}

// A designer as the property dialog sees it.
class option_target : public QObject, public layout_designer_target {
public:
    pub_s_dwobject record;
    int applied = 0;
    pub_s_dwobject& option_object() override { return record; }
    void wf_set_property() override { ++applied; }
};

TEST_F(ReportPanesTest, PropertyDialogEditsTheRecordAndAppliesOnlyOnOk) {
    option_target target;
    // y is the third field, "10", and sle_fields[2] is its edit box.
    target.record = {"0", "20", "10", "200", "56", "宋体", "-9", "0", "code_t", nullptr};
    // Cancel runs first on the same target, so the OK run starts with y still "10" and applied
    // still 0.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        dialogs_.response_drivers.push_back([ok](rt::Window& w) {
            auto& d = dynamic_cast<pub_w_layout_designer_option&>(w);
            EXPECT_EQ(d.st_object->Text().str(), "code_t");
            d.sle_fields[2]->Text = "99";
            (ok ? static_cast<rt::CommandButton*>(d.cb_ok) : d.cb_cancel)->TriggerEvent("clicked");
        });
        QPointer<pub_w_layout_designer_option> w;
        // The QPointer starts null, and the target is passed to the dialog as its parm.
        rt::OpenWithParm(w, rt::PowerObjectRef(static_cast<QObject*>(&target)));
        EXPECT_EQ(target.applied, ok ? 1 : 0);
        EXPECT_EQ(target.record.y, ok ? "99" : "10");
    }
}

}  // namespace

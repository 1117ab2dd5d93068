// Editing in the designer: design mode and colours, selection and its mark, the arrow keys, undo,
// the property dialog, and the mouse on the panes.
#include "host/pub_w_layout_designer_option.h"
#include "layout_designer_fixture.h"
#include "runtime/ui/controls.h"
#include "runtime/value/units.h"
#include "support/platform.h"

namespace {

// For each of the three report types passed as the fifth part of the parameter, checks the colour
// both panes get and which objects are made movable, resizable or given the hand pointer.
TEST_F(LayoutDesignerTest, DesignModeAndPaneColoursByReportType) {
    struct Case {
        const char* type;
        const char* back;
    };
    // Each case pairs a report type with the string that datawindow.color must read back in both
    // panes; the last two types expect the same value.
    const Case cases[] = {{"单据", "15793151"}, {"报表", "16777215"}, {"档案", "16777215"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // run opens the designer and calls the lambda while the window is open, so each Describe
        // reads the live panes.
        run(parm("lay_head", "lay_body", "默认", c.type), [&](Designer& d) {
            EXPECT_EQ(d.dw_1->Describe("datawindow.color"), c.back);
            EXPECT_EQ(d.dw_2->Describe("datawindow.color"), c.back);
            EXPECT_EQ(d.dw_1->Describe("datawindow.summary.color"), "12632256");
            EXPECT_EQ(d.dw_1->Describe("datawindow.detail.height"), "1200");
            EXPECT_EQ(d.dw_1->Describe("sheet_no.moveable"), "1");
            // memo has visible="0" in the title block definition, so design mode does not touch
            // it.
            EXPECT_EQ(d.dw_1->Describe("memo.moveable"), "0") << "hidden objects are left alone";
            // lay_body is processing=1, a grid, so its objects stay fixed and get the hand pointer
            // instead of being made movable.
            EXPECT_EQ(d.dw_2->Describe("item_no.moveable"), "0") << "a grid's objects are not dragged";
            EXPECT_EQ(d.dw_2->Describe("item_no.resizeable"), "0");
            EXPECT_EQ(d.dw_2->Describe("item_no.pointer"), "bitmap\\hand.cur");
            // Both buttons start disabled; clicking an object enables them, as the next test
            // shows.
            EXPECT_FALSE(d.cb_undo->Enabled);
            EXPECT_FALSE(d.cb_option->Enabled);
        });
        // The expected design-mode Modify for the upper pane covers every title block object
        // except the hidden memo, in definition order, each with Moveable, the select pointer and
        // Resizeable.
        const std::vector<std::string> design = {
            "t_title.Moveable=1 t_title.Pointer='bitmap\\select.cur' t_title.Resizeable='1' "
            "t_title2.Moveable=1 t_title2.Pointer='bitmap\\select.cur' t_title2.Resizeable='1' "
            "sheet_no_t.Moveable=1 sheet_no_t.Pointer='bitmap\\select.cur' sheet_no_t.Resizeable='1' "
            "sheet_no.Moveable=1 sheet_no.Pointer='bitmap\\select.cur' sheet_no.Resizeable='1' "
            "supcust_no_t.Moveable=1 supcust_no_t.Pointer='bitmap\\select.cur' supcust_no_t.Resizeable='1' "
            "supcust_no.Moveable=1 supcust_no.Pointer='bitmap\\select.cur' supcust_no.Resizeable='1' "
            "t_branch_t.Moveable=1 t_branch_t.Pointer='bitmap\\select.cur' t_branch_t.Resizeable='1' "
            "l_1.Moveable=1 l_1.Pointer='bitmap\\select.cur' l_1.Resizeable='1' "};
        // has compares whole texts, so this passes only when one logged Modify matches exactly,
        // trailing space included.
        EXPECT_TRUE(has(upper_, design[0]));
        // The grid text has no Resizeable parts, and it includes the header captions, the
        // row-number compute zelmo_no and the summary total c_total_qty.
        EXPECT_TRUE(has(lower_,
                        "item_no_t.Moveable=0 item_no_t.Pointer='bitmap\\hand.cur' qty_t.Moveable=0 "
                        "qty_t.Pointer='bitmap\\hand.cur' zelmo_no.Moveable=0 "
                        "zelmo_no.Pointer='bitmap\\hand.cur' item_no.Moveable=0 "
                        "item_no.Pointer='bitmap\\hand.cur' qty.Moveable=0 qty.Pointer='bitmap\\hand.cur' "
                        "c_total_qty.Moveable=0 c_total_qty.Pointer='bitmap\\hand.cur' "));
    }
    // A free-form body is made movable and resizable as the title block is.
    run(parm("lay_head", "lay_body_free"), [](Designer& d) {
        // lay_body_free differs from lay_body only in processing=0, which
        // add_layout_designer_library swaps in.
        EXPECT_EQ(d.dw_2->Describe("item_no.moveable"), "1");
        EXPECT_EQ(d.dw_2->Describe("item_no.resizeable"), "1");
    });
}

TEST_F(LayoutDesignerTest, SelectionMarkArrowKeysAndUndo) {
    run(parm(), [&](Designer& d) {
        // clicked resolves the object under the pointer, so the pointer is first placed on
        // sheet_no in row 1.
        SUPPORT_PLATFORM_DID(point_at(*d.dw_1, "sheet_no", 1), "the platform cannot place the pointer");
        d.dw_1->TriggerEvent("clicked");
        EXPECT_EQ(d.ist_object.objectname, "sheet_no");
        EXPECT_EQ(d.ist_object.dw_control, d.dw_1);
        EXPECT_EQ(d.ist_object.border, "0");
        // The record holds the values from before the mark: border "0" and x "230", both from the
        // definition.
        EXPECT_EQ(d.ist_object.x, "230");
        EXPECT_EQ(d.ist_object.fontname, "宋体");
        EXPECT_EQ(d.ist_last_object.objectname, "sheet_no");
        // The pane itself shows border 3 as the selection mark, while the record keeps 0.
        EXPECT_EQ(d.dw_1->Describe("sheet_no.border"), "3");
        EXPECT_TRUE(d.cb_undo->Enabled);
        EXPECT_TRUE(d.cb_option->Enabled);

        // Keys held at the moment of the key event move the remembered object by 5.
        struct Keys {
            std::vector<rt::KeyCode> down;
            const char* x;
            const char* y;
        };
        // Traced from y 10: Down gives 15; Down with Up cancels, leaving 15; Down with Right gives
        // x 235 and y 20; Left brings x back to 230.
        const Keys steps[] = {
            {{rt::KeyCode::DownArrow}, "230", "15"},
            {{rt::KeyCode::DownArrow, rt::KeyCode::UpArrow}, "230", "15"},
            {{rt::KeyCode::DownArrow, rt::KeyCode::RightArrow}, "235", "20"},
            {{rt::KeyCode::LeftArrow}, "230", "20"},
        };
        for (const Keys& k : steps) {
            for (rt::KeyCode key : k.down) app_.keys().press(key);
            // ue_dwkey returns 1 in every step.
            EXPECT_EQ(d.dw_1->TriggerEvent("ue_dwkey"), 1);
            // Clearing stops held keys from carrying over into the next step.
            app_.keys().clear();
            EXPECT_EQ(d.dw_1->Describe("sheet_no.x"), k.x);
            EXPECT_EQ(d.dw_1->Describe("sheet_no.y"), k.y);
        }
        // Clicking it again marks it and keeps the record of the first click.
        d.dw_1->TriggerEvent("clicked");
        // The second click leaves the first record alone: y is still 10, not the current 20.
        EXPECT_EQ(d.ist_last_object.y, "10");
        app_.keys().press(rt::KeyCode::DownArrow);
        d.dw_1->TriggerEvent("ue_dwkey");
        app_.keys().clear();
        // 20 + 5 = 25.
        EXPECT_EQ(d.dw_1->Describe("sheet_no.y"), "25");
        // Undo applies the first click's record, which puts x 230, y 10 and border 0 back, and
        // disables the button again.
        d.cb_undo->TriggerEvent("clicked");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.x"), "230");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.y"), "10");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.border"), "0");
        EXPECT_FALSE(d.cb_undo->Enabled);
        // The undo Modify also carries the recorded font face.
        EXPECT_TRUE(has(upper_, "sheet_no.font.face = '宋体'"));

        // Another object in the other pane: the first gets its border back in its own pane.
        d.dw_1->Modify("sheet_no.border='3'");
        // Row 0 places the pointer on the qty_t heading in the header band.
        ASSERT_TRUE(point_at(*d.dw_2, "qty_t", 0));
        d.dw_2->TriggerEvent("clicked");
        // Selecting in dw_2 restores sheet_no's border in dw_1, the pane it belongs to.
        EXPECT_EQ(d.dw_1->Describe("sheet_no.border"), "0");
        EXPECT_EQ(d.dw_2->Describe("qty_t.border"), "3");
        EXPECT_EQ(d.ist_last_object.dw_control, d.dw_2);

        // A click where nothing lies changes nothing; the lower pane's keys do nothing.
        QCursor::setPos(d.dw_2->viewport()->mapToGlobal(
            QPoint(d.dw_2->viewport()->width() - 2, d.dw_2->viewport()->height() - 2)));
        // This point near the bottom-right corner of the viewport holds no object, so the
        // selection stays on qty_t.
        d.dw_2->TriggerEvent("clicked");
        EXPECT_EQ(d.ist_object.objectname, "qty_t");
        app_.keys().press(rt::KeyCode::DownArrow);
        EXPECT_EQ(d.dw_2->TriggerEvent("ue_dwkey"), 1);
        EXPECT_EQ(d.dw_2->TriggerEvent("ue_enter_tab"), 1);
        app_.keys().clear();
        // Both key events return 1 on the lower pane, and qty_t keeps its definition y of 8.
        EXPECT_EQ(d.dw_2->Describe("qty_t.y"), "8");
    });
}

TEST_F(LayoutDesignerTest, ArrowKeysWrapLikeSixteenBitNumbers) {
    run(parm(), [&](Designer& d) {
        // Setting the remembered object directly, without a click, is enough for ue_dwkey to act
        // on sheet_no.
        d.ist_last_object.objectname = "sheet_no";
        struct Case {
            const char* y;
            rt::KeyCode key;
            const char* after;
        };
        // Traced: 3 − 5 = −2, so nothing clamps at zero; 100 + 5 = 105; 32765 + 5 = 32770, which
        // read as a signed 16-bit value is 32770 − 65536 = −32766.
        const Case cases[] = {
            {"3", rt::KeyCode::UpArrow, "-2"},
            {"100", rt::KeyCode::DownArrow, "105"},
            {"32765", rt::KeyCode::DownArrow, "-32766"},
        };
        for (const Case& c : cases) {
            d.dw_1->Modify(std::string("sheet_no.y='") + c.y + "'");
            app_.keys().press(c.key);
            d.dw_1->TriggerEvent("ue_dwkey");
            app_.keys().clear();
            // Streaming c.y names the case that failed.
            EXPECT_EQ(d.dw_1->Describe("sheet_no.y"), c.after) << c.y;
        }
    });
}

TEST_F(LayoutDesignerTest, PropertyDialogAppliesEscapedTextsThroughTheDesigner) {
    // Counts the scripted dialog calls of kind "response"; a rise shows that a dialog was opened.
    auto responses = [this] {
        int n = 0;
        for (const auto& c : dialogs_.calls()) n += c.kind == "response";
        return n;
    };
    run(parm(), [&](Designer& d) {
        const int before = responses();
        // With no object selected yet, wf_option opens no dialog.
        d.wf_option();
        EXPECT_EQ(responses(), before) << "nothing selected: no dialog";
        SUPPORT_PLATFORM_DID(point_at(*d.dw_1, "sheet_no_t", 1), "the platform cannot place the pointer");
        d.dw_1->TriggerEvent("clicked");
        std::vector<std::string> shown;
        // The driver runs inside the dialog: it records all field texts, types a new x, font face
        // and colour, then presses OK.
        dialogs_.response_drivers.push_back([&](rt::Window& w) {
            auto* option = dynamic_cast<pub_w_layout_designer_option*>(&w);
            ASSERT_NE(option, nullptr);
            for (rt::SingleLineEdit* e : option->sle_fields) shown.push_back(e->Text().str());
            option->sle_fields[1]->Text = "500";                  // x
            // The face contains a quote followed by what reads as a second assignment, so the
            // checks below show it stays part of the value instead of moving sheet_no.
            option->sle_fields[5]->Text = "黑体' sheet_no.x='9";  // a face with a quote
            option->sle_fields[7]->Text = "255";                  // colour
            option->cb_ok->TriggerEvent("clicked");
        });
        d.dw_1->TriggerEvent("doubleclicked");
        // These match sheet_no_t's definition: x 20, y 10, width 200, height 56, its face and font
        // height −9, with "0" first and last; fields 1, 5 and 7 written above are x, face and
        // colour.
        EXPECT_EQ(shown, (std::vector<std::string>{"0", "20", "10", "200", "56", "宋体", "-9", "0"}));
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.x"), "500");
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.color"), "255");
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.font.face"), "黑体' sheet_no.x='9");
        EXPECT_EQ(d.dw_1->Describe("sheet_no.x"), "230") << "the typed text stays a value";
        // In the logged Modify, each quote in the typed face is escaped with a tilde.
        EXPECT_TRUE(has(upper_, "sheet_no_t.font.face = '黑体~' sheet_no.x=~'9'"));
        // The recorded border is applied too: the mark is gone.
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.border"), "0");
        // Undo still puts the object back as it was selected.
        d.wf_undo();
        // Undo goes back to the values recorded at selection, x 20 from the definition, not the
        // dialog's 500.
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.x"), "20");
        EXPECT_EQ(d.dw_1->Describe("sheet_no_t.border"), "0");
    });
}

TEST_F(LayoutDesignerTest, DoubleClickInTheBodyOpensTheDialogOnlyOutsideRows) {
    run(parm(), [&](Designer& d) {
        // Showing the window and processing events lays the panes out on screen, so object_point
        // and the mouse events hit real positions.
        d.show();
        QCoreApplication::processEvents();
        SUPPORT_PLATFORM_DID(point_at(*d.dw_2, "qty_t", 0), "the platform cannot place the pointer");
        d.dw_2->TriggerEvent("clicked");
        ASSERT_EQ(d.ist_object.objectname, "qty_t");
        auto responses = [this] {
            int n = 0;
            for (const auto& c : dialogs_.calls()) n += c.kind == "response";
            return n;
        };
        const int before = responses();
        // qty in row 2 is a data row of the detail band, so the double click opens nothing.
        mouse(*d.dw_2, QEvent::MouseButtonDblClick, *d.dw_2->object_point("qty", 2));
        EXPECT_EQ(responses(), before) << "a row: no dialog";
        // The qty_t heading lies outside the rows, and exactly one dialog is opened.
        mouse(*d.dw_2, QEvent::MouseButtonDblClick, *d.dw_2->object_point("qty_t", 0));
        EXPECT_EQ(responses(), before + 1);
    });
}

// ---- the mouse on the panes (the control's design mode) ----------------------------------------

TEST_F(LayoutDesignerTest, MouseDragMovesAnObjectAndTheCornerResizesIt) {
    run(parm("lay_head", "lay_body_free"), [&](Designer& d) {
        d.show();
        QCoreApplication::processEvents();
        rt::DataWindowControl& dw = *d.dw_2;
        const std::optional<QPoint> at = dw.object_point("item_no", 1);
        ASSERT_TRUE(at);
        // drag sends a press, five moves with the button held and a release; only a change from
        // the definition's 180 and 4 is checked.
        drag(dw, *at, *at + QPoint(20, 10));
        EXPECT_NE(dw.Describe("item_no.x"), "180");
        EXPECT_NE(dw.Describe("item_no.y"), "4");
        const std::string width = dw.Describe("qty.width");
        const std::optional<QPoint> qty = dw.object_point("qty", 1);
        ASSERT_TRUE(qty);
        const rt::Units u;
        // Adds half of qty's width 200 and height 64, converted to pixels, less one pixel, to the
        // point object_point gives, aiming at the object's bottom-right corner.
        const QPoint corner = *qty + QPoint(u.px_x_round(200) / 2 - 1, u.px_y_round(64) / 2 - 1);
        drag(dw, corner, corner + QPoint(30, 0));
        EXPECT_NE(dw.Describe("qty.width"), width);
    });
}

TEST_F(LayoutDesignerTest, GridBodyShowsTheHandAndDoesNotDrag) {
    run(parm(), [&](Designer& d) {
        d.show();
        QCoreApplication::processEvents();
        rt::DataWindowControl& dw = *d.dw_2;
        const std::optional<QPoint> at = dw.object_point("item_no", 1);
        ASSERT_TRUE(at);
        drag(dw, *at, *at + QPoint(20, 10));
        // In a grid the drag leaves the definition's x 180 and y 4 unchanged.
        EXPECT_EQ(dw.Describe("item_no.x"), "180");
        EXPECT_EQ(dw.Describe("item_no.y"), "4");
        // A move with no button held, so the pane only updates the pointer shape.
        QMouseEvent hover(QEvent::MouseMove, QPointF(*at), QPointF(dw.viewport()->mapToGlobal(*at)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dw.viewport(), &hover);
        // The hand's picture is not installed: the platform's open hand shows instead.
        EXPECT_EQ(dw.viewport()->cursor().shape(), Qt::OpenHandCursor);
    });
}

TEST_F(LayoutDesignerTest, GridColumnEdgeResizeIsWhatTheSaveStores) {
    // Stores an item_no row in the module table, which is the table the save updates.
    module_row("默认", "lay_body", "item_no");
    run(parm(), [&](Designer& d) {
        d.show();
        QCoreApplication::processEvents();
        rt::DataWindowControl& dw = *d.dw_2;
        const std::optional<QPoint> heading = dw.object_point("item_no_t", 0);
        ASSERT_TRUE(heading);
        const rt::Units u;
        // The heading shows the stored width.
        ASSERT_EQ(dw.Describe("item_no_t.width"), "100");
        // Half of the heading's 100 layout units, converted to pixels, from the heading point
        // gives its right edge.
        const QPoint edge = *heading + QPoint(u.px_x_round(100) / 2, 0);
        drag(dw, edge, edge + QPoint(40, 0));
        // Dragging the heading edge widens the column itself, not only its caption.
        EXPECT_GT(std::stol(dw.Describe("item_no.width")), 100);
        EXPECT_TRUE(d.wf_save_curr_temp());
        // The saved width is exactly what the pane reports after the drag.
        EXPECT_EQ(rows("SELECT width FROM sp_t_sys_sheet_detail_info WHERE column_code = 'item_no'"),
                  (Strings{dw.Describe("item_no.width")}));
    });
}

TEST_F(LayoutDesignerTest, LogoInTheBackgroundLayerIsShownAndSelectable) {
    // A t_logo master row with a null title and an empty fragment, shown and printed.
    master_row("默认", "t_logo", rt::Value(), "", "1", "1");
    const QString logo = dir_.filePath(QStringLiteral("logo.png"));
    // A 40×30 red image saved in the test directory becomes the customer logo file.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(logo));
    host_->gvar.customerlogo = rt::String(logo.toStdString());
    run(parm(), [&](Designer& d) {
        // The designer places the logo in the background band at x 70.
        EXPECT_EQ(d.dw_1->Describe("t_logo.band"), "background");
        EXPECT_EQ(d.dw_1->Describe("t_logo.x"), "70");
        d.show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(d.dw_1->object_point("t_logo", 0))
            << "the background layer's logo is not laid out on screen";
        SUPPORT_PLATFORM_DID(point_at(*d.dw_1, "t_logo", 0), "the platform cannot place the pointer");
        d.dw_1->TriggerEvent("clicked");
        EXPECT_EQ(d.ist_object.objectname, "t_logo");
    });
}

}  // namespace

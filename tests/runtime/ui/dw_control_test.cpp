// The DataWindow control over an in-memory SQLite database: editing through the item-changed
// protocol, edit styles, events with the object under the pointer, scrolling a long list,
// the engine's dialogs, and screenshots of a form and a grid.
#include "runtime/ui/dw_control.h"

#include <time.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "dw_fixture.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_dialogs.h"
#include "runtime/ui/window.h"
#include "support/platform.h"
#include "support/real_input.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// Host window for the control tests. sle_other sits below the DataWindow control as a second
// control that can take the focus away from it.
class w_host : public Window {
public:
    w_host() {
        Width = 2600;
        Height = 1400;
        dw_1 = new DataWindowControl(this, "dw_1");
        dw_1->place(0, 0, 2500, 1200);
        sle_other = new SingleLineEdit(this, "sle_other");
        sle_other->place(0, 1250, 500, 88);
    }
    DataWindowControl* dw_1;
    SingleLineEdit* sle_other;
};

// Each test gets a fresh in-memory SQLite database with two suppliers and three goods rows, the
// third mostly null. It also gets an open w_host, and log gathers what the event scripts record.
class DwControlTest : public UiTest {
protected:
    Transaction sqlca;
    w_host* w = nullptr;
    DataWindowControl* dw = nullptr;
    Log log;

    void SetUp() override {
        add_control_fixtures();
        ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0) << sqlca.SQLErrText;
        for (const char* sql : {
                 "CREATE TABLE supplier (code varchar(10) NOT NULL PRIMARY KEY, name varchar(40) NULL)",
                 "INSERT INTO supplier VALUES ('S1', '第一供应商')",
                 "INSERT INTO supplier VALUES ('S2', '第二供应商')",
                 "CREATE TABLE goods (code varchar(10) NOT NULL PRIMARY KEY, name varchar(8) NULL, supplier "
                 "varchar(10) "
                 "NULL, checked char(1) NULL, made datetime NULL, qty numeric(10, 2) NULL)",
                 "INSERT INTO goods VALUES ('A1', '大米', 'S1', '0', '2024-03-01 00:00:00', 12.5)",
                 "INSERT INTO goods VALUES ('A2', '面粉', 'S2', '1', NULL, 3)",
                 "INSERT INTO goods VALUES ('A3', 'oil', NULL, NULL, NULL, NULL)",
             })
            ASSERT_EQ(sqlca.execute_immediate(sql), 0) << sql << ": " << sqlca.SQLErrText;
        // Committed so that a later rollback, as in the dberror test, undoes only the test's own
        // work and keeps these rows.
        ASSERT_EQ(sqlca.commit(), 0);
        w = new w_host;
        ASSERT_EQ(open_window(w, nullptr, nullptr, 0), 1);
        dw = w->dw_1;
    }

    // Sets the definition, binds the transaction and retrieves. Every definition loaded this way
    // must bring back exactly the three goods rows. flush lets layout settle before any object
    // position is read.
    void load(const char* dataobject) {
        dw->DataObject = dataobject;
        ASSERT_EQ(dw->DataObject().str(), dataobject);
        dw->SetTransObject(sqlca);
        ASSERT_EQ(dw->Retrieve(), 3) << sqlca.SQLErrText;
        flush();
    }

    // Sends one synthetic mouse event straight to the viewport, with the global position mapped
    // from the viewport point. A release reports no buttons held; any other type reports the given
    // button as held.
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QWidget* vp = dw->viewport();
        QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    }
    // Presses and releases at the point object_point gives for an object of a row. The test fails
    // at once if the object has no point there.
    void click(std::string_view object, long row, Qt::MouseButton button = Qt::LeftButton) {
        const auto p = dw->object_point(object, row);
        ASSERT_TRUE(p.has_value()) << object;
        mouse(QEvent::MouseButtonPress, *p, button);
        mouse(QEvent::MouseButtonRelease, *p, button);
    }
    // Keys go to the open edit widget, or to the control when no cell is edited. For an editable
    // combo box they go to its line edit, which is where typed text lands. Back-tab is sent with
    // Shift held.
    void key(int k, const QString& text = QString()) {
        QWidget* target = dw->edit_widget() ? dw->edit_widget() : static_cast<QWidget*>(dw);
        if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->lineEdit())
            target = combo->lineEdit();
        QKeyEvent press(QEvent::KeyPress, k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
    }
    // Every character becomes a key press carrying its own text. Digits get their real key code
    // and all other characters share Key_A, so for letters and Chinese characters only the text
    // matters.
    void type(const QString& text) {
        for (QChar c : text) key(c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, QString(c));
    }
    // Null when nothing is edited or the editor is not a line edit, as with a drop-down combo box.
    QLineEdit* line_edit() const { return qobject_cast<QLineEdit*>(dw->edit_widget()); }
    // The viewport as the screen shows it, the edit control of the current cell included.
    QImage render() { return dw->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The expected log runs in this order: focus on the clicked column, one editchanged per typed
// character, itemchanged when Tab accepts the text, then focus on the next column.
TEST_F(DwControlTest, TypingIntoAFormCellAndTabbingStoresTheValueThroughItemChanged) {
    load("ctl_goods_form");
    dw->extend_event("itemchanged", [this] {
        const DwEventArgs& a = dw->event_args();
        log.push_back("itemchanged " + std::to_string(a.row) + " " + a.dwo.name + " " + a.data);
    });
    dw->extend_event("editchanged", [this] { log.push_back("editchanged " + dw->event_args().data); });
    dw->extend_event("itemfocuschanged",
                     [this] { log.push_back("itemfocuschanged " + dw->event_args().dwo.name); });

    click("name", 1);
    ASSERT_NE(line_edit(), nullptr);
    EXPECT_EQ(dw->GetColumnName(), "name");
    EXPECT_EQ(line_edit()->text().toStdString(), "大米");
    // Selecting everything makes the typed text replace the stored value instead of being inserted
    // into it.
    line_edit()->selectAll();
    type(QStringLiteral("米2"));
    key(Qt::Key_Tab);

    EXPECT_EQ(dw->GetItemString(1, "name").str(), "米2");
    EXPECT_EQ(dw->GetColumnName(), "supplier");  // next in tab order
    EXPECT_EQ(log, (Log{"itemfocuschanged name", "editchanged 米", "editchanged 米2",
                        "itemchanged 1 name 米2", "itemfocuschanged supplier"}));
    // Back-tab returns to the stored value.
    key(Qt::Key_Backtab);
    EXPECT_EQ(dw->GetColumnName(), "name");
    EXPECT_EQ(line_edit()->text().toStdString(), "米2");
}

// Enter stores row 1's text, moves to row 2 in the same column, and reloads the editor with row
// 2's stored name.
TEST_F(DwControlTest, EnterAcceptsTheEditAndGoesToTheSameColumnOfTheNextRow) {
    load("ctl_goods_form");
    click("name", 1);
    line_edit()->selectAll();
    type(QStringLiteral("x1"));
    key(Qt::Key_Return);
    EXPECT_EQ(dw->GetItemString(1, "name").str(), "x1");
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(dw->GetColumnName(), "name");
    EXPECT_EQ(line_edit()->text().toStdString(), "面粉");
}

// Each case reloads the rows. keeps_focus is also whether an edit stays pending afterwards.
// editor_text is what the editor shows at the end, after a back-tab when the focus had moved on.
TEST_F(DwControlTest, ARefusedEditKeepsOrRestoresTheOldValue) {
    struct Case {
        const char* what;
        const char* column;
        const char* typed;
        int answer;  // of itemchanged
        bool keeps_focus;
        const char* editor_text;
        bool message;
    } cases[] = {
        {"answer 1 refuses, keeps the cell and shows the item error", "name", "bad", 1, true, "bad", true},
        {"answer 2 refuses and lets focus move", "name", "bad", 2, false, "大米", false},
        {"a text that is no number is refused before itemchanged", "qty", "x", 0, true, "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load("ctl_goods_form");
        dialogs.clear();
        const std::string old = dw->GetItemString(1, c.column).str();
        int answer = c.answer;
        // The script answers through the captured reference. In the qty case its 0 is never used,
        // because the text is refused before itemchanged.
        dw->extend_event("itemchanged", [&answer] { return static_cast<long>(answer); });
        click(c.column, 1);
        // The column Tab reaches from the clicked one in this form's tab order: supplier after
        // name, checked after qty.
        const std::string column_after = dw->GetColumnName() == "name" ? "supplier" : "checked";
        line_edit()->selectAll();
        type(QString::fromUtf8(c.typed));
        key(Qt::Key_Tab);
        // Whatever the answer, a refused text never reaches the stored item.
        EXPECT_EQ(dw->GetItemString(1, c.column).str(), old);
        EXPECT_EQ(dw->GetColumnName(), c.keeps_focus ? std::string(c.column) : column_after);
        EXPECT_EQ(dw->edit_pending(), c.keeps_focus);
        bool shown = false;
        // The item error counts as shown only if a message box call contains the typed text.
        for (const auto& call : dialogs.calls())
            if (call.kind == "messagebox" && call.text.find(c.typed) != std::string::npos) shown = true;
        EXPECT_EQ(shown, c.message);
        // When the focus moved on, back-tab returns to the column so the editor shows that column
        // again and its text can be checked.
        if (!c.keeps_focus) key(Qt::Key_Backtab);
        EXPECT_EQ(line_edit()->text().toStdString(), c.editor_text);
        // Leaves a script that accepts edits, so the next case starts from an accepting control.
        dw->extend_event("itemchanged", [] { return 0L; });
    }
}

// With answer 2 the script refuses the text, yet AcceptText still answers 1 and the editor falls
// back to the stored value instead of the typed one.
TEST_F(DwControlTest, ScriptAcceptTextAfterAnswerTwoShowsTheItemNotTheRefusedText) {
    load("ctl_goods_form");
    dw->extend_event("itemchanged", [] { return 2L; });
    click("name", 1);
    line_edit()->selectAll();
    type(QStringLiteral("xyz"));
    EXPECT_EQ(dw->AcceptText(), 1);
    EXPECT_EQ(line_edit()->text().toStdString(), "大米");
}

// The width counts GBK bytes, two for each Chinese character. Eight bytes take four characters and
// drop the fifth; Backspace frees two bytes, which two one-byte letters then fill.
TEST_F(DwControlTest, EditStopsAtTheColumnWidthInGbkBytes) {
    load("ctl_goods_form");
    click("name", 1);
    line_edit()->selectAll();
    type(QStringLiteral("一二三四五"));  // char(8): four Chinese characters fit
    EXPECT_EQ(line_edit()->text().toStdString(), "一二三四");
    key(Qt::Key_Backspace);
    type(QStringLiteral("ab"));
    EXPECT_EQ(line_edit()->text().toStdString(), "一二三ab");
}

// Row 1's supplier code S1 shows as its name in the combo box. Picking the second entry stores the
// code S2, not the name.
TEST_F(DwControlTest, DropDownDataWindowShowsSupplierNamesAndStoresTheCode) {
    load("ctl_goods_form");
    click("supplier", 1);
    auto* combo = qobject_cast<QComboBox*>(dw->edit_widget());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), "第一供应商");
    EXPECT_EQ(combo->itemText(1).toStdString(), "第二供应商");
    EXPECT_EQ(combo->currentText().toStdString(), "第一供应商");
    // The list shows the child's columns under its headings.
    ASSERT_EQ(combo->model()->columnCount(), 2);
    EXPECT_EQ(combo->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "编码");
    EXPECT_EQ(combo->model()->index(1, 0).data().toString().toStdString(), "S2");
    combo->setCurrentIndex(1);
    // Emitting activated by hand stands for the user's pick, since setCurrentIndex from code does
    // not raise activated in Qt.
    emit combo->activated(1);
    key(Qt::Key_Tab);
    EXPECT_EQ(dw->GetItemString(1, "supplier").str(), "S2");
    // Not being edited, the cell shows the supplier's name.
    dw::RowValues values(*dw);
    EXPECT_EQ(values.display_text(*dw->definition().object("supplier"), 1), "第二供应商");
}

// Row 1 starts with the off value 0. A click gives 1, a second click gives 0, and Space on the
// still-current cell gives 1 again. Each toggle raises itemchanged with the new value.
TEST_F(DwControlTest, CheckBoxTogglesBetweenItsOnAndOffValues) {
    load("ctl_goods_form");
    dw->extend_event("itemchanged", [this] { log.push_back(dw->event_args().data); });
    click("checked", 1);
    EXPECT_EQ(dw->GetItemString(1, "checked").str(), "1");
    click("checked", 1);
    EXPECT_EQ(dw->GetItemString(1, "checked").str(), "0");
    key(Qt::Key_Space);
    EXPECT_EQ(dw->GetItemString(1, "checked").str(), "1");
    EXPECT_EQ(log, (Log{"1", "0", "1"}));
}

// Row 3 has no date, so the eight typed digits fill the mask's template. The stored datetime gets
// a midnight time, and Tab moves on to qty.
TEST_F(DwControlTest, EditMaskTakesDigitsIntoTheDateTemplate) {
    load("ctl_goods_form");
    click("made", 3);
    ASSERT_NE(line_edit(), nullptr);
    type(QStringLiteral("20240515"));
    EXPECT_EQ(line_edit()->text().toStdString(), "2024-05-15");
    key(Qt::Key_Tab);
    EXPECT_EQ(dw->GetItemString(3, "made").str(), "2024-05-15 00:00:00");
    EXPECT_EQ(dw->GetColumnName(), "qty");
}

// Double clicks on a heading, a cell, and the lower right corner, then a right press on a cell.
// The corner hits no object, so the control itself is reported with row 0, as headings are.
TEST_F(DwControlTest, MouseEventsNameTheObjectAndRowUnderThePointer) {
    load("ctl_goods_grid");
    dw->extend_event("doubleclicked", [this] {
        const DwEventArgs& a = dw->event_args();
        log.push_back("dbl " + a.dwo.name + " " + a.dwo.type + " " + std::to_string(a.row));
    });
    dw->extend_event("rbuttondown", [this] {
        const DwEventArgs& a = dw->event_args();
        log.push_back("rbutton " + a.dwo.name + " " + std::to_string(a.row));
    });
    const QPoint heading = *dw->object_point("code_t", 0);
    mouse(QEvent::MouseButtonDblClick, heading);
    mouse(QEvent::MouseButtonDblClick, *dw->object_point("name", 2));
    mouse(QEvent::MouseButtonDblClick, QPoint(dw->viewport()->width() - 5, dw->viewport()->height() - 5));
    mouse(QEvent::MouseButtonPress, *dw->object_point("qty", 3), Qt::RightButton);
    EXPECT_EQ(
        log, (Log{"dbl code_t text 0", "dbl name column 2", "dbl datawindow datawindow 0", "rbutton qty 3"}));
    EXPECT_EQ(dw->GetRow(), 1);  // the right button does not move the current row

    // GetObjectAtPointer reads the real pointer, so the pointer has to be moved there first. The
    // answer is the object name and row separated by a tab.
    QCursor::setPos(dw->viewport()->mapToGlobal(heading));
    SUPPORT_PLATFORM_DID(dw->viewport()->mapFromGlobal(QCursor::pos()) == heading,
                         "the platform cannot place the pointer");
    EXPECT_EQ(dw->GetObjectAtPointer(), "code_t\t0");
    QCursor::setPos(dw->viewport()->mapToGlobal(*dw->object_point("seq", 2)));
    EXPECT_EQ(dw->GetObjectAtPointer(), "seq\t2");
}

// In read-only mode no editor opens and the checkbox does not toggle. A click still moves the
// current row, with rowfocuschanged logged between the two clicked events.
TEST_F(DwControlTest, ReadOnlyGridStillRaisesClicksAndMovesTheRow) {
    load("ctl_goods_form");
    EXPECT_EQ(dw->Modify("datawindow.readonly=yes"), "");
    dw->extend_event("clicked", [this] { log.push_back("clicked " + dw->event_args().dwo.name); });
    dw->extend_event("rowfocuschanged",
                     [this] { log.push_back("row " + std::to_string(dw->event_args().row)); });
    click("code", 2);
    EXPECT_EQ(dw->edit_widget(), nullptr);
    EXPECT_EQ(dw->GetRow(), 2);
    click("checked", 2);
    EXPECT_EQ(dw->GetItemString(2, "checked").str(), "1");  // unchanged
    EXPECT_EQ(log, (Log{"clicked code", "row 2", "clicked checked"}));
}

// A clicked script may replace what the control shows; the click then goes on with the objects
// and rows that are there now (none of the old definition's objects is looked at).
TEST_F(DwControlTest, AClickedScriptThatReplacesTheDataObject) {
    // b_pic is the form's last object. After the clicked script loads the much shorter supplier
    // definition, no object at that index exists, and the click must neither open an editor nor
    // raise buttonclicked.
    load("ctl_goods_form");
    dw->extend_event("clicked", [this] { dw->DataObject = "ctl_supplier"; });
    dw->extend_event("buttonclicked",
                     [this] { log.push_back("buttonclicked " + dw->event_args().dwo.name); });
    click("b_pic", 1);  // the last object of the form: the supplier list has far fewer
    EXPECT_EQ(dw->DataObject().str(), "ctl_supplier");
    EXPECT_EQ(dw->edit_widget(), nullptr);
    EXPECT_TRUE(log.empty());
}

// The press is sent to the line edit itself in its own coordinates. The control must still report
// the click as one on the edited column and its row.
TEST_F(DwControlTest, AClickIntoTheEditedCellIsAClickOnItsColumn) {
    load("ctl_goods_form");
    click("name", 2);
    ASSERT_NE(line_edit(), nullptr);
    dw->extend_event("clicked", [this] {
        const DwEventArgs& a = dw->event_args();
        log.push_back(a.dwo.name + " " + std::to_string(a.row));
    });
    const QPoint inside(5, line_edit()->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(inside), QPointF(line_edit()->mapToGlobal(inside)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(line_edit(), &press);
    EXPECT_EQ(log, (Log{"name 2"}));
}

// clicked answering 1 keeps the current row at 1 although row 3 was clicked.
TEST_F(DwControlTest, ClickedAnsweringOneKeepsTheCurrentRow) {
    load("ctl_goods_grid");
    dw->extend_event("clicked", [] { return 1L; });
    click("code", 3);
    EXPECT_EQ(dw->GetRow(), 1);
}

// Wherever the button stands among the definition's objects: the form's last, or the first of a
// row that has it before its column.
TEST_F(DwControlTest, ButtonObjectRaisesButtonClickedWithItsName) {
    // ctl_button_first puts b_pic ahead of the row's column, so both object orders are covered.
    for (const char* dataobject : {"ctl_goods_form", "ctl_button_first"}) {
        SCOPED_TRACE(dataobject);
        load(dataobject);
        log.clear();
        dw->extend_event("buttonclicked", [this] {
            const DwEventArgs& a = dw->event_args();
            log.push_back(a.dwo.name + " " + std::to_string(a.row));
        });
        click("b_pic", 2);
        EXPECT_EQ(log, (Log{"b_pic 2"}));
    }
}

// A button object's clicked event runs a job, and the person lets the button go during it, through the
// window system: the control keeps nothing pressed, so a later press elsewhere let go over the button
// is no click on it.
TEST_F(DwControlTest, AButtonLetGoWhileItsClickedEventRunsAJobStaysUnpressed) {
    // The window is activated and flushed so it has a native handle. The presses then go in
    // through qt_handleMouseEvent, as real input would.
    load("ctl_goods_form");
    w->outer()->activateWindow();
    flush();
    QWindow* window = w->outer()->windowHandle();
    ASSERT_NE(window, nullptr);
    // The time stamp grows by 1000 before each press and by 10 before each release, so every event
    // gets a later time than the one before.
    int stamp = 200000;
    const auto send = [&](QEvent::Type type, std::string_view object) {
        const auto p = dw->object_point(object, 1);
        ASSERT_TRUE(p.has_value()) << object;
        QWidget* vp = dw->viewport();
        const bool press = type == QEvent::MouseButtonPress;
        qt_handleMouseEvent(window, QPointF(vp->mapTo(vp->window(), *p)), QPointF(vp->mapToGlobal(*p)),
                            press ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type, Qt::NoModifier,
                            stamp += press ? 1000 : 10);
        QCoreApplication::processEvents();
    };
    bool let_go = false;
    dw->extend_event("clicked", [&] {
        if (dw->event_args().dwo.name != "b_pic") return;
        // The job service calls this driver while the job runs. The release of b_pic therefore
        // arrives inside the clicked script, before the press handling has returned.
        dialogs.job_drivers.push_back([&](int) {
            send(QEvent::MouseButtonRelease, "b_pic");
            let_go = true;
        });
        // The job lives only as long as the script. Its step lets the queued job driver run.
        std::unique_ptr<JobProgress> job = app().dialogs().begin_job("打印", "正在打印", 1);
        job->step(0, 1);
    });
    dw->extend_event("buttonclicked",
                     [this] { log.push_back("buttonclicked " + dw->event_args().dwo.name); });
    send(QEvent::MouseButtonPress, "b_pic");
    EXPECT_TRUE(let_go);
    // A press elsewhere followed by a release over b_pic would count as a click only if the
    // earlier press were still held. The log must stay empty.
    send(QEvent::MouseButtonPress, "cert_t");
    send(QEvent::MouseButtonRelease, "b_pic");
    EXPECT_TRUE(log.empty()) << log.front();
}

// A drag of the mouse under way when a job begins (a timer's, say) ends with its release during the
// job: the release lets the press go and changes nothing of the layout, wherever the pointer is.
TEST_F(DwControlTest, ADragLetGoDuringAJobMovesAndResizesNothing) {
    // prepare is a Modify text applied after loading. kept lists the Describe properties that must
    // read the same after the drag as before.
    struct Case {
        const char* what;
        const char* dataobject;
        const char* prepare;  // a Modify text
        QPoint press;         // in layout units
        std::vector<const char*> kept;
    };
    const Units u;
    const Case cases[] = {
        {"a moveable object", "ctl_goods_form", "code_t.moveable=1", {0, 0}, {"code_t.x", "code_t.y"}},
        {"a grid column's edge", "ctl_goods_grid", "", {478, 0}, {"code.width", "code_t.width", "name.x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.dataobject);
        ASSERT_EQ(dw->Modify(c.prepare), "");
        w->outer()->activateWindow();
        flush();
        QWindow* window = w->outer()->windowHandle();
        ASSERT_NE(window, nullptr);
        // A press.x above zero marks the grid-edge case, which uses the heading row 0 and the
        // edge's x converted from layout units. The moveable case presses on code_t in row 1.
        const QPoint object = *dw->object_point("code_t", c.press.x() > 0 ? 0 : 1);
        const QPoint from = c.press.x() > 0 ? QPoint(u.px_x_round(c.press.x()), object.y()) : object;
        const QPoint to = from + QPoint(40, 30);
        std::vector<std::string> before;
        for (const char* k : c.kept) before.push_back(dw->Describe(k));
        QWidget* vp = dw->viewport();
        ulong stamp = 300000;
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            qt_handleMouseEvent(window, QPointF(vp->mapTo(vp->window(), at)), QPointF(vp->mapToGlobal(at)),
                                held, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type,
                                Qt::NoModifier, stamp += 1000);
            QCoreApplication::processEvents();
        };
        // The press and a move of 20,15 pixels start the drag. The release then comes from inside
        // the job, 40,30 pixels from the press.
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        send(QEvent::MouseMove, from + QPoint(20, 15), Qt::LeftButton);
        dialogs.job_drivers.push_back([&](int) { send(QEvent::MouseButtonRelease, to, Qt::NoButton); });
        {
            std::unique_ptr<JobProgress> job = app().dialogs().begin_job("打印", "正在打印", 1);
            job->step(0, 1);
        }
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(dw->Describe(c.kept[i]), before[i]) << c.kept[i];
        // Nothing stays taken: a later move and release change nothing either.
        send(QEvent::MouseMove, to + QPoint(10, 10), Qt::NoButton);
        send(QEvent::MouseButtonRelease, to + QPoint(10, 10), Qt::NoButton);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(dw->Describe(c.kept[i]), before[i]) << c.kept[i];
    }
}

// Only the first ScrollToRow raises rowfocuschanged. ScrollToRow(99) is clamped to row 3, which is
// already current, and it still answers 1.
TEST_F(DwControlTest, ScrollToRowMovesTheRowAndRaisesRowFocusChanged) {
    load("ctl_goods_grid");
    dw->extend_event("rowfocuschanged", [this] { log.push_back(std::to_string(dw->event_args().row)); });
    EXPECT_EQ(dw->ScrollToRow(3), 1);
    EXPECT_EQ(dw->ScrollToRow(99), 1);  // clamped, the row does not change
    EXPECT_EQ(dw->GetRow(), 3);
    EXPECT_EQ(log, (Log{"3"}));
}

TEST_F(DwControlTest, HundredThousandRowsScrollToTheEndAndBack) {
    ASSERT_EQ(sqlca.execute_immediate("DELETE FROM goods"), 0);
    Statement ins = sqlca.prepare("INSERT INTO goods (code, name, qty) VALUES (?, ?, ?)");
    ASSERT_TRUE(ins.valid()) << sqlca.SQLErrText;
    for (int i = 1; i <= 100000; ++i) {
        const Value params[] = {Value("G" + std::to_string(i)), Value("n" + std::to_string(i % 97)),
                                Value(i)};
        ASSERT_EQ(ins.execute(params), 0) << sqlca.SQLErrText;
    }
    dw->DataObject = "ctl_goods_grid";
    dw->SetTransObject(sqlca);
    ASSERT_EQ(dw->Retrieve(), 100000);
    // Right after the retrieve row 1 is on top, so the bottom row is the number of rows one screen
    // shows.
    const long page = dw->bottom_row();
    ASSERT_GT(page, 5);

    // The paints' cost in this thread's processor time: a busy machine makes a paint wait for a
    // processor, not take more of it.
    const auto processor_ns = [] {
        // CPU time of this thread only, in nanoseconds. Time spent waiting for a processor is
        // therefore not counted.
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    };
    std::int64_t at = processor_ns();
    render();
    const std::int64_t first = processor_ns() - at;
    EXPECT_EQ(dw->ScrollToRow(100000), 1);
    EXPECT_EQ(dw->bottom_row(), 100000);
    EXPECT_EQ(dw->verticalScrollBar()->value(), dw->verticalScrollBar()->maximum());
    at = processor_ns();
    const QImage end = render();
    const std::int64_t last = processor_ns() - at;
    EXPECT_EQ(dw->ScrollToRow(1), 1);
    EXPECT_EQ(dw->top_row(), 1);
    EXPECT_EQ(dw->bottom_row(), page);
    // Scrolling with the bar moves the rows shown without moving the current row.
    dw->verticalScrollBar()->setValue(50000);
    EXPECT_EQ(dw->top_row(), 50001);
    EXPECT_EQ(dw->GetRow(), 1);
    // A paint at the end costs what one at the start does (generous bound: no per-row work).
    EXPECT_LT(last, first * 20 + 50'000'000);
    (void)end;
}

// Row 2 is selected. A pixel 40 pixels left of its qty point must show the selection colour, while
// the same spot in row 3 must not.
TEST_F(DwControlTest, SelectedRowsAndHorizontalScrollPosition) {
    load("ctl_goods_grid");
    dw->SelectRow(2, true);
    const QImage img = render();
    const QPoint in_row2 = *dw->object_point("qty", 2) + QPoint(-40, 0);
    EXPECT_EQ(img.pixelColor(in_row2), QColor(0, 0, 128));
    const QPoint in_row3 = *dw->object_point("qty", 3) + QPoint(-40, 0);
    EXPECT_NE(img.pixelColor(in_row3), QColor(0, 0, 128));

    w->dw_1->place(0, 0, 1000, 600);
    flush();
    dw->extend_event("scrollhorizontal",
                     [this] { log.push_back(std::to_string(dw->event_args().scrollpos)); });
    // A position set through Modify reads back through Describe and the property, and raises no
    // scrollhorizontal.
    EXPECT_EQ(dw->Modify("DataWindow.HorizontalScrollPosition='300'"), "");
    EXPECT_EQ(dw->Describe("DataWindow.HorizontalScrollPosition"), "300");
    EXPECT_EQ(long(dw->HorizontalScrollPosition), 300);
    EXPECT_TRUE(log.empty());  // set by code: no event
    dw->HScrollBar = true;
    // Setting the bar stands for a user scroll, so it raises scrollhorizontal with the new
    // position.
    dw->horizontalScrollBar()->setValue(0);
    EXPECT_EQ(dw->Describe("DataWindow.HorizontalScrollPosition"), "0");
    EXPECT_EQ(log, (Log{"0"}));
}

// A null filter text makes Filter ask through the dialog. The driver double-clicks the first
// column name into the expression, appends a condition, and confirms, which leaves the two rows
// other than A2.
TEST_F(DwControlTest, NullFilterAndSortAskTheUserThroughTheDialogService) {
    load("ctl_goods_grid");
    dialogs.response_drivers.push_back([](Window& win) {
        auto& d = dynamic_cast<DwFilterDialog&>(win);
        // The column list puts a name into the expression.
        ASSERT_EQ(d.lb_columns->item(0)->text().toStdString(), "code");
        emit d.lb_columns->itemDoubleClicked(d.lb_columns->item(0));
        d.sle_expression->Text = String(String(d.sle_expression->Text).str() + " <> 'A2'");
        d.cb_ok->click();
    });
    EXPECT_EQ(dw->SetFilter(String()), 1);
    EXPECT_EQ(dw->Filter(), 1);
    EXPECT_EQ(dw->RowCount(), 2);

    dialogs.response_drivers.push_back([](Window& win) {
        auto& d = dynamic_cast<DwSortDialog&>(win);
        // Sorting by code descending puts A3 first and sets the sort text to "code D".
        d.ddlb_column->SelectItem(String("code"));
        d.cbx_ascending->Checked = false;
        d.cb_add->click();
        d.cb_ok->click();
    });
    // A null sort text asks when the rows are sorted.
    EXPECT_EQ(dw->SetSort(String()), 1);
    EXPECT_EQ(dw->Sort(), 1);
    EXPECT_EQ(dw->Describe("datawindow.table.sort"), "code D");
    EXPECT_EQ(dw->GetItemString(1, "code").str(), "A3");

    // Cancelled: the criteria stay.
    dialogs.response_drivers.push_back([](Window& win) {
        auto& d = dynamic_cast<DwSortDialog&>(win);
        ASSERT_EQ(d.lb_sort->count(), 1);  // the criteria in force
        EXPECT_EQ(d.lb_sort->item(0)->text().toStdString(), "code D");
        d.cb_cancel->click();
    });
    dw->SetSort(String());
    EXPECT_EQ(dw->Sort(), -1);
    EXPECT_EQ(dw->Describe("datawindow.table.sort"), "code D");
}

// The chosen file's .csv name selects comma-separated output, so row A1 appears followed by a
// comma. A nullopt answer stands for a cancelled file dialog, and SaveAs then answers -1.
TEST_F(DwControlTest, SaveAsWritesTheFormatOfTheChosenFile) {
    load("ctl_goods_grid");
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("goods.csv")).toStdString();
    dialogs.file_answers.push_back(FileChoice{path, "goods.csv"});
    EXPECT_EQ(dw->SaveAs(), 1);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string text = f.readAll().toStdString();
    EXPECT_NE(text.find("A1,"), std::string::npos) << text;
    dialogs.file_answers.push_back(std::nullopt);
    EXPECT_EQ(dw->SaveAs(), -1);
}

// A nested report reached through GetChild asks the control's dialogs: filter and sort over its
// own columns, and Save As writes its rows only (not the composite around it).
TEST_F(DwControlTest, NestedReportAsksTheControlsFilterSortAndSaveAsDialogs) {
    // Here the composite is set without retrieving, and the nested report's rows are inserted
    // straight into the child that GetChild returns.
    ASSERT_EQ(dw->SetDataObject("ctl_print_report"), 1);
    dw::DataWindow* body = nullptr;
    ASSERT_EQ(dw->GetChild("rep_detail", body), 1);
    ASSERT_NE(body, nullptr);
    for (const char* no : {"B2", "A1", "C3"}) {
        const long r = body->InsertRow(0);
        body->SetItem(r, "item_no", Value(std::string(no)));
        body->SetItem(r, "item_name", Value(std::string("名") + no));
    }

    dialogs.response_drivers.push_back([](Window& win) {
        auto& d = dynamic_cast<DwFilterDialog&>(win);
        ASSERT_EQ(d.lb_columns->count(), 2);  // the nested report's columns, not the composite's
        EXPECT_EQ(d.lb_columns->item(0)->text().toStdString(), "item_no");
        d.sle_expression->Text = String("item_no <> 'C3'");
        d.cb_ok->click();
    });
    EXPECT_EQ(body->SetFilter(String()), 1);
    EXPECT_EQ(body->Filter(), 1);
    EXPECT_EQ(body->RowCount(), 2);

    dialogs.response_drivers.push_back([](Window& win) {
        auto& d = dynamic_cast<DwSortDialog&>(win);
        d.ddlb_column->SelectItem(String("item_no"));
        d.cb_add->click();
        d.cb_ok->click();
    });
    EXPECT_EQ(body->SetSort(String()), 1);
    EXPECT_EQ(body->Sort(), 1);
    EXPECT_EQ(body->GetItemString(1, "item_no").str(), "A1");
    EXPECT_EQ(body->GetItemString(2, "item_no").str(), "B2");

    // Cancelled: nothing changes and the call answers -1.
    dialogs.response_drivers.push_back(
        [](Window& win) { dynamic_cast<DwFilterDialog&>(win).cb_cancel->click(); });
    body->SetFilter(String());
    EXPECT_EQ(body->Filter(), -1);
    EXPECT_EQ(body->RowCount(), 2);

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("body.csv")).toStdString();
    dialogs.file_answers.push_back(FileChoice{path, "body.csv"});
    EXPECT_EQ(body->SaveAs(), 1);
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string text = f.readAll().toStdString();
    EXPECT_NE(text.find("A1,"), std::string::npos) << text;
    EXPECT_EQ(text.find("C3"), std::string::npos) << text;        // filtered out
    EXPECT_EQ(text.find("报表标题"), std::string::npos) << text;  // the composite's title is not written
    dialogs.file_answers.push_back(std::nullopt);
    EXPECT_EQ(body->SaveAs(), -1);

    // A plain instance without a control has nobody to ask.
    dw::DataWindow bare;
    // A DataWindow with no control has no dialog to ask, so SaveAs fails with -1.
    EXPECT_EQ(bare.SaveAs(), -1);
}

// The constructor event runs when the window opens. Hiding and showing the control afterwards does
// not run it again.
TEST_F(DwControlTest, ConstructorRunsOnceWhenTheControlIsFirstShown) {
    int runs = 0;
    auto* w2 = new w_host;
    w2->dw_1->extend_event("constructor", [&runs] { ++runs; });
    ASSERT_EQ(open_window(w2, nullptr, nullptr, 0), 1);
    w2->dw_1->hide();
    w2->dw_1->show();
    EXPECT_EQ(runs, 1);
}

// Every DataWindow control of a window is constructed before the window's open: also one that
// is hidden, sits on a user object, or on a tab page not in front.
TEST_F(DwControlTest, ConstructorsRunBeforeTheWindowsOpen) {
    // The lambdas capture the fixture's log by reference and each control pointer by value, so
    // each entry names the control whose constructor ran.
    struct w_places : Window {
        explicit w_places(Log& log) {
            auto* shown = new DataWindowControl(this, "dw_shown");
            auto* hidden = new DataWindowControl(this, "dw_hidden");
            hidden->Visible = false;
            auto* uo = new UserObject(this, "uo_1");
            auto* in_uo = new DataWindowControl(uo, "dw_in_uo");
            auto* tab = new TabControl(this, "tab_1");
            new TabPage(tab, "tabpage_front");
            auto* back = new TabPage(tab, "tabpage_back");
            auto* on_back = new DataWindowControl(back, "dw_on_back");
            for (DataWindowControl* d : {shown, hidden, in_uo, on_back})
                d->extend_event("constructor", [&log, d] { log.push_back(d->name()); });
            extend_event("open", [&log] { log.push_back("open"); });
        }
    };
    auto* w2 = new w_places(log);
    ASSERT_EQ(open_window(w2, nullptr, nullptr, 0), 1);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "open");
    // Every entry but the final "open" is a constructor. They are sorted because their order among
    // themselves is not checked.
    Log constructed(log.begin(), log.end() - 1);
    std::sort(constructed.begin(), constructed.end());
    EXPECT_EQ(constructed, (Log{"dw_hidden", "dw_in_uo", "dw_on_back", "dw_shown"}));
    // Shown later, none runs again.
    for (Control* c : w2->controls()) c->Visible = true;
    flush();
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(DwControlTest, ScreenshotsOfAFormAndAGrid) {
    // The screenshots are saved next to the test executable.
    const QString dir = QCoreApplication::applicationDirPath();
    load("ctl_goods_form");
    const QImage form = render();
    ASSERT_TRUE(form.save(dir + QStringLiteral("/dw_form.png")));
    load("ctl_goods_grid");
    dw->SelectRow(3, true);
    // The sort mark of a heading: a Wingdings arrow chosen by the sort in force.
    EXPECT_EQ(
        dw->Modify("create compute(band=header alignment=\"1\" expression=\"Case ( "
                   "lower(describe('datawindow.table.sort')) when 'code a' then '\u00f1'  when 'code d' then "
                   "'\u00f2' else '')\" border=\"0\" color=\"16711935\" x=\"178\" y=\"10\" height=\"56\" "
                   "width=\"300\" name= zelmo_sort_a font.face=\"Wingdings\" font.height=\"-9\" "
                   "font.weight=\"400\"  font.family=\"0\" font.pitch=\"2\" font.charset=\"2\" "
                   "background.mode=\"1\" background.color=\"553648127\" )"),
        "");
    // Sorting by code ascending makes the computed header field pick its ascending mark through
    // the describe call in its expression.
    dw->SetSort(String("code A"));
    dw->Sort();
    const QImage grid = render();
    ASSERT_TRUE(grid.save(dir + QStringLiteral("/dw_grid.png")));
    // Labels and headings are drawn: dark pixels inside the label and the heading.
    auto dark_pixels = [](const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(img.pixel(x, y)) < 100) ++n;
        return n;
    };
    const QPoint heading = *dw->object_point("name_t", 0);
    EXPECT_GT(dark_pixels(grid, QRect(heading - QPoint(30, 5), QSize(60, 10))), 10);
    // The arrow stands at the right end of the code heading, in magenta.
    const QPoint mark = *dw->object_point("zelmo_sort_a", 0);
    // Magenta here means red and blue above 150 with green below 120, looked for in a 34 by 17
    // pixel box starting at the mark's point.
    int magenta = 0;
    for (int y = mark.y() - 8; y <= mark.y() + 8; ++y)
        for (int x = mark.x(); x < mark.x() + 34; ++x) {
            const QColor c = grid.pixelColor(x, y);
            if (c.red() > 150 && c.blue() > 150 && c.green() < 120) ++magenta;
        }
    EXPECT_GT(magenta, 3);
}

TEST_F(DwControlTest, ColumnsWithoutTabOrderAreNotEntered) {
    load("ctl_goods_form");
    // With tab sequence 0, name and checked are never entered. A click on either moves only the
    // row, and Tab from code skips name to reach supplier.
    EXPECT_EQ(dw->Modify("checked.tabsequence=0 name.tabsequence=0"), "");
    click("name", 2);
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(dw->GetColumnName(), "code");  // the row moves, the column stays
    click("checked", 2);
    // Row 2's checkbox already held 1 and keeps it, because a column with no tab order does not
    // toggle.
    EXPECT_EQ(dw->GetItemString(2, "checked").str(), "1");  // not toggled
    click("code", 2);
    ASSERT_NE(line_edit(), nullptr);
    key(Qt::Key_Tab);
    EXPECT_EQ(dw->GetColumnName(), "supplier");  // name is skipped
}

// Down moves from row 1 to 2 and then to 3. The third Down stays at row 3 with no rowfocuschanged,
// and Up returns to row 2. dwnkey is logged before each move.
TEST_F(DwControlTest, ArrowKeysMoveTheCurrentRowOfAList) {
    load("ctl_goods_grid");
    dw->extend_event("rowfocuschanged", [this] { log.push_back(std::to_string(dw->event_args().row)); });
    dw->extend_event("dwnkey", [this] {
        log.push_back("key " + std::to_string(static_cast<int>(dw->event_args().key)));
        return 0L;
    });
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);  // past the last row: stays
    key(Qt::Key_Up);
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(log, (Log{"key 40", "2", "key 40", "3", "key 40", "key 38", "2"}));
    // A script that answers 1 keeps the key from the control.
    dw->extend_event("dwnkey", [] { return 1L; });
    // With dwnkey answering 1, the control ignores the key and the row stays at 2.
    key(Qt::Key_Down);
    EXPECT_EQ(dw->GetRow(), 2);
}

// Dragging the heading's right edge 20 pixels widens the column and its heading alike. Objects to
// the right shift by the same amount, and seq on the left stays where it was.
TEST_F(DwControlTest, DraggingAHeadingEdgeResizesTheGridColumn) {
    load("ctl_goods_grid");
    const QPoint heading = *dw->object_point("code_t", 0);
    // The right edge of code_t: x 178 + 300 units.
    const Units u;
    const QPoint edge(u.px_x_round(478), heading.y());
    mouse(QEvent::MouseButtonPress, edge);
    mouse(QEvent::MouseMove, edge + QPoint(20, 0));
    mouse(QEvent::MouseButtonRelease, edge + QPoint(20, 0));
    const int wider = 300 + u.units_x_round(20);
    EXPECT_EQ(dw->Describe("code.width"), std::to_string(wider));
    EXPECT_EQ(dw->Describe("code_t.width"), std::to_string(wider));
    // With d the drag in units, wider is 300 + d, so name and name_t move from 487 to 487 + d.
    EXPECT_EQ(dw->Describe("name.x"), std::to_string(487 + wider - 300));
    EXPECT_EQ(dw->Describe("name_t.x"), std::to_string(487 + wider - 300));
    EXPECT_EQ(dw->Describe("seq.x"), "9");
}

// A hidden column right of the widened one moves along with the shown ones, so that, shown again,
// it stands between its neighbours instead of under the widened column; one left of it stays.
TEST_F(DwControlTest, AHiddenColumnMovesAlongWhenAColumnLeftOfItIsWidened) {
    // A hidden column right of the widened one shifts by the drag. In the code case the hidden
    // column lies left of name, so it keeps its x of 178.
    struct Case {
        const char* hidden;
        int edge;  // the widened column's right edge as the screen shows it, layout units
        const char* widened;
        int width;             // the widened column's width before
        const char* hidden_x;  // the hidden column's X afterwards, in layout units; "" for moved
    };
    const Case cases[] = {
        {"supplier", 178 + 300, "code", 300, ""},
        {"code", 178 + 400, "name", 400, "178"},  // name is shown where the hidden code stood
    };
    const Units u;
    const char* const order[] = {"seq", "code", "name", "supplier", "made", "qty"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        load("ctl_goods_grid");
        const std::string hidden(c.hidden);
        ASSERT_EQ(dw->Modify(hidden + ".visible=0 " + hidden + "_t.visible=0"), "");
        flush();
        const int before = std::stoi(dw->Describe(hidden + ".x"));
        const QPoint edge(u.px_x_round(c.edge), dw->object_point("name_t", 0)->y());
        mouse(QEvent::MouseButtonPress, edge);
        mouse(QEvent::MouseMove, edge + QPoint(30, 0));
        mouse(QEvent::MouseButtonRelease, edge + QPoint(30, 0));
        const int delta = u.units_x_round(30);
        const std::string widened(c.widened);
        EXPECT_EQ(dw->Describe(widened + ".width " + widened + "_t.width"),
                  std::to_string(c.width + delta) + "\n" + std::to_string(c.width + delta));
        // An empty hidden_x means the expected x is the hidden column's old x plus the drag in
        // units.
        const std::string moved = *c.hidden_x ? std::string(c.hidden_x) : std::to_string(before + delta);
        EXPECT_EQ(dw->Describe(hidden + ".x"), moved);
        EXPECT_EQ(dw->Describe(hidden + "_t.x"), moved);
        // Shown again, no column overlaps the next one.
        ASSERT_EQ(dw->Modify(hidden + ".visible=1 " + hidden + "_t.visible=1"), "");
        // order runs left to right. Each column's right edge must not pass the next column's x.
        for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
            const std::string a(order[i]), b(order[i + 1]);
            EXPECT_LE(std::stoi(dw->Describe(a + ".x")) + std::stoi(dw->Describe(a + ".width")),
                      std::stoi(dw->Describe(b + ".x")))
                << a << " runs into " << b;
        }
    }
}

// code_t is dragged 7 pixels right, so its x becomes 9 plus those pixels in units. The
// non-moveable name_t is pressed and released elsewhere with no move and keeps its x.
TEST_F(DwControlTest, MoveableObjectsAreDraggedByTheMouse) {
    load("ctl_goods_form");
    EXPECT_EQ(dw->Modify("code_t.moveable=1"), "");
    const QPoint p = *dw->object_point("code_t", 1);
    mouse(QEvent::MouseButtonPress, p);
    mouse(QEvent::MouseMove, p + QPoint(7, 5));
    mouse(QEvent::MouseButtonRelease, p + QPoint(7, 5));
    EXPECT_EQ(dw->Describe("code_t.x"), std::to_string(9 + Units().units_x_round(7)));
    EXPECT_EQ(dw->Describe("code_t.y"), "42");
    // Not moveable: stays.
    const QPoint q = *dw->object_point("name_t", 1);
    mouse(QEvent::MouseButtonPress, q);
    mouse(QEvent::MouseButtonRelease, q + QPoint(7, 5));
    EXPECT_EQ(dw->Describe("name_t.x"), "814");
}

TEST_F(DwControlTest, NothingIsPaintedWhileRedrawIsOff) {
    load("ctl_goods_grid");
    const QPoint cell = *dw->object_point("name_t", 0);
    // Counts dark pixels along the heading's middle line, 30 pixels on each side of its point.
    auto dark_in_heading = [&] {
        const QImage img = dw->viewport()->grab().toImage();
        int n = 0;
        for (int x = cell.x() - 30; x < cell.x() + 30; ++x)
            if (qGray(img.pixel(x, cell.y())) < 100) ++n;
        return n;
    };
    // With redraw off, even the unchanged rest of the heading is not painted, so the count is 0.
    // Turning redraw on paints the new text.
    dw->SetRedraw(false);
    dw->Modify("name_t.text='新标题'");
    EXPECT_EQ(dark_in_heading(), 0);
    dw->SetRedraw(true);
    EXPECT_GT(dark_in_heading(), 0);
}

// The condition grid gets two rows by InsertRow with no retrieve. Its first tab-order column is
// operator, whose code table offers three entries.
TEST_F(DwControlTest, ConditionGridWithCodeTablesTabOrderAndRowButtons) {
    dw->DataObject = "ctl_condition";
    for (const char* name : {"商品编码", "商品名称"}) dw->SetItem(dw->InsertRow(0), "name", Value(name));
    dw->SetRow(1);
    flush();
    // The first column in tab order is current: the operator's list over its code table.
    EXPECT_EQ(dw->GetColumnName(), "operator");
    auto* combo = qobject_cast<QComboBox*>(dw->edit_widget());
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText().toStdString(), "=");
    combo->setCurrentIndex(2);
    // Picking the third entry stores its data value, not its display, as the operator.
    emit combo->activated(2);
    key(Qt::Key_Tab);
    EXPECT_EQ(dw->GetItemString(1, "operator").str(), "not like");
    EXPECT_EQ(dw->GetColumnName(), "values");
    type(QStringLiteral("12"));
    key(Qt::Key_Tab);
    EXPECT_EQ(dw->GetColumnName(), "logic");
    // Tab from the last column wraps to the next row's first tab-order column.
    key(Qt::Key_Tab);  // past the last column: the next row's first
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(dw->GetColumnName(), "operator");
    EXPECT_EQ(dw->GetItemString(1, "values").str(), "12");

    dw->extend_event("buttonclicked", [this] {
        log.push_back(dw->event_args().dwo.name + " " + std::to_string(dw->event_args().row));
    });
    click("cb_select", 1);
    EXPECT_EQ(log, (Log{"cb_select 1"}));
}

// Setting row 2's code to A1 clashes with the primary key, so Update fails and raises dberror.
// Answer 1 suppresses the message box, and answer 0 lets it show.
TEST_F(DwControlTest, DatabaseErrorOfAnUpdateRaisesDbErrorAndShowsItUnlessSuppressed) {
    load("ctl_goods_form");
    long answer = 1;
    dw->extend_event("dberror", [this, &answer] {
        log.push_back(dw->event_args().sqlerrtext.empty() ? "no text" : "dberror");
        return answer;
    });
    auto messages = [this] {
        int n = 0;
        for (const auto& call : dialogs.calls()) n += call.kind == "messagebox";
        return n;
    };
    dw->SetItem(2, "code", Value("A1"));  // a key that exists already
    EXPECT_EQ(dw->Update(), -1);
    EXPECT_EQ(log, (Log{"dberror"}));
    EXPECT_EQ(messages(), 0);  // suppressed by the script
    sqlca.rollback();
    answer = 0;
    // The rollback leaves row 2 still modified, so the second Update meets the same key clash.
    EXPECT_EQ(dw->Update(), -1);  // still pending
    EXPECT_EQ(log, (Log{"dberror", "dberror"}));
    EXPECT_EQ(messages(), 1);
}

TEST_F(DwControlTest, FocusLeavingTheControlAcceptsTheEdit) {
    load("ctl_goods_form");
    click("name", 1);
    line_edit()->selectAll();
    type(QStringLiteral("盐"));
    // A focus-out with the popup reason stands for a list or message box taking the focus, and it
    // keeps the edit pending.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(line_edit(), &popup);
    EXPECT_TRUE(dw->edit_pending());  // a list or message box taking focus leaves the edit alone
    // A click on another control of the window.
    w->activateWindow();
    line_edit()->setFocus(Qt::MouseFocusReason);
    SUPPORT_PLATFORM_DID(line_edit()->hasFocus(), "the platform gives no keyboard focus");
    // Moving the focus to another control with the mouse reason accepts the typed text into row 1.
    w->sle_other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(dw->edit_pending());
    EXPECT_EQ(dw->GetItemString(1, "name").str(), "盐");
}

// After ShareData both controls look at the same rows. An item set through the list reaches the
// form's open editor after one turn of the event loop, while each control keeps its own current
// row.
TEST_F(DwControlTest, AFormSharingItsRowsWithAListShowsTheListsChanges) {
    load("ctl_goods_form");
    auto* list = new DataWindowControl(w, "dw_list");
    list->place(0, 1300, 2500, 100);
    list->show();
    list->DataObject = "ctl_goods_grid";
    ASSERT_EQ(dw->ShareData(*list), 1);
    click("name", 1);
    ASSERT_EQ(line_edit()->text().toStdString(), "大米");
    list->SetItem(1, "name", Value("糖"));
    list->ScrollToRow(2);
    // The form looks at the shared rows again as soon as the event loop turns.
    QCoreApplication::processEvents();
    EXPECT_EQ(line_edit()->text().toStdString(), "糖");
    EXPECT_EQ(dw->GetRow(), 1);  // each control keeps its own current row
    EXPECT_EQ(list->GetRow(), 2);
}

// A script that holds the control as a plain DataWindow instance changes what it shows; the
// control follows as soon as the event loop turns.
TEST_F(DwControlTest, ChangesThroughThePlainInstanceShowAtTheNextTurnOfTheEventLoop) {
    // Maps the control's edited-object index to the object's name. A negative index means nothing
    // is edited and gives an empty string.
    const auto edited_object = [this] {
        const int i = dw->edit_object();
        return i < 0 ? std::string() : dw->definition().objects()[static_cast<std::size_t>(i)].name;
    };
    const struct {
        const char* what;
        std::function<void(dw::DataWindow&)> change;
        std::function<void()> check;
    } cases[] = {
        {"an item set", [](dw::DataWindow& d) { d.SetItem(1, "name", Value("盐")); },
         [&] {
             ASSERT_NE(line_edit(), nullptr);
             EXPECT_EQ(line_edit()->text().toStdString(), "盐");
         }},
        {"the column moved by Modify", [](dw::DataWindow& d) { d.Modify("name.x='1500' name.y='250'"); },
         [&] {
             ASSERT_NE(dw->edit_widget(), nullptr);
             EXPECT_TRUE(dw->edit_widget()->geometry().contains(*dw->object_point("name", 1)));
         }},
        {"another current column", [](dw::DataWindow& d) { d.SetColumn("qty"); },
         [&] {
             EXPECT_EQ(edited_object(), "qty");
             ASSERT_NE(line_edit(), nullptr);
             EXPECT_EQ(line_edit()->text().toStdString(), "12.5");
         }},
        {"made read-only", [](dw::DataWindow& d) { d.Modify("DataWindow.ReadOnly=yes"); },
         [&] { EXPECT_EQ(dw->edit_widget(), nullptr); }},
    };
    // Each case starts from a fresh load with an editor open on row 1's name. It changes the rows
    // through the plain instance, turns the event loop once, and only then checks the control.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load("ctl_goods_form");
        click("name", 1);
        ASSERT_NE(line_edit(), nullptr);
        c.change(*dw);
        QCoreApplication::processEvents();
        c.check();
    }
}

}  // namespace
}  // namespace rt::test

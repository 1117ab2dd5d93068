// Enter in a DataWindow control: it moves to the next row while there is one; on the last row it
// accepts the edit and leaves the key to the window, which clicks its default button or, without
// one, hears it in its key event. Once per Enter, typed in the edit or on the control itself.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "dw_fixture.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// A window holding one DataWindow control and, when asked, a default button; its log gathers what
// the window and the control heard, in order, so each case can compare the whole sequence.
class w_enter : public Window {
public:
    explicit w_enter(bool with_default) {
        Width = 2600;
        Height = 1400;
        dw_1 = new DataWindowControl(this, "dw_1");
        dw_1->place(0, 0, 2500, 1000);
        // Only with a default button is cb_ok created; otherwise it stays nullptr and Enter on the
        // last row falls through to the key event.
        if (with_default) {
            cb_ok = new CommandButton(this, "cb_ok");
            cb_ok->place(0, 1100, 400, 100);
            cb_ok->Default = true;
            cb_ok->extend_event("clicked", [this] { log.push_back("clicked cb_ok"); });
        }
    }
    // The base handler runs first, then the integer value of the KeyCode is logged, so the
    // expected entry names the key by number.
    long key(KeyCode k, unsigned flags) override {
        Window::key(k, flags);
        log.push_back("key " + std::to_string(static_cast<int>(k)));
        return 0;
    }
    DataWindowControl* dw_1;
    CommandButton* cb_ok = nullptr;
    Log log;
};

class DwControlEnterTest : public UiTest {
protected:
    Transaction sqlca;

    // An in-memory SQLite database with two goods rows, so Retrieve gives 2 and row 2 is the last
    // row.
    void SetUp() override {
        add_control_fixtures();
        ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0) << sqlca.SQLErrText;
        for (const char* sql : {
                 "CREATE TABLE supplier (code varchar(10) NOT NULL PRIMARY KEY, name varchar(40) NULL)",
                 "INSERT INTO supplier VALUES ('S1', '第一供应商')",
                 "CREATE TABLE goods (code varchar(10) NOT NULL PRIMARY KEY, name varchar(8) NULL, supplier "
                 "varchar(10) NULL, checked char(1) NULL, made datetime NULL, qty numeric(10, 2) NULL)",
                 "INSERT INTO goods VALUES ('A1', '大米', 'S1', '0', NULL, 12.5)",
                 "INSERT INTO goods VALUES ('A2', '面粉', 'S2', '1', NULL, 3)",
             })
            ASSERT_EQ(sqlca.execute_immediate(sql), 0) << sql << ": " << sqlca.SQLErrText;
    }

    // The window opens before the DataObject and transaction are set, and the dwnkey extension is
    // added after Retrieve, so only keys sent by the test are logged; the caller closes the
    // window.
    w_enter* open(bool with_default) {
        auto* w = new w_enter(with_default);
        EXPECT_EQ(open_window(w, nullptr, nullptr, 0), 1);
        w->dw_1->DataObject = "ctl_goods_form";
        w->dw_1->SetTransObject(sqlca);
        EXPECT_EQ(w->dw_1->Retrieve(), 2) << sqlca.SQLErrText;
        w->dw_1->extend_event("dwnkey", [w] { w->log.push_back("dwnkey"); });
        flush();
        return w;
    }

    // Only a key press is sent, with no release; `text` is the character the edit types in.
    static void send(QWidget* target, int k, const QString& text = QString()) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
    }
};

TEST_F(DwControlEnterTest, EnterOnTheLastRowReachesTheWindowOnce) {
    struct Case {
        const char* name;
        bool with_default;
        long row;
        bool in_edit;
        Log heard;
        long row_after;
    };
    // In the first case row 1 of 2 has a next row, so the control moves to 2; in the others row 2
    // is last and stays current.
    const Case cases[] = {
        {"a next row: the control moves there", true, 1, true, {"dwnkey"}, 2},
        {"last row, typed in the edit: the default button", true, 2, true, {"dwnkey", "clicked cb_ok"}, 2},
        {"last row, on the control: the default button", true, 2, false, {"dwnkey", "clicked cb_ok"}, 2},
        {"last row, no default button: the window's key event", false, 2, true, {"dwnkey", "key 13"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w_enter* w = open(c.with_default);
        DataWindowControl* dw = w->dw_1;
        dw->setFocus();
        dw->SetRow(c.row);
        dw->SetColumn("name");
        auto* line = qobject_cast<QLineEdit*>(dw->edit_widget());
        ASSERT_NE(line, nullptr);
        // Selecting all first means the typed "x" replaces the cell's text rather than adding to
        // it.
        line->selectAll();
        send(line, Qt::Key_X, QStringLiteral("x"));
        // On the control itself the edit is accepted beforehand, so the Enter has no pending text
        // of its own.
        if (!c.in_edit) dw->AcceptText();
        // Cleared so the log holds only what this Enter caused.
        w->log.clear();
        send(c.in_edit ? static_cast<QWidget*>(line) : static_cast<QWidget*>(dw), Qt::Key_Return);
        EXPECT_EQ(w->log, c.heard);
        EXPECT_EQ(dw->GetItemString(c.row, "name").str(), "x");  // accepted first
        EXPECT_EQ(dw->GetRow(), c.row_after);
        Close(w);
        flush();
    }
}

// qty is numeric and "a" is no number, so the edit is refused and the Enter goes no further than
// dwnkey: no move, no button, no key event.
TEST_F(DwControlEnterTest, ARefusedEditKeepsTheEnter) {
    w_enter* w = open(true);
    DataWindowControl* dw = w->dw_1;
    dw->extend_event("itemchanged", [] {});
    dw->setFocus();
    dw->SetRow(2);
    dw->SetColumn("qty");
    auto* line = qobject_cast<QLineEdit*>(dw->edit_widget());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    send(line, Qt::Key_A, QStringLiteral("a"));  // no number
    w->log.clear();
    send(line, Qt::Key_Return);
    EXPECT_EQ(w->log, Log{"dwnkey"});
    Close(w);
}

}  // namespace
}  // namespace rt::test

// A form taller than its DataWindow control: the scroll bar goes through the row by pixels, the
// fields at its bottom can be scrolled to, hit and edited, and moving the focus to a field brings
// it into view. Lists keep scrolling by whole rows.
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "dw_fixture.h"
#include "runtime/sql/transaction.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

// The control is lower than the form's detail band (1000 units, its last field at 900..968); a red
// header band of 60 units stays on top.
class w_tall : public Window {
public:
    w_tall() {
        Width = 2600;
        Height = 1400;
        dw_1 = new DataWindowControl(this, "dw_1");
        dw_1->place(0, 0, 2000, 720);
    }
    DataWindowControl* dw_1;
};

class DwTallFormTest : public UiTest {
protected:
    Transaction sqlca;
    w_tall* w = nullptr;
    DataWindowControl* dw = nullptr;

    void SetUp() override {
        add_control_fixtures();
        ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0) << sqlca.SQLErrText;
        for (const char* sql : {
                 "CREATE TABLE goods (code varchar(10) NOT NULL PRIMARY KEY, name varchar(8) NULL, supplier "
                 "varchar(10) NULL, checked char(1) NULL, made datetime NULL, qty numeric(10, 2) NULL)",
                 "INSERT INTO goods VALUES ('A1', '大米', NULL, NULL, NULL, 12.5)",
                 "INSERT INTO goods VALUES ('A2', '面粉', NULL, NULL, NULL, 3)",
             })
            ASSERT_EQ(sqlca.execute_immediate(sql), 0) << sql << ": " << sqlca.SQLErrText;
        w = new w_tall;
        ASSERT_EQ(open_window(w, nullptr, nullptr, 0), 1);
        dw = w->dw_1;
    }

    void load(const char* dataobject, long rows) {
        dw->DataObject = dataobject;
        ASSERT_EQ(dw->DataObject().str(), dataobject);
        dw->SetTransObject(sqlca);
        ASSERT_EQ(dw->Retrieve(), rows) << sqlca.SQLErrText;
        flush();
    }
    void click_at(QPoint p) {
        QWidget* vp = dw->viewport();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(
                type, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                Qt::NoModifier);
            QCoreApplication::sendEvent(vp, &e);
        }
    }
    void key(int k) {
        QWidget* target = dw->edit_widget() ? dw->edit_widget() : static_cast<QWidget*>(dw);
        QKeyEvent press(QEvent::KeyPress, k, k == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
    // Whether an object of a row stands wholly between the header and the bottom of the viewport.
    bool in_view(std::string_view object, long row) const {
        const auto p = dw->object_point(object, row);
        if (!p) return false;
        const int half = Units().px_y_round(68) / 2;
        return p->y() - half >= Units().px_y_round(60) && p->y() + half <= dw->viewport()->height();
    }
    // The column under a viewport point, "name row".
    std::string under(QPoint p) const {
        long row = 0;
        const DwObject d = dw->object_at(p, &row);
        return d.name + " " + std::to_string(row);
    }
};

TEST_F(DwTallFormTest, TheScrollBarGoesThroughTheWholeRowAndShowsItsBottomField) {
    load("ctl_goods_tall", 2);
    ASSERT_TRUE(dw->screen_layout().scrolls_in_row());
    QScrollBar* v = dw->verticalScrollBar();
    const Units u;
    // Range and page together span both rows, to the last pixel of the second.
    EXPECT_NEAR(v->maximum() + v->pageStep(), u.px_y_round(2 * 1000), 1);
    EXPECT_NEAR(v->pageStep(), dw->viewport()->height() - u.px_y_round(60), 1);
    EXPECT_FALSE(in_view("qty", 1));
    const QPoint bottom(dw->viewport()->width() / 4, dw->viewport()->height() - 4);
    EXPECT_NE(under(bottom), "qty 1");

    // Scrolled down by the field's distance from the row's top, it stands where code stood.
    const QPoint code_at = *dw->object_point("code", 1);
    v->setValue(u.px_y_round(900 - 16));
    EXPECT_TRUE(in_view("qty", 1));
    EXPECT_EQ(*dw->object_point("qty", 1), code_at);
    EXPECT_EQ(under(code_at), "qty 1");
    EXPECT_EQ(dw->top_row(), 1);
    // Half under the header, the field is cut at the header: the header shows and is hit there.
    v->setValue(u.px_y_round(900 + 50));
    const QPoint half_hidden = *dw->object_point("qty", 1);
    const QPoint in_header(half_hidden.x(), u.px_y_round(60) - 3);
    ASSERT_LT(half_hidden.y(), in_header.y());
    const QImage img = dw->viewport()->grab().toImage();
    EXPECT_EQ(img.pixelColor(in_header), QColor(255, 0, 0));
    EXPECT_NE(img.pixelColor(in_header + QPoint(0, 4)), QColor(255, 0, 0));
    EXPECT_EQ(dw->object_at(in_header, nullptr).band, "header");
    // Further down the next row's top comes into view below the first row's bottom.
    v->setValue(u.px_y_round(1000 - 8));
    EXPECT_EQ(dw->top_row(), 1);
    EXPECT_EQ(dw->bottom_row(), 2);
    EXPECT_EQ(under(*dw->object_point("code", 2)), "code 2");
    // At the end the second row's bottom field is shown.
    v->setValue(v->maximum());
    EXPECT_EQ(dw->top_row(), 2);
    EXPECT_TRUE(in_view("qty", 2));

    // A click on the scrolled-to field makes it the current cell without scrolling.
    const int at = v->value();
    click_at(*dw->object_point("qty", 2));
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(dw->GetColumnName(), "qty");
    EXPECT_EQ(v->value(), at);
    auto* edit = qobject_cast<QLineEdit*>(dw->edit_widget());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(dw->viewport()->rect().contains(edit->geometry()));
    EXPECT_EQ(edit->text().toStdString(), "3");
}

TEST_F(DwTallFormTest, MovingTheFocusToAFieldScrollsItIntoView) {
    enum class Move { Tab, SetColumn, Enter };
    struct Case {
        const char* what;
        Move move;
        long row;
    } cases[] = {
        {"Tab from the field above", Move::Tab, 1},
        {"SetColumn by a script", Move::SetColumn, 1},
        {"Enter in the bottom field of the row above", Move::Enter, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load("ctl_goods_tall", 2);
        dw->setFocus();
        dw->SetColumn("name");
        ASSERT_EQ(dw->verticalScrollBar()->value(), 0);
        switch (c.move) {
            case Move::Tab: key(Qt::Key_Tab); break;
            case Move::SetColumn: dw->SetColumn("qty"); break;
            case Move::Enter:
                dw->SetColumn("qty");
                dw->verticalScrollBar()->setValue(0);  // the user scrolls back up
                key(Qt::Key_Return);
                break;
        }
        EXPECT_EQ(dw->GetRow(), c.row);
        EXPECT_EQ(dw->GetColumnName(), "qty");
        EXPECT_TRUE(in_view("qty", c.row));
        ASSERT_NE(dw->edit_widget(), nullptr);
        EXPECT_TRUE(dw->viewport()->rect().contains(dw->edit_widget()->geometry()));
        // Back-tab to the top field scrolls back up to it.
        key(Qt::Key_Backtab);
        EXPECT_EQ(dw->GetColumnName(), "name");
        EXPECT_TRUE(in_view("name", c.row));
        EXPECT_FALSE(in_view("qty", c.row));
    }
}

TEST_F(DwTallFormTest, AControlTallEnoughForTheRowScrollsByRowsAgain) {
    load("ctl_goods_tall", 2);
    dw->verticalScrollBar()->setValue(dw->verticalScrollBar()->maximum());
    w->dw_1->place(0, 0, 2000, 1400);
    flush();
    EXPECT_FALSE(dw->screen_layout().scrolls_in_row());
    EXPECT_EQ(dw->screen_layout().row_offset(), 0);
    EXPECT_EQ(dw->verticalScrollBar()->maximum(), 1);  // rows: top row 1 or 2
    EXPECT_EQ(dw->top_row(), 2);
}

TEST_F(DwTallFormTest, AGridOfHundredThousandRowsStillScrollsByWholeRows) {
    ASSERT_EQ(sqlca.execute_immediate("DELETE FROM goods"), 0);
    Statement ins = sqlca.prepare("INSERT INTO goods (code, name, qty) VALUES (?, ?, ?)");
    ASSERT_TRUE(ins.valid()) << sqlca.SQLErrText;
    for (int i = 1; i <= 100000; ++i) {
        const Value params[] = {Value("G" + std::to_string(i)), Value("n"), Value(i)};
        ASSERT_EQ(ins.execute(params), 0) << sqlca.SQLErrText;
    }
    load("ctl_goods_grid", 100000);
    const dw::ScreenLayout& l = dw->screen_layout();
    ASSERT_FALSE(l.scrolls_in_row());
    QScrollBar* v = dw->verticalScrollBar();
    EXPECT_EQ(v->maximum(), 100000 - l.rows_per_page());
    EXPECT_EQ(v->singleStep(), 1);
    v->setValue(70000);
    EXPECT_EQ(dw->top_row(), 70001);
    EXPECT_EQ(l.row_offset(), 0);
    // One notch of the wheel scrolls three rows.
    const QPoint mid = dw->viewport()->rect().center();
    QWheelEvent wheel(QPointF(mid), QPointF(dw->viewport()->mapToGlobal(mid)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(dw->viewport(), &wheel);
    EXPECT_EQ(dw->top_row(), 70004);
}

}  // namespace
}  // namespace rt::test

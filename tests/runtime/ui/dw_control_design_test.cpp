// Objects in design use: moved and resized with the mouse, the pointer each object asks for, a
// grid that keeps its columns in place, and a picture in the background layer that shows and can
// be taken. The Modify texts are those a layout designer sends.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include "dw_fixture.h"
#include "runtime/ui/dw_control.h"
#include "runtime/ui/window.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

class w_pane : public Window {
public:
    w_pane() {
        Width = 2600;
        Height = 1400;
        dw_1 = new DataWindowControl(this, "dw_1");
        dw_1->place(0, 0, 2500, 1200);
    }
    DataWindowControl* dw_1;
};

// What a designer makes of an object it lets the user move and resize.
std::string design(const std::string& name) {
    return name + ".Moveable=1 " + name + ".Pointer='bitmap\\select.cur' " + name + ".Resizeable='1' ";
}

class DwDesignTest : public UiTest {
protected:
    w_pane* w = nullptr;
    DataWindowControl* dw = nullptr;
    Log log;
    QTemporaryDir dir;

    void SetUp() override {
        add_control_fixtures();
        ASSERT_TRUE(dir.isValid());
        ctx.app_dir = dir.path();
        w = new w_pane;
        ASSERT_EQ(open_window(w, nullptr, nullptr, 0), 1);
        dw = w->dw_1;
    }

    void load(const char* dataobject) {
        dw->DataObject = dataobject;
        ASSERT_EQ(dw->DataObject().str(), dataobject);
        for (const char* code : {"A1", "A2", "A3"}) {
            const long row = dw->InsertRow(0);
            dw->SetItem(row, "code", String(code));
            dw->SetItem(row, "name", String("大米"));
        }
        dw->ResetUpdate();
        flush();
        dw->extend_event("clicked", [this] {
            const DwEventArgs& a = dw->event_args();
            log.push_back("clicked " + a.dwo.name + " " + std::to_string(a.row) + " at " +
                          dw->GetObjectAtPointer());
        });
    }

    void mouse(QEvent::Type type, QPoint p) {
        QWidget* vp = dw->viewport();
        QMouseEvent e(type, QPointF(p), QPointF(vp->mapToGlobal(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &e);
    }
    // Press at `from`, move by `by` in steps as a hand does, release there.
    void drag(QPoint from, QPoint by) {
        mouse(QEvent::MouseButtonPress, from);
        for (int i = 1; i <= 4; ++i) mouse(QEvent::MouseMove, from + by * i / 4);
        mouse(QEvent::MouseButtonRelease, from + by);
    }
    QPoint at(std::string_view object, long row) {
        const auto p = dw->object_point(object, row);
        EXPECT_TRUE(p.has_value()) << object;
        return p.value_or(QPoint());
    }
    // The bottom-right pixel inside an object.
    QPoint corner(std::string_view object, long row) {
        const Units u;
        const QPoint c = at(object, row);
        const long wide = std::stol(dw->Describe(std::string(object) + ".width"));
        const long high = std::stol(dw->Describe(std::string(object) + ".height"));
        return QPoint(c.x() + u.px_x_round(wide) / 2 - 1, c.y() + u.px_y_round(high) / 2 - 1);
    }
    std::string geometry(const std::string& name) {
        return dw->Describe(name + ".x") + " " + dw->Describe(name + ".y") + " " +
               dw->Describe(name + ".width") + " " + dw->Describe(name + ".height");
    }
    Qt::CursorShape shape() const { return dw->viewport()->cursor().shape(); }
};

TEST_F(DwDesignTest, DraggingAnObjectMovesItAndDescribeAnswersAtOnce) {
    load("ctl_goods_form");
    ASSERT_EQ(dw->Modify(design("code_t") + design("name")), "");
    ASSERT_EQ(dw->GetRow(), 1);
    ASSERT_EQ(dw->GetColumnName(), "code");
    const Units u;
    drag(at("code_t", 2), QPoint(30, 20));
    EXPECT_EQ(geometry("code_t"),
              std::to_string(9 + u.units_x_round(30)) + " " + std::to_string(22 + 80) + " 244 56");
    // An editable column of another row is moved, not edited: the current cell stays.
    drag(at("name", 2), QPoint(-20, 40));
    EXPECT_EQ(geometry("name"),
              std::to_string(1070 - u.units_x_round(20)) + " " + std::to_string(16 + 160) + " 400 68");
    EXPECT_EQ(dw->GetRow(), 1);
    EXPECT_EQ(dw->GetColumnName(), "code");
    EXPECT_EQ(log, (Log{"clicked code_t 2 at code_t\t2", "clicked name 2 at name\t2"}));
}

TEST_F(DwDesignTest, DraggingTheCornerOfAResizableObjectResizesIt) {
    load("ctl_goods_form");
    ASSERT_EQ(dw->Modify("name_t.Resizeable='1'"), "");
    const Units u;
    const QPoint grip = corner("name_t", 1);
    mouse(QEvent::MouseMove, grip);
    EXPECT_EQ(shape(), Qt::SizeFDiagCursor);
    drag(grip, QPoint(20, 10));
    EXPECT_EQ(geometry("name_t"),
              "814 22 " + std::to_string(244 + u.units_x_round(20)) + " " + std::to_string(56 + 40));
    // Away from the corner an object that is not moveable stays where it is.
    drag(at("name_t", 1), QPoint(20, 10));
    EXPECT_EQ(geometry("name_t"),
              "814 22 " + std::to_string(244 + u.units_x_round(20)) + " " + std::to_string(56 + 40));
}

TEST_F(DwDesignTest, APressThatHardlyMovesIsOnlyAClick) {
    load("ctl_goods_form");
    ASSERT_EQ(dw->Modify(design("code_t") + design("qty")), "");
    const struct {
        const char* what;
        const char* object;
        QPoint by;
    } cases[] = {
        {"still", "code_t", {0, 0}},
        {"a wavering hand", "code_t", {2, -3}},
        {"a wavering hand on the corner", "qty", {3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = geometry(c.object);
        const QPoint from = std::string_view(c.object) == "qty" ? corner("qty", 2) : at(c.object, 2);
        drag(from, c.by);
        EXPECT_EQ(geometry(c.object), before);
        EXPECT_EQ(dw->GetRow(), 1);
        EXPECT_EQ(dw->GetColumnName(), "code");
    }
    EXPECT_EQ(log, (Log{"clicked code_t 2 at code_t\t2", "clicked code_t 2 at code_t\t2",
                        "clicked qty 2 at qty\t2"}));
}

TEST_F(DwDesignTest, AReadOnlyDataWindowIsDesignedAllTheSame) {
    load("ctl_goods_form");
    ASSERT_EQ(dw->Modify("datawindow.readonly=yes " + design("name")), "");
    flush();
    ASSERT_EQ(dw->edit_widget(), nullptr);
    const Units u;
    drag(at("name", 2), QPoint(0, 25));
    EXPECT_EQ(dw->Describe("name.y"), std::to_string(16 + 100));
    drag(corner("name", 2), QPoint(-10, 0));
    EXPECT_EQ(dw->Describe("name.width"), std::to_string(400 - u.units_x_round(10)));
    EXPECT_EQ(dw->edit_widget(), nullptr);
    EXPECT_EQ(dw->GetItemString(2, "name").str(), "大米");
}

TEST_F(DwDesignTest, TheMouseShowsThePointerOfTheObjectUnderIt) {
    load("ctl_goods_form");
    // A cursor file of the host's installation.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bitmap")));
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(QColor(200, 0, 0));
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("bitmap/select.cur")), "PNG"));
    ASSERT_EQ(
        dw->Modify(design("code_t") + "name_t.Pointer='Hand!' supplier_t.Pointer='bitmap\\missing.cur'"), "");

    mouse(QEvent::MouseMove, at("code_t", 1));
    EXPECT_EQ(shape(), Qt::BitmapCursor);
    EXPECT_EQ(dw->viewport()->cursor().pixmap().toImage().pixelColor(5, 5), QColor(200, 0, 0));
    const struct {
        const char* what;
        QPoint where;
        Qt::CursorShape shape;
    } cases[] = {
        {"stock pointer", at("name_t", 2), Qt::PointingHandCursor},
        {"resizable corner", corner("code_t", 1), Qt::SizeFDiagCursor},
        {"cursor file that is not there", at("supplier_t", 1), Qt::ArrowCursor},
        {"object without a pointer", at("made_t", 1), Qt::ArrowCursor},
        {"empty space", QPoint(dw->viewport()->width() - 3, dw->viewport()->height() - 3), Qt::ArrowCursor},
        {"back on the object", at("code_t", 3), Qt::BitmapCursor},
    };
    for (const auto& c : cases) {
        mouse(QEvent::MouseMove, c.where);
        EXPECT_EQ(shape(), c.shape) << c.what;
    }
}

// A grid pane as the designer sets it: its objects show the hand and keep their places; its
// headings' edges still resize the columns.
TEST_F(DwDesignTest, AGridShowsThePointerKeepsItsColumnsAndResizesAtTheHeadingEdge) {
    load("ctl_goods_grid");
    ASSERT_EQ(dw->Describe("DataWindow.Processing"), "1");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("bitmap")));
    QImage hand(24, 24, QImage::Format_ARGB32);
    hand.fill(QColor(0, 0, 200));
    ASSERT_TRUE(hand.save(dir.filePath(QStringLiteral("bitmap/hand.cur")), "PNG"));
    std::string text;
    for (const char* o : {"code_t", "name_t", "code", "name"})
        text += std::string(o) + ".Moveable=0 " + o + ".Pointer='bitmap\\hand.cur' ";
    ASSERT_EQ(dw->Modify(text), "");

    mouse(QEvent::MouseMove, at("name", 2));
    EXPECT_EQ(shape(), Qt::BitmapCursor);
    EXPECT_EQ(dw->viewport()->cursor().pixmap().toImage().pixelColor(5, 5), QColor(0, 0, 200));
    for (const char* o : {"code_t", "code"}) {
        const std::string before = geometry(o);
        drag(at(o, 1), QPoint(60, 30));
        EXPECT_EQ(geometry(o), before) << o;
    }
    EXPECT_EQ(dw->edit_widget(), nullptr);

    const Units u;
    const QPoint edge(u.px_x_round(178 + 300), at("code_t", 0).y());
    mouse(QEvent::MouseMove, edge);
    EXPECT_EQ(shape(), Qt::SplitHCursor);
    drag(edge, QPoint(25, 0));
    const int wider = 300 + u.units_x_round(25);
    EXPECT_EQ(dw->Describe("code.width"), std::to_string(wider));
    EXPECT_EQ(dw->Describe("code_t.width"), std::to_string(wider));
    EXPECT_EQ(dw->Describe("name.x"), std::to_string(487 + wider - 300));
}

// The designer's logo: a picture created in the background layer.
TEST_F(DwDesignTest, APictureInTheBackgroundLayerShowsAndCanBeTakenAndMoved) {
    load("ctl_goods_grid");
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    QImage logo(40, 30, QImage::Format_RGB32);
    logo.fill(QColor(255, 0, 255));
    ASSERT_TRUE(logo.save(file));
    ASSERT_EQ(
        dw->Modify("create bitmap(band=Background pointer='Hand!' x='600' y='150' height='150' width='200'"
                   " filename='" +
                   file.toStdString() + "' invert='0' name=t_logo tag=' ')"),
        "");
    ASSERT_EQ(dw->Modify("t_logo.Moveable=1"), "");
    flush();

    // Shown where it stands, under the rows' transparent cells.
    const Units u;
    const QPoint centre(u.px_x_round(600 + 100), u.px_y_round(150 + 75));
    EXPECT_EQ(dw->viewport()->grab().toImage().pixelColor(centre), QColor(255, 0, 255));
    EXPECT_EQ(at("t_logo", 0), centre);
    EXPECT_EQ(dw->Describe("t_logo.band"), "background");

    // Taken by a click where no cell covers it: the event and the pointer name it, with no row.
    const QPoint spot(u.px_x_round(650), u.px_y_round(296));  // below the three rows
    mouse(QEvent::MouseMove, spot);
    EXPECT_EQ(shape(), Qt::PointingHandCursor);
    drag(spot, QPoint(20, 12));
    EXPECT_EQ(log, (Log{"clicked t_logo 0 at t_logo\t0"}));
    EXPECT_EQ(geometry("t_logo"),
              std::to_string(600 + u.units_x_round(20)) + " " + std::to_string(150 + 48) + " 200 150");
    EXPECT_EQ(dw->GetRow(), 1);  // the row under it did not become current

    // A press whose release went elsewhere: the mouse moving on without a button drags nothing.
    const std::string before = geometry("t_logo");
    const QPoint moved = spot + QPoint(20, 12);  // where the picture went, still clear of the cells
    mouse(QEvent::MouseButtonPress, moved);
    QMouseEvent hover(QEvent::MouseMove, QPointF(moved + QPoint(40, 40)), QPointF(), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dw->viewport(), &hover);
    mouse(QEvent::MouseButtonRelease, moved + QPoint(40, 40));
    EXPECT_EQ(geometry("t_logo"), before);
    EXPECT_EQ(log.size(), 2u);  // the press was a click on the picture

    // Marked as a designer marks its selection: the thick frame shows on the picture's edge.
    ASSERT_EQ(dw->Modify("t_logo.Border='3'"), "");
    flush();
    const QImage marked = dw->viewport()->grab().toImage();
    marked.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dw_design.png")));
    const int left = static_cast<int>(u.px_x(600 + u.units_x_round(20)));
    EXPECT_EQ(marked.pixelColor(left + 1, u.px_y_round(198 + 75)), QColor(Qt::black));
}

}  // namespace
}  // namespace rt::test

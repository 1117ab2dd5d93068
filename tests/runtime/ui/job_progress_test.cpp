// The Qt service's progress box of a long job, over a window of the program: gone from the screen
// the moment its job ends, before the code after the job runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <memory>

#include "runtime/ui/dialogs.h"

namespace rt::test {
namespace {

// A top-level window that notes where it has been painted.
class PaintNotingWindow : public QWidget {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* e) override {
        painted += e->region();
        QPainter(this).fillRect(e->rect(), Qt::white);
    }
};

std::vector<JobBox*> shown_progress_boxes() {
    std::vector<JobBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = dynamic_cast<JobBox*>(w); box && box->isVisible()) out.push_back(box);
    return out;
}

// The pixels of the screen in `area` (global pixels) that are not white.
long not_white(const QRect& area) {
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                             .toImage();
    long n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) n += shown.pixelColor(x, y) != QColor(Qt::white);
    return n;
}

// The box of a job without a known end (pages laid out) shows at once over the window. When the
// job ends the box is hidden and the window has painted again all it covered, before any event
// runs: the window system leaves that area as it was until the program paints it, and with the
// program busy after the job a click on the box's 取消 would land on the window under it.
TEST(QtJobProgress, TheBoxLeavesTheScreenTheMomentItsJobEnds) {
    PaintNotingWindow under;
    under.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    under.show();
    under.activateWindow();
    QCoreApplication::processEvents();

    QtDialogs qt;
    std::unique_ptr<JobProgress> job = qt.begin_job("分页", "正在分页…", 0);
    job->set_text("正在分页… 已排 2000 页");
    EXPECT_TRUE(job->step(2000, 0));
    const auto boxes = shown_progress_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const QPointer<JobBox> box(boxes[0]);
    EXPECT_EQ(box->text(), QStringLiteral("正在分页… 已排 2000 页"));
    // On the screen (a window manager shows it a moment after it is asked to).
    for (int i = 0; i < 200 && !box->windowHandle()->isExposed(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    const QRect on_screen = box->frameGeometry();
    const QRect covered(under.mapFromGlobal(on_screen.topLeft()), on_screen.size());
    ASSERT_TRUE(under.rect().contains(covered));
    EXPECT_GT(not_white(on_screen), 0);
    under.painted = QRegion();

    job.reset();
    EXPECT_TRUE(shown_progress_boxes().empty());
    EXPECT_TRUE(box.isNull() || !box->isVisible());
    EXPECT_EQ(under.painted.intersected(covered), QRegion(covered));
    // The screen shows the window's white there, not the box's picture.
    EXPECT_EQ(not_white(on_screen), 0);
}

}  // namespace
}  // namespace rt::test

// The tests' dialog services that answer the program's message boxes with a person's click
// (support::JobDialogs, support::BoxedDialogs) never stand for ever in a box that takes no click:
// the test fails once the bound it set has passed, saying what stood on the screen, and the box is
// ended so that the test goes on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "runtime/ui/app_context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/open.h"
#include "runtime/ui/translations.h"
#include "runtime/ui/window.h"
#include "support/boxed_dialogs.h"
#include "support/events.h"
#include "support/job_dialogs.h"
#include "support/program_boxes.h"

namespace rt::test {
namespace {

// A program whose message boxes take no click: every press and release on a box is dropped.
class ClickDropper final : public QObject {
public:
    ClickDropper() { qApp->installEventFilter(this); }
    ~ClickDropper() override { qApp->removeEventFilter(this); }
    ClickDropper(const ClickDropper&) = delete;
    ClickDropper& operator=(const ClickDropper&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease &&
            t != QEvent::MouseButtonDblClick)
            return false;
        auto* w = qobject_cast<QWidget*>(receiver);
        return w && qobject_cast<QMessageBox*>(w->window());
    }
};

// Each service, the time it gives a box set short: the failure it reports, and the box ended with
// the answer of its cancelling button.
TEST(BoxAnswers, ABoxThatTakesNoClickFailsTheTestSayingWhatStoodOnTheScreen) {
    ASSERT_TRUE(install_qt_chinese());
    constexpr std::chrono::milliseconds kShort{500};
    struct Case {
        const char* name;
        std::function<std::unique_ptr<support::ProgramBoxes>()> make;
    };
    const Case cases[] = {
        {"JobDialogs",
         [&] {
             auto s = std::make_unique<support::JobDialogs>();
             s->give_up = kShort;
             return s;
         }},
        {"BoxedDialogs",
         [&] {
             auto s = std::make_unique<support::BoxedDialogs>();
             s->give_up = kShort;
             return s;
         }},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<support::ProgramBoxes> service = c.make();
        ClassRegistry registry;
        AppContext ctx(*service, registry);
        QPointer<Frame> frame;
        ASSERT_EQ(Open(frame), 1) << c.name;
        frame->Title = String("食品安全台账");
        frame->activateWindow();
        support::flush_events();
        const ClickDropper dropper;
        testing::TestPartResultArray failures;
        int answer = 0;
        {
            const testing::ScopedFakeTestPartResultReporter reporter(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            answer = service->MessageBox("提示", "导入商品档案成功", Icon::Information, Buttons::OKCancel, 1);
        }
        EXPECT_EQ(answer, 2) << c.name << ": the box was not ended as its close box ends it";
        ASSERT_EQ(failures.size(), 1) << c.name;
        // The failure's message after gtest's own first line, its time of the click left out.
        std::string message = failures.GetTestPartResult(0).message();
        message.erase(0, message.find('\n') + 1);
        if (const std::string::size_type at = message.find(" clicked "); at != std::string::npos) {
            const std::string::size_type from = at + 9;
            message.replace(from, message.find(" ms", from) - from, "N");
        }
        EXPECT_EQ(message,
                  "the message box “提示” still stood 500 ms after it showed (“确定” clicked N ms after it "
                  "showed; it took no answer), and was ended:\n"
                  "  its text: 导入商品档案成功\n"
                  "  its buttons: 确定, 取消\n"
                  "  the active modal widget: QMessageBox “提示”\n"
                  "  the active window: QMessageBox “提示”\n"
                  "  the focus widget: QPushButton “确定” in QMessageBox “提示”\n"
                  "  the pop-up: none\n")
            << c.name;
        Close(frame);
        support::flush_events();
    }
}

}  // namespace
}  // namespace rt::test

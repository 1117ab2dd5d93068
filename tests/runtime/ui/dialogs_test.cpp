// The scripted dialog service records what a person would see and answers from its queues.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "runtime/ui/translations.h"
#include "runtime/ui/window.h"
#include "support/box_deadline.h"
#include "support/real_input.h"
#include "support/scripted_print_server.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

TEST_F(UiTest, ScriptedDialogsRecordTitlesTextsAndButtonsAndAnswerFromTheQueue) {
    dialogs.message_answers = {2};
    Dialogs& d = ctx.dialogs();
    EXPECT_EQ(d.MessageBox("提示", "确定要删除吗？", Icon::Question, Buttons::YesNo, 2), 2);
    // Nothing queued: the default button answers.
    EXPECT_EQ(d.MessageBox("提示", "保存成功", Icon::Information, Buttons::OK, 1), 1);
    EXPECT_EQ(d.MessageBox("提示", "继续？", Icon::Exclamation, Buttons::YesNoCancel, 3), 3);
    d.Beep(2);

    ASSERT_EQ(dialogs.calls().size(), 4u);
    const auto& c0 = dialogs.calls()[0];
    EXPECT_EQ(c0.kind, "messagebox");
    EXPECT_EQ(c0.title, "提示");
    EXPECT_EQ(c0.text, "确定要删除吗？");
    EXPECT_EQ(c0.icon, Icon::Question);
    EXPECT_EQ(c0.buttons, Buttons::YesNo);
    EXPECT_EQ(c0.default_button, 2);
    EXPECT_EQ(dialogs.calls()[1].text, "保存成功");
    EXPECT_EQ(dialogs.calls()[2].buttons, Buttons::YesNoCancel);
    EXPECT_EQ(dialogs.calls()[3].kind, "beep");
    EXPECT_EQ(dialogs.calls()[3].answer, 2);
}

TEST_F(UiTest, ScriptedFileAndPrintDialogsCancelUnlessAnswered) {
    Dialogs& d = ctx.dialogs();
    dialogs.file_answers.push_back(FileChoice{"/tmp/a.xls", "a.xls"});
    const auto first = d.GetFileSaveName("另存为", "Excel (*.xls),*.xls", "report.xls");
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->name, "a.xls");
    EXPECT_FALSE(d.GetFileOpenName("选择图片", "Pictures (*.jpg;*.bmp),*.jpg;*.bmp").has_value());
    PrintChoice choice;
    EXPECT_FALSE(d.PrintDialog(choice));
    dialogs.print_answers.push_back(true);
    EXPECT_TRUE(d.PrintDialog(choice));
    ASSERT_EQ(dialogs.calls().size(), 4u);
    EXPECT_EQ(dialogs.calls()[0].kind, "save");
    EXPECT_EQ(dialogs.calls()[0].title, "另存为");
    EXPECT_EQ(dialogs.calls()[1].kind, "open");
    EXPECT_EQ(dialogs.calls()[1].answer, 0);
}

TEST_F(UiTest, ScriptedOpenDialogRecordsTheFolderItStartsIn) {
    Dialogs& d = ctx.dialogs();
    d.GetFileOpenName("Open", "图片,*.gif", "/srv/pictures");
    d.GetFileOpenName("Open", "图片,*.gif");
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[0].text, "图片,*.gif\n/srv/pictures");
    EXPECT_EQ(dialogs.calls()[1].text, "图片,*.gif");
}

TEST_F(UiTest, HourGlassPointerLastsUntilTheRunningEventHasReturned) {
    SetPointer(Pointer::HourGlass);
    SetPointer(Pointer::HourGlass);
    ASSERT_EQ(dialogs.calls().size(), 1u);
    EXPECT_EQ(dialogs.calls()[0].kind, "busy");
    EXPECT_EQ(dialogs.calls()[0].answer, 1);
    flush();
    ASSERT_EQ(dialogs.calls().size(), 2u);
    EXPECT_EQ(dialogs.calls()[1].answer, 0);
    flush();
    EXPECT_EQ(dialogs.calls().size(), 2u);
}

}  // namespace
}  // namespace rt::test

namespace rt::test {
namespace {

// The Qt service's modal run of a response window, ended by a timer instead of a person.
TEST(QtDialogsTest, ResponseWindowRunsModallyUntilItClosesAndOpenReturnsAfterwards) {
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    QPointer<Response> dlg;
    std::vector<std::string> log;
    QObject clerk;  // the test's timer goes with it
    QTimer::singleShot(0, &clerk, [&] {
        log.push_back(IsValid(dlg) ? "dialog open" : "dialog missing");
        CloseWithReturn(dlg, String("ok"));
    });
    Open(dlg);
    log.push_back("Open returned");
    EXPECT_EQ(log, (std::vector<std::string>{"dialog open", "Open returned"}));
    EXPECT_EQ(ctx.message().StringParm, String("ok"));
    EXPECT_FALSE(IsValid(dlg));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
}

// The print dialog asks for pages and copies only, and asks the print server nothing: a server that
// would never answer hears no request from it, so it cannot hold the dialog. What the person enters
// comes back as a range within the document, turned round never, and at least one copy.
TEST(QtDialogsTest, ThePrintDialogAsksPagesAndCopiesWithoutWaitingOnThePrintServer) {
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    support::ScriptedPrintServer hung([](const support::ScriptedPrintServer::Request&) {
        return support::ScriptedPrintServer::Reply::silence();
    });
    ASSERT_TRUE(hung.listening());
    QObject clerk;  // the test's timers go with it
    struct Case {
        const char* what;
        bool range;    // the person picks the range
        int from, to;  // typed into the two boxes, in this order
        int copies;    // typed
        bool accept;
        PrintChoice expected;  // min, max, range, from, to, copies
        bool answer;
    };
    const Case cases[] = {
        {"every page", false, 0, 0, 3, true, {1, 9, false, 1, 9, 3}, true},
        {"a range", true, 2, 5, 1, true, {1, 9, true, 2, 5, 1}, true},
        {"a first page past the last moves the last", true, 7, 4, 2, true, {1, 9, true, 4, 4, 2}, true},
        {"past the document and no copies", true, 0, 40, 0, true, {1, 9, true, 1, 9, 1}, true},
        {"a cancel", true, 2, 3, 2, false, {1, 9, false, 1, 9, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintChoice choice;
        choice.max_page = 9;
        choice.to_page = 9;
        bool asked = false;
        QTimer::singleShot(0, &clerk, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d) return;
            asked = true;
            const auto radios = d->findChildren<QRadioButton*>();
            const auto boxes = d->findChildren<QSpinBox*>();
            if (radios.size() != 2 || boxes.size() != 3) return d->reject();
            radios[c.range ? 1 : 0]->setChecked(true);
            if (c.range) {
                boxes[0]->setValue(c.from);
                boxes[1]->setValue(c.to);
            }
            boxes[2]->setValue(c.copies);
            c.accept ? d->accept() : d->reject();
        });
        EXPECT_EQ(qt.PrintDialog(choice), c.answer);
        EXPECT_TRUE(hung.requests().empty());
        ASSERT_TRUE(asked);
        EXPECT_EQ(choice.page_range, c.expected.page_range);
        EXPECT_EQ(choice.from_page, c.expected.from_page);
        EXPECT_EQ(choice.to_page, c.expected.to_page);
        EXPECT_EQ(choice.copies, c.expected.copies);
    }
}

// The file dialogs filter by the pattern that follows each description, several patterns of one
// entry included; the dialog is cancelled by a timer.
TEST(QtDialogsTest, FileDialogsFilterByThePatternsAfterEachDescription) {
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    struct Case {
        const char* filter;
        const char* shown;  // the dialog's filters, joined by ";;"
    };
    const Case cases[] = {
        {"文本文件 (*.txt),*.txt,HTML (*.htm;*.html),*.htm;*.html", "文本文件 (*.txt);;HTML (*.htm *.html)"},
        {"图片,*.bmp;*.jpg,所有文件,*.*", "图片 (*.bmp *.jpg);;所有文件 (*.*)"},
    };
    QObject clerk;  // the test's timers go with it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        std::string seen;
        bool asked = false;
        QTimer::singleShot(0, &clerk, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                asked = true;
                seen = d->nameFilters().join(QStringLiteral(";;")).toStdString();
                d->reject();
            }
        });
        EXPECT_EQ(qt.GetFileOpenName("打开", c.filter), std::nullopt);
        ASSERT_TRUE(asked);
        EXPECT_EQ(seen, c.shown);
    }
}

// The open dialog starts in the folder it is given.
TEST(QtDialogsTest, OpenDialogStartsInTheGivenFolder) {
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    const QString folder = QDir::tempPath();
    QString seen;
    QObject clerk;  // the test's timer goes with it
    QTimer::singleShot(0, &clerk, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            seen = d->directory().absolutePath();
            d->reject();
        }
    });
    EXPECT_EQ(qt.GetFileOpenName("Open", "图片,*.gif", folder.toStdString()), std::nullopt);
    EXPECT_EQ(seen, QDir(folder).absolutePath());
}

// Two sheets in a frame; the second raises a dialog while an edit control inside one of its
// widgets has the focus, and that edit control goes away while the dialog is up (as a
// DataWindow's does when the cell changes). When the dialog closes, the second sheet is still
// the active one and the focus is on the widget that held the edit control, not on the first
// sheet. Each kind of dialog: a message box, a file dialog and a response window.
TEST(QtDialogsTest, TheWindowThatRaisedADialogIsActiveAgainWithTheFocusWhereItWas) {
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    QPointer<Frame> frame;
    ASSERT_EQ(Open(frame), 1);
    QPointer<Sheet> first, second;
    ASSERT_EQ(OpenSheet(first, frame.data()), 1);
    auto* first_edit = new QLineEdit(first.data());
    first_edit->show();
    ASSERT_EQ(OpenSheet(second, frame.data()), 1);

    struct Kind {
        const char* name;
        std::function<void()> raise;
        std::function<void()> answer;  // run while the dialog is up
    };
    QPointer<Response> response;
    const auto close_modal = [] {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(m))
            box->button(QMessageBox::Ok)->click();
        else if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
    };
    const Kind kinds[] = {
        {"message box",
         [&] { qt.MessageBox("提示", "输入供应商编码重复,请重新输入", Icon::Information, Buttons::OK, 1); },
         close_modal},
        {"file dialog", [&] { qt.GetFileOpenName("打开", "所有文件,*.*"); }, close_modal},
        {"response window", [&] { Open(response); }, [&] { Close(response); }},
    };
    QObject clerk;  // the test's timers go with it
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        auto* holder = new QLineEdit(second.data());  // the DataWindow control's part
        holder->setFocusPolicy(Qt::StrongFocus);
        holder->show();
        auto* editor = new QLineEdit(holder);
        editor->show();
        frame->activateWindow();
        editor->setFocus();
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->GetActiveSheet(), second.data());
        QPointer<QLineEdit> editor_guard(editor);
        QTimer::singleShot(0, &clerk, [&] {
            delete editor_guard.data();
            k.answer();
        });
        k.raise();
        QCoreApplication::processEvents();
        EXPECT_EQ(frame->GetActiveSheet(), second.data());
        EXPECT_EQ(QApplication::focusWidget(), holder);
        delete holder;
    }
    Close(frame);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What came meanwhile runs: the window system's activations, and what they set going.
void let_events_run() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

// A window's two message boxes in a row, as an import asks before it runs and then tells how it
// went: the second box shows before the window system has made the window active again after the
// first. Handing the window back its focus after the first box leaves the second one the active
// window and lets a click on it finish: the second box is answered by Return, which the window
// system hands to the active window, and by a click that lets events run between its press and its
// release, as a person's does. Once the second box has gone, the sheet's frame is the active window
// again, with the focus on the field that had it before the first box.
TEST(QtDialogsTest, ABoxShownAsAnotherClosesKeepsTheKeyboardAndTheClick) {
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    const auto button_at = [](QAbstractButton* b, QEvent::Type type) {
        QWindow* win = b->window()->windowHandle();
        const QPointF local(b->mapTo(b->window(), b->rect().center()));
        const QPointF global(b->mapToGlobal(b->rect().center()));
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(win, local, global, held, Qt::LeftButton, type, Qt::NoModifier,
                            support::detail::next_timestamp(1));
    };
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;  // from within the second box's event loop
    };
    const Case cases[] = {
        {"Return",
         [&](QMessageBox&) {
             let_events_run();
             if (QWindow* active = QGuiApplication::focusWindow()) {
                 const QString enter = QStringLiteral("\r");
                 qt_handleKeyEvent(active, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, enter);
                 qt_handleKeyEvent(active, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, enter);
             }
         }},
        {"a click",
         [&](QMessageBox& box) {
             QAbstractButton* ok = box.button(QMessageBox::Ok);
             button_at(ok, QEvent::MouseButtonPress);
             let_events_run();
             button_at(ok, QEvent::MouseButtonRelease);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<Frame> frame;
        ASSERT_EQ(Open(frame), 1);
        QPointer<Sheet> sheet;
        ASSERT_EQ(OpenSheet(sheet, frame.data()), 1);
        auto* field = new QLineEdit(sheet.data());
        field->show();
        frame->activateWindow();
        field->setFocus();
        let_events_run();
        ASSERT_EQ(QApplication::activeWindow(), frame.data());
        ASSERT_EQ(QApplication::focusWidget(), field);
        QObject clerk;       // the test's timers go with it
        std::string missed;  // what stood when the second box had not taken its answer
        const auto when_shown = [&](std::function<void(QMessageBox&)> act) {
            QTimer::singleShot(0, &clerk, [&, act] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                act(*box);
                if (!box->isVisible()) return;
                missed = "the box took no answer:\n" + support::what_stands(*box);
                box->done(0);
            });
        };
        when_shown([](QMessageBox& box) { support::mouse_click(box.button(QMessageBox::Yes)); });
        ASSERT_EQ(qt.MessageBox("提示", "导入将先删除台帐中的全部商品档案，再重新导入。\n是否继续？",
                                Icon::Question, Buttons::YesNo, 2),
                  1);
        when_shown(c.answer);
        EXPECT_EQ(qt.MessageBox("提示", "导入商品档案成功", Icon::Information, Buttons::OKCancel, 1), 1)
            << missed;
        let_events_run();
        const auto named = [](const QObject* o) { return o ? support::describe(o) : std::string("none"); };
        EXPECT_EQ(QApplication::activeWindow(), frame.data())
            << "the active window: " << named(QApplication::activeWindow());
        EXPECT_EQ(QApplication::focusWidget(), field)
            << "the focus widget: " << named(QApplication::focusWidget());
        Close(frame);
        support::flush_events();
    }
}

// Boxes in a row, the first raised from a sheet's field and each shown as the one before closes:
// once they have gone, the field's frame is the active window again with the focus on the field,
// however many boxes came, and also after a response window that a box was raised from, unless
// another window took the activation meanwhile, which keeps it: the window the last box was raised
// from, or one the window system made active as the last box went.
TEST(QtDialogsTest, AfterBoxesInARowTheWindowIsActiveAgainUnlessAnotherTookIt) {
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    // A frame whose sheet's field has the focus of its window.
    struct Desk {
        QPointer<Frame> frame;
        QPointer<Sheet> sheet;
        QLineEdit* field = nullptr;
    };
    const auto open_desk = [&](Desk& d) {
        ASSERT_EQ(Open(d.frame), 1);
        ASSERT_EQ(OpenSheet(d.sheet, d.frame.data()), 1);
        d.field = new QLineEdit(d.sheet.data());
        d.field->show();
        d.frame->activateWindow();
        d.field->setFocus();
        let_events_run();
        ASSERT_EQ(QApplication::focusWidget(), d.field);
    };
    QObject clerk;  // the test's timers go with it
    // A box from the window holding the focus, or from `from`, answered once what its showing set
    // going has run, as a person reads it first.
    const auto box = [&](Window* from) {
        QTimer::singleShot(0, &clerk, [&] {
            let_events_run();
            if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                support::mouse_click(shown->button(QMessageBox::Ok));
        });
        std::optional<DialogOwnerScope> scope;
        if (from) scope.emplace(*from);
        EXPECT_EQ(qt.MessageBox("提示", "导入商品档案成功", Icon::Information, Buttons::OK, 1), 1);
    };
    struct Case {
        const char* name;
        std::function<void(Desk& desk, Desk& other)> act;  // from the desk's event
        bool other_keeps;
    };
    const Case cases[] = {
        {"three boxes",
         [&](Desk&, Desk&) {
             for (int i = 0; i < 3; ++i) box(nullptr);
         },
         false},
        {"a box raised from a response window",
         [&](Desk&, Desk&) {
             box(nullptr);
             QPointer<Response> response;
             QTimer::singleShot(0, &clerk, [&] {
                 let_events_run();
                 if (!response) return;
                 box(response);
                 Close(response);
             });
             Open(response);
         },
         false},
        {"the last box raised from another window",
         [&](Desk&, Desk& other) {
             box(nullptr);
             box(other.sheet);
         },
         true},
        {"another window made active as the last box went",
         [&](Desk&, Desk& other) {
             box(nullptr);
             box(nullptr);
             QApplication::setActiveWindow(other.frame);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk other, desk;
        ASSERT_NO_FATAL_FAILURE(open_desk(other));
        ASSERT_NO_FATAL_FAILURE(open_desk(desk));
        c.act(desk, other);
        let_events_run();
        const Desk& keeps = c.other_keeps ? other : desk;
        const auto named = [](const QObject* o) { return o ? support::describe(o) : std::string("none"); };
        EXPECT_EQ(QApplication::activeWindow(), keeps.frame.data())
            << "the active window: " << named(QApplication::activeWindow());
        EXPECT_EQ(QApplication::focusWidget(), keeps.field)
            << "the focus widget: " << named(QApplication::focusWidget());
        Close(desk.frame);
        Close(other.frame);
        support::flush_events();
    }
}

// A Chinese program's message boxes: Qt's standard buttons in Chinese, and a box wide enough for
// its whole title even when its text is short.
TEST(QtDialogsTest, MessageBoxesSpeakChineseAndShowTheirWholeTitle) {
    ASSERT_TRUE(install_qt_chinese());
    QtDialogs qt;
    ClassRegistry registry;
    AppContext ctx(qt, registry);
    struct Case {
        Buttons buttons;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {Buttons::OK, {"确定"}},
        {Buttons::OKCancel, {"确定", "取消"}},
        {Buttons::YesNo, {"是(&Y)", "否(&N)"}},
    };
    QObject clerk;  // the test's timers go with it
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        int width = 0, needed = 0;
        QTimer::singleShot(0, &clerk, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) texts.push_back(b->text().toStdString());
            width = box->width();
            needed = title_width(*box, "食品安全台账 提示");
            box->buttons().front()->click();
        });
        qt.MessageBox("食品安全台账 提示", "保存成功", Icon::Information, c.buttons, 1);
        std::sort(texts.begin(), texts.end());
        std::vector<std::string> want = c.texts;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(texts, want);
        EXPECT_GE(width, needed);
    }
}

}  // namespace
}  // namespace rt::test

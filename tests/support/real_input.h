// Keys and mouse clicks that come in as the window system hands them to the application: through
// the window of the widget, so that Qt does what it does for a person's input (the click gives the
// focus to the widget under it, the key goes to the widget that has the focus, shortcuts are
// looked at first). The same entry points the Qt test library drives (QTest::keyClick,
// QTest::mouseClick), which the test programs do not link.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <QWindow>

// Exported by Qt GUI for its test library.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace support {

namespace detail {

inline QWindow* window_of(QWidget* w) {
    QWidget* top = w->window();
    if (!top->windowHandle()) top->winId();
    return top->windowHandle();
}

// Far enough apart that two clicks never make a double click.
inline int next_timestamp(int step) {
    static int stamp = 0;
    stamp += step;
    return stamp;
}

}  // namespace detail

// One key pressed and released in the window of `w` (it goes to the focus widget there). `text`
// is what the key types; for a letter or digit without Ctrl it is taken from the key.
inline void key_click(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QString text = {}) {
    if (text.isEmpty() && !(mods & Qt::ControlModifier)) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) text = QChar(static_cast<char16_t>(key));
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            text = QChar(static_cast<char16_t>((mods & Qt::ShiftModifier) ? key : key - 'A' + 'a'));
        if (key == Qt::Key_Space) text = QStringLiteral(" ");
        if (key == Qt::Key_Minus) text = QStringLiteral("-");
    }
    if (key == Qt::Key_Backspace) text = QStringLiteral("\b");
    if (key == Qt::Key_Tab) text = QStringLiteral("\t");
    if (key == Qt::Key_Return) text = QStringLiteral("\r");
    if (key == Qt::Key_Escape) text = QString(QChar(0x1b));
    QWindow* win = detail::window_of(w);
    qt_handleKeyEvent(win, QEvent::KeyPress, key, mods, text);
    qt_handleKeyEvent(win, QEvent::KeyRelease, key, mods, text);
    QCoreApplication::processEvents();
}

// Every character of `text` typed in turn (digits, letters, '-', ' ', and any other character
// as a key with that text).
inline void key_clicks(QWidget* w, const QString& text) {
    for (QChar c : text) {
        int key = Qt::Key_unknown;
        if (c.isDigit())
            key = Qt::Key_0 + c.digitValue();
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            key = Qt::Key_A + (c.unicode() - 'a');
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            key = Qt::Key_A + (c.unicode() - 'A');
        else if (c == QLatin1Char('-'))
            key = Qt::Key_Minus;
        else if (c == QLatin1Char(' '))
            key = Qt::Key_Space;
        else if (c == QLatin1Char('.'))
            key = Qt::Key_Period;
        key_click(w, key, Qt::NoModifier, QString(c));
    }
}

// A left (or other) button pressed and released at `p` in `w`'s coordinates.
inline void mouse_click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QWindow* win = detail::window_of(w);
    const QPointF local = QPointF(w->mapTo(w->window(), p));
    const QPointF global = QPointF(w->mapToGlobal(p));
    qt_handleMouseEvent(win, local, global, Qt::NoButton, Qt::NoButton, QEvent::MouseMove, Qt::NoModifier,
                        detail::next_timestamp(1000));
    qt_handleMouseEvent(win, local, global, button, button, QEvent::MouseButtonPress, Qt::NoModifier,
                        detail::next_timestamp(1));
    QCoreApplication::processEvents();
    qt_handleMouseEvent(win, local, global, Qt::NoButton, button, QEvent::MouseButtonRelease, Qt::NoModifier,
                        detail::next_timestamp(1));
    QCoreApplication::processEvents();
}

inline void mouse_click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
    mouse_click(w, w->rect().center(), button);
}

// Chooses `item` of the drop-down `top` on `bar` as a person does: a click on the drop-down's title,
// then one on the item. Returns when what the item runs has returned. False when the drop-down did
// not open.
inline bool choose_from_menu_bar(QMenuBar* bar, QAction* top, QAction* item) {
    mouse_click(bar, bar->actionGeometry(top).center());
    QMenu* drop = top->menu();
    if (!drop || !drop->isVisible()) return false;
    mouse_click(drop, drop->actionGeometry(item).center());
    return true;
}

// A close request for the top-level window of `w`, delivered as the window system delivers its
// close box's (QWindow::close hands it to the platform window, which sends it back as a close
// event of the window system's). The window's answer: whether it closed now.
inline bool close_request(QWidget* w) {
    const bool closed = detail::window_of(w)->close();
    QCoreApplication::processEvents();
    return closed;
}

}  // namespace support

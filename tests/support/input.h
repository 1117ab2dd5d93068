// Input as a person gives it: mouse clicks and key strokes delivered to a widget the way the
// platform delivers them (a key first offered to the shortcuts, so Alt+letter and the menus'
// shortcuts answer it; then to the focused widget, where Tab moves the focus along the chain).
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

// Qt's own entry for a key stroke offered to the shortcut map before the widget sees it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace support {

// Makes `w`'s window the active one, so that focus and shortcuts work as on a desktop.
inline void activate(QWidget* w) {
    QWidget* top = w->window();
    top->show();
    top->activateWindow();
    QApplication::setActiveWindow(top);
}

// The text a key stroke types (letters and digits; Shift gives capitals).
inline QString key_text(int key, Qt::KeyboardModifiers mods) {
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return {};
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar c(char16_t(u'a' + (key - Qt::Key_A)));
        return (mods & Qt::ShiftModifier) ? c.toUpper() : c;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return QChar(char16_t(u'0' + (key - Qt::Key_0)));
    if (key == Qt::Key_Space) return QStringLiteral(" ");
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QStringLiteral("\r");
    return {};
}

// One key stroke (press and release) to the focused widget, or to `w` when given.
inline void key_click(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* w = nullptr) {
    if (!w) w = QApplication::focusWidget();
    if (!w) return;
    const QString text = key_text(key, mods);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    if (qt_sendShortcutOverrideEvent(w, press.timestamp(), key, mods, text, false, 1)) return;
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    if (QWidget* now = QApplication::focusWidget()) w = now;
    QApplication::sendEvent(w, &release);
}

// Types a text of letters, digits and blanks into the focused widget, one key stroke each.
inline void type_text(const QString& text) {
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        if (!w) return;
        const int key = c.isLetter() ? Qt::Key_A + (c.toLower().unicode() - u'a') : c.unicode();
        const Qt::KeyboardModifiers mods = c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, key, mods, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A click of `button` at `pos` (the widget's centre when not given), press and release.
inline void send_click(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint pos = QPoint(-1, -1)) {
    if (pos == QPoint(-1, -1)) pos = w->rect().center();
    const QPointF local(pos);
    const QPointF global(w->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The name of the widget (or its nearest named ancestor) that has the focus.
inline QString focus_name() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return {};
}

// A left click at `p` (the widget's middle when none is given).
inline void click(QWidget* w, QPoint p = QPoint(-1, -1)) {
    send_click(w, Qt::LeftButton, p);
}

// One key pressed and released on `w`.
inline void key(QWidget* w, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
    QCoreApplication::sendEvent(w, &release);
}

// Selects what `w` holds (Ctrl+A) and types `text` over it, one character a key.
inline void type_over(QWidget* w, const QString& text) {
    key(w, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : text)
        key(w, c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A, Qt::NoModifier, QString(c));
}

// The names of the controls the focus visits from where it is, pressing Tab until it comes back
// (twenty presses at the most).
inline std::vector<std::string> tab_round() {
    std::vector<std::string> seen{focus_name().toStdString()};
    for (int i = 0; i < 20; ++i) {
        key_click(Qt::Key_Tab);
        const std::string now = focus_name().toStdString();
        if (now == seen.front()) break;
        seen.push_back(now);
    }
    return seen;
}

}  // namespace support

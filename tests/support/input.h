// A person's mouse and keyboard on real widgets: clicks at a point or a widget's middle, typed
// text and single keys, sent as the events Qt delivers for them.
#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QString>
#include <QWidget>

namespace support {

// A left click at `p` (the widget's middle when none is given).
inline void click(QWidget* w, QPoint p = QPoint(-1, -1)) {
    if (p == QPoint(-1, -1)) p = w->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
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

}  // namespace support

#include "host/pub_u_external_func.h"

#include <QMdiSubWindow>
#include <QVariant>
#include <QWidget>

namespace {

// The widget that carries the frame of `w`: an MDI sheet's sub-window, else the top-level window.
QWidget* framed(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(p)) return p;
    return w->window();
}

struct Bit {
    long style;
    Qt::WindowType hint;
};
constexpr Bit kBits[] = {
    {pub_u_external_func::kCaption, Qt::WindowTitleHint},
    {pub_u_external_func::kSysMenu, Qt::WindowSystemMenuHint},
    {pub_u_external_func::kMinimizeBox, Qt::WindowMinimizeButtonHint},
    {pub_u_external_func::kMaximizeBox, Qt::WindowMaximizeButtonHint},
};

// The style value last written, kept on the widget: without the system menu Qt shows no window
// buttons either, so the flags alone cannot give back the minimize and maximize bits.
const char* const kStyleProperty = "quovane_window_style";

}  // namespace

long pub_u_external_func::getwindowlong(QWidget* window, int index) const {
    if (!window || index != kStyleIndex) return 0;
    const QVariant written = framed(window)->property(kStyleProperty);
    if (written.isValid()) return written.toLongLong();
    const Qt::WindowFlags flags = framed(window)->windowFlags();
    long style = 0;
    for (const Bit& b : kBits)
        if (flags.testFlag(b.hint)) style |= b.style;
    return style;
}

long pub_u_external_func::setwindowlonga(QWidget* window, int index, long value) const {
    if (!window || index != kStyleIndex) return 0;
    const long previous = getwindowlong(window, index);
    QWidget* w = framed(window);
    Qt::WindowFlags flags = w->windowFlags() | Qt::CustomizeWindowHint;
    for (const Bit& b : kBits) flags.setFlag(b.hint, (value & b.style) == b.style);
    if ((value & kSysMenu) == 0) {
        // Like the system it stands for: no system menu, no window buttons.
        flags &= ~(Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    } else {
        flags |= Qt::WindowCloseButtonHint;
    }
    w->setProperty(kStyleProperty, QVariant::fromValue<qlonglong>(value));
    if (flags != w->windowFlags()) {
        const bool visible = w->isVisible();
        w->setWindowFlags(flags);
        if (visible) w->show();  // changing the flags of a shown window hides it
    }
    return previous;
}

#include "runtime/ui/mask_input.h"

#include <QLineEdit>

#include "runtime/dw/render/qt_text.h"

namespace rt {

MaskKey mask_key(dw::MaskEditor& mask, QLineEdit& line, int key, Qt::KeyboardModifiers mods,
                 const QString& text) {
    switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: return {};
        default: break;
    }
    const bool erasing = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (!erasing &&
        (text.isEmpty() || !text.at(0).isPrint() || (mods & (Qt::ControlModifier | Qt::AltModifier))))
        return {};  // shortcuts and the like

    // The line edit may show a text the mask did not type (assigned from outside): the mask goes
    // on from what is shown.
    mask.set_cursor(line.cursorPosition());
    mask.resume(line.text().toStdString());
    const bool selection = line.hasSelectedText();
    const int from = selection ? line.selectionStart() : line.cursorPosition();
    const int to = selection ? from + static_cast<int>(line.selectedText().size()) : from;
    MaskKey r;
    r.handled = true;
    if (erasing) {
        // BackSpace or Delete over a selection empties every place of it (Ctrl+A and BackSpace
        // clears the field), not only the one place before or after the cursor.
        if (selection) {
            r.changed = mask.erase(from, to);
            if (!r.changed) line.setCursorPosition(from);
        } else {
            r.changed = key == Qt::Key_Backspace ? mask.backspace() : mask.del();
        }
    } else {
        const char32_t c = text.at(0).unicode();
        r.changed = selection ? mask.replace(from, to, c) : mask.key(c);
        r.typed = r.changed;
    }
    if (r.changed || line.text() != qs(mask.text())) {
        line.setText(qs(mask.text()));
        line.setCursorPosition(mask.cursor());
        r.changed = true;
    }
    return r;
}

}  // namespace rt

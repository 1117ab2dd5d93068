// Keys typed into a line edit under an edit mask. Every masked edit (a DataWindow cell, the
// EditMask control) hands its key presses here, so that digits, separators, BackSpace, Delete and
// typing over a selection do the same everywhere; the mask editor decides what each one does.
#pragma once

#include <QString>

#include "runtime/dw/format/edit_mask.h"

class QLineEdit;

namespace rt {

struct MaskKey {
    bool handled = false;  // the key was the mask's (taken or refused); false: the edit's own
    bool changed = false;  // the text changed and the line edit shows it
    bool typed = false;    // a character was typed in (auto-skip looks at the mask then)
};

// One key press on `line`, whose text the mask shows: the mask goes on from the line edit's text,
// cursor and selection, and the line edit shows the mask's text and cursor afterwards. Cursor
// movement, Tab, Enter, Escape, the arrows and keys with Ctrl or Alt stay with the caller.
MaskKey mask_key(dw::MaskEditor& mask, QLineEdit& line, int key, Qt::KeyboardModifiers mods,
                 const QString& text);

}  // namespace rt

// The program speaks Chinese: Qt's own texts (the standard buttons OK, Cancel, Yes, No of every
// message box, the file and print dialogs) come from Qt's Chinese translations.
#pragma once

namespace rt {

// Loads Qt's Simplified Chinese translations into the application; false when they are not
// installed (the texts then stay English).
bool install_qt_chinese();

}  // namespace rt

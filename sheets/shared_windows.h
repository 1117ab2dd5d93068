// Windows that every opener shares, one instance per class, the way a window opened through its
// global variable is shared: the maintenance sheets' picture buttons and the query sheets'
// drill-down both reach the certificate picture windows through here.
#pragma once

#include <QPointer>
#include <string_view>

#include "runtime/value/value.h"

namespace rt {
class Window;
}

namespace sheets {

// Opens `class_name` with `parm` in Message.StringParm, unless the instance opened here before is
// still open: that one gets `parm` in Message.StringParm and its event "ue_reopen" (where it shows
// what `parm` names, asking first about changes it would drop) and is brought to the front.
// Answers the open instance, or null when it could not be opened.
rt::Window* open_shared_window(std::string_view class_name, const rt::String& parm, rt::Window* parent);

// The open shared instance of `class_name`, or null.
rt::Window* shared_window(std::string_view class_name);

}  // namespace sheets

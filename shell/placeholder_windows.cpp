#include "shell/placeholder_windows.h"

#include <memory>
#include <string>

#include "runtime/ui/app_context.h"
#include "shell/sp_m_frame.h"

namespace {

rt::String titled(std::string_view cls, const rt::String& parm) {
    std::string t(cls);
    // A null parameter is left out; an empty one still adds a trailing space.
    if (!parm.is_null()) t += " " + parm.str();
    return rt::String(t);
}

}  // namespace

shell_placeholder_sheet::shell_placeholder_sheet() {
    set_menu(std::make_unique<sp_m_frame>());
    WindowState = rt::WindowState::Maximized;
}

long shell_placeholder_sheet::open() {
    is_parm = rt::message().StringParm;
    Title = titled(ClassName(), is_parm);
    return 0;
}

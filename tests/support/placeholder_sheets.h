// Doubles for the sheets the main menu opens, for the shell's tests without the subsystems that
// build them: each is an empty sheet of the right kind that keeps the string parameter it was
// opened with and shows it in its title.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/ui/app_context.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"
#include "shell/sp_m_frame.h"
#include "support/register_standin.h"

namespace support {

// Designed maximised, carrying the main menu as its own menu like the sheets it stands for,
// titled with its class name and the parameter it was opened with.
class placeholder_sheet : public rt::Sheet {
public:
    placeholder_sheet() {
        set_menu(std::make_unique<sp_m_frame>());
        WindowState = rt::WindowState::Maximized;
    }
    long open() override {
        is_parm = rt::message().StringParm;
        std::string t(ClassName());
        if (!is_parm.is_null()) t += " " + is_parm.str();
        Title = rt::String(t);
        return 0;
    }
    // Message.StringParm as it was when the sheet opened.
    rt::String is_parm;
};

// The maintenance sheet (w_base_browse_quov); its parameter is the maintenance mode code.
class browse_sheet_standin : public placeholder_sheet {
public:
    static constexpr std::string_view rt_class = "w_base_browse_quov";
    std::string_view ClassName() const override { return rt_class; }
};

inline void register_browse_sheet_standin(rt::ClassRegistry& registry) {
    register_standin<browse_sheet_standin, rt::Window>(registry);
}

}  // namespace support

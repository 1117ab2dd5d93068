// Stand-ins for the windows the maintenance sheets hand work over to, until those windows are
// built: the report preview and the column set-up dialog. Each is
// an empty window of the right kind that keeps what it was opened with. They are registered under
// the real windows' class names, each only where that name is not registered yet, and a class
// registered later under the same name takes their place.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/ui/window.h"
#include "runtime/value/value.h"
#include "sheets/pub_s_report_quov.h"

namespace rt {
class ClassRegistry;
}

namespace sheets {

// The report preview, a sheet: opened with the report record as its object parameter, of which
// it keeps its own copy.
class report_preview_standin : public rt::Sheet {
public:
    static constexpr std::string_view rt_class = "pub_w_report_preview_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override;
    std::optional<pub_s_report_quov> str_report;  // nullopt when no record came with the open
};

// The column set-up dialog, a response window: opened with "dataobject,title,默认"; it answers
// nothing, so the caller keeps its layout.
class page_setup_standin : public rt::Response {
public:
    static constexpr std::string_view rt_class = "w_page_setup_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override;
    rt::String is_parm;
};

void register_handover_standins(rt::ClassRegistry& registry);

}  // namespace sheets

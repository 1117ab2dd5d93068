// Doubles for the windows the maintenance sheets hand work over to, for the tests of the sheets
// without the report subsystems: the report preview and the column set-up dialog. Each is an empty
// window of the right kind that keeps what it was opened with, registered under the real window's
// class name where no class holds it yet.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/ui/app_context.h"
#include "runtime/ui/window.h"
#include "runtime/value/value.h"
#include "sheets/pub_s_report_quov.h"
#include "support/register_standin.h"

namespace support {

// The report preview, a sheet: opened with the report record as its object parameter, of which
// it keeps its own copy.
class report_preview_standin : public rt::Sheet {
public:
    static constexpr std::string_view rt_class = "pub_w_report_preview_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override {
        if (auto record = rt::message().PowerObjectParm.structure<pub_s_report_quov>()) {
            str_report = *record;
            Title = str_report->rep_name + rt::String("[打印预览]");
        }
        return 0;
    }
    std::optional<pub_s_report_quov> str_report;  // nullopt when no record came with the open
};

// The column set-up dialog, a response window: opened with "dataobject,title,默认"; it answers
// nothing, so the caller keeps its layout.
class page_setup_standin : public rt::Response {
public:
    static constexpr std::string_view rt_class = "w_page_setup_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override {
        is_parm = rt::message().StringParm;
        return 0;
    }
    rt::String is_parm;
};

inline void register_handover_standins(rt::ClassRegistry& registry) {
    register_standin<report_preview_standin, rt::Window>(registry);
    register_standin<page_setup_standin, rt::Window>(registry);
}

}  // namespace support

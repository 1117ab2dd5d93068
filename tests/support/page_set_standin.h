// A double for the preview's page set-up dialog pub_w_report_page_set_quov, for the preview's
// tests without the page set-up subsystem: a response window that keeps the preview it was opened
// on and changes nothing.
#pragma once

#include <QPointer>
#include <string_view>

#include "runtime/ui/app_context.h"
#include "runtime/ui/window.h"
#include "support/register_standin.h"

namespace support {

class page_set_standin : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_report_page_set_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override {
        iw_rep_win = rt::message().PowerObjectParm.object<rt::Window>();
        return 0;
    }
    QPointer<rt::Window> iw_rep_win;  // the preview passed as the object parameter
};

inline void register_page_set_standin(rt::ClassRegistry& registry) {
    register_standin<page_set_standin, rt::Window>(registry);
}

}  // namespace support

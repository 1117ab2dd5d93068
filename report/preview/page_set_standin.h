// A stand-in for the page set-up dialog pub_w_report_page_set_quov until the dialog itself is
// registered: a response window that keeps the preview it was opened on and changes nothing.
// It is registered under the dialog's class name only where no window of that name is yet.
#pragma once

#include <QPointer>
#include <string_view>

#include "runtime/ui/window.h"

namespace rt {
class ClassRegistry;
}

namespace preview {

class page_set_standin : public rt::Response {
public:
    static constexpr std::string_view rt_class = "pub_w_report_page_set_quov";
    std::string_view ClassName() const override { return rt_class; }
    long open() override;
    QPointer<rt::Window> iw_rep_win;  // the preview passed as the object parameter
};

void register_page_set_standin(rt::ClassRegistry& registry);

}  // namespace preview

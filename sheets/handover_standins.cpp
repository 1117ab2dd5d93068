#include "sheets/handover_standins.h"

#include <memory>
#include <string>

#include "runtime/ui/app_context.h"

namespace sheets {
namespace {

// Only where no window of that name is registered yet.
template <class W>
void add(rt::ClassRegistry& registry) {
    if (registry.find(W::rt_class)) return;
    registry.add({std::string(W::rt_class), std::string(rt::Window::rt_class),
                  [] { return static_cast<rt::Window*>(new W()); }});
}

}  // namespace

long report_preview_standin::open() {
    if (auto record = rt::message().PowerObjectParm.structure<pub_s_report_quov>()) {
        str_report = *record;
        Title = str_report->rep_name + rt::String("[打印预览]");
    }
    return 0;
}

long page_setup_standin::open() {
    is_parm = rt::message().StringParm;
    return 0;
}

void register_handover_standins(rt::ClassRegistry& registry) {
    add<report_preview_standin>(registry);
    add<page_setup_standin>(registry);
}

}  // namespace sheets

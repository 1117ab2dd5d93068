/*
 * Gives two window classes open handlers that keep their open parameters, and registers both as
 * Window classes.
 */
#include "sheets/handover_standins.h"

#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"

namespace sheets {
long report_preview_standin::open() {
    // Without a pub_s_report_quov record, str_report stays nullopt and the title is unchanged.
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
    rt::register_standin<report_preview_standin, rt::Window>(registry);
    rt::register_standin<page_setup_standin, rt::Window>(registry);
}

}  // namespace sheets

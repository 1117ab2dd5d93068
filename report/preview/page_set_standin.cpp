/*
 * A response window that only keeps the window passed as its object parameter, registered through
 * the runtime's helper.
 */
#include "report/preview/page_set_standin.h"

#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"

namespace preview {

long page_set_standin::open() {
    iw_rep_win = rt::message().PowerObjectParm.object<rt::Window>();
    return 0;
}

void register_page_set_standin(rt::ClassRegistry& registry) {
    rt::register_standin<page_set_standin, rt::Window>(registry);
}

}  // namespace preview

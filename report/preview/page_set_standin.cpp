#include "report/preview/page_set_standin.h"

#include <string>

#include "runtime/ui/app_context.h"

namespace preview {

long page_set_standin::open() {
    iw_rep_win = rt::message().PowerObjectParm.object<rt::Window>();
    return 0;
}

void register_page_set_standin(rt::ClassRegistry& registry) {
    if (registry.find(page_set_standin::rt_class)) return;
    registry.add({std::string(page_set_standin::rt_class), std::string(rt::Window::rt_class),
                  [] { return static_cast<rt::Window*>(new page_set_standin()); }});
}

}  // namespace preview

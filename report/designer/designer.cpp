#include "report/designer/designer.h"

#include <string>

#include "report/designer/pub_w_layout_designer_quov.h"
#include "report/designer/w_page_setup_quov.h"
#include "runtime/ui/app_context.h"

namespace designer {

void register_classes(rt::ClassRegistry& registry) {
    registry.add({std::string(w_page_setup_quov::rt_class), std::string(rt::Window::rt_class),
                  [] { return static_cast<rt::Window*>(new w_page_setup_quov()); }});
    registry.add({std::string(pub_w_layout_designer_quov::rt_class), std::string(rt::Window::rt_class),
                  [] { return static_cast<rt::Window*>(new pub_w_layout_designer_quov()); }});
}

}  // namespace designer

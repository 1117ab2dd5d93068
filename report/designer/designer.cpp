/*
 * Adds the column set-up dialog and the layout designer to the given class registry, both through
 * rt::register_window with rt::Window as second argument.
 */
#include "report/designer/designer.h"

#include "report/designer/pub_w_layout_designer_quov.h"
#include "report/designer/w_page_setup_quov.h"
#include "runtime/ui/open.h"

namespace designer {

void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_page_setup_quov, rt::Window>(registry);
    rt::register_window<pub_w_layout_designer_quov, rt::Window>(registry);
}

}  // namespace designer

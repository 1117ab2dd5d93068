/*
 * Registers the four import window classes with the registry, each under its base: the adv and std
 * windows under w_interface_quov, the other two under rt::Window.
 */
#include "import/import_classes.h"

#include "import/w_interface_quov.h"
#include "import/w_interface_quov_std_1.h"
#include "runtime/ui/open.h"

namespace import_quov {

void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_interface_quov, rt::Window>(registry);
    rt::register_window<w_interface_quov_adv, w_interface_quov>(registry);
    rt::register_window<w_interface_quov_std, w_interface_quov>(registry);
    rt::register_window<w_interface_quov_std_1, rt::Window>(registry);
}

}  // namespace import_quov

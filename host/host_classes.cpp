/*
 * Registers the host window class w_master, as a sheet, in the runtime's class registry.
 */
#include "host/host_classes.h"

#include "host/sys_w_main_frame.h"
#include "runtime/ui/open.h"

namespace host {

void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_master, rt::Sheet>(registry);
}

}  // namespace host

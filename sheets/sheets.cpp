/*
 * Registers the two maintenance sheet windows, each under its ancestor: w_master_quov under
 * rt::Window, w_base_browse_quov under w_master_quov.
 */
#include "sheets/sheets.h"

#include "runtime/ui/open.h"
#include "sheets/w_base_browse_quov.h"
#include "sheets/w_master_quov.h"

namespace sheets {

void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_master_quov, rt::Window>(registry);
    rt::register_window<w_base_browse_quov, w_master_quov>(registry);
}

}  // namespace sheets

/*
 * Registers the window framework's classes with the runtime registry, each paired with its base
 * class.
 */
#include "framework/framework.h"

#include "framework/pub_w_dw_find_quov.h"
#include "framework/w_master_qv.h"
#include "framework/w_response_qv.h"
#include "framework/w_sheet_qv.h"
#include "runtime/ui/open.h"

namespace framework {

// w_master_qv is registered first, and each following class after its own base.
void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_master_qv, rt::Window>(registry);
    rt::register_window<w_response_qv, w_master_qv>(registry);
    rt::register_window<w_sheet_qv, w_master_qv>(registry);
    rt::register_window<pub_w_dw_find_quov, w_response_qv>(registry);
}

}  // namespace framework

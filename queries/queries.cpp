/*
 * Registers the query sheet class w_master_query_quov with the class registry as a window.
 */
#include "queries/queries.h"

#include "queries/w_master_query_quov.h"
#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"

namespace queries {

void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_master_query_quov, rt::Window>(registry);
}

}  // namespace queries

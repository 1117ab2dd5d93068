#include "sheets/sheets.h"

#include <string>

#include "runtime/ui/app_context.h"
#include "sheets/handover_standins.h"
#include "sheets/w_base_browse_quov.h"
#include "sheets/w_master_quov.h"

namespace sheets {

namespace {

template <class W>
void add(rt::ClassRegistry& registry, std::string_view ancestor) {
    registry.add(
        {std::string(W::rt_class), std::string(ancestor), [] { return static_cast<rt::Window*>(new W()); }});
}

}  // namespace

void register_classes(rt::ClassRegistry& registry) {
    add<w_master_quov>(registry, rt::Window::rt_class);
    add<w_base_browse_quov>(registry, w_master_quov::rt_class);
    register_handover_standins(registry);
}

}  // namespace sheets

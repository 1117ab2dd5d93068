// What the launcher calls of the window framework.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace framework {

// Registers the window base classes w_master_qv, w_response_qv and w_sheet_qv (so that heirs
// opened by name are checked against them) and the condition find dialog pub_w_dw_find_quov.
void register_classes(rt::ClassRegistry& registry);

}  // namespace framework

// What the launcher calls of the import windows.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace import_quov {

// Registers w_interface_quov with its edition heirs w_interface_quov_adv and w_interface_quov_std,
// and the separate w_interface_quov_std_1, so that the main menu and callers by name find them.
void register_classes(rt::ClassRegistry& registry);

}  // namespace import_quov

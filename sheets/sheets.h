// What the launcher calls of the maintenance sheets.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace sheets {

// Registers w_master_quov and w_base_browse_quov (in place of the shell's stand-in of the same
// name), and stand-ins for the picture window, the report preview and the column set-up dialog.
// Call after shell::register_classes. The find dialog the sheets open is the window framework's
// (framework::register_classes).
void register_classes(rt::ClassRegistry& registry);

}  // namespace sheets

// What the launcher calls of the maintenance sheets.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace sheets {

// Registers w_master_quov and w_base_browse_quov (in place of the shell's stand-in of the same
// name), and a stand-in for the find dialog pub_w_dw_find_quov unless a real one is registered;
// likewise stand-ins for the report preview and the column set-up dialog. Call after
// shell::register_classes. The picture windows the forms' buttons open are registered by
// pictures::register_classes.
void register_classes(rt::ClassRegistry& registry);

}  // namespace sheets

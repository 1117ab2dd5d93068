// What the launcher calls of the maintenance sheets.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace sheets {

// Registers w_master_quov and w_base_browse_quov. Call after shell::register_classes; the report
// preview and the column set-up dialog the sheets hand over to are registered by the report
// subsystems (preview, designer). The find dialog the sheets open is the window
// framework's (framework::register_classes); the picture windows the forms' buttons open are
// registered by pictures::register_classes.
void register_classes(rt::ClassRegistry& registry);

}  // namespace sheets

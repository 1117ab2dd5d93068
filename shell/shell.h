// What the launcher calls of the module shell.
#pragma once

class w_main_quov;

namespace rt {
class ClassRegistry;
}

namespace shell {

// Registers the frame w_main_quov. Call before later subsystems register their own classes. The
// sheets and windows its menu opens by name (the maintenance sheet w_base_browse_quov, the query
// sheet w_master_query_quov, the import window w_interface_quov and its edition heirs) are
// registered by their own layers.
void register_classes(rt::ClassRegistry& registry);

// Opens the module's frame as the host does, in the current runtime context; the current host
// context supplies sqlca and gvar to the table installer that runs in the frame's open event.
// Installer failures are shown and the frame opens all the same. A frame that is already open is
// brought to the front. Returns the frame, or nullptr when it could not be opened.
w_main_quov* open_frame();

}  // namespace shell

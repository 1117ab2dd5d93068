/*
 * Registers the frame class for the runtime and opens the frame from its global reference.
 */
#include "shell/shell.h"

#include <QPointer>

#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"
#include "shell/w_main_quov.h"

namespace shell {

void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_main_quov, rt::Window>(registry);
}

w_main_quov* open_frame() {
    QPointer<w_main_quov> frame(w_main_quov::global());
    if (rt::Open(frame) != 1) return nullptr;
    // Null if the frame was destroyed after opening.
    return frame.data();
}

}  // namespace shell

// The classes the program registers at start, in layer order: each subsystem registers its own
// windows (and the preview its menu), and a later layer's class replaces an earlier one of the same
// name. Kept apart from main() so that a test can list exactly what the program registers.
#pragma once

#include "framework/framework.h"
#include "host/host_classes.h"
#include "import/import_classes.h"
#include "pictures/pictures.h"
#include "queries/queries.h"
#include "report/designer/designer.h"
#include "report/pagesetup/pagesetup.h"
#include "report/preview/pub_w_report_preview_quov.h"
#include "runtime/ui/app_context.h"
#include "sheets/sheets.h"
#include "shell/shell.h"

namespace app {

inline void register_program_classes(rt::ClassRegistry& registry) {
    host::register_classes(registry);
    shell::register_classes(registry);
    framework::register_classes(registry);
    sheets::register_classes(registry);
    import_quov::register_classes(registry);
    pictures::register_classes(registry);
    queries::register_classes(registry);
    designer::register_classes(registry);
    preview::register_classes(registry);
    pagesetup::register_classes(registry);
}

}  // namespace app

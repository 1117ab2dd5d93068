#include "report/pagesetup/pagesetup.h"

#include <memory>

#include "report/pagesetup/pub_m_preview_quov.h"
#include "report/pagesetup/pub_w_report_page_set_quov.h"
#include "runtime/ui/open.h"

namespace pagesetup {

void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<pub_w_report_page_set_quov, framework::w_response_qv>(registry);
    // Menus are made by name through the preview's own table, not the window registry.
    preview::register_menu("pub_m_preview_quov", [] { return std::make_unique<pub_m_preview_quov>(); });
}

}  // namespace pagesetup

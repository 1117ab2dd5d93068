#include "report/pagesetup/pagesetup.h"

#include <memory>

#include "report/pagesetup/pub_m_preview_quov.h"

namespace pagesetup {

void register_classes(rt::ClassRegistry& /*registry*/) {
    // Menus are made by name through the preview's own table, not the window registry.
    preview::register_menu("pub_m_preview_quov", [] { return std::make_unique<pub_m_preview_quov>(); });
}

}  // namespace pagesetup

// What the launcher calls of the page set-up and the preview menu.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace pagesetup {

// Registers the preview menu as "pub_m_preview_quov" and the page set-up dialog as
// "pub_w_report_page_set_quov", both of which the preview opens by name. Call after
// preview::register_classes.
void register_classes(rt::ClassRegistry& registry);

}  // namespace pagesetup

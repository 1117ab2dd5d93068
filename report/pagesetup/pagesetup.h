// What the launcher calls of the page set-up and the preview menu.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace pagesetup {

// Registers the preview menu as "pub_m_preview_quov", in place of the preview's stand-in. Call
// after preview::register_classes.
void register_classes(rt::ClassRegistry& registry);

}  // namespace pagesetup

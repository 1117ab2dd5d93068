// Registers the page set-up dialog under its class name, so that the preview menu and the preview
// open it by name.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace pagesetup {

void register_page_set_dialog(rt::ClassRegistry& registry);

}  // namespace pagesetup

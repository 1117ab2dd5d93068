// What the launcher calls of the report designer and column set-up.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace designer {

// Registers the column set-up dialog w_page_setup_quov, which the sheets open by name, and the layout
// designer pub_w_layout_designer_quov. Call after sheets::register_classes.
void register_classes(rt::ClassRegistry& registry);

}  // namespace designer

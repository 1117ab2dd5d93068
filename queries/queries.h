// What the launcher calls of the query sheets.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace queries {

// Registers w_master_query_quov. Call after shell::register_classes and sheets::register_classes.
void register_classes(rt::ClassRegistry& registry);

}  // namespace queries

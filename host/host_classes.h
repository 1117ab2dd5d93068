// The host's window classes that module code names: registered like every subsystem's, by the
// launcher before the module's own.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace host {

void register_classes(rt::ClassRegistry& registry);

}  // namespace host

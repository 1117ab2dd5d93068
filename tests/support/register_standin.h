// Registering a test double under a real window's class name.
#pragma once

#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"

namespace support {

// Registers the double W (with W::rt_class, the real window's name) only where nothing holds that
// name yet, so that a fixture may register its doubles before or after the subsystems under test
// and the real class always wins.
template <class W, class Base>
void register_standin(rt::ClassRegistry& registry) {
    if (registry.find(W::rt_class)) return;
    rt::register_window<W, Base>(registry);
}

}  // namespace support

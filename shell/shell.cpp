#include "shell/shell.h"

#include <string>

#include <QPointer>

#include "runtime/ui/app_context.h"
#include "runtime/ui/open.h"
#include "shell/placeholder_windows.h"
#include "shell/w_main_quov.h"

namespace shell {

namespace {

template <class W>
void add(rt::ClassRegistry& registry, std::string_view ancestor) {
    registry.add({std::string(W::rt_class), std::string(ancestor), [] { return static_cast<rt::Window*>(new W()); }});
}

}  // namespace

void register_classes(rt::ClassRegistry& registry) {
    add<w_main_quov>(registry, rt::Window::rt_class);
    add<w_base_browse_quov>(registry, rt::Window::rt_class);
    add<w_master_query_quov>(registry, rt::Window::rt_class);
    add<w_interface_quov>(registry, rt::Window::rt_class);
    add<w_interface_quov_adv>(registry, w_interface_quov::rt_class);
    add<w_interface_quov_std>(registry, w_interface_quov::rt_class);
    add<w_interface_quov_std_1>(registry, rt::Window::rt_class);
}

w_main_quov* open_frame() {
    QPointer<w_main_quov> frame(w_main_quov::global());
    if (rt::Open(frame) != 1) return nullptr;
    return frame.data();
}

}  // namespace shell

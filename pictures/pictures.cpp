#include "pictures/pictures.h"

#include <string>

#include "pictures/w_pic_quov.h"
#include "pictures/w_pic_quov_all.h"
#include "runtime/ui/app_context.h"

namespace pictures {
namespace {

template <class W>
void add(rt::ClassRegistry& registry) {
    registry.add({std::string(W::rt_class), std::string(rt::Window::rt_class),
                  [] { return static_cast<rt::Window*>(new W()); }});
}

}  // namespace

void register_classes(rt::ClassRegistry& registry) {
    add<w_pic_quov>(registry);
    add<w_pic_quov_all>(registry);
}

}  // namespace pictures

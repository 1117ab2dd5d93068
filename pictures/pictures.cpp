/*
 * Adds the certificate picture window and the owner picture window to the class registry, each as
 * a kind of rt::Window.
 */
#include "pictures/pictures.h"

#include "pictures/w_pic_quov.h"
#include "pictures/w_pic_quov_all.h"
#include "runtime/ui/open.h"

namespace pictures {
void register_classes(rt::ClassRegistry& registry) {
    rt::register_window<w_pic_quov, rt::Window>(registry);
    rt::register_window<w_pic_quov_all, rt::Window>(registry);
}

}  // namespace pictures

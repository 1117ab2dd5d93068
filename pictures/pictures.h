// What the launcher calls of the certificate picture windows.
#pragma once

namespace rt {
class ClassRegistry;
}

namespace pictures {

// Registers w_pic_quov and w_pic_quov_all.
void register_classes(rt::ClassRegistry& registry);

}  // namespace pictures

/*
 * Opens centred at 1600 by 600 under the find title, and only stores the list passed as its object
 * parameter.
 */
#include "sheets/pub_w_dw_find_quov.h"

#include "runtime/ui/app_context.h"

namespace sheets {

pub_w_dw_find_quov::pub_w_dw_find_quov() {
    Title = rt::String("查找");
    Width = 1600;
    Height = 600;
    Center = true;
}

long pub_w_dw_find_quov::open() {
    target = rt::message().PowerObjectParm.object<rt::DataWindowControl>();
    return 0;
}

}  // namespace sheets

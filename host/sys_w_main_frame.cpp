/*
 * Keeps the sheet count and refreshes the menu of the first open frame.
 */
#include "host/sys_w_main_frame.h"

#include <algorithm>

#include "runtime/ui/app_context.h"

int sys_w_main_frame::wf_sheetcount(int delta) {
    // Clamped at 0: a count of 1 with delta -3 gives 0.
    count_ = std::max(0, count_ + delta);
    return count_;
}

int sys_w_main_frame::wf_init_toolbar() {
    for (rt::Window* w : app_.open_windows())
        if (auto* frame = dynamic_cast<rt::Frame*>(w)) {
            frame->refresh_menu();
            return 1;
        }
    return -1;
}

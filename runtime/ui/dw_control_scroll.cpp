// Scrolling the DataWindow control by a screen of rows from a script.
#include "runtime/ui/dw_control.h"

namespace rt {

int DataWindowControl::scroll_page(int direction) {
    if (RowCount() == 0) return -1;
    relayout();
    if (layout_.scrolls_in_row()) {
        layout_.set_y_position(layout_.y_position() + direction * static_cast<long>(layout_.body_height()));
    } else {
        // set_top_row keeps the top row between 1 and the last one that still fills the view.
        layout_.set_top_row(layout_.top_row() + direction * layout_.rows_per_page());
    }
    sync_scrollbars();
    place_editor();
    viewport()->update();
    return static_cast<int>(layout_.top_row());
}

}  // namespace rt

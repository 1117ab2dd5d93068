/*
 * Keeps the bar's items in one list whose rows count from 1. A click on a row is turned into the
 * ue_itemclicked event, and the row and icon id are recorded first so that handlers can read them.
 */
#include "report/pagesetup/uo_outlookbar.h"

namespace pagesetup {

uo_outlookbar::uo_outlookbar(rt::Container* parent, std::string name)
    : rt::UserObject(parent, std::move(name)) {
    // The event passes the recorded click and empty texts for object name, object type and
    // trigger.
    declare_event("ue_itemclicked", [this] {
        return ue_itemclicked(last_click_.row, last_click_.iconid, rt::String(""), rt::String(""),
                              rt::String(""));
    });
}

long uo_outlookbar::of_additem(const rt::String& group, const rt::String& text, const rt::String& picture,
                               long iconid) {
    items_.push_back(Item{group, text, picture, iconid});
    return static_cast<long>(items_.size());
}

int uo_outlookbar::of_paint() {
    update();
    return 1;
}

void uo_outlookbar::click_item(long row) {
    if (row < 1 || row > static_cast<long>(items_.size())) return;
    last_click_ = Click{row, items_[static_cast<size_t>(row - 1)].iconid};
    TriggerEvent("ue_itemclicked");
}

long uo_outlookbar::ue_itemclicked(long, long, const rt::String&, const rt::String&, const rt::String&) {
    return 0;
}

}  // namespace pagesetup

// The host's outlook bar: items under groups, each with a picture and an icon id, and an event
// when a person clicks one. The page set-up keeps one hidden, mirroring its tab pages; this is the
// least of the bar that dialog uses: adding items, repainting, and the click event.
#pragma once

#include <string>
#include <vector>

#include "runtime/ui/controls.h"

namespace pagesetup {

class uo_outlookbar : public rt::UserObject {
public:
    static constexpr std::string_view rt_class = "uo_outlookbar";
    uo_outlookbar(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }

    struct Item {
        rt::String group;
        rt::String text;
        rt::String picture;
        long iconid = 0;
    };
    // Adds an item under `group` (the group is made on its first item). Answers the item's row.
    long of_additem(const rt::String& group, const rt::String& text, const rt::String& picture, long iconid);
    // Shows the items as they now stand.
    int of_paint();
    const std::vector<Item>& items() const { return items_; }

    // A click on the item in `row` (from 1): runs ue_itemclicked with the item's icon id. Rows out
    // of range do nothing.
    void click_item(long row);
    // The bar's own handling does nothing; an instance script added with extend_event runs after
    // it and reads the click from last_click().
    virtual long ue_itemclicked(long row, long iconid, const rt::String& objectname,
                                const rt::String& objecttype, const rt::String& triggerorpost);
    struct Click {
        long row = 0;
        long iconid = 0;
    };
    const Click& last_click() const { return last_click_; }

private:
    std::vector<Item> items_;
    Click last_click_;
};

}  // namespace pagesetup

// The right-click command menus of the sheets' lists. Both classes build the same tree: the root,
// its drop-down m_edit (the part the list pops up) and fifteen items under it; they differ only in
// which items are visible. Choosing an item hands the item's whole text to mf_triggevent, which
// cuts the command key out of it and triggers the key's user event, by name and without
// arguments, on the sheet active in the module's frame w_main_quov.
#pragma once

#include <string>

#include "runtime/ui/menu.h"
#include "runtime/value/value.h"

class pub_m_sheet_command_quov : public rt::Menu {
public:
    // An item that hands its own text to the root's mf_triggevent when chosen.
    class command_item : public rt::MenuItem {
    public:
        using rt::MenuItem::MenuItem;
        long clicked() override;
    };

    rt::MenuItem* m_edit;
    command_item* m_insert;
    command_item* m_delete;
    command_item* m_update;
    rt::MenuItem* m_e1;
    command_item* m_design;
    command_item* m_find;
    command_item* m_filter;
    command_item* m_sort;
    rt::MenuItem* m_e2;
    command_item* m_print;
    command_item* m_preview;
    command_item* m_export;
    command_item* m_dw_to_excel;
    command_item* m_prtbarcode;
    command_item* m_prtlabel;

    // The key is the text before the first "(", upper-cased (Latin letters only); a text without
    // "(" gives the empty key, which names no command. The key's event is triggered on the frame's
    // active sheet; with no sheet open, or a key that names no command, nothing happens. Always 1.
    virtual int mf_triggevent(const rt::String& m_text);

protected:
    // `class_name` is the root's text; the two flags show the items of the sheet lists
    // (find) or of the query lists (layout design, Excel export).
    pub_m_sheet_command_quov(const char* class_name, bool edit_items, bool layout_items);
};

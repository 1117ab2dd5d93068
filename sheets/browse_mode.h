// The maintenance mode of the browse sheet, chosen once when the sheet opens from the first
// character of its parameter ("B" goods, "S" suppliers, "F" manufacturers, "J" inspections,
// "I" receiving; upper case only). Any other parameter, an empty or a null one, opens the goods
// objects under the sheet's designed title.
#pragma once

#include <optional>
#include <string>

#include "runtime/value/value.h"

namespace sheets {

struct BrowseMode {
    rt::String title;              // null: the sheet keeps its designed title
    std::string freeform_object;   // data object of the form
    std::string grid_object;       // data object of the list
    long freeform_height = 0;      // layout units; 0 leaves the form at its designed height
    bool confirm_visible = false;  // the toolbar's approve button
};

BrowseMode browse_mode(const rt::String& parm);

// The list filter of a receiving sheet opened for one receiving sheet number ("I" followed by the
// number, taken unchanged): "sheet_no='<number>'" with the number escaped for the quotes.
// nullopt for every other parameter, "I" alone included.
std::optional<std::string> receiving_sheet_filter(const rt::String& parm);

}  // namespace sheets

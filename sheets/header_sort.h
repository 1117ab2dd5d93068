// Sorting a maintenance list by a double-click on a column heading. The direction alternates with
// every accepted double-click (one direction flag per sheet, not per column), and a small arrow
// drawn in the heading band marks the sorted column: a computed field named zelmo_sort_a after an
// ascending request and zelmo_sort_d after a descending one, at most one of them at a time. Its
// expression reads the list's sort criteria, so the arrow shows only while the sort it stands for
// is in force.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace rt::dw {
class DataWindow;
}

namespace sheets {

// The list's ue_dwsort: `dwo` is the name of the double-clicked object (nullopt when there is none),
// `row` the double-clicked row (nullopt for a null row). Acts only on a heading of a list that
// has rows: not on a data row, the row-number heading, a spot without an object or an unnamed one.
// `is_pre_sort_name` is the sheet's direction flag: "A" after an ascending request, "D" after a
// descending one. The host's sort service sorts by the column under the heading's x and names it;
// the results of the sort and of the Modify calls are not checked.
void header_dwsort(rt::dw::DataWindow& grid, const std::optional<std::string>& dwo, std::optional<long> row,
                   rt::String& is_pre_sort_name);

// The create statement of the arrow over column `colname`, named "zelmo_sort" + `flag` ("_a" or
// "_d"), placed by the column's x, height and width as the list describes them.
std::string sort_arrow_create(const rt::dw::DataWindow& grid, std::string_view colname,
                              std::string_view flag);

}  // namespace sheets

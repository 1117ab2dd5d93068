// The seven kinds of the query sheet and how a refresh turns the condition row into retrieval
// arguments. Plain functions over values, so that every kind can be checked without a window.
//
// A kind is chosen once, by the exact (case-sensitive) code the sheet is opened with; a refresh
// recognises it again from the last two characters of the result list's data object name.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "runtime/value/datetime.h"
#include "runtime/value/value.h"

namespace rt::dw {
class DataWindow;
}

namespace queries {

struct QueryKind {
    std::string_view code;       // the opening parameter: "JH", "SP", "GYS", "SZ", "SPZJ", "WSS", "yyzz"
    std::string_view condition;  // data object of the condition form dw_1
    std::string_view result;     // data object of the result list dw_2
    std::string_view title;      // the sheet's title
    long form_height;            // height of the condition form, layout units
    bool retrieves_on_open;      // the two alarms list at once
};

// The kind of an opening code, or nullptr for a code outside the seven.
const QueryKind* find_query_kind(std::string_view code);

// The seven kinds in menu order of their codes.
const std::vector<QueryKind>& query_kinds();

// The condition row as a refresh reads it. Columns a form does not show stay null.
struct QueryConditions {
    rt::String item_no, item_name, sup_no, sup_name, sup_wsxkz, sup_scxkz, sup_zlrz, sup_swdj, sup_yyzz,
        sup_man;
    std::optional<rt::DateTime> dt_from, dt_to;
};

// Reads the twelve condition columns of `row` (a missing row reads as all null).
QueryConditions read_conditions(const rt::dw::DataWindow& dw, long row);

// A blank condition (null or of length 0) is the pattern "%"; anything else is passed exactly as
// typed, neither trimmed nor widened.
rt::String blank_to_any(const rt::String& s);

// The retrieval arguments of the result list named `dataobject` for the conditions, in the order
// its definition declares them; nullopt when the name ends in none of the seven keys. Dates go as
// typed datetimes, an empty one as a null datetime.
std::optional<std::vector<rt::Value>> retrieval_arguments(std::string_view dataobject,
                                                          const QueryConditions& c);

}  // namespace queries

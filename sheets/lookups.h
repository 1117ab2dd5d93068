// The maintenance form's item checks: what happens when the user commits a changed field of the
// form. By the form's data object and the changed column it refuses duplicate keys (goods code,
// supplier code, manufacturer licence number), fills a row from a master record (the goods of a
// receiving line or an inspection, a new supplier from the host's supplier master) and turns text
// typed into a receiving line's supplier field into a supplier code through the host's chooser.
//
// Every read is a single-row SELECT on the host's sqlca with the typed value bound, never spliced;
// "found" means SQLCode 0, a failed read counts as not found. Nothing is written to the database:
// the rows, with what the checks wrote into them, are saved by the sheet's save command.
#pragma once

#include <string>
#include <string_view>

namespace rt::dw {
class DataWindow;
}
namespace host {
class Context;
}

namespace sheets {

// The form's itemchanged handler. `form` is the form (the primary of the share), `grid` the list
// that shares its rows (searched for unsaved duplicate licence numbers). Accepts the pending edit
// first, so that the checks see the new value in the row buffer. Answers 0 (take the value) or 2
// (refuse it: the field keeps its previous value, or what the check wrote into it).
long form_itemchanged(host::Context& host, rt::dw::DataWindow& form, rt::dw::DataWindow& grid, long row,
                      std::string_view column, const std::string& data);

// The chooser's statement for a text typed into a receiving line's supplier field: the module's
// suppliers whose name contains the text (single quotes doubled).
std::string supplier_chooser_select(std::string_view typed);

}  // namespace sheets

// The maintenance form's item checks: what happens when the user commits a changed field of the
// form. Depending on which data object and column changed, it rejects a key that already exists
// (goods, supplier, manufacturer licence), copies master data into the row (goods details into
// receiving and inspection lines, host supplier data into a new supplier) or lets the host's
// chooser resolve a typed supplier text into its code on a receiving line.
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

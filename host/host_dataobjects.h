// The host's DataWindow objects that the module's report preview nests: pub_dw_dummy (a document's
// title block), pub_d_sheet_footer (its amount line) and pub_dw_footer (its footer lines).
#pragma once

#include <string_view>

#include "runtime/dw/model/definition.h"

namespace host {

// The definition text of a host data object (name case-insensitive), or an empty view.
std::string_view find_dataobject(std::string_view name);

// A library that finds the host's data objects, for the DataWindow controls.
rt::dw::Library dataobjects_library();

}  // namespace host

// The module's DataWindow definitions, compiled in from dataobjects/*.srd.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/model/definition.h"

namespace dataobjects {

struct Entry {
    const char* name;
    const char* text;
};

extern const Entry kEntries[];  // generated, closed by {nullptr, nullptr}
extern const int kEntryCount;

// The definition text of a data object by name (case-insensitive), or an empty view when unknown.
std::string_view find(std::string_view name);

// Every data object name, in file-name order.
std::vector<std::string> names();

// The module's data objects as a DataWindow library: what every window of the module and every
// test of it looks its data objects up in (the launcher adds the host's after it).
rt::dw::Library library();

}  // namespace dataobjects

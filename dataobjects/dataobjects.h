// The module's DataWindow definitions, compiled in from dataobjects/*.srd.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace dataobjects

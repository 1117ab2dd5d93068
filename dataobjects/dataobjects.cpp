#include "dataobjects/dataobjects.h"

#include <cctype>

namespace dataobjects {

namespace {
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

std::string_view find(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (same_name(kEntries[i].name, name)) return kEntries[i].text;
    return {};
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < kEntryCount; ++i) out.emplace_back(kEntries[i].name);
    return out;
}

}  // namespace dataobjects

/*
 * Looks up the compiled-in data object definitions by name, and exposes them as a list of names
 * and as a DataWindow library.
 */
#include "dataobjects/dataobjects.h"

#include "runtime/value/strings.h"

namespace dataobjects {

// A linear scan of the first kEntryCount entries, in which the first case-insensitive match wins.
std::string_view find(std::string_view name) {
    for (int i = 0; i < kEntryCount; ++i)
        if (rt::ascii_iequal(kEntries[i].name, name)) return kEntries[i].text;
    return {};
}

rt::dw::Library library() {
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        const std::string_view text = find(name);
        if (text.empty()) return std::nullopt;
        return std::string(text);
    });
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < kEntryCount; ++i) out.emplace_back(kEntries[i].name);
    return out;
}

}  // namespace dataobjects

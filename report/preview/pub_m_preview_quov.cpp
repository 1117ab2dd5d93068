/*
 * Keeps the menu factories in one map keyed by class name, built on first use. std::less<> lets a
 * string_view look up a key without building a std::string.
 */
#include "report/preview/pub_m_preview_quov.h"

#include <map>

#include "runtime/ui/dw_control.h"

namespace preview {

namespace {

std::map<std::string, PreviewMenuFactory, std::less<>>& menus() {
    static std::map<std::string, PreviewMenuFactory, std::less<>> m;
    return m;
}

}  // namespace

void register_menu(std::string_view name, PreviewMenuFactory factory) {
    menus()[std::string(name)] = std::move(factory);
}

std::unique_ptr<pub_m_preview_quov> create_menu(std::string_view name) {
    const auto it = menus().find(name);
    // A factory that is registered but empty also gives nullptr.
    if (it == menus().end() || !it->second) return nullptr;
    return it->second();
}

}  // namespace preview

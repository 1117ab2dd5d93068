// Small data objects for the DataWindow control's tests: tests/fixtures/dw/control/NAME.srd,
// registered once per test program with every DataWindow control.
#pragma once

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "runtime/ui/dw_control.h"

namespace rt::test {

inline std::optional<std::string> control_fixture(std::string_view name) {
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
    std::ifstream in(std::string(QUOVANE_FIXTURES) + "/dw/control/" + std::string(name) + ".srd",
                     std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void add_control_fixtures() {
    static const bool added = [] {
        DataWindowControl::add_library(dw::Library(control_fixture));
        return true;
    }();
    (void)added;
}

}  // namespace rt::test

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
#include "support/files.h"

namespace rt::test {

inline std::optional<std::string> control_fixture(std::string_view name) {
    return support::fixture_library("dw/control").find(name);
}

inline void add_control_fixtures() {
    app().add_library(dw::Library(control_fixture));
}

}  // namespace rt::test

// Data objects for the tests: the small definitions in tests/fixtures/dw, by file name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "runtime/dw/model/definition.h"
#include "support/files.h"

namespace dwtest {

using support::read_file;

inline rt::dw::Library fixture_library() {
    return support::fixture_library("dw");
}

// A fixture definition; fails the calling test when it does not load.
inline rt::dw::Definition fixture(std::string_view name) {
    rt::dw::LoadResult r = rt::dw::Definition::load(name, fixture_library());
    if (!r.ok()) ADD_FAILURE() << name << ": " << r.error->text();
    return std::move(r.definition);
}

}  // namespace dwtest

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

namespace dwtest {

inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline rt::dw::Library fixture_library() {
    return rt::dw::Library([](std::string_view name) -> std::optional<std::string> {
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
        return read_file(std::string(QUOVANE_FIXTURES) + "/dw/" + std::string(name) + ".srd");
    });
}

// A fixture definition; fails the calling test when it does not load.
inline rt::dw::Definition fixture(std::string_view name) {
    rt::dw::LoadResult r = rt::dw::Definition::load(name, fixture_library());
    if (!r.ok()) ADD_FAILURE() << name << ": " << r.error->text();
    return std::move(r.definition);
}

}  // namespace dwtest

// Fixture files of the tests: whole-file reading and data object libraries over the small
// definitions in tests/fixtures (QUOVANE_FIXTURES is set for every test program).
#pragma once

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "runtime/dw/model/definition.h"

namespace support {

// The whole file, bytes as they are; nullopt when it cannot be opened.
inline std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A path below tests/fixtures ("sql/functions.txt").
inline std::string fixture_path(std::string_view relative) {
    return std::string(QUOVANE_FIXTURES) + "/" + std::string(relative);
}

// Definitions from tests/fixtures/FOLDER/NAME.srd; a name that is not a plain identifier is not
// looked up, so a test cannot reach outside the folder.
inline rt::dw::Library fixture_library(std::string folder) {
    return rt::dw::Library([folder = std::move(folder)](std::string_view name) -> std::optional<std::string> {
        if (name.empty()) return std::nullopt;
        for (char c : name)
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return std::nullopt;
        return read_file(fixture_path(folder + "/" + std::string(name) + ".srd"));
    });
}

}  // namespace support

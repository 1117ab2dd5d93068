// Internal: turning syntax entries into model parts. Shared by parsing and Modify's create.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/dw/model/definition.h"

namespace rt::dw {

struct DefinitionBuilder {
    static LoadResult build(std::string_view text, Library library, std::string dataobject, int depth);
    static std::optional<SyntaxError> table(Definition& d, const SyntaxEntry& e);
    // Fills `o` from an object entry (name, band as written, column id, properties).
    static std::optional<SyntaxError> object(Definition& d, const SyntaxEntry& e, ObjectKind kind, Object& o);
    // The lower-cased band name, or nullopt when `band` names no band (group bands must exist when
    // check_groups is set).
    static std::optional<std::string> band_name(const Definition& d, std::string_view band,
                                                bool check_groups);
};

}  // namespace rt::dw

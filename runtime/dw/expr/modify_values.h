// Safe pieces of a Modify text built from stored values. A stored value goes in only where it
// cannot change what the text does: object names must be plain names, numbers whole numbers, and
// texts are escaped between single quotes. Each builder returns one assignment followed by one
// blank, or nothing when a part is null or fails its check, so a caller can join the results and
// a bad value only drops its own assignment.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace rt::dw {

// A letter or underscore, then letters, digits and underscores (ASCII only); never null or empty.
bool is_object_name(const String& s);

// An optional minus sign and at least one digit; never null.
bool is_whole_number(const String& s);

// object + property + value + " ", e.g. ("dw_col", ".X=", "120") -> "dw_col.X=120 ". `property`
// carries the dot and the equals sign as the caller writes them (".X=" or ".X = ").
std::string number_assignment(const String& object, std::string_view property, const String& value);

// object + property + "'" + escaped text + "' ", e.g. ("col_t", ".Text=", "it's") ->
// "col_t.Text='it~'s' ".
std::string text_assignment(const String& object, std::string_view property, const String& text);

}  // namespace rt::dw

// Conversions between stored values and the types a caller asks for, shared by the backends.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value/convert.h"
#include "runtime/value/value.h"

namespace rt::sql {

// The text form a column value takes in a String target and in the canonical storage of the
// embedded database: datetimes canonical, dates "yyyy-mm-dd", numbers in plain text.
std::string storage_text(const Value& v);

// Converts a value to type t (Any: unchanged) by rt::convert, with the storage text for String
// and Blob targets. A value that does not convert (does not fit) gives Value::null(t).
Value coerce(const Value& v, ValueType t);

// Parses stored text as type t by rt::convert_text (the embedded database keeps datetimes and
// some numbers as text); text that does not convert gives Value::null(t).
Value from_text(std::string_view text, ValueType t);

}  // namespace rt::sql

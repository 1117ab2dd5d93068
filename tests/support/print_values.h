// Readable values in test failure messages: "long 5", "string null", "\"text\"".
#pragma once

#include <ostream>

#include "runtime/value/value.h"

namespace rt {
inline void PrintTo(const String& s, std::ostream* os) {
    *os << (s.is_null() ? "null" : "\"" + s.str() + "\"");
}
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << type_name(v.type()) << " " << (v.is_null() ? "null" : v.to_string().str());
}
}  // namespace rt

// The one set of value conversions: how a value of one type becomes a value of another wherever
// the program stores or reads one (SQL host variables and parameters, DataWindow items).
//
// The rule every caller shares: a conversion either gives the same value in the asked type or
// fails (std::nullopt). It never gives a different number: 70000 does not fit a 16-bit Integer,
// 12.5 is no whole number and an infinite double has no decimal form, so each of these fails
// instead of wrapping, truncating or turning into 0. Callers decide what a failure means to
// them: the SQL layer reads it as null, the DataWindow refuses the item.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/value/value.h"

namespace rt {

// `v` as type `t`. A null gives a null of type `t` (of v's own type for Any); Any or v's own type
// gives `v` unchanged. Text is read with convert_text. Numbers convert among each other exactly
// (a Double through its nearest 15-digit decimal, a Boolean as 1 or 0); a Date, Time or DateTime
// gives the parts the others hold. To String: the default text form (Value::to_string); a Blob
// converts to nothing else.
std::optional<Value> convert(const Value& v, ValueType t);

// Text read as type `t`. Blank text (spaces, tabs, line ends) is a null of `t` for every type
// but String. Numbers as Decimal::parse reads them ("12", " -3.50 ", "+.5", "1e3"; a fraction
// beyond 18 digits is rounded); Integer and Long only whole numbers in range; Boolean "1", "0",
// "true", "false" in any case; Date, Time and DateTime as their parse functions read them (a
// datetime text also gives its date or its time). Blob: the bytes of the text.
std::optional<Value> convert_text(std::string_view text, ValueType t);

}  // namespace rt

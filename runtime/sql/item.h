// One item of a statement's current row as read for a typed target, without building a Value:
// the cases a retrieve meets most (a whole number, a text, a decimal, a date-time, a null) carried
// as they are, and Other where only Statement::get gives the item. The same conversion rules as
// get(); a text is a view of the statement's own buffer, valid until the next row or until the
// same column is read again.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/value/datetime.h"
#include "runtime/value/decimal.h"

namespace rt::sql {

struct Item {
    enum class Kind : std::uint8_t { Other, Null, Whole, Text, Decimal, DateTime };
    Kind kind = Kind::Other;
    std::int64_t whole = 0;  // Whole: a Long or an Integer already in its type's range
    std::string_view text;   // Text
    Decimal decimal;         // Decimal
    DateTime datetime;       // DateTime
};

}  // namespace rt::sql

// Result column metadata, shared by both backends and the DataWindow retrieve.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace rt {

struct ColumnInfo {
    std::string name;                    // the column's name or alias as the query gives it
    std::string decl_type;               // declared type, lower case, as the table defines it ("char(30)");
                                         // empty for an expression
    ValueType type = ValueType::String;  // the type a value of this column is read as
    bool fixed_char = false;             // char(n): trailing blanks are trimmed when read
};

// The value type of a declared column type: char/varchar/text → String; int/integer/bigint →
// Long; smallint/tinyint → Integer; numeric/decimal/money → Decimal; float/real/double → Double;
// bit → Boolean; datetime/smalldatetime/date → DateTime; time → Time; image/blob/binary → Blob.
// An empty or unknown type gives nullopt-like ValueType::Any.
ValueType value_type_of_declared(std::string_view decl_type);

}  // namespace rt

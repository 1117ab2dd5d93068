/*
 * Maps a declared column type to the value type its values are read as. Only the base name counts:
 * it is lower-cased and cut at the first "(" or blank, and an empty or unlisted name gives Any.
 */
#include "runtime/sql/column.h"

#include <cctype>
#include <string>

namespace rt {

// For example, "NUMERIC(10,2)" gives the base "numeric" and so Decimal. "Varchar (20)" stops at
// the blank, giving "varchar" and so String.
ValueType value_type_of_declared(std::string_view decl) {
    std::string base;
    for (char c : decl) {
        if (c == '(' || c == ' ') break;
        base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // This is reached when the text is empty or starts with "(" or a blank, as for an expression
    // column with no declared type.
    if (base.empty()) return ValueType::Any;
    if (base == "char" || base == "varchar" || base == "nchar" || base == "nvarchar" || base == "text" ||
        base == "ntext" || base == "character" || base == "uniqueidentifier" || base == "sysname")
        return ValueType::String;
    if (base == "int" || base == "integer" || base == "bigint") return ValueType::Long;
    if (base == "smallint" || base == "tinyint") return ValueType::Integer;
    if (base == "numeric" || base == "decimal" || base == "money" || base == "smallmoney")
        return ValueType::Decimal;
    if (base == "float" || base == "real" || base == "double") return ValueType::Double;
    if (base == "bit") return ValueType::Boolean;
    if (base == "datetime" || base == "smalldatetime" || base == "datetime2" || base == "date" ||
        base == "timestamp")
        return ValueType::DateTime;
    if (base == "time") return ValueType::Time;
    if (base == "image" || base == "blob" || base == "binary" || base == "varbinary") return ValueType::Blob;
    return ValueType::Any;
}

}  // namespace rt

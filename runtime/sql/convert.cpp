/*
 * Converts values to and from the text form the embedded database stores. coerce sends String and
 * Blob targets through that storage text and every other target through rt::convert. A conversion
 * that fails gives a null of the asked type rather than an error.
 */
#include "runtime/sql/convert.h"

#include <cstdio>
#include <cstdlib>

namespace rt::sql {

namespace {

std::string double_text(double d) {
    char buf[40];
    // Shortest text that reads back to the same double.
    for (int prec = 15; prec <= 17; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}

}  // namespace

std::string storage_text(const Value& v) {
    if (v.is_null()) return {};
    switch (v.type()) {
        case ValueType::String: return v.as_string();
        case ValueType::Long: return std::to_string(v.as_long());
        case ValueType::Integer: return std::to_string(v.as_integer());
        case ValueType::Decimal: return v.as_decimal().to_string();
        case ValueType::Double: return double_text(v.as_double());
        case ValueType::Boolean: return v.as_bool() ? "1" : "0";
        // A Date is stored as a DateTime built with a default Time{}, in the same canonical form
        // as a DateTime.
        case ValueType::Date: return DateTime{v.as_date(), Time{}}.to_canonical();
        case ValueType::Time: return v.as_time().to_string();
        case ValueType::DateTime: return v.as_datetime().to_canonical();
        case ValueType::Blob: return std::string(v.as_blob().begin(), v.as_blob().end());
        case ValueType::Any: break;
    }
    return {};
}

Value from_text(std::string_view text, ValueType t) {
    return convert_text(text, t).value_or(Value::null(t));
}

Value coerce(const Value& v, ValueType t) {
    // A null stays null. It keeps its own type when Any is asked and takes the target type
    // otherwise.
    if (v.is_null()) return Value::null(t == ValueType::Any ? v.type() : t);
    if (t == ValueType::Any || v.type() == t) return v;
    // Text and bytes take the storage form, which is this layer's own.
    if (t == ValueType::String) return Value(storage_text(v));
    if (t == ValueType::Blob) {
        std::string bytes = storage_text(v);
        return Value(Blob(bytes.begin(), bytes.end()));
    }
    return convert(v, t).value_or(Value::null(t));
}

}  // namespace rt::sql

#include "runtime/sql/convert.h"

#include <cerrno>
#include <charconv>
#include <cmath>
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

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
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
        case ValueType::Date: return DateTime{v.as_date(), Time{}}.to_canonical();
        case ValueType::Time: return v.as_time().to_string();
        case ValueType::DateTime: return v.as_datetime().to_canonical();
        case ValueType::Blob: return std::string(v.as_blob().begin(), v.as_blob().end());
        case ValueType::Any: break;
    }
    return {};
}

Value from_text(std::string_view text, ValueType t) {
    switch (t) {
        case ValueType::String:
        case ValueType::Any: return Value(std::string(text));
        case ValueType::Long:
        case ValueType::Integer: {
            std::string_view s = trim(text);
            std::int64_t n = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
            if (ec != std::errc() || p != s.data() + s.size()) {
                auto d = Decimal::parse(s);
                if (!d) return Value::null(t);
                auto i = d->to_int64();
                if (!i) return Value::null(t);
                n = *i;
            }
            if (t == ValueType::Integer) return Value(static_cast<std::int16_t>(n));
            return Value(static_cast<std::int32_t>(n));
        }
        case ValueType::Decimal: {
            auto d = Decimal::parse(text);
            return d ? Value(*d) : Value::null(t);
        }
        case ValueType::Double: {
            std::string s(trim(text));
            char* end = nullptr;
            errno = 0;
            double d = std::strtod(s.c_str(), &end);
            if (s.empty() || *end != '\0') return Value::null(t);
            return Value(d);
        }
        case ValueType::Boolean: {
            std::string_view s = trim(text);
            if (s == "1" || s == "true" || s == "TRUE") return Value(true);
            if (s == "0" || s == "false" || s == "FALSE") return Value(false);
            return Value::null(t);
        }
        case ValueType::Date: {
            auto d = Date::parse(trim(text));
            return d ? Value(*d) : Value::null(t);
        }
        case ValueType::Time: {
            std::string_view s = trim(text);
            if (auto dt = DateTime::parse(s); dt && s.size() > 10) return Value(dt->time);
            auto tm = Time::parse(s);
            return tm ? Value(*tm) : Value::null(t);
        }
        case ValueType::DateTime: {
            auto dt = DateTime::parse(trim(text));
            return dt ? Value(*dt) : Value::null(t);
        }
        case ValueType::Blob: return Value(Blob(text.begin(), text.end()));
    }
    return Value::null(t);
}

Value coerce(const Value& v, ValueType t) {
    if (v.is_null()) return Value::null(t == ValueType::Any ? v.type() : t);
    if (t == ValueType::Any || v.type() == t) return v;
    if (t == ValueType::String) return Value(storage_text(v));
    if (v.type() == ValueType::String) return from_text(v.as_string(), t);
    switch (t) {
        case ValueType::Long:
        case ValueType::Integer: {
            auto d = v.to_decimal();
            if (!d) return Value::null(t);
            auto i = d->to_int64();
            if (!i) return Value::null(t);
            if (t == ValueType::Integer) return Value(static_cast<std::int16_t>(*i));
            return Value(static_cast<std::int32_t>(*i));
        }
        case ValueType::Decimal: {
            if (v.type() == ValueType::Double) return Value(Decimal::from_double(v.as_double()));
            auto d = v.to_decimal();
            return d ? Value(*d) : Value::null(t);
        }
        case ValueType::Double: {
            auto d = v.to_double();
            return d ? Value(*d) : Value::null(t);
        }
        case ValueType::Boolean: {
            auto d = v.to_double();
            return d ? Value(*d != 0) : Value::null(t);
        }
        case ValueType::Date:
            if (v.type() == ValueType::DateTime) return Value(v.as_datetime().date);
            return Value::null(t);
        case ValueType::DateTime:
            if (v.type() == ValueType::Date) return Value(DateTime{v.as_date(), Time{}});
            return Value::null(t);
        case ValueType::Time:
            if (v.type() == ValueType::DateTime) return Value(v.as_datetime().time);
            return Value::null(t);
        case ValueType::Blob: {
            std::string bytes = storage_text(v);
            return Value(Blob(bytes.begin(), bytes.end()));
        }
        default: break;
    }
    return Value::null(t);
}

}  // namespace rt::sql

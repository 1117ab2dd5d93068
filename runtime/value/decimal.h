// Exact fixed-point decimal numbers for decimal/numeric columns: never a binary double.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

__extension__ typedef __int128 Int128;

// value = mantissa / 10^scale, with up to 18 fraction digits and a 128-bit mantissa: enough for
// numeric(14,4) and sums of millions of such values.
class Decimal {
public:
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    Decimal(std::int64_t n) : mant_(n), scale_(0) {}
    static Decimal from_parts(Int128 mantissa, int scale);

    // "12", "-3.50", "+.5", "1e3"; surrounding blanks allowed. Anything else: nullopt.
    static std::optional<Decimal> parse(std::string_view text);
    // Nearest decimal with up to 15 significant digits; nullopt for infinities, NaN and
    // magnitudes beyond the 128-bit mantissa.
    static std::optional<Decimal> try_from_double(double d);
    // As try_from_double, with 0 for a double that has no decimal form. Use only where the value
    // is known to be in range (a database numeric column).
    static Decimal from_double(double d);

    double to_double() const;
    // Truncated toward zero; nullopt when out of range.
    std::optional<std::int64_t> to_int64() const;
    // Plain text without exponent and without trailing fraction zeros ("1.5", "-0.25", "3").
    std::string to_string() const;
    // Text with exactly `digits` fraction digits, rounded half away from zero.
    std::string to_string_fixed(int digits) const;
    Decimal round(int digits) const;  // half away from zero
    Decimal truncate(int digits) const;

    Int128 mantissa() const { return mant_; }
    int scale() const { return scale_; }
    bool is_zero() const { return mant_ == 0; }
    int sign() const { return mant_ < 0 ? -1 : (mant_ > 0 ? 1 : 0); }

    // Exact sum, difference and product; nullopt when the result leaves the 128-bit mantissa.
    // Mantissas stay within ±(2^127 - 1), so negating a decimal is always defined.
    static std::optional<Decimal> checked_add(const Decimal& a, const Decimal& b);
    static std::optional<Decimal> checked_sub(const Decimal& a, const Decimal& b);
    static std::optional<Decimal> checked_mul(const Decimal& a, const Decimal& b);
    // The same, pinned to the largest magnitude on overflow: only for values known to be far from
    // the limit (display scaling, edit-mask steps). Script arithmetic uses the checked forms.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Division keeps up to kMaxScale fraction digits; division by zero and a quotient past the
    // mantissa give nullopt.
    friend std::optional<Decimal> divide(const Decimal& a, const Decimal& b);
    Decimal operator-() const { return from_parts(-mant_, scale_); }

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

private:
    // On an 8-byte boundary, not 16: a decimal takes 24 bytes instead of 32, no more than a text
    // in a Value. The mantissa is only ever read and written whole, never through its address.
    Int128 mant_ [[gnu::packed, gnu::aligned(8)]] = 0;
    int scale_ = 0;
};

// Also visible to qualified calls (rt::divide), not only through argument lookup.
std::optional<Decimal> divide(const Decimal& a, const Decimal& b);

}  // namespace rt

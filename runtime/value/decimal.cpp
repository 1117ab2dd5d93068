#include "runtime/value/decimal.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rt {

namespace {

__extension__ typedef unsigned __int128 UInt128;

constexpr UInt128 kU128Max = ~UInt128(0);
constexpr UInt128 kI128Max = kU128Max >> 1;

// 10^n for n in [0, 38].
UInt128 pow10(int n) {
    static const std::array<UInt128, 39> table = [] {
        std::array<UInt128, 39> t{};
        t[0] = 1;
        for (std::size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10;
        return t;
    }();
    return table[static_cast<std::size_t>(n)];
}

UInt128 magnitude(Int128 v) {
    return v < 0 ? UInt128(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

// Signed mantissa from a magnitude that fits (callers keep it within kI128Max).
Int128 with_sign(UInt128 mag, bool negative) {
    return negative ? -static_cast<Int128>(mag) : static_cast<Int128>(mag);
}

// mag / 10^n rounded half away from zero.
UInt128 div_pow10_round(UInt128 mag, int n) {
    if (n <= 0) return mag;
    if (n > 38) return 0;
    const UInt128 d = pow10(n);
    const UInt128 q = mag / d;
    const UInt128 r = mag % d;
    return (r >= d - r) ? q + 1 : q;
}

// mag * 10^n, or false on overflow past the signed range.
bool mul_pow10(UInt128 mag, int n, UInt128& out) {
    if (n == 0) {
        out = mag;
        return mag <= kI128Max;
    }
    if (n > 38) return mag == 0 ? (out = 0, true) : false;
    const UInt128 p = pow10(n);
    if (mag != 0 && mag > kI128Max / p) return false;
    out = mag * p;
    return true;
}

// Both operands brought to the larger scale; when that would overflow, the finer operand is
// rounded to the coarser scale instead (only values near the 128-bit limit lose fraction digits).
void align(const Decimal& a, const Decimal& b, Int128& ma, Int128& mb, int& scale) {
    scale = a.scale() > b.scale() ? a.scale() : b.scale();
    UInt128 ua = 0, ub = 0;
    const bool okA = mul_pow10(magnitude(a.mantissa()), scale - a.scale(), ua);
    const bool okB = mul_pow10(magnitude(b.mantissa()), scale - b.scale(), ub);
    if (okA && okB) {
        ma = with_sign(ua, a.mantissa() < 0);
        mb = with_sign(ub, b.mantissa() < 0);
        return;
    }
    scale = a.scale() < b.scale() ? a.scale() : b.scale();
    ma = with_sign(div_pow10_round(magnitude(a.mantissa()), a.scale() - scale), a.mantissa() < 0);
    mb = with_sign(div_pow10_round(magnitude(b.mantissa()), b.scale() - scale), b.mantissa() < 0);
}

// A 256-bit unsigned number as four 64-bit limbs, most significant first; enough for the exact
// product of two mantissas before it is rounded back to kMaxScale.
struct U256 {
    std::array<std::uint64_t, 4> limb{};

    static U256 mul(UInt128 a, UInt128 b) {
        const std::uint64_t a0 = static_cast<std::uint64_t>(a), a1 = static_cast<std::uint64_t>(a >> 64);
        const std::uint64_t b0 = static_cast<std::uint64_t>(b), b1 = static_cast<std::uint64_t>(b >> 64);
        const UInt128 p00 = UInt128(a0) * b0, p01 = UInt128(a0) * b1;
        const UInt128 p10 = UInt128(a1) * b0, p11 = UInt128(a1) * b1;
        // Column sums, low to high.
        UInt128 c0 = static_cast<std::uint64_t>(p00);
        UInt128 c1 = (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
        UInt128 c2 = (p01 >> 64) + (p10 >> 64) + static_cast<std::uint64_t>(p11) + (c1 >> 64);
        UInt128 c3 = (p11 >> 64) + (c2 >> 64);
        U256 r;
        r.limb = {static_cast<std::uint64_t>(c3), static_cast<std::uint64_t>(c2),
                  static_cast<std::uint64_t>(c1), static_cast<std::uint64_t>(c0)};
        return r;
    }
    bool fits_i128() const { return limb[0] == 0 && limb[1] == 0 && (limb[2] >> 63) == 0; }
    UInt128 low128() const { return (UInt128(limb[2]) << 64) | limb[3]; }
    // Divides in place by d (< 2^64), returning the remainder.
    std::uint64_t divmod(std::uint64_t d) {
        UInt128 rem = 0;
        for (auto& l : limb) {
            const UInt128 cur = (rem << 64) | l;
            l = static_cast<std::uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<std::uint64_t>(rem);
    }
    void increment() {
        for (int i = 3; i >= 0; --i)
            if (++limb[static_cast<std::size_t>(i)] != 0) break;
    }
};

Int128 saturate(bool negative) {
    return negative ? -static_cast<Int128>(kI128Max) : static_cast<Int128>(kI128Max);
}

}  // namespace

Decimal Decimal::from_parts(Int128 mantissa, int scale) {
    Decimal d;
    if (scale < 0) {
        UInt128 m;
        if (!mul_pow10(magnitude(mantissa), -scale, m)) m = kI128Max;
        d.mant_ = with_sign(m, mantissa < 0);
        d.scale_ = 0;
    } else if (scale > kMaxScale) {
        d.mant_ = with_sign(div_pow10_round(magnitude(mantissa), scale - kMaxScale), mantissa < 0);
        d.scale_ = kMaxScale;
    } else {
        d.mant_ = mantissa;
        d.scale_ = scale;
    }
    return d;
}

std::optional<Decimal> Decimal::parse(std::string_view text) {
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    UInt128 mag = 0;
    int scale = 0;        // fraction digits kept in mag
    int dropped_int = 0;  // integer digits that no longer fit (makes the number too large)
    int digits = 0;
    bool round_up = false;  // first dropped fraction digit was >= 5
    bool dropped_any = false;
    bool in_fraction = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c == '.') {
            if (in_fraction) return std::nullopt;
            in_fraction = true;
            continue;
        }
        if (c < '0' || c > '9') break;
        ++digits;
        const int dv = c - '0';
        if (in_fraction && scale >= kMaxScale + 20) {
            // Far beyond any representable fraction: only the first dropped digit matters.
            if (!dropped_any) {
                round_up = dv >= 5;
                dropped_any = true;
            }
            continue;
        }
        if (mag > (kI128Max - static_cast<UInt128>(dv)) / 10) {
            if (!in_fraction) {
                ++dropped_int;
                continue;
            }
            if (!dropped_any) {
                round_up = dv >= 5;
                dropped_any = true;
            }
            continue;
        }
        mag = mag * 10 + static_cast<UInt128>(dv);
        if (in_fraction) ++scale;
    }
    if (digits == 0) return std::nullopt;
    if (dropped_int > 0) return std::nullopt;
    if (round_up) ++mag;

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) eneg = text[i++] == '-';
        if (i >= n) return std::nullopt;
        int exp = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (exp < 10000) exp = exp * 10 + (text[i] - '0');
        }
        scale += eneg ? exp : -exp;
    }
    if (i != n) return std::nullopt;

    if (scale < 0) {
        UInt128 m;
        if (!mul_pow10(mag, -scale, m)) return std::nullopt;
        mag = m;
        scale = 0;
    } else if (scale > kMaxScale) {
        mag = div_pow10_round(mag, scale - kMaxScale);
        scale = kMaxScale;
    }
    Decimal d;
    d.mant_ = with_sign(mag, negative);
    d.scale_ = scale;
    return d;
}

Decimal Decimal::from_double(double v) {
    return try_from_double(v).value_or(Decimal());
}

std::optional<Decimal> Decimal::try_from_double(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    auto d = parse(buf);
    if (!d) return std::nullopt;
    // Drop the trailing zeros the 15-digit rendering left behind.
    while (d->scale_ > 0 && d->mant_ % 10 == 0) {
        d->mant_ /= 10;
        --d->scale_;
    }
    return d;
}

double Decimal::to_double() const {
    return std::strtod(to_string().c_str(), nullptr);
}

std::optional<std::int64_t> Decimal::to_int64() const {
    const Int128 q = mant_ / static_cast<Int128>(pow10(scale_));
    if (q > INT64_MAX || q < INT64_MIN) return std::nullopt;
    return static_cast<std::int64_t>(q);
}

namespace {

std::string digits_of(UInt128 mag) {
    if (mag == 0) return "0";
    std::string s;
    while (mag > 0) {
        s.push_back(static_cast<char>('0' + static_cast<int>(mag % 10)));
        mag /= 10;
    }
    return std::string(s.rbegin(), s.rend());
}

// Text of mag / 10^scale with exactly `scale` fraction digits.
std::string render(UInt128 mag, int scale, bool negative) {
    std::string s = digits_of(mag);
    if (scale > 0) {
        if (static_cast<int>(s.size()) <= scale)
            s.insert(0, static_cast<std::size_t>(scale) + 1 - s.size(), '0');
        s.insert(s.size() - static_cast<std::size_t>(scale), 1, '.');
    }
    if (negative && mag != 0) s.insert(0, 1, '-');
    return s;
}

}  // namespace

std::string Decimal::to_string() const {
    UInt128 mag = magnitude(mant_);
    int scale = scale_;
    while (scale > 0 && mag % 10 == 0) {
        mag /= 10;
        --scale;
    }
    return render(mag, scale, mant_ < 0);
}

std::string Decimal::to_string_fixed(int digits) const {
    if (digits < 0) digits = 0;
    const Decimal r = round(digits);
    UInt128 mag = magnitude(r.mant_);
    if (r.scale_ < digits) {
        UInt128 m;
        if (!mul_pow10(mag, digits - r.scale_, m)) {
            // Wider than 128 bits: pad the text instead.
            std::string s = render(mag, r.scale_, r.mant_ < 0);
            if (r.scale_ == 0) s.push_back('.');
            s.append(static_cast<std::size_t>(digits - r.scale_), '0');
            return s;
        }
        mag = m;
    }
    return render(mag, digits, r.mant_ < 0);
}

Decimal Decimal::round(int digits) const {
    if (digits < 0) digits = 0;
    if (digits >= scale_) return *this;
    Decimal d;
    d.mant_ = with_sign(div_pow10_round(magnitude(mant_), scale_ - digits), mant_ < 0);
    d.scale_ = digits;
    return d;
}

Decimal Decimal::truncate(int digits) const {
    if (digits < 0) digits = 0;
    if (digits >= scale_) return *this;
    Decimal d;
    d.mant_ = mant_ / static_cast<Int128>(pow10(scale_ - digits));
    d.scale_ = digits;
    return d;
}

std::optional<Decimal> Decimal::checked_add(const Decimal& a, const Decimal& b) {
    Int128 ma, mb;
    int scale;
    align(a, b, ma, mb, scale);
    Int128 sum;
    // The lowest Int128 has no negation: it counts as an overflow too.
    if (__builtin_add_overflow(ma, mb, &sum) || sum < -static_cast<Int128>(kI128Max)) return std::nullopt;
    return Decimal::from_parts(sum, scale);
}

std::optional<Decimal> Decimal::checked_sub(const Decimal& a, const Decimal& b) {
    return checked_add(a, -b);
}

std::optional<Decimal> Decimal::checked_mul(const Decimal& a, const Decimal& b) {
    const bool negative = (a.mantissa() < 0) != (b.mantissa() < 0);
    U256 p = U256::mul(magnitude(a.mantissa()), magnitude(b.mantissa()));
    int scale = a.scale() + b.scale();
    // Drop the digits past kMaxScale, and more while the product is too wide for 128 bits, then
    // round once on the last digit dropped (rounding digit by digit would round twice).
    std::uint64_t dropped = 0;
    bool any_dropped = false;
    while (scale > Decimal::kMaxScale || (!p.fits_i128() && scale > 0)) {
        dropped = p.divmod(10);
        any_dropped = true;
        --scale;
    }
    if (any_dropped && dropped >= 5) {
        p.increment();
        // The carry took it just past 128 bits: give up one more digit.
        if (!p.fits_i128() && scale > 0) {
            if (p.divmod(10) >= 5) p.increment();
            --scale;
        }
    }
    if (!p.fits_i128()) return std::nullopt;
    return Decimal::from_parts(with_sign(p.low128(), negative), scale);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    if (auto r = Decimal::checked_add(a, b)) return *r;
    return Decimal::from_parts(saturate(a.sign() < 0), 0);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    return a + (-b);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    if (auto r = Decimal::checked_mul(a, b)) return *r;
    return Decimal::from_parts(saturate((a.mantissa() < 0) != (b.mantissa() < 0)), 0);
}

std::optional<Decimal> divide(const Decimal& a, const Decimal& b) {
    if (b.is_zero()) return std::nullopt;
    const bool negative = (a.mantissa() < 0) != (b.mantissa() < 0);
    UInt128 ma = magnitude(a.mantissa());
    UInt128 mb = magnitude(b.mantissa());
    int sa = a.scale(), sb = b.scale();
    // Keep the remainder times ten within 128 bits: a divisor this wide loses low digits.
    while (mb > kU128Max / 10 / 2 && sb > 0) {
        mb = div_pow10_round(mb, 1);
        --sb;
    }
    if (mb == 0) return std::nullopt;
    // a / b = (ma / mb) * 10^(sb - sa); after k long-division steps the quotient q has scale
    // k + sa - sb.
    UInt128 q = ma / mb;
    UInt128 r = ma % mb;
    int k = 0;
    bool overflow = q > kI128Max;
    while (!overflow && k + sa - sb < Decimal::kMaxScale) {
        const UInt128 r10 = r * 10;
        const UInt128 dgt = r10 / mb;
        if (q > (kI128Max - dgt) / 10) {
            if (k + sa - sb >= 0) break;  // keep the digits that fit
            overflow = true;
            break;
        }
        q = q * 10 + dgt;
        r = r10 % mb;
        ++k;
    }
    int scale = k + sa - sb;
    if (overflow) return std::nullopt;
    // Round half away from zero on the next digit.
    if (r * 2 >= mb && q < kI128Max) ++q;
    Decimal d = Decimal::from_parts(with_sign(q, negative), scale);
    // Strip the trailing zeros the long division produced so that later products keep room.
    Int128 m = d.mantissa();
    int s = d.scale();
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return Decimal::from_parts(m, s);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    if (a.sign() != b.sign()) return a.sign() <=> b.sign();
    if (a.scale() == b.scale()) return a.mantissa() <=> b.mantissa();
    // Mantissas of up to 63 bits brought to the same scale by multiplying stay well inside 128 bits.
    constexpr Int128 kSmall = Int128{1} << 63;
    if (a.mantissa() > -kSmall && a.mantissa() < kSmall && b.mantissa() > -kSmall && b.mantissa() < kSmall) {
        if (a.scale() < b.scale())
            return a.mantissa() * static_cast<Int128>(pow10(b.scale() - a.scale())) <=> b.mantissa();
        return a.mantissa() <=> b.mantissa() * static_cast<Int128>(pow10(a.scale() - b.scale()));
    }
    // Same sign: compare integer parts, then fractions brought to kMaxScale digits.
    const Int128 ia = a.mantissa() / static_cast<Int128>(pow10(a.scale()));
    const Int128 ib = b.mantissa() / static_cast<Int128>(pow10(b.scale()));
    if (ia != ib) return ia <=> ib;
    const Int128 fa = (a.mantissa() % static_cast<Int128>(pow10(a.scale()))) *
                      static_cast<Int128>(pow10(Decimal::kMaxScale - a.scale()));
    const Int128 fb = (b.mantissa() % static_cast<Int128>(pow10(b.scale()))) *
                      static_cast<Int128>(pow10(Decimal::kMaxScale - b.scale()));
    return fa <=> fb;
}

}  // namespace rt

#include "host/cn_amount.h"

#include <string>

namespace {

const char* const kDigits[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

// The amount in fen (hundredths), rounded half away from zero; the sign is returned apart.
struct Fen {
    rt::Int128 magnitude = 0;
    bool negative = false;
};

Fen to_fen(const rt::Decimal& amount) {
    const rt::Decimal r = amount.round(2);
    rt::Int128 m = r.mantissa();
    for (int s = r.scale(); s < 2; ++s) m *= 10;
    for (int s = r.scale(); s > 2; --s) m /= 10;  // round(2) leaves at most two places; kept safe
    Fen f;
    f.negative = m < 0;
    f.magnitude = m < 0 ? -m : m;
    return f;
}

// Decimal digits of n, least significant first; "0" gives one zero digit.
std::string digits_of(rt::Int128 n) {
    std::string d;
    do {
        d.push_back(static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n > 0);
    return d;
}

}  // namespace

rt::String pub_f_num_to_cn(const std::optional<rt::Decimal>& amount, int position) {
    if (!amount || position < 1 || position > 10) return rt::String("");
    const Fen fen = to_fen(*amount);
    std::string d = digits_of(fen.magnitude);
    if (d.size() > 10) return rt::String("");  // 100,000,000 yuan or more: no room on the form
    while (d.size() < 3) d.push_back('0');     // yuan, jiao and fen always print
    const int highest = static_cast<int>(d.size());
    if (position > highest + 1) return rt::String("");
    if (position == highest + 1) return rt::String("￥");
    std::string piece = kDigits[d[static_cast<size_t>(position - 1)] - '0'];
    if (position == highest && fen.negative && fen.magnitude != 0) piece = "负" + piece;
    return rt::String(std::move(piece));
}

rt::String pub_f_num_to_cnstr(const std::optional<rt::Decimal>& amount, const rt::String&, const rt::String&,
                              const rt::String&, const rt::String&) {
    if (!amount) return rt::String("");
    const Fen fen = to_fen(*amount);
    const rt::Int128 yuan = fen.magnitude / 100;
    const int jiao = static_cast<int>(fen.magnitude / 10 % 10);
    const int fen1 = static_cast<int>(fen.magnitude % 10);
    const std::string yd = digits_of(yuan);
    if (yd.size() > 16) return rt::String("");

    static const char* const kPlace[] = {"", "拾", "佰", "仟"};
    static const char* const kGroup[] = {"", "万", "亿", "万"};  // the last one reads 万亿 with 亿 before it
    std::string out;
    if (yuan > 0) {
        // Walk from the highest digit down. Runs of zeros inside the number read as one "零";
        // zeros at the end of a four-digit group are silent; a group unit follows each group
        // that holds a digit (and 亿 also follows an empty group above the 万 group of 万亿).
        bool pending_zero = false;
        const int n = static_cast<int>(yd.size());
        for (int i = n - 1; i >= 0; --i) {
            const int digit = yd[static_cast<size_t>(i)] - '0';
            const int place = i % 4, group = i / 4;
            if (digit == 0) {
                pending_zero = true;
            } else {
                if (pending_zero) out += "零";
                pending_zero = false;
                out += kDigits[digit];
                out += kPlace[place];
            }
            if (place == 0 && group > 0) {
                bool group_has_digit = false;
                for (int k = i; k < i + 4 && k < n; ++k) group_has_digit |= yd[static_cast<size_t>(k)] != '0';
                if (group_has_digit) out += kGroup[group];
                if (group == 3 && group_has_digit) {
                    // 万亿: the 亿 follows when the 亿 group itself is empty.
                    bool yi_has_digit = false;
                    for (int k = 8; k < 12; ++k) yi_has_digit |= yd[static_cast<size_t>(k)] != '0';
                    if (!yi_has_digit) out += "亿";
                }
            }
        }
        out += "元";
    }
    if (jiao == 0 && fen1 == 0) {
        out += yuan > 0 ? "整" : "零元整";
    } else {
        if (jiao > 0) {
            out += kDigits[jiao];
            out += "角";
        } else if (yuan > 0) {
            out += "零";  // 壹元零伍分
        }
        if (fen1 > 0) {
            out += kDigits[fen1];
            out += "分";
        } else {
            out += "整";  // 壹元伍角整
        }
    }
    if (fen.negative && fen.magnitude != 0) out = "负" + out;
    return rt::String(std::move(out));
}

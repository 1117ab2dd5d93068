/*
 * Implements the UTF-8 helpers and the script language's text and conversion functions.
 * utf8_char_size alone decides where a character ends; char_offsets turns it into a table of
 * character start offsets, and Mid, Right, Pos, Replace and Fill index that table with 0-based
 * character numbers derived from the 1-based script positions. Every fn function taking a String
 * checks it for null first and returns a null String or nullopt before touching the text. Number
 * conversions go through Decimal::parse or strtod, the date functions through rt::Date.
 */
#include "runtime/value/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace rt {

// Checks the lead byte, the allowed range of the second byte and the 0x80-0xBF range of the rest;
// any failure, including a sequence cut off by the end of s, gives 1. E.g. E4 B8 AD gives 3, but
// E4 B8 at the end gives 1. pos must be below s.size().
std::size_t utf8_char_size(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;  // no overlong forms
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        // After 0xF0 the second byte must be 0x90 or more to reject overlong forms; after 0xF4 at
        // most 0x8F keeps the value at or below U+10FFFF.
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else
        return 1;
    // The bound is checked before any continuation byte is read.
    if (pos + n > s.size()) return 1;
    const auto b1 = static_cast<unsigned char>(s[pos + 1]);
    if (b1 < lo || b1 > hi) return 1;
    for (std::size_t k = 2; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[pos + k]);
        if (c < 0x80 || c > 0xBF) return 1;
    }
    return n;
}

// Counts steps of utf8_char_size, so each stray byte counts as one character.
std::size_t utf8_length(std::string_view s) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); i += utf8_char_size(s, i)) ++count;
    return count;
}

namespace {
char ascii_lower_char(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

std::string ascii_lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = ascii_lower_char(c);
    return r;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower_char(a[i]) != ascii_lower_char(b[i])) return false;
    return true;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string_view trim(std::string_view s, std::string_view blanks) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const std::size_t last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

std::optional<bool> yes_no(std::string_view text) {
    // Quotes are trimmed together with blanks, so a quoted "yes" and " 1 " both read as true.
    const std::string_view v = trim(text, " \t\r\n\"'");
    if (ascii_iequal(v, "yes") || ascii_iequal(v, "true") || v == "1") return true;
    if (ascii_iequal(v, "no") || ascii_iequal(v, "false") || v == "0") return false;
    return std::nullopt;
}

bool is_yes(std::string_view text, bool fallback) {
    return yes_no(text).value_or(fallback);
}

std::string with_reason(const std::string& message, const std::string& reason) {
    return reason.empty() ? message : message + "：\n" + reason;
}

std::string file_error_reason(int error) {
    switch (error) {
        // errno 0 means no known cause; the empty text makes with_reason leave the cause out.
        case 0: return {};
        case ENOSPC: return "磁盘已满";
        case EDQUOT: return "超出了磁盘配额";
        case EROFS: return "磁盘是只读的";
        case EACCES:
        case EPERM: return "没有写入的权限";
        case ENOENT: return "文件夹不存在";
        case EFBIG: return "文件超出了允许的大小";
        case EIO: return "读写磁盘时出错";
        case EMFILE: return "程序打开的文件太多";
        case ENFILE: return "系统打开的文件太多";
        default: {
            char buffer[256];
            // The GNU strerror_r: the text may be a static one rather than the buffer.
            return ::strerror_r(error, buffer, sizeof buffer);
        }
    }
}

std::string seconds_text(std::chrono::milliseconds wait) {
    const long long ms = wait.count();
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 and dropping the first digit zero-pads the fraction to three digits, then
        // trailing zeros go: 1050 ms gives "050", then "05", so "1.05"; 300 ms gives "0.3".
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text;
}

namespace fn {

namespace {

// Byte offset of every character start, plus the end offset.
std::vector<std::size_t> char_offsets(std::string_view s) {
    // For n characters the vector holds n+1 offsets, so off.size()-1 is the character count and
    // off[k] to off[k+1] spans character k; the byte count bounds the reserve from above.
    std::vector<std::size_t> off;
    off.reserve(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); i += utf8_char_size(s, i)) off.push_back(i);
    off.push_back(s.size());
    return off;
}

// Characters [from, to) of s, 0-based, already clamped by the caller.
std::string slice(std::string_view s, const std::vector<std::size_t>& off, std::size_t from, std::size_t to) {
    // Requires from <= to <= character count, since off is indexed directly.
    return std::string(s.substr(off[from], off[to] - off[from]));
}

}  // namespace

rt::String Mid(const rt::String& s, std::int64_t start) {
    if (s.is_null()) return {};
    const auto off = char_offsets(s.str());
    const std::size_t len = off.size() - 1;
    // The unsigned cast comes only after start >= 1 is checked, so no negative value wraps.
    if (start < 1 || static_cast<std::uint64_t>(start) > len) return rt::String("");
    return rt::String(slice(s.str(), off, static_cast<std::size_t>(start - 1), len));
}

rt::String Mid(const rt::String& s, std::int64_t start, std::int64_t length) {
    if (s.is_null()) return {};
    const auto off = char_offsets(s.str());
    const std::size_t len = off.size() - 1;
    if (start < 1 || static_cast<std::uint64_t>(start) > len || length <= 0) return rt::String("");
    const std::size_t from = static_cast<std::size_t>(start - 1);
    // length is compared with len-from instead of computing from+length, which could overflow;
    // e.g. "abcde", start 4, length 10: from 3, 10 >= 2, so to is 5 and the result is "de".
    const std::size_t to =
        static_cast<std::uint64_t>(length) >= len - from ? len : from + static_cast<std::size_t>(length);
    return rt::String(slice(s.str(), off, from, to));
}

rt::String Left(const rt::String& s, std::int64_t n) {
    if (s.is_null()) return {};
    if (n <= 0) return rt::String("");
    // Delegates to Mid from character 1; on empty text Mid's start check also returns "".
    return Mid(s, 1, n);
}

rt::String Right(const rt::String& s, std::int64_t n) {
    if (s.is_null()) return {};
    if (n <= 0) return rt::String("");
    const auto off = char_offsets(s.str());
    const std::size_t len = off.size() - 1;
    // e.g. "abcde" with n 2 gives from 3 and the result "de".
    const std::size_t from = static_cast<std::uint64_t>(n) >= len ? 0 : len - static_cast<std::size_t>(n);
    return rt::String(slice(s.str(), off, from, len));
}

std::optional<std::int32_t> Pos(const rt::String& s, const rt::String& search, std::int64_t start) {
    if (s.is_null() || search.is_null()) return std::nullopt;
    const std::string& text = s.str();
    // An empty search returns 0 before start is looked at.
    if (search.str().empty()) return 0;
    const auto off = char_offsets(text);
    const std::size_t len = off.size() - 1;
    if (start < 1 || static_cast<std::uint64_t>(start) > len) return 0;
    // The byte search starts at the byte offset of character start.
    std::size_t at = text.find(search.str(), off[static_cast<std::size_t>(start - 1)]);
    // A match must begin on a character boundary (it always does for well-formed text; a stray
    // byte could otherwise match the middle of a sequence).
    while (at != std::string::npos) {
        // lower_bound finds the first character start at or after the match; only an exact hit is
        // a boundary, and its index plus 1 is the 1-based position. In "a中b" (offsets 0, 1, 4, 5)
        // a match at byte 4 gives position 3.
        auto it = std::lower_bound(off.begin(), off.end(), at);
        if (*it == at) return static_cast<std::int32_t>(it - off.begin() + 1);
        // Otherwise the search resumes one byte further on.
        at = text.find(search.str(), at + 1);
    }
    return 0;
}

std::optional<std::int32_t> Len(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    return static_cast<std::int32_t>(utf8_length(s.str()));
}

rt::String Trim(const rt::String& s) {
    if (s.is_null()) return {};
    // Only spaces are removed here, not the tabs and line breaks of kBlanks.
    return rt::String(rt::trim(s.str(), " "));
}

rt::String LeftTrim(const rt::String& s) {
    if (s.is_null()) return {};
    const std::string& t = s.str();
    const std::size_t b = t.find_first_not_of(' ');
    return rt::String(b == std::string::npos ? std::string() : t.substr(b));
}

rt::String RightTrim(const rt::String& s) {
    if (s.is_null()) return {};
    const std::string& t = s.str();
    const std::size_t e = t.find_last_not_of(' ');
    return rt::String(e == std::string::npos ? std::string() : t.substr(0, e + 1));
}

rt::String Upper(const rt::String& s) {
    if (s.is_null()) return {};
    std::string t = s.str();
    // Works byte by byte on UTF-8: every byte of a multi-byte character is 0x80 or more, so none
    // falls in a-z.
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return rt::String(std::move(t));
}

rt::String Lower(const rt::String& s) {
    if (s.is_null()) return {};
    std::string t = s.str();
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return rt::String(std::move(t));
}

rt::String Replace(const rt::String& s, std::int64_t start, std::int64_t n, const rt::String& with) {
    if (s.is_null() || with.is_null()) return {};
    if (start < 1 || n < 0) return rt::String("");
    const auto off = char_offsets(s.str());
    const std::size_t len = off.size() - 1;
    // A start past the end is clamped to len, so the text is appended: "abc", start 5, n 1, with
    // "X" gives from 3, to 3 and "abcX".
    const std::size_t from =
        static_cast<std::uint64_t>(start - 1) >= len ? len : static_cast<std::size_t>(start - 1);
    const std::size_t to =
        static_cast<std::uint64_t>(n) >= len - from ? len : from + static_cast<std::size_t>(n);
    const std::string& t = s.str();
    // off[from] and off[to] turn character numbers into byte offsets; the bytes between them are
    // replaced.
    return rt::String(t.substr(0, off[from]) + with.str() + t.substr(off[to]));
}

rt::String Fill(const rt::String& chars, std::int64_t n) {
    if (chars.is_null()) return {};
    if (n <= 0 || chars.str().empty()) return rt::String("");
    const std::string& c = chars.str();
    const auto off = char_offsets(c);
    // per, the number of characters in chars, is nonzero because empty chars returned above.
    const std::size_t per = off.size() - 1;
    const std::size_t count = static_cast<std::size_t>(n);
    std::string out;
    out.reserve(c.size() * (count / per + 1));
    // Whole copies first, then the first count % per characters: "ab" with n 5 gives two copies
    // plus "a", "ababa".
    for (std::size_t k = 0; k < count / per; ++k) out += c;
    out += slice(c, off, 0, count % per);
    return rt::String(std::move(out));
}

rt::String Space(std::int64_t n) {
    return rt::String(std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '));
}

bool IsNull(const Value& v) {
    return v.is_null();
}

bool IsNull(const rt::String& s) {
    return s.is_null();
}

namespace {

// Whether the text has the form of a number: [blanks][sign]digits[.digits][e[sign]digits][blanks],
// with digits on at least one side of the point. Unlike Decimal::parse this knows no range.
bool number_form(std::string_view t) {
    std::size_t i = 0;
    // digits() advances the shared index i over a run of digits and returns its length, so each
    // part of the form is checked in place from left to right.
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
        return i - from;
    };
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // At least one digit before or after the point is needed, so "." or "+" alone fails.
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // An exponent mark needs at least one digit: "1e" fails, "1e+3" passes.
        if (digits() == 0) return false;
    }
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    // Anything left after the trailing blanks fails, e.g. "12abc".
    return i == t.size();
}

}  // namespace

std::optional<bool> IsNumber(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    return number_form(s.str());
}

std::optional<bool> IsDate(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    return rt::Date::parse(s.str()).has_value();
}

namespace {

// The whole part of a numeric text as a 128-bit number (0 when the text is not a number).
Int128 whole_part(const std::string& text) {
    const auto d = rt::Decimal::parse(text);
    if (!d) return 0;
    // truncate(0) keeps only the whole part, whose mantissa is then returned.
    return d->truncate(0).mantissa();
}

}  // namespace

std::optional<std::int16_t> Integer(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    // The signed value is reinterpreted as unsigned so the mask keeps the two's-complement low
    // bits, which go through uint16_t into int16_t; e.g. 70000 keeps 4464 and -1 stays -1.
    __extension__ const unsigned __int128 w = static_cast<unsigned __int128>(whole_part(s.str()));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(w & 0xFFFF));
}

std::optional<std::int32_t> Long(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    __extension__ const unsigned __int128 w = static_cast<unsigned __int128>(whole_part(s.str()));
    // As Integer with 32 bits; e.g. 4294967297 keeps 1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(w & 0xFFFFFFFFu));
}

std::optional<rt::Decimal> Dec(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    // Text Decimal::parse rejects gives a default-constructed Decimal instead of null.
    return rt::Decimal::parse(s.str()).value_or(rt::Decimal());
}

std::optional<float> Real(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    // s is not null here, so IsNumber has a value; the form check comes first because strtod alone
    // would read the leading number of a text such as "12abc".
    if (!*IsNumber(s)) return 0.0f;
    return static_cast<float>(std::strtod(s.str().c_str(), nullptr));
}

rt::String String(const Value& v) {
    return v.to_string();
}

std::optional<rt::Date> Date(const rt::String& text) {
    if (text.is_null()) return std::nullopt;
    // Unparsable text gives a default-constructed rt::Date.
    return rt::Date::parse(text.str()).value_or(rt::Date{});
}

rt::Date Date(int year, int month, int day) {
    // Checked before construction, so a combination such as month 13 yields the default Date.
    if (!rt::Date::valid(year, month, day)) return rt::Date{};
    return rt::Date{year, month, day};
}

std::optional<rt::DateTime> DateTime(const std::optional<rt::Date>& date,
                                     const std::optional<rt::Time>& time) {
    if (!date || !time) return std::nullopt;
    return rt::DateTime{*date, *time};
}

rt::Date Today() {
    return Clock::today();
}

rt::Time Now() {
    return Clock::now().time;
}

}  // namespace fn
}  // namespace rt

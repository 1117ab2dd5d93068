/*
 * Renders a Value as text under a display picture of up to four sections separated by ";": the
 * first for the value, the second for negative numbers, the third for numbers that round to zero,
 * and the fourth for null. format() chooses a path by the value's type. Numbers go through
 * parse_number() and number_digits(), dates and times through format_datetime(), which reads runs
 * of date letters, and strings through format_text(), which fills "@" places. All three paths read
 * quoted text, backslash escapes and bracketed words through take_literal(). A first section that
 * is blank or "[general]", or that does not suit the value, gives the value's default text.
 */
#include "runtime/dw/format/format.h"

#include <cmath>
#include <vector>

#include "runtime/value/strings.h"

namespace rt::dw {
namespace {

std::string default_text(const Value& v) {
    return v.to_string().str();
}

// Sections split at ";" outside quotes and brackets.
std::vector<std::string_view> sections(std::string_view pic) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    char quote = 0;
    bool bracket = false;
    // A backslash skips the next byte, so "\;" stays inside its section, and an unclosed quote or
    // bracket swallows the rest of the picture. There is always at least one section, even for an
    // empty picture: "0;(0);'zero'" gives three.
    for (std::size_t i = 0; i < pic.size(); ++i) {
        const char c = pic[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (bracket) {
            if (c == ']') bracket = false;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            bracket = true;
        } else if (c == '\\') {
            ++i;
        } else if (c == ';') {
            out.push_back(pic.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(pic.substr(start));
    return out;
}

// Reads a literal at `i` (quoted text, an escaped character or a bracketed word); returns false
// when the character at `i` is none of those.
bool take_literal(std::string_view s, std::size_t& i, std::string& out, std::string* bracket_word = nullptr) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
        // A quote runs to the next matching quote, or to the end when none closes it; `i` ends
        // just past the closing quote.
        const std::size_t end = s.find(c, i + 1);
        const std::size_t stop = end == std::string_view::npos ? s.size() : end;
        out.append(s.substr(i + 1, stop - i - 1));
        i = stop == s.size() ? stop : stop + 1;
        return true;
    }
    if (c == '\\') {
        // A backslash takes the whole UTF-8 character after it; a backslash at the very end yields
        // nothing.
        if (i + 1 < s.size()) {
            const std::size_t n = utf8_char_size(s, i + 1);
            out.append(s.substr(i + 1, n));
            i += 1 + n;
        } else {
            ++i;
        }
        return true;
    }
    if (c == '[') {
        // A bracketed word goes to bracket_word and never to `out`, so colours and keywords add no
        // text of their own here.
        const std::size_t end = s.find(']', i);
        const std::size_t stop = end == std::string_view::npos ? s.size() : end;
        if (bracket_word) *bracket_word = std::string(s.substr(i + 1, stop - i - 1));
        i = stop == s.size() ? stop : stop + 1;
        return true;
    }
    return false;
}

// A section without placeholders (a zero or null section such as "-" or "'none'"): its text.
std::string literal_text(std::string_view s) {
    // Other bytes are copied one by one, so "'n/a'" gives "n/a", "-" gives "-", and a bracketed
    // word gives nothing.
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (!take_literal(s, i, out)) {
            out += s[i];
            ++i;
        }
    }
    return out;
}

// Only "#" and "0" outside literals count, so "'No. 0'" has no number placeholder.
bool has_number_placeholder(std::string_view s) {
    std::string lit;
    for (std::size_t i = 0; i < s.size();) {
        if (take_literal(s, i, lit)) continue;
        if (s[i] == '#' || s[i] == '0') return true;
        ++i;
    }
    return false;
}

// True for a date or time letter in either case outside literals, or for the bracketed words
// shortdate, date and time.
bool has_date_placeholder(std::string_view s) {
    std::string lit, word;
    for (std::size_t i = 0; i < s.size();) {
        word.clear();
        if (take_literal(s, i, lit, &word)) {
            if (ascii_iequal(word, "shortdate") || ascii_iequal(word, "time") || ascii_iequal(word, "date"))
                return true;
            continue;
        }
        // OR-ing with 0x20 folds ASCII capitals to lower case, so "YYYY" counts just as "yyyy"
        // does.
        const char c = static_cast<char>(s[i] | 0x20);
        if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's' || c == 'n') return true;
        ++i;
    }
    return false;
}

// ---- numbers -------------------------------------------------------------------------------------

struct NumberPicture {
    // prefix is the text before the digit block and suffix the text after it. min_int counts the
    // integer "0"s, max_frac counts the fraction places, and min_frac counts the fraction places
    // up to and including the last fraction "0".
    std::string prefix, suffix;
    int min_int = 0, min_frac = 0, max_frac = 0;
    bool grouping = false, percent = false;
};

NumberPicture parse_number(std::string_view s) {
    NumberPicture p;
    // The digit block starts at a placeholder, or at a point directly followed by one. Inside the
    // block, commas and points continue it, and the first other character ends it for good, so
    // later placeholders are copied into the suffix as plain text. "$#,##0.00 USD" gives prefix
    // "$", grouping on, min_int 1, min_frac and max_frac 2, and suffix " USD".
    bool in_block = false, after_block = false, in_frac = false;
    for (std::size_t i = 0; i < s.size();) {
        const char first = s[i];
        if (first == '"' || first == '\'' || first == '\\' || first == '[') {
            // A literal inside the block ends it, so the literal's text and everything after it go
            // to the suffix.
            if (in_block) after_block = true;
            take_literal(s, i, after_block ? p.suffix : p.prefix);
            continue;
        }
        const char c = s[i];
        const bool placeholder = c == '#' || c == '0';
        const bool point_starts =
            c == '.' && !in_block && !after_block && i + 1 < s.size() && (s[i + 1] == '#' || s[i + 1] == '0');
        if (!after_block && (placeholder || point_starts || (in_block && (c == ',' || c == '.')))) {
            in_block = true;
            if (c == '.') {
                in_frac = true;
            } else if (c == ',') {
                if (!in_frac) p.grouping = true;
            } else if (in_frac) {
                ++p.max_frac;
                if (c == '0') p.min_frac = p.max_frac;
            } else if (c == '0') {
                ++p.min_int;
            }
            ++i;
            continue;
        }
        if (in_block) after_block = true;
        // A bare "%" outside literals scales the value by 100 and also stays in the output text.
        if (c == '%') p.percent = true;
        const std::size_t n = utf8_char_size(s, i);
        (after_block ? p.suffix : p.prefix).append(s.substr(i, n));
        i += n;
    }
    return p;
}

// The digits of |d| under the picture (no sign).
std::string number_digits(const Decimal& magnitude, const NumberPicture& p) {
    const std::string fixed = magnitude.to_string_fixed(p.max_frac);  // "1234.50" or "1234"
    const std::size_t dot = fixed.find('.');
    std::string ip = fixed.substr(0, dot);
    // Fraction zeros beyond min_frac are dropped: under "0.0#", 2.50 shows as "2.5" and 2.00 as
    // "2.0".
    std::string fp = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);
    while (static_cast<int>(fp.size()) > p.min_frac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // The integer part is padded with zeros up to min_int and is never left empty: 5 under "000"
    // shows "005".
    if (ip == "0" && p.min_int > 1) ip.clear();
    while (static_cast<int>(ip.size()) < p.min_int) ip.insert(ip.begin(), '0');
    if (ip.empty()) ip = "0";
    // A comma goes before every group of three digits counted from the right: "1234567" becomes
    // "1,234,567".
    if (p.grouping) {
        std::string g;
        const int n = static_cast<int>(ip.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) g += ',';
            g += ip[static_cast<std::size_t>(i)];
        }
        ip = std::move(g);
    }
    return fp.empty() ? ip : ip + "." + fp;
}

std::string format_number(const Value& v, const std::vector<std::string_view>& secs) {
    const Decimal d = *v.to_decimal();
    std::string_view sec = secs[0];
    NumberPicture p = parse_number(sec);
    // The sign and the zero test below both use the value as rounded under the first section.
    Decimal scaled = p.percent ? d * Decimal(100) : d;
    Decimal rounded = scaled.round(p.max_frac);
    const bool negative = rounded.sign() < 0;
    // A non-blank negative section replaces the layout and is given the magnitude, with no "-" of
    // its own, so -5 under "0;(0)" shows "(5)".
    if (negative && secs.size() >= 2 && !trim(secs[1], " ").empty()) {
        sec = secs[1];
        p = parse_number(sec);
        scaled = p.percent ? d * Decimal(100) : d;
        rounded = scaled.round(p.max_frac);
        if (!has_number_placeholder(sec)) return literal_text(sec);
        return p.prefix + number_digits(-rounded, p) + p.suffix;
    }
    // The zero section applies only to values that round to zero under the first section: 0.001
    // under "0.00;-0.00;'nil'" shows "nil".
    if (rounded.is_zero() && secs.size() >= 3 && !trim(secs[2], " ").empty()) {
        sec = secs[2];
        if (!has_number_placeholder(sec)) return literal_text(sec);
        p = parse_number(sec);
        return p.prefix + number_digits(Decimal(0), p) + p.suffix;
    }
    if (!has_number_placeholder(sec)) return literal_text(sec);
    const std::string digits = number_digits(negative ? -rounded : rounded, p);
    // Without a negative section, the minus goes before the prefix: -5 under "$0.00" shows
    // "-$5.00".
    return (negative ? "-" : "") + p.prefix + digits + p.suffix;
}

// ---- dates and times -----------------------------------------------------------------------------

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Pads to two digits only: 7 gives "07", while 123 stays "123".
std::string two(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

// Length of the run of the letter at `i`, case folded: in "yyyy-mm" the run at 0 is 4.
std::size_t run_length(std::string_view s, std::size_t i) {
    const char c = static_cast<char>(s[i] | 0x20);
    std::size_t n = 0;
    while (i + n < s.size() && static_cast<char>(s[i + n] | 0x20) == c) ++n;
    return n;
}

std::string format_datetime(const DateTime& dt, std::string_view s);

// A bracketed word inside a date picture; other words (colours) show nothing.
std::string expand_word(const DateTime& dt, const std::string& word) {
    if (ascii_iequal(word, "shortdate") || ascii_iequal(word, "date"))
        return format_datetime(dt, "yyyy-mm-dd");
    if (ascii_iequal(word, "time")) return format_datetime(dt, "hh:mm:ss");
    // "[general]" shows the date alone when the time equals the default Time, and the date with
    // its time otherwise.
    if (ascii_iequal(word, "general")) return dt.time == Time{} ? dt.date.to_string() : dt.to_string();
    return {};
}

std::string format_datetime(const DateTime& dt, std::string_view s) {
    // An "a" or "A" followed by "m", "M" or "/" anywhere in the picture switches every hour to the
    // 12-hour clock.
    const bool twelve_hour = [&] {
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if ((s[i] | 0x20) == 'a' && (s[i + 1] == 'm' || s[i + 1] == 'M' || s[i + 1] == '/')) return true;
        return false;
    }();
    std::string out;
    std::string word;
    // Set by each letter run and left unchanged by literals, so the "mm" in "hh 'h' mm" still
    // reads as minutes.
    bool last_was_hour = false;
    for (std::size_t i = 0; i < s.size();) {
        word.clear();
        std::string lit;
        if (take_literal(s, i, lit, &word)) {
            if (!word.empty()) {
                out += expand_word(dt, word);
            } else {
                out += lit;
            }
            continue;
        }
        const char c = static_cast<char>(s[i] | 0x20);
        // Only all-lower or all-upper markers are recognised, and the case of the first letter
        // picks the case of the output.
        if ((c == 'a') && (s.substr(i, 5) == "am/pm" || s.substr(i, 5) == "AM/PM")) {
            const bool pm = dt.time.hour >= 12;
            const bool upper = s[i] == 'A';
            out += pm ? (upper ? "PM" : "pm") : (upper ? "AM" : "am");
            i += 5;
            continue;
        }
        if (c == 'a' && (s.substr(i, 3) == "a/p" || s.substr(i, 3) == "A/P")) {
            const bool pm = dt.time.hour >= 12;
            out += s[i] == 'A' ? (pm ? "P" : "A") : (pm ? "p" : "a");
            i += 3;
            continue;
        }
        if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's' || c == 'n' || c == 'f') {
            const std::size_t n = run_length(s, i);
            const Date& d = dt.date;
            const Time& t = dt.time;
            bool minute = c == 'n';
            // Runs of three or more "m" are always month names; shorter runs are minutes after an
            // hour or before seconds.
            if (c == 'm' && n <= 2) {
                // Minutes when an hour came before, or seconds follow (skipping literals).
                std::size_t j = i + n;
                while (j < s.size() && std::string_view("yYmMdDhHsSnN").find(s[j]) == std::string_view::npos)
                    ++j;
                minute = last_was_hour || (j < s.size() && (s[j] | 0x20) == 's');
            }
            if (c == 'y') {
                // Three or more "y" give the full year, and fewer give its last two digits: 2024
                // under "yy" shows "24".
                out += n >= 3 ? std::to_string(d.year) : two(d.year % 100);
            } else if (minute) {
                out += n >= 2 ? two(t.minute) : std::to_string(t.minute);
            } else if (c == 'm') {
                if (n >= 4)
                    out += kMonths[d.month - 1];
                else if (n == 3)
                    out += std::string(kMonths[d.month - 1]).substr(0, 3);
                else
                    out += n == 2 ? two(d.month) : std::to_string(d.month);
            } else if (c == 'd') {
                // kDays starts at Sunday, so a day_of_week() of 1 names Sunday.
                if (n >= 4)
                    out += kDays[d.day_of_week() - 1];
                else if (n == 3)
                    out += std::string(kDays[d.day_of_week() - 1]).substr(0, 3);
                else
                    out += n == 2 ? two(d.day) : std::to_string(d.day);
            } else if (c == 'h') {
                int h = t.hour;
                // The 12-hour clock shows hour 0 as 12 and hour 13 as 1.
                if (twelve_hour) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                out += n >= 2 ? two(h) : std::to_string(h);
            } else if (c == 's') {
                out += n >= 2 ? two(t.second) : std::to_string(t.second);
            } else if (c == 'f') {
                // Microseconds are padded to six digits and then cut to the run length: 45000
                // under "fff" gives "045".
                std::string us = std::to_string(t.microsecond);
                us.insert(us.begin(), 6 - us.size(), '0');
                out += us.substr(0, std::min<std::size_t>(n, 6));
            }
            last_was_hour = c == 'h';
            i += n;
            continue;
        }
        const std::size_t n = utf8_char_size(s, i);
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

// ---- text ----------------------------------------------------------------------------------------

std::string format_text(const std::string& text, std::string_view s) {
    // Every "@" byte in the picture is counted. With none, the picture is ignored and the text is
    // returned as it is; with one, the whole text goes in its place. With several, each "@" takes
    // the next UTF-8 character, or a space once the text runs out, and any text left over is
    // appended at the end: "abcdefgh" under "(@@@) @@@" gives "(abc) defgh".
    std::size_t ats = 0;
    for (char c : s)
        if (c == '@') ++ats;
    if (ats == 0) return text;
    std::string out;
    std::size_t pos = 0;  // byte position in text
    for (std::size_t i = 0; i < s.size();) {
        if (take_literal(s, i, out)) continue;
        if (s[i] == '@') {
            if (ats == 1) {
                out += text;
                pos = text.size();
            } else if (pos < text.size()) {
                const std::size_t n = utf8_char_size(text, pos);
                out.append(text, pos, n);
                pos += n;
            } else {
                out += ' ';
            }
            ++i;
            continue;
        }
        const std::size_t n = utf8_char_size(s, i);
        out.append(s.substr(i, n));
        i += n;
    }
    if (pos < text.size()) out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

std::string format(const Value& v, std::string_view picture) {
    const std::vector<std::string_view> secs = sections(picture);
    // A null takes the literal text of the fourth section, or nothing when there is no fourth
    // section.
    if (v.is_null()) return secs.size() >= 4 ? literal_text(secs[3]) : std::string();
    const std::string_view first = trim(secs[0], " ");
    // A blank first section, or "[general]" in any letter case, gives the value's default text.
    if (first.empty() || ascii_iequal(first, "[general]")) return default_text(v);
    switch (v.type()) {
        case ValueType::Long:
        case ValueType::Integer:
        case ValueType::Decimal:
        case ValueType::Double:
            // Doubles beyond the exact range are shown in their default form.
            if (v.type() == ValueType::Double && !(std::fabs(v.as_double()) < 1e36)) return default_text(v);
            // A number under a picture that has date letters but no "#" or "0" gives its default
            // text.
            if (!has_number_placeholder(first) && has_date_placeholder(first)) return default_text(v);
            return format_number(v, secs);
        case ValueType::Date:
            if (!has_date_placeholder(first)) return default_text(v);
            // A Date is shown at the default Time and a Time on the default Date. The untrimmed
            // section is used, so its surrounding spaces stay in the output.
            return format_datetime(DateTime{v.as_date(), Time{}}, secs[0]);
        case ValueType::DateTime:
            if (!has_date_placeholder(first)) return default_text(v);
            return format_datetime(v.as_datetime(), secs[0]);
        case ValueType::Time:
            if (!has_date_placeholder(first)) return default_text(v);
            return format_datetime(DateTime{Date{}, v.as_time()}, secs[0]);
        // Strings use only the first section; the negative, zero and null sections do not apply to
        // them.
        case ValueType::String: return format_text(v.as_string(), secs[0]);
        default: return default_text(v);
    }
}

// Unlike format(), a null value gives an empty String here, and the fourth section is not used.
String to_string(const Value& v, std::string_view picture) {
    if (v.is_null()) return String();
    return String(format(v, picture));
}

}  // namespace rt::dw

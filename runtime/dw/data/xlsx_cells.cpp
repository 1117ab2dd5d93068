/*
 * Turns column definitions and values into typed worksheet cells. sheet_column picks a column's
 * cell kind and number format once; XlsxCells::write then sends each value to a date, number or
 * text cell, falling back to text for dates before 1900 and for decimals with more significant
 * digits than kExactDigits. Every text goes through write_text, which writes short plain texts
 * directly and otherwise runs sheet_text to replace bad characters and cut at kCellTextLimit,
 * noting the column in cut_. number_format keeps one workbook format per code in formats_.
 */
#include "runtime/dw/data/xlsx_cells.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "runtime/value/strings.h"

namespace rt::dw {
namespace {

// A spreadsheet number keeps 15 significant decimal digits; more would be rounded away.
constexpr int kExactDigits = 15;

// Date, datetime and time columns always get these fixed codes; a datetime's display format only
// chooses between the first two.
constexpr const char* kDateFormat = "yyyy-mm-dd";
constexpr const char* kDateTimeFormat = "yyyy-mm-dd hh:mm:ss";
constexpr const char* kTimeFormat = "hh:mm:ss";

// Whether a datetime display format shows a time of day. An empty or general format shows the
// whole value; quoted literals and escaped characters do not count.
bool shows_time(std::string_view display_format) {
    // Lowercased so that "HH", "AM/PM" and "[Time]" match the lowercase checks below.
    std::string f;
    for (char c : display_format) f += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (f.empty() || f == "[general]") return true;
    if (f.find("[time]") != std::string::npos) return true;
    std::string plain;
    bool quoted = false, bracket = false;
    // Builds the format without its quoted texts, escaped characters and bracketed parts: "dd
    // \"hours\"" leaves "dd ", so the h and s of "hours" are not taken for a time.
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        // A quote inside brackets does not open a quoted text.
        if (c == '"' && !bracket) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '\\') {
            // Together with the loop's own step this skips the escaped character; a trailing
            // backslash simply ends the loop.
            ++i;  // the next character is a literal
        } else if (c == '[') {
            bracket = true;
        } else if (c == ']') {
            bracket = false;
        } else if (!bracket) {
            plain += c;
        }
    }
    // An "m" alone does not count, so "yyyy-mm" gives false; only h, s or am/pm mark a time.
    return plain.find_first_of("hs") != std::string::npos || plain.find("am/pm") != std::string::npos;
}

std::string places_format(int places) {
    // Two places give "0.00"; zero or a negative size gives the integer code "0".
    if (places <= 0) return "0";
    return "0." + std::string(static_cast<std::size_t>(places), '0');
}

int significant_digits(const Decimal& d) {
    // Trailing zeros of the mantissa are not significant: a mantissa of 12300 counts 3 digits.
    // Zero counts as one digit.
    Int128 m = d.mantissa() < 0 ? -d.mantissa() : d.mantissa();
    if (m == 0) return 1;
    while (m % 10 == 0) m /= 10;
    int n = 0;
    for (; m != 0; m /= 10) ++n;
    return n;
}

lxw_datetime sheet_datetime(const Date& d, const Time& t) {
    lxw_datetime out{};
    out.year = d.year;
    out.month = d.month;
    out.day = d.day;
    out.hour = t.hour;
    out.min = t.minute;
    // Microseconds become a fraction of a second: 250000 gives .25.
    out.sec = t.second + t.microsecond / 1e6;
    return out;
}

// Whether a one-byte character may stand in XML: not a stray byte of a broken sequence, and no
// control character other than tab, line feed and carriage return.
bool xml_byte(unsigned char c) {
    // A one-byte unit at or above 0x80 is a lone byte of a broken sequence, so it fails here too.
    return c < 0x80 && (c >= 0x20 || c == '\t' || c == '\n' || c == '\r');
}

// U+FFFE and U+FFFF: well-formed UTF-8 that XML does not allow.
bool noncharacter(std::string_view c) {
    return c == "\xEF\xBF\xBE" || c == "\xEF\xBF\xBF";
}

}  // namespace

bool spreadsheet_number_picture(std::string_view picture) {
    // Needs at least one digit placeholder and only these characters: "#,##0.00" and "0.00%" pass,
    // while "$#,##0" fails on the "$".
    if (picture.empty() || picture.find_first_of("0#") == std::string_view::npos) return false;
    return std::all_of(picture.begin(), picture.end(), [](char c) {
        return std::string_view("#0,.%;-() ").find(c) != std::string_view::npos;
    });
}

SheetColumn sheet_column(const Column& column, std::string_view display_format, bool number_picture) {
    using K = SheetColumn::Kind;
    SheetColumn s;
    // A picture is kept only when asked for and readable by the spreadsheet; otherwise "" selects
    // the general format.
    const std::string picture =
        number_picture && spreadsheet_number_picture(display_format) ? std::string(display_format) : "";
    switch (column.kind) {
        case ColumnType::Date: s = {K::Date, kDateFormat}; break;
        case ColumnType::DateTime:
            s = {K::DateTime, shows_time(display_format) ? kDateTimeFormat : kDateFormat};
            break;
        case ColumnType::Time: s = {K::Time, kTimeFormat}; break;
        case ColumnType::Decimal:
            // Without a usable picture a decimal shows its column size as places: size 2 gives
            // "0.00".
            s = {K::Decimal, picture.empty() ? places_format(column.size) : picture};
            break;
        case ColumnType::Int:
        case ColumnType::Long:
        case ColumnType::ULong:
        case ColumnType::Number:
        case ColumnType::Real: s = {K::Number, picture}; break;
        case ColumnType::Char:
        case ColumnType::Blob: s = {K::Text, ""}; break;
    }
    return s;
}

lxw_format* XlsxCells::number_format(const std::string& code) {
    if (code.empty()) return nullptr;
    auto it = formats_.find(code);
    if (it != formats_.end()) return it->second;
    // A null result is cached too, so later cells with this code take the general format without
    // another try.
    lxw_format* f = workbook_add_format(workbook_);
    if (f) format_set_num_format(f, code.c_str());
    formats_.emplace(code, f);
    return f;
}

std::string sheet_text(std::string_view text, std::size_t limit, bool& cut) {
    cut = false;
    std::string out;
    out.reserve(text.size());
    // Counted in UTF-16 code units; each replacement U+FFFD counts as one.
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = utf8_char_size(text, i);
        const bool stray = n == 1 ? !xml_byte(static_cast<unsigned char>(text[i]))
                                  : n == 3 && noncharacter(text.substr(i, 3));
        const std::size_t need = n == 4 ? 2 : 1;  // outside the basic plane: a surrogate pair
        // With limit 3, "ab" followed by a four-byte character stops at the latter (2 + 2 > 3):
        // the result is "ab" and cut is set.
        if (units + need > limit) {
            cut = true;
            break;
        }
        units += need;
        if (stray)
            out += "\xEF\xBF\xBD";  // U+FFFD
        else
            out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string cut_texts_note(const std::vector<std::string>& headings) {
    std::string columns;
    for (const std::string& h : headings) {
        if (!columns.empty()) columns += "、";
        columns += "“" + h + "”";
    }
    // The same limit is named twice: as the length exceeded and as what a cell holds.
    const std::string limit = std::to_string(kCellTextLimit);
    return columns + "列中有超过 " + limit + " 个字符的文本，单元格只能容纳 " + limit + " 个字符，已截断。";
}

lxw_error XlsxCells::write_text(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text,
                                lxw_format* format) {
    // An empty text leaves the cell blank.
    if (text.empty()) return LXW_NO_ERROR;
    // Most cells are short and plain: written as they are.
    if (text.size() <= kCellTextLimit &&
        std::all_of(text.begin(), text.end(), [](char c) { return xml_byte(static_cast<unsigned char>(c)); }))
        return worksheet_write_string(ws, row, col, text.c_str(), format);
    bool cut = false;
    const std::string fit = sheet_text(text, kCellTextLimit, cut);
    // Kept by worksheet column index, not data column.
    if (cut) cut_.insert(col);
    return worksheet_write_string(ws, row, col, fit.c_str(), format);
}

lxw_error XlsxCells::write(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const Value& v,
                           const SheetColumn& column) {
    using K = SheetColumn::Kind;
    if (v.is_null()) return LXW_NO_ERROR;
    if (column.kind == K::Text) return write_text(ws, row, col, v.to_string().str());
    lxw_format* format = number_format(column.number_format);
    // A spreadsheet's dates start in 1900: an earlier one is kept as its text rather than turned
    // into a wrong day.
    const bool before_1900 = (v.type() == ValueType::Date && v.as_date().year < 1900) ||
                             (v.type() == ValueType::DateTime && v.as_datetime().date.year < 1900);
    // Written as the value's text with no number format.
    if (before_1900) return write_text(ws, row, col, v.to_string().str());
    switch (v.type()) {
        case ValueType::Date: {
            lxw_datetime dt = sheet_datetime(v.as_date(), Time{});
            return worksheet_write_datetime(ws, row, col, &dt, format);
        }
        case ValueType::DateTime: {
            lxw_datetime dt = sheet_datetime(v.as_datetime().date, v.as_datetime().time);
            return worksheet_write_datetime(ws, row, col, &dt, format);
        }
        case ValueType::Time: {
            // A zero date, so the cell holds only the time of day.
            lxw_datetime dt = sheet_datetime(Date{0, 0, 0}, v.as_time());
            return worksheet_write_datetime(ws, row, col, &dt, format);
        }
        case ValueType::Decimal: {
            const Decimal& d = v.as_decimal();
            // A value such as 1234567890.123456 has 16 significant digits and is written as its
            // text.
            if (significant_digits(d) > kExactDigits) return write_text(ws, row, col, d.to_string());
            return worksheet_write_number(ws, row, col, d.to_double(), format);
        }
        default: break;
    }
    // Booleans are left out of the numeric path and written as text.
    if (v.is_numeric() && v.type() != ValueType::Boolean)
        return worksheet_write_number(ws, row, col, v.to_double().value_or(0), format);
    return write_text(ws, row, col, v.to_string().str());
}

}  // namespace rt::dw

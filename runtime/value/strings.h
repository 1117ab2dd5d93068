// String and conversion functions of the script language, under their language names in rt::fn.
//
// Text is UTF-8; positions and lengths count characters (Unicode code points). A byte that is not
// part of a well-formed UTF-8 sequence counts as one character, so no function ever cuts a
// sequence apart.
//
// Null rule: a null argument gives a null result (a null String, or std::nullopt). Numeric
// arguments come from typed script variables and are plain integers here.
//
// The byte-counting variants (LenA, LeftA, ...) are in gbk.h; String(value, format) with a
// display-format picture belongs to the DataWindow format module.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace rt {

// Number of bytes of the character that starts at byte `pos` of `s` (1 for a stray byte).
std::size_t utf8_char_size(std::string_view s, std::size_t pos);
// Number of characters in `s`.
std::size_t utf8_length(std::string_view s);

// Letters A-Z turned to a-z, every other byte kept: for names the program compares without case
// (class names, INI sections and keys, picture names).
std::string ascii_lower(std::string_view s);
// Whether `a` and `b` are equal apart from the case of the letters A-Z.
bool ascii_iequal(std::string_view a, std::string_view b);

// Whether `part` occurs in `text`, byte for byte (so letter case counts); an empty part always
// does.
bool contains(std::string_view text, std::string_view part);

// The characters trim() removes unless told otherwise: space, tab, carriage return, line feed.
inline constexpr std::string_view kBlanks = " \t\r\n";
// `s` without the leading and trailing characters listed in `blanks`; a view into `s`.
std::string_view trim(std::string_view s, std::string_view blanks = kBlanks);

// A yes/no setting as definitions, profiles and properties write it: "yes", "true", "1" are
// true and "no", "false", "0" false, in any letter case, with surrounding blanks and quotes
// ignored; anything else gives std::nullopt.
std::optional<bool> yes_no(std::string_view text);
// yes_no with `fallback` for a text that is neither.
bool is_yes(std::string_view text, bool fallback = false);

// A failure the user is told of, followed by its cause when one is known: "保存失败：\n<cause>".
// One wording for every message that names what went wrong underneath (the database's or the
// system's own reason).
std::string with_reason(const std::string& message, const std::string& reason);
// The system's reason for a failed file operation (an errno value) in the user's words: a full
// disk, a read-only disk and a refused permission by name, anything else in the system's text.
std::string file_error_reason(int error);
// A wait in seconds as the user reads it: "5", "0.3".
std::string seconds_text(std::chrono::milliseconds wait);

namespace fn {

// Characters from `start` (1-based) to the end, or `length` characters. A start below 1 or past
// the end, or a negative length, gives "". A length past the end stops at the end.
rt::String Mid(const rt::String& s, std::int64_t start);
rt::String Mid(const rt::String& s, std::int64_t start, std::int64_t length);
// The first / last n characters; n <= 0 gives "", n past the length gives the whole text.
rt::String Left(const rt::String& s, std::int64_t n);
rt::String Right(const rt::String& s, std::int64_t n);
// 1-based character position of the first `search` at or after character `start`; 0 when it does
// not occur, when `search` is empty, or when `start` is below 1 or past the end. Case-sensitive.
std::optional<std::int32_t> Pos(const rt::String& s, const rt::String& search, std::int64_t start = 1);
std::optional<std::int32_t> Len(const rt::String& s);

// Remove leading and/or trailing blanks (spaces).
rt::String Trim(const rt::String& s);
rt::String LeftTrim(const rt::String& s);
rt::String RightTrim(const rt::String& s);
// Change the Latin letters A-Z / a-z only; every other character is kept ("输出到excel" →
// "输出到EXCEL").
rt::String Upper(const rt::String& s);
rt::String Lower(const rt::String& s);

// `s` with `n` characters from `start` replaced by `with`. A start past the end appends; n past the
// end replaces up to the end. A start below 1 or a negative n is an error and gives "".
rt::String Replace(const rt::String& s, std::int64_t start, std::int64_t n, const rt::String& with);
// A text of n characters made by repeating `chars`; n <= 0 or empty `chars` gives "".
rt::String Fill(const rt::String& chars, std::int64_t n);
// n spaces; n <= 0 gives "".
rt::String Space(std::int64_t n);

bool IsNull(const Value& v);
bool IsNull(const rt::String& s);
// Whether the text is a number ("12", " -3.5 ", "+.5", "1e3"), resp. a date Date() accepts.
std::optional<bool> IsNumber(const rt::String& s);
std::optional<bool> IsDate(const rt::String& s);

// Numbers from text. A text that is not a number gives 0. Integer and Long drop the fraction
// (toward zero) and keep the low 16 resp. 32 bits, so Integer("40000") is -25536.
std::optional<std::int16_t> Integer(const rt::String& s);
std::optional<std::int32_t> Long(const rt::String& s);
std::optional<rt::Decimal> Dec(const rt::String& s);
std::optional<float> Real(const rt::String& s);

// The default text form of a value (see Value::to_string): "yyyy-mm-dd" for dates, "true"/"false"
// for booleans.
rt::String String(const Value& v);

// A date from text ("yyyy-mm-dd", "yyyy/mm/dd", "yyyy.mm.dd", "yyyymmdd", or a datetime text);
// text that is no valid date gives 1900-01-01, a null text gives null.
std::optional<rt::Date> Date(const rt::String& text);
// A date from its parts; an invalid combination gives 1900-01-01.
rt::Date Date(int year, int month, int day);
// The date with the time of day (midnight when left out); a null date or time gives null.
std::optional<rt::DateTime> DateTime(const std::optional<rt::Date>& date,
                                     const std::optional<rt::Time>& time = rt::Time{});

// The local clock (rt::Clock, which tests pin): today's date and the current time of day.
rt::Date Today();
rt::Time Now();

}  // namespace fn
}  // namespace rt

// Display formats: how a column, a computed field or String(value, format) shows a value.
//
// A picture has up to four sections separated by ";": positive (and everything else), negative,
// zero and null. A negative number without its own section is shown with a leading "-"; a zero
// or null without one uses the first section, resp. shows nothing. Within a section:
//   [general]       (any case) the default text form: dates yyyy-mm-dd, datetimes
//                   yyyy-mm-dd hh:mm:ss, decimals without trailing zeros
//   [shortdate]     yyyy-mm-dd          [time]  hh:mm:ss      (other [...] words, e.g. colours,
//                                                              are ignored)
//   numbers         # digit if needed, 0 digit always, "," thousands grouping in the integer
//                   part, "." decimal point, % multiplies by 100; rounded half away from zero.
//                   The integer part shows at least one digit; a point without fraction digits
//                   after it is left out ("#######.##": 5 → "5", 0.5 → "0.5").
//   dates, times    yyyy yy  mmmm mmm mm m (month)  dddd ddd dd d  hh h  mm m (minutes, after an
//                   hour or before seconds) nn  ss s  f to ffffff (fractions)  am/pm a/p
//   text            each @ takes the next character; a single @ takes the whole text; characters
//                   left over are appended
//   "text" 'text' \c   literal text; any other character is copied as it stands.
// A picture that does not fit the value (a number picture on a date) shows the default text form.
#pragma once

#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace rt::dw {

// The text a display format shows; a null without a null section gives "".
std::string format(const Value& v, std::string_view picture);

// The script's String(value, format): null for a null value, format() otherwise.
String to_string(const Value& v, std::string_view picture);

}  // namespace rt::dw

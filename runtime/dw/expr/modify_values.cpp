/*
 * Checks stored values and turns each into one assignment of a Modify text. Object names must be
 * ASCII identifiers, numbers must be optionally signed runs of digits, and texts are escaped and
 * put between single quotes. Each builder returns an empty string when a check fails, so a
 * rejected value adds nothing to the joined text.
 */
#include "runtime/dw/expr/modify_values.h"

#include "runtime/dw/expr/expression.h"

namespace rt::dw {

namespace {

bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool is_object_name(const String& s) {
    if (s.is_null() || s.str().empty()) return false;
    const std::string& t = s.str();
    // The first character cannot be a digit, so "1col" fails while "col1" and "_x" pass.
    if (!is_ascii_letter(t.front()) && t.front() != '_') return false;
    for (char c : t)
        if (!is_ascii_letter(c) && !is_digit(c) && c != '_') return false;
    return true;
}

bool is_whole_number(const String& s) {
    if (s.is_null()) return false;
    std::string_view t = s.str();
    // A lone "-" is empty once the sign is removed and is rejected on the next line, as is an
    // empty text.
    if (!t.empty() && t.front() == '-') t.remove_prefix(1);
    if (t.empty()) return false;
    for (char c : t)
        if (!is_digit(c)) return false;
    return true;
}

std::string number_assignment(const String& object, std::string_view property, const String& value) {
    if (!is_object_name(object) || !is_whole_number(value)) return {};
    std::string out = object.str();
    out += property;
    out += value.str();
    out += ' ';
    return out;
}

std::string text_assignment(const String& object, std::string_view property, const String& text) {
    if (!is_object_name(object) || text.is_null()) return {};
    std::string out = object.str();
    out += property;
    out += '\'';
    out += escape_text(text.str());
    out += "' ";
    return out;
}

}  // namespace rt::dw

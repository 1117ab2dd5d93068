// Text helpers shared by the DataWindow syntax and model: case-insensitive names, the tilde escapes
// of quoted values and source positions of parse errors.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/value/strings.h"

namespace rt::dw {

// Names (objects, properties, columns, bands) compare without regard to ASCII letter case, by
// rt::ascii_iequal and rt::ascii_lower.
bool istarts_with(std::string_view text, std::string_view prefix);

// Transparent hash and equality for case-insensitive maps keyed by std::string.
struct INameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
};
struct INameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return ascii_iequal(a, b); }
};

// The escapes of a quoted value: "~~" "~'" "~\"" "~r" "~n" "~t"; a tilde before any other
// character stands for that character. Backslash is an ordinary character.
//
// escape_text() readies outside text (typed, read from the database, a file name) to stand between
// either kind of quote in a definition, a Modify value or an expression: "~" becomes "~~", both
// quote characters get a tilde, carriage return and line feed become ~r and ~n, and a tab becomes
// "~" and the tab, which reads back as a tab of the text (a bare tab or ~t would part a default
// value from its expression). Every such splice goes through this one function.
std::string escape_text(std::string_view text);

// A 1-based line and column (columns count characters, not bytes).
struct SourcePos {
    int line = 1;
    int column = 1;
    friend bool operator==(const SourcePos&, const SourcePos&) = default;
};

// A parse or Modify failure with its position: text() gives "Line 1 Column 12: <message>".
struct SyntaxError {
    SourcePos pos;
    std::string message;
    std::string text() const;
};

}  // namespace rt::dw

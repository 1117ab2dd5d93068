/*
 * Implements the shared text helpers: a case-insensitive prefix test, a hash that agrees with
 * case-insensitive name equality, tilde escaping of outside text before it is spliced between
 * quotes, and the "Line N Column M: message" form of a parse error.
 */
#include "runtime/dw/syntax/text.h"

namespace rt::dw {

namespace {
// Lowers ASCII letters only; every other byte, including each byte of a multibyte character,
// passes unchanged.
inline char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && ascii_iequal(text.substr(0, prefix.size()), prefix);
}

// Lower-casing before hashing makes names that differ only in ASCII case, such as "Font.Face" and
// "font.face", hash alike, as INameEqual requires.
std::size_t INameHash::operator()(std::string_view s) const {
    // FNV-1a over the lower-cased bytes.
    std::size_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(lower(c));
        h *= 1099511628211ull;
    }
    return h;
}

std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '~': out += "~~"; break;
            case '\'': out += "~'"; break;
            case '"': out += "~\""; break;
            case '\r': out += "~r"; break;
            case '\n': out += "~n"; break;
            case '\t': out += "~\t"; break;  // a tab of the text, never the one before an expression
            default: out += c;
        }
    }
    return out;
}

std::string SyntaxError::text() const {
    return "Line " + std::to_string(pos.line) + " Column " + std::to_string(pos.column) + ": " + message;
}

}  // namespace rt::dw

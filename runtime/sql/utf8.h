// Internal: reading UTF-8 text one code point at a time, for the server functions of the embedded
// database and the wide-character parameters of ODBC. Text inside the program is UTF-8 already;
// a malformed sequence is read leniently rather than refused.
#pragma once

#include <cstddef>
#include <string_view>

namespace rt::sql {

// The code point that starts at byte `i` of `s`; `i` moves past it.
inline char32_t decode_utf8(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

}  // namespace rt::sql

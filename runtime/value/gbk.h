// GBK (code page 936), the byte encoding of the original data: conversions and the language's
// byte-counting string functions.
//
// Inside the program text is UTF-8. The byte functions measure and cut text as it would be in
// GBK: an ASCII character is one byte, a Chinese character two. A character GBK cannot represent
// counts as one byte, as it would become "?" there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace rt {

bool is_valid_utf8(std::string_view s);

// UTF-8 to GBK; a character GBK cannot represent (or a stray byte) becomes "?".
std::string utf8_to_gbk(std::string_view utf8);
// UTF-8 to GBK, or nullopt when some character has no GBK form (for writers that must not lose
// text).
std::optional<std::string> utf8_to_gbk_exact(std::string_view utf8);
// GBK to UTF-8, or nullopt when the bytes are not valid GBK.
std::optional<std::string> gbk_to_utf8(std::string_view gbk);

// GBK byte count of the character that starts at byte `pos` of the UTF-8 text `s`.
std::size_t gbk_char_bytes(std::string_view s, std::size_t pos);

namespace fn {

// Length in GBK bytes.
std::optional<std::int32_t> LenA(const rt::String& s);
// Byte-counted cuts. `start` is a 1-based byte position. A character is taken only when all of
// its bytes lie inside the cut; one that would be split is left out. Out-of-range arguments
// behave as in Mid, Left and Right.
rt::String LeftA(const rt::String& s, std::int64_t n);
rt::String RightA(const rt::String& s, std::int64_t n);
rt::String MidA(const rt::String& s, std::int64_t start);
rt::String MidA(const rt::String& s, std::int64_t start, std::int64_t length);

}  // namespace fn
}  // namespace rt

/*
 * Text helpers over rt::String values holding UTF-8: taking a piece between separators, counting
 * pieces, measuring columns, padding to a width, removing whitespace and normalizing blank text.
 * Column counts come from rt::gbk_char_bytes for each character, while utf8_length steps from one
 * character to the next.
 */
#include "host/text_funcs.h"

#include <algorithm>
#include <string>

#include "runtime/value/gbk.h"
#include "runtime/value/strings.h"

namespace host {
namespace {

// Length in bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t utf8_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // Continuation bytes and bytes above 0xF7 count as one byte, so a scan still advances.
    return 1;
}

}  // namespace

rt::String xsubs(const rt::String& text, const rt::String& separator, int n) {
    // A null text or separator gives a null result, while n below 1 gives an empty one.
    if (text.is_null() || separator.is_null()) return rt::String();
    if (n < 1) return rt::String("");
    const std::string& s = text.str();
    const std::string& sep = separator.str();
    // With an empty separator, the whole text is piece 1 and there is no other piece.
    if (sep.empty()) return rt::String(n == 1 ? s : std::string());
    size_t start = 0;
    // Example: "a^b^c" with "^" and n = 2 moves past the first ^ to start 2, ends at the next ^ at
    // 3 and answers "b"; with n = 4 it runs out of separators and answers "".
    for (int i = 1; i < n; ++i) {
        const size_t hit = s.find(sep, start);
        if (hit == std::string::npos) return rt::String("");
        start = hit + sep.size();
    }
    const size_t end = s.find(sep, start);
    return rt::String(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

int xcnts(const rt::String& text, const rt::String& separator) {
    // Empty or null text has no pieces; text without a usable separator is one piece.
    if (text.is_null() || text.str().empty()) return 0;
    const std::string& s = text.str();
    if (separator.is_null() || separator.str().empty()) return 1;
    const std::string& sep = separator.str();
    int count = 1;
    // Example with ",": "a,,b" counts 3 and "a,b," counts 2; a separator at the very end adds
    // nothing.
    for (size_t hit = s.find(sep); hit != std::string::npos; hit = s.find(sep, hit + sep.size())) {
        if (hit + sep.size() == s.size()) break;  // a closing separator opens no new piece
        ++count;
    }
    return count;
}

rt::String str2str(const rt::String& text) {
    return text.is_null() ? rt::String("") : text;
}

int text_columns(std::string_view utf8) {
    int columns = 0;
    for (size_t i = 0; i < utf8.size();) {
        // Each character counts as many columns as rt::gbk_char_bytes answers at its start, and
        // the index then moves on by the character's UTF-8 length.
        columns += static_cast<int>(rt::gbk_char_bytes(utf8, i));
        i += utf8_length(static_cast<unsigned char>(utf8[i]));
    }
    return columns;
}

rt::String xlen_str(const rt::String& text, int width, int mode) {
    if (width < 1) return rt::String("");
    const std::string& s = text.str();
    std::string fitted;
    int used = 0;
    for (size_t i = 0; i < s.size();) {
        // min keeps a sequence cut short at the end of the text from reading past it.
        const size_t len = std::min(utf8_length(static_cast<unsigned char>(s[i])), s.size() - i);
        const int cols = static_cast<int>(rt::gbk_char_bytes(s, i));
        // The first character that would pass the width ends the copy, so a wide character is
        // dropped whole rather than split.
        if (used + cols > width) break;
        fitted.append(s, i, len);
        used += cols;
        i += len;
    }
    const int spare = width - used;
    int left = 0;
    // Mode 2 centres, mode 3 right-aligns and any other mode left-aligns; width 6 with 2 columns
    // used gives 2+2, 4+0 or 0+4 blanks.
    if (mode == 2)
        left = spare / 2;
    else if (mode == 3)
        left = spare;
    return rt::String(std::string(static_cast<size_t>(left), ' ') + fitted +
                      std::string(static_cast<size_t>(spare - left), ' '));
}

rt::String compress_str(const rt::String& text) {
    if (text.is_null()) return text;
    static const std::string kIdeographicSpace = "\xE3\x80\x80";
    const std::string& s = text.str();
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        // The kIdeographicSpace sequence is skipped as a whole, all its bytes at once.
        if (s.compare(i, kIdeographicSpace.size(), kIdeographicSpace) == 0) {
            i += kIdeographicSpace.size() - 1;
            continue;
        }
        out.push_back(c);
    }
    return rt::String(std::move(out));
}

rt::String str_xor2(const rt::String& stored) {
    // Blank or empty stored text reads as "0"; any other text is returned trimmed.
    const std::string_view s = rt::trim(stored.str());
    if (s.empty()) return rt::String("0");
    return rt::String(s);
}

}  // namespace host

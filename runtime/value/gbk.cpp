/*
 * Converts text between UTF-8 and the CP936 code page through iconv, and measures and cuts UTF-8
 * text by the byte counts its characters would have in CP936. Each direction has one Converter per
 * thread, opened on first use, and convert resets the descriptor at the start of every call, so no
 * call leaves state behind for the next. The byte functions build on utf8_char_size:
 * gbk_char_bytes converts one character at a time, gbk_layout gives each UTF-8 character its CP936
 * byte range, and cut keeps the characters lying wholly inside a byte range, which LeftA, RightA
 * and MidA compute.
 */
#include "runtime/value/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "runtime/value/strings.h"

namespace rt {

namespace {

// One iconv descriptor per thread and direction (a descriptor keeps state and is not shared).
class Converter {
public:
    // On failure iconv_open yields (iconv_t)-1, which ok() tests; the destructor and convert both
    // check it, so a failed open makes every conversion return nullopt.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    // Copying is deleted because two copies would both close the same descriptor in their
    // destructors.
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`, or returns nullopt at the first byte sequence that cannot be converted.
    std::optional<std::string> convert(std::string_view in) {
        if (!ok()) return std::nullopt;
        // Done first so that a call which stopped on an error leaves nothing half-converted in the
        // descriptor for the next call.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        std::string out;
        // Starts with twice the input size plus 16 bytes, e.g. 22 bytes for 3 input bytes; if
        // iconv still runs out of room it reports E2BIG and the loop doubles the buffer.
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        std::size_t src_left = in.size();
        std::size_t done = 0;
        while (src_left > 0) {
            // dst is rebuilt from done on every pass because resize may move the buffer; iconv
            // advances src, src_left, dst and dst_left past what it converted, so done is
            // recomputed from the room left and each pass resumes where the last one stopped.
            char* dst = out.data() + done;
            std::size_t dst_left = out.size() - done;
            const std::size_t r = iconv(cd_, &src, &src_left, &dst, &dst_left);
            done = out.size() - dst_left;
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    // Bytes already written stay below done and src still points at the first
                    // unconverted byte, so the retry continues seamlessly.
                    out.resize(out.size() * 2);
                    continue;
                }
                return std::nullopt;  // EILSEQ or EINVAL (truncated input)
            }
        }
        // Drops the unused tail of the buffer.
        out.resize(done);
        return out;
    }

private:
    iconv_t cd_;
};

// CP936 rather than plain GBK: it also has the single-byte euro sign (0x80) of the code page.
Converter& to_gbk() {
    // thread_local gives each thread its own descriptor, opened on the first call in that thread
    // and closed when the thread ends.
    thread_local Converter c("CP936", "UTF-8");
    return c;
}

Converter& from_gbk() {
    thread_local Converter c("UTF-8", "CP936");
    return c;
}

}  // namespace

// utf8_char_size reports 1 both for ASCII and for a byte that starts no well-formed sequence, so a
// size of 1 on a byte of 0x80 or more marks a stray byte; empty text is valid.
bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_char_size(s, i);
        if (n == 1 && static_cast<unsigned char>(s[i]) >= 0x80) return false;
        i += n;
    }
    return true;
}

std::optional<std::string> utf8_to_gbk_exact(std::string_view utf8) {
    return to_gbk().convert(utf8);
}

std::string utf8_to_gbk(std::string_view utf8) {
    // The whole text is tried in one conversion first; the character-by-character fallback runs
    // only when that fails.
    if (auto whole = utf8_to_gbk_exact(utf8)) return *whole;
    // Character by character, so that only the characters without a GBK form turn into "?".
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = utf8_char_size(utf8, i);
        // Each convert call resets the descriptor, so a character that fails does not disturb the
        // next one.
        const auto c = to_gbk().convert(utf8.substr(i, n));
        out += c ? *c : std::string("?");
        i += n;
    }
    return out;
}

std::optional<std::string> gbk_to_utf8(std::string_view gbk) {
    return from_gbk().convert(gbk);
}

// Requires pos < s.size(). ASCII takes one byte with no conversion; otherwise the character is
// converted alone and its CP936 size returned, e.g. 2 for a Chinese character, or 1 when it has no
// CP936 form or is a stray byte.
std::size_t gbk_char_bytes(std::string_view s, std::size_t pos) {
    if (static_cast<unsigned char>(s[pos]) < 0x80) return 1;
    const std::size_t n = utf8_char_size(s, pos);
    const auto c = to_gbk().convert(s.substr(pos, n));
    return c && !c->empty() ? c->size() : 1;
}

namespace fn {

namespace {

// One UTF-8 character with its byte range in both encodings.
struct GbkChar {
    std::size_t utf8_begin, utf8_end;  // byte range in the UTF-8 text
    std::size_t gbk_begin, gbk_end;    // byte range in the GBK text, 0-based
};

std::vector<GbkChar> gbk_layout(std::string_view s) {
    std::vector<GbkChar> chars;
    // g runs on as the CP936 offset; for "a中" the entries are {0,1,0,1} and {1,4,1,3}, since 中
    // takes three UTF-8 bytes but two CP936 bytes.
    std::size_t g = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8_char_size(s, i);
        const std::size_t b = gbk_char_bytes(s, i);
        chars.push_back({i, i + n, g, g + b});
        g += b;
        i += n;
    }
    return chars;
}

// The characters whose GBK bytes all lie in [from, to).
std::string cut(std::string_view s, std::size_t from, std::size_t to) {
    std::string out;
    // A character straddling either bound is dropped: in "a中b" (CP936 bytes a=[0,1), 中=[1,3),
    // b=[3,4)) cut(s, 0, 2) keeps only "a".
    for (const GbkChar& c : gbk_layout(s))
        if (c.gbk_begin >= from && c.gbk_end <= to)
            out.append(s.substr(c.utf8_begin, c.utf8_end - c.utf8_begin));
    return out;
}

// Sums gbk_char_bytes over each character; equals the last gbk_end of gbk_layout without building
// the vector.
std::size_t gbk_length(std::string_view s) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < s.size(); i += utf8_char_size(s, i)) total += gbk_char_bytes(s, i);
    return total;
}

}  // namespace

std::optional<std::int32_t> LenA(const rt::String& s) {
    if (s.is_null()) return std::nullopt;
    return static_cast<std::int32_t>(gbk_length(s.str()));
}

rt::String LeftA(const rt::String& s, std::int64_t n) {
    if (s.is_null()) return {};
    if (n <= 0) return rt::String("");
    return rt::String(cut(s.str(), 0, static_cast<std::size_t>(n)));
}

rt::String RightA(const rt::String& s, std::int64_t n) {
    if (s.is_null()) return {};
    if (n <= 0) return rt::String("");
    const std::size_t len = gbk_length(s.str());
    // from is len-n, or 0 once n covers the whole text; e.g. len 4, n 3 gives from 1 and cut keeps
    // bytes [1,4).
    const std::size_t from = static_cast<std::uint64_t>(n) >= len ? 0 : len - static_cast<std::size_t>(n);
    return rt::String(cut(s.str(), from, len));
}

rt::String MidA(const rt::String& s, std::int64_t start) {
    if (s.is_null()) return {};
    const std::size_t len = gbk_length(s.str());
    if (start < 1 || static_cast<std::uint64_t>(start) > len) return rt::String("");
    // The 1-based start becomes the 0-based byte offset start-1, and the cut runs to the GBK
    // length.
    return rt::String(cut(s.str(), static_cast<std::size_t>(start - 1), len));
}

rt::String MidA(const rt::String& s, std::int64_t start, std::int64_t length) {
    if (s.is_null()) return {};
    const std::size_t len = gbk_length(s.str());
    if (start < 1 || static_cast<std::uint64_t>(start) > len || length <= 0) return rt::String("");
    const std::size_t from = static_cast<std::size_t>(start - 1);
    // Comparing length with len-from avoids overflowing from+length; e.g. "a中b", start 2, length 1
    // gives from 1, to 2, which splits 中 at [1,3), so the result is "".
    const std::size_t to =
        static_cast<std::uint64_t>(length) >= len - from ? len : from + static_cast<std::size_t>(length);
    return rt::String(cut(s.str(), from, to));
}

}  // namespace fn
}  // namespace rt

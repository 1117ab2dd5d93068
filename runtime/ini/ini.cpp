#include "runtime/ini/ini.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file/replacement.h"
#include "runtime/value/gbk.h"
#include "runtime/value/strings.h"

namespace rt {

namespace {

enum class Encoding { Utf8, Gbk };

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Line {
    std::string raw;                  // bytes of the line, without its end
    std::string eol;                  // "\r\n", "\n" or "" (last line without an end)
    std::optional<std::string> text;  // the line as UTF-8, nullopt when it does not decode
};

// The section name when the line is a header.
std::optional<std::string_view> header_name(std::string_view text) {
    text = rt::trim(text, " \t");
    if (text.empty() || text.front() != '[') return std::nullopt;
    text.remove_prefix(1);
    const std::size_t close = text.find(']');
    return rt::trim(close == std::string_view::npos ? text : text.substr(0, close), " \t");
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> key_line(std::string_view text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{rt::trim(text.substr(0, eq), " \t"), text.substr(eq + 1)};
}

bool blank(std::string_view text) {
    return rt::trim(text, " \t").empty();
}

// An INI file in memory, line by line, with the bytes of every line kept as read.
class IniFile {
public:
    // nullopt when the file exists but cannot be read; an empty UTF-8 file when it is missing.
    static std::optional<IniFile> load(const std::filesystem::path& path) {
        IniFile f;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return ec ? std::nullopt : std::optional<IniFile>(std::move(f));
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream buf;
        buf << in.rdbuf();
        if (in.bad()) return std::nullopt;
        f.exists_ = true;
        std::string bytes = std::move(buf).str();
        if (std::string_view(bytes).starts_with(kBom)) {
            f.bom_ = true;
            bytes.erase(0, kBom.size());
        }
        f.encoding_ = is_valid_utf8(bytes) ? Encoding::Utf8 : Encoding::Gbk;
        f.split(bytes);
        return f;
    }

    bool exists() const { return exists_; }
    Encoding encoding() const { return encoding_; }

    // Line index of the section's header, if any.
    std::optional<std::size_t> find_section(std::string_view section) const {
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (!lines_[i].text) continue;
            if (auto name = header_name(*lines_[i].text); name && ascii_iequal(*name, section)) return i;
        }
        return std::nullopt;
    }

    // One past the section's last line (the next header or the end of the file).
    std::size_t section_end(std::size_t header) const {
        std::size_t i = header + 1;
        while (i < lines_.size() && !(lines_[i].text && header_name(*lines_[i].text))) ++i;
        return i;
    }

    std::optional<std::size_t> find_key(std::size_t header, std::string_view key) const {
        const std::size_t end = section_end(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (!lines_[i].text) continue;
            if (auto kv = key_line(*lines_[i].text); kv && ascii_iequal(kv->key, key)) return i;
        }
        return std::nullopt;
    }

    std::optional<std::string> value_at(std::size_t line) const {
        const auto kv = key_line(*lines_[line].text);
        return std::string(kv->value);
    }

    // Converts UTF-8 text to the file's encoding; nullopt when a GBK file cannot hold it.
    std::optional<std::string> encode(std::string_view utf8) const {
        if (encoding_ == Encoding::Utf8) return std::string(utf8);
        return utf8_to_gbk_exact(utf8);
    }

    // Replaces the value of a key line, keeping its key bytes as they are.
    void set_value(std::size_t line, const std::string& encoded_value) {
        Line& l = lines_[line];
        l.raw = l.raw.substr(0, l.raw.find('=') + 1) + encoded_value;
    }

    void insert(std::size_t at, std::string raw) {
        // The line before the new one needs an end of its own.
        if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = default_eol();
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                      Line{std::move(raw), default_eol(), std::nullopt});
    }

    std::size_t line_count() const { return lines_.size(); }
    bool line_blank(std::size_t i) const { return lines_[i].text && blank(*lines_[i].text); }

    std::string bytes() const {
        std::string out;
        if (bom_) out += kBom;
        for (const Line& l : lines_) out += l.raw + l.eol;
        return out;
    }

private:
    void split(std::string_view bytes) {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::size_t nl = bytes.find('\n', pos);
            Line l;
            if (nl == std::string_view::npos) {
                l.raw = bytes.substr(pos);
                pos = bytes.size();
            } else {
                const bool cr = nl > pos && bytes[nl - 1] == '\r';
                l.raw = bytes.substr(pos, nl - pos - (cr ? 1 : 0));
                l.eol = cr ? "\r\n" : "\n";
                pos = nl + 1;
            }
            if (encoding_ == Encoding::Utf8)
                l.text = l.raw;
            else
                l.text = gbk_to_utf8(l.raw);
            lines_.push_back(std::move(l));
        }
    }

    // The line end the file already uses; "\n" for a new file.
    std::string default_eol() const {
        for (const Line& l : lines_)
            if (!l.eol.empty()) return l.eol;
        return "\n";
    }

    std::vector<Line> lines_;
    Encoding encoding_ = Encoding::Utf8;
    bool bom_ = false;
    bool exists_ = false;
};

bool has_line_break(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A profile's bytes as they are and with a value set.
struct Edit {
    bool exists = false;
    std::string before;
    std::string after;

    bool unchanged() const { return exists && after == before; }
};

// The file at `path` with `value` under `key` of `section`: nullopt when the file cannot be read
// or its encoding cannot hold the text.
std::optional<Edit> with_value(const std::filesystem::path& path, std::string_view section,
                               std::string_view key, const std::string& value) {
    auto ini = IniFile::load(path);
    if (!ini) return std::nullopt;
    Edit out{ini->exists(), ini->bytes(), {}};
    const auto header = ini->find_section(section);
    if (header) {
        if (const auto line = ini->find_key(*header, key)) {
            const auto encoded = ini->encode(value);
            if (!encoded) return std::nullopt;
            ini->set_value(*line, *encoded);
        } else {
            const auto encoded = ini->encode(std::string(key) + "=" + value);
            if (!encoded) return std::nullopt;
            // After the section's last non-blank line, so blank lines stay between sections.
            std::size_t at = ini->section_end(*header);
            while (at > *header + 1 && ini->line_blank(at - 1)) --at;
            ini->insert(at, *encoded);
        }
    } else {
        const auto head = ini->encode("[" + std::string(section) + "]");
        const auto line = ini->encode(std::string(key) + "=" + value);
        if (!head || !line) return std::nullopt;
        ini->insert(ini->line_count(), *head);
        ini->insert(ini->line_count(), *line);
    }
    out.after = ini->bytes();
    return out;
}

}  // namespace

String ProfileString(const String& file, const String& section, const String& key, const String& deflt) {
    if (file.is_null() || section.is_null() || key.is_null() || deflt.is_null()) return String();
    if (file.str().empty()) return deflt;
    const auto ini = IniFile::load(std::filesystem::path(file.str()));
    if (!ini) return deflt;
    const auto header = ini->find_section(rt::trim(section.str(), " \t"));
    if (!header) return deflt;
    const auto line = ini->find_key(*header, rt::trim(key.str(), " \t"));
    if (!line) return deflt;
    return String(*ini->value_at(*line));
}

std::optional<int> ProfileInt(const String& file, const String& section, const String& key, int deflt) {
    const String missing("\n");  // no value can hold a line break
    const String v = ProfileString(file, section, key, missing);
    if (v.is_null()) return std::nullopt;
    if (v == missing) return deflt;
    const std::string_view t = rt::trim(v.str(), " \t");
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    long long n = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
        if (n < 10000000000LL) n = n * 10 + (t[i] - '0');
    if (negative) n = -n;
    if (n > INT32_MAX) n = INT32_MAX;
    if (n < INT32_MIN) n = INT32_MIN;
    return static_cast<int>(n);
}

int SetProfileString(const String& file, const String& section, const String& key, const String& value) {
    if (file.is_null() || section.is_null() || key.is_null() || value.is_null()) return -1;
    const std::string_view sec = rt::trim(section.str(), " \t");
    const std::string_view k = rt::trim(key.str(), " \t");
    if (file.str().empty() || k.empty() || k.front() == '[' || k.find('=') != std::string_view::npos ||
        sec.find(']') != std::string_view::npos || has_line_break(section.str()) ||
        has_line_break(key.str()) || has_line_break(value.str()))
        return -1;
    // Texts are UTF-8 inside; bytes that are not would turn a UTF-8 file into one read as GBK.
    if (!is_valid_utf8(section.str()) || !is_valid_utf8(key.str()) || !is_valid_utf8(value.str())) return -1;

    const std::filesystem::path path(file.str());
    // A value the file holds already is answered at once, without waiting for other writers.
    const std::optional<Edit> seen = with_value(path, sec, k, value.str());
    if (!seen) return -1;
    if (seen->unchanged()) return 1;
    // Read again and put back under the profile's lock, so that no other writer's rename falls in
    // between and takes this key away, nor this one takes theirs.
    const file::EditLock lock(path.string(), kProfileLockWait);
    if (!lock.ok()) return -1;
    const std::optional<Edit> now = with_value(path, sec, k, value.str());
    if (!now) return -1;
    if (now->unchanged()) return 1;
    // Written whole beside the file and renamed over it, as every file of the program is.
    file::Replacement out(path.string());
    return out.write(now->after) && out.commit() == 0 ? 1 : -1;
}

}  // namespace rt

#include "runtime/ini/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/file/edit_lock.h"
#include "runtime/file/replacement.h"
#include "runtime/ini/lock_wait.h"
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

// A profile's bytes as read: whether the file is there, or why it could not be read.
struct Read {
    bool exists = false;
    std::string bytes;
    int error = 0;
    std::string reason;
};

Read unreadable(int error, std::string reason = {}) {
    Read out;
    out.error = error != 0 ? error : EIO;
    if (!reason.empty())
        out.reason = std::move(reason);
    else if (out.error == EACCES || out.error == EPERM)
        out.reason = "没有读取的权限";
    else
        out.reason = file_error_reason(out.error);
    return out;
}

// Reads the profile at `path` whole. A missing file (or folder) reads as no file. A name that is
// not a regular file is refused before it is opened, and the file is opened without waiting, so
// that neither a pipe nor a device can hold the reader.
Read read_profile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return unreadable(errno);
    }
    const auto not_regular = [](const struct stat& s) {
        return S_ISDIR(s.st_mode) ? unreadable(EISDIR) : unreadable(EINVAL, file::kNotRegularFile);
    };
    if (!S_ISREG(st.st_mode)) return not_regular(st);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? Read{} : unreadable(errno);
    Read out;
    out.exists = true;
    if (::fstat(fd, &st) != 0) {
        out = unreadable(errno);
    } else if (!S_ISREG(st.st_mode)) {
        out = not_regular(st);  // put there in between, after the check
    }
    if (out.error != 0) {
        ::close(fd);
        return out;
    }
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out = unreadable(errno);
            break;
        }
        if (n == 0) break;
        out.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// An INI file in memory, line by line, with the bytes of every line kept as read.
class IniFile {
public:
    // The file of `read` (an empty UTF-8 file when there is none).
    explicit IniFile(const Read& read) : exists_(read.exists) {
        std::string_view bytes = read.bytes;
        if (bytes.starts_with(kBom)) {
            bom_ = true;
            bytes.remove_prefix(kBom.size());
        }
        encoding_ = is_valid_utf8(bytes) ? Encoding::Utf8 : Encoding::Gbk;
        split(bytes);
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

    // Replaces the value of a key line with `value` (UTF-8), keeping its key bytes as they are;
    // false when the file's encoding cannot hold it. The line reads as changed at once, for the
    // next setting of the same write.
    bool set_value(std::size_t line, std::string_view value) {
        const auto encoded = encode(value);
        if (!encoded) return false;
        Line& l = lines_[line];
        l.raw = l.raw.substr(0, l.raw.find('=') + 1) + *encoded;
        l.text = l.text->substr(0, l.text->find('=') + 1) + std::string(value);
        return true;
    }

    // Inserts the line `text` (UTF-8) before line `at`; false when the file's encoding cannot hold
    // it. Found as any line read from the file is, by the next setting of the same write.
    bool insert(std::size_t at, const std::string& text) {
        auto raw = encode(text);
        if (!raw) return false;
        // The line before the new one needs an end of its own.
        if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = default_eol();
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                      Line{std::move(*raw), default_eol(), text});
        return true;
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

// Whether `s` holds a byte that would end or cut a line of the file: a line break, or a NUL byte,
// where other readers of the file stop reading the line.
bool breaks_line(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// One setting checked and its names trimmed, ready to be put into a file.
struct Checked {
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

// The setting as the file takes it; nullopt when an argument is null, or a name or the value would
// break the file's line structure (a line break or a NUL byte in any of them) or is not UTF-8
// (inside, texts are UTF-8: bytes that are not would turn a UTF-8 file into one read as GBK).
std::optional<Checked> checked(const ProfileSetting& s) {
    if (s.section.is_null() || s.key.is_null() || s.value.is_null()) return std::nullopt;
    const std::string_view section = rt::trim(s.section.str(), " \t");
    const std::string_view key = rt::trim(s.key.str(), " \t");
    if (key.empty() || key.front() == '[' || key.find('=') != std::string_view::npos ||
        section.find(']') != std::string_view::npos || breaks_line(s.section.str()) ||
        breaks_line(s.key.str()) || breaks_line(s.value.str()))
        return std::nullopt;
    if (!is_valid_utf8(s.section.str()) || !is_valid_utf8(s.key.str()) || !is_valid_utf8(s.value.str()))
        return std::nullopt;
    return Checked{section, key, s.value.str()};
}

// Sets one value in the file; false when its encoding cannot hold the text.
bool set(IniFile& ini, const Checked& s) {
    const std::string line = std::string(s.key) + "=" + std::string(s.value);
    const auto header = ini.find_section(s.section);
    if (!header)
        return ini.insert(ini.line_count(), "[" + std::string(s.section) + "]") &&
               ini.insert(ini.line_count(), line);
    if (const auto at = ini.find_key(*header, s.key)) return ini.set_value(*at, s.value);
    // After the section's last non-blank line, so blank lines stay between sections.
    std::size_t at = ini.section_end(*header);
    while (at > *header + 1 && ini.line_blank(at - 1)) --at;
    return ini.insert(at, line);
}

// A profile's bytes as they are and with the settings made, or why they cannot be made.
struct Edit {
    bool exists = false;
    std::string before;
    std::string after;
    ProfileSaved refused;

    bool unchanged() const { return exists && after == before; }
};

Edit with_settings(const std::string& path, const std::vector<Checked>& settings) {
    Edit out;
    const Read read = read_profile(path);
    if (read.error != 0) {
        out.refused = {read.error, read.reason};
        return out;
    }
    IniFile ini(read);
    out.exists = ini.exists();
    out.before = ini.bytes();
    for (const Checked& s : settings) {
        if (!set(ini, s)) {
            out.refused = {EILSEQ, "文件是 GBK 编码的，存不下其中的一些字符"};
            return out;
        }
    }
    out.after = ini.bytes();
    return out;
}

std::atomic<long long> lock_wait_ms{0};

std::chrono::milliseconds lock_wait() {
    const long long ms = lock_wait_ms.load();
    return ms > 0 ? std::chrono::milliseconds(ms) : std::chrono::milliseconds(kProfileLockWait);
}

}  // namespace

String ProfileString(const String& file, const String& section, const String& key, const String& deflt) {
    if (file.is_null() || section.is_null() || key.is_null() || deflt.is_null()) return String();
    if (file.str().empty()) return deflt;
    const Read read = read_profile(file.str());
    if (read.error != 0) return deflt;
    const IniFile ini(read);
    const auto header = ini.find_section(rt::trim(section.str(), " \t"));
    if (!header) return deflt;
    const auto line = ini.find_key(*header, rt::trim(key.str(), " \t"));
    if (!line) return deflt;
    return String(*ini.value_at(*line));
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
    return SetProfileStrings(file, {{section, key, value}}).ok() ? 1 : -1;
}

ProfileSaved SetProfileStrings(const String& file, const std::vector<ProfileSetting>& settings) {
    const auto begun = std::chrono::steady_clock::now();
    if (file.is_null() || file.str().empty()) return {EINVAL, "没有给出配置文件的名称"};
    std::vector<Checked> made;
    for (const ProfileSetting& s : settings) {
        const std::optional<Checked> c = checked(s);
        if (!c) return {EINVAL, "设置的名称或值含有配置文件不能保存的字符"};
        made.push_back(*c);
    }
    const std::string& path = file.str();
    // Values the file holds already are answered at once, without waiting for other writers.
    const Edit seen = with_settings(path, made);
    if (!seen.refused.ok()) return seen.refused;
    if (seen.unchanged()) return {};
    // Read again and put back under the profile's lock, so that no other writer's rename falls in
    // between and takes these keys away, nor this one takes theirs. The wait is counted from the
    // start of the action.
    const file::EditLock lock(path, lock_wait(), begun);
    if (!lock.ok()) return {lock.error(), lock.reason()};
    const Edit now = with_settings(path, made);
    if (!now.refused.ok()) return now.refused;
    if (now.unchanged()) return {};
    // Written whole beside the file and renamed over it, as every file of the program is.
    file::Replacement out(path);
    out.write(now.after);
    if (const int error = out.commit()) return {error, out.reason()};
    return {};
}

namespace detail {

void set_profile_lock_wait(std::chrono::milliseconds wait) {
    lock_wait_ms.store(wait.count());
}

}  // namespace detail

}  // namespace rt

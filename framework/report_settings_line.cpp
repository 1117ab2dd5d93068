/*
 * Holds one value per named report-setting item and stores them as one ini line of "name=value^"
 * pieces, with "%", "^" and "=" in values escaped. The report title picks where the line lives:
 * plain titles are used as keys in kSection, and any other title becomes a hex key in kHexSection.
 * read reports whether the line is missing, empty or present. entries, entry_at and value_of parse
 * a line, while set, value and build put one together.
 */
#include "framework/report_settings_line.h"

#include <string>
#include <string_view>

#include "host/text_funcs.h"
#include "runtime/ini/ini.h"
#include "runtime/value/gbk.h"
#include "runtime/value/strings.h"

namespace framework {

namespace {

constexpr std::array<const char*, ReportSettingsLine::kItemCount> kNames = {
    "em_t",         "em_b",         "em_r",      "em_l",        "page_size",  "rb_c",
    "rb_i",         "em_long",      "em_width",  "sle_title",   "cbx_logo",   "comp_name",
    "comp_address", "print_date",   "print_man", "page_number", "em_columns", "cbx_title",
    "ddlb_grid",    "ddplb_border", "cbx_1",     "em_zoom",     "em_rowsize",
};

// Items are numbered from 1, so item 1 maps to index 0, "em_t". There is no range check; the item
// must be a valid number.
std::size_t index_of(ReportSettingsLine::Item item) {
    return static_cast<std::size_t>(item) - 1;
}

ReportSettingsLine::Entry entry_of(const rt::String& piece) {
    // Cut with the host's own piece function, so an entry is what any reader cutting the raw
    // text at "=" would see.
    return {host::xsubs(piece, "=", 1), ReportSettingsLine::unescape(host::xsubs(piece, "=", 2))};
}

}  // namespace

const char* ReportSettingsLine::name(Item item) {
    return kNames[index_of(item)];
}

std::optional<ReportSettingsLine::Item> ReportSettingsLine::item_named(const rt::String& name) {
    if (name.is_null()) return std::nullopt;
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (rt::ascii_iequal(name.str(), kNames[i])) return static_cast<Item>(i + 1);
    return std::nullopt;
}

ReportSettingsLine::KeyState ReportSettingsLine::state_of(const rt::String& raw) {
    // The kMissing default that read passes tells an absent key apart from a stored empty line.
    if (raw.is_null() || raw.str() == kMissing) return KeyState::Missing;
    if (raw.str().empty()) return KeyState::Empty;
    return KeyState::Line;
}

ReportSettingsLine::Place ReportSettingsLine::place_of(const rt::String& title) {
    const std::string& t = title.is_null() ? std::string() : title.str();
    const std::string_view key = rt::trim(t, " \t");
    // A title is plain when it is not blank, does not start with '[', has no "=", CR or LF, and is
    // valid UTF-8. Leading blanks are kept in the stored key.
    const bool plain = !key.empty() && key.front() != '[' && t.find_first_of("=\r\n") == std::string::npos &&
                       rt::is_valid_utf8(t);
    if (plain) return {rt::String(kSection), rt::String(t)};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex = "title_";
    // Each byte becomes two lowercase hex digits, e.g. "a=b" becomes "title_613d62".
    for (const unsigned char c : t) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return {rt::String(kHexSection), rt::String(std::move(hex))};
}

ReportSettingsLine::Stored ReportSettingsLine::read(const rt::String& ini_file, const rt::String& key) {
    const Place place = place_of(key);
    rt::String raw = rt::ProfileString(ini_file, place.section, place.key, kMissing);
    if (raw.is_null()) raw = rt::String(kMissing);
    return {state_of(raw), raw};
}

rt::ProfileSaved ReportSettingsLine::store(const rt::String& ini_file, const rt::String& key,
                                           const rt::String& line) {
    const Place place = place_of(key);
    return rt::SetProfileStrings(ini_file,
                                 {{place.section, place.key, line.is_null() ? rt::String("") : line}});
}

rt::ProfileSaved ReportSettingsLine::clear(const rt::String& ini_file, const rt::String& key) {
    return store(ini_file, key, rt::String(""));
}

std::vector<ReportSettingsLine::Entry> ReportSettingsLine::entries(const rt::String& line) {
    std::vector<Entry> out;
    if (line.is_null()) return out;
    const int count = host::xcnts(line, "^");
    out.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (int i = 1; i <= count; ++i) out.push_back(entry_of(host::xsubs(line, "^", i)));
    return out;
}

std::optional<ReportSettingsLine::Entry> ReportSettingsLine::entry_at(const rt::String& line, int n) {
    if (line.is_null() || n < 1 || n > host::xcnts(line, "^")) return std::nullopt;
    return entry_of(host::xsubs(line, "^", n));
}

std::optional<rt::String> ReportSettingsLine::value_of(const rt::String& line, const rt::String& name) {
    if (name.is_null()) return std::nullopt;
    std::optional<rt::String> found;
    for (const Entry& e : entries(line))
        if (rt::ascii_iequal(e.name.str(), name.str())) found = e.value;
    return found;
}

rt::String ReportSettingsLine::escape(const rt::String& value) {
    if (value.is_null()) return rt::String("");
    std::string out;
    out.reserve(value.str().size());
    for (char c : value.str()) {
        switch (c) {
            // Each character is handled once, so the "%" added by an escape is never escaped
            // again. For example, "a=b" becomes "a%3Db".
            case '%': out += "%25"; break;
            case '^': out += "%5E"; break;
            case '=': out += "%3D"; break;
            default: out += c;
        }
    }
    return rt::String(std::move(out));
}

rt::String ReportSettingsLine::unescape(const rt::String& value) {
    if (value.is_null()) return value;
    const std::string& s = value.str();
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only the three codes are decoded, in either case. Any other "%xx", such as "%41", is
        // copied literally.
        if (s[i] == '%' && i + 2 < s.size()) {
            const std::string code = rt::ascii_lower(std::string_view(s).substr(i + 1, 2));
            const char decoded = code == "25" ? '%' : code == "5e" ? '^' : code == "3d" ? '=' : '\0';
            if (decoded != '\0') {
                out += decoded;
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return rt::String(std::move(out));
}

void ReportSettingsLine::set(Item item, const rt::String& value) {
    // A null is stored as "", so build writes "name=" for it.
    values_[index_of(item)] = value.is_null() ? rt::String("") : value;
}

const rt::String& ReportSettingsLine::value(Item item) const {
    static const rt::String empty("");
    const rt::String& v = values_[index_of(item)];
    return v.is_null() ? empty : v;
}

// Every item is written in kNames order, each piece closed by '^', empty ones included, e.g.
// "em_t=10^em_b=^…".
rt::String ReportSettingsLine::build() const {
    std::string line;
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        line += kNames[i];
        line += '=';
        line += escape(values_[i]).str();
        line += '^';
    }
    return rt::String(std::move(line));
}

}  // namespace framework

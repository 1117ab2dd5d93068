/*
 * Holds property values and their case-insensitive maps, together with the rule tables that say
 * which object kinds, DataWindow paths and band paths accept which properties. A caller looks up a
 * rule with object_rule, datawindow_rule or band_rule, then passes the assigned text through
 * normalize to get the stored canonical value. property_int reads stored numbers leniently, with a
 * fallback. kind_name and kind_from_name map ObjectKind to its lower-case syntax name and back.
 */
#include "runtime/dw/model/property.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "runtime/dw/syntax/text.h"
#include "runtime/value/strings.h"

namespace rt::dw {

// "0\tif(x,1,0)" becomes value "0" and expression "if(x,1,0)". A separator at or past the end
// gives no expression. Without expressions allowed, the whole text, tabs included, becomes the
// value.
Property Property::from_text(std::string_view text, bool expressions_allowed,
                             std::optional<std::size_t> separator) {
    if (expressions_allowed) {
        const std::size_t tab = separator ? *separator : text.find('\t');
        if (tab < text.size())
            return Property{std::string(text.substr(0, tab)), std::string(text.substr(tab + 1))};
    }
    return Property{std::string(text), std::nullopt};
}

// Both parts are escaped and joined with ~t inside double quotes.
std::string Property::describe() const {
    if (!expression) return value;
    return "\"" + escape_text(value) + "~t" + escape_text(*expression) + "\"";
}

// Linear search ignoring ASCII case. The first match wins.
const Property* PropertyMap::find(std::string_view name) const {
    for (const Entry& e : entries_)
        if (ascii_iequal(e.first, name)) return &e.second;
    return nullptr;
}

Property* PropertyMap::find(std::string_view name) {
    for (Entry& e : entries_)
        if (ascii_iequal(e.first, name)) return &e.second;
    return nullptr;
}

std::string_view PropertyMap::value(std::string_view name, std::string_view fallback) const {
    const Property* p = find(name);
    return p ? std::string_view(p->value) : fallback;
}

// An existing name is replaced in place, keeping its position. A new name is appended lower-cased,
// so entries keep insertion order.
void PropertyMap::set(std::string_view name, Property p) {
    if (Property* existing = find(name)) {
        *existing = std::move(p);
        return;
    }
    entries_.emplace_back(ascii_lower(name), std::move(p));
}

// Removes the first entry matching the name, ignoring ASCII case, and reports whether one was
// found.
bool PropertyMap::erase(std::string_view name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (ascii_iequal(it->first, name)) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

// kind_name indexes this array by the enumerator value and kind_from_name casts an index back, so
// the order must match ObjectKind.
constexpr std::array<std::string_view, 11> kKindNames = {"text",    "column",   "compute",   "report",
                                                         "bitmap",  "line",     "rectangle", "roundrectangle",
                                                         "ellipse", "groupbox", "button"};

// One bit per kind in a 16-bit mask, so it holds only for enumerator values below 16.
constexpr std::uint16_t bit(ObjectKind k) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(k));
}

// Every bit set, so a rule with this mask applies to every kind.
constexpr std::uint16_t kAll = 0xFFFF;
constexpr std::uint16_t kShapes =
    bit(ObjectKind::Rectangle) | bit(ObjectKind::RoundRectangle) | bit(ObjectKind::Ellipse);
constexpr std::uint16_t kNotLine = kAll & ~bit(ObjectKind::Line);
// Every kind except lines, rectangles, round rectangles and ellipses.
constexpr std::uint16_t kBordered = kNotLine & ~kShapes;
constexpr std::uint16_t kTexty = bit(ObjectKind::Text) | bit(ObjectKind::Column) | bit(ObjectKind::Compute) |
                                 bit(ObjectKind::Button) | bit(ObjectKind::GroupBox);
constexpr std::uint16_t kData = bit(ObjectKind::Column) | bit(ObjectKind::Compute);
constexpr std::uint16_t kColumn = bit(ObjectKind::Column);

constexpr long long kIntMin = -2147483648LL;
// The range spans from signed 32-bit minimum to unsigned 32-bit maximum.
constexpr long long kIntMax = 4294967295LL;  // colour numbers with flag bits exceed a signed long

using R = ValueRule;

// Object properties. Column edit-style families (edit.*, dddw.* …) are matched by prefix below.
const PropertyRule kObjectRules[] = {
    {"visible", R::Integer, 0, 1, true, true, "1", kAll},
    {"x", R::Integer, kIntMin, kIntMax, true, true, "0", kNotLine},
    {"y", R::Integer, kIntMin, kIntMax, true, true, "0", kNotLine},
    {"width", R::Integer, kIntMin, kIntMax, true, true, "0", kNotLine},
    {"height", R::Integer, kIntMin, kIntMax, true, true, "0", kNotLine},
    {"x1", R::Integer, kIntMin, kIntMax, true, true, "0", bit(ObjectKind::Line)},
    {"y1", R::Integer, kIntMin, kIntMax, true, true, "0", bit(ObjectKind::Line)},
    {"x2", R::Integer, kIntMin, kIntMax, true, true, "0", bit(ObjectKind::Line)},
    {"y2", R::Integer, kIntMin, kIntMax, true, true, "0", bit(ObjectKind::Line)},
    {"border", R::Integer, 0, 6, true, true, "0", kBordered},
    {"alignment", R::Integer, 0, 3, true, true, "0", bit(ObjectKind::Text) | kData},
    {"color", R::Integer, kIntMin, kIntMax, true, true, "0", kTexty},
    {"background.mode", R::Integer, 0, 2, true, true, nullptr, kAll},
    {"background.color", R::Integer, kIntMin, kIntMax, true, true, nullptr, kAll},
    {"font.face", R::Text, 0, 0, true, true, nullptr, kTexty},
    {"font.height", R::Integer, kIntMin, kIntMax, true, true, nullptr, kTexty},
    {"font.weight", R::Integer, 0, 1000, true, true, nullptr, kTexty},
    {"font.family", R::Integer, 0, 255, true, true, nullptr, kTexty},
    {"font.pitch", R::Integer, 0, 255, true, true, nullptr, kTexty},
    {"font.charset", R::Integer, 0, 255, true, true, nullptr, kTexty},
    {"font.escapement", R::Integer, kIntMin, kIntMax, true, true, nullptr, kTexty},
    {"font.italic", R::Integer, 0, 1, true, true, nullptr, kTexty},
    {"font.underline", R::Integer, 0, 1, true, true, nullptr, kTexty},
    {"font.strikethrough", R::Integer, 0, 1, true, true, nullptr, kTexty},
    {"text", R::Text, 0, 0, true, true, nullptr,
     bit(ObjectKind::Text) | bit(ObjectKind::Button) | bit(ObjectKind::GroupBox)},
    {"format", R::Text, 0, 0, true, true, nullptr, kData},
    {"expression", R::Text, 0, 0, false, false, nullptr, bit(ObjectKind::Compute)},
    {"tag", R::Text, 0, 0, false, false, nullptr, kAll},
    {"pointer", R::Text, 0, 0, true, false, nullptr, kAll},
    {"moveable", R::Integer, 0, 1, false, true, "0", kAll},
    {"resizeable", R::Integer, 0, 1, false, true, "0", kAll},
    {"height.autosize", R::YesNo, 0, 0, false, true, "no", kTexty | bit(ObjectKind::Report)},
    {"slideup", R::Text, 0, 0, false, true, nullptr, kAll},
    {"slideleft", R::YesNo, 0, 0, false, true, nullptr, kAll},
    {"filename", R::Text, 0, 0, true, false, nullptr, bit(ObjectKind::Bitmap)},
    {"invert", R::Integer, 0, 1, true, false, nullptr, bit(ObjectKind::Bitmap)},
    {"brush.hatch", R::Integer, 0, 8, true, true, nullptr, kShapes},
    {"brush.color", R::Integer, kIntMin, kIntMax, true, true, nullptr, kShapes},
    {"pen.style", R::Integer, 0, 6, true, true, nullptr, kShapes | bit(ObjectKind::Line)},
    {"pen.width", R::Integer, 0, kIntMax, true, true, nullptr, kShapes | bit(ObjectKind::Line)},
    {"pen.color", R::Integer, kIntMin, kIntMax, true, true, nullptr, kShapes | bit(ObjectKind::Line)},
    {"ellipseheight", R::Integer, 0, kIntMax, false, true, nullptr, bit(ObjectKind::RoundRectangle)},
    {"ellipsewidth", R::Integer, 0, kIntMax, false, true, nullptr, bit(ObjectKind::RoundRectangle)},
    {"dataobject", R::Text, 0, 0, false, false, nullptr, bit(ObjectKind::Report)},
    {"tabsequence", R::Integer, 0, 32767, false, false, "0", kColumn},
    {"protect", R::Integer, 0, 1, true, false, nullptr, kColumn},
    {"dddw.useasborder", R::YesNo, 0, 0, false, true, nullptr, kColumn},
};

// One shared rule for every edit-style family property of a column. It is Text, so any value is
// accepted.
const PropertyRule kEditFamily = {"", R::Text, 0, 0, false, false, nullptr, kColumn};

// Paths below "datawindow.", with no kind mask. print_job_property marks the print-job entries
// among them.
const PropertyRule kDataWindowRules[] = {
    {"processing", R::Integer, 0, 9, false, false, "0"},
    {"units", R::Integer, 0, 3, false, false, "0"},
    {"color", R::Integer, kIntMin, kIntMax, true, true, "16777215"},
    {"grid.lines", R::Integer, 0, 3, false, true, "0"},
    {"readonly", R::YesNo, 0, 0, false, false, "no"},
    {"print.margin.top", R::Integer, 0, kIntMax, false, true, "0"},
    {"print.margin.bottom", R::Integer, 0, kIntMax, false, true, "0"},
    {"print.margin.left", R::Integer, 0, kIntMax, false, true, "0"},
    {"print.margin.right", R::Integer, 0, kIntMax, false, true, "0"},
    {"print.paper.size", R::Integer, 0, 32767, false, true, "0"},
    {"print.paper.source", R::Integer, 0, 32767, false, true, "0"},
    {"print.orientation", R::Integer, 0, 2, false, true, "0"},
    {"print.columns", R::Integer, 1, 100, false, true, "1"},
    {"print.columns.width", R::Integer, 0, kIntMax, false, true, "0"},
    {"print.preview", R::YesNo, 0, 0, false, true, "no"},
    {"print.preview.zoom", R::Integer, 1, 1000, false, true, "100"},
    {"print.preview.rulers", R::YesNo, 0, 0, false, true, "no"},
    {"print.documentname", R::Text, 0, 0, false, true, ""},
    {"print.prompt", R::YesNo, 0, 0, false, false, "no"},
    {"print.buttons", R::YesNo, 0, 0, false, false, "no"},
    {"print.preview.buttons", R::YesNo, 0, 0, false, false, "no"},
    {"print.filename", R::Text, 0, 0, false, false, ""},
    {"print.copies", R::Integer, 1, 999, false, false, "1"},
    {"print.page.range", R::Text, 0, 0, false, false, ""},
    {"print.collate", R::YesNo, 0, 0, false, false, "yes"},
    {"printer", R::Text, 0, 0, false, false, nullptr},
};

// Properties of plain bands and of group header and trailer bands.
const PropertyRule kBandRules[] = {
    {"height", R::Integer, 0, kIntMax, true, true, "0"},
    {"color", R::Integer, kIntMin, kIntMax, true, true, "536870912"},
    {"height.autosize", R::YesNo, 0, 0, false, true, "no"},
    {"pointer", R::Text, 0, 0, true, false, nullptr},
};

// Matches the family prefix ignoring case, with the trailing dot required.
bool is_edit_family(std::string_view name) {
    for (std::string_view prefix : {"edit.", "editmask.", "dddw.", "ddlb.", "checkbox.", "radiobuttons."})
        if (istarts_with(name, prefix)) return true;
    return false;
}

}  // namespace

std::string_view kind_name(ObjectKind kind) {
    return kKindNames[static_cast<std::size_t>(kind)];
}

std::optional<ObjectKind> kind_from_name(std::string_view name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (ascii_iequal(kKindNames[i], name)) return static_cast<ObjectKind>(i);
    return std::nullopt;
}

// The first table rule with the name decides, and a kind without its bit gets null. Edit-family
// names are tried only when no table rule matched, so "dddw.useasborder" uses its own row.
const PropertyRule* object_rule(std::string_view name, ObjectKind kind) {
    for (const PropertyRule& r : kObjectRules)
        if (ascii_iequal(r.name, name)) return (r.kinds & bit(kind)) ? &r : nullptr;
    if (is_edit_family(name) && kind == ObjectKind::Column) return &kEditFamily;
    return nullptr;
}

const PropertyRule* datawindow_rule(std::string_view path) {
    for (const PropertyRule& r : kDataWindowRules)
        if (ascii_iequal(r.name, path)) return &r;
    return nullptr;
}

// These five paths describe where and how often pages print. Assigning them does not advance
// page_serial_.
bool print_job_property(std::string_view path) {
    for (std::string_view job :
         {"printer", "print.filename", "print.copies", "print.page.range", "print.collate"})
        if (ascii_iequal(job, path)) return true;
    return false;
}

const PropertyRule* band_rule(std::string_view name) {
    for (const PropertyRule& r : kBandRules)
        if (ascii_iequal(r.name, name)) return &r;
    return nullptr;
}

// Text passes unchanged, and YesNo becomes "yes" or "no" through yes_no. For Integer, spaces are
// trimmed and one '+' is dropped; the rest must parse entirely as a long long within [min,max].
// The result is canonical decimal: " +007 " gives "7".
std::optional<std::string> normalize(const PropertyRule& rule, std::string_view text) {
    switch (rule.rule) {
        case ValueRule::Text: return std::string(text);
        case ValueRule::YesNo:
            if (auto yes = yes_no(text)) return std::string(*yes ? "yes" : "no");
            return std::nullopt;
        case ValueRule::Integer: {
            std::string_view t = trim(text, " ");
            if (!t.empty() && t.front() == '+') t.remove_prefix(1);
            long long n = 0;
            auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
            if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
            if (n < rule.min || n > rule.max) return std::nullopt;
            return std::to_string(n);
        }
    }
    // Any other rule value yields no result.
    return std::nullopt;
}

// Trims spaces and quotes, falls back on any non-integer, and clamps to ±1000000000:
// "'4294967295'" gives 1000000000, and "" gives the fallback.
int property_int(std::string_view text, int fallback) {
    std::string_view t = trim(text, " \"'");
    // A '+' is dropped only when more follows and that is not '-'. So a lone "+" or "+-5" fails to
    // parse and gives the fallback.
    if (t.size() > 1 && t.front() == '+' && t[1] != '-') t.remove_prefix(1);
    long long n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return fallback;
    return static_cast<int>(std::clamp<long long>(n, -1000000000LL, 1000000000LL));
}

}  // namespace rt::dw

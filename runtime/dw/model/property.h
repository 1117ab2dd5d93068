// Property values of a DataWindow definition and the rules that Describe and Modify apply to them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt::dw {

// A property holds a value, or a default value and an expression that the expression engine
// evaluates per row or page (written "default~texpression" in the syntax).
struct Property {
    std::string value;
    std::optional<std::string> expression;
    bool list = false;  // value is a list in definition syntax, written back unquoted: (("a"))

    // Splits "default<TAB>expression" at `separator` (where the parser found the parting tab,
    // npos for none; unset: the first tab); a text without one is a plain value.
    static Property from_text(std::string_view text, bool expressions_allowed,
                              std::optional<std::size_t> separator = std::nullopt);
    // Describe's answer: the plain value, or the quoted definition text "1~tif(...)" of an
    // expression-valued property.
    std::string describe() const;

    friend bool operator==(const Property&, const Property&) = default;
};

// Properties by lower-cased name, in the order they were first set (definition order).
class PropertyMap {
public:
    using Entry = std::pair<std::string, Property>;

    const Property* find(std::string_view name) const;
    Property* find(std::string_view name);
    // The plain value, or `fallback` when the property is missing.
    std::string_view value(std::string_view name, std::string_view fallback = {}) const;
    void set(std::string_view name, Property p);
    void set(std::string_view name, std::string value) {
        set(name, Property{std::move(value), std::nullopt});
    }
    bool erase(std::string_view name);
    bool empty() const { return entries_.empty(); }

    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    friend bool operator==(const PropertyMap&, const PropertyMap&) = default;

private:
    std::vector<Entry> entries_;
};

enum class ObjectKind : std::uint8_t {
    Text,
    Column,
    Compute,
    Report,
    Bitmap,
    Line,
    Rectangle,
    RoundRectangle,
    Ellipse,
    GroupBox,
    Button,
};
std::string_view kind_name(ObjectKind kind);
std::optional<ObjectKind> kind_from_name(std::string_view name);

// How a property's text is checked and normalised when Modify sets it.
enum class ValueRule : std::uint8_t {
    Text,     // any text
    Integer,  // whole number within [min, max]
    YesNo,    // yes/no/true/false/1/0, stored as "yes" or "no"
};

struct PropertyRule {
    std::string_view name;
    ValueRule rule = ValueRule::Text;
    long long min = -2147483648LL;
    long long max = 4294967295LL;
    bool expression = false;         // may hold an expression
    bool layout = false;             // may be set by stored layout fragments (Definition::modify_layout)
    const char* fallback = nullptr;  // Describe's answer when unset; nullptr answers "?"
    std::uint16_t kinds = 0xFFFF;    // object kinds it applies to (bit per ObjectKind)
};

// Rules for object properties, DataWindow-level properties (path after "DataWindow.") and band
// properties (after "DataWindow.<band>."). nullptr: the name is not a known property there.
const PropertyRule* object_rule(std::string_view name, ObjectKind kind);
const PropertyRule* datawindow_rule(std::string_view path);
const PropertyRule* band_rule(std::string_view name);

// Whether a DataWindow property (the path after "DataWindow.", any case) says only where the
// printed pages go and how many times: the printer, the PDF file, the copies, the page range and
// the collation. Nothing shown or laid out reads one; a print reads them as it starts.
bool print_job_property(std::string_view path);

// The stored form of `text` under `rule`, or nullopt when the text is not acceptable.
std::optional<std::string> normalize(const PropertyRule& rule, std::string_view text);

// The whole number a property's text holds, read one way wherever a definition is laid out, on
// screen or on paper, or its edit styles are set up: blanks and quotes around it are ignored, then
// an optional sign and decimal digits make up the whole text; any other text (empty, a fraction,
// trailing letters) gives `fallback`. Kept within ±1e9, so that sums of positions cannot overflow.
int property_int(std::string_view text, int fallback);

}  // namespace rt::dw

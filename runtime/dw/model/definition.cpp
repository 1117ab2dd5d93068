/*
 * Holds the model of a DataWindow definition: library lookups through source callbacks, the column
 * type mapping, deep copies of objects with nested report definitions, name lookups, and
 * DefinitionBuilder, which turns parsed syntax into a Definition. build reads the datawindow,
 * band, group and table entries first, indexes the columns, then creates the objects, which refer
 * to columns by id. It checks band names and unique object names, and finally loads nested reports
 * to a bounded depth. syntax() writes the definition back in a fixed order: release, datawindow,
 * bands, table, groups, objects, then unrecognized entries as they were. The name indexes hold
 * positions into vectors and are rebuilt by reindex after those vectors change.
 */
#include "runtime/dw/model/definition.h"

#include <atomic>
#include <charconv>

#include "runtime/dw/model/build.h"
#include "runtime/value/strings.h"

namespace rt::dw {

namespace {

// Reports inside reports: deep enough for any real composite, bounded against self-reference.
constexpr int kMaxReportDepth = 8;

// A process-wide atomic counter, so each call returns a distinct value, starting at 1, even across
// threads.
std::uint64_t next_serial() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// Unrecognized entries compare by their written text, so entries that write the same way count as
// equal.
bool entries_equal(const std::vector<SyntaxEntry>& a, const std::vector<SyntaxEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (write_entry(a[i]) != write_entry(b[i])) return false;
    return true;
}

}  // namespace

// ---- Library ------------------------------------------------------------------------------------

std::optional<std::string> Library::find(std::string_view name) const {
    // Sources are tried in order, skipping empty callables; the first to return text wins.
    for (const Source& s : sources_) {
        if (!s) continue;
        if (auto text = s(name)) return text;
    }
    return std::nullopt;
}

// ---- Column -------------------------------------------------------------------------------------

rt::ValueType Column::value_type() const {
    // Long and ULong share one value type, as do Number and Real; the trailing return covers
    // values outside the enum.
    switch (kind) {
        case ColumnType::Char: return rt::ValueType::String;
        case ColumnType::Int: return rt::ValueType::Integer;
        case ColumnType::Long:
        case ColumnType::ULong: return rt::ValueType::Long;
        case ColumnType::Number:
        case ColumnType::Real: return rt::ValueType::Double;
        case ColumnType::Decimal: return rt::ValueType::Decimal;
        case ColumnType::Date: return rt::ValueType::Date;
        case ColumnType::DateTime: return rt::ValueType::DateTime;
        case ColumnType::Time: return rt::ValueType::Time;
        case ColumnType::Blob: return rt::ValueType::Blob;
    }
    return rt::ValueType::String;
}

// ---- Object -------------------------------------------------------------------------------------

Object::Object() = default;
// Moves are defaulted; only copying needs hand-written code, because report_ is a unique_ptr.
Object::Object(Object&&) noexcept = default;
Object& Object::operator=(Object&&) noexcept = default;
Object::~Object() = default;

// The nested report is copied as a whole, so the copy shares no definition with the source; a null
// report stays null.
Object::Object(const Object& other)
    : kind(other.kind),
      name(other.name),
      band(other.band),
      column(other.column),
      props(other.props),
      report_(other.report_ ? std::make_unique<Definition>(*other.report_) : nullptr) {}

// Copies first and then moves, so *this stays unchanged when the copy throws.
Object& Object::operator=(const Object& other) {
    if (this != &other) {
        Object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// A missing property gives the fallback; otherwise the fallback is handed to property_int as an
// int.
long long Object::number(std::string_view prop, long long fallback) const {
    const Property* p = props.find(prop);
    if (!p) return fallback;
    return property_int(p->value, static_cast<int>(fallback));
}

// Nested reports compare by value; an object with a report never equals one without.
bool operator==(const Object& a, const Object& b) {
    if (a.kind != b.kind || a.name != b.name || a.band != b.band || a.column != b.column ||
        !(a.props == b.props))
        return false;
    if (!a.report_ || !b.report_) return !a.report_ && !b.report_;
    return *a.report_ == *b.report_;
}

// ---- Definition ---------------------------------------------------------------------------------

LoadResult Definition::parse(std::string_view text, Library library, std::string dataobject) {
    return DefinitionBuilder::build(text, std::move(library), std::move(dataobject), 0);
}

// A name the library does not know gives an error at position 1,1 and no definition.
LoadResult Definition::load(std::string_view dataobject, const Library& library) {
    std::optional<std::string> text = library.find(dataobject);
    if (!text) {
        LoadResult r;
        r.error = SyntaxError{{1, 1}, "data object \"" + std::string(dataobject) + "\" not found"};
        return r;
    }
    return DefinitionBuilder::build(*text, library, std::string(dataobject), 0);
}

// A missing processing value reads as "0". from_chars leaves n at 0 when no digits parse and
// ignores trailing characters, so "1x" gives 1.
int Definition::processing() const {
    std::string_view v = dw_.value("processing", "0");
    int n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n;
}

// The first band whose name matches, ignoring case.
const Band* Definition::band(std::string_view name) const {
    for (const Band& b : bands_)
        if (ascii_iequal(b.name, name)) return &b;
    return nullptr;
}

const Group* Definition::group(int level) const {
    for (const Group& g : groups_)
        if (g.level == level) return &g;
    return nullptr;
}

// Column numbers are 1-based: the first column gives 1, and an unknown name gives 0.
int Definition::column_number(std::string_view name) const {
    auto it = column_index_.find(name);
    return it == column_index_.end() ? 0 : it->second + 1;
}

const Object* Definition::object(std::string_view name) const {
    auto it = object_index_.find(name);
    return it == object_index_.end() ? nullptr : &objects_[static_cast<std::size_t>(it->second)];
}

// The heading is the Text object named after the column plus "_t"; other kinds under that name
// give nullptr.
const Object* Definition::heading_text(int number) const {
    if (number < 1 || number > column_count()) return nullptr;
    const Object* o = object(column(number).name + "_t");
    return o && o->kind == ObjectKind::Text ? o : nullptr;
}

Object* Definition::object(std::string_view name) {
    auto it = object_index_.find(name);
    return it == object_index_.end() ? nullptr : &objects_[static_cast<std::size_t>(it->second)];
}

// Only Report objects carry a nested definition.
Definition* Definition::report(std::string_view name) {
    Object* o = object(name);
    return o && o->kind == ObjectKind::Report ? o->report() : nullptr;
}

const Definition* Definition::report(std::string_view name) const {
    const Object* o = object(name);
    return o && o->kind == ObjectKind::Report ? o->report() : nullptr;
}

// Unnamed objects are not indexed; for a repeated name, emplace keeps the first position.
void Definition::reindex() {
    column_index_.clear();
    for (std::size_t i = 0; i < table_.columns.size(); ++i)
        column_index_.emplace(table_.columns[i].name, static_cast<int>(i));
    object_index_.clear();
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (!objects_[i].name.empty()) object_index_.emplace(objects_[i].name, static_cast<int>(i));
}

// Builds only while depth_ + 1 is below kMaxReportDepth, so with 8 the deepest nested load is at
// depth 7. Deeper levels, an empty dataobject, an unknown name or a failed parse leave an empty
// definition, which still gets the library, the depth and a serial of its own.
void Definition::load_report(Object& object, std::string_view dataobject) {
    // The nested definition is assigned in place so that pointers to it stay valid.
    if (!object.report_) object.report_ = std::make_unique<Definition>();
    Definition fresh;
    if (depth_ + 1 < kMaxReportDepth && !dataobject.empty()) {
        if (std::optional<std::string> text = library_.find(dataobject)) {
            LoadResult r = DefinitionBuilder::build(*text, library_, std::string(dataobject), depth_ + 1);
            if (r.ok()) fresh = std::move(r.definition);
        }
    }
    if (fresh.empty()) {
        fresh.library_ = library_;
        fresh.depth_ = depth_ + 1;
        fresh.serial_ = next_serial();
    }
    *object.report_ = std::move(fresh);
}

// serial_, library_ and depth_ are left out, so a copy, or the same text built again, compares
// equal.
bool operator==(const Definition& a, const Definition& b) {
    return a.loaded_ == b.loaded_ && a.dataobject_ == b.dataobject_ && a.release_ == b.release_ &&
           a.dw_ == b.dw_ && a.bands_ == b.bands_ && a.groups_ == b.groups_ && a.table_ == b.table_ &&
           a.objects_ == b.objects_ && entries_equal(a.extra_, b.extra_);
}

// ---- Building from the syntax tree ---------------------------------------------------------------

namespace {

// Matching ignores case.
bool is_main_band(std::string_view name) {
    return ascii_iequal(name, "header") || ascii_iequal(name, "detail") || ascii_iequal(name, "summary") ||
           ascii_iequal(name, "footer");
}

// The whole text must be a decimal int: "12" gives 12, while "12a", an empty string or an
// overflowing number give nullopt.
std::optional<int> parse_int(std::string_view text) {
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// Simple names give size 0; "char(n)" and "decimal(n)" give size n ≥ 0. Example: "char(10)" gives
// Char with 10, and "decimal" alone gives Decimal with 0.
std::optional<std::pair<ColumnType, int>> column_type(std::string_view type) {
    struct Simple {
        std::string_view name;
        ColumnType kind;
    };
    static constexpr Simple simple[] = {{"int", ColumnType::Int},           {"long", ColumnType::Long},
                                        {"ulong", ColumnType::ULong},       {"number", ColumnType::Number},
                                        {"real", ColumnType::Real},         {"date", ColumnType::Date},
                                        {"datetime", ColumnType::DateTime}, {"time", ColumnType::Time},
                                        {"blob", ColumnType::Blob},         {"decimal", ColumnType::Decimal}};
    for (const Simple& s : simple)
        if (ascii_iequal(type, s.name)) return std::pair{s.kind, 0};
    std::size_t open = type.find('(');
    if (open == std::string_view::npos || type.back() != ')') return std::nullopt;
    std::string_view base = type.substr(0, open);
    // The text between the parentheses. Example: "char(10)": open 4, size 8, so substr(5, 2) gives
    // "10".
    std::optional<int> n = parse_int(type.substr(open + 1, type.size() - open - 2));
    if (!n || *n < 0) return std::nullopt;
    if (ascii_iequal(base, "char")) return std::pair{ColumnType::Char, *n};
    if (ascii_iequal(base, "decimal")) return std::pair{ColumnType::Decimal, *n};
    return std::nullopt;
}

// A list value is stored as its written text with the list flag set; a scalar goes through
// from_text, which parses an expression only when the rule allows one.
Property property_of(const SyntaxValue& v, bool expressions) {
    if (v.is_list) {
        Property p;
        p.value = write_value(v);
        p.list = true;
        return p;
    }
    return Property::from_text(v.text, expressions, v.separator);
}

}  // namespace

// Lower-cases the band. Main bands and the two layers pass as they are; "header.N" and "trailer.N"
// need N ≥ 1 and, when check_groups is set, an existing group N. Example: "Header.2" gives
// "header.2" when group 2 is defined.
std::optional<std::string> DefinitionBuilder::band_name(const Definition& d, std::string_view band,
                                                        bool check_groups) {
    std::string b = ascii_lower(band);
    if (is_main_band(b) || b == "background" || b == "foreground") return b;
    for (std::string_view prefix : {"header.", "trailer."}) {
        if (b.starts_with(prefix)) {
            std::optional<int> level = parse_int(std::string_view(b).substr(prefix.size()));
            if (!level || *level < 1) return std::nullopt;
            if (check_groups && !d.group(*level)) return std::nullopt;
            return b;
        }
    }
    return std::nullopt;
}

// Column ids are checked against the table, so the table must be read first. An id on a non-column
// object is kept as a plain property, as are all items other than name, band and id.
std::optional<SyntaxError> DefinitionBuilder::object(Definition& d, const SyntaxEntry& e, ObjectKind kind,
                                                     Object& o) {
    o.kind = kind;
    for (const SyntaxItem& it : e.items) {
        if (it.name == "name" && !it.value.is_list) {
            o.name = it.value.text;
        } else if (it.name == "band" && !it.value.is_list) {
            o.band = it.value.text;
        } else if (it.name == "id" && kind == ObjectKind::Column && !it.value.is_list) {
            std::optional<int> id = parse_int(it.value.text);
            if (!id || *id < 1 || *id > d.column_count())
                return SyntaxError{it.pos, "column id " + it.value.text + " is not a column of the table"};
            o.column = *id;
        } else {
            const PropertyRule* rule = object_rule(it.name, kind);
            o.props.set(it.name, property_of(it.value, rule && rule->expression));
        }
    }
    // An object without a band belongs to the detail band.
    if (o.band.empty()) o.band = "detail";
    if (kind == ObjectKind::Column) {
        if (o.column == 0) return SyntaxError{e.pos, "column object without id"};
        // A column object without a name takes its column's name, so a lookup by column name finds
        // it.
        if (o.name.empty()) o.name = d.column(o.column).name;
    }
    return std::nullopt;
}

// Returns at the first error. A column needs a list of scalar attributes with a name and a known
// type; arguments must be ("name", type) pairs; unknown items go into other.
std::optional<SyntaxError> DefinitionBuilder::table(Definition& d, const SyntaxEntry& e) {
    Table& t = d.table_;
    for (const SyntaxItem& it : e.items) {
        const SyntaxValue& v = it.value;
        if (it.name == "column") {
            if (!v.is_list) return SyntaxError{it.pos, "column needs a list of attributes"};
            Column c;
            for (const SyntaxItem& a : v.items) {
                if (a.name.empty() || a.value.is_list)
                    return SyntaxError{a.pos, "unexpected value in column attributes"};
                c.props.set(a.name, a.value.text);
            }
            c.name = std::string(c.props.value("name"));
            c.dbname = std::string(c.props.value("dbname"));
            c.type = ascii_lower(c.props.value("type"));
            auto kind = column_type(c.type);
            if (c.name.empty()) return SyntaxError{it.pos, "column without name"};
            if (!kind) return SyntaxError{it.pos, "unknown column type \"" + c.type + "\""};
            c.kind = kind->first;
            c.size = kind->second;
            c.key = is_yes(c.props.value("key"));
            c.identity = is_yes(c.props.value("identity"));
            c.updatewhereclause = is_yes(c.props.value("updatewhereclause"));
            c.initial = std::string(c.props.value("initial"));
            t.columns.push_back(std::move(c));
        } else if (it.name == "retrieve") {
            t.retrieve = v.text;
        } else if (it.name == "update") {
            t.update_table = v.text;
        } else if (it.name == "updatewhere") {
            t.updatewhere = v.text;
        } else if (it.name == "updatekeyinplace") {
            t.updatekeyinplace = is_yes(v.text);
        } else if (it.name == "sort") {
            t.sort = v.text;
        } else if (it.name == "filter") {
            t.filter = v.text;
        } else if (it.name == "arguments") {
            if (!v.is_list) return SyntaxError{it.pos, "arguments need a list"};
            for (const SyntaxItem& a : v.items) {
                if (!a.value.is_list || a.value.items.size() != 2 || a.value.items[0].value.is_list ||
                    a.value.items[1].value.is_list)
                    return SyntaxError{a.pos, "an argument is written (\"name\", type)"};
                t.arguments.push_back(
                    {a.value.items[0].value.text, ascii_lower(a.value.items[1].value.text)});
            }
        } else {
            t.other.set(it.name, property_of(v, false));
        }
    }
    // A column is written back by Update when the table has an update table and the column does
    // not say update=no.
    for (Column& c : t.columns) {
        std::string_view u = c.props.value("update");
        c.updatable = !t.update_table.empty() && (u.empty() || is_yes(u));
    }
    return std::nullopt;
}

LoadResult DefinitionBuilder::build(std::string_view text, Library library, std::string dataobject,
                                    int depth) {
    LoadResult result;
    ParsedDefinition parsed = parse_definition(text);
    if (parsed.error) {
        result.error = parsed.error;
        return result;
    }
    Definition d;
    d.library_ = std::move(library);
    d.depth_ = depth;
    d.release_ = parsed.file.release;
    // The four main bands always exist, in this order, whether written or not; band entries only
    // add properties to them.
    for (const char* name : {"header", "summary", "footer", "detail"}) d.bands_.push_back(Band{name, {}});

    // On failure only the error is returned; everything built so far is dropped.
    auto fail = [&](SyntaxError e) {
        result.error = std::move(e);
        return std::move(result);
    };

    bool had_table = false;
    std::vector<std::pair<const SyntaxEntry*, ObjectKind>> object_entries;
    // Objects are set aside for a second pass because their column ids need the table, which may
    // come later in the text.
    for (const SyntaxEntry& e : parsed.file.entries) {
        if (e.kind == "datawindow") {
            for (const SyntaxItem& it : e.items) {
                const PropertyRule* rule = datawindow_rule(it.name);
                d.dw_.set(it.name, property_of(it.value, rule && rule->expression));
            }
        } else if (is_main_band(e.kind)) {
            Band* b = nullptr;
            for (Band& candidate : d.bands_)
                if (candidate.name == e.kind) b = &candidate;
            // A band written twice merges into the same band; a later value replaces an earlier
            // one.
            for (const SyntaxItem& it : e.items) {
                const PropertyRule* rule = band_rule(it.name);
                b->props.set(it.name, property_of(it.value, rule && rule->expression));
            }
        } else if (e.kind == "group") {
            Group g;
            bool has_level = false;
            for (const SyntaxItem& it : e.items) {
                if (it.name == "level" && !it.value.is_list) {
                    std::optional<int> level = parse_int(it.value.text);
                    if (!level || *level < 1) return fail({it.pos, "group level must be a positive number"});
                    g.level = *level;
                    has_level = true;
                } else if (it.name == "by" && it.value.is_list) {
                    for (const SyntaxItem& b : it.value.items) g.by.push_back(b.value.text);
                } else {
                    const std::string_view n = it.name;
                    const std::size_t dot = n.find('.');
                    // Group properties look up the band rule by the part after the first dot, so
                    // "trailer.height" uses the rule for "height".
                    const PropertyRule* rule =
                        dot == std::string_view::npos ? nullptr : band_rule(n.substr(dot + 1));
                    g.props.set(it.name, property_of(it.value, rule && rule->expression));
                }
            }
            if (!has_level) return fail({e.pos, "group without level"});
            // Group levels must be unique.
            if (d.group(g.level))
                return fail({e.pos, "group level " + std::to_string(g.level) + " defined twice"});
            d.groups_.push_back(std::move(g));
        } else if (e.kind == "table") {
            if (had_table) return fail({e.pos, "table defined twice"});
            had_table = true;
            if (auto err = table(d, e)) return fail(*err);
        } else if (auto kind = kind_from_name(e.kind)) {
            object_entries.emplace_back(&e, *kind);
        } else {
            // Unknown entries are kept as they are and written back by syntax().
            d.extra_.push_back(e);
        }
    }
    d.reindex();  // columns are known now; objects refer to them by id

    // All groups are known by now, so an object may name a group band declared after it in the
    // text. The object index is filled as objects are added, so a repeated name is caught.
    for (auto [e, kind] : object_entries) {
        Object o;
        if (auto err = object(d, *e, kind, o)) return fail(*err);
        auto band = band_name(d, o.band, true);
        if (!band) return fail({e->pos, "unknown band \"" + o.band + "\""});
        o.band = *band;
        if (!o.name.empty() && !d.object_index_.emplace(o.name, static_cast<int>(d.objects_.size())).second)
            return fail({e->pos, "object name \"" + o.name + "\" used twice"});
        d.objects_.push_back(std::move(o));
    }
    // Rebuilds both indexes from the final vectors.
    d.reindex();
    d.loaded_ = true;
    d.dataobject_ = std::move(dataobject);
    d.serial_ = next_serial();
    // Nested reports load last; they take d's library and depth + 1.
    for (Object& o : d.objects_)
        if (o.kind == ObjectKind::Report) d.load_report(o, o.props.value("dataobject"));
    result.definition = std::move(d);
    return result;
}

// ---- Writing the syntax ----------------------------------------------------------------------------

namespace {

// Lists are written as stored and plain values bare when is_bare_safe allows. Everything else is
// quoted and escaped, an expression following "~t" inside the same quotes; a trailing space
// separates items.
void write_property(std::string& out, std::string_view name, const Property& p) {
    out += name;
    out += '=';
    if (p.list) {
        out += p.value;
    } else if (!p.expression && is_bare_safe(p.value)) {
        out += p.value;
    } else {
        out += '"';
        out += escape_text(p.value);
        if (p.expression) {
            out += "~t";
            out += escape_text(*p.expression);
        }
        out += '"';
    }
    out += ' ';
}

// Writes a plain value: no expression, not a list.
void write_text(std::string& out, std::string_view name, std::string_view text) {
    write_property(out, name, Property{std::string(text), std::nullopt});
}

void write_map(std::string& out, const PropertyMap& map) {
    for (const auto& [name, p] : map) write_property(out, name, p);
}

}  // namespace

// A definition that never loaded writes as an empty string.
std::string Definition::syntax() const {
    if (!loaded_) return {};
    std::string out;
    if (!release_.empty()) out += "release " + release_ + ";\n";
    out += "datawindow(";
    write_map(out, dw_);
    out += ")\n";
    for (const Band& b : bands_) {
        out += b.name + "(";
        write_map(out, b.props);
        out += ")\n";
    }
    const Table& t = table_;
    // The table entry is written only when some part of it is set.
    const bool has_table = !t.columns.empty() || !t.retrieve.empty() || !t.update_table.empty() ||
                           !t.arguments.empty() || t.sort || t.filter || !t.other.empty();
    if (has_table) {
        out += "table(";
        for (const Column& c : t.columns) {
            out += "column=(";
            for (const auto& [name, p] : c.props) {
                // The type is written bare from the lower-cased c.type, in its place among the
                // attributes.
                if (name == "type") {
                    out += "type=" + c.type + " ";  // char(10) stays bare, as in the source
                } else {
                    write_property(out, name, p);
                }
            }
            out += ")\n ";
        }
        if (!t.retrieve.empty()) write_text(out, "retrieve", t.retrieve);
        if (!t.update_table.empty()) write_text(out, "update", t.update_table);
        if (!t.updatewhere.empty()) write_text(out, "updatewhere", t.updatewhere);
        // Written whenever there is an update table, even as "no", and otherwise only when it is
        // yes.
        if (!t.update_table.empty() || t.updatekeyinplace)
            write_text(out, "updatekeyinplace", t.updatekeyinplace ? "yes" : "no");
        if (!t.arguments.empty()) {
            out += "arguments=(";
            for (std::size_t i = 0; i < t.arguments.size(); ++i) {
                if (i) out += ", ";
                out += "(\"" + escape_text(t.arguments[i].name) + "\", " + t.arguments[i].type + ")";
            }
            out += ") ";
        }
        // sort and filter are written when present, even when empty, as plain values without an
        // expression.
        if (t.sort) write_property(out, "sort", Property{*t.sort, std::nullopt, false});
        if (t.filter) write_property(out, "filter", Property{*t.filter, std::nullopt, false});
        write_map(out, t.other);
        out += ")\n";
    }
    for (const Group& g : groups_) {
        out += "group(level=" + std::to_string(g.level) + " ";
        if (!g.by.empty()) {
            out += "by=(";
            for (std::size_t i = 0; i < g.by.size(); ++i) {
                if (i) out += ", ";
                out += "\"" + escape_text(g.by[i]) + "\"";
            }
            out += ") ";
        }
        write_map(out, g.props);
        out += ")\n";
    }
    for (const Object& o : objects_) {
        // The band and, for columns, the id come first, then the properties, with the name last.
        out += std::string(kind_name(o.kind)) + "(band=" + o.band + " ";
        if (o.kind == ObjectKind::Column) out += "id=" + std::to_string(o.column) + " ";
        write_map(out, o.props);
        if (!o.name.empty()) write_text(out, "name", o.name);
        out += ")\n";
    }
    // Kept entries come last, one per line.
    for (const SyntaxEntry& e : extra_) out += write_entry(e) + "\n";
    return out;
}

}  // namespace rt::dw

// The object model of a DataWindow definition: DataWindow properties, bands, groups, the table
// (columns, retrieve SQL, arguments, update settings) and the objects in definition order.
//
// A Definition is a value: each DataWindow instance copies the one of its data object and changes
// its copy through Modify. Describe and Modify speak the language's texts; the typed accessors serve
// the data layer and the renderer.
//
// Describe answers: "!" for an unknown object or property (nothing after it is answered when a
// list of paths is asked), "?" for a property that exists but holds nothing, the quoted definition text
// for an expression-valued property. Several paths are answered one per line.
//
// Modify applies its statements in order; a failing statement is skipped and the rest still apply;
// a syntax error ends the text (the statements before it apply). The answer is "" or the text of
// the first failure ("Line 1 Column 12: ..."). The table (SQL, arguments, update table, keys,
// column types) is never changed by Modify, except the sort and filter criteria; "destroy column x"
// removes the object x and leaves the table column and its data in place. Created objects go to the
// end of the object list. "DataWindow.Objects" lists the named objects, tab-separated.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/dw/model/property.h"
#include "runtime/dw/syntax/parser.h"
#include "runtime/value/value.h"

namespace rt::dw {

class Definition;

// Where definitions come from, by data object name: the module's compiled-in data objects, the
// host's. Sources are asked in the order they were added; the first that knows the name answers.
class Library {
public:
    using Source = std::function<std::optional<std::string>(std::string_view name)>;

    Library() = default;
    explicit Library(Source source) { add(std::move(source)); }
    void add(Source source) { sources_.push_back(std::move(source)); }
    std::optional<std::string> find(std::string_view name) const;

private:
    std::vector<Source> sources_;
};

enum class ColumnType : std::uint8_t {
    Char,
    Int,
    Long,
    ULong,
    Number,
    Decimal,
    Real,
    Date,
    DateTime,
    Time,
    Blob
};

struct Argument {
    std::string name;
    std::string type;  // string, number, date, datetime, time, decimal …
    friend bool operator==(const Argument&, const Argument&) = default;
};

// A result column of the table.
struct Column {
    std::string name;
    std::string dbname;
    std::string type;  // as written, lower case: "char(20)", "decimal(4)", "long", "datetime"
    ColumnType kind = ColumnType::Char;
    int size = 0;  // char: length; decimal: places
    bool key = false;
    bool identity = false;
    bool updatable = false;  // written back by Update
    bool updatewhereclause = false;
    std::string initial;  // initial value text ("today" for the current date), empty when none
    PropertyMap props;    // every attribute as written

    rt::ValueType value_type() const;
    friend bool operator==(const Column&, const Column&) = default;
};

struct Table {
    std::vector<Column> columns;
    std::string retrieve;  // the SELECT, with :name argument references
    std::vector<Argument> arguments;
    std::string update_table;  // empty: not updatable
    std::string updatewhere;   // "0" key columns, "1" key and updatable, "2" key and modified
    bool updatekeyinplace = false;
    std::optional<std::string> sort;    // "?" when unset
    std::optional<std::string> filter;  // "?" when unset
    PropertyMap other;                  // further table attributes, kept for the syntax
    friend bool operator==(const Table&, const Table&) = default;
};

struct Band {
    std::string name;  // header, detail, summary, footer
    PropertyMap props;
    friend bool operator==(const Band&, const Band&) = default;
};

struct Group {
    int level = 1;
    std::vector<std::string> by;
    PropertyMap props;  // header.height, trailer.height, header.color, newpage …
    friend bool operator==(const Group&, const Group&) = default;
};

class Object {
public:
    ObjectKind kind = ObjectKind::Text;
    std::string name;   // empty for an unnamed object
    std::string band;   // lower case: header detail summary footer header.N trailer.N background foreground
    int column = 0;     // column objects: the table column number (1-based)
    PropertyMap props;  // every other attribute, in definition order

    Object();
    Object(const Object& other);
    Object(Object&&) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&&) noexcept;
    ~Object();

    // Report objects: the nested definition (never null for a report object).
    Definition* report() { return report_.get(); }
    const Definition* report() const { return report_.get(); }

    const Property* get(std::string_view prop) const { return props.find(prop); }
    // The plain value of an integer property as property_int reads it, or `fallback` when it is
    // missing, not a number or expression-valued without a numeric default.
    long long number(std::string_view prop, long long fallback = 0) const;

    friend bool operator==(const Object& a, const Object& b);

private:
    friend class Definition;
    std::unique_ptr<Definition> report_;
};

// Hooks that let Describe answer what only the data layer knows. Unset hooks answer "!".
struct DescribeHooks {
    // evaluate('<expression>', row): the value of the expression on the row, as text.
    std::function<std::string(std::string_view expression, long row)> evaluate;
    // The ColType of a computed field: the type of its expression ("number", "char(10)" …).
    std::function<std::string(std::string_view expression)> expression_type;
    // Run-time properties asked before the definition's own, by lower-cased DataWindow path after
    // "datawindow." ("printer" …). nullopt: not a run-time property.
    std::function<std::optional<std::string>(std::string_view path)> runtime_property;
};

struct ModifyOptions {
    // Checks an expression text before it is stored; returns the error text, or nullopt when valid.
    std::function<std::optional<std::string>(std::string_view expression)> check_expression;
};

struct LoadResult;

class Definition {
public:
    // An empty definition: a control without a data object.
    Definition() = default;

    // Parses a definition text. Report objects load their nested definitions from `library`.
    static LoadResult parse(std::string_view text, Library library = {}, std::string dataobject = {});
    // Finds the data object in the library and parses it.
    static LoadResult load(std::string_view dataobject, const Library& library);

    bool empty() const { return !loaded_; }
    const std::string& dataobject() const { return dataobject_; }
    const Library& library() const { return library_; }
    // Changes whenever the definition is (re)loaded; nested reports replaced through
    // "name.DataObject=" get a new serial, so a holder of the nested definition sees the change.
    std::uint64_t serial() const { return serial_; }
    // Moves with every Modify (or set) that changes, or may change, what the definition's pages
    // are laid out from: any statement but an assignment of a print job property
    // (print_job_property), which says only where the pages go and how many times. Pages laid
    // out before a Modify that left it where it was still stand. Compare it on one definition only.
    std::uint64_t page_serial() const { return page_serial_; }

    std::string describe(std::string_view text, const DescribeHooks& hooks = {}) const;
    std::string modify(std::string_view text, const ModifyOptions& options = {});
    // Modify restricted to layout properties, for fragments stored in tables and INI files: no
    // create or destroy, no table, SQL, data object, drop-down, file or printer properties.
    std::string modify_layout(std::string_view text, const ModifyOptions& options = {});
    // Object notation: one property path read or written, the value taken as is (no quotes).
    std::string get(std::string_view path, const DescribeHooks& hooks = {}) const;
    std::string set(std::string_view path, std::string_view value, const ModifyOptions& options = {});

    // The whole definition as text; parsing it gives an equal definition.
    std::string syntax() const;

    // DataWindow properties (datawindow(...) attributes).
    const PropertyMap& properties() const { return dw_; }
    int processing() const;

    const std::vector<Band>& bands() const { return bands_; }
    const Band* band(std::string_view name) const;
    const std::vector<Group>& groups() const { return groups_; }
    const Group* group(int level) const;

    const Table& table() const { return table_; }
    int column_count() const { return static_cast<int>(table_.columns.size()); }
    // 1-based, as the language numbers columns; number must be in 1..column_count().
    const Column& column(int number) const { return table_.columns[static_cast<std::size_t>(number - 1)]; }
    // The 1-based number of a column by name (case-insensitive), 0 when there is none.
    int column_number(std::string_view name) const;
    // The text object that heads a column by its name ("<column>_t"), or nullptr when it has none.
    const Object* heading_text(int number) const;

    // Sort and filter criteria in force (set by the data layer's SetSort/SetFilter).
    void set_sort(std::optional<std::string> sort) { table_.sort = std::move(sort); }
    void set_filter(std::optional<std::string> filter) { table_.filter = std::move(filter); }

    const std::vector<Object>& objects() const { return objects_; }
    const Object* object(std::string_view name) const;
    Object* object(std::string_view name);
    // The nested definition of a report object, or nullptr when `name` is not a report object.
    // The pointer stays valid until the object is destroyed or the whole definition replaced.
    Definition* report(std::string_view name);
    const Definition* report(std::string_view name) const;

    friend bool operator==(const Definition& a, const Definition& b);

private:
    friend struct DefinitionBuilder;
    friend class Describer;
    friend class Modifier;

    void reindex();
    void load_report(Object& object, std::string_view dataobject);

    bool loaded_ = false;
    std::string dataobject_;
    std::string release_;
    PropertyMap dw_;
    std::vector<Band> bands_;
    std::vector<Group> groups_;
    Table table_;
    std::vector<Object> objects_;
    std::vector<SyntaxEntry> extra_;  // entries the model does not interpret, written back as read
    std::unordered_map<std::string, int, INameHash, INameEqual> column_index_;
    std::unordered_map<std::string, int, INameHash, INameEqual> object_index_;
    Library library_;
    std::uint64_t serial_ = 0;
    std::uint64_t page_serial_ = 0;
    int depth_ = 0;  // nesting depth of reports
};

struct LoadResult {
    Definition definition;  // empty when the text failed to parse
    std::optional<SyntaxError> error;
    bool ok() const { return !error.has_value(); }
};

}  // namespace rt::dw

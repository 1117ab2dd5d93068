// Describe: answers property paths from the model.
#include <optional>
#include <string>
#include <vector>

#include "runtime/dw/model/definition.h"
#include "runtime/dw/model/path.h"

namespace rt::dw {

namespace {

std::string yes_no_text(bool b) {
    return b ? "yes" : "no";
}

// Returns the rule's default text when it has one, otherwise "?", meaning the property exists but
// holds nothing. The caller must pass a non-null rule.
std::string known_or_unset(const PropertyRule* rule) {
    return rule->fallback ? std::string(rule->fallback) : "?";
}

// Derives the edit style from the column object's properties. The families are tried in the listed
// order, and the first family that prefixes any property wins. For example, an object holding both
// "edit.limit" and "dddw.name" answers "dddw". With no family properties at all it answers "edit".
std::string edit_style(const Object& o) {
    static constexpr std::string_view families[] = {"dddw",     "ddlb",         "editmask",
                                                    "checkbox", "radiobuttons", "edit"};
    for (std::string_view f : families) {
        for (const auto& entry : o.props) {
            const std::string& name = entry.first;
            // The name must be longer than the family and continue with '.', so a property named
            // exactly "dddw", or one such as "dddwx.a", does not count.
            if (name.size() > f.size() && name.compare(0, f.size(), f) == 0 && name[f.size()] == '.')
                return std::string(f);
        }
    }
    return "edit";
}

}  // namespace

// Holds references only, so it must not outlive the definition or the hooks it was built with.
class Describer {
public:
    Describer(const Definition& d, const DescribeHooks& hooks) : d_(d), hooks_(hooks) {}

    // nullopt: the path names nothing ("!").
    std::optional<std::string> path(std::string_view text) const {
        std::vector<std::string> segs = path_segments(text);
        // A path needs an owner and at least one property after it; a single segment answers "!".
        if (segs.size() < 2) return std::nullopt;
        if (segs[0] == "datawindow") return datawindow(join_segments(segs, 1));
        if (d_.empty()) return std::nullopt;
        // Named objects are tried before table columns. A column object therefore answers from its
        // own properties first, and a table column with no object still answers through the table.
        if (const Object* o = d_.object(segs[0])) return object(*o, segs);
        if (int n = d_.column_number(segs[0])) return table_column(d_.column(n), n, join_segments(segs, 1));
        return std::nullopt;
    }

private:
    std::optional<std::string> datawindow(const std::string& p) const {
        // With no data object, only processing, objects and syntax answer, each with an empty
        // text; every other DataWindow path answers "!".
        if (d_.empty()) {
            // A control without a data object answers its few DataWindow-level questions empty.
            if (p == "processing" || p == "objects" || p == "syntax") return std::string();
            return std::nullopt;
        }
        // The run-time hook is asked before any stored property, so whatever it answers hides the
        // definition's own value for that path.
        if (hooks_.runtime_property) {
            if (auto v = hooks_.runtime_property(p)) return v;
        }
        if (p == "objects") {
            std::string out;
            // Names come in definition order; unnamed objects are skipped, and a tab goes only
            // between two names.
            for (const Object& o : d_.objects_) {
                if (o.name.empty()) continue;
                if (!out.empty()) out += '\t';
                out += o.name;
            }
            return out;
        }
        if (p == "syntax") return d_.syntax();
        const Table& t = d_.table_;
        if (p == "table.select") return t.retrieve;
        if (p == "table.sort") return t.sort ? *t.sort : "?";
        if (p == "table.filter") return t.filter ? *t.filter : "?";
        if (p == "table.updatetable") return t.update_table.empty() ? "?" : t.update_table;
        if (p == "table.updatewhere") return t.updatewhere.empty() ? "0" : t.updatewhere;
        if (p == "table.updatekeyinplace") return yes_no_text(t.updatekeyinplace);

        std::vector<std::string> segs = path_segments(p);
        if (segs.size() >= 2) {
            // A nonzero level marks a group path. A negative level, or a level with no group,
            // answers "!". For header.2.height at level 2, the group is read under
            // "header.height".
            if (int level = group_level(segs); level != 0) {
                const Group* g = level > 0 ? d_.group(level) : nullptr;
                if (!g) return std::nullopt;
                return band_property(g->props, join_segments(segs, 2), segs[0] + ".");
            }
            // Band properties are stored without a prefix, so "detail.height" is looked up as
            // "height".
            if (const Band* b = d_.band(segs[0])) return band_property(b->props, join_segments(segs, 1), "");
        }
        if (const Property* prop = d_.dw_.find(p)) return prop->describe();
        if (const PropertyRule* rule = datawindow_rule(p)) return known_or_unset(rule);
        return std::nullopt;
    }

    // The stored value is found under prefix plus name, but the rule is found by the bare name, so
    // group and band paths share the same band rules.
    static std::optional<std::string> band_property(const PropertyMap& props, const std::string& name,
                                                    const std::string& prefix) {
        if (const Property* p = props.find(prefix + name)) return p->describe();
        if (const PropertyRule* rule = band_rule(name)) return known_or_unset(rule);
        return std::nullopt;
    }

    std::optional<std::string> object(const Object& o, const std::vector<std::string>& segs) const {
        // "r.object.datawindow.table.select" recurses into the nested definition as
        // "datawindow.table.select", using the same hooks.
        if (o.kind == ObjectKind::Report && segs[1] == "object") {
            if (segs.size() < 3) return std::nullopt;
            return Describer(*o.report(), hooks_).path(join_segments(segs, 2));
        }
        const std::string p = join_segments(segs, 1);
        if (p == "type") return std::string(kind_name(o.kind));
        if (p == "name") return o.name;
        if (p == "band") return o.band;
        // For column objects, the object's own properties override the table column's attributes,
        // which are consulted next.
        if (o.kind == ObjectKind::Column) {
            if (p == "edit.style") return edit_style(o);
            if (const Property* prop = o.props.find(p)) return prop->describe();
            if (auto v = table_column(d_.column(o.column), o.column, p)) return v;
        }
        // Without an expression_type hook, a computed field's coltype answers "!".
        if (o.kind == ObjectKind::Compute && p == "coltype") {
            if (!hooks_.expression_type) return std::nullopt;
            return hooks_.expression_type(o.props.value("expression"));
        }
        if (const Property* prop = o.props.find(p)) return prop->describe();
        if (const PropertyRule* rule = object_rule(p, o.kind)) return known_or_unset(rule);
        return std::nullopt;
    }

    std::optional<std::string> table_column(const Column& c, int number, const std::string& p) const {
        if (p == "coltype") return c.type;
        if (p == "dbname") return c.dbname.empty() ? "?" : c.dbname;
        if (p == "update") return yes_no_text(c.updatable);
        if (p == "key") return yes_no_text(c.key);
        if (p == "identity") return yes_no_text(c.identity);
        if (p == "updatewhereclause") return yes_no_text(c.updatewhereclause);
        if (p == "initial") return c.initial.empty() ? "?" : c.initial;
        if (p == "id") return std::to_string(number);
        if (p == "name") return c.name;
        if (p == "type") return std::string("column");
        // These three attributes are read from the column's stored attributes, and an empty value
        // answers "?".
        if (p == "values" || p == "validation" || p == "validationmsg") {
            std::string_view v = c.props.value(p);
            return v.empty() ? "?" : std::string(v);
        }
        return std::nullopt;
    }

    const Definition& d_;
    const DescribeHooks& hooks_;
};

// Items are answered in order, one per line. The first one that cannot be answered writes "!" and
// ends the output, so "a.x b.y" with an unknown a.x gives only "!". Evaluate items answer "!" when
// there is no hook or the definition is empty.
std::string Definition::describe(std::string_view text, const DescribeHooks& hooks) const {
    Describer describer(*this, hooks);
    std::string out;
    bool first = true;
    for (const DescribeItem& item : parse_describe(text)) {
        std::optional<std::string> answer;
        if (item.kind == DescribeItem::Kind::Path) {
            answer = describer.path(item.path);
        } else if (item.kind == DescribeItem::Kind::Evaluate && hooks.evaluate && !empty()) {
            answer = hooks.evaluate(item.expression, item.row);
        }
        if (!first) out += '\n';
        first = false;
        if (!answer) {
            out += '!';
            break;
        }
        out += *answer;
    }
    return out;
}

// Answers exactly one path, without parsing a Describe list, and answers "!" when the path names
// nothing.
std::string Definition::get(std::string_view path, const DescribeHooks& hooks) const {
    std::optional<std::string> answer = Describer(*this, hooks).path(path);
    return answer ? *answer : "!";
}

}  // namespace rt::dw

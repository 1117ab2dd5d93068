// Modify: applies assignments, create and destroy statements to the model.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dw/model/build.h"
#include "runtime/dw/model/definition.h"
#include "runtime/dw/model/path.h"
#include "runtime/dw/model/property.h"

namespace rt::dw {

namespace {

// Wraps a name in double quotes for error messages.
std::string quoted_name(std::string_view n) {
    return "\"" + std::string(n) + "\"";
}

// Properties of a column that come from the table: never changed by Modify.
bool is_table_property(std::string_view p) {
    // Only column objects are subject to this list; for other kinds only type and name are
    // refused.
    for (std::string_view t : {"type", "name", "id", "coltype", "dbname", "update", "key", "identity",
                               "updatewhereclause", "initial", "validation", "validationmsg"})
        if (p == t) return true;
    return false;
}

// An assignment of a print job property of the definition itself: where its pages go and how
// many times, nothing they hold.
bool print_job_target(std::string_view target) {
    // A target counts as a print-job target only as "datawindow.<path>", where the rest is one of
    // the print-job property paths, in any letter case.
    const std::vector<std::string> segs = path_segments(target);
    return segs.size() >= 2 && segs[0] == "datawindow" && print_job_property(join_segments(segs, 1));
}

}  // namespace

// Runs one Modify text or one assignment against a definition. It holds the definition by
// reference, the options, the layout-only flag, the separator of the assignment in progress and
// the positions of objects destroyed so far.
class Modifier {
public:
    Modifier(Definition& d, const ModifyOptions& options, bool layout_only)
        : d_(d), options_(options), layout_only_(layout_only) {}

    // Every statement is tried even after one fails. The text returned is the first failure, or
    // empty on success.
    std::string run(std::string_view text) {
        if (d_.empty()) return SyntaxError{{1, 1}, "no data object"}.text();
        ParsedModify parsed = parse_modify(text);
        std::size_t creates = 0;
        for (const ModifyStatement& s : parsed.statements)
            creates += std::holds_alternative<CreateStatement>(s);
        // Reserves room for every create statement up front, so the objects vector reallocates at
        // most once during the text.
        d_.objects_.reserve(d_.objects_.size() + creates);
        std::optional<SyntaxError> first;
        bool pages_changed = false;
        for (const ModifyStatement& s : parsed.statements) {
            std::optional<std::string> err;
            SourcePos pos;
            if (const auto* a = std::get_if<Assignment>(&s)) {
                // One assignment outside the print-job properties, or any create or destroy,
                // advances page_serial_ once at the end. A text setting only
                // DataWindow.Print.Copies leaves it unchanged.
                pages_changed = pages_changed || !print_job_target(a->target);
                pos = a->pos;
                // The parser's separator is visible only while this assignment runs. store() reads
                // it, and it is reset so later statements do not inherit it.
                separator_ = a->separator;
                err = assign(a->target, a->value);
                separator_.reset();
            } else if (const auto* c = std::get_if<CreateStatement>(&s)) {
                pages_changed = true;
                pos = c->pos;
                err = create(c->entry);
            } else if (const auto* x = std::get_if<DestroyStatement>(&s)) {
                pages_changed = true;
                pos = x->pos;
                err = destroy(x->name);
            }
            // Keeps the first statement failure with that statement's position. Later failures are
            // dropped.
            if (err && !first) first = SyntaxError{pos, std::move(*err)};
        }
        // Destroyed objects leave the list only after all statements have run.
        drop_destroyed();
        if (pages_changed) ++d_.page_serial_;
        // A parse error is reported only when no statement failed.
        if (parsed.error && !first) first = parsed.error;
        return first ? first->text() : std::string();
    }

    // nullopt on success, else the failure's message.
    std::optional<std::string> assign(std::string_view target, std::string_view value) {
        // Segments are lower-cased. The first one names either the definition itself
        // ("datawindow") or an object.
        std::vector<std::string> segs = path_segments(target);
        if (segs.size() < 2 || segs[0].empty()) return "unknown property " + quoted_name(target);
        if (segs[0] == "datawindow") return datawindow(join_segments(segs, 1), value, target);
        Object* o = d_.object(segs[0]);
        if (!o) return "unknown object " + quoted_name(segs[0]);
        // "rep.object.x.y" is forwarded to the report's own definition as "x.y". A nested Modifier
        // is used for this, sharing the options, the layout flag and the current separator.
        if (o->kind == ObjectKind::Report && segs[1] == "object") {
            if (segs.size() < 3) return "unknown property " + quoted_name(target);
            Modifier nested(*o->report(), options_, layout_only_);
            nested.separator_ = separator_;
            return nested.assign(join_segments(segs, 2), value);
        }
        // Anything else is a property path of the object, such as "font.face".
        return object_property(*o, join_segments(segs, 1), value, target);
    }

private:
    std::optional<std::string> refuse(std::string_view target) const {
        return "property " + quoted_name(target) + " cannot be changed";
    }

    // Runs the optional expression callback only when the property carries an expression.
    std::optional<std::string> check_expression(const Property& p) const {
        if (p.expression && options_.check_expression) {
            if (auto err = options_.check_expression(*p.expression)) return "bad expression: " + *err;
        }
        return std::nullopt;
    }

    // Validates `value` under `rule` and stores it in `props` under `name`.
    std::optional<std::string> store(PropertyMap& props, const std::string& name, const PropertyRule& rule,
                                     std::string_view value, std::string_view target) {
        // In layout-only mode, a rule not marked for layout refuses the assignment before the
        // value is looked at.
        if (layout_only_ && !rule.layout) return refuse(target);
        // from_text splits the text into default and expression only when the rule allows
        // expressions. It uses the parser's separator when one is set, else the first tab.
        Property p = Property::from_text(value, rule.expression, separator_);
        // An expression with an empty default skips normalization. Otherwise the default must pass
        // the rule, so an Integer rule turns " +5 " into "5" and rejects "5x".
        if (!(p.expression && p.value.empty())) {
            std::optional<std::string> normal = normalize(rule, p.value);
            if (!normal) return "bad value for " + quoted_name(target) + ": " + quoted_name(value);
            p.value = std::move(*normal);
        }
        if (auto err = check_expression(p)) return err;
        props.set(name, std::move(p));
        return std::nullopt;
    }

    // A property the definition carries although no rule knows it (an attribute of the source).
    std::optional<std::string> store_plain(PropertyMap& props, const std::string& name,
                                           std::string_view value, std::string_view target) {
        // Only a property the map already holds can be overwritten, so unknown names fail. The
        // value is stored verbatim and any expression or list flag is cleared.
        if (layout_only_) return refuse(target);
        Property* existing = props.find(name);
        if (!existing) return "unknown property " + quoted_name(target);
        existing->value = std::string(value);
        existing->expression.reset();
        existing->list = false;
        return std::nullopt;
    }

    // p is the lower-cased path after "datawindow.".
    std::optional<std::string> datawindow(const std::string& p, std::string_view value,
                                          std::string_view target) {
        // table.sort and table.filter are stored verbatim without validation. Every other table.*
        // path, and these two in layout-only mode, are refused.
        if (p.starts_with("table.")) {
            if (!layout_only_ && p == "table.sort") {
                d_.table_.sort = std::string(value);
                return std::nullopt;
            }
            if (!layout_only_ && p == "table.filter") {
                d_.table_.filter = std::string(value);
                return std::nullopt;
            }
            return refuse(target);
        }
        if (p == "processing" || p == "units" || p == "syntax" || p == "objects") return refuse(target);
        std::vector<std::string> segs = path_segments(p);
        if (segs.size() >= 2) {
            // "header.2.color" gives level 2 and is stored in group 2's props under the key
            // "header.color". The first group of that level takes it.
            if (int level = group_level(segs); level != 0) {
                for (Group& g : d_.groups_) {
                    if (g.level != level) continue;
                    const std::string name = join_segments(segs, 2);
                    const std::string key = segs[0] + "." + name;
                    if (const PropertyRule* rule = band_rule(name))
                        return store(g.props, key, *rule, value, target);
                    return store_plain(g.props, key, value, target);
                }
                return "unknown band " + quoted_name(segs[0] + "." + segs[1]);
            }
            // A first segment naming a band, such as "detail.height", is stored in that band. With
            // no matching band, the full path falls through to the definition's own properties.
            for (Band& b : d_.bands_) {
                if (b.name != segs[0]) continue;
                const std::string name = join_segments(segs, 1);
                if (const PropertyRule* rule = band_rule(name))
                    return store(b.props, name, *rule, value, target);
                return store_plain(b.props, name, value, target);
            }
        }
        if (const PropertyRule* rule = datawindow_rule(p)) return store(d_.dw_, p, *rule, value, target);
        return store_plain(d_.dw_, p, value, target);
    }

    std::optional<std::string> object_property(Object& o, const std::string& p, std::string_view value,
                                               std::string_view target) {
        // type and name can never be changed. Column properties coming from the table are refused
        // as well.
        if (p == "type" || p == "name" || (o.kind == ObjectKind::Column && is_table_property(p)))
            return refuse(target);
        if (p == "band") {
            if (layout_only_) return refuse(target);
            // The band is resolved through DefinitionBuilder::band_name, and an unresolved name is
            // an error.
            auto band = DefinitionBuilder::band_name(d_, value, true);
            if (!band) return "unknown band " + quoted_name(value);
            o.band = *band;
            return std::nullopt;
        }
        if (o.kind == ObjectKind::Report && p == "dataobject") {
            if (layout_only_) return refuse(target);
            // The new dataobject is stored and the nested report is loaded again from it.
            o.props.set("dataobject", std::string(value));
            d_.load_report(o, value);
            return std::nullopt;
        }
        // object_rule returns null when the rule exists but not for this kind. Such a property
        // then goes to store_plain, which succeeds only if the object already carries it.
        if (const PropertyRule* rule = object_rule(p, o.kind)) {
            return store(o.props, p, *rule, value, target);
        }
        return store_plain(o.props, p, value, target);
    }

    // Builds the object from the syntax entry, resolves its band and refuses a name that is
    // already in use. Each known property is then checked as store() would check it. List
    // properties and properties without a rule are copied unchanged.
    std::optional<std::string> create(const SyntaxEntry& e) {
        if (layout_only_) return std::string("create is not allowed here");
        std::optional<ObjectKind> kind = kind_from_name(e.kind);
        if (!kind) return "unknown object kind " + quoted_name(e.kind);
        Object o;
        if (auto err = DefinitionBuilder::object(d_, e, *kind, o)) return err->message;
        auto band = DefinitionBuilder::band_name(d_, o.band, true);
        if (!band) return "unknown band " + quoted_name(o.band);
        o.band = *band;
        if (!o.name.empty() && d_.object(o.name))
            return "object name " + quoted_name(o.name) + " is already in use";
        // Values of known properties are checked as an assignment would check them.
        PropertyMap checked;
        for (const auto& [name, prop] : o.props) {
            const PropertyRule* rule = object_rule(name, o.kind);
            if (!rule || prop.list) {
                checked.set(name, prop);
                continue;
            }
            Property p = prop;
            if (!(p.expression && p.value.empty())) {
                std::optional<std::string> normal = normalize(*rule, p.value);
                if (!normal) return "bad value for " + quoted_name(name) + ": " + quoted_name(p.value);
                p.value = std::move(*normal);
            }
            if (auto err = check_expression(p)) return err;
            // A compute's expression text is itself passed to the callback, besides any
            // default-and-expression form check_expression handles.
            if (name == "expression" && options_.check_expression) {
                if (auto err = options_.check_expression(p.value)) return "bad expression: " + *err;
            }
            checked.set(name, std::move(p));
        }
        o.props = std::move(checked);
        d_.objects_.push_back(std::move(o));
        Object& added = d_.objects_.back();
        // Only the new object joins the index: positions of the others do not move.
        if (!added.name.empty())
            d_.object_index_.emplace(added.name, static_cast<int>(d_.objects_.size() - 1));
        // A new report loads its nested definition from its dataobject property.
        if (added.kind == ObjectKind::Report) d_.load_report(added, added.props.value("dataobject"));
        return std::nullopt;
    }

    // The object leaves the index at once, so later statements of the same text no longer find it;
    // it leaves the list of objects when the whole text has run (drop_destroyed), so that a text
    // destroying many objects does not move the rest once per statement.
    std::optional<std::string> destroy(std::string_view name) {
        if (layout_only_) return std::string("destroy is not allowed here");
        // An empty name is treated as not found.
        auto it = name.empty() ? d_.object_index_.end() : d_.object_index_.find(name);
        if (it == d_.object_index_.end()) return "unknown object " + quoted_name(name);
        // The index position is recorded for drop_destroyed.
        destroyed_.push_back(static_cast<std::size_t>(it->second));
        d_.object_index_.erase(it);
        return std::nullopt;
    }

    // Compacts the list in one pass, keeping order: [a,b,c,d] with b and d destroyed becomes
    // [a,c]. reindex then rebuilds the name index because positions have moved.
    void drop_destroyed() {
        if (destroyed_.empty()) return;
        std::vector<bool> gone(d_.objects_.size(), false);
        for (std::size_t i : destroyed_) gone[i] = true;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < d_.objects_.size(); ++i) {
            if (gone[i]) continue;
            if (kept != i) d_.objects_[kept] = std::move(d_.objects_[i]);
            ++kept;
        }
        d_.objects_.erase(d_.objects_.begin() + static_cast<std::ptrdiff_t>(kept), d_.objects_.end());
        destroyed_.clear();
        d_.reindex();
    }

    Definition& d_;
    const ModifyOptions& options_;
    // Where the tab parting the assigned value's default from its expression stands, as the
    // parser found it; unset for a value taken as is (the first tab).
    std::optional<std::size_t> separator_;
    bool layout_only_;
    std::vector<std::size_t> destroyed_;  // positions in d_.objects_, dropped at the end of run()
};

// A full Modify, with table properties, create and destroy allowed.
std::string Definition::modify(std::string_view text, const ModifyOptions& options) {
    return Modifier(*this, options, false).run(text);
}

// Only assignments whose rule is marked for layout are accepted. Create, destroy, band moves and
// plain properties are refused.
std::string Definition::modify_layout(std::string_view text, const ModifyOptions& options) {
    return Modifier(*this, options, true).run(text);
}

// One assignment, with any error reported at position 1,1. page_serial_ is advanced before the
// assignment runs whenever the path is not a print-job property. No separator is passed, so the
// first tab splits default from expression.
std::string Definition::set(std::string_view path, std::string_view value, const ModifyOptions& options) {
    if (empty()) return SyntaxError{{1, 1}, "no data object"}.text();
    if (!print_job_target(path)) ++page_serial_;
    std::optional<std::string> err = Modifier(*this, options, false).assign(path, value);
    return err ? SyntaxError{{1, 1}, *err}.text() : std::string();
}

}  // namespace rt::dw

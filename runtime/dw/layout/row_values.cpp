/*
 * Computes the per-row display text and property values of a DataWindow by evaluating compiled
 * expressions against a Context over its primary buffer. compiled caches each expression text,
 * failed ones included, until the definition's serial changes. evaluate runs one against the
 * Context, clearing its scratch items before and after. prop, prop_number, value and display_text
 * build on evaluate, and display text goes through edit masks and format pictures. set_page
 * overrides the page numbers that expressions see while a page is painted.
 */
#include "runtime/dw/layout/row_values.h"

#include <charconv>

#include "runtime/dw/data/rows.h"
#include "runtime/dw/format/edit_mask.h"
#include "runtime/dw/format/format.h"
#include "runtime/value/strings.h"

namespace rt::dw {

// The evaluator's view of the DataWindow's primary buffer. Items are copied into a scratch list
// that lives for one evaluation, so references handed out stay valid while it runs.
class RowValues::Context final : public EvalContext {
public:
    explicit Context(const DataWindow& dw) : dw_(dw) {}
    long row_count() const override { return dw_.RowCount(); }
    // A deque does not move existing elements on push_back, so items returned earlier in the same
    // evaluation stay where they are.
    const Value& item(long row, int column) const override {
        scratch_.push_back(dw_.GetItem(row, column));
        return scratch_.back();
    }
    long current_row() const override { return dw_.GetRow(); }
    // A page set through set_page wins; at 0 the DataWindow's print_page(0) answers instead.
    long page() const override { return page_ > 0 ? page_ : dw_.print_page(0).page; }
    long page_count() const override { return page_ > 0 ? count_ : dw_.print_page(0).count; }
    void set_page(long page, long count) {
        page_ = page;
        count_ = count;
    }
    std::string describe(std::string_view request) const override { return dw_.Describe(request); }
    Value lookup_display(int column, long row) const override { return dw_.lookup_display(row, column); }
    std::optional<std::uint64_t> generation() const override { return dw_.generation(); }
    void reset() const { scratch_.clear(); }

private:
    const DataWindow& dw_;
    mutable std::deque<Value> scratch_;
    long page_ = 0, count_ = 0;
};

std::string value_text(const Value& v) {
    if (v.is_null()) return {};
    if (v.type() == ValueType::Double) {
        // Colour numbers and sizes come back as doubles from arithmetic: whole ones as integers.
        const double d = v.as_double();
        // The round trip through long long detects a whole value: 255.0 compares equal and prints
        // as "255", while 2.5 does not and falls through to to_string.
        if (d == static_cast<double>(static_cast<long long>(d)))
            return std::to_string(static_cast<long long>(d));
    }
    return v.to_string().str();
}

RowValues::RowValues(const DataWindow& dw) : dw_(dw), ctx_(std::make_unique<Context>(dw)) {}
RowValues::~RowValues() = default;

void RowValues::set_page(long page, long count) const {
    ctx_->set_page(page, count);
}

void RowValues::clear() {
    cache_.clear();
}

const Expression* RowValues::compiled(std::string_view text) const {
    // A new definition serial empties the cache, so texts compiled against the old definition are
    // not reused.
    if (serial_ != dw_.definition().serial()) {
        cache_.clear();
        serial_ = dw_.definition().serial();
    }
    auto it = cache_.find(std::string(text));
    if (it == cache_.end()) {
        detail::DefinitionSchema schema(dw_.definition());
        auto c = Expression::compile(text, schema);
        // A failed compile is cached as nullopt, so a bad expression is not recompiled for every
        // row.
        it = cache_.emplace(std::string(text), c ? std::optional<Expression>(*c) : std::nullopt).first;
    }
    return it->second ? &*it->second : nullptr;
}

std::optional<Value> RowValues::evaluate(std::string_view expression, long row) const {
    const Expression* e = compiled(expression);
    if (!e) return std::nullopt;
    // Scratch is cleared before and after, so items copied for one evaluation do not pile up from
    // row to row.
    ctx_->reset();
    Value v = e->evaluate(*ctx_, row);
    ctx_->reset();
    return v;
}

std::string RowValues::prop(const Object& o, std::string_view name, long row,
                            std::string_view fallback) const {
    const Property* p = o.get(name);
    if (!p) return std::string(fallback);
    // An expression that does not compile, or gives null, falls back to the property's plain
    // value.
    if (p->expression) {
        auto v = evaluate(*p->expression, row);
        if (v && !v->is_null()) return value_text(*v);
    }
    return p->value;
}

long long RowValues::prop_number(const Object& o, std::string_view name, long row, long long fallback) const {
    const std::string s = prop(o, name, row);
    // Blanks and quotes are trimmed first: "255.0" gives 255, while "12px" or "" give the
    // fallback.
    const std::string_view t = trim(s, " \"'");
    long long n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || t.empty()) return fallback;
    if (end != t.data() + t.size()) {
        // "255.0" and the like: the whole part.
        if (*end != '.') return fallback;
    }
    return n;
}

Value RowValues::value(const Object& o, long row) const {
    // A compute whose expression does not compile gives a default Value; text and other kinds give
    // their text property.
    if (o.kind == ObjectKind::Column) return dw_.GetItem(row, o.column);
    if (o.kind == ObjectKind::Compute) {
        auto v = evaluate(o.props.value("expression"), row);
        return v ? *v : Value();
    }
    return Value(prop(o, "text", row));
}

std::string RowValues::display_text(const Object& o, long row) const {
    switch (o.kind) {
        case ObjectKind::Text:
        case ObjectKind::Button:
        case ObjectKind::GroupBox: return prop(o, "text", row);
        // Columns read their edit style and go through the three-argument overload.
        case ObjectKind::Column: return display_text(o, row, edit_style(o));
        case ObjectKind::Compute: {
            const Value v = value(o, row);
            const std::string picture = prop(o, "format", row);
            // An empty format picture is treated as "[general]".
            return format(v, picture.empty() ? std::string_view("[general]") : std::string_view(picture));
        }
        default: return {};
    }
}

std::string RowValues::display_text(const Object& o, long row, const EditStyle& style) const {
    if (o.kind != ObjectKind::Column) return display_text(o, row);
    Value v = dw_.GetItem(row, o.column);
    // A drop-down DataWindow or a code table shows the looked-up display value instead of the
    // stored item.
    if (style.kind == EditKind::DropDownDataWindow || !style.code_table.empty())
        v = dw_.lookup_display(row, o.column);
    const std::string picture = prop(o, "format", row);
    // The edit mask applies only when no explicit picture is set, and a null value then shows as
    // empty text. A mask that cannot be typed, parsed or applied falls through to the format
    // picture.
    if (style.kind == EditKind::EditMask && (picture.empty() || picture == "[general]")) {
        if (auto type = EditMask::type_of(style.mask))
            if (auto m = EditMask::parse(style.mask, *type))
                if (auto t = m->text_of(v)) return v.is_null() ? std::string() : *t;
    }
    return format(v, picture.empty() ? std::string_view("[general]") : std::string_view(picture));
}

}  // namespace rt::dw

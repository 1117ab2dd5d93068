// Evaluation of the operator, choice, function and aggregate nodes.
#include <algorithm>
#include <array>
#include <cstring>

#include "runtime/dw/expr/functions.h"
#include "runtime/dw/expr/node.h"
#include "runtime/value/strings.h"

namespace rt::dw::detail {

bool is_number_type(ValueType t) {
    return t == ValueType::Long || t == ValueType::Integer || t == ValueType::Decimal ||
           t == ValueType::Double;
}

bool is_date_type(ValueType t) {
    return t == ValueType::Date || t == ValueType::DateTime;
}

// Only a non-null Boolean gives a verdict. Any other type, such as a text read from a mis-typed
// column, yields Null and is not converted.
Tri Node::truth(const Frame& f) const {
    const Value& v = eval(f);
    if (v.is_null() || v.type() != ValueType::Boolean) return Tri::Null;
    return v.as_bool() ? Tri::True : Tri::False;
}

// ---- arithmetic ----------------------------------------------------------------------------------

Arithmetic::Arithmetic(Arith op, NodePtr a, NodePtr b, ValueType t)
    : Node(t), op_(op), a_(std::move(a)), b_(std::move(b)) {}

const Value& Arithmetic::eval(const Frame& f) const {
    const Value& a = a_->eval(f);
    const Value& b = b_->eval(f);
    // An item that does not hold its column's type must not turn a sum into a text.
    if (type_ != ValueType::String && type_ != ValueType::Any &&
        ((!a.is_null() && !is_number_type(a.type())) || (!b.is_null() && !is_number_type(b.type())))) {
        // The node was compiled to a numeric type, but a non-null operand holds something else,
        // for example a Long column whose item is a String. The result is then null of the
        // compiled type instead of whatever the helper would produce. String and Any results skip
        // this check so that concatenation still works.
        slot_ = Value::null(type_);
        return slot_;
    }
    // Both operands are evaluated before the switch. Each reference points into its own child's
    // storage, so writing slot_ here leaves them intact.
    switch (op_) {
        case Arith::Add: slot_ = add(a, b); break;
        case Arith::Sub: slot_ = subtract(a, b); break;
        case Arith::Mul: slot_ = multiply(a, b); break;
        case Arith::Div: slot_ = divide(a, b); break;
        case Arith::Pow: slot_ = power(a, b); break;
    }
    // A null result keeps the type the expression was compiled to.
    if (slot_.is_null() && type_ != ValueType::Any && slot_.type() != type_) slot_ = Value::null(type_);
    return slot_;
}

// The node takes its operand's compile-time type.
Negate::Negate(NodePtr a) : Node(a->type()), a_(std::move(a)) {}

const Value& Negate::eval(const Frame& f) const {
    slot_ = negate(a_->eval(f));
    return slot_;
}

// ---- comparison and logic ------------------------------------------------------------------------

Comparison::Comparison(CmpOp op, NodePtr a, NodePtr b)
    : Node(ValueType::Boolean), op_(op), a_(std::move(a)), b_(std::move(b)) {}

namespace {

// Maps a three-way result onto the operator: c = -1 gives True with Le and False with Ge. This
// never returns Null; unknown outcomes are settled by the caller before this point.
Tri verdict(CmpOp op, int c) {
    bool r = false;
    switch (op) {
        case CmpOp::Eq: r = c == 0; break;
        case CmpOp::Ne: r = c != 0; break;
        case CmpOp::Lt: r = c < 0; break;
        case CmpOp::Gt: r = c > 0; break;
        case CmpOp::Le: r = c <= 0; break;
        case CmpOp::Ge: r = c >= 0; break;
    }
    return r ? Tri::True : Tri::False;
}

Tri compare_values(CmpOp op, const Value& a, const Value& b) {
    // A null on either side makes the comparison unknown, so even Eq on two nulls is Null, never
    // True.
    if (a.is_null() || b.is_null()) return Tri::Null;
    // Texts are by far the most frequent case (finds and filters on codes and names).
    if (a.type() == ValueType::String && b.type() == ValueType::String) {
        // std::string::compare orders by char, with no case folding.
        const int c = a.as_string().compare(b.as_string());
        return verdict(op, c);
    }
    // Date ranges and row numbers come next; the general comparison handles the rest.
    if (a.type() == ValueType::DateTime && b.type() == ValueType::DateTime) {
        // The three-way ordering is collapsed to -1, 0 or 1 for verdict.
        const auto c = a.as_datetime() <=> b.as_datetime();
        return verdict(op, c < 0 ? -1 : (c > 0 ? 1 : 0));
    }
    if (a.type() == ValueType::Long && b.type() == ValueType::Long)
        return verdict(op, a.as_long() < b.as_long() ? -1 : (a.as_long() > b.as_long() ? 1 : 0));
    // compare returns an optional. An empty result, for values the general comparison cannot
    // order, gives Null.
    const auto c = compare(a, b);
    if (!c) return Tri::Null;
    return verdict(op, *c < 0 ? -1 : (*c > 0 ? 1 : 0));
}

}  // namespace

// Conditions go through truth and build no Value; eval wraps the same verdict.
Tri Comparison::truth(const Frame& f) const {
    return compare_values(op_, a_->eval(f), b_->eval(f));
}

const Value& Comparison::eval(const Frame& f) const {
    slot_ = truth_value(truth(f));
    return slot_;
}

Logic::Logic(Kind k, NodePtr a, NodePtr b)
    : Node(ValueType::Boolean), k_(k), a_(std::move(a)), b_(std::move(b)) {}

// Three-valued logic. For And, a False on either side decides False; the result is True only when
// both sides are True, and Null otherwise. Or mirrors this with True. The right side is skipped
// only when the left side alone decides. Example: Null and False gives False, Null and True gives
// Null.
Tri Logic::truth(const Frame& f) const {
    const Tri a = a_->truth(f);
    if (k_ == And) {
        if (a == Tri::False) return Tri::False;
        const Tri b = b_->truth(f);
        if (b == Tri::False) return Tri::False;
        return a == Tri::True && b == Tri::True ? Tri::True : Tri::Null;
    }
    if (a == Tri::True) return Tri::True;
    const Tri b = b_->truth(f);
    if (b == Tri::True) return Tri::True;
    return a == Tri::False && b == Tri::False ? Tri::False : Tri::Null;
}

const Value& Logic::eval(const Frame& f) const {
    slot_ = truth_value(truth(f));
    return slot_;
}

Not::Not(NodePtr a) : Node(ValueType::Boolean), a_(std::move(a)) {}

// The negation of Null stays Null.
Tri Not::truth(const Frame& f) const {
    switch (a_->truth(f)) {
        case Tri::True: return Tri::False;
        case Tri::False: return Tri::True;
        case Tri::Null: break;
    }
    return Tri::Null;
}

const Value& Not::eval(const Frame& f) const {
    slot_ = truth_value(truth(f));
    return slot_;
}

// ---- like ----------------------------------------------------------------------------------------

namespace {

bool has_wildcard(std::string_view s) {
    return s.find_first_of("%_") != std::string_view::npos;
}

// Backtracking match over characters; "%" runs are collapsed by the recursion's greed.
bool match_general(std::string_view p, std::string_view t) {
    // Iterative matching with a single saved backtrack point. star_p is the pattern position after
    // the last '%', and star_t is the text position that '%' currently reaches. Example: "a%c" on
    // "abc" matches 'a', records the '%', fails 'c' against 'b', lets '%' absorb 'b', then matches
    // 'c'.
    std::size_t pi = 0, ti = 0;
    std::size_t star_p = std::string_view::npos, star_t = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '_') {
            // '_' consumes a whole UTF-8 character, so it matches one multibyte character. Literal
            // characters are compared byte by byte.
            ti += utf8_char_size(t, ti);
            ++pi;
        } else if (pi < p.size() && p[pi] == '%') {
            star_p = ++pi;
            star_t = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star_p != std::string_view::npos) {
            // On a mismatch after a '%', the '%' absorbs one more character and matching resumes
            // right after it.
            star_t += utf8_char_size(t, star_t);
            ti = star_t;
            pi = star_p;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    return pi == p.size();
}

}  // namespace

// Classifies the pattern once so that common shapes avoid the general matcher. "abc" is Exact,
// "%abc%" is Contains, "abc%" is Prefix and "%abc" is Suffix. A wildcard anywhere else, as in
// "a_c" or "a%c", leaves the pattern General.
LikePattern::LikePattern(std::string pattern) : shape_(Shape::General), pattern_(std::move(pattern)) {
    const std::string_view p = pattern_;
    // An empty pattern has no wildcard and becomes Exact, so it matches only empty text, and
    // front() and back() are never called on it.
    if (!has_wildcard(p)) {
        shape_ = Shape::Exact;
        core_ = pattern_;
    } else if (p.size() >= 2 && p.front() == '%' && p.back() == '%' &&
               !has_wildcard(p.substr(1, p.size() - 2))) {
        shape_ = Shape::Contains;
        core_ = std::string(p.substr(1, p.size() - 2));
    } else if (p.back() == '%' && !has_wildcard(p.substr(0, p.size() - 1))) {
        shape_ = Shape::Prefix;
        core_ = std::string(p.substr(0, p.size() - 1));
    } else if (p.front() == '%' && !has_wildcard(p.substr(1))) {
        shape_ = Shape::Suffix;
        core_ = std::string(p.substr(1));
    }
}

bool LikePattern::matches(std::string_view t) const {
    switch (shape_) {
        case Shape::Exact: return t == core_;
        case Shape::Contains: return t.find(core_) != std::string_view::npos;
        case Shape::Prefix: return t.starts_with(core_);
        case Shape::Suffix: return t.ends_with(core_);
        case Shape::General: break;
    }
    return match_general(pattern_, t);
}

Like::Like(NodePtr text, NodePtr pattern, bool negated)
    : Node(ValueType::Boolean), text_(std::move(text)), pattern_(std::move(pattern)), negated_(negated) {
    // A literal text pattern is classified once here; any other pattern is rebuilt from its value
    // on each evaluation. A literal null pattern leaves fixed_ empty, so evaluation reads it and
    // returns Null.
    if (pattern_->is_literal()) {
        const Value& p = static_cast<const Literal&>(*pattern_).value();
        if (!p.is_null() && p.type() == ValueType::String)
            fixed_ = std::make_unique<LikePattern>(p.as_string());
    }
}

Tri Like::truth(const Frame& f) const {
    const Value& t = text_->eval(f);
    if (t.is_null() || t.type() != ValueType::String) return Tri::Null;
    bool m;
    if (fixed_) {
        m = fixed_->matches(t.as_string());
    } else {
        const Value& p = pattern_->eval(f);
        if (p.is_null() || p.type() != ValueType::String) return Tri::Null;
        m = LikePattern(p.as_string()).matches(t.as_string());
    }
    // negated flips only a definite match. A null text or pattern has already returned Null, for
    // both like and not like.
    return m != negated_ ? Tri::True : Tri::False;
}

const Value& Like::eval(const Frame& f) const {
    slot_ = truth_value(truth(f));
    return slot_;
}

// ---- in ------------------------------------------------------------------------------------------

In::In(NodePtr a, std::vector<NodePtr> list, bool negated)
    : Node(ValueType::Boolean), a_(std::move(a)), list_(std::move(list)), negated_(negated) {}

// The first definite equality decides the result. The result is Null for a null subject, or when
// nothing matched and some comparison was unknown. Example: 3 in (1, null) gives Null, while 3 in
// (1, 2) gives False. Negation flips only definite results.
Tri In::truth(const Frame& f) const {
    const Value& a = a_->eval(f);
    if (a.is_null()) return Tri::Null;
    bool unknown = false;
    for (const auto& n : list_) {
        const Tri t = compare_values(CmpOp::Eq, a, n->eval(f));
        if (t == Tri::True) return negated_ ? Tri::False : Tri::True;
        if (t == Tri::Null) unknown = true;
    }
    if (unknown) return Tri::Null;
    return negated_ ? Tri::True : Tri::False;
}

const Value& In::eval(const Frame& f) const {
    slot_ = truth_value(truth(f));
    return slot_;
}

// ---- if and case ---------------------------------------------------------------------------------

If::If(NodePtr c, NodePtr a, NodePtr b, ValueType t)
    : Node(t), c_(std::move(c)), a_(std::move(a)), b_(std::move(b)) {}

const Value& If::eval(const Frame& f) const {
    // A Null condition counts as not true and selects the else branch. Only the chosen child is
    // evaluated, and its reference is returned directly.
    return c_->truth(f) == Tri::True ? a_->eval(f) : b_->eval(f);
}

Case::Case(NodePtr subject, std::vector<When> whens, NodePtr otherwise, ValueType t)
    : Node(t), subject_(std::move(subject)), whens_(std::move(whens)), else_(std::move(otherwise)) {}

const Value& Case::eval(const Frame& f) const {
    // The subject is held in the slot: evaluating the choices may reuse the subject node's storage.
    slot_ = subject_->eval(f);
    for (const When& w : whens_) {
        for (const Choice& c : w.choices) {
            Tri t = Tri::False;
            switch (c.kind) {
                case Choice::Equal: t = compare_values(CmpOp::Eq, slot_, c.a->eval(f)); break;
                case Choice::Is: t = compare_values(c.op, slot_, c.a->eval(f)); break;
                case Choice::Range:
                    // The lower bound must be definitely met before the upper bound is evaluated.
                    // A subject of 5 with "1 to 10" gives True; a null subject gives False,
                    // because Null counts as no match.
                    t = compare_values(CmpOp::Ge, slot_, c.a->eval(f)) == Tri::True
                            ? compare_values(CmpOp::Le, slot_, c.b->eval(f))
                            : Tri::False;
                    break;
            }
            // Whens and their choices are tried in order, and the first True wins; Null outcomes
            // count as no match.
            if (t == Tri::True) return w.result->eval(f);
        }
    }
    if (else_) return else_->eval(f);
    // With no match and no else, the result is null of the compiled type.
    slot_ = Value::null(type_);
    return slot_;
}

// ---- function calls ------------------------------------------------------------------------------

Call::Call(const Function& fn, std::vector<NodePtr> args, ValueType t)
    : Node(t), fn_(fn), args_(std::move(args)) {}

namespace {

// Whether a run-time value suits an argument kind (compile-time types are checked already; this
// guards columns whose items do not hold the declared type).
bool suits(char kind, const Value& v) {
    const ValueType t = v.type();
    switch (kind) {
        case 'S': return t == ValueType::String;
        case 'N': return is_number_type(t);
        case 'D': return is_date_type(t);
        case 'T': return t == ValueType::Time;
        case 'X': return t == ValueType::String || is_date_type(t);
        case 'C': return t == ValueType::Long;
        default: return true;
    }
}

}  // namespace

const Value& Call::eval(const Frame& f) const {
    // argv has room for four pointers, so a called function must take no more than four arguments.
    std::array<const Value*, 4> argv{};
    const std::size_t n = args_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Value& v = args_[i]->eval(f);
        // A strict function is not called when any argument is null or holds an unsuitable
        // run-time type; the result is then null of the compiled type. A non-strict function
        // receives nulls and handles them itself.
        if (fn_.strict && (v.is_null() || !suits(fn_.kinds[i], v))) {
            slot_ = Value::null(type_);
            return slot_;
        }
        argv[i] = &v;
    }
    // Each argument refers to its own node's storage, so they stay valid together.
    fn_.fn(slot_, std::span<const Value* const>(argv.data(), n), f);
    return slot_;
}

// ---- aggregates ----------------------------------------------------------------------------------

Aggregate::Aggregate(AggKind k, NodePtr arg, int group, ValueType t)
    : Node(t), k_(k), arg_(std::move(arg)), group_(group) {}

Value Aggregate::compute(const EvalContext& ctx, RowRange r) const {
    // acc starts as null of the compiled type. For Sum, Avg, Max and Min, the first non-null value
    // replaces it.
    Value acc = Value::null(type_);
    long count = 0;
    for (long row = r.first; row <= r.last; ++row) {
        const Value& v = arg_->eval(Frame{ctx, row, true});
        // Null items are skipped entirely: they neither count nor add. For items 2, null and 4,
        // Sum is 6, Count is 2, Avg is 6 / 2 = 3 and Max is 4.
        if (v.is_null()) continue;
        ++count;
        switch (k_) {
            case AggKind::Count: break;
            case AggKind::Sum:
            case AggKind::Avg: acc = acc.is_null() ? v : add(acc, v); break;
            case AggKind::Max: {
                // Comparing with a null acc may give an empty result, which the acc.is_null() test
                // covers for the first value. A value that cannot be ordered against the current
                // extreme is ignored.
                const auto c = compare(v, acc);
                if (acc.is_null() || (c && *c > 0)) acc = v;
                break;
            }
            case AggKind::Min: {
                const auto c = compare(v, acc);
                if (acc.is_null() || (c && *c < 0)) acc = v;
                break;
            }
        }
    }
    // Count over no values is 0. Sum, Avg, Max and Min over no non-null values stay null, so Avg
    // never divides by zero.
    if (k_ == AggKind::Count) return Value(static_cast<std::int32_t>(count));
    if (k_ == AggKind::Avg && count > 0) return divide(acc, Value(static_cast<std::int32_t>(count)));
    return acc;
}

const Value& Aggregate::eval(const Frame& f) const {
    const long n = f.ctx.row_count();
    // Group 0, or a frame without a row such as a header, uses all rows 1..n.
    RowRange r{1, n};
    if (group_ > 0 && f.has_row) {
        // The group's range is clamped to the existing rows: {0, 12} with 10 rows becomes {1, 10}.
        r = f.ctx.group_range(group_, f.row);
        r.first = std::max(r.first, 1L);
        r.last = std::min(r.last, n);
    }
    // The stored result is reused only when context, generation and range all match, so the rows
    // of one group share one computation. A context that reports no generation turns caching off,
    // and every evaluation recomputes.
    const auto gen = f.ctx.generation();
    if (gen && cached_ && cached_ctx_ == &f.ctx && cached_gen_ == *gen && cached_range_.first == r.first &&
        cached_range_.last == r.last)
        return slot_;
    // compute evaluates arg_ once per row, overwriting the argument's slot each time. The
    // accumulated value is copied out before the next row.
    slot_ = compute(f.ctx, r);
    cached_ = gen.has_value();
    cached_ctx_ = &f.ctx;
    cached_gen_ = gen.value_or(0);
    cached_range_ = r;
    return slot_;
}

}  // namespace rt::dw::detail

// The compiler: recursive descent over the grammar in expression.h, with type checks, names bound
// to column numbers, computed fields compiled in place and constant subtrees folded.
#include <algorithm>
#include <limits>

#include "runtime/dw/expr/functions.h"
#include "runtime/dw/expr/lexer.h"
#include "runtime/dw/expr/node.h"
#include "runtime/value/strings.h"

namespace rt::dw::detail {
namespace {

// Evaluation context of constant folding: no rows.
class NoRows final : public EvalContext {
public:
    // A context with no rows and only null items. It serves constant folding, where frames carry
    // has_row false.
    long row_count() const override { return 0; }
    const Value& item(long, int) const override { return null_; }

private:
    Value null_;
};

// Any matches everything, numbers match numbers and Date matches DateTime. Any other pair, such as
// String against Long, must be the same type.
bool comparable(ValueType a, ValueType b) {
    if (a == ValueType::Any || b == ValueType::Any) return true;
    if (is_number_type(a) && is_number_type(b)) return true;
    if (is_date_type(a) && is_date_type(b)) return true;
    return a == b;
}

// Types widen in the order Double, Decimal, Long, so Integer with Integer gives Long. With Any on
// one side the other side's type is taken: Any with Decimal gives Decimal.
ValueType numeric_result(ValueType a, ValueType b) {
    if (a == ValueType::Any || b == ValueType::Any) return a == ValueType::Any ? b : a;
    if (a == ValueType::Double || b == ValueType::Double) return ValueType::Double;
    if (a == ValueType::Decimal || b == ValueType::Decimal) return ValueType::Decimal;
    return ValueType::Long;
}

// Finds the common type of two results. Equal types stay as they are, Any yields to the other
// type, numbers widen as in numeric_result, and Date with DateTime gives DateTime. Any other pair,
// such as String with Long, gives nullopt.
std::optional<ValueType> unify(ValueType a, ValueType b) {
    if (a == b) return a;
    if (a == ValueType::Any) return b;
    if (b == ValueType::Any) return a;
    if (is_number_type(a) && is_number_type(b)) return numeric_result(a, b);
    if (is_date_type(a) && is_date_type(b)) return ValueType::DateTime;
    return std::nullopt;
}

bool number_or_any(ValueType t) {
    return t == ValueType::Any || is_number_type(t);
}

// Argument-kind letters of the function table, used in error messages. An unknown letter reads as
// any value.
std::string_view kind_word(char k) {
    switch (k) {
        case 'S': return "a string";
        case 'N': return "a number";
        case 'D': return "a date";
        case 'T': return "a time";
        case 'X': return "a string or a date";
        case 'C': return "a column";
        default: return "a value";
    }
}

// Compile-time check of an argument kind. An Any-typed argument passes every kind. 'C' falls to
// the default because column arguments are parsed separately.
bool kind_accepts(char k, ValueType t) {
    if (t == ValueType::Any) return true;
    switch (k) {
        case 'S': return t == ValueType::String;
        case 'N': return is_number_type(t);
        case 'D': return is_date_type(t);
        case 'T': return t == ValueType::Time;
        case 'X': return t == ValueType::String || is_date_type(t);
        default: return true;
    }
}

// These words cannot stand as names. They are compared in lower case, matching at_kw.
const char* const kKeywords[] = {"and", "or", "not", "like", "in", "for", "when", "then", "else", "to", "is"};

bool is_keyword(std::string_view lname) {
    return std::find(std::begin(kKeywords), std::end(kKeywords), lname) != std::end(kKeywords);
}

// One instance compiles one text. tok_ is always the next unread token. Only the first error is
// kept, and once failed_ is set, rules return null.
class Parser {
public:
    Parser(std::string_view src, const Schema& schema, std::vector<std::string>& computing)
        : src_(src), lex_(src), schema_(schema), computing_(computing) {
        // Loads the first token, so every rule starts with tok_ ready.
        advance();
    }

    NodePtr parse_all() {
        if (tok_.kind == Token::End) {
            fail_at(tok_, "empty expression");
            return nullptr;
        }
        NodePtr n = expr();
        // Anything left after a complete expression is reported here, such as the second "=" in "a
        // = b = c" or a stray ")".
        if (n && tok_.kind != Token::End) unexpected();
        // A rule may return a node even after a later failure, so failed_ decides the result
        // rather than the node.
        return failed_ ? nullptr : std::move(n);
    }

    const ExprError& error() const { return error_; }

private:
    // ---- tokens ----------------------------------------------------------------------------------

    void advance() {
        tok_ = lex_.next();
        // A lexer error becomes the parse error at its offset. tok_ keeps the Error kind, which
        // primary turns into null.
        if (tok_.kind == Token::Error) fail_at(tok_, tok_.text);
    }
    bool at_op(std::string_view op) const { return tok_.kind == Token::Op && tok_.text == op; }
    // Keywords ignore case, so "AND" and "And" work as "and".
    bool at_kw(std::string_view kw) const { return tok_.kind == Token::Name && ascii_lower(tok_.text) == kw; }
    bool accept_op(std::string_view op) {
        if (!at_op(op)) return false;
        advance();
        return true;
    }
    bool accept_kw(std::string_view kw) {
        if (!at_kw(kw)) return false;
        advance();
        return true;
    }
    bool expect_op(std::string_view op) {
        if (accept_op(op)) return true;
        if (op == ")" && tok_.kind == Token::End)
            fail_at(tok_, "missing \")\"");
        else
            unexpected("\"" + std::string(op) + "\"");
        return false;
    }

    // Only the first failure is recorded. Calls made while the rules unwind are ignored, so the
    // message points at the original cause. The byte offset is stored as a 1-based character
    // position.
    std::nullptr_t fail_at(std::size_t offset, std::string msg) {
        if (!failed_) {
            failed_ = true;
            error_ = ExprError{char_position(src_, offset), std::move(msg)};
        }
        return nullptr;
    }
    std::nullptr_t fail_at(const Token& t, std::string msg) { return fail_at(t.offset, std::move(msg)); }
    std::nullptr_t unexpected(std::string expected = {}) {
        if (tok_.kind == Token::End)
            return fail_at(tok_, expected.empty() ? "unexpected end of expression"
                                                  : "expected " + expected + " before the end");
        // Strings are shown in quotes and column numbers with "#", as in: unexpected "#3",
        // expected ")".
        std::string shown = tok_.kind == Token::String ? "'" + tok_.text + "'" : tok_.text;
        if (tok_.kind == Token::ColumnNumber) shown = "#" + shown;
        std::string msg = "unexpected \"" + shown + "\"";
        if (!expected.empty()) msg += ", expected " + expected;
        return fail_at(tok_, std::move(msg));
    }

    // ---- folding and coercion -------------------------------------------------------------------

    // A node whose operands are all literals is computed now (when it does not read the row,
    // the context or the clock).
    NodePtr fold(NodePtr n, std::initializer_list<const Node*> operands) {
        // A null operand pointer counts as non-literal. Callers pass the raw operand pointers
        // taken before ownership moves into the new node.
        if (!n) return n;
        for (const Node* o : operands)
            if (!o || !o->is_literal()) return n;
        static const NoRows none;
        // Folding evaluates without rows, so a folded node never reads an item.
        Value v = n->eval(Frame{none, 0, false});
        // A null result is given the node's compiled type, so the folded literal keeps the
        // expression's type.
        if (v.is_null()) v = Value::null(n->type());
        return std::make_unique<Literal>(std::move(v));
    }

    // A quoted text where a date, datetime or time is expected is read as one.
    bool coerce(NodePtr& n, ValueType target, std::size_t offset) {
        // Only text literals are converted. Columns and computed texts keep their type and are
        // judged by comparable afterwards.
        if (!n->is_literal() || n->type() != ValueType::String) return true;
        const Value& v = static_cast<const Literal&>(*n).value();
        if (v.is_null()) {
            // A null text literal becomes a null of the target type.
            n = std::make_unique<Literal>(Value::null(target));
            return true;
        }
        const std::string& s = v.as_string();
        Value r;
        if (target == ValueType::Date) {
            if (auto d = Date::parse(s)) r = Value(*d);
            // For a Date target, a text longer than ten characters that also parses as a datetime
            // becomes a DateTime, keeping its time of day.
            if (!r.is_null() && s.size() > 10)
                if (auto dt = DateTime::parse(s)) r = Value(*dt);
        } else if (target == ValueType::DateTime) {
            if (auto dt = DateTime::parse(s)) r = Value(*dt);
        } else if (target == ValueType::Time) {
            if (auto t = Time::parse(s)) r = Value(*t);
        } else {
            return true;
        }
        if (r.is_null()) {
            // A text that does not parse is a compile error naming the target type.
            fail_at(offset, "invalid " + std::string(type_name(target)) + " '" + s + "'");
            return false;
        }
        n = std::make_unique<Literal>(std::move(r));
        return true;
    }

    // Makes two operands comparable; false (with the error set) when they are not.
    bool check_comparable(NodePtr& a, NodePtr& b, std::string_view op, std::size_t offset) {
        // The date or time side decides the type: a text literal on the other side, in either
        // order, is read as that type before comparable checks the pair.
        if ((is_date_type(a->type()) || a->type() == ValueType::Time) && !coerce(b, a->type(), offset))
            return false;
        if ((is_date_type(b->type()) || b->type() == ValueType::Time) && !coerce(a, b->type(), offset))
            return false;
        if (!comparable(a->type(), b->type())) {
            mismatch(a->type(), op, b->type(), offset);
            return false;
        }
        return true;
    }

    std::nullptr_t mismatch(ValueType a, std::string_view op, ValueType b, std::size_t offset) {
        return fail_at(offset, "type mismatch: " + std::string(type_name(a)) + " " + std::string(op) + " " +
                                   std::string(type_name(b)));
    }

    // ---- grammar --------------------------------------------------------------------------------

    // Nesting is bounded so that no text can exhaust the stack.
    struct Depth {
        explicit Depth(Parser& p) : p_(p) { ++p_.depth_; }
        // The destructor keeps the depth balanced on every return path.
        ~Depth() { --p_.depth_; }
        Parser& p_;
    };
    // expr, not_ and unary each add one level, so one level of brackets costs three: 600 allows
    // about 200.
    static constexpr int kMaxDepth = 600;  // about 200 levels of brackets
    bool too_deep() {
        if (depth_ <= kMaxDepth) return false;
        fail_at(tok_, "expression nested too deeply");
        return true;
    }

    NodePtr expr() {
        const Depth d(*this);
        if (too_deep()) return nullptr;
        return or_();
    }

    // Lowest precedence. The left-associative loop folds as it goes, so "a or b or c" becomes (a
    // or b) or c.
    NodePtr or_() {
        NodePtr a = and_();
        while (a && at_kw("or")) {
            const std::size_t at = tok_.offset;
            advance();
            NodePtr b = and_();
            if (!b) return nullptr;
            // Both sides must be Boolean or Any.
            if (!logic_operands(*a, "or", *b, at)) return nullptr;
            const Node *pa = a.get(), *pb = b.get();
            a = fold(std::make_unique<Logic>(Logic::Or, std::move(a), std::move(b)), {pa, pb});
        }
        return a;
    }

    NodePtr and_() {
        NodePtr a = not_();
        while (a && at_kw("and")) {
            const std::size_t at = tok_.offset;
            advance();
            NodePtr b = not_();
            if (!b) return nullptr;
            if (!logic_operands(*a, "and", *b, at)) return nullptr;
            const Node *pa = a.get(), *pb = b.get();
            a = fold(std::make_unique<Logic>(Logic::And, std::move(a), std::move(b)), {pa, pb});
        }
        return a;
    }

    bool logic_operands(const Node& a, std::string_view op, const Node& b, std::size_t at) {
        const auto ok = [](ValueType t) { return t == ValueType::Boolean || t == ValueType::Any; };
        if (ok(a.type()) && ok(b.type())) return true;
        mismatch(a.type(), op, b.type(), at);
        return false;
    }

    // not binds looser than comparisons, so "not a = b" means not (a = b). Repeated "not" recurses
    // and is bounded by Depth.
    NodePtr not_() {
        const Depth depth(*this);
        if (too_deep()) return nullptr;
        if (at_kw("not")) {
            const std::size_t at = tok_.offset;
            advance();
            NodePtr a = not_();
            if (!a) return nullptr;
            if (a->type() != ValueType::Boolean && a->type() != ValueType::Any)
                return fail_at(at, "type mismatch: not " + std::string(type_name(a->type())));
            const Node* pa = a.get();
            return fold(std::make_unique<Not>(std::move(a)), {pa});
        }
        return compare();
    }

    NodePtr compare() {
        NodePtr a = sum();
        if (!a) return nullptr;
        // The operator's offset is captured for type errors.
        const std::size_t at = tok_.offset;
        static const std::pair<std::string_view, CmpOp> ops[] = {{"=", CmpOp::Eq},  {"<>", CmpOp::Ne},
                                                                 {"<", CmpOp::Lt},  {">", CmpOp::Gt},
                                                                 {"<=", CmpOp::Le}, {">=", CmpOp::Ge}};
        // Only one comparison is built per level. A following operator is left unconsumed for the
        // enclosing rule to report.
        for (const auto& [text, op] : ops) {
            if (at_op(text)) {
                advance();
                NodePtr b = sum();
                if (!b || !check_comparable(a, b, text, at)) return nullptr;
                const Node *pa = a.get(), *pb = b.get();
                return fold(std::make_unique<Comparison>(op, std::move(a), std::move(b)), {pa, pb});
            }
        }
        bool negated = false;
        if (at_kw("not")) {
            negated = true;
            advance();
            // A "not" after an operand must introduce "not like" or "not in".
            if (!at_kw("like") && !at_kw("in")) return unexpected("\"like\" or \"in\"");
        }
        if (accept_kw("like")) {
            NodePtr b = sum();
            if (!b) return nullptr;
            // Both the text and the pattern must be String or Any.
            const auto text_ok = [](ValueType t) { return t == ValueType::String || t == ValueType::Any; };
            if (!text_ok(a->type()) || !text_ok(b->type()))
                return mismatch(a->type(), negated ? "not like" : "like", b->type(), at);
            const Node *pa = a.get(), *pb = b.get();
            return fold(std::make_unique<Like>(std::move(a), std::move(b), negated), {pa, pb});
        }
        if (accept_kw("in")) {
            if (!expect_op("(")) return nullptr;
            std::vector<NodePtr> list;
            // all_literal covers the subject and every item. Because the list is a vector, In is
            // folded through a dummy literal operand.
            bool all_literal = a->is_literal();
            do {
                const std::size_t item_at = tok_.offset;
                NodePtr e = expr();
                // Each item is checked against the subject. Either side may have a text literal
                // converted to the other side's date or time type.
                if (!e || !check_comparable(a, e, negated ? "not in" : "in", item_at)) return nullptr;
                all_literal = all_literal && e->is_literal();
                list.push_back(std::move(e));
            } while (accept_op(","));
            if (!expect_op(")")) return nullptr;
            NodePtr n = std::make_unique<In>(std::move(a), std::move(list), negated);
            if (all_literal) {
                static const Literal dummy{Value()};
                return fold(std::move(n), {&dummy});
            }
            return n;
        }
        return a;
    }

    NodePtr sum() {
        NodePtr a = product();
        // Left-associative, so "a - b - c" is (a - b) - c.
        while (a && (at_op("+") || at_op("-"))) {
            const std::string op = tok_.text;
            const std::size_t at = tok_.offset;
            advance();
            NodePtr b = product();
            if (!b) return nullptr;
            a = arithmetic(op == "+" ? Arith::Add : Arith::Sub, op, std::move(a), std::move(b), at);
        }
        return a;
    }

    NodePtr product() {
        NodePtr a = unary();
        while (a && (at_op("*") || at_op("/"))) {
            const std::string op = tok_.text;
            const std::size_t at = tok_.offset;
            advance();
            NodePtr b = unary();
            if (!b) return nullptr;
            a = arithmetic(op == "*" ? Arith::Mul : Arith::Div, op, std::move(a), std::move(b), at);
        }
        return a;
    }

    NodePtr arithmetic(Arith op, std::string_view text, NodePtr a, NodePtr b, std::size_t at) {
        const ValueType ta = a->type(), tb = b->type();
        ValueType t;
        // "+" with a String on either side is concatenation typed String, even when the other side
        // is a number. A Blob operand is rejected.
        if (op == Arith::Add && (ta == ValueType::String || tb == ValueType::String)) {
            if (ta == ValueType::Blob || tb == ValueType::Blob) return mismatch(ta, text, tb, at);
            t = ValueType::String;
        } else if (number_or_any(ta) && number_or_any(tb)) {
            t = numeric_result(ta, tb);
            // Dividing two whole numbers is typed Decimal, not Long.
            if (op == Arith::Div && t != ValueType::Double && t != ValueType::Any) t = ValueType::Decimal;
        } else {
            return mismatch(ta, text, tb, at);
        }
        const Node *pa = a.get(), *pb = b.get();
        return fold(std::make_unique<Arithmetic>(op, std::move(a), std::move(b), t), {pa, pb});
    }

    NodePtr unary() {
        const Depth depth(*this);
        if (too_deep()) return nullptr;
        // Unary signs sit above power, so "-2^2" parses as -(2^2).
        if (at_op("-") || at_op("+")) {
            const bool minus = tok_.text == "-";
            const std::size_t at = tok_.offset;
            advance();
            NodePtr a = unary();
            if (!a) return nullptr;
            if (!number_or_any(a->type()))
                return fail_at(at, "type mismatch: " + std::string(minus ? "-" : "+") +
                                       std::string(type_name(a->type())));
            // Unary plus only checks the type and returns the operand itself.
            if (!minus) return a;
            const Node* pa = a.get();
            return fold(std::make_unique<Negate>(std::move(a)), {pa});
        }
        return power();
    }

    NodePtr power() {
        NodePtr a = primary();
        // Left-associative, so 2^3^2 is (2^3)^2.
        while (a && at_op("^")) {
            const std::size_t at = tok_.offset;
            advance();
            // The exponent may carry its own sign: 2^-1.
            int sign = 1;
            // Signs after "^" are collected, and an odd number of minus signs negates the
            // exponent: "2^--1" is 2^1.
            while (at_op("-") || at_op("+")) {
                if (tok_.text == "-") sign = -sign;
                advance();
            }
            NodePtr b = primary();
            if (!b) return nullptr;
            if (sign < 0) {
                if (!number_or_any(b->type()))
                    return fail_at(at, "type mismatch: -" + std::string(type_name(b->type())));
                const Node* pb = b.get();
                b = fold(std::make_unique<Negate>(std::move(b)), {pb});
            }
            a = arithmetic(Arith::Pow, "^", std::move(a), std::move(b), at);
        }
        return a;
    }

    NodePtr primary() {
        if (failed_) return nullptr;
        // The token is copied because advance overwrites tok_.
        const Token t = tok_;
        switch (t.kind) {
            case Token::Number: {
                advance();
                return number_literal(t);
            }
            case Token::String: advance(); return std::make_unique<Literal>(Value(t.text));
            case Token::ColumnNumber: {
                advance();
                int n = 0;
                // Texts longer than six digits are rejected before stoi, which keeps the number
                // within int range.
                if (t.text.size() > 6) return fail_at(t, "unknown column #" + t.text);
                n = std::stoi(t.text);
                const NameInfo info = schema_.resolve_number(n);
                if (info.kind != NameInfo::Kind::Column) return fail_at(t, "unknown column #" + t.text);
                return std::make_unique<ColumnRef>(info.column, info.type);
            }
            case Token::Op:
                if (t.text == "(") {
                    advance();
                    NodePtr e = expr();
                    if (!e || !expect_op(")")) return nullptr;
                    return e;
                }
                return unexpected();
            case Token::Name: {
                const std::string lname = ascii_lower(t.text);
                advance();
                // A name directly followed by "(" is treated as a call before the keyword check.
                if (at_op("(")) return call(t, lname);
                if (is_keyword(lname)) {
                    // tok_ is set back to the keyword so that unexpected names it in the message.
                    tok_ = t;
                    return unexpected();
                }
                return name(t);
            }
            case Token::End: return unexpected();
            case Token::Error: return nullptr;
        }
        return nullptr;
    }

    NodePtr number_literal(const Token& t) {
        // A plain run of digits that is at most ten long and fits in int32 becomes a 32-bit value:
        // "2147483647" does, "2147483648" does not. Longer runs, and texts with '.', 'e' or 'E',
        // go to Decimal::parse, and a failure there is "invalid number".
        if (t.text.find_first_of(".eE") == std::string::npos && t.text.size() <= 10) {
            const long long v = std::stoll(t.text);
            if (v <= std::numeric_limits<std::int32_t>::max())
                return std::make_unique<Literal>(Value(static_cast<std::int32_t>(v)));
        }
        const auto d = Decimal::parse(t.text);
        if (!d) return fail_at(t, "invalid number");
        return std::make_unique<Literal>(Value(*d));
    }

    NodePtr name(const Token& t) {
        const NameInfo info = schema_.resolve(t.text);
        switch (info.kind) {
            case NameInfo::Kind::Column: return std::make_unique<ColumnRef>(info.column, info.type);
            case NameInfo::Kind::Computed: {
                const std::string lname = ascii_lower(t.text);
                // computing_ holds the lowercased names of the computed fields being compiled.
                // Reaching one of them again is a cycle, for example a field whose expression
                // names itself.
                if (std::find(computing_.begin(), computing_.end(), lname) != computing_.end())
                    return fail_at(t, "cyclic reference to computed field \"" + t.text + "\"");
                computing_.push_back(lname);
                // The inner parser shares the schema and the cycle stack but has its own depth
                // count and error. Its message is wrapped and reported at the outer token's
                // position.
                Parser inner(info.expression, schema_, computing_);
                NodePtr n = inner.parse_all();
                computing_.pop_back();
                if (!n) return fail_at(t, "computed field \"" + t.text + "\": " + inner.error().message);
                return n;
            }
            case NameInfo::Kind::Unknown: break;
        }
        return fail_at(t, "unknown name \"" + t.text + "\"");
    }

    // ---- calls ----------------------------------------------------------------------------------

    NodePtr call(const Token& t, const std::string& lname) {
        // if, case and the aggregates have their own syntax and are recognised before the function
        // table.
        if (lname == "if") return if_call(t);
        if (lname == "case") return case_call();
        if (lname == "sum" || lname == "count" || lname == "max" || lname == "min" || lname == "avg")
            return aggregate(lname);
        const auto entries = find_functions(lname);
        if (entries.empty()) return fail_at(t, "unknown function \"" + t.text + "\"");
        advance();  // "("
        std::vector<NodePtr> args;
        std::vector<std::size_t> offsets;
        // Arguments are read as column names when the first entry's kinds are exactly "C".
        const bool column_arg = entries.front().kinds == "C";
        if (!at_op(")")) {
            do {
                offsets.push_back(tok_.offset);
                NodePtr a = column_arg ? column_argument() : expr();
                if (!a) return nullptr;
                args.push_back(std::move(a));
            } while (accept_op(","));
        }
        if (!expect_op(")")) return nullptr;
        const Function* fn = nullptr;
        // Picks the entry whose arity range holds the argument count; when several do, the last
        // one wins.
        for (const Function& e : entries)
            if (static_cast<int>(args.size()) >= e.min_args && static_cast<int>(args.size()) <= e.max_args)
                fn = &e;
        if (!fn) return fail_at(t, arity_message(t.text, entries));
        // Only pure functions are folded, and only when every argument, after conversion, is a
        // literal.
        bool literal_args = fn->pure;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const char k = fn->kinds[i];
            if (k == 'D' && !coerce(args[i], ValueType::Date, offsets[i])) return nullptr;
            if (k == 'T' && !coerce(args[i], ValueType::Time, offsets[i])) return nullptr;
            if (!kind_accepts(k, args[i]->type()))
                return fail_at(offsets[i], "argument " + std::to_string(i + 1) + " of \"" + lname +
                                               "\" must be " + std::string(kind_word(k)));
            literal_args = literal_args && args[i]->is_literal();
        }
        ValueType type = fn->result;
        // Some functions take their result type from one argument instead of a fixed type.
        if (fn->result_from_arg >= 0) type = args[static_cast<std::size_t>(fn->result_from_arg)]->type();
        NodePtr n = std::make_unique<Call>(*fn, std::move(args), type);
        if (literal_args) {
            static const Literal dummy{Value()};
            return fold(std::move(n), {&dummy});
        }
        return n;
    }

    // For entries 1..1 and 2..3 the message reads "takes 1 or 2 to 3 arguments". For three entries
    // 0, 1 and 2 it reads "takes 0, 1 or 2 arguments".
    static std::string arity_message(const std::string& name, std::span<const Function> entries) {
        std::string counts;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Function& e = entries[i];
            if (i > 0) counts += i + 1 == entries.size() ? " or " : ", ";
            counts += std::to_string(e.min_args);
            if (e.max_args != e.min_args) counts += " to " + std::to_string(e.max_args);
        }
        // The singular is used only for a single entry taking exactly one argument.
        const bool one = entries.size() == 1 && entries[0].max_args == 1 && entries[0].min_args == 1;
        return "function \"" + name + "\" takes " + counts + (one ? " argument" : " arguments");
    }

    // The column named as an argument (lookupdisplay): its number as a literal.
    NodePtr column_argument() {
        const Token t = tok_;
        NameInfo info;
        if (t.kind == Token::Name)
            info = schema_.resolve(t.text);
        else if (t.kind == Token::ColumnNumber && t.text.size() <= 6)
            info = schema_.resolve_number(std::stoi(t.text));
        if (info.kind != NameInfo::Kind::Column)
            return fail_at(t, "argument 1 of \"lookupdisplay\" must be a column");
        advance();
        // The function receives the bound column's number as a 32-bit literal, not the column's
        // item.
        return std::make_unique<Literal>(Value(static_cast<std::int32_t>(info.column)));
    }

    NodePtr if_call(const Token& t) {
        advance();  // "("
        const std::size_t cond_at = tok_.offset;
        NodePtr c = expr();
        if (!c || !expect_op(",")) return nullptr;
        if (c->type() != ValueType::Boolean && c->type() != ValueType::Any)
            return fail_at(cond_at, "argument 1 of \"if\" must be a condition");
        NodePtr a = expr();
        if (!a || !expect_op(",")) return nullptr;
        NodePtr b = expr();
        if (!b || !expect_op(")")) return nullptr;
        const auto type = unify(a->type(), b->type());
        if (!type)
            return fail_at(t, "type mismatch: if(" + std::string(type_name(a->type())) + ", " +
                                  std::string(type_name(b->type())) + ")");
        const Node *pc = c.get(), *pa = a.get(), *pb = b.get();
        // Folded only when the condition and both branches are literals.
        return fold(std::make_unique<If>(std::move(c), std::move(a), std::move(b), *type), {pc, pa, pb});
    }

    NodePtr case_call() {
        advance();  // "("
        NodePtr subject = expr();
        if (!subject) return nullptr;
        std::vector<Case::When> whens;
        // The result type starts as Any and is unified with each result in turn.
        std::optional<ValueType> type = ValueType::Any;
        while (at_kw("when")) {
            advance();
            Case::When w;
            do {
                Case::Choice c;
                const std::size_t at = tok_.offset;
                // There are three choice forms, "is <op> x", "x" and "x to y", and one when may
                // list several separated by commas.
                if (accept_kw("is")) {
                    static const std::pair<std::string_view, CmpOp> ops[] = {
                        {"=", CmpOp::Eq}, {"<>", CmpOp::Ne}, {"<", CmpOp::Lt},
                        {">", CmpOp::Gt}, {"<=", CmpOp::Le}, {">=", CmpOp::Ge}};
                    bool found = false;
                    for (const auto& [text, op] : ops)
                        if (accept_op(text)) {
                            c.op = op;
                            found = true;
                            break;
                        }
                    if (!found) return unexpected("a comparison");
                    c.kind = Case::Choice::Is;
                    c.a = sum();
                    // Choices are parsed at sum level, so they cannot hold comparisons or logic
                    // without brackets.
                    if (!c.a || !check_comparable(subject, c.a, "is", at)) return nullptr;
                } else {
                    c.a = sum();
                    if (!c.a || !check_comparable(subject, c.a, "when", at)) return nullptr;
                    if (accept_kw("to")) {
                        const std::size_t to_at = tok_.offset;
                        c.kind = Case::Choice::Range;
                        c.b = sum();
                        if (!c.b || !check_comparable(subject, c.b, "to", to_at)) return nullptr;
                    }
                }
                w.choices.push_back(std::move(c));
            } while (accept_op(","));
            if (!accept_kw("then")) return unexpected("\"then\"");
            const std::size_t result_at = tok_.offset;
            w.result = expr();
            if (!w.result) return nullptr;
            type = unify(*type, w.result->type());
            if (!type) return fail_at(result_at, "type mismatch: case results differ");
            whens.push_back(std::move(w));
        }
        // At least one when is required.
        if (whens.empty()) return unexpected("\"when\"");
        NodePtr otherwise;
        if (accept_kw("else")) {
            const std::size_t at = tok_.offset;
            otherwise = expr();
            if (!otherwise) return nullptr;
            type = unify(*type, otherwise->type());
            if (!type) return fail_at(at, "type mismatch: case results differ");
        }
        if (!expect_op(")")) return nullptr;
        // A Case is never folded, even when all its parts are literals.
        return std::make_unique<Case>(std::move(subject), std::move(whens), std::move(otherwise), *type);
    }

    NodePtr aggregate(const std::string& lname) {
        advance();  // "("
        const std::size_t arg_at = tok_.offset;
        NodePtr arg = expr();
        if (!arg) return nullptr;
        int group = 0;
        if (accept_kw("for")) {
            // "for all" is the same as having no clause: group 0.
            if (accept_kw("all")) {
                group = 0;
            } else if (accept_kw("group")) {
                // The group number must be plain digits, at most four of them, with no sign or
                // decimal point.
                if (tok_.kind != Token::Number ||
                    tok_.text.find_first_not_of("0123456789") != std::string::npos || tok_.text.size() > 4)
                    return unexpected("a group number");
                group = std::stoi(tok_.text);
                const int groups = schema_.group_count();
                // A negative group count from the schema skips the upper-bound check.
                if (group < 1 || (groups >= 0 && group > groups))
                    return fail_at(tok_, "no group " + tok_.text);
                advance();
            } else {
                return unexpected("\"all\" or \"group\"");
            }
        }
        if (!expect_op(")")) return nullptr;
        AggKind k = AggKind::Sum;
        ValueType type = arg->type();
        if (lname == "sum" || lname == "avg") {
            if (!number_or_any(arg->type()))
                return fail_at(arg_at, "argument 1 of \"" + lname + "\" must be a number");
            k = lname == "sum" ? AggKind::Sum : AggKind::Avg;
            // avg is typed Decimal unless its argument is Double or Any. count is Long, and max
            // and min keep the argument's type.
            if (k == AggKind::Avg && type != ValueType::Double && type != ValueType::Any)
                type = ValueType::Decimal;
        } else if (lname == "count") {
            k = AggKind::Count;
            type = ValueType::Long;
        } else {
            k = lname == "max" ? AggKind::Max : AggKind::Min;
        }
        // Aggregates read rows and are never folded.
        return std::make_unique<Aggregate>(k, std::move(arg), group, type);
    }

    std::string_view src_;
    Lexer lex_;
    const Schema& schema_;
    // Shared with nested parsers for computed fields, so cycles are found across them.
    std::vector<std::string>& computing_;
    Token tok_;
    int depth_ = 0;
    bool failed_ = false;
    ExprError error_;
};

}  // namespace

// Each compile starts with an empty cycle stack. error is written only on failure, when the result
// is null.
NodePtr compile_tree(std::string_view text, const Schema& schema, ExprError& error) {
    std::vector<std::string> computing;
    Parser p(text, schema, computing);
    NodePtr n = p.parse_all();
    if (!n) error = p.error();
    return n;
}

}  // namespace rt::dw::detail

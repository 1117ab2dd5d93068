// Compiled expression trees: one node class per kind. Internal to the expression library.
//
// A node evaluates to a reference: to a context item (columns), to its own constant (literals),
// to a child's result (if, case) or to its own result slot. The slot makes evaluation free of
// allocations for numbers, dates and short texts, and it is why one tree is evaluated by one
// thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/dw/expr/expression.h"

namespace rt::dw::detail {

struct Frame {
    const EvalContext& ctx;
    long row;
    bool has_row;  // row is one of 1..row_count(): items may be read
};

class Node {
public:
    explicit Node(ValueType t) : type_(t) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual const Value& eval(const Frame& f) const = 0;
    // The node as a condition; the default reads a boolean result of eval().
    virtual Tri truth(const Frame& f) const;
    // True for a literal (constant subtrees are folded into literals when compiling).
    virtual bool is_literal() const { return false; }

    ValueType type() const { return type_; }

protected:
    ValueType type_;
    mutable Value slot_;
};

using NodePtr = std::unique_ptr<Node>;

inline Value truth_value(Tri t) {
    return t == Tri::Null ? Value::null(ValueType::Boolean) : Value(t == Tri::True);
}

bool is_number_type(ValueType t);
bool is_date_type(ValueType t);  // Date or DateTime

// ---- leaves --------------------------------------------------------------------------------------

class Literal final : public Node {
public:
    explicit Literal(Value v) : Node(v.type()), v_(std::move(v)) {}
    const Value& eval(const Frame&) const override { return v_; }
    bool is_literal() const override { return true; }
    const Value& value() const { return v_; }

private:
    Value v_;
};

// An item of the row; null outside the rows (a header evaluated without rows).
class ColumnRef final : public Node {
public:
    ColumnRef(int column, ValueType t) : Node(t), column_(column), none_(Value::null(t)) {}
    const Value& eval(const Frame& f) const override {
        return f.has_row ? f.ctx.item_at(f.row, column_, slot_) : none_;
    }
    int column() const { return column_; }

private:
    int column_;
    Value none_;
};

// ---- operators -----------------------------------------------------------------------------------

enum class Arith { Add, Sub, Mul, Div, Pow };

class Arithmetic final : public Node {
public:
    Arithmetic(Arith op, NodePtr a, NodePtr b, ValueType t);
    const Value& eval(const Frame& f) const override;

private:
    Arith op_;
    NodePtr a_, b_;
};

class Negate final : public Node {
public:
    explicit Negate(NodePtr a);
    const Value& eval(const Frame& f) const override;

private:
    NodePtr a_;
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

class Comparison final : public Node {
public:
    Comparison(CmpOp op, NodePtr a, NodePtr b);
    const Value& eval(const Frame& f) const override;
    Tri truth(const Frame& f) const override;

private:
    CmpOp op_;
    NodePtr a_, b_;
};

class Logic final : public Node {
public:
    enum Kind { And, Or };
    Logic(Kind k, NodePtr a, NodePtr b);
    const Value& eval(const Frame& f) const override;
    Tri truth(const Frame& f) const override;

private:
    Kind k_;
    NodePtr a_, b_;
};

class Not final : public Node {
public:
    explicit Not(NodePtr a);
    const Value& eval(const Frame& f) const override;
    Tri truth(const Frame& f) const override;

private:
    NodePtr a_;
};

// "%" matches any run of characters, "_" exactly one character; the rest matches itself.
class LikePattern {
public:
    explicit LikePattern(std::string pattern);
    bool matches(std::string_view text) const;

private:
    enum class Shape { Exact, Prefix, Suffix, Contains, General };
    Shape shape_;
    std::string pattern_, core_;
};

class Like final : public Node {
public:
    Like(NodePtr text, NodePtr pattern, bool negated);
    const Value& eval(const Frame& f) const override;
    Tri truth(const Frame& f) const override;

private:
    NodePtr text_, pattern_;
    std::unique_ptr<LikePattern> fixed_;  // when the pattern is a literal
    bool negated_;
};

class In final : public Node {
public:
    In(NodePtr a, std::vector<NodePtr> list, bool negated);
    const Value& eval(const Frame& f) const override;
    Tri truth(const Frame& f) const override;

private:
    NodePtr a_;
    std::vector<NodePtr> list_;
    bool negated_;
};

// ---- choice --------------------------------------------------------------------------------------

class If final : public Node {
public:
    If(NodePtr c, NodePtr a, NodePtr b, ValueType t);
    const Value& eval(const Frame& f) const override;

private:
    NodePtr c_, a_, b_;
};

class Case final : public Node {
public:
    struct Choice {
        enum Kind { Equal, Range, Is } kind = Equal;
        CmpOp op = CmpOp::Eq;  // Is
        NodePtr a, b;          // b: upper end of a Range
    };
    struct When {
        std::vector<Choice> choices;
        NodePtr result;
    };
    Case(NodePtr subject, std::vector<When> whens, NodePtr otherwise, ValueType t);
    const Value& eval(const Frame& f) const override;

private:
    NodePtr subject_;
    std::vector<When> whens_;
    NodePtr else_;
};

// ---- functions and aggregates --------------------------------------------------------------------

struct Function;

class Call final : public Node {
public:
    Call(const Function& fn, std::vector<NodePtr> args, ValueType t);
    const Value& eval(const Frame& f) const override;

private:
    const Function& fn_;
    std::vector<NodePtr> args_;
};

enum class AggKind { Sum, Count, Max, Min, Avg };

class Aggregate final : public Node {
public:
    Aggregate(AggKind k, NodePtr arg, int group, ValueType t);
    const Value& eval(const Frame& f) const override;

private:
    Value compute(const EvalContext& ctx, RowRange r) const;

    AggKind k_;
    NodePtr arg_;
    int group_;  // 0: all rows
    // Last result, valid while the context reports the same generation and range.
    mutable const EvalContext* cached_ctx_ = nullptr;
    mutable std::uint64_t cached_gen_ = 0;
    mutable RowRange cached_range_{0, -1};
    mutable bool cached_ = false;
};

// Everything a compiled expression owns.
struct Program {
    std::string text;
    NodePtr root;
    static Expression make(std::shared_ptr<Program> p) { return Expression(std::move(p)); }
};

}  // namespace rt::dw::detail

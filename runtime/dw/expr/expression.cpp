/*
 * Implements the compiled-expression handle and the default answers of EvalContext. compile() has
 * detail::compile_tree build a node tree, then wraps it with its source text in a shared Program.
 * evaluate(), test() and find() walk that root through a Frame holding the context, the row and
 * whether the row lies in 1..row_count().
 */
#include "runtime/dw/expr/expression.h"

#include <algorithm>

#include "runtime/dw/expr/node.h"

namespace rt::dw {

namespace detail {
NodePtr compile_tree(std::string_view text, const Schema& schema, ExprError& error);
}

// Both arguments are ignored and the whole buffer is answered, so by default a "for group n"
// aggregate covers every row.
RowRange EvalContext::group_range(int, long) const {
    return RowRange{1, row_count()};
}

std::string EvalContext::describe(std::string_view) const {
    return "!";
}

Value EvalContext::lookup_display(int column, long row) const {
    return Value(item(row, column).to_string());
}

std::string ExprError::text() const {
    // With no position (0 or less) only the message is shown; position 7 gives "message at
    // position 7".
    if (position <= 0) return message;
    return message + " at position " + std::to_string(position);
}

Expression::Compiled Expression::compile(std::string_view text, const Schema& schema) {
    ExprError error;
    detail::NodePtr root = detail::compile_tree(text, schema, error);
    // A null tree means compile_tree filled `error`, which becomes the failed Compiled.
    if (!root) return error;
    auto p = std::make_shared<detail::Program>();
    p->text = std::string(text);
    p->root = std::move(root);
    return detail::Program::make(std::move(p));
}

const std::string& Expression::text() const {
    return p_->text;
}

ValueType Expression::type() const {
    return p_->root->type();
}

int Expression::column() const {
    // Only a root that is itself a ColumnRef counts; a column inside any larger expression gives
    // 0.
    const auto* c = dynamic_cast<const detail::ColumnRef*>(p_->root.get());
    return c ? c->column() : 0;
}

Value Expression::evaluate(const EvalContext& ctx, long row) const {
    // The in-range flag tells the nodes whether they may ask the context for this row's items.
    return p_->root->eval(detail::Frame{ctx, row, row >= 1 && row <= ctx.row_count()});
}

Tri Expression::test(const EvalContext& ctx, long row) const {
    return p_->root->truth(detail::Frame{ctx, row, row >= 1 && row <= ctx.row_count()});
}

long Expression::find(const EvalContext& ctx, long start, long end) const {
    const long n = ctx.row_count();
    // With no rows there is nothing to scan, and no node is evaluated.
    if (n <= 0) return 0;
    // Both ends are clamped before the direction is chosen. With n = 10, find(ctx, 0, 50) scans
    // 1..10, and find(ctx, 50, 0) scans 10 down to 1.
    start = std::clamp(start, 1L, n);
    end = std::clamp(end, 1L, n);
    const detail::Node& root = *p_->root;
    if (start <= end) {
        for (long r = start; r <= end; ++r)
            if (root.truth(detail::Frame{ctx, r, true}) == Tri::True) return r;
    } else {
        for (long r = start; r >= end; --r)
            if (root.truth(detail::Frame{ctx, r, true}) == Tri::True) return r;
    }
    return 0;
}

}  // namespace rt::dw

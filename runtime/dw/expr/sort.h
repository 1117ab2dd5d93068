// Sort criteria: "item_no A, qty D", "#2 D", or any expression followed by A or D (ascending when
// left out). The order is stable, nulls first when ascending (last when descending), numbers by
// value, texts by byte order, dates by time.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/dw/expr/expression.h"

namespace rt::dw {

// Sort order of two values: nulls before everything, then by compare(); values that do not
// compare (different kinds) are equal. Negative, 0 or positive.
int sort_compare(const Value& a, const Value& b);

class SortKeys {
public:
    struct Key {
        Expression expression;
        bool ascending = true;
        int column = 0;  // the column number when the key is a plain column, else 0
    };
    class Parsed;
    // An empty or blank text gives criteria without keys (no sorting).
    static Parsed parse(std::string_view text, const Schema& schema);

    const std::vector<Key>& keys() const { return keys_; }
    bool empty() const { return keys_.empty(); }
    // The criteria as a text: each key's expression as written, a blank and "A" or "D",
    // keys separated by ", " ("item_no A, qty D").
    std::string text() const;

    // The given rows (1-based numbers of the context's primary buffer) in sorted order.
    std::vector<long> order(const EvalContext& ctx, std::span<const long> rows) const;
    // Rows 1..row_count() in sorted order.
    std::vector<long> order(const EvalContext& ctx) const;
    // Negative when row a sorts before row b, 0 when they tie.
    int compare_rows(const EvalContext& ctx, long a, long b) const;

private:
    std::vector<Key> keys_;
};

class SortKeys::Parsed {
public:
    Parsed(SortKeys s) : v_(std::move(s)) {}
    Parsed(ExprError e) : v_(std::move(e)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const SortKeys& keys() const { return std::get<0>(v_); }
    const SortKeys& operator*() const { return std::get<0>(v_); }
    const SortKeys* operator->() const { return &std::get<0>(v_); }
    const ExprError& error() const { return std::get<1>(v_); }

private:
    std::variant<SortKeys, ExprError> v_;
};

}  // namespace rt::dw

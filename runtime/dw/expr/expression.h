// DataWindow expressions: filters, finds, sort keys, computed fields, property expressions and the
// page texts of printed reports. A text is compiled once against a definition (its columns and
// computed fields) and evaluated per row against a context.
//
// Grammar (keywords and names are case-insensitive):
//
//   expr     := or
//   or       := and { "or" and }
//   and      := not { "and" not }
//   not      := "not" not | compare
//   compare  := sum [ ("=" | "<>" | "<" | ">" | "<=" | ">=") sum
//                    | ["not"] "like" sum
//                    | ["not"] "in" "(" expr { "," expr } ")" ]
//   sum      := product { ("+" | "-") product }
//   product  := unary { ("*" | "/") unary }
//   unary    := ("-" | "+") unary | power
//   power    := primary { "^" ("-" | "+")* primary }          -2^2 is -(2^2)
//   primary  := number | string | name | "#" digits | "(" expr ")"
//             | name "(" [ expr { "," expr } ] ")"
//             | "case" "(" expr { "when" choice { "," choice } "then" expr } [ "else" expr ] ")"
//             | aggregate "(" expr [ "for" ( "all" | "group" digits ) ] ")"
//   choice   := sum [ "to" sum ] | "is" ("=" | "<>" | "<" | ">" | "<=" | ">=") sum
//
// Strings are quoted with ' or "; inside them ~ escapes the next character (~' ~" ~~, and ~n ~t ~r
// for newline, tab and carriage return). A name is a column or a computed field of the definition;
// "#n" is column number n. A computed field is compiled into the expression that names it.
//
// Types are checked when compiling: comparing a number with a string, adding a date to a number,
// "and" on a number and the like are compile errors. A quoted text compared with a date, datetime
// or time, or passed where a date is expected, is read as that type when compiling (an unreadable
// one is an error). "+" with a string on either side joins texts, the other side in its default
// text form ('第 ' + page() gives "第 2").
//
// Null rules: arithmetic, concatenation and functions with a null argument give null (isnull,
// if, case and the aggregates excepted); a comparison with a null is neither true nor false;
// "and"/"or"/"not" are three-valued (false and null is false, true or null is true). A filter keeps
// and a find matches only rows whose expression is true.
//
// Functions:
//   rows and pages   getrow() currentrow() rowcount() page() pagecount()
//   clock            today() (a date)  now() (a time of day)
//   choice           if(c, a, b)  case(...)  isnull(x)
//   conversion       string(x [, format])  number(x) (double)  integer(x) (16-bit)  long(x)
//                    dec(x)  date(x) | date(y, m, d)  datetime(x) | datetime(date, time)
//                    isnumber(s)  isdate(s)
//                    (text that is no number or date converts as the script's conversions do:
//                    to 0, resp. 1900-01-01)
//   dates            year(d) month(d) day(d) daysafter(d1, d2) relativedate(d, n)
//   numbers          abs(x) round(x, n) truncate(x, n) mod(x, y) rgb(r, g, b)
//   text             lower(s) upper(s) trim(s) ltrim(s) rtrim(s) len(s) left(s, n) right(s, n)
//                    mid(s, start [, n]) pos(s, sub [, start]) fill(s, n)      (characters, not bytes)
//   definition       describe(text) lookupdisplay(column)
//   aggregates       sum count max min avg, over "for all" (the default) or "for group n";
//                    nulls are skipped; count gives 0 and the others null when no value is left.
//
// Errors: compile() reports an error with a 1-based character position (an unknown name, an
// unbalanced bracket, a type mismatch, nesting deeper than about 200 brackets); evaluation never
// throws and never fails: what cannot be computed is null.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/dw/syntax/text.h"  // escape_text: how outside text goes into a quoted string
#include "runtime/value/value.h"

namespace rt::dw {

// What a definition tells the compiler about a name.
struct NameInfo {
    enum class Kind { Unknown, Column, Computed };
    Kind kind = Kind::Unknown;
    int column = 0;                   // Column: the number passed back to EvalContext::item()
    ValueType type = ValueType::Any;  // Column: the column's value type
    std::string expression;           // Computed: the computed field's expression text
};

// The compile-time view of a definition. Names are looked up case-insensitively by the implementer.
class Schema {
public:
    virtual ~Schema() = default;
    virtual NameInfo resolve(std::string_view name) const = 0;
    // "#n": column number n (1-based); Unknown when there is no such column.
    virtual NameInfo resolve_number(int n) const = 0;
    // Group levels the definition has, for "for group n"; -1 when not known (not checked).
    virtual int group_count() const { return -1; }
};

// Rows first..last (1-based, inclusive) of the primary buffer.
struct RowRange {
    long first = 1, last = 0;
};

// The run-time view: the primary buffer of a DataWindow in its current order, plus what the
// functions of the language ask. Rows are 1-based; item() and lookup_display() are asked only for
// rows 1..row_count() (evaluating another row, such as 0 for a header without rows, reads nulls).
// The reference returned by item() must stay valid while an evaluation runs.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual long row_count() const = 0;
    virtual const Value& item(long row, int column) const = 0;
    // The item for one use by the evaluator: a context that keeps its items packed unpacks it into
    // `scratch` and returns that; others hand out item() itself.
    virtual const Value& item_at(long row, int column, Value& scratch) const {
        (void)scratch;
        return item(row, column);
    }
    virtual long current_row() const { return 0; }
    virtual long page() const { return 1; }
    virtual long page_count() const { return 1; }
    // The rows of the group of level `level` (1 = outermost) that holds `row`; all rows by default.
    // Asked only for rows 1..row_count(); an aggregate evaluated for another row covers all rows.
    virtual RowRange group_range(int level, long row) const;
    // Describe of the DataWindow: "!" for what it does not know.
    virtual std::string describe(std::string_view request) const;
    // Display value of a code-table or drop-down column; the item's default text by default.
    virtual Value lookup_display(int column, long row) const;
    // A counter that changes whenever rows, items or groups change (and is not reused by another
    // context at the same address). When given, aggregate results are cached between evaluations
    // of the same expression; nullopt disables the cache.
    virtual std::optional<std::uint64_t> generation() const { return std::nullopt; }
};

struct ExprError {
    int position = 0;  // 1-based character position in the text; 0 when there is none
    std::string message;
    std::string text() const;  // "message at position n"
};

namespace detail {
struct Program;
}

// A compiled expression. Copies share the compiled tree; one expression is evaluated by one
// thread at a time.
class Expression {
public:
    class Compiled;
    static Compiled compile(std::string_view text, const Schema& schema);

    const std::string& text() const;
    // The type the expression yields (Any when it depends on the row, e.g. a null literal).
    ValueType type() const;
    // The column number when the expression is a plain column (a name or "#n"), else 0.
    int column() const;

    Value evaluate(const EvalContext& ctx, long row) const;
    // Truth of a condition: True only when the value is a true boolean.
    Tri test(const EvalContext& ctx, long row) const;
    // First row from `start` to `end` (inclusive, backwards when start > end) where test() is
    // True; 0 when none. Rows outside 1..row_count() are clamped.
    long find(const EvalContext& ctx, long start, long end) const;

private:
    explicit Expression(std::shared_ptr<detail::Program> p) : p_(std::move(p)) {}
    std::shared_ptr<detail::Program> p_;
    friend struct detail::Program;
};

// Either a compiled expression or the reason why the text does not compile.
class Expression::Compiled {
public:
    Compiled(Expression e) : v_(std::move(e)) {}
    Compiled(ExprError e) : v_(std::move(e)) {}
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const Expression& expression() const { return std::get<0>(v_); }
    const Expression& operator*() const { return std::get<0>(v_); }
    const Expression* operator->() const { return &std::get<0>(v_); }
    const ExprError& error() const { return std::get<1>(v_); }

private:
    std::variant<Expression, ExprError> v_;
};

}  // namespace rt::dw

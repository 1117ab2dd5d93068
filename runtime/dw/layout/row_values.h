// What a DataWindow shows on a row: the display text of its objects and the per-row values of
// expression-valued properties ("color=\"0~tif(getrow()=currentrow(), 255, 0)\"").
//
// Expressions are compiled once per text and kept until the definition is reloaded (or clear()
// is called after a Modify). One RowValues serves one DataWindow for the DataWindow's whole life:
// aggregate results are cached by the DataWindow's generation.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/dw/data/datawindow.h"
#include "runtime/dw/expr/expression.h"
#include "runtime/dw/model/edit_style.h"

namespace rt::dw {

class RowValues {
public:
    explicit RowValues(const DataWindow& dw);
    ~RowValues();
    RowValues(const RowValues&) = delete;
    RowValues& operator=(const RowValues&) = delete;

    const DataWindow& datawindow() const { return dw_; }

    // An object's property on a row: the plain value, or the expression's value as text (its
    // default when the expression gives null or does not compile). `fallback` when unset.
    std::string prop(const Object& o, std::string_view name, long row, std::string_view fallback = {}) const;
    long long prop_number(const Object& o, std::string_view name, long row, long long fallback) const;
    // Whether the object shows on the row (its Visible property).
    bool visible(const Object& o, long row) const { return prop_number(o, "visible", row, 1) != 0; }

    // The value a column or compute object holds on a row (a column's item, a compute's result).
    Value value(const Object& o, long row) const;
    // The text an object shows when not edited: a column's code-table or drop-down display value
    // in its display format, a compute's result in its format, a text object's text.
    std::string display_text(const Object& o, long row) const;
    // The same for a column whose edit style the caller has read already (a painter keeps it).
    std::string display_text(const Object& o, long row, const EditStyle& style) const;
    // The value of an expression on a row; nullopt when it does not compile.
    std::optional<Value> evaluate(std::string_view expression, long row) const;

    // Forget compiled expressions (after Modify changed computed fields).
    void clear();

    // The printed page that page() and pagecount() answer while a page is painted; 0 leaves
    // them to the DataWindow (the page a row prints on, 1 without print pages).
    void set_page(long page, long count) const;

private:
    class Context;
    const Expression* compiled(std::string_view text) const;

    const DataWindow& dw_;
    std::unique_ptr<Context> ctx_;
    mutable std::unordered_map<std::string, std::optional<Expression>> cache_;
    mutable std::uint64_t serial_ = 0;
};

// The default text form of a value for property use ("255", "宋体"); "" for null.
std::string value_text(const Value& v);

}  // namespace rt::dw

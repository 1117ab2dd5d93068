// The function table of the expression language (if, case and the aggregates are parsed apart).
#pragma once

#include <span>
#include <string_view>

#include "runtime/dw/expr/node.h"

namespace rt::dw::detail {

struct Function {
    std::string_view name;
    int min_args, max_args;
    // Per argument: 'S' string, 'N' number, 'D' date or datetime (a quoted text is read as a date
    // when compiling), 'T' time, 'X' string, date or datetime, 'C' a column name, 'A' anything.
    std::string_view kinds;
    ValueType result;
    int result_from_arg;  // >= 0: the result has the type of that argument
    bool pure;            // constant arguments give a constant result: folded when compiling
    bool strict;          // a null argument gives a null result without calling `fn`
    void (*fn)(Value& out, std::span<const Value* const> args, const Frame& f);
};

// The entries of that name (lower case); empty when the language has no such function.
std::span<const Function> find_functions(std::string_view name);

}  // namespace rt::dw::detail

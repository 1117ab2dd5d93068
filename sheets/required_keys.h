// The key columns a maintenance sheet refuses to save or approve without, by the form's data
// object, in the order they are tested, each with the message shown when it is empty.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/value/value.h"

namespace sheets {

struct RequiredKey {
    std::string_view column;
    std::string_view message;
};

// The keys of a form data object (compared exactly); empty for any other object.
std::span<const RequiredKey> required_keys(std::string_view form_dataobject);

// A key is empty when its value is null or has no characters; blanks count as a value.
bool key_is_empty(const rt::String& value);

// Tests `keys` on rows first..last in row order, every key of a row before the next row; `item`
// reads a row's column. A row for which `untouched` answers true (a new row nobody typed into,
// which is not written either) is passed over. The message of the first empty key, or nullopt
// when every key holds a value.
std::optional<std::string_view> first_empty_key(
    std::span<const RequiredKey> keys, long first, long last,
    const std::function<rt::String(long row, std::string_view column)>& item,
    const std::function<bool(long row)>& untouched = {});

}  // namespace sheets

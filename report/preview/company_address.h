// The store's address as its reports print it under the company name.
#pragma once

#include <string>

#include "runtime/value/value.h"

namespace preview {

// The address text of the parts the store has, on up to two lines: "地址：address(zip)" and
// "电话：tel 邮编：zip", the first ended by two blanks and CR LF when the second follows. A part
// that is null or only blanks is left out with its label and brackets; a line without parts is
// left out whole, so a store with none of them gets an empty text. Parts are printed without
// their surrounding blanks. The text is plain: escape it for a Modify value.
std::string company_address(const rt::String& address, const rt::String& zip, const rt::String& tel);

}  // namespace preview

/*
 * Splits the text a picture window is opened with into its two parts.
 */
#include "pictures/picture_parameter.h"

#include <string>

namespace pictures {
namespace {

// Cuts at the given comma. With "a,b,c", rfind gives "a,b" and "c", and find gives "a" and "b,c".
// A trailing comma leaves an empty second part.
std::pair<rt::String, rt::String> cut(const rt::String& parm, std::string::size_type comma) {
    const std::string& s = parm.str();
    if (comma == std::string::npos) return {parm, rt::String("")};
    return {rt::String(s.substr(0, comma)), rt::String(s.substr(comma + 1))};
}

}  // namespace

CertificateParameter split_certificate_parameter(const rt::String& parm) {
    if (parm.is_null()) return {rt::String::null(), rt::String::null()};
    auto [number, kind] = cut(parm, parm.str().rfind(','));
    return {number, kind};
}

OwnerParameter split_owner_parameter(const rt::String& parm) {
    if (parm.is_null()) return {rt::String::null(), rt::String::null()};
    auto [prefix, owner] = cut(parm, parm.str().find(','));
    return {prefix, owner};
}

}  // namespace pictures

// Operator passwords as the stand-in stores them in sa_t_operator_i: never the password itself,
// only a salted, stretched digest "sha256$<rounds>$<salt hex>$<digest hex>".
#pragma once

#include <string>
#include <string_view>

namespace host {

// A new stored form for `password`, with a fresh random salt.
std::string hash_password(std::string_view password);

// Whether `typed` matches the stored form. A stored form that is not a digest of this kind
// matches nothing: the stand-in never compares clear texts.
bool verify_password(std::string_view stored, std::string_view typed);

}  // namespace host

// Operator passwords as the stand-in stores them in sa_t_operator_i: never the password itself,
// only libsodium's Argon2id string ("$argon2id$v=19$m=...,t=...,p=1$<salt>$<hash>"). Rows written by
// earlier versions hold "sha256$<rounds>$<salt hex>$<digest hex>"; they still verify and are
// rewritten in the current form at the next successful sign-in.
//
// An administrator may also type a new password into the column as it is (there is no other tool
// on a till): such a clear value is accepted for the typed password that equals it, and the
// sign-in then replaces it by its Argon2id string, so it stands in the table only until the
// operator's first sign-in.
#pragma once

#include <string>
#include <string_view>

namespace host {

// A new stored form for `password`, with a fresh random salt and the interactive work limits.
// Throws std::runtime_error when the library cannot start or runs out of memory.
std::string hash_password(std::string_view password);

enum class PasswordMatch {
    Match,
    Mismatch,
    // The stored value looks like a digest but is no form this program can check (cut short,
    // work limits beyond reason): the operator's password has to be set again.
    Unusable,
};

struct PasswordCheck {
    PasswordMatch match = PasswordMatch::Unusable;
    // Set on a match whose stored form is older or weaker than what hash_password writes today,
    // or is the clear password an administrator wrote.
    bool needs_rehash = false;
};

// Checks `typed` against `stored`. A stored value that starts like a digest ("$argon2", "sha256$")
// is only ever checked as that digest, and work limits above the library's strongest presets are
// refused without being run; any other value is the clear password an administrator wrote.
PasswordCheck check_password(std::string_view stored, std::string_view typed);

// Whether `typed` matches `stored`.
bool verify_password(std::string_view stored, std::string_view typed);

}  // namespace host

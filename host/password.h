// Operator passwords as the stand-in stores them in sa_t_operator_i: never the password itself,
// only libsodium's Argon2id string ("$argon2id$v=19$m=...,t=...,p=1$<salt>$<hash>"). Rows written by
// earlier versions hold "sha256$<rounds>$<salt hex>$<digest hex>"; they still verify and are
// rewritten in the current form at the next successful sign-in.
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
    // The stored value is no form this program can check (a clear text, a truncated digest, work
    // limits beyond reason): the operator's password has to be set again.
    Unusable,
};

struct PasswordCheck {
    PasswordMatch match = PasswordMatch::Unusable;
    // Set on a match whose stored form is older or weaker than what hash_password writes today.
    bool needs_rehash = false;
};

// Checks `typed` against `stored`. A stored value is never compared as clear text, and work limits
// above the library's strongest presets are refused without being run.
PasswordCheck check_password(std::string_view stored, std::string_view typed);

// Whether `typed` matches `stored`.
bool verify_password(std::string_view stored, std::string_view typed);

}  // namespace host

// INI profile files: the ProfileString family of the script language.
//
// - Section and key names match case-insensitively (ASCII letters); blanks around them are
//   ignored. Only a line whose first non-blank character is "[" is a section header, so keys may
//   hold "[" and "]" ("商品档案[打印预览]") as long as they do not start with "[".
// - A key line is split at its first "="; the value is everything after it, byte for byte (values
//   hold "=" and "^"). A key present with an empty value reads back "", not the default.
// - The first section of a name and the first key of a name in it count.
// - A file that is valid UTF-8 is read as UTF-8, any other as GBK; a write keeps the file's
//   encoding (new files are UTF-8) and leaves every other line byte for byte as it was.
// - A write replaces the file whole (runtime/file/replacement.h: a temporary file of its own
//   beside it, synced, renamed over it): after a crash the file holds either the old or the new
//   text; the file keeps its permission bits, a new one gets those of a plain create. A file this
//   process may not write, or a name that is not a regular file, is not written.
// - Writers in several processes at once (two copies of the program, tills sharing a profile in a
//   shared folder) keep every key answered as written: each reads the file again and puts it back
//   under the profile's lock (rt::file::EditLock, on ".NAME.quovane-lock" beside the file, which
//   stays there), waiting kProfileLockWait at most. A write that finds the value already there
//   answers 1 without the lock; reads take none (they read a whole file, the earlier or the new).
#pragma once

#include <chrono>
#include <optional>

#include "runtime/value/value.h"

namespace rt {

// The value of `key`, or `deflt` when the file, the section or the key is missing (or the file
// cannot be read). A null argument gives null.
String ProfileString(const String& file, const String& section, const String& key, const String& deflt);

// The leading whole number of the value ("12abc" is 12, "abc" 0), or `deflt` when the key is
// missing. A null argument gives nullopt.
std::optional<int> ProfileInt(const String& file, const String& section, const String& key, int deflt);

// How long a write waits for another writer of the profile to finish; a writer that holds it longer
// (a program that hangs) does not hold this one: the write answers -1 and changes nothing.
inline constexpr std::chrono::seconds kProfileLockWait{5};

// Writes `value` under `key`, creating the file, section or key when missing. 1 on success; -1 when
// an argument is null, when a name or the value would break the file's line structure (a line
// break in any of them, "=" in the key, "]" in the section, a key starting with "[", an empty
// key), when a name or the value is not valid UTF-8, when the value has characters a GBK file
// cannot hold, when another writer holds the profile past kProfileLockWait, or when the file
// cannot be written.
int SetProfileString(const String& file, const String& section, const String& key, const String& value);

}  // namespace rt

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
// - A name that is not a regular file (a pipe, a device) is never opened to be read: reads answer
//   the default and writes are refused at once, so a pipe under the profile's name cannot hold
//   the program.
// - Writers in several processes at once (two copies of the program, tills sharing a profile in a
//   shared folder) keep every key answered as written: each reads the file again and puts it back
//   under the profile's lock (rt::file::EditLock, on ".NAME.quovane-lock" beside the file, which
//   stays there; a hard link, a file with contents or anything but a file of its own there
//   refuses the write, and what is there is left as it is). Writers take turns on the lock, and a
//   write waits for it kProfileLockWait at most, counted from the start of the call: the first
//   read of the file and the others' turns fall within it; its own reading and replacing of the
//   file once it holds the lock come after. A write that finds the values already there answers
//   at once without the lock; reads take none (they read a whole file, the earlier or the new).
// - The keys one action changes are written by one SetProfileStrings: the lock waited for once
//   and the file replaced once, so a profile held by a program that hangs costs the action one
//   wait, not one per key, and leaves either all of its keys or none. It answers why a write was
//   refused, for the user to be told.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "runtime/value/value.h"

namespace rt {

// The value of `key`, or `deflt` when the file, the section or the key is missing (or the file
// cannot be read). A null argument gives null.
String ProfileString(const String& file, const String& section, const String& key, const String& deflt);

// The leading whole number of the value ("12abc" is 12, "abc" 0), or `deflt` when the key is
// missing. A null argument gives nullopt.
std::optional<int> ProfileInt(const String& file, const String& section, const String& key, int deflt);

// How long a write waits for other writers of the profile to finish, from the start of the call
// until it holds the profile's lock; writers that hold it longer (a program that hangs) do not hold
// this one: the write is refused and changes nothing.
inline constexpr std::chrono::seconds kProfileLockWait{5};

// Writes `value` under `key`, creating the file, section or key when missing. 1 on success; -1 when
// an argument is null, when a name or the value would break the file's line structure (a line
// break or a NUL byte in any of them, "=" in the key, "]" in the section, a key starting with "[",
// an empty key), when a name or the value is not valid UTF-8, when the value has characters a GBK
// file cannot hold, when other writers hold the profile past kProfileLockWait, when its lock file
// cannot be taken (a hard link there, say), or when the file cannot be read or written.
int SetProfileString(const String& file, const String& section, const String& key, const String& value);

// One key's value for SetProfileStrings.
struct ProfileSetting {
    String section;
    String key;
    String value;
};

// What a write of a profile came to.
struct ProfileSaved {
    // 0 when every key is in the file; else the errno of what refused the write: EINVAL for a
    // setting the file cannot take (as SetProfileString refuses it) or a name that is not a regular
    // file, EILSEQ for text a GBK file cannot hold, ETIMEDOUT for other writers that held the
    // profile past kProfileLockWait, what refused the profile's lock (rt::file::EditLock: EMLINK
    // for a hard link under its name, EEXIST for a file with contents there, ...), or the system's
    // errno of a file that cannot be read or written.
    int error = 0;
    // Why, in the user's words; "" when saved.
    std::string reason;

    bool ok() const { return error == 0; }
};

// Writes every setting into `file` as one action: each is checked first (any refused, none
// written), the profile's lock is waited for once, and the file is read and replaced once with all
// of them: afterwards it holds every one of them, or is as it was. Later settings of one key win.
ProfileSaved SetProfileStrings(const String& file, const std::vector<ProfileSetting>& settings);

}  // namespace rt

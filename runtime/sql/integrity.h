// The embedded database file's own consistency check (SQLite's quick check), run on a connection
// of its own so that it can run on another thread while the program works. The check only reads:
// the database file's bytes stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace rt::sql {

struct FileCheck {
    enum class Verdict {
        Sound,       // checked and sound, or missing (it will be created)
        Damaged,     // SQLite says so: a damaged page, or a file that is no database
        NotChecked,  // the check could not run (the file may be sound): `problem` says why
    };
    Verdict verdict = Verdict::NotChecked;
    // Damaged: the database's own words; NotChecked: the clerk's words for what stopped the check
    // (refusal_words.h), the database's own text on the last line.
    std::string problem;
};

// Checks the SQLite file at `path`. Only what SQLite itself calls damage makes it Damaged: a file
// this user may not write, one another program holds past the wait, a system that refuses or runs
// out of memory leave it NotChecked.
FileCheck quick_check_file(std::string_view path);

}  // namespace rt::sql

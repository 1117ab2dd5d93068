// The embedded database file's own consistency check (SQLite's quick check), run on a connection
// of its own so that it can run on another thread while the program works. The check only reads:
// the database file, its WAL and its journal stay as they are byte for byte, and no file beside it
// is made or removed (a WAL the check needs for the read goes again at its end).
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

// Checks the SQLite file at `path`, with what its WAL holds. Only what SQLite itself calls damage
// makes it Damaged: a file this user may not write, one another program holds past the wait, a
// system that refuses or runs out of memory leave it NotChecked. A file with a hot journal (a writer
// ended in the middle of a write) is judged as it will be once the journal is rolled back: a copy
// of both is checked in a folder of the check's own under the system's temporary folder; where no
// such copy can be made it is NotChecked, told as a journal that must be rolled back first.
// Works while other connections, of this process or of others, use the file.
FileCheck quick_check_file(std::string_view path);

}  // namespace rt::sql

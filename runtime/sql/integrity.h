// The embedded database file's own consistency check (SQLite's quick check), run on a connection
// of its own so that it can run on another thread while the program works. The check only reads:
// the database file's bytes stay as they are.
#pragma once

#include <string>
#include <string_view>

namespace rt::sql {

struct FileCheck {
    bool sound = false;
    std::string problem;  // the database's own words when not sound
};

// Checks the SQLite file at `path`. A missing file is sound (it will be created); a file that
// cannot be opened, is not a database or has a damaged page is not.
FileCheck quick_check_file(std::string_view path);

}  // namespace rt::sql

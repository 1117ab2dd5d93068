// Reads an .xlsx file back through openpyxl (tests/support/read_xlsx.py, run by the system Python
// that Debian's python3-openpyxl installs into), a reader independent of
// the program's writers: each cell's type as a spreadsheet program sees it, its number format and
// its value. Plain C++, usable from every test layer.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef QUOVANE_TEST_SUPPORT
#define QUOVANE_TEST_SUPPORT QUOVANE_FIXTURES "/../support"
#endif

namespace xlsx_cells {

struct Cell {
    char type = 0;       // 'n' number, 's' text, 'd' date or time, 'b' boolean
    std::string format;  // number format code ("General" for none)
    std::string value;   // numbers as Python prints them, dates "yyyy-mm-dd[ hh:mm:ss]", times "hh:mm:ss"
    friend bool operator==(const Cell&, const Cell&) = default;
};
using Sheet = std::map<std::pair<int, int>, Cell>;  // (row, column), 0-based

inline std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The cells of the first worksheet, or nullopt when the file cannot be read.
inline std::optional<Sheet> read(const std::string& path) {
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command =
        "/usr/bin/python3 '" QUOVANE_TEST_SUPPORT "/read_xlsx.py' " + quoted + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
    if (pclose(p) != 0) {
        std::fprintf(stderr, "read_xlsx.py failed: %s\n", output.c_str());
        return std::nullopt;
    }
    Sheet sheet;
    std::size_t at = 0;
    while (at < output.size()) {
        std::size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        std::vector<std::string> f;
        for (std::size_t from = at;;) {
            const std::size_t tab = output.find('\t', from);
            if (tab == std::string::npos || tab > end) {
                f.push_back(output.substr(from, end - from));
                break;
            }
            f.push_back(output.substr(from, tab - from));
            from = tab + 1;
        }
        if (f.size() != 5) return std::nullopt;
        sheet[{std::stoi(f[0]), std::stoi(f[1])}] =
            Cell{f[2].empty() ? '?' : f[2][0], unescape(f[3]), unescape(f[4])};
        at = end + 1;
    }
    return sheet;
}

}  // namespace xlsx_cells

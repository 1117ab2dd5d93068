// Helpers shared by the SQL layer's tests: fixture files and fresh databases.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/sql/transaction.h"

namespace rt {
// Readable values in test failure messages.
inline void PrintTo(const String& s, std::ostream* os) {
    *os << (s.is_null() ? "null" : "\"" + s.str() + "\"");
}
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << type_name(v.type()) << " " << (v.is_null() ? "null" : v.to_string().str());
}
}  // namespace rt

namespace sqltest {

inline std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(QUOVANE_FIXTURES) + "/sql/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Blocks of a statement fixture: each starts after a line "-- object: NAME" and runs, byte for
// byte, up to the next such line.
inline std::vector<std::pair<std::string, std::string>> statement_blocks(const std::string& name) {
    const std::string text = read_fixture(name);
    const std::string marker = "-- object: ";
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t at = text.find(marker);
    while (at != std::string::npos) {
        std::size_t eol = text.find('\n', at);
        std::string obj = text.substr(at + marker.size(), eol - at - marker.size());
        std::size_t next = text.find("\n" + marker, eol);
        std::size_t end = next == std::string::npos ? text.size() : next + 1;
        out.emplace_back(obj, text.substr(eol + 1, end - eol - 1));
        at = next == std::string::npos ? next : next + 1;
    }
    return out;
}

// Runs every block of a fixture and commits; fails the test on the first error.
inline void run_blocks(rt::Transaction& t, const std::string& name) {
    for (const auto& [obj, sql] : statement_blocks(name)) {
        ASSERT_EQ(t.execute_immediate(sql), 0) << obj << ": " << t.SQLErrText;
    }
    ASSERT_EQ(t.commit(), 0) << t.SQLErrText;
}

inline void connect_memory(rt::Transaction& t) {
    ASSERT_EQ(t.connect("sqlite::memory:"), 0) << t.SQLErrText;
}

}  // namespace sqltest

// The in-memory database the host tests stand on: the host's tables from the program's own DDL
// texts. module_database.h adds the module's tables.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_schema.h"
#include "runtime/sql/transaction.h"

namespace support {

// Call these through ASSERT_NO_FATAL_FAILURE so that a failure stops the calling test.

// Every host table on the connected `sqlca`, not yet committed.
inline void create_host_tables(rt::Transaction& sqlca) {
    for (const host::HostTableDdl& t : host::kHostTables)
        ASSERT_EQ(sqlca.execute_immediate(t.ddl), 0) << t.table << ": " << sqlca.SQLErrText;
}

// Connects `sqlca` to a fresh in-memory database with the host's tables, committed.
inline void open_host_database(rt::Transaction& sqlca) {
    ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0) << sqlca.SQLErrText;
    create_host_tables(sqlca);
    ASSERT_EQ(sqlca.commit(), 0) << sqlca.SQLErrText;
}

// Runs a statement with bound values on `sqlca` and commits it; an error fails the test.
inline void exec(rt::Transaction& sqlca, std::string_view sql, std::initializer_list<rt::Value> params = {}) {
    ASSERT_EQ(sqlca.execute(sql, params), 0) << sql << ": " << sqlca.SQLErrText;
    ASSERT_EQ(sqlca.commit(), 0) << sqlca.SQLErrText;
}

// Every row of a query, its columns joined by '|' ("NULL" for null); one line "error: …" when
// the query does not run.
inline std::vector<std::string> rows(rt::Transaction& sqlca, std::string_view sql,
                                     std::initializer_list<rt::Value> params = {}) {
    std::vector<std::string> out;
    rt::Statement st = sqlca.prepare(sql);
    if (!st.valid() || st.execute(params) != 0) return {"error: " + sqlca.SQLErrText};
    while (st.next()) {
        std::string line;
        for (int c = 0; c < st.column_count(); ++c) {
            if (c) line += '|';
            const rt::Value v = st.get(c);
            line += v.is_null() ? "NULL" : v.to_string().str();
        }
        out.push_back(line);
    }
    return out;
}

// Keeps what runs while it lives out of a statement log: on the way out the list is cut back to
// the length it had.
template <class List>
class Unlogged {
public:
    explicit Unlogged(List& log) : log_(log), size_(log.size()) {}
    ~Unlogged() { log_.resize(size_); }
    Unlogged(const Unlogged&) = delete;
    Unlogged& operator=(const Unlogged&) = delete;

private:
    List& log_;
    std::size_t size_;
};

}  // namespace support

// The in-memory database the host tests stand on: the host's tables from the program's own DDL
// texts. module_database.h adds the module's tables.
#pragma once

#include <gtest/gtest.h>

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

}  // namespace support

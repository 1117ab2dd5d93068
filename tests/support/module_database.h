// The in-memory database the module's tests stand on: the host's tables and the module's, from
// the program's own DDL texts (the test program links the shell, which holds the module's DDL).
#pragma once

#include <gtest/gtest.h>

#include "runtime/sql/transaction.h"
#include "shell/module_ddl.h"
#include "support/host_database.h"

namespace support {

// Every module table on the connected `sqlca`, not yet committed (needs the shell's DDL linked).
inline void create_module_tables(rt::Transaction& sqlca) {
    for (const ModuleTableDdl& t : kModuleTableDdl)
        ASSERT_EQ(sqlca.execute_immediate(t.ddl), 0) << t.table << ": " << sqlca.SQLErrText;
}

// Connects `sqlca` to a fresh in-memory database with the host's and the module's tables,
// committed.
inline void open_module_database(rt::Transaction& sqlca) {
    ASSERT_EQ(sqlca.connect("sqlite::memory:"), 0) << sqlca.SQLErrText;
    create_host_tables(sqlca);
    create_module_tables(sqlca);
    ASSERT_EQ(sqlca.commit(), 0) << sqlca.SQLErrText;
}

}  // namespace support

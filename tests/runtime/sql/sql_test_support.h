// Helpers shared by the SQL layer's tests: fixture files and fresh databases.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/host_schema.h"
#include "runtime/sql/transaction.h"
#include "shell/module_ddl.h"
#include "support/files.h"
#include "support/print_values.h"

namespace sqltest {

inline std::string read_fixture(const std::string& name) {
    return support::read_file(support::fixture_path("sql/" + name)).value_or("");
}

// The module's tables (the bookkeeping table first) and the host's, each as {table, DDL}: the
// program's own server-dialect texts, not copies of them.
using DdlBlocks = std::vector<std::pair<std::string, std::string>>;

inline DdlBlocks module_ddl_blocks() {
    DdlBlocks out{{std::string(kDbObjVerInfoTable), std::string(kDbObjVerInfoDdl)}};
    for (const ModuleTableDdl& t : kModuleTableDdl) out.emplace_back(t.table, t.ddl);
    return out;
}

inline DdlBlocks host_ddl_blocks() {
    DdlBlocks out;
    for (const host::HostTableDdl& t : host::kHostTables) out.emplace_back(t.table, t.ddl);
    return out;
}

inline void run_blocks(rt::Transaction& t, const DdlBlocks& blocks) {
    for (const auto& [obj, sql] : blocks) {
        ASSERT_EQ(t.execute_immediate(sql), 0) << obj << ": " << t.SQLErrText;
    }
    ASSERT_EQ(t.commit(), 0) << t.SQLErrText;
}

inline void connect_memory(rt::Transaction& t) {
    ASSERT_EQ(t.connect("sqlite::memory:"), 0) << t.SQLErrText;
}

}  // namespace sqltest

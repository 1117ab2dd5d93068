// The module's own tables, created from their server-dialect texts on the embedded database.
#include <gtest/gtest.h>

#include "runtime/value/datetime.h"
#include "sql_test_support.h"

namespace {

// Every test starts from a new in-memory database in which all module tables are built from their
// server-dialect blocks.
class ModuleSchema : public ::testing::Test {
protected:
    void SetUp() override {
        sqltest::connect_memory(sqlca);
        sqltest::run_blocks(sqlca, sqltest::module_ddl_blocks());
    }
    void TearDown() override { rt::Clock::pin(std::nullopt); }
    rt::Transaction sqlca;
};

TEST_F(ModuleSchema, EveryTableIsCreatedAndKnownToTheCatalogue) {
    // Each block's object name must be found through object_id. The flag starts at "0", so a
    // missing row fails the second check.
    for (const auto& [obj, sql] : sqltest::module_ddl_blocks()) {
        rt::String flag = "0";
        EXPECT_EQ(sqlca.select_into("select '1' from sysobjects where id = object_id(?)", {obj}, {flag}), 0)
            << obj << ": " << sqlca.SQLErrText;
        EXPECT_EQ(flag, rt::String("1")) << obj;
    }
}

}  // namespace

// The host functions that read the database.
#include <memory>

#include "host_fixture.h"

namespace {

using GetSysvar = HostFixture;

TEST_F(GetSysvar, AnswersTheStoredValueOrEmpty) {
    exec("insert into sys_t_system (sys_var_id, sys_var_value) values (?, ?)", {"markflag", "1"});
    exec("insert into sys_t_system (sys_var_id, sys_var_value) values (?, ?)", {"transferdb_flag", "OLD"});
    exec("insert into sys_t_system (sys_var_id, sys_var_value) values (?, ?)",
         {"sheetprint_printonly", rt::Value::null(rt::ValueType::String)});
    struct Case {
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {"markflag", "1"},        {"transferdb_flag", "OLD"},  {"sheetprint_printonly", ""},  // a null value
        {"no_such_variable", ""}, {"markflag' or '1'='1", ""},  // the id is a value, never SQL
    };
    for (const Case& c : cases) {
        const rt::String got = gfunc().pub_f_get_sysvar(c.id);
        EXPECT_FALSE(got.is_null()) << c.id;
        EXPECT_EQ(got, c.expected) << c.id;
    }
}

TEST_F(GetSysvar, AGoneTableAnswersEmptyAndTheConnectionGoesOn) {
    exec("drop table sys_t_system");
    EXPECT_EQ(gfunc().pub_f_get_sysvar("markflag"), "");
    rt::Value n = rt::Value::null(rt::ValueType::Long);
    EXPECT_EQ(sqlca_.select_into("select count(*) from sa_t_operator_i", {}, {n}), 0);
}

using HostContextTest = HostFixture;

TEST_F(HostContextTest, NewestContextIsCurrentUntilItGoes) {
    EXPECT_EQ(&sqlca(), &sqlca_);
    gvar().apptitle = "外层";
    {
        rt::Transaction other;
        host::Context inner(other, app_);
        inner.gvar.apptitle = "内层";
        EXPECT_EQ(&sqlca(), &other);
        EXPECT_EQ(gvar().apptitle, "内层");
    }
    EXPECT_EQ(&sqlca(), &sqlca_);
    EXPECT_EQ(gvar().apptitle, "外层");
}

// Contexts that do not go in the reverse order of their making (a second start replacing the
// first one's context) leave the newest living one current, never one that is gone.
TEST_F(HostContextTest, ContextsGoingInAnyOrderLeaveALivingOneCurrent) {
    rt::Transaction first_db, second_db;
    auto started = std::make_unique<host::Context>(first_db, app_);
    started = std::make_unique<host::Context>(second_db, app_);  // made before the first one goes
    EXPECT_EQ(&sqlca(), &second_db);
    started.reset();
    ASSERT_TRUE(host::Context::has_current());
    EXPECT_EQ(&sqlca(), &sqlca_);
}

}  // namespace

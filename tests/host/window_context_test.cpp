// A window reaches the host context of the runtime context it was built in, whichever context is
// newer or current; the accessors without a window follow the runtime's current context.
#include <QPointer>

#include "host/pub_w_choose_code.h"
#include "host/pub_w_getdate.h"
#include "host/uo_cb.h"
#include "runtime/ui/controls.h"
#include "runtime/ui/dw_control.h"
#include "two_stores_fixture.h"

namespace {

using WindowHostContext = TwoStoresFixture;

TEST_F(WindowHostContext, AWindowAndItsControlsReachTheStoreTheyWereBuiltIn) {
    QPointer<rt::Window> w;
    ASSERT_EQ(in(first_, [&] { return rt::Open(w); }), 1);
    auto* label = new rt::StaticText(w, "st_1");
    ASSERT_EQ(&rt::AppContext::current(), &second_.app);

    // Every accessor, through the window and through a control on it.
    EXPECT_EQ(&host::Context::of(*w), first_.host.get());
    EXPECT_EQ(&host::Context::of(*label), first_.host.get());
    EXPECT_EQ(&sqlca(*w), &first_.sqlca);
    EXPECT_EQ(&sqlca(*label), &first_.sqlca);
    EXPECT_EQ(&gvar(*w), &first_.host->gvar);
    EXPECT_EQ(&gvar(*label), &first_.host->gvar);
    EXPECT_EQ(&gfunc(*w), &first_.host->gfunc);
    EXPECT_EQ(&gefunc(*label), &first_.host->gefunc);
    EXPECT_EQ(&sys_main_frame(*w), &first_.host->main_frame);
    // The accessors without a window stay with the current store.
    EXPECT_EQ(&sqlca(), &second_.sqlca);
    EXPECT_EQ(&gvar(), &second_.host->gvar);

    // Writes through the window land in the first store's database and globals only.
    ASSERT_EQ(sqlca(*w).execute("insert into sys_t_system (sys_var_id, sys_var_value) values (?, ?)",
                                {rt::Value("markflag"), rt::Value("1")}),
              0);
    ASSERT_EQ(sqlca(*w).commit(), 0);
    gvar(*label).apptitle = "一号店";
    EXPECT_EQ(first_.count_sysvar("markflag"), 1);
    EXPECT_EQ(second_.count_sysvar("markflag"), 0);
    EXPECT_EQ(first_.host->gvar.apptitle, "一号店");
    EXPECT_NE(second_.host->gvar.apptitle, "一号店");

    // Reads through the window's gfunc see the first store's rows.
    second_.exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('markflag', '2')");
    EXPECT_EQ(gfunc(*w).pub_f_get_sysvar("markflag"), "1");
    EXPECT_EQ(gfunc().pub_f_get_sysvar("markflag"), "2");
}

TEST_F(WindowHostContext, TheCurrentContextFollowsTheRuntimesCurrentOne) {
    EXPECT_EQ(&host::Context::current(), second_.host.get());
    first_.app.make_current();
    EXPECT_EQ(&host::Context::current(), first_.host.get());
    EXPECT_EQ(&sqlca(), &first_.sqlca);
    second_.app.make_current();
    EXPECT_EQ(&sqlca(), &second_.sqlca);

    // A second host context over one runtime context is the one that context's windows reach,
    // until it goes.
    QPointer<rt::Window> w;
    ASSERT_EQ(in(first_, [&] { return rt::Open(w); }), 1);
    {
        rt::Transaction other;
        host::Context newer(other, first_.app);
        EXPECT_EQ(&sqlca(*w), &other);
        EXPECT_EQ(&sqlca(), &second_.sqlca);
    }
    EXPECT_EQ(&sqlca(*w), &first_.sqlca);

    // With no host context over the current runtime context there is no current host context,
    // while the first store's windows still reach theirs.
    second_.host.reset();
    EXPECT_FALSE(host::Context::has_current());
    EXPECT_EQ(host::Context::find(second_.app), nullptr);
    EXPECT_EQ(&sqlca(*w), &first_.sqlca);
    first_.app.make_current();
    EXPECT_TRUE(host::Context::has_current());
}

// A host window built in the older store lists its choices from that store's database, though it
// opens while the newer store is current.
TEST_F(WindowHostContext, APickListBuiltInTheOlderStoreListsItsRows) {
    first_.exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('only_in_first', 'A')");
    second_.exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('only_in_second', 'B')");
    long listed = -1;
    std::string first_code;
    first_.dialogs.response_drivers.push_back([&](rt::Window& w) {
        auto& pick = dynamic_cast<pub_w_choose_code&>(w);
        listed = pick.dw_1->RowCount();
        if (listed > 0) first_code = pick.dw_1->GetItemString(1, 1).str();
    });
    auto* pick = in(first_, [] {
        return new pub_w_choose_code(ChooseCodeArgs{"选择", "grid",
                                                    "select sys_var_id, sys_var_value from sys_t_system",
                                                    "sys_var_id", "sys_var_value", "N", "", "", nullptr});
    });
    ASSERT_EQ(&rt::AppContext::current(), &second_.app);
    rt::open_window(pick, nullptr, nullptr, 0);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(first_code, "only_in_first");
}

// The windows a store's function object opens (the calendar, the pick list) open in that store,
// are driven by its dialogs and answer from its database, while the newer store stays current.
TEST_F(WindowHostContext, WindowsAFunctionObjectOpensBelongToItsStore) {
    rt::AppContext* calendar_in = nullptr;
    first_.dialogs.response_drivers.push_back([&](rt::Window& w) {
        calendar_in = &w.context();
        auto& d = dynamic_cast<pub_w_getdate&>(w);
        d.show_date(rt::Date{2024, 2, 29});
        d.cb_ok->click();
    });
    EXPECT_EQ(first_.host->gfunc.pub_f_getdate(rt::Date{2023, 12, 31}), (rt::Date{2024, 2, 29}));
    EXPECT_EQ(calendar_in, &first_.app);
    EXPECT_EQ(&rt::AppContext::current(), &second_.app);

    first_.exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('only_in_first', 'A')");
    second_.exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('only_in_second', 'B')");
    rt::AppContext* list_in = nullptr;
    first_.dialogs.response_drivers.push_back([&](rt::Window& w) {
        list_in = &w.context();
        auto& pick = dynamic_cast<pub_w_choose_code&>(w);
        pick.dw_1->SetRow(1);
        pick.cb_ok->click();
    });
    EXPECT_EQ(first_.host->gfunc.pub_f_choose_code("选择", "grid",
                                                   "select sys_var_id, sys_var_value from sys_t_system",
                                                   "sys_var_id", "sys_var_value", "N", "", ""),
              1);
    EXPECT_EQ(list_in, &first_.app);
    EXPECT_EQ(first_.app.message().StringParm.str(), "only_in_first^A");
    EXPECT_EQ(&rt::AppContext::current(), &second_.app);
}

}  // namespace

// The operator-right check against a grant table: who passes, which string counts, the denial
// message, the open right closing its window and the hook it runs.
#include "framework/oper_grant.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "host/host_fixture.h"
#include "host/two_stores_fixture.h"
#include "runtime/ui/open.h"
#include "runtime/ui/window.h"

namespace {

// The operator id every case signs in as; grant rows under it are the ones the lookup should read.
constexpr const char* kOper = "1001";
// Seed for the grant string out-parameter: if it still reads this after the call, no lookup wrote
// to it.
constexpr const char* kUnchanged = "<unchanged>";
// Marker in an expected grant_str meaning the out-parameter must be null, not any string.
constexpr const char* kNull = "<null>";

struct GrantRow {
    const char* oper_id;
    const char* func_id;
    // Bound as rt::Value(nullptr), so the row's grant_string column is stored null rather than
    // empty.
    const char* grant;  // nullptr: a null grant string
};

struct GrantCase {
    const char* name;
    const char* role;
    // When set, a sys_t_system row transferdb_flag is inserted with this value; "OLD" is the value
    // the cases use.
    const char* transferdb_flag;  // nullptr: the variable is not set
    const char* title;
    const char* tag;
    std::vector<GrantRow> grants;
    // When present, a sa_t_operator_i row for kOper is inserted with other1 set to this code; an
    // empty string still inserts a row, but with an empty code, which triggers no second lookup.
    std::optional<const char*> fallback;  // other1 of the operator's row; nullopt: no row
    int right;
    bool granted;
    const char* message;    // the denial text, or nullptr for no message
    // Expected out-parameter value: the last grant string read, "" when a lookup found no row,
    // kNull for a null column.
    const char* grant_str;  // is_grant_str afterwards; kUnchanged: no lookup wrote it
    // How many times the hook passed to oper_grant must have run; only a granted right 1 by a
    // non-administrator runs it once.
    int fleet_calls = 0;
    // True when the refusal must also close the window; only a refused right 1 does.
    bool closed = false;
};

class OperGrantTest : public HostFixture {
protected:
    // Each test gets the fixture's host state, then an app title that refused boxes must carry and
    // the operator id that lookups key on.
    void SetUp() override {
        HostFixture::SetUp();
        host_->gvar.apptitle = "食品安全台账";
        host_->gvar.operinfo.operid = kOper;
    }
};

TEST_F(OperGrantTest, DecidesByRoleHostFlagAndGrantStrings) {
    // A row of another operator that grants everything, on every function used below: a lookup
    // that ignored the operator would pass where it must refuse.
    const std::vector<GrantRow> other = {{"9999", "商品档案", "1111111111"},
                                         {"9999", "盘点预盘单", "1111111111"}};
    // Takes the case's own rows by value and appends the other operator's rows, so every case that
    // uses it also has rows that would grant to a lookup ignoring oper_id.
    auto with_other = [&](std::vector<GrantRow> rows) {
        rows.insert(rows.end(), other.begin(), other.end());
        return rows;
    };

    // Field order per case: name, role, transfer flag, window Title, window Tag, grant rows,
    // fallback code, right, expected result, expected message, expected grant_str, then optional
    // hook count and closed flag.
    const std::vector<GrantCase> cases = {
        {"administrator under the old host flag: export refused silently",
         "管理员",
         "OLD",
         "商品档案",
         "",
         {},
         std::nullopt,
         9,
         false,
         nullptr,
         kUnchanged},
        {"administrator under the old host flag: open",
         "管理员",
         "OLD",
         "商品档案",
         "",
         {},
         std::nullopt,
         1,
         true,
         nullptr,
         kUnchanged},
        {"administrator under the old host flag: settings",
         "管理员",
         "OLD",
         "商品档案",
         "",
         {},
         std::nullopt,
         7,
         true,
         nullptr,
         kUnchanged},
        {"administrator under the old host flag: print",
         "管理员",
         "OLD",
         "商品档案",
         "",
         {},
         std::nullopt,
         8,
         true,
         nullptr,
         kUnchanged},
        {"administrator without any grant row",
         "管理员",
         nullptr,
         "商品档案",
         "",
         {},
         std::nullopt,
         9,
         true,
         nullptr,
         kUnchanged},
        {"administrator's right 1 runs no hook",
         "管理员",
         nullptr,
         "商品档案",
         "",
         {},
         std::nullopt,
         1,
         true,
         nullptr,
         kUnchanged,
         0},
        {"a role name with a trailing blank is no administrator", "管理员 ", nullptr, "商品档案", "", other,
         std::nullopt, 2, false, "对不起，你没有[商品档案]新增的权限!", ""},
        {"old host flag refuses new even when granted", "店员", "OLD", "商品档案", "",
         with_other({{kOper, "商品档案", "1111111111"}}), std::nullopt, 2, false, nullptr, kUnchanged},
        {"old host flag lets print through to the lookup", "店员", "OLD", "商品档案", "",
         with_other({{kOper, "商品档案", "1111111111"}}), std::nullopt, 8, true, nullptr, "1111111111"},
        {"export refused by position 9, no fallback", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "111111110"}}), std::nullopt, 9, false,
         "对不起，你没有[商品档案]导出的权限!", "111111110"},
        {"position beyond the end of a short string", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "1"}}), "", 9, false, "对不起，你没有[商品档案]导出的权限!", "1"},
        {"leading blanks removed before counting: right 2", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "  110"}}), std::nullopt, 2, true, nullptr, "110"},
        {"leading blanks removed before counting: right 3", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "  110"}}), std::nullopt, 3, false,
         "对不起，你没有[商品档案]删除的权限!", "110"},
        {"no row for the function", "店员", nullptr, "商品档案", "", other, std::nullopt, 4, false,
         "对不起，你没有[商品档案]修改的权限!", ""},
        {"a null grant string refuses", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", nullptr}}), std::nullopt, 5, false,
         "对不起，你没有[商品档案]审核的权限!", kNull},
        {"un-approve refused", "店员", nullptr, "商品档案", "", with_other({{kOper, "商品档案", "11111"}}),
         std::nullopt, 6, false, "对不起，你没有[商品档案]反审核的权限!", "11111"},
        {"settings refused", "店员", nullptr, "商品档案", "", with_other({{kOper, "商品档案", "111111"}}),
         std::nullopt, 7, false, "对不起，你没有[商品档案]设置的权限!", "111111"},
        {"print refused", "店员", nullptr, "商品档案", "", with_other({{kOper, "商品档案", "1111111 1"}}),
         std::nullopt, 8, false, "对不起，你没有[商品档案]打印的权限!", "1111111 1"},
        {"the function id is trimmed for the lookup, not for the message", "店员", nullptr, " 商品档案 ", "",
         with_other({{kOper, "商品档案", "1100000000"}}), std::nullopt, 3, false,
         "对不起，你没有[ 商品档案 ]删除的权限!", "1100000000"},
        {"the function id is trimmed for the lookup: granted", "店员", nullptr, " 商品档案 ", "",
         with_other({{kOper, "商品档案", "1100000000"}}), std::nullopt, 2, true, nullptr, "1100000000"},
        {"document browser looked up by its tag", "店员", nullptr, "单据浏览", "进货单",
         with_other({{kOper, "进货单", "01"}, {kOper, "单据浏览", "00"}}), std::nullopt, 2, true, nullptr,
         "01"},
        {"document browser with an empty tag: empty brackets", "店员", nullptr, "单据浏览", "",
         with_other({{kOper, "单据浏览", "1111111111"}}), std::nullopt, 2, false,
         "对不起，你没有[]新增的权限!", ""},
        {"pre-count looked up under the host's name", "店员", nullptr, "商品预盘单", "",
         with_other({{kOper, "盘点预盘单", "11"}, {kOper, "商品预盘单", "00"}}), std::nullopt, 2, true,
         nullptr, "11"},
        {"pre-count refused: the message keeps the window's name", "店员", nullptr, "商品预盘单", "",
         with_other({{kOper, "盘点预盘单", "11"}}), std::nullopt, 3, false,
         "对不起，你没有[商品预盘单]删除的权限!", "11"},
        {"right 10 refused: no right name", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "111111111"}}), std::nullopt, 10, false,
         "对不起，你没有[商品档案]的权限!", "111111111"},
        {"right 0 passes after the lookup", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "0"}}), std::nullopt, 0, true, nullptr, "0"},
        {"right 11 passes after the lookup", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "0"}}), std::nullopt, 11, true, nullptr, "0"},
        {"own string refuses, fallback grants", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "1000"}, {"2002", "商品档案", "1111"}}), "2002", 3, true, nullptr,
         "1111"},
        {"fallback refuses as well", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "1000"}, {"2002", "商品档案", "1100"}}), "2002", 3, false,
         "对不起，你没有[商品档案]删除的权限!", "1100"},
        {"fallback without a row for the function", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "1000"}, {"2002", "别的功能", "1111"}}), "2002", 3, false,
         "对不起，你没有[商品档案]删除的权限!", ""},
        {"empty fallback code: no second lookup", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "1000"}, {"", "商品档案", "1111"}}), "", 3, false,
         "对不起，你没有[商品档案]删除的权限!", "1000"},
        {"open refused: message, then the window closes", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "0111"}}), std::nullopt, 1, false,
         "对不起，你没有[商品档案]打开的权限!", "0111", 0, true},
        {"open granted by the own string runs the hook once", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "1"}}), std::nullopt, 1, true, nullptr, "1", 1},
        {"open granted by the fallback runs the hook once", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "0"}, {"2002", "商品档案", "1"}}), "2002", 1, true, nullptr, "1", 1},
        {"other rights never run the hook", "店员", nullptr, "商品档案", "",
         with_other({{kOper, "商品档案", "1111"}}), std::nullopt, 2, true, nullptr, "1111", 0},
    };

    for (const GrantCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so all three tables are emptied first; a row left from an
        // earlier case would change what a lookup finds.
        exec("delete from sa_t_oper_grant");
        exec("delete from sa_t_operator_i");
        exec("delete from sys_t_system");
        for (const GrantRow& r : c.grants)
            exec("insert into sa_t_oper_grant (oper_id, func_id, grant_string) values (?, ?, ?)",
                 {rt::Value(r.oper_id), rt::Value(r.func_id), rt::Value(r.grant)});
        // Only an engaged optional inserts the operator row; nullopt leaves the operator without
        // one, so there is no fallback code to read.
        if (c.fallback)
            exec("insert into sa_t_operator_i (oper_id, oper_name, other1) values (?, '甲', ?)",
                 {rt::Value(kOper), rt::Value(*c.fallback)});
        if (c.transferdb_flag)
            exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('transferdb_flag', ?)",
                 {rt::Value(c.transferdb_flag)});
        // Only the exact string 管理员 is an administrator; the trailing-blank case shows the role is
        // compared without trimming.
        host_->gvar.operinfo.operrole = c.role;

        // A fresh window per case, since a refused right 1 destroys it; its Title and Tag pick the
        // function id, e.g. Title 单据浏览 is looked up under the Tag instead.
        QPointer<rt::Window> w;
        ASSERT_EQ(rt::Open(w), 1);
        w->Title = rt::String(c.title);
        w->Tag = rt::String(c.tag);
        // Cleared after Open so only boxes raised by oper_grant are counted.
        dialogs_.clear();

        rt::String grant_str = kUnchanged;
        int fleet = 0;
        // Worked example: grant "  110" loses its leading blanks to "110"; right 2 reads position
        // 2, '1', and grants; right 3 reads '0' and refuses with the 删除 text.
        const bool granted = framework::oper_grant(w, c.right, {&grant_str, [&] { ++fleet; }});

        EXPECT_EQ(granted, c.granted);
        // A refusal shows exactly one OK message box titled with the app title, naming the window
        // Title untrimmed and the right's name.
        if (c.message) {
            ASSERT_EQ(dialogs_.calls().size(), 1u);
            const auto& box = dialogs_.calls()[0];
            EXPECT_EQ(box.kind, "messagebox");
            EXPECT_EQ(box.title, "食品安全台账");
            EXPECT_EQ(box.text, c.message);
            EXPECT_EQ(box.buttons, rt::Buttons::OK);
        } else {
            // The streamed text is only built when the expectation fails, so calls()[0] exists
            // whenever it is read.
            EXPECT_TRUE(dialogs_.calls().empty()) << dialogs_.calls()[0].text;
        }
        // Null-ness is checked apart from the text, because a null string and an empty one must
        // not pass for each other.
        if (std::string(c.grant_str) == kNull)
            EXPECT_TRUE(grant_str.is_null());
        else
            EXPECT_EQ(grant_str.str(), c.grant_str);
        EXPECT_EQ(fleet, c.fleet_calls);
        // QPointer drops to null when the window is destroyed, so IsValid tells whether the
        // refusal closed it.
        EXPECT_EQ(rt::IsValid(w), !c.closed);
        // Surviving windows are closed so one case's window does not outlive it into the next.
        if (rt::IsValid(w)) rt::Close(w);
        flush();
    }
}

// Grant "11" passes right 2 at position 2; after the update to "10" the same call refuses, so the
// string is read from the table on each call rather than kept from the first.
TEST_F(OperGrantTest, ReadsTheRightsAfreshOnEveryCall) {
    host_->gvar.operinfo.operrole = "店员";
    exec("insert into sa_t_oper_grant (oper_id, func_id, grant_string) values (?, '商品档案', '11')",
         {rt::Value(kOper)});
    QPointer<rt::Window> w;
    ASSERT_EQ(rt::Open(w), 1);
    w->Title = rt::String("商品档案");
    EXPECT_TRUE(framework::oper_grant(w, framework::kRightNew));
    exec("update sa_t_oper_grant set grant_string = '10' where oper_id = ?", {rt::Value(kOper)});
    EXPECT_FALSE(framework::oper_grant(w, framework::kRightNew));
}

// A window asks for its rights in the store it was opened in: its operator and grant table, not
// those of a newer store that is current.
using OperGrantTwoStores = TwoStoresFixture;

// Each store has its own operator, grant row and host flag; the same Title and right must be
// decided differently depending on the store a window was opened in.
TEST_F(OperGrantTwoStores, AWindowIsGrantedByItsOwnStore) {
    first_.host->gvar.operinfo.operid = kOper;
    first_.host->gvar.operinfo.operrole = "店员";
    second_.host->gvar.operinfo.operid = "2002";
    second_.host->gvar.operinfo.operrole = "店员";
    first_.exec("insert into sa_t_oper_grant (oper_id, func_id, grant_string) values (?, '商品档案', '11')",
                {rt::Value(kOper)});
    second_.exec(
        "insert into sa_t_oper_grant (oper_id, func_id, grant_string) values ('2002', '商品档案', '10')");
    // Only the second store gets the OLD transfer flag, which refuses right 2 before any lookup.
    second_.exec("insert into sys_t_system (sys_var_id, sys_var_value) values ('transferdb_flag', 'OLD')");

    QPointer<rt::Window> in_first, in_second;
    // in_first is opened inside in(first_, ...), so it belongs to the first store; in_second is
    // opened outside it and belongs to the second.
    ASSERT_EQ(in(first_, [&] { return rt::Open(in_first); }), 1);
    ASSERT_EQ(rt::Open(in_second), 1);
    in_first->Title = rt::String("商品档案");
    in_second->Title = rt::String("商品档案");

    // Granted by the first store's '11' under kOper, with no box in the first store's dialog log.
    EXPECT_TRUE(framework::oper_grant(in_first, framework::kRightNew));
    EXPECT_TRUE(first_.dialogs.calls().empty());
    // The second store refuses the same right: its old transfer scheme and its own grant string.
    EXPECT_FALSE(framework::oper_grant(in_second, framework::kRightNew));
    // With the host transfer rule switched off, the refusal has to come from the second store's
    // own grant string '10', whose position 2 is '0'.
    EXPECT_FALSE(framework::oper_grant(in_second, framework::kRightNew, {.host_transfer_rule = false}));
}

}  // namespace
